// The main window: the Show files and Convert commands, the views they
// report to, the layout switch, the logo link and the About menu.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMargins>

#include "conversion_run.h"
#include "conversion_worker.h"
#include "listing_worker.h"

namespace Ui {
class TForm1;
}

namespace zorvane {

class FolderMenus;
class OutputCharts;
class QuoteFileList;

class TForm1 : public QMainWindow, private ConversionViews {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Replaces the wait after each written file; tests shorten it.
    void setPauseLength(std::chrono::milliseconds length);
    // Slows each conversion down by this much per input buffer, so that a
    // test, also one that drives the real program, can act while a file
    // converts.
    Q_INVOKABLE void setConversionPace(int millisecondsPerBuffer);

    // Works on `folder` from now on (a quote file stands for its folder),
    // with an empty list; a folder that cannot be listed is reported.
    void openFolder(const std::string& folder);
    // Started from the desktop's menu: the folder the user worked on last.
    void openLastFolder();

signals:
    // A run has ended, however: its last report is shown, any error too.
    void runFinished();
    // Show files has ended, however: the list and count are shown, any
    // error too.
    void listingFinished();

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Image1Click();
    void About1Click();
    void Folder1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a listing shows
    void setEntries(std::vector<QuoteEntry> entries);
    void setFileCount(const std::string& text);
    void enableConvert();

    // ConversionViews
    void clearForRun() override;
    void appendErrorFile(const std::string& entryName) override;
    void setStatus(const std::string& text) override;
    void showResults(const std::string& outputPath, OutputLineIndex index) override;
    void appendOutputFile(const std::string& outputName) override;
    void setProgress(const std::string& text) override;
    void fileProgress(size_t number, size_t count, uint64_t bytesRead, uint64_t fileSize) override;
    bool pause(std::chrono::milliseconds duration) override;

    // The compact or the wide layout, as "Show results" says: outer size,
    // and which views show; the window stays on its screen.
    void applyLayout();
    void endRun(const std::optional<IoError>& error);
    void endListing(ListingWorker::Listing listing);
    // Show files and Convert would change the list under a running
    // conversion or listing, so they rest while it runs; every other
    // command stays. Convert comes back as it was before.
    void setListCommandsEnabled(bool enabled);

    // The folder the commands work on; throws when it cannot be listed.
    std::string CurrentDirectory() const;
    void showFolder();

    std::unique_ptr<Ui::TForm1> ui_;
    std::string folder_;
    QuoteFileList* files_;      // the list's model, owned by the list
    FolderMenus* folderMenus_;  // owned by the menu bar
    std::optional<std::chrono::milliseconds> pauseLength_;
    QMargins appliedFrame_;
    QString doneProgress_;               // Label2 between files, for when a file is not done
    QWidget* restoreFocusTo_ = nullptr;  // the button that had the focus when a run began
    bool convertAfterRest_ = false;      // whether Convert was enabled when the commands rested
    ListingWorker listing_{*this};
    std::unique_ptr<OutputCharts> charts_;
    // Last, so that it is stopped and its thread ended before the views go.
    ConversionWorker worker_{*this, *this};
};

}  // namespace zorvane
