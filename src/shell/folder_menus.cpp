/*
 * Builds the Recent folders and Output menus and keeps track of where the current folder's outputs
 * go. workOn() sets the folder and looks up its output folder in the history; remember() and
 * setOutputFolder() record under that same folder, so workOn() has to come before them. Picking a
 * recent folder only calls the open_ callback, and folder_ stays as it is until workOn() is
 * called.
 */
#include "folder_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "enabled_follower.h"
#include "folder_dialog.h"
#include "visible_name.h"
#include "window_settings.h"
#include "working_folder.h"

namespace zorvane {

namespace {

// Long enough for most paths; a longer one keeps its start and its end.
constexpr int kLongestMenuText = 60;

// A recent folder's menu entry: numbered for the keyboard, the path shown
// visibly, an "&" in it as itself rather than as a mnemonic.
QString RecentFolderText(size_t number, const std::string& folder) {
    QString path = VisibleFileName(folder);
    if (path.size() > kLongestMenuText) {
        // (60 - 1) / 2 gives 29 characters from each end, which with the ellipsis make 59.
        const qsizetype half = (kLongestMenuText - 1) / 2;
        path = path.left(half) + QChar(0x2026) + path.right(half);
    }
    // Ampersands are doubled after the cut, which could otherwise split a pair. At most 8 folders
    // are offered, so the number is a single digit and works whole as the mnemonic.
    return QStringLiteral("&%1  %2").arg(number).arg(path.replace('&', QStringLiteral("&&")));
}

}  // namespace

FolderMenus::FolderMenus(QMenuBar& menuBar, QWidget& leader, QPlainTextEdit& outputView,
                         OpenFolder open)
    : QObject(&menuBar),
      window_(*menuBar.window()),
      outputView_(outputView),
      open_(std::move(open)) {
    recent_ = menuBar.addMenu(QStringLiteral("Recent folders"));
    recent_->setObjectName(QStringLiteral("RecentFolders1"));
    recent_->setToolTipsVisible(true);
    // Filled as it opens, so that a folder gone since is not offered.
    connect(recent_, &QMenu::aboutToShow, this, &FolderMenus::fillRecentFolders);
    // The menu's action is its entry in the bar, so the whole menu rests while the leader is
    // disabled.
    KeepEnabledLike(*recent_->menuAction(), leader);

    QMenu* output = menuBar.addMenu(QStringLiteral("Output"));
    output->setObjectName(QStringLiteral("Output1"));
    QAction* choose = output->addAction(QStringLiteral("Output folder\u2026"));
    choose->setObjectName(QStringLiteral("OutputFolder1"));
    connect(choose, &QAction::triggered, this, &FolderMenus::chooseOutputFolder);
    besideTheQuotes_ = output->addAction(QStringLiteral("Beside the quotes"));
    besideTheQuotes_->setObjectName(QStringLiteral("BesideTheQuotes1"));
    // An empty output folder stands for the quotes' own folder, here and in the history.
    connect(besideTheQuotes_, &QAction::triggered, this, [this] { setOutputFolder({}); });
    // A run writes where the tooltip said when it began.
    KeepEnabledLike(*output->menuAction(), leader);
}

void FolderMenus::workOn(const std::string& folder) {
    folder_ = folder;
    outputFolder_ = LoadFolderHistory().outputFolderFor(folder);
    showOutputFolder();
}

void FolderMenus::remember() {
    // Visiting moves the folder to the front and leaves its recorded output folder alone.
    UpdateFolderHistory([this](FolderHistory& history) { history.visit(folder_); });
}

std::string FolderMenus::LastFolderOrHome() {
    const std::string last = LoadFolderHistory().lastFolder();
    // A last folder that no longer exists, or is on a disk not mounted now, gives way to the home
    // folder.
    return !last.empty() && FolderExists(last) ? last : HomeFolder();
}

void FolderMenus::fillRecentFolders() {
    // Clearing deletes the old entries along with their connections.
    recent_->clear();
    const std::vector<std::string> folders = LoadFolderHistory().offered(folder_, FolderExists);
    size_t number = 0;
    for (const std::string& folder : folders) {
        QAction* item = recent_->addAction(RecentFolderText(++number, folder));
        item->setToolTip(VisibleFileName(folder));
        // The path is copied into the handler, as the list it comes from is gone by the time the
        // entry is picked.
        connect(item, &QAction::triggered, this, [this, folder] { open_(folder); });
    }
    if (folders.empty()) {
        recent_->addAction(QStringLiteral("No recent folders"))->setEnabled(false);
    }
}

void FolderMenus::chooseOutputFolder() {
    // The dialog opens at the output folder in use, or at the quotes when there is none; a cancel
    // changes nothing.
    const std::string start = outputFolder_.empty() ? folder_ : outputFolder_;
    if (const std::optional<std::string> chosen =
            ChooseFolder(&window_, start, kOutputFolderCaption)) {
        setOutputFolder(FolderFor(*chosen));
    }
}

void FolderMenus::setOutputFolder(const std::string& outputFolder) {
    // The folder itself is where the outputs go anyway, and says so.
    outputFolder_ = outputFolder == folder_ ? std::string() : outputFolder;
    // Runs after outputFolder_ is set, because the update reads the member. It also makes this
    // folder the newest in the history.
    UpdateFolderHistory(
        [this](FolderHistory& history) { history.setOutputFolder(folder_, outputFolder_); });
    showOutputFolder();
}

void FolderMenus::showOutputFolder() {
    // With outputs already beside the quotes there is nothing to go back to, so the entry is
    // disabled.
    besideTheQuotes_->setEnabled(!outputFolder_.empty());
    outputView_.setToolTip(outputFolder_.empty() ? QStringLiteral("Beside the quotes")
                                                 : QStringLiteral("Output folder: ") +
                                                       VisibleFileName(outputFolder_));
}

}  // namespace zorvane
