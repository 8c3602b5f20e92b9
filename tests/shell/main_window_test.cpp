// The main window driven through its real controls: the start state, the
// layout switch, Show files and Convert from a folder of quote files to the
// views and the files written, errors, and the pause between files.
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "faulty_file_system.h"
#include "folder_dialog.h"
#include "io_error.h"
#include "main_window.h"
#include "results_view.h"
#include "shell_fixtures.h"
#include "window_controls.h"
#include "window_frame.h"

using namespace std::chrono_literals;
using zorvane::TForm1;
using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::Convert;
using zorvane::testing::CrLfLines;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::LabelText;
using zorvane::testing::LinkRecorder;
using zorvane::testing::ListEntries;
using zorvane::testing::MemoLines;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ShowFiles;

using FolderChange = std::function<void(const QuoteFolder&)>;
// Test data columns hold their values by metatype, so both function types are declared here;
// without that, addColumn and QFETCH could not carry them from a _data slot to its test.
Q_DECLARE_METATYPE(FolderChange)
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// A file long enough to take many input buffers, so that a slowed
// conversion lasts a while.
QByteArray ManyQuotes(int lines) {
    // Each row is 42 bytes with its line end and the header 33, so ManyQuotes(75000) gives
    // 3,150,033 bytes.
    QByteArray bytes = "Date,Open,High,Low,Close,Volume\r\n";
    for (int i = 0; i < lines; ++i) {
        bytes += "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n";
    }
    return bytes;
}

// One header and two data rows: the tests that count result lines after converting this file
// expect exactly 2.
const QByteArray kGoodQuotes =
    CrLfLines({"Date,Open,High,Low,Close,Volume", "2001-03-15,12.50,13.00,12.10,12.80,10500",
               "2001-03-16,12.80,13.20,12.60,13.10,9800"});

// Latin-1 turns each byte into exactly one character, so a line that is not valid UTF-8 can still
// be compared without loss.
QStringList ResultLines(const QWidget& window) {
    auto* view = Control<zorvane::ResultsView>(window, "Memo2");
    QStringList lines;
    for (int row = 0; row < view->lineCount(); ++row) {
        lines << QString::fromLatin1(view->line(row));
    }
    return lines;
}

// User plus system time of the whole process, all threads together. Time spent blocked in a wait
// does not count, which lets a test tell a sleeping wait from a spinning one. Each part is cut to
// whole milliseconds: 1 s and 250999 us give 1250.
std::chrono::milliseconds CpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto total = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000L; };
    return std::chrono::milliseconds(total(usage.ru_utime) + total(usage.ru_stime));
}

}  // namespace

// Each test opens its own window, drives it by clicks and keys through the shared helpers, and
// reads the outcome from the controls and from the files on disk. The controls are found by object
// name, so renaming one breaks the tests that look it up.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture and not by the test, so the window outlives the slot's local objects
    // and is destroyed in cleanup(), also when a failed check returns early.
    std::unique_ptr<TForm1> window_;

    // The reference stays valid until cleanup() or the next call. With the default pause of zero a
    // run goes from file to file without resting; tests that need to act in the middle of a run
    // pass a longer one.
    TForm1& OpenWindow(std::chrono::milliseconds pause = 0ms) {
        return zorvane::testing::OpenWindow(window_, pause);
    }

    // Every shown control lies wholly inside the area below the menu bar.
    static void VerifyNothingClipped(const TForm1& window) {
        const QWidget* client = window.centralWidget();
        // Only direct children are taken because geometry() is relative to the parent: a nested
        // widget's rectangle could not be compared with the client area.
        for (const QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden controls may lie outside the compact layout, and the labels are exempt, so
            // neither is measured.
            if (control->isVisible() && !control->objectName().startsWith("Label")) {
                // A failure here returns from this helper only. It is recorded against the running
                // test, but the caller goes on with its next line.
                QVERIFY2(client->rect().contains(control->geometry()),
                         qPrintable(control->objectName() + " is cut off"));
            }
        }
    }

private slots:
    // Qt Test calls this after each test and after each data row, whether it passed or failed, so
    // no window carries over into the next one.
    void cleanup() { window_.reset(); }

    void startsCompactCentredWithConvertDisabled() {
        const TForm1& window = OpenWindow();

        QCOMPARE(window.windowTitle(), QString("Melbrix Zorvane ver. 1.06 beta"));
        // The expected sizes include the window frame, so they are compared with OuterSize and not
        // with size().
        QCOMPARE(zorvane::OuterSize(window), QSize(320, 325));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        const QRect outer(window.pos(), zorvane::OuterSize(window));
        // Halving odd sizes rounds to whole pixels, so the two centres may differ by a pixel on
        // each axis; the limit of 2 allows for that.
        const QPoint offCentre = outer.center() - window.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2, "the window is not centred");

        // Convert has nothing to work on until Show files has filled the list.
        QVERIFY(!Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(ListEntries(window).isEmpty());
        QVERIFY(LabelText(window, "Label1").isEmpty());
        QVERIFY(LabelText(window, "Label2").isEmpty());
        QVERIFY(!Control<QCheckBox>(window, "CheckBox1")->isChecked());
        // These three belong to the wide layout. They exist from the start and are merely hidden,
        // which is why they can be looked up here.
        for (const char* hidden : {"Memo2", "Memo4", "Image1"}) {
            QVERIFY2(!Control<QWidget>(window, hidden)->isVisible(), hidden);
        }
        VerifyNothingClipped(window);

        const std::pair<const char*, const char*> captions[] = {
            {"Button3", "Show files"}, {"Button1", "Convert --->"}, {"Button2", "Exit"}};
        for (const auto& [name, caption] : captions) {
            QCOMPARE(Control<QPushButton>(window, name)->text(), QString(caption));
        }
        QCOMPARE(Control<QCheckBox>(window, "CheckBox1")->text(), QString("Show results"));
        const QList<QAction*> menu = Control<QMenuBar>(window, "MainMenu1")->actions();
        QCOMPARE(menu.size(), 3);  // About, then the Folder and Chart commands
        QCOMPARE(menu.front()->text(), QString("About"));
        // About runs directly from the menu bar, with no submenu below it.
        QVERIFY(menu.front()->menu() == nullptr);
    }

    void tabOrderFollowsTheLayout() {
        const TForm1& window = OpenWindow();
        // The logo, a link reached by Tab, comes after the designed order.
        const QStringList expected = {"Button1", "Memo1", "Memo2",     "ListBox1", "Memo3",
                                      "Button2", "Memo4", "CheckBox1", "Button3",  "Image1"};
        QStringList order;
        QWidget* first = Control<QWidget>(window, "Button1");
        QWidget* at = first;
        // The focus chain is a ring that also holds widgets of no interest here, so the walk keeps
        // just the expected names and stops on returning to Button1. A control missing from the
        // chain leaves the collected list shorter, and the comparison fails.
        do {
            if (expected.contains(at->objectName()) && !order.contains(at->objectName())) {
                order << at->objectName();
            }
            at = at->nextInFocusChain();
        } while (at != first);
        QCOMPARE(order, expected);
    }

    void showResultsSwitchesLayoutAndViewsKeepTheirContents() {
        QuoteFolder folder;
        folder.write("abc.aqh", kGoodQuotes);
        TForm1& window = OpenWindow();
        ShowFiles(window);
        // The order matters: converting before the views are first shown proves that they are
        // filled while hidden, not on being shown.
        Convert(window);  // converted while the views are hidden

        Click(window, "CheckBox1");
        QCOMPARE(zorvane::OuterSize(window), QSize(695, 325));
        for (const char* shown : {"Memo2", "Memo4", "Image1"}) {
            QVERIFY2(Control<QWidget>(window, shown)->isVisible(), shown);
        }
        VerifyNothingClipped(window);
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"ABC.txt"});
        QCOMPARE(ResultLines(window).size(), 2);

        // Going back to the compact layout may only hide the views. Their contents are read once
        // more to show that nothing was cleared.
        Click(window, "CheckBox1");
        QCOMPARE(zorvane::OuterSize(window), QSize(320, 325));
        QVERIFY(!Control<QWidget>(window, "Memo2")->isVisible());
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"ABC.txt"});
        QCOMPARE(ResultLines(window).size(), 2);
    }

    // Widening grows the window to the right: near the screen's right edge
    // it moves left, so that nothing of it lies off the screen.
    void theWideLayoutStaysOnTheScreen() {
        TForm1& window = OpenWindow();
        const QRect available = window.screen()->availableGeometry();
        // The compact window, 320 wide, fits here. At a width of 695 with the same left edge it
        // would end 294 pixels past the right edge, so widening has to shift it left.
        window.move(available.right() - 400, available.top() + 10);
        // A window manager may carry out a move later, so the position is polled until it arrives;
        // otherwise the switch could start from the old place.
        QTRY_COMPARE(window.pos().x(), available.right() - 400);

        Click(window, "CheckBox1");
        const QRect outer(window.pos(), zorvane::OuterSize(window));
        QCOMPARE(outer.width(), 695);
        QVERIFY2(available.contains(outer), "the wide window reaches past the screen");
        // Only the horizontal position may change; the top edge stays where the window was put.
        QCOMPARE(outer.top(), available.top() + 10);
    }

    // Convert rests while it runs, and the focus it had goes to the list of
    // the files being converted, not into the read-only count box; once the
    // run is over, Convert has it again.
    void convertHandsTheFocusToTheListAndTakesItBack() {
        QuoteFolder folder;
        folder.write("abc.aqh", kGoodQuotes);
        // The pause keeps the run going after the first file, which leaves time to check the focus
        // before the run ends.
        TForm1& window = OpenWindow(300ms);
        window.activateWindow();
        // QApplication::focusWidget() reports a widget only while one of the program's windows is
        // active, so the focus checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ShowFiles(window);
        auto* convert = Control<QPushButton>(window, "Button1");
        convert->setFocus();
        // The spy is set up before the key press so that the end of the run cannot be missed.
        QSignalSpy finished(&window, &TForm1::runFinished);

        // A button pressed by Space fires on release, which keyClick includes. The call returns
        // with the run still under way, as the disabled button shows.
        QTest::keyClick(convert, Qt::Key_Space);
        QVERIFY(!convert->isEnabled());
        QCOMPARE(QApplication::focusWidget(), Control<QWidget>(window, "ListBox1"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(QApplication::focusWidget(), convert);
    }

    // F10 puts the keyboard on the menu, as on other desktop programs.
    void f10EntersTheMenu() {
        const zorvane::FolderDialog previous =
            zorvane::ReplaceFolderDialog([](QWidget*, const std::string&) { return std::nullopt; });
        // The guard puts the earlier dialog back on each way out, including the early return of a
        // failed check, so that later tests do not inherit the replacement.
        const auto restore = qScopeGuard([&] { zorvane::ReplaceFolderDialog(previous); });
        TForm1& window = OpenWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* menu = Control<QMenuBar>(window, "MainMenu1");
        auto* folder = Control<QAction>(window, "Folder1");
        QSignalSpy folderChosen(folder, &QAction::triggered);

        // F10 selects the first entry, About; one step right reaches Folder, and Return triggers
        // it. The spy counts that trigger, so the test does not depend on what the command then
        // does.
        QTest::keyClick(&window, Qt::Key_F10);
        QVERIFY(menu->hasFocus());
        QCOMPARE(menu->activeAction(), menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Right);
        QCOMPARE(menu->activeAction(), folder);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(folderChosen.size(), 1);
    }

    void showFilesThenConvertFillsTheViewsAndWritesTheFiles() {
        QuoteFolder folder;
        folder.write("abc.aqh", kGoodQuotes);
        folder.write("Def.AQH", CrLfLines({"Date,Open,High,Low,Close", "2001-03-15,1,2,3,4"}));
        // A file with faulty content, as opposed to one that cannot be read or written: it is
        // listed in Memo3 and the run carries on with the next file.
        folder.write("ghi.aqh", "no header, nothing after it\r\n");
        folder.write("jkl.aqh", CrLfLines({"Date,Open,High,Low,Close,Volume",
                                           "2002-01-02,7.00,7.50,6.90,7.25,300"}));
        folder.write("notes.txt", "not a quote file\r\n");
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        ShowFiles(window);
        // Names are listed in upper case whatever their case on disk, and notes.txt is left out
        // because of its extension.
        QCOMPARE(ListEntries(window), (QStringList{"ABC.AQH", "DEF.AQH", "GHI.AQH", "JKL.AQH"}));
        QCOMPARE(MemoLines(window, "Memo1"), QStringList{"4 \".aqh\" files"});
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());

        Convert(window);
        // Faulty content raises no error message; it shows only in Memo3 and in the count on
        // Label1.
        QVERIFY(errors.messages.isEmpty());
        QVERIFY(MemoLines(window, "Memo1").isEmpty());
        QCOMPARE(MemoLines(window, "Memo3"), QStringList{"GHI.AQH"});
        QCOMPARE(LabelText(window, "Label1"), QString("Errors in 1 files"));
        // The faulty file counts as done too: three files are written, yet the progress ends at
        // 4/4.
        QCOMPARE(LabelText(window, "Label2"), QString("4/4  done"));
        QCOMPARE(MemoLines(window, "Memo4"), (QStringList{"ABC.txt", "DEF.txt", "JKL.txt"}));
        // The results view holds the last converted file only. ABC and DEF have been replaced by
        // JKL, whose date 2002-01-02 is written as 20020102.
        QCOMPARE(ResultLines(window), QStringList{"JKL,D,20020102,7.00,7.50,6.90,7.25,300"});
        QCOMPARE(folder.read("ABC.txt"),
                 CrLfLines({"ABC,D,20010315,12.50,13.00,12.10,12.80,10500",
                            "ABC,D,20010316,12.80,13.20,12.60,13.10,9800"}));
        // Without a Volume column in the header the output row simply ends after the close price.
        QCOMPARE(folder.read("DEF.txt"), CrLfLines({"DEF,D,20010315,1,2,3,4"}));
        QVERIFY(!folder.has("GHI.txt"));
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());

        // A second run writes the files again and adds their names once more.
        Convert(window);
        // Memo4 gathers names across runs, 3 and 3 making 6, while Memo3 starts afresh with each
        // run and so still holds one name.
        QCOMPARE(MemoLines(window, "Memo4").size(), 6);
        QCOMPARE(MemoLines(window, "Memo3"), QStringList{"GHI.AQH"});
    }

    void namesAndLinesPassThroughAsBytes() {
        QuoteFolder folder;
        // A UTF-8 file name, and a Latin-1 byte in the file's content.
        folder.write("\xc3\xa9t\xc3\xa9.aqh",
                     CrLfLines({"Date,Open,High,Low,Close", "2003-05-06,1,2,3,4,caf\xe9"}));
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        ShowFiles(window);
        // Only the ASCII letters are put in upper case: t becomes T, while the two bytes of each
        // accented letter stay as they are.
        QCOMPARE(ListEntries(window), QStringList{QString::fromUtf8("\xc3\xa9T\xc3\xa9.AQH")});
        Convert(window);
        QVERIFY(errors.messages.isEmpty());
        QCOMPARE(MemoLines(window, "Memo4"),
                 QStringList{QString::fromUtf8("\xc3\xa9T\xc3\xa9.txt")});
        // The name is UTF-8 and the last field Latin-1, so the line as a whole is valid in neither
        // sense as UTF-8 text and has to be compared as bytes. The field caf\xe9 also lies beyond
        // the five header columns and is passed on all the same.
        const QByteArray line = "\xc3\xa9T\xc3\xa9,D,20030506,1,2,3,4,caf\xe9";
        QCOMPARE(folder.read("\xc3\xa9T\xc3\xa9.txt"), line + "\r\n");
        // The view gives the line without the line end that the file has.
        QCOMPARE(Control<zorvane::ResultsView>(window, "Memo2")->line(0), line);
        QCOMPARE(ResultLines(window), QStringList{QString::fromLatin1(line)});
    }

    void noQuoteFilesIsReportedAndLeavesCountAndConvertAsTheyWere() {
        QuoteFolder folder;
        folder.write("abc.aqh", kGoodQuotes);
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        ShowFiles(window);
        // The first Show files has set the count and enabled Convert; removing the file now lets
        // the second one find nothing, and shows what it leaves untouched.
        QVERIFY(QFile::remove(folder.filePath("abc.aqh")));

        ShowFiles(window);
        QCOMPARE(errors.messages, QStringList{"In Zorvane`s directory \"" + QDir::currentPath() +
                                              "\" there are no \".aqh\" files."});
        // The list is not empty after the failed search: it holds one entry with no text.
        QCOMPARE(ListEntries(window), QStringList{QString()});
        QCOMPARE(MemoLines(window, "Memo1"), QStringList{"1 \".aqh\" files"});
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());
    }

    // Whatever ends a run reaches the user as every other command's errors
    // do, in the program's own words: never a library's text, and a
    // foreign exception does not end the program.
    void whateverEndsARunIsShownInTheProgramsWords_data() {
        // Each row carries a function that throws. The test calls it just before the second file
        // is opened, so the exception starts in the middle of a run.
        QTest::addColumn<std::function<void()>>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("out of memory")
            << std::function<void()>([] { throw std::bad_alloc(); }) << QString("Out of memory.");
        QTest::newRow("a library's exception")
            << std::function<void()>([] { throw std::out_of_range("vector::_M_range_check"); })
            << QString("Unexpected error.");
        // An int does not derive from std::exception, so a handler for that class alone would let
        // it through.
        QTest::newRow("not an exception class")
            << std::function<void()>([] { throw 42; }) << QString("Unexpected error.");
        // EIO is 5 on Linux, which is where the number in the expected message comes from.
        QTest::newRow("a file's error") << std::function<void()>([] {
            throw zorvane::IoError(zorvane::IoErrorText(EIO), "B.AQH");
        }) << QString("I/O error 5.");
    }

    void whateverEndsARunIsShownInTheProgramsWords() {
        QFETCH(std::function<void()>, fault);
        QFETCH(QString, message);
        QuoteFolder folder;
        for (const char* name : {"a.aqh", "b.aqh"}) {
            folder.write(name, kGoodQuotes);
        }
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        ShowFiles(window);
        zorvane::testing::FaultyFileSystem faults;
        // The listing shows names in upper case while the file on disk is in lower case, so the
        // hook accepts either spelling. Comparing through string_view compares the characters;
        // comparing the bare pointers would not.
        faults.beforeOpenInput = [&](const char* name) {
            if (std::string_view(name) == "B.AQH" || std::string_view(name) == "b.aqh") {
                fault();
            }
        };
        // Put in place only after Show files, so listing the folder is unaffected. Being declared
        // after the faults object, it is destroyed before it.
        const zorvane::ScopedFileSystem faulty(faults);

        Convert(window);
        QCOMPARE(errors.messages, QStringList{message});
        // A.AQH was finished before the fault, so its output name stays in the view although the
        // run failed.
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"A.txt"});
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
    }

    void aFailingFileStopsTheRunWithItsMessage_data() {
        QTest::addColumn<FolderChange>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("input removed after the listing")
            << FolderChange([](const QuoteFolder& folder) {
                   // A failed check in here leaves just the lambda; the test calling it continues,
                   // with the failure recorded.
                   QVERIFY(QFile::remove(folder.filePath("b.aqh")));
               })
            << QString("File not found.");
        QTest::newRow("output write-protected") << FolderChange([](const QuoteFolder& folder) {
            // The output file is created in advance and then made read-only, so that writing the
            // result of b.aqh is what fails, not reading it.
            folder.write("B.txt", "kept\r\n");
            QVERIFY(QFile::setPermissions(folder.filePath("B.txt"), QFile::ReadOwner));
        }) << QString("File access denied.");
    }

    void aFailingFileStopsTheRunWithItsMessage() {
        QFETCH(FolderChange, change);
        QFETCH(QString, message);
        QuoteFolder folder;
        for (const char* name : {"a.aqh", "b.aqh", "c.aqh"}) {
            folder.write(name, kGoodQuotes);
        }
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        ShowFiles(window);
        // The change has to fall between listing and converting: made earlier, a removed b.aqh
        // would not be in the list at all, and the run would never try to open it.
        change(folder);

        Convert(window);
        QCOMPARE(errors.messages, QStringList{message});
        // The message gives the reason alone; the file and its folder travel separately in the
        // details.
        QCOMPARE(errors.details, QStringList{"B.AQH in " + QDir::currentPath()});
        QVERIFY(folder.has("A.txt"));
        // The run stops at the failing file instead of skipping it: A was written before it, and C
        // is not attempted.
        QVERIFY(!folder.has("C.txt"));
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"A.txt"});
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());
    }

    void pauseWaitsOnTheEventLoopWithTheListCommandsResting() {
        QuoteFolder folder;
        folder.write("a.aqh", kGoodQuotes);
        folder.write("b.aqh", kGoodQuotes);
        constexpr auto kPause = 400ms;
        TForm1& window = OpenWindow(kPause);
        ShowFiles(window);

        // The starting values are the opposite of what the checks below expect, so if the timer
        // never fires they cannot pass by accident.
        struct DuringFirstPause {
            bool seen = false;
            bool showFilesEnabled = true;
            bool convertEnabled = true;
            QString progress;
            bool firstWritten = false;
            bool secondWritten = true;
            QSize outerAfterShowResults;
        } during;
        // The timer is set before the run and fires after 133 ms, well inside the first pause of
        // 400 ms. It can fire during the run only if the pause lets the event loop work. Its
        // values are stored and checked afterwards, because a check inside the lambda would return
        // from the lambda alone.
        QTimer::singleShot(kPause / 3, &window, [&] {
            during.seen = true;
            during.showFilesEnabled = Control<QPushButton>(window, "Button3")->isEnabled();
            during.convertEnabled = Control<QPushButton>(window, "Button1")->isEnabled();
            during.progress = LabelText(window, "Label2");
            during.firstWritten = folder.has("A.txt");
            during.secondWritten = folder.has("B.txt");
            // Unlike Show files and Convert, the layout switch stays usable during a run, and it
            // takes effect at once.
            Click(window, "CheckBox1");
            during.outerAfterShowResults = zorvane::OuterSize(window);
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const auto cpuBefore = CpuTime();
        Convert(window);
        const auto cpuSpent = CpuTime() - cpuBefore;

        QVERIFY(during.seen);
        QVERIFY(!during.showFilesEnabled);
        QVERIFY(!during.convertEnabled);
        QCOMPARE(during.progress, QString("1/2  done"));
        QVERIFY(during.firstWritten);
        QVERIFY(!during.secondWritten);
        QCOMPARE(during.outerAfterShowResults, QSize(695, 325));
        // Two files make two pauses, at least 800 ms, so the pause follows the last file as well.
        QVERIFY(elapsed.elapsed() >= 2 * kPause.count());
        // A spinning wait would burn a core for both pauses.
        QVERIFY2(cpuSpent < kPause, qPrintable(QString::number(cpuSpent.count()) + " ms of CPU"));
        QCOMPARE(LabelText(window, "Label2"), QString("2/2  done"));
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());
    }

    void closingDuringThePauseEndsTheRunAfterTheCurrentFile() {
        QuoteFolder folder;
        for (const char* name : {"a.aqh", "b.aqh", "c.aqh"}) {
            folder.write(name, kGoodQuotes);
        }
        constexpr std::chrono::milliseconds kPause = 10s;
        TForm1& window = OpenWindow(kPause);
        ShowFiles(window);
        // By 100 ms the small first file should be written and the run resting in its 10 s pause,
        // so the close falls between two files.
        QTimer::singleShot(100ms, &window, [&] { window.close(); });

        QElapsedTimer elapsed;
        elapsed.start();
        Convert(window);
        // Closing cuts the pause short: the run ends before even one full pause has passed.
        QVERIFY(elapsed.elapsed() < kPause.count());
        QVERIFY(folder.has("A.txt"));
        QVERIFY(!folder.has("B.txt"));
        // The full listing also shows that no temporary file is left behind.
        QCOMPARE(folder.names(), (QStringList{"A.txt", "a.aqh", "b.aqh", "c.aqh"}));
    }

    void progressShowsHowFarALongFileIs() {
        QuoteFolder folder;
        folder.write("a.aqh", ManyQuotes(75000));  // about 3 MB: a dozen buffers
        folder.write("b.aqh", kGoodQuotes);
        TForm1& window = OpenWindow();
        // The conversion is slowed so that the polling below can catch several percentages of the
        // first file.
        window.setConversionPace(100);
        ShowFiles(window);

        QStringList seen;
        // Only changes are recorded, so many polls of the same text leave one entry.
        const auto look = [&] {
            const QString text = LabelText(window, "Label2");
            if (seen.isEmpty() || seen.back() != text) {
                seen << text;
            }
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window, look);
        watch.start(10);
        Convert(window);
        watch.stop();
        // The last text may have appeared after the final tick of the timer, so it is read once
        // more by hand.
        look();

        // Nothing at first, then percentages that only grow, then done.
        const QRegularExpression percentage("^1/2  (\\d+)%$");
        int last = 0;
        int percentages = 0;
        for (const QString& text : seen) {
            const QRegularExpressionMatch match = percentage.match(text);
            if (match.hasMatch()) {
                const int percent = match.captured(1).toInt();
                QVERIFY2(percent >= last && percent <= 100, qPrintable(seen.join(" | ")));
                last = percent;
                ++percentages;
            } else {
                QVERIFY2(text.isEmpty() || text.endsWith("  done"), qPrintable(text));
            }
        }
        // With fewer than two percentages the check that they grow would prove nothing.
        QVERIFY2(percentages >= 2, qPrintable(seen.join(" | ")));
        QVERIFY2(seen.front().isEmpty(), qPrintable(seen.join(" | ")));
        QCOMPARE(seen.back(), QString("2/2  done"));
        QVERIFY(seen.contains("1/2  done"));
    }

    void closingWhileAFileConvertsAbandonsIt() {
        QuoteFolder folder;
        folder.write("a.aqh", ManyQuotes(75000));
        // Output from an earlier conversion, there to show whether an abandoned one touches it.
        folder.write("A.txt", "old\r\n");
        TForm1& window = OpenWindow();
        window.setConversionPace(200);
        ShowFiles(window);
        // The slowed conversion has to be still running after 300 ms; the pace and the 75000 rows
        // are chosen together with this delay, so change them together.
        QTimer::singleShot(300ms, &window, [&] { window.close(); });

        Convert(window);
        // The old content survives whole, so a partly converted file does not replace it, and the
        // listing below shows that nothing extra remains.
        QCOMPARE(folder.read("A.txt"), QByteArray("old\r\n"));
        QCOMPARE(folder.names(), (QStringList{"A.txt", "a.aqh"}));
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
    }

    // Clicked, pressed with Space or Enter after Tab, or pressed by a screen reader.
    void logoOpensTheHomepage() {
        // Records the links that the window opens, so they can be counted at the end.
        LinkRecorder links;
        TForm1& window = OpenWindow();
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // The logo is hidden in the compact layout and could be neither clicked nor reached by Tab
        // there.
        Click(window, "CheckBox1");
        auto* logo = Control<QLabel>(window, "Image1");
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(logo->pixmap().size(), QSize(160, 50));
        Click(window, "Image1");
        QVERIFY(!logo->hasFocus());  // a click leaves the focus where it was

        // Button3 comes directly before the logo in the tab order, so a single Tab must land on
        // it.
        Control<QWidget>(window, "Button3")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), logo);
        QTest::keyClick(logo, Qt::Key_Space);
        QTest::keyClick(logo, Qt::Key_Return);
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(logo);
        QCOMPARE(link->role(), QAccessible::Link);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // One entry for each way of opening the link: the click, Space, Return and the accessible
        // press action. A way that did nothing, or that opened the page twice, would change the
        // count.
        QCOMPARE(links.opened, QList<QUrl>(4, QUrl("http://www.melbrix.example")));
    }

    // Screen readers name the views, the list and the logo, which show no
    // caption of their own.
    void controlsAreNamedForScreenReaders_data() {
        // Memo2 is expected as a list and not as editable text like the other Memo controls, since
        // it is a ResultsView.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("file count") << "Memo1"
                                    << "File count" << QAccessible::EditableText;
        QTest::newRow("faulty files") << "Memo3"
                                      << "Faulty files" << QAccessible::EditableText;
        QTest::newRow("output files") << "Memo4"
                                      << "Output files" << QAccessible::EditableText;
        QTest::newRow("quote files") << "ListBox1"
                                     << "Quote files" << QAccessible::List;
        QTest::newRow("results") << "Memo2"
                                 << "Results" << QAccessible::List;
        QTest::newRow("logo") << "Image1"
                              << "Homepage" << QAccessible::Link;
    }

    void controlsAreNamedForScreenReaders() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        // The window stays in its compact layout, so Memo2, Memo4 and Image1 are queried while
        // hidden; their names and roles must not depend on being shown.
        const TForm1& window = OpenWindow();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(
            Control<QWidget>(window, control.toLatin1().constData()));
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), role);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
