// Charts of the files the window has written: opened from the output
// files view or the "Chart…" command, one window per file, raised when
// asked for again. A file the running conversion is writing is charted
// once it is in place. A chart of the file the results view shows shares
// the view's line index, and the file is not scanned twice.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "quote_entry.h"

class QAction;
class QPlainTextEdit;
class QWidget;

namespace zorvane {

class ChartWindow;
class OutputFilePaths;
class ResultsView;

class OutputCharts : public QObject {
    Q_OBJECT

public:
    // Charts for `window`, whose output files view is `outputFiles` and
    // whose results view is `results`.
    OutputCharts(QWidget& window, QPlainTextEdit& outputFiles, const ResultsView& results);
    // Closes the charts, each reading stopped and waited for.
    ~OutputCharts() override;

    // "Chart…": the file chosen in the output files view, else the last
    // one written; disabled while there is none.
    QAction& chartCommand() const { return *command_; }

    // What the window hears of a run.
    void runStarted(const std::string& outputFolder, std::vector<QuoteEntry> entries);
    void outputWritten(const std::string& name);
    void entryFailed();
    void runEnded();
    // The output files view starts empty, as for another folder.
    void clearOutputs();
    void closeAll();

    // Opens the chart of the file at `path`, or raises it; waits while
    // the run is writing that file.
    void chart(const std::string& path);
    ChartWindow* chartOf(const std::string& path) const;

private:
    std::optional<std::string> beingWritten() const;
    void open(const std::string& path);

    QWidget& window_;
    const ResultsView& results_;
    OutputFilePaths* outputs_;  // owned by the view
    QAction* command_;          // owned by the window
    std::map<std::string, QPointer<ChartWindow>> charts_;
    // The run going on: where it writes, what, and how many entries it has
    // finished, written or found faulty.
    bool running_ = false;
    std::string runFolder_;
    std::vector<QuoteEntry> runEntries_;
    size_t finished_ = 0;
    std::set<std::string> waiting_;
};

}  // namespace zorvane
