// Names with control characters in the window's list and views, and a
// second file whose output name another file has already written.
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

#include "main_window.h"
#include "shell_fixtures.h"
#include "visible_name.h"
#include "window_controls.h"

using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::CrLfLines;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::ListEntries;
using zorvane::testing::MemoLines;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ShowFiles;

// Checks the replacement of characters first on VisibleText alone, from a table, then through a
// real main window that lists and converts files in a scratch folder. Each window test makes the
// folder before the window, so that it is already the current directory when the window is built.
// Show files is waited for to its end, while the results of Convert are polled, since the run goes
// on beside the event loop.
class VisibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void controlCharactersAreShownAsQuestionMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QString("ACME.AQH") << QString("ACME.AQH");
        QTest::newRow("accented") << QString::fromUtf8("\xc3\x89LAN.AQH")
                                  << QString::fromUtf8("\xc3\x89LAN.AQH");
        QTest::newRow("line feed") << QString("A\nB.AQH") << QString("A?B.AQH");
        // Just the escape character is replaced; the "[31m" after it is plain text and stays.
        QTest::newRow("escape") << QString("A\033[31mB") << QString("A?[31mB");
        QTest::newRow("tab and CR") << QString("\tX\r") << QString("?X?");
        QTest::newRow("C1 control") << QString(QChar(0x9b)) << QString("?");
        // U+2028 is a separator, not a control character, but a text view would still break the
        // line at it.
        QTest::newRow("line separator") << QString(QChar(0x2028)) << QString("?");
    }
    void controlCharactersAreShownAsQuestionMarks() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(zorvane::VisibleText(text), shown);
    }

    void namesInTheListAndViewsStayOnOneLine() {
        QuoteFolder folder;
        folder.write("a\nb.aqh", OneDayQuotes());
        // An octal escape ends after three digits, so the "d" stays a letter; a hex escape would
        // swallow it.
        folder.write("c\033d.aqh", "no header\r\n");
        ErrorRecorder errors;
        zorvane::TForm1 window;
        window.setPauseLength(std::chrono::milliseconds(0));
        window.show();

        ShowFiles(window);
        QCOMPARE(ListEntries(window), (QStringList{"A?B.AQH", "C?D.AQH"}));
        Click(window, "Button1");

        // A line feed left in the name would make MemoLines split it into two entries, "A" and
        // "B.txt".
        QTRY_COMPARE(MemoLines(window, "Memo4"), QStringList{"A?B.txt"});
        QTRY_COMPARE(MemoLines(window, "Memo3"), QStringList{"C?D.AQH"});
        // The replacement is for display: the file on disk keeps its line feed.
        QVERIFY(folder.has("A\nB.txt"));
        QCOMPARE(errors.messages, QStringList());
    }

    void secondFileOfTheSameOutputNameIsAnErrorFile() {
        QuoteFolder folder;
        folder.write("A.aqh", OneDayQuotes());
        // Both names give A.txt, so the differing dates tell whose quotes it holds.
        folder.write("a.aqh", CrLfLines({"Date,Open,High,Low,Close", "2009-09-09,9,9,9,9"}));
        ErrorRecorder errors;
        zorvane::TForm1 window;
        window.setPauseLength(std::chrono::milliseconds(0));
        window.show();

        ShowFiles(window);
        Click(window, "Button1");

        QTRY_COMPARE(MemoLines(window, "Memo3"), QStringList{"A.AQH"});
        QTRY_COMPARE(Control<QLabel>(window, "Label1")->text(), QString("Errors in 1 files"));
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"A.txt"});
        // The 2001 row shows that the second file left the first one's output untouched.
        QCOMPARE(folder.read("A.txt"),
                 QByteArray("A,D,20010315,12.50,13.00,12.10,12.80,10500\r\n"));
        QCOMPARE(errors.messages, QStringList());
    }
};

QTEST_MAIN(VisibleNamesTest)
#include "visible_names_test.moc"
