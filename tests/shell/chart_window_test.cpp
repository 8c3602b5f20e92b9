// Charts opened from the main window: from the output files view by a
// double-click or Enter, from the "Chart…" command, one window per file;
// the results view's line index handed over; a file the run is writing
// charted once it is in place; the quotes check's buttons; and the charts
// closed with the main window, whether read or still reading.
#include <cstdio>
#include <functional>

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include "chart_view.h"
#include "chart_window.h"
#include "fake_bars.h"
#include "main_window.h"
#include "results_view.h"
#include "shell_fixtures.h"
#include "window_controls.h"

using namespace std::chrono_literals;
using zorvane::ChartWindow;
using zorvane::ResultsView;
using zorvane::TForm1;
using zorvane::chart::Anomaly;
using zorvane::testing::Bytes;
using zorvane::testing::ChartOpenerStandIn;
using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::Convert;
using zorvane::testing::CrLfLines;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::FakeBars;
using zorvane::testing::FlatBars;
using zorvane::testing::QuoteFolder;
using zorvane::testing::Reading;
using zorvane::testing::ShowFiles;

using OutputFilesAction = std::function<void(QPlainTextEdit& outputFiles)>;
// The data table keeps its cells by meta type, so a callable can be a column only once its type is
// declared. The macro has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(OutputFilesAction)
using FolderChange = std::function<void(QuoteFolder& folder)>;
Q_DECLARE_METATYPE(FolderChange)

namespace {

// Two bars under a header. Converted, they give a file of two lines, the count the line index test
// expects.
const QByteArray kGoodQuotes =
    CrLfLines({"Date,Open,High,Low,Close,Volume", "2001-03-15,12.50,13.00,12.10,12.80,10500",
               "2001-03-16,12.80,13.20,12.60,13.10,9800"});

// Every line is the same 42 bytes after a header of 33, so ManyQuotes(75000) is 3,150,033 bytes.
QByteArray ManyQuotes(int lines) {
    QByteArray bytes = "Date,Open,High,Low,Close,Volume\r\n";
    for (int i = 0; i < lines; ++i) {
        bytes += "2001-03-15,12.50,13.00,12.10,12.80,10500\r\n";
    }
    return bytes;
}

// The point is in the viewport's coordinates, as cursorRect gives them, so the mouse events must
// be sent to view.viewport() and not to the view. Lines count from 0, and the line must exist.
QPoint LineCentre(const QPlainTextEdit& view, int line) {
    return view.cursorRect(QTextCursor(view.document()->findBlockByNumber(line))).center();
}

void PutCursorOn(QPlainTextEdit& view, int line) {
    view.setTextCursor(QTextCursor(view.document()->findBlockByNumber(line)));
}

// Charts come in the order they were opened, as children are listed in the order they were added.
// One that is closed but not yet deleted is still found, so a test that closes a chart waits for
// its deletion before counting.
QList<ChartWindow*> Charts(const TForm1& window) {
    return window.findChildren<ChartWindow*>();
}

}  // namespace

// A test gets its folder and window from Opened or Converted, or sets them up itself when it needs
// other files, and cleanup drops both. A ChartOpenerStandIn is a local of the test, so it must be
// made before the first chart is opened.
class ChartWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before window_, so that it is destroyed after it: the window never outlives the
    // folder it works on.
    std::unique_ptr<QuoteFolder> folder_;
    std::unique_ptr<TForm1> window_;

    // Gives the path in the byte form the opener notes and ChartWindow::path returns, so the two
    // can be compared directly. The folder must have been made.
    std::string PathOf(const char* name) const { return Bytes(folder_->filePath(name)); }

    // The main window on a.aqh and b.aqh.
    TForm1& Opened() {
        folder_ = std::make_unique<QuoteFolder>();
        folder_->write("a.aqh", kGoodQuotes);
        folder_->write("b.aqh", kGoodQuotes);
        return zorvane::testing::OpenWindow(window_, 0ms);
    }

    // The main window after converting them: A.txt and B.txt in the output
    // files view, B.txt in the results view.
    TForm1& Converted(bool wide) {
        // A window already open is kept, so a test can look at it before the conversion and then
        // convert in that same window.
        TForm1& window = window_ ? *window_ : Opened();
        ShowFiles(window);
        Convert(window);
        // The window starts compact, with the output files view out of sight. Tests that use the
        // mouse or keys in that view need the wide layout.
        if (wide) {
            Click(window, "CheckBox1");
        }
        return window;
    }

    // Looked up in the present window at each call, so Opened or Converted must have run first.
    QPlainTextEdit& OutputFiles() const { return *Control<QPlainTextEdit>(*window_, "Memo4"); }
    QAction& ChartCommand() const { return *Control<QAction>(*window_, "Chart1"); }

private slots:
    // Qt Test runs this after each test and each data row, failed ones too. Converted relies on
    // it: a window left over from the last row would be used again.
    void cleanup() {
        window_.reset();
        folder_.reset();
    }

    // The rows pick different lines, so a chart opened for a fixed line would fail one of them.
    // Mouse events go to the viewport, while keys go to the view itself.
    void aNameInTheOutputFilesViewOpensItsChart_data() {
        QTest::addColumn<OutputFilesAction>("action");
        QTest::addColumn<QString>("charted");
        QTest::newRow("double-click") << OutputFilesAction([](QPlainTextEdit& view) {
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, LineCentre(view, 0));
        }) << "A.txt";
        QTest::newRow("Enter") << OutputFilesAction([](QPlainTextEdit& view) {
            PutCursorOn(view, 1);
            QTest::keyClick(&view, Qt::Key_Return);
        }) << "B.txt";
    }

    void aNameInTheOutputFilesViewOpensItsChart() {
        QFETCH(OutputFilesAction, action);
        QFETCH(QString, charted);
        ChartOpenerStandIn opener;
        TForm1& window = Converted(true);
        QCOMPARE(MemoLinesOf(window), (QStringList{"A.txt", "B.txt"}));

        action(OutputFiles());
        const std::string path = PathOf(charted.toLatin1());
        QCOMPARE(opener.openings.size(), size_t(1));
        QCOMPARE(opener.openings.front().path, path);
        QCOMPARE(Charts(window).size(), 1);
        ChartWindow& chart = *Charts(window).front();
        QCOMPARE(chart.path(), path);
        QVERIFY(chart.isVisible());
        // The chart is a child of the main window, which ties their lifetimes, and yet a window of
        // its own.
        QVERIFY(chart.isWindow());
        QVERIFY(chart.windowTitle().startsWith(charted));
    }

    void theChartCommandChartsTheChosenOrTheLastFile() {
        ChartOpenerStandIn opener;
        TForm1& window = Opened();
        auto* menu = Control<QMenuBar>(window, "MainMenu1");
        QStringList commands;
        // Only the bar's own entries are listed, not those inside its menus. The comparison takes
        // everything from the folder command on, so it also shows that nothing follows the chart
        // command.
        for (const QAction* action : menu->actions()) {
            commands << action->text();
        }
        // The folder's commands first, then the charts'.
        QCOMPARE(commands.mid(commands.indexOf("Folder\u2026")),
                 (QStringList{"Folder\u2026", "Recent folders", "Output", "Chart\u2026"}));
        QCOMPARE(ChartCommand().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QVERIFY(!ChartCommand().isEnabled());

        Converted(false);
        QVERIFY(ChartCommand().isEnabled());
        // Compact: the output files are out of sight, the last one is charted.
        ChartCommand().trigger();
        QCOMPARE(opener.openings.back().path, PathOf("B.txt"));

        // Wide, with the cursor put on a name: that one.
        Click(*window_, "CheckBox1");
        // A single click only moves the cursor; a double-click would open the chart by itself and
        // leave the command untested.
        QTest::mouseClick(OutputFiles().viewport(), Qt::LeftButton, {},
                          LineCentre(OutputFiles(), 0));
        ChartCommand().trigger();
        QCOMPARE(opener.openings.back().path, PathOf("A.txt"));
        QCOMPARE(Charts(*window_).size(), 2);

        // Another folder starts with no output files, and nothing to chart.
        QuoteFolder other;
        window_->openFolder(Bytes(other.path()));
        QVERIFY(!ChartCommand().isEnabled());
    }

    void chartingAFileAgainRaisesItsWindow() {
        ChartOpenerStandIn opener;
        TForm1& window = Converted(true);
        QTest::mouseDClick(OutputFiles().viewport(), Qt::LeftButton, {},
                           LineCentre(OutputFiles(), 0));
        // A QPointer turns null when the chart is deleted, which is how the test sees the window
        // go.
        QPointer<ChartWindow> first = Charts(window).front();
        // Minimized first, so that raising it also has to restore it.
        first->showMinimized();

        QTest::mouseDClick(OutputFiles().viewport(), Qt::LeftButton, {},
                           LineCentre(OutputFiles(), 0));
        // Still one opening: the second double-click found the existing window and did not read
        // the file again.
        QCOMPARE(opener.openings.size(), size_t(1));
        QCOMPARE(Charts(window).size(), 1);
        QCOMPARE(Charts(window).front(), first.data());
        QVERIFY(!first->isMinimized());

        // Once closed, it is opened anew.
        first->close();
        // The deletion comes through the event loop, so it is waited for; until then Charts would
        // still list the old window.
        QTRY_VERIFY(first.isNull());
        QTest::mouseDClick(OutputFiles().viewport(), Qt::LeftButton, {},
                           LineCentre(OutputFiles(), 0));
        QCOMPARE(opener.openings.size(), size_t(2));
        QCOMPARE(Charts(window).size(), 1);
    }

    // The results view's file comes with the converter's line index; any
    // other file is indexed by its chart.
    // The chart of the file the results view shows shares the view's line
    // index, which the view keeps using; any other file's chart, or one of
    // a file changed since it was shown, finds the lines itself.
    void theResultsViewsLineIndexIsSharedWithItsFilesChart() {
        ChartOpenerStandIn opener;
        Converted(true);
        ResultsView& results = *Control<ResultsView>(*window_, "Memo2");
        PutCursorOn(OutputFiles(), 1);
        QTest::keyClick(&OutputFiles(), Qt::Key_Return);
        PutCursorOn(OutputFiles(), 0);
        QTest::keyClick(&OutputFiles(), Qt::Key_Return);

        QCOMPARE(opener.openings.size(), size_t(2));
        QCOMPARE(opener.openings[0].path, PathOf("B.txt"));
        QVERIFY(opener.openings[0].index != nullptr);
        // The same index, not an equal copy, is what has to reach the chart.
        QCOMPARE(opener.openings[0].index, results.sharedIndex(PathOf("B.txt")));
        QCOMPARE(opener.openings[0].index->lineCount, uint64_t(2));
        QCOMPARE(opener.openings[0].index->size, uint64_t(folder_->read("B.txt").size()));
        // The index does not hold a start for each line: here two lines are covered by the single
        // start at byte 0.
        QCOMPARE(opener.openings[0].index->starts, std::vector<uint64_t>{0});
        QCOMPARE(results.lineCount(), 2);
        // Split at the carriage returns, the second piece still begins with the line feed of the
        // first line's ending; mid(1) drops it.
        QCOMPARE(results.line(1), folder_->read("B.txt").split('\r').at(1).mid(1));
        QCOMPARE(opener.openings[1].path, PathOf("A.txt"));
        QVERIFY(opener.openings[1].index == nullptr);
    }

    void aChangedFileSharesNoIndex_data() {
        QTest::addColumn<FolderChange>("change");
        QTest::newRow("appended to") << FolderChange([](QuoteFolder& folder) {
            QFile file(folder.filePath("B.txt"));
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("B,D,20240102,1,1,1,1,1\r\n") > 0);
        });
        // The new file has the same bytes and so the same size. Comparing sizes or contents would
        // not tell it from the old one.
        QTest::newRow("replaced by another") << FolderChange([](QuoteFolder& folder) {
            const QByteArray bytes = folder.read("B.txt");
            folder.write("other", bytes);
            QVERIFY(::rename(QFile::encodeName(folder.filePath("other")).constData(),
                             QFile::encodeName(folder.filePath("B.txt")).constData()) == 0);
        });
        QTest::newRow("removed") << FolderChange(
            [](QuoteFolder& folder) { QVERIFY(QFile::remove(folder.filePath("B.txt"))); });
    }

    void aChangedFileSharesNoIndex() {
        QFETCH(FolderChange, change);
        Converted(true);
        const ResultsView& results = *Control<ResultsView>(*window_, "Memo2");
        // Checked before the change, so that the null afterwards can only come from it. No events
        // are processed in between: the second call itself has to notice the change.
        QVERIFY(results.sharedIndex(PathOf("B.txt")) != nullptr);
        change(*folder_);
        QVERIFY(results.sharedIndex(PathOf("B.txt")) == nullptr);
    }

    // A file the run is rewriting is charted once the new one is in place.
    void aFileBeingWrittenIsChartedOnceWritten() {
        ChartOpenerStandIn opener;
        std::vector<qint64> sizesWhenOpened;
        // This runs inside the opening, so it notes the file's size at that very moment. The bars
        // it returns do not matter here.
        opener.make = [&](const std::string& path) {
            sizesWhenOpened.push_back(QFileInfo(QFile::decodeName(path.c_str())).size());
            return FlatBars(10);
        };
        folder_ = std::make_unique<QuoteFolder>();
        folder_->write("a.aqh", kGoodQuotes);
        TForm1& window = zorvane::testing::OpenWindow(window_, 0ms);
        // A first, short conversion puts A.txt in the output files view, so there is a name to
        // double-click while the long run rewrites that file.
        ShowFiles(window);
        Convert(window);
        Click(window, "CheckBox1");
        folder_->write("a.aqh", ManyQuotes(75000));
        window.setConversionPace(50);

        QSignalSpy finished(&window, &TForm1::runFinished);
        // True until the timer's callback has run, so the test fails if the double-click never
        // happens.
        bool chartedDuringRun = true;
        // Fires while the wait below is processing events, with the run still going. The flag is
        // read right after the double-click, when no chart may have been opened yet.
        QTimer::singleShot(200ms, &window, [&] {
            QTest::mouseDClick(OutputFiles().viewport(), Qt::LeftButton, {},
                               LineCentre(OutputFiles(), 0));
            chartedDuringRun = !opener.openings.empty();
        });
        Click(window, "Button1");
        QVERIFY(finished.wait(30000));
        QVERIFY(!chartedDuringRun);
        QCOMPARE(sizesWhenOpened.size(), size_t(1));
        // A file opened half written would be shorter than the finished one.
        QCOMPARE(sizesWhenOpened.front(), qint64(folder_->read("A.txt").size()));
        // Rules out the old A.txt: the quotes are some 116 bytes, so the bound is about 116,000,
        // far above a file of two lines.
        QVERIFY(sizesWhenOpened.front() > kGoodQuotes.size() * 1000);
        QCOMPARE(Charts(window).size(), 1);
    }

    void aFileThatCannotBeOpenedIsReported() {
        ChartOpenerStandIn opener;
        opener.fail = true;
        ErrorRecorder errors;
        TForm1& window = Converted(false);
        ChartCommand().trigger();
        QCOMPARE(errors.messages.size(), 1);
        // Only the words are looked for, since the error also carries the path.
        QVERIFY2(errors.messages.front().contains("File not found."),
                 qPrintable(errors.messages.front()));
        QVERIFY(Charts(window).isEmpty());
    }

    void theReadoutLineFollowsTheMouse() {
        ChartOpenerStandIn opener;
        TForm1& window = Converted(false);
        ChartCommand().trigger();
        ChartWindow& chart = *Charts(window).front();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // The bars become ready only when the reading is done; before that, bar 4 might have
        // nothing to show.
        QTRY_VERIFY(!chart.reading());
        zorvane::ChartView& view = chart.view();

        // Bar 4 of the flat bars is four days after 2001-01-01, hence 2001-01-05. Their volume is
        // 0, which DayBar marks as no volume, so the readout has none.
        QTest::mouseMove(&view, QPoint(view.xOfBar(4), view.priceArea().center().y()));
        QCOMPARE(Control<QLabel>(chart, "Readout")->text(),
                 QString("2001-01-05   Open 10.50   High 11.00   Low 10.00   Close 10.50"));
    }

    void eachFaultFoundHasAButtonThatShowsTheNextOne() {
        ChartOpenerStandIn opener;
        opener.decorate = [](FakeBars& bars) {
            bars.setFaults(Anomaly::RepeatedDate, {20, 70});
            bars.setFaults(Anomaly::Gap, {5});
        };
        TForm1& window = Converted(false);
        ChartCommand().trigger();
        ChartWindow& chart = *Charts(window).front();
        QTRY_VERIFY(!chart.reading());

        QStringList shown;
        // The buttons are visited in the order of the kinds, which fixes the order of the texts.
        // Kinds without a fault keep theirs hidden.
        for (int kind = 0; kind < zorvane::chart::kAnomalyCount; ++kind) {
            const QToolButton& button = chart.checkButton(Anomaly(kind));
            if (button.isVisible()) {
                shown << button.text();
            }
        }
        QCOMPARE(shown, (QStringList{"2 repeated dates", "1 gap over 7 days"}));
        // The opener's default is 100 bars a day apart; the last is 99 days after 2001-01-01,
        // which is 2001-04-10.
        QCOMPARE(Control<QLabel>(chart, "Summary")->text(),
                 QString("100 bars, 2001-01-01 to 2001-04-10"));

        // The third click finds no repeated date after 70, so nextAnomaly goes round to the first,
        // 20.
        for (const uint64_t expected : {20, 70, 20}) {
            QTest::mouseClick(&chart.checkButton(Anomaly::RepeatedDate), Qt::LeftButton);
            const zorvane::ChartScale& scale = chart.view().scale();
            QCOMPARE(chart.view().markedBar(), std::optional<uint64_t>(expected));
            QVERIFY(scale.candles());
            // The bars shown run from firstShown up to, but not including, endShown.
            QVERIFY(scale.firstShown() <= expected && expected < scale.endShown());
        }
    }

    // Whether the main window is closed or goes with Exit, its charts go
    // with it, a reading one stopped and waited for.
    void theChartsGoWithTheMainWindow_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed") << true;
        QTest::newRow("destroyed") << false;
    }

    void theChartsGoWithTheMainWindow() {
        QFETCH(bool, closed);
        ChartOpenerStandIn opener;
        TForm1& window = Converted(true);
        // The opener copies this setting at each opening, so it must be set before the key press.
        // Changing it back afterwards leaves the first chart reading, with 50 of its 100 bars
        // ready.
        opener.reading = Reading::UntilStopped;
        PutCursorOn(OutputFiles(), 0);
        QTest::keyClick(&OutputFiles(), Qt::Key_Return);
        opener.reading = Reading::AtOnce;
        PutCursorOn(OutputFiles(), 1);
        QTest::keyClick(&OutputFiles(), Qt::Key_Return);
        QList<QPointer<ChartWindow>> charts;
        for (ChartWindow* chart : Charts(window)) {
            charts << chart;
        }
        QCOMPARE(charts.size(), 2);
        QTRY_VERIFY(!charts[1]->reading());
        QVERIFY(charts[0]->reading());

        if (closed) {
            window.close();
            // Closing deletes the charts through the event loop, so each is waited for; destroying
            // the window below deletes them before reset returns.
            for (const QPointer<ChartWindow>& chart : charts) {
                QTRY_VERIFY(chart.isNull());
            }
        } else {
            window_.reset();
        }
        // Set by the reading itself once it sees the stop request. It is checked without waiting,
        // so a chart that went without waiting for its reading could fail here.
        QVERIFY(opener.readingStopped->load());
    }

private:
    static QStringList MemoLinesOf(const TForm1& window) {
        return zorvane::testing::MemoLines(window, "Memo4");
    }
};

QTEST_MAIN(ChartWindowTest)
#include "chart_window_test.moc"
