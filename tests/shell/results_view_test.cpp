// The results view over an output file: how its bytes split into lines,
// what a row shows, what is copied, and files that cannot be read or are
// cut short.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QtTest>

#include "results_clipboard.h"
#include "results_view.h"
#include "shell_fixtures.h"

using zorvane::ResultsView;
using zorvane::testing::Bytes;
using zorvane::testing::QuoteFolder;

namespace {

std::string PathOf(const QuoteFolder& folder, const QByteArray& name) {
    return Bytes(folder.filePath(name));
}

// The smallest rectangle that holds every pixel in which the two differ.
QRect Difference(const QImage& a, const QImage& b) {
    QRect differing;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                differing |= QRect(x, y, 1, 1);
            }
        }
    }
    return differing;
}

QList<QByteArray> Lines(ResultsView& view) {
    QList<QByteArray> lines;
    for (int row = 0; row < view.lineCount(); ++row) {
        lines << view.line(row);
    }
    return lines;
}

}  // namespace

class ResultsViewTest : public QObject {
    Q_OBJECT

private slots:
    void splitsTheFileAtCrLf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        using Lines = QList<QByteArray>;
        QTest::newRow("no bytes: no line") << QByteArray() << Lines{};
        QTest::newRow("one line") << QByteArray("a,D,1\r\n") << Lines{"a,D,1"};
        QTest::newRow("two lines") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
        QTest::newRow("last line without its end") << QByteArray("a\r\nb") << Lines{"a", "b"};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << Lines{"", ""};
        QTest::newRow("LF alone stays in the line") << QByteArray("a\nb\r\n") << Lines{"a\nb"};
        QTest::newRow("CR alone stays in the line")
            << QByteArray("a\rb\r\nc\r") << Lines{"a\rb", "c\r"};
        QTest::newRow("bytes above 127") << QByteArray("\xe9\xff\x80\r\n") << Lines{"\xe9\xff\x80"};
    }

    void splitsTheFileAtCrLf() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QuoteFolder folder;
        folder.write("X.txt", bytes);
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(Lines(view), lines);
    }

    // Rows are found from an offset kept for every few lines; every row of
    // a longer file, with lines of differing lengths, must still be its own.
    void findsEveryRowOfALongFile() {
        QuoteFolder folder;
        QByteArray bytes;
        QList<QByteArray> expected;
        for (int i = 0; i < 1000; ++i) {
            const QByteArray line = "ABC,D," + QByteArray(i % 7, 'x') + QByteArray::number(i) +
                                    (i % 5 == 0 ? "\rcr" : "");
            bytes += line + "\r\n";
            expected << line;
        }
        folder.write("X.txt", bytes);
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(Lines(view), expected);
        QCOMPARE(view.line(1000), QByteArray());
    }

    void rowsShowLatin1CutToAReadableLength() {
        QuoteFolder folder;
        const QByteArray longLine(5000, 'x');
        folder.write("X.txt", "caf\xe9\r\n" + longLine + "\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(view.shownText(0), QString::fromUtf8("caf\xc3\xa9"));
        QCOMPARE(view.shownText(1).size(), ResultsView::kShownBytesPerLine);
        QCOMPARE(view.line(1), longLine);
    }

    // Blocks of lines longer than what is kept whole are read line by line.
    void findsTheRowsOfVeryLongLines() {
        QuoteFolder folder;
        QByteArray bytes;
        QList<QByteArray> expected;
        for (int i = 0; i < 150; ++i) {
            const QByteArray line =
                QByteArray::number(i) + QByteArray(i % 3 == 0 ? 70000 : 10, 'z');
            bytes += line + "\r\n";
            expected << line;
        }
        folder.write("X.txt", bytes);
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(Lines(view), expected);
    }

    void aLineIsACopyThatOutlivesTheFileShown() {
        QuoteFolder folder;
        folder.write("X.txt", "first\r\n");
        folder.write("Y.txt", "other\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        const QByteArray line = view.line(0);
        view.showFile(PathOf(folder, "Y.txt"));
        view.clear();
        QCOMPARE(line, QByteArray("first"));
    }

    // The view reads the bytes as Latin-1; the clipboard's text/plain is
    // UTF-8, so a 0xE9 byte goes over as the "é" the row shows.
    void copiesWholeSelectedLinesInFileOrder() {
        QuoteFolder folder;
        const QByteArray longLine(3000, 'y');
        folder.write("X.txt", "zero\r\n" + longLine + "\r\ntwo\xe9\r\nthree\r\n");
        ResultsView view;
        view.resize(300, 200);
        view.showFile(PathOf(folder, "X.txt"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Picked out of order with Ctrl, as a user would.
        QWidget* rows = view.viewport();
        QTest::mouseClick(rows, Qt::LeftButton, {}, view.rowRect(2).center());
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, view.rowRect(0).center());
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, view.rowRect(1).center());
        QTest::keySequence(&view, QKeySequence::Copy);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied != nullptr);
        QCOMPARE(copied->data("text/plain"), "zero\n" + longLine + "\ntwo\xc3\xa9\n");
        QCOMPARE(copied->text(), QString::fromLatin1("zero\n" + longLine + "\ntwo\xe9\n"));

        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, view.rowRect(1).center());
        QCOMPARE(view.selectedLines(), QByteArray("zero\ntwo\xe9\n"));
        QTest::mouseClick(rows, Qt::LeftButton, {}, view.rowRect(3).center());
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, view.rowRect(1).center());
        QCOMPARE(view.selectedLines(), longLine + "\ntwo\xe9\nthree\n");
        QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(view.selectedLines(), "zero\n" + longLine + "\ntwo\xe9\nthree\n");

        QTest::keySequence(&view, QKeySequence::SelectAll);
        QCOMPARE(view.selectedLines(), "zero\n" + longLine + "\ntwo\xe9\nthree\n");
    }

    void textGoesOutAsUtf8_data() {
        QTest::addColumn<QByteArray>("latin1");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        QTest::newRow("ASCII unchanged") << QByteArray("ABC,D,1\n") << QByteArray("ABC,D,1\n");
        QTest::newRow("e acute") << QByteArray("caf\xe9") << QByteArray("caf\xc3\xa9");
        QTest::newRow("the ends of the upper half")
            << QByteArray("\x80\xbf\xc0\xff") << QByteArray("\xc2\x80\xc2\xbf\xc3\x80\xc3\xbf");
        QTest::newRow("NUL and controls kept")
            << QByteArray("a\0\r\xa0", 4) << QByteArray("a\0\r\xc2\xa0", 5);
    }

    void textGoesOutAsUtf8() {
        QFETCH(QByteArray, latin1);
        QFETCH(QByteArray, utf8);
        QCOMPARE(zorvane::Latin1ToUtf8(latin1), utf8);
        QCOMPARE(QString::fromUtf8(utf8), QString::fromLatin1(latin1));
    }

    // The primary selection is offered lines it reads only when a program
    // asks for them; what it gives is what was selected when it was offered,
    // even once the view shows another file.
    void theSelectionIsOfferedAsUtf8Text() {
        QuoteFolder folder;
        folder.write("X.txt", "zero\r\none\xe9\r\ntwo\r\nthree\r\n");
        folder.write("Y.txt", "other\r\n");
        ResultsView view;
        view.resize(300, 200);
        view.showFile(PathOf(folder, "X.txt"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.rowRect(1).center());
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view.rowRect(3).center());

        const std::unique_ptr<QMimeData> offered = view.selectionData();
        QCOMPARE(offered->formats(), QStringList{"text/plain"});
        QVERIFY(offered->hasText());
        view.showFile(PathOf(folder, "Y.txt"));
        QCOMPARE(offered->data("text/plain"), QByteArray("one\xc3\xa9\ntwo\nthree\n"));
        QCOMPARE(offered->text(), QString::fromLatin1("one\xe9\ntwo\nthree\n"));
        QCOMPARE(view.line(0), QByteArray("other"));
    }

    // With no row current, the focus shows on the first row, where the keys
    // start, or on the whole view when it has no rows.
    void showsTheFocusBeforeARowIsCurrent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("rows") << QByteArray("first\r\nsecond\r\n");
        QTest::newRow("no rows") << QByteArray();
    }

    void showsTheFocusBeforeARowIsCurrent() {
        QFETCH(QByteArray, bytes);
        QuoteFolder folder;
        folder.write("X.txt", bytes);
        QWidget window;
        auto* view = new ResultsView(&window);
        view->setGeometry(0, 0, 300, 200);
        view->showFile(PathOf(folder, "X.txt"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QImage unfocused = view->viewport()->grab().toImage();
        // Reached by Tab: styles mark the focus once the keyboard moved it.
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QCOMPARE(view->currentRow(), -1);

        const QRect mark = Difference(unfocused, view->viewport()->grab().toImage());
        QVERIFY2(!mark.isEmpty(), "no focus mark");
        if (view->lineCount() > 0) {
            QVERIFY(view->rowRect(0).contains(mark));
            QTest::keyClick(view, Qt::Key_Down);
            QCOMPARE(view->currentRow(), 0);
        } else {
            // Around the view's edges, not a mark in one spot.
            QVERIFY(mark.width() > view->viewport()->width() / 2);
            QVERIFY(mark.height() > view->viewport()->height() / 2);
        }
    }

    // A copy is read in pieces of 256 KiB; a CR LF, or a CR alone, may
    // stand at the seam of two of them.
    void copiesLargeSelectionsWithLfLineEnds() {
        constexpr qsizetype kPiece = 256 * 1024;
        QByteArray bytes = QByteArray(kPiece - 1, 'a') + "\r\n";  // CR LF across the seam
        bytes += QByteArray(kPiece - 2, 'b') + "\r" + "c\r\n";    // CR alone at the next seam
        for (int i = 0; bytes.size() < 3 * kPiece + 100; ++i) {
            bytes += "ABC,D," + QByteArray(i % 40, 'x') + (i % 9 == 0 ? "\r" : "") + "\r\n";
        }
        QCOMPARE(bytes.at(kPiece - 1), '\r');
        QCOMPARE(bytes.at(2 * kPiece - 1), '\r');
        QuoteFolder folder;
        folder.write("X.txt", bytes);
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        view.selectAll();
        QCOMPARE(view.selectedLines(), QByteArray(bytes).replace("\r\n", "\n"));
    }

    void asksBeforeALargeCopy_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void asksBeforeALargeCopy() {
        QFETCH(bool, answer);
        QuoteFolder folder;
        folder.write("X.txt", "0123456789\r\n0123456789\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        view.setLargeCopyBytes(20);
        QList<uint64_t> asked;
        const zorvane::LargeCopyQuestion previous =
            zorvane::ReplaceLargeCopyQuestion([&](QWidget*, uint64_t bytes) {
                asked << bytes;
                return answer;
            });
        QApplication::clipboard()->setText("before");

        view.selectAll();
        view.copySelection();
        QCOMPARE(asked, QList<uint64_t>{22});
        QCOMPARE(QApplication::clipboard()->mimeData()->data("text/plain"),
                 answer ? QByteArray("0123456789\n0123456789\n") : QByteArray("before"));

        // A copy below the size goes without a question.
        asked.clear();
        view.setLargeCopyBytes(22);
        view.copySelection();
        QVERIFY(asked.isEmpty());
        zorvane::ReplaceLargeCopyQuestion(previous);
    }

    // The index comes from the converter; another program may cut the file
    // short before or while it is shown.
    void aFileCutShortShowsTheRowsThatRemain() {
        QuoteFolder folder;
        QByteArray bytes;
        for (int i = 0; i < 200; ++i) {
            bytes += "ABC,D," + QByteArray::number(i) + "\r\n";
        }
        folder.write("X.txt", bytes);
        const std::string path = PathOf(folder, "X.txt");
        zorvane::OutputLineIndex index;
        for (qsizetype at = 0; at < bytes.size(); at = bytes.indexOf("\r\n", at) + 2) {
            if (index.lineCount++ % zorvane::OutputLineIndex::kStride == 0) {
                index.starts.push_back(uint64_t(at));
            }
        }
        index.size = uint64_t(bytes.size());

        // Cut in the middle of line 100, before it is shown.
        const qsizetype line100 = bytes.indexOf("ABC,D,100\r\n");
        QVERIFY(QFile::resize(folder.filePath("X.txt"), line100 + 5));
        ResultsView view;
        view.showFile(path, index);
        QCOMPARE(view.lineCount(), 101);
        QCOMPARE(view.line(99), QByteArray("ABC,D,99"));
        QCOMPARE(view.line(100), QByteArray("ABC,D"));

        // Cut to 10 lines while shown: rows past the end that were not read
        // before read as nothing, and all are gone once the view has caught up.
        folder.write("X.txt", bytes);
        view.showFile(path, index);
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectAll();
        QVERIFY(QFile::resize(folder.filePath("X.txt"), bytes.indexOf("ABC,D,10\r\n")));
        QCOMPARE(view.line(90), QByteArray());
        QTRY_COMPARE(view.lineCount(), 10);
        QCOMPARE(view.line(9), QByteArray("ABC,D,9"));
        QCOMPARE(view.selectedLines(),
                 bytes.left(bytes.indexOf("ABC,D,10\r\n")).replace("\r\n", "\n"));

        // Emptied altogether, and noticed by a copy.
        QVERIFY(QFile::resize(folder.filePath("X.txt"), 0));
        QCOMPARE(view.selectedLines(), QByteArray());
        QTRY_COMPARE(view.lineCount(), 0);
        QCOMPARE(view.selectedLines(), QByteArray());
    }

    // What is shown never fails the command that shows it.
    void anUnreadableFileLeavesTheViewEmpty() {
        QuoteFolder folder;
        folder.write("X.txt", "a\r\nb\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(view.lineCount(), 2);
        view.showFile(PathOf(folder, "gone.txt"), zorvane::OutputLineIndex{{0}, 2, 6});
        QCOMPARE(view.lineCount(), 0);
        QCOMPARE(view.line(0), QByteArray());
    }
};

QTEST_MAIN(ResultsViewTest)
#include "results_view_test.moc"
