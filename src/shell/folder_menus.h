// The menu commands that reach the folders the user worked on before:
// "Recent folders", and "Output" with "Output folder…" and "Beside the
// quotes", which set where Convert writes for the folder the window works
// on. The output files view's tooltip says where that is. What they set is
// kept in the settings file, each folder with its own output folder.
//
// Two menus rather than four commands on the menu bar: the compact layout's
// bar has room for few, and four more commands would put some out of sight.
#pragma once

#include <functional>
#include <string>

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QWidget;

namespace zorvane {

class FolderMenus : public QObject {
public:
    using OpenFolder = std::function<void(const std::string& folder)>;

    // Adds the menus to the end of `menuBar`; they rest whenever `leader`
    // does, as the Folder command does. A recent folder chosen goes to
    // `open`.
    FolderMenus(QMenuBar& menuBar, QWidget& leader, QPlainTextEdit& outputView, OpenFolder open);

    // The window works on `folder` now, writing where the user last chose
    // for it.
    void workOn(const std::string& folder);
    // The user has chosen or listed the folder worked on: it becomes the
    // newest of the recent folders.
    void remember();
    // Empty: beside the quotes.
    const std::string& outputFolder() const { return outputFolder_; }

    // The folder worked on last, for a start from the desktop's menu; the
    // home folder when there is none or it is gone.
    static std::string LastFolderOrHome();

private:
    void fillRecentFolders();
    void chooseOutputFolder();
    void setOutputFolder(const std::string& outputFolder);
    void showOutputFolder();

    QWidget& window_;
    QPlainTextEdit& outputView_;
    OpenFolder open_;
    QMenu* recent_;
    QAction* besideTheQuotes_;
    std::string folder_;
    std::string outputFolder_;
};

}  // namespace zorvane
