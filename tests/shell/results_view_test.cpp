// The results view over an output file: how its bytes split into lines,
// what a row shows, what is copied, and a file that cannot be read.
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include "conversion_error.h"
#include "results_view.h"
#include "shell_fixtures.h"

using zorvane::ResultsView;
using zorvane::testing::QuoteFolder;

namespace {

std::string PathOf(const QuoteFolder& folder, const QByteArray& name) {
    return QFile::encodeName(folder.filePath(name)).toStdString();
}

QList<QByteArray> Lines(const ResultsView& view) {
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
        const QAbstractItemModel& model = *view.model();
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString::fromUtf8("caf\xc3\xa9"));
        QCOMPARE(model.data(model.index(1, 0)).toString().size(),
                 zorvane::OutputLinesModel::kShownBytesPerLine);
        QCOMPARE(view.line(1), longLine);
    }

    void copiesWholeSelectedLinesInFileOrder() {
        QuoteFolder folder;
        const QByteArray longLine(3000, 'y');
        folder.write("X.txt", "zero\r\n" + longLine + "\r\ntwo\r\nthree\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QAbstractItemModel& model = *view.model();
        view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
        view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
        view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromLatin1("zero\n" + longLine + "\ntwo\n"));

        QTest::keySequence(&view, QKeySequence::SelectAll);
        QCOMPARE(view.selectedLines(), "zero\n" + longLine + "\ntwo\nthree\n");
    }

    void anUnreadableFileLeavesTheViewEmptyWithTheIoMessage() {
        QuoteFolder folder;
        folder.write("X.txt", "a\r\nb\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QCOMPARE(view.lineCount(), 2);
        try {
            view.showFile(PathOf(folder, "gone.txt"));
            QFAIL("no error for a missing file");
        } catch (const zorvane::ConversionError& error) {
            QCOMPARE(QString(error.what()), QString("File not found"));
        }
        QCOMPARE(view.lineCount(), 0);
    }
};

QTEST_MAIN(ResultsViewTest)
#include "results_view_test.moc"
