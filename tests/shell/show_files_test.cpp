// Show files lists beside the window's event loop: a large folder is read
// while the window answers, with Show files, Convert and the Folder command
// resting until the list, the count and any error are shown, and a window
// that goes during a listing is never reached by it.
#include <functional>
#include <new>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "faulty_file_system.h"
#include "file_system.h"
#include "main_window.h"
#include "shell_fixtures.h"
#include "window_controls.h"

using zorvane::TForm1;
using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::FaultyFileSystem;
using zorvane::testing::ListEntries;
using zorvane::testing::MemoLines;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ShowFiles;

using Fault = std::function<void(FaultyFileSystem&)>;
Q_DECLARE_METATYPE(Fault)

namespace {

// Enough files that listing them takes the event loop many turns.
constexpr int kManyFiles = 50000;

// Empty quote files 00000.aqh, 00001.aqh, ... and the list they make.
QStringList WriteManyFiles(const QuoteFolder& folder) {
    QStringList listed;
    for (int i = 0; i < kManyFiles; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
        folder.write(number + ".aqh", {});
        listed << number + ".AQH";
    }
    return listed;
}

}  // namespace

class ShowFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> window_;

    TForm1& OpenWindow() {
        return zorvane::testing::OpenWindow(window_, std::chrono::milliseconds(0));
    }

private slots:
    void cleanup() { window_.reset(); }

    void aLargeFolderIsListedWhileTheWindowAnswers() {
        QuoteFolder folder;
        const QStringList listed = WriteManyFiles(folder);
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        auto* showFiles = Control<QPushButton>(window, "Button3");
        auto* convert = Control<QPushButton>(window, "Button1");
        auto* folderCommand = Control<QAction>(window, "Folder1");

        struct {
            int turns = 0;
            bool othersRested = true;
        } during;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            if (!showFiles->isEnabled()) {
                ++during.turns;
                during.othersRested =
                    during.othersRested && !convert->isEnabled() && !folderCommand->isEnabled();
            }
        });
        watch.start(0);
        ShowFiles(window);
        watch.stop();

        QVERIFY2(during.turns > 0, "the event loop did not run while the folder was listed");
        QVERIFY(during.othersRested);
        QCOMPARE(ListEntries(window), listed);
        QCOMPARE(MemoLines(window, "Memo1"), QStringList{"50000 \".aqh\" files"});
        QVERIFY(showFiles->isEnabled());
        QVERIFY(convert->isEnabled());
        QVERIFY(folderCommand->isEnabled());
        QVERIFY(errors.messages.isEmpty());
    }

    // Whatever ends a listing is shown as Show files has always shown it,
    // and leaves the count and Convert as the listing before left them.
    void whateverEndsAListingIsShown_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("listAfter");
        const QString folder = "%1: ";
        QTest::newRow("the folder vanished")
            << Fault([](FaultyFileSystem& faults) { faults.listError = ENOENT; })
            << folder + "File not found." << QStringList{QString()};
        QTest::newRow("the folder cannot be read")
            << Fault([](FaultyFileSystem& faults) { faults.listError = EIO; })
            << folder + "I/O error 5." << QStringList{QString()};
        QTest::newRow("out of memory") << Fault([](FaultyFileSystem& faults) {
            faults.beforeList = [] { throw std::bad_alloc(); };
        }) << QString("Out of memory.") << QStringList{"A.AQH"};
    }

    void whateverEndsAListingIsShown() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, listAfter);
        QuoteFolder folder;
        folder.write("a.aqh", OneDayQuotes());
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        ShowFiles(window);
        QCOMPARE(ListEntries(window), QStringList{"A.AQH"});

        FaultyFileSystem faults;
        fault(faults);
        {
            const zorvane::ScopedFileSystem faulty(faults);
            ShowFiles(window);
        }
        QCOMPARE(errors.messages, QStringList{message.arg(QDir::currentPath())});
        QCOMPARE(ListEntries(window), listAfter);
        QCOMPARE(MemoLines(window, "Memo1"), QStringList{"1 \".aqh\" files"});
        QVERIFY(Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());
    }

    // A listing that finds nothing does not bring Convert back to a window
    // that had nothing to convert.
    void aFolderWithoutQuoteFilesLeavesConvertResting() {
        QuoteFolder folder;
        folder.write("notes.txt", "not quotes\r\n");
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        ShowFiles(window);
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY(errors.messages.front().endsWith("there are no \".aqh\" files."));
        QCOMPARE(ListEntries(window), QStringList{QString()});
        QVERIFY(MemoLines(window, "Memo1").isEmpty());
        QVERIFY(!Control<QPushButton>(window, "Button1")->isEnabled());
        QVERIFY(Control<QPushButton>(window, "Button3")->isEnabled());
        QVERIFY(Control<QAction>(window, "Folder1")->isEnabled());
    }

    // The window goes at once, as when the program ends during a listing;
    // what the listing finds later reaches neither it nor the next window.
    void aWindowThatGoesDuringAListingIsNotReached() {
        QuoteFolder folder;
        const QStringList listed = WriteManyFiles(folder);
        ErrorRecorder errors;
        {
            TForm1& window = OpenWindow();
            Click(window, "Button3");
            QVERIFY(!Control<QPushButton>(window, "Button3")->isEnabled());
            window.close();
            window_.reset();
        }

        TForm1& next = OpenWindow();
        ShowFiles(next);
        QCOMPARE(ListEntries(next), listed);
        QVERIFY(errors.messages.isEmpty());
    }
};

QTEST_MAIN(ShowFilesTest)
#include "show_files_test.moc"
