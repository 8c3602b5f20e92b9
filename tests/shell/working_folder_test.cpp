// The folder the main window works on: the one it starts in, one named as
// the program's argument, one dropped onto the window or chosen with the
// Folder command, and what the user sees when a folder cannot be listed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <QAbstractScrollArea>
#include <QAction>
#include <QDropEvent>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "command_line.h"
#include "deep_folder.h"
#include "folder_dialog.h"
#include "main_window.h"
#include "results_view.h"
#include "shell_fixtures.h"
#include "window_controls.h"

using namespace std::chrono_literals;
using zorvane::TForm1;
using zorvane::testing::Bytes;
using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::Convert;
using zorvane::testing::CrLfLines;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::FolderDialogAnswer;
using zorvane::testing::LabelText;
using zorvane::testing::ListEntries;
using zorvane::testing::MemoLines;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ShowFiles;
using zorvane::testing::ShownFolder;

namespace {

// Builds the whole sentence, full path included, so that the tests compare the entire message and
// not just a part of it. For /tmp/x it reads: Zorvane`s directory "/tmp/x" cannot be opened: File
// not found.
QString NotFound(const QString& folder) {
    return "Zorvane`s directory \"" + folder + "\" cannot be opened: File not found.";
}

// A second folder of quote files beside the one the window starts in.
class OtherFolder {
public:
    // The one quote file is named unlike those in the start folders, so a list showing OTHER.AQH
    // can only have come from here.
    OtherFolder() {
        QVERIFY(folder_.isValid());
        write("other.aqh", OneDayQuotes());
    }
    QString path() const { return folder_.path(); }
    // The name as the file system spells it, for openFolder() and FileUri(), which work on bytes
    // and not on a QString.
    QByteArray bytes() const { return QFile::encodeName(folder_.path()); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    // WriteOnly alone truncates, so an existing file is replaced. The checks expand to a plain
    // return: a helper that uses them must return nothing, and a failed one marks the test but
    // ends only this call.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Deletes the folder while the object lives on. path() still gives the old name afterwards,
    // which the test of a vanished folder needs for its expected message.
    void remove() { QVERIFY(folder_.remove()); }

private:
    QTemporaryDir folder_;
};

// Drops `uriList` (text/uri-list lines) onto `control`, from where it goes
// up to the window as a real drop does; true when the window took it.
bool Drop(QWidget& control, const QByteArray& uriList) {
    // What lies under the pointer is a view's viewport, not its frame.
    auto* view = qobject_cast<QAbstractScrollArea*>(&control);
    // A drag enter sent to the viewport climbs through the parents until a widget takes it, so
    // this also checks that the view itself does not keep the drop from the window.
    QWidget& target = view != nullptr ? *view->viewport() : control;
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const QPointF at = QPointF(target.rect().center());
    // The enter has to come first: QApplication passes the move and the drop on to the widget that
    // accepted it.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The move starts out with the enter's answer, so a target that has nothing of its own to say
    // about moves keeps accepting.
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(&target, &move);
    // A drag refused at either step never ends in a drop, so none is sent here and the refusal is
    // the result.
    if (!enter.isAccepted() || !move.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

QByteArray FileUri(const QByteArray& path) {
    return "file://" + path.toPercentEncoding("/");
}

}  // namespace

// Each test makes its QuoteFolder before it opens the window, because the window starts on the
// process's current directory. Opening a folder does not list it: the list stays empty until
// ShowFiles(), so the tests call that before they look at ListEntries().
class WorkingFolderTest : public QObject {
    Q_OBJECT

private:
    // Outlives the locals of a test function, its folders included, and is destroyed only in
    // cleanup() or when another window takes its place.
    std::unique_ptr<TForm1> window_;

    // `pause` is left at zero except in theFolderRestsDuringARun(), which needs a run long enough
    // to act in the middle of it.
    TForm1& OpenWindow(std::chrono::milliseconds pause = 0ms) {
        return zorvane::testing::OpenWindow(window_, pause);
    }

private slots:
    // Qt Test calls this after every test function and every data row, failed and skipped ones
    // too, so no window is carried over into the next.
    void cleanup() { window_.reset(); }

    void startsOnTheFolderItWasStartedIn() {
        QuoteFolder folder;
        folder.write("start.aqh", OneDayQuotes());
        TForm1& window = OpenWindow();
        QCOMPARE(ShownFolder(window), QDir::currentPath());
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"START.AQH"});
    }

    // What main() does with `zorvane FOLDER`.
    void theFolderArgumentIsListedConvertedAndShown_data() {
        // "%1" stands for the other folder's path, which does not exist yet when the rows are
        // made; the test puts it in. Rows without it are passed on as they are, relative to the
        // start folder.
        QTest::addColumn<QString>("argument");
        QTest::newRow("absolute") << "%1";
        QTest::newRow("with dot parts and a trailing slash") << "%1/./sub/../";
        QTest::newRow("a quote file stands for its folder") << "%1/other.aqh";
        QTest::newRow("relative to the current directory") << "relative";
        // As every other program means it: the folder above the link's target.
        QTest::newRow("a link and dot dot") << "link/..";
    }

    // Takes the argument through ReadCommandLine() and openFolder(), then lists and converts. The
    // start folder holds a quote file of its own, so falling back to it would show START.AQH or
    // leave a START.txt behind.
    void theFolderArgumentIsListedConvertedAndShown() {
        QFETCH(QString, argument);
        QuoteFolder start;
        start.write("start.aqh", OneDayQuotes());
        OtherFolder other;
        QVERIFY(QDir(other.path()).mkdir("sub"));
        QString expected = other.path();
        // The quote file moves into the start folder's subfolder under the same name, so the
        // checks further down serve this row unchanged.
        if (argument == "relative") {
            QVERIFY(QDir(start.path()).mkdir("relative"));
            QVERIFY(
                QFile::rename(other.filePath("other.aqh"), start.path() + "/relative/other.aqh"));
            expected = QDir::currentPath() + "/relative";
        }
        // The link leads to "sub" in the other folder, so the system resolves "link/.." to the
        // other folder. Tidying the text first would cut it down to the start folder, and the list
        // would show START.AQH.
        if (argument == "link/..") {
            QVERIFY(QFile::link(other.path() + "/sub", start.path() + "/link"));
        }
        const char* argv[] = {"zorvane", nullptr};
        // Kept in a variable of its own because argv only points into it; a temporary would be
        // gone before the command line is read.
        const QByteArray given = QFile::encodeName(QString(argument).replace("%1", other.path()));
        argv[1] = given.constData();
        const zorvane::CommandLine line = zorvane::ReadCommandLine(2, argv);
        QCOMPARE(line.action, zorvane::CommandLine::Action::Run);
        QVERIFY(line.operand.has_value());
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        window.openFolder(*line.operand);
        QCOMPARE(ShownFolder(window), expected);
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"OTHER.AQH"});
        Convert(window);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        // The output goes beside its source, wherever the program was started, with the stem in
        // upper case: other.aqh gives OTHER.txt.
        QVERIFY(QFile::exists(expected + "/OTHER.txt"));
        QVERIFY(!start.has("OTHER.txt"));
        QCOMPARE(start.names(), QStringList{"start.aqh"});
    }

    // Nothing of the folder left behind stays on screen: not its list, nor
    // what its last run reported.
    void aNewFolderStartsAsTheFirstOneDid() {
        QuoteFolder start;
        start.write("start.aqh", OneDayQuotes());
        // "x" is no line of quotes, so the run has something to report besides its result.
        start.write("zfaulty.aqh", "x\r\n");
        OtherFolder other;
        TForm1& window = OpenWindow();
        Click(window, "CheckBox1");
        ShowFiles(window);
        Convert(window);
        // These checks make sure there is something to clear; without them the empty views below
        // would prove nothing. Either of the two views may hold the run's report.
        QVERIFY(Control<zorvane::ResultsView>(window, "Memo2")->lineCount() > 0 ||
                !MemoLines(window, "Memo4").isEmpty());
        QVERIFY(!MemoLines(window, "Memo3").isEmpty());
        QVERIFY(!LabelText(window, "Label1").isEmpty());
        QVERIFY(!LabelText(window, "Label2").isEmpty());

        // ShowFiles() is left out on purpose: opening alone has to clear the window, and the other
        // folder's file must not be listed yet.
        window.openFolder(other.bytes().toStdString());
        QVERIFY(ListEntries(window).isEmpty());
        for (const char* memo : {"Memo1", "Memo3", "Memo4"}) {
            QVERIFY2(MemoLines(window, memo).isEmpty(), memo);
        }
        QCOMPARE(Control<zorvane::ResultsView>(window, "Memo2")->lineCount(), 0);
        for (const char* label : {"Label1", "Label2"}) {
            QVERIFY2(LabelText(window, label).isEmpty(), label);
        }
        QVERIFY(!Control<QPushButton>(window, "Button1")->isEnabled());
    }

    // `problem` is only the end of the message; the test puts the path and the fixed words around
    // it. `needsPermissions` marks the row that means nothing to root, whom permissions do not
    // stop.
    void aFolderThatCannotBeListedIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("needsPermissions");
        QTest::newRow("missing") << "missing"
                                 << "File not found" << false;
        QTest::newRow("a file that is no quote file") << "notes.txt"
                                                      << "Invalid filename" << false;
        QTest::newRow("unreadable") << "locked"
                                    << "File access denied" << true;
    }

    void aFolderThatCannotBeListedIsReported() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QFETCH(bool, needsPermissions);
        if (needsPermissions && ::geteuid() == 0) {
            QSKIP("root reads every folder");
        }
        QuoteFolder start;
        start.write("notes.txt", "not quotes\r\n");
        QVERIFY(QDir(start.path()).mkdir("locked"));
        const QString locked = start.path() + "/locked";
        // Without the read permission the folder exists but cannot be listed. It is made in every
        // row, though only "unreadable" opens it.
        QVERIFY(QFile::setPermissions(locked, QFile::WriteOwner));
        // Gives the permissions back so that the folder can be read when the test's files are
        // cleared away. Declared after `start`, it runs before `start` is destroyed.
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        const QString folder = QDir::currentPath() + '/' + name;
        window.openFolder(Bytes(folder));
        const QString message =
            "Zorvane`s directory \"" + folder + "\" cannot be opened: " + problem + '.';
        QCOMPARE(errors.messages, QStringList{message});
        // The window moves to the folder although it cannot be listed, rather than staying where
        // it was. For notes.txt it shows the file's own path, whereas a quote file would stand for
        // the folder around it.
        QCOMPARE(ShownFolder(window), folder);

        // Show files says the same, and the window goes on.
        ShowFiles(window);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(errors.messages, (QStringList{message, message}));
        QVERIFY(window.isVisible());
    }

    void aFolderThatVanishedIsNamedInTheError() {
        QuoteFolder start;
        OtherFolder other;
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        window.openFolder(other.bytes().toStdString());
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"OTHER.AQH"});

        // The folder goes while the list still names OTHER.AQH, so Button1 works from a list that
        // is out of date. Together with ShowFiles() that makes two messages, both with the full
        // path.
        other.remove();
        Click(window, "Button1");
        ShowFiles(window);
        QCOMPARE(errors.messages, (QStringList{NotFound(other.path()), NotFound(other.path())}));
    }

    // One recorder serves both blocks, so its messages add up: one after the first block, two
    // after the second.
    void theStartFolderVanishingIsReportedInTheProgramsOwnWords() {
        ErrorRecorder errors;
        {
            QuoteFolder gone;
            gone.write("start.aqh", OneDayQuotes());
            // Asked for while the folder still exists; once it is removed, the system can no
            // longer name the current directory.
            const QString path = QDir::currentPath();
            TForm1& window = OpenWindow();
            QVERIFY(QDir(path).removeRecursively());
            ShowFiles(window);
            QCOMPARE(errors.messages, QStringList{NotFound(path)});
        }
        {
            // Gone before the program started: still named by its path.
            QuoteFolder gone;
            const QString path = QDir::currentPath();
            QVERIFY(QDir(path).removeRecursively());
            TForm1& window = OpenWindow();
            ShowFiles(window);
            // The first block left one message, so opening the window and showing the files may
            // add just one between them.
            QCOMPARE(errors.messages.size(), 2);
            QCOMPARE(errors.messages.back(), NotFound(path));
        }
    }

    // "%1" is the other folder, "%2" the start folder, and "\r\n" parts the items of one drop.
    // `onto` names the control under the pointer; `taken` is false where the window has to refuse
    // and stay on its folder.
    void dropsOpenAFolderOrTheFolderOfAQuoteFile_data() {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a folder onto the list") << "%1"
                                                << "ListBox1" << true;
        QTest::newRow("a quote file onto a view") << "%1/other.aqh"
                                                  << "Memo1" << true;
        QTest::newRow("quote files, the first counts") << "%1/other.aqh\r\n%2"
                                                       << "ListBox1" << true;
        QTest::newRow("a file that is no quote file") << "%1/notes.txt"
                                                      << "ListBox1" << false;
        QTest::newRow("a web address") << "http://www.melbrix.example/"
                                       << "ListBox1" << false;
    }

    void dropsOpenAFolderOrTheFolderOfAQuoteFile() {
        QFETCH(QString, dropped);
        QFETCH(QString, onto);
        QFETCH(bool, taken);
        QuoteFolder start;
        OtherFolder other;
        other.write("notes.txt", "not quotes\r\n");
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        QByteArray uriList;
        for (const QString& item : dropped.split("\r\n")) {
            const QString path =
                QString(item).replace("%1", other.path()).replace("%2", start.path());
            uriList +=
                (path.startsWith('/') ? FileUri(QFile::encodeName(path)) : path.toUtf8()) + "\r\n";
        }

        QCOMPARE(Drop(*Control<QWidget>(window, onto.toLatin1().constData()), uriList), taken);
        QCOMPARE(ShownFolder(window), taken ? other.path() : QDir::currentPath());
        ShowFiles(window);
        if (taken) {
            QCOMPARE(ListEntries(window), QStringList{"OTHER.AQH"});
        }
    }

    void aDroppedNameThatIsNotUtf8KeepsItsBytes() {
        QuoteFolder start;
        // Qt cannot spell this name, so the folder is made and read by its bytes.
        const std::filesystem::path folder = Bytes(start.path()) + "/caf\xe9";
        std::filesystem::create_directory(folder);
        // Removes the folder by its bytes as well, and before `start` is destroyed, being declared
        // after it.
        const auto removeFolder = qScopeGuard([&] { std::filesystem::remove_all(folder); });
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the window reads it.
        std::ofstream(folder / "abc.aqh", std::ios::binary) << OneDayQuotes().toStdString();
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        QVERIFY(Drop(window, FileUri(QByteArray::fromStdString(folder.native())) + "\r\n"));
        ShowFiles(window);
        Convert(window);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        // Read through the standard library, as QFile would have to spell the folder's name. The
        // empty braces below are the iterator for the end of the stream.
        std::ifstream written(folder / "ABC.txt", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(written), {}};
        QCOMPARE(QByteArray::fromStdString(bytes),
                 CrLfLines({"ABC,D,20010315,12.50,13.00,12.10,12.80,10500"}));
    }

    // No single call can name a folder deeper than PATH_MAX, yet every file
    // in it opens relative to it.
    void aFolderDeeperThanPathMaxWorksLikeAnyOther_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("named") << false;
        QTest::newRow("a quote file in it dropped") << true;
    }

    void aFolderDeeperThanPathMaxWorksLikeAnyOther() {
        QFETCH(bool, dropped);
        QuoteFolder start;
        // Each level adds 201 characters, and nesting goes on until the path exceeds PATH_MAX by
        // more than three levels. With PATH_MAX at 4096 and a base of 20 characters that takes 24
        // levels, a path of 4844. Declared after `start`, it is removed before it.
        const zorvane::testing::DeepFolder deep(Bytes(start.path()));
        deep.write("deep.aqh", OneDayQuotes().toStdString());
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        if (dropped) {
            QVERIFY(Drop(window,
                         FileUri(QByteArray::fromStdString(deep.path() + "/deep.aqh")) + "\r\n"));
        } else {
            window.openFolder(deep.path());
        }
        QCOMPARE(ShownFolder(window), QFile::decodeName(QByteArray::fromStdString(deep.path())));
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"DEEP.AQH"});
        Convert(window);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        // Read relative to the deepest folder's descriptor; opening the file by its full path
        // would fail for its length.
        QCOMPARE(QByteArray::fromStdString(deep.read("DEEP.txt")),
                 CrLfLines({"DEEP,D,20010315,12.50,13.00,12.10,12.80,10500"}));
        QCOMPARE(Control<zorvane::ResultsView>(window, "Memo2")->lineCount(), 1);
    }

    void theFolderCommandAsksTheDialog() {
        QuoteFolder start;
        OtherFolder other;
        TForm1& window = OpenWindow();
        // The order on the menu bar matters here: the tests below reach the command by its
        // position, and it must be a plain entry without a submenu.
        const QList<QAction*> menu = Control<QMenuBar>(window, "MainMenu1")->actions();
        QVERIFY(menu.size() >= 2);
        QCOMPARE(menu.at(0)->text(), QString("About"));
        QCOMPARE(menu.at(1)->text(), QString::fromUtf8("Folder\xe2\x80\xa6"));
        QCOMPARE(menu.at(1)->shortcut(), QKeySequence("Ctrl+O"));
        QVERIFY(menu.at(1)->menu() == nullptr);

        {
            // An empty answer is a cancelled dialog. The block ends this answer before the next
            // one is set up, and the folder must be unchanged, so the second dialog starts in the
            // same place. The shortcut opens this one, the menu entry the other.
            FolderDialogAnswer cancelled(std::nullopt);
            QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(cancelled.parents, QList<QWidget*>{&window});
            QCOMPARE(cancelled.captions, QStringList{"Folder of quote files"});
            QCOMPARE(cancelled.startedAt, QStringList{QDir::currentPath()});
            QCOMPARE(ShownFolder(window), QDir::currentPath());
        }
        FolderDialogAnswer chosen(other.bytes().toStdString());
        menu.at(1)->trigger();
        QCOMPARE(chosen.startedAt, QStringList{QDir::currentPath()});
        QCOMPARE(ShownFolder(window), other.path());
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"OTHER.AQH"});
    }

    void theFolderRestsDuringARun() {
        QuoteFolder start;
        start.write("a.aqh", OneDayQuotes());
        start.write("b.aqh", OneDayQuotes());
        OtherFolder other;
        constexpr auto kPause = 300ms;
        TForm1& window = OpenWindow(kPause);
        auto* folderCommand = Control<QAction>(window, "Folder1");
        ShowFiles(window);

        // Empty until the timer has fired, so if it never does during the run the comparisons fail
        // instead of passing on a default value.
        std::optional<bool> commandEnabled;
        std::optional<bool> dropTaken;
        // Fires 100 ms after the start, well inside the 300 ms pause the window was given, while
        // Convert() is still waiting for the run.
        QTimer::singleShot(kPause / 3, &window, [&] {
            commandEnabled = folderCommand->isEnabled();
            dropTaken = Drop(window, FileUri(other.bytes()) + "\r\n");
        });
        Convert(window);
        QCOMPARE(commandEnabled, std::optional<bool>(false));
        QCOMPARE(dropTaken, std::optional<bool>(false));
        QCOMPARE(ShownFolder(window), QDir::currentPath());
        // The second file's output shows that the refused drop did not cut the run short; after it
        // the command is enabled again.
        QVERIFY(start.has("B.txt"));
        QVERIFY(folderCommand->isEnabled());
    }
};

// Creates a QApplication, which widgets need; the guiless variant would not do here. The moc
// output is included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(WorkingFolderTest)
#include "working_folder_test.moc"
