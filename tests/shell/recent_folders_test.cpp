// Where the window goes back to: the Recent folders menu, and the folder a
// start from the desktop's menu opens, with the output folder chosen for it;
// and a settings file the program cannot read, which changes nothing of
// either but the defaults.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "folder_history.h"
#include "main_window.h"
#include "shell_fixtures.h"
#include "window_controls.h"
#include "window_settings.h"

using namespace std::chrono_literals;
using zorvane::FolderHistory;
using zorvane::FolderRecord;
using zorvane::TForm1;
using zorvane::testing::Bytes;
using zorvane::testing::Control;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::FolderDialogAnswer;
using zorvane::testing::ListEntries;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::OutputTooltip;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ScratchSettings;
using zorvane::testing::ShowFiles;
using zorvane::testing::ShownFolder;

namespace {

// The entries of the Recent folders menu as it shows them when opened.
QList<QAction*> RecentEntries(const QWidget& window) {
    auto* menu = Control<QMenu>(window, "RecentFolders1");
    emit menu->aboutToShow();
    return menu->actions();
}

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << action->text();
    }
    return texts;
}

// Points HOME at a folder of its own while it lives.
class ScratchHome {
public:
    ScratchHome() : previous_(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(home_.path())); }
    ~ScratchHome() { qputenv("HOME", previous_); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
    QString path() const { return home_.path(); }

private:
    QTemporaryDir home_;
    QByteArray previous_;
};

}  // namespace

class RecentFoldersTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> window_;

    TForm1& OpenWindow() { return zorvane::testing::OpenWindow(window_, 0ms); }

private slots:
    void cleanup() { window_.reset(); }

    // After the Folder command, as the user's choices have it.
    void theMenusStandAfterTheFolderCommand() {
        ScratchSettings settings;
        QuoteFolder start;
        const TForm1& window = OpenWindow();
        const QList<QAction*> menu = Control<QMenuBar>(window, "MainMenu1")->actions();
        QStringList texts = Texts(menu);
        const qsizetype folder = texts.indexOf(QString::fromUtf8("Folder\xe2\x80\xa6"));
        QVERIFY(folder >= 0);
        QCOMPARE(texts.mid(folder + 1, 2), (QStringList{"Recent folders", "Output"}));
        QCOMPARE(Control<QMenu>(window, "RecentFolders1")->menuAction(), menu.at(folder + 1));
    }

    // Newest first, each once; neither the folder worked on nor one that is
    // gone. Chosen folders and listed folders both count.
    void offersTheFoldersWorkedOnNewestFirst() {
        ScratchSettings settings;
        QuoteFolder start;
        start.write("start.aqh", OneDayQuotes());
        QTemporaryDir a, b, gone;
        TForm1& window = OpenWindow();
        QCOMPARE(Texts(RecentEntries(window)), QStringList{"No recent folders"});
        QVERIFY(!RecentEntries(window).front()->isEnabled());

        ShowFiles(window);  // the folder it was started in
        for (const QTemporaryDir* folder : {&a, &gone, &b, &a}) {
            window.openFolder(Bytes(folder->path()));
        }
        QVERIFY(gone.remove());
        QCOMPARE(Texts(RecentEntries(window)),
                 (QStringList{"&1  " + b.path(), "&2  " + start.path()}));

        RecentEntries(window).at(1)->trigger();
        QCOMPARE(ShownFolder(window), start.path());
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"START.AQH"});
        QCOMPARE(Texts(RecentEntries(window)), (QStringList{"&1  " + a.path(), "&2  " + b.path()}));
    }

    // From the keyboard as from the mouse: F10, over to the menu, Enter.
    void theKeyboardOpensTheMenu() {
        ScratchSettings settings;
        QuoteFolder start;
        QTemporaryDir other;
        TForm1& window = OpenWindow();
        window.openFolder(Bytes(other.path()));
        window.openFolder(Bytes(start.path()));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* bar = Control<QMenuBar>(window, "MainMenu1");
        auto* recent = Control<QMenu>(window, "RecentFolders1");

        QTest::keyClick(&window, Qt::Key_F10);
        while (bar->activeAction() != recent->menuAction()) {
            const QAction* before = bar->activeAction();
            QTest::keyClick(bar, Qt::Key_Right);
            QVERIFY(bar->activeAction() != before);
        }
        QTest::keyClick(bar, Qt::Key_Return);
        QTRY_VERIFY(recent->isVisible());
        QCOMPARE(Texts(recent->actions()), QStringList{"&1  " + other.path()});
        QTest::keyClick(recent, Qt::Key_1);
        QCOMPARE(ShownFolder(window), other.path());
    }

    // A folder that could not be opened is not one the user worked on.
    void aFolderThatCannotBeOpenedIsNotOffered() {
        ScratchSettings settings;
        QuoteFolder start;
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        window.openFolder(Bytes(start.path() + "/missing"));
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY(zorvane::LoadFolderHistory().records().empty());
    }

    // The path as it is, "&" and all, and a name that is no UTF-8 opened by
    // its bytes.
    void aRecentFolderIsShownAsItIsAndOpenedByItsBytes() {
        ScratchSettings settings;
        QuoteFolder start;
        const std::filesystem::path odd = Bytes(start.path()) + "/R&D caf\xe9";
        std::filesystem::create_directory(odd);
        std::ofstream(odd / "abc.aqh", std::ios::binary) << OneDayQuotes().toStdString();
        TForm1& window = OpenWindow();
        window.openFolder(odd.native());
        window.openFolder(Bytes(start.path()));

        const QList<QAction*> entries = RecentEntries(window);
        QCOMPARE(Texts(entries), QStringList{"&1  " + start.path() + "/R&&D caf\xef\xbf\xbd"});
        QCOMPARE(entries.front()->toolTip(), start.path() + "/R&D caf\xef\xbf\xbd");
        entries.front()->trigger();
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"ABC.AQH"});
    }

    // The menu start: the folder last worked on and the output folder
    // chosen for it; the home folder when that is gone or there is none.
    void theMenuStartOpensTheLastFolder_data() {
        QTest::addColumn<bool>("lastFolderGone");
        QTest::addColumn<bool>("anyHistory");
        QTest::newRow("the last folder") << false << true;
        QTest::newRow("the last folder gone") << true << true;
        QTest::newRow("no folder worked on yet") << false << false;
    }

    void theMenuStartOpensTheLastFolder() {
        QFETCH(bool, lastFolderGone);
        QFETCH(bool, anyHistory);
        ScratchSettings settings;
        ScratchHome home;
        QuoteFolder start;
        auto last = std::make_unique<QTemporaryDir>();
        const QString lastPath = last->path();
        QTemporaryDir older, outputs;
        if (anyHistory) {
            zorvane::UpdateFolderHistory([&](FolderHistory& history) {
                history = FolderHistory(std::vector<FolderRecord>{
                    {Bytes(lastPath), Bytes(outputs.path())}, {Bytes(older.path()), {}}});
            });
        }
        if (lastFolderGone) {
            last.reset();
        }
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        window.openLastFolder();
        const bool reopened = anyHistory && !lastFolderGone;
        QCOMPARE(ShownFolder(window), reopened ? lastPath : home.path());
        QCOMPARE(OutputTooltip(window),
                 reopened ? "Output folder: " + outputs.path() : QString("Beside the quotes"));
        QVERIFY(errors.messages.isEmpty());
    }

    // Nothing of a settings file the program cannot read reaches the user.
    void anUnreadableSettingsFileIsNoError() {
        ScratchSettings settings;
        ScratchHome home;
        QuoteFolder start;
        QVERIFY(QDir().mkpath(QFileInfo(settings.filePath()).path()));
        QFile file(settings.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x00\xff[folders\n1\\folder=@ByteArray(/nowhere\nsize=99999999999\n", 56);
        file.close();
        ErrorRecorder errors;
        TForm1& window = OpenWindow();
        window.openLastFolder();
        QCOMPARE(ShownFolder(window), home.path());
        QCOMPARE(Texts(RecentEntries(window)), QStringList{"No recent folders"});
        QVERIFY(errors.messages.isEmpty());
    }
};

QTEST_MAIN(RecentFoldersTest)
#include "recent_folders_test.moc"
