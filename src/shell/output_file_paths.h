// The output files view (Memo4) and where each file it names lies: the
// path is kept with the name when it is appended, so the name stays good
// for a chart whatever folder the window works on later. A double-click or
// Enter on a name asks for its chart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>

class QPlainTextEdit;

namespace zorvane {

class OutputFilePaths : public QObject {
    Q_OBJECT

public:
    explicit OutputFilePaths(QPlainTextEdit& view);

    // Appends the name of the file written at `path`, as the view shows
    // file names.
    void append(const std::string& path, const std::string& name);
    void clear();

    // The file the user points at: the line the cursor was put on in the
    // view, while it is shown; else the last one written.
    std::optional<std::string> chosen() const;

signals:
    void chartAsked(const std::string& path);
    void emptied(bool empty);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<std::string> atLine(int line) const;

    QPlainTextEdit& view_;
    std::vector<std::string> paths_;  // one per line of the view
    bool cursorPut_ = false;
};

}  // namespace zorvane
