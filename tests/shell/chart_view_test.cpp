// The chart drawn from made-up bars: the pixels of rising and falling
// candles and of a zoomed-out column, what the readout says under the
// mouse, and how the wheel, a drag, a double-click and the keys move it.
#include <functional>

#include <QImage>
#include <QWheelEvent>
#include <QtTest>

#include "chart_view.h"
#include "fake_bars.h"

using zorvane::ChartScale;
using zorvane::ChartView;
using zorvane::kChartBackground;
using zorvane::kFallingColour;
using zorvane::kRisingColour;
using zorvane::testing::DayBar;
using zorvane::testing::FakeBars;
using zorvane::testing::FlatBars;

using ScaleCheck = std::function<bool(const ChartScale&)>;
// Needed to carry a ScaleCheck through a test's data table, which stores its values as QVariant.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ScaleCheck)

namespace {

// Ten bars, the fourth rising from 10 to 14 and the seventh falling from
// 14 to 10, both between 9 and 15; the others flat at 12.
std::vector<zorvane::chart::Bar> TwoCandles() {
    std::vector<zorvane::chart::Bar> bars;
    for (int i = 0; i < 10; ++i) {
        // The arguments after the index are open, high, low, close and volume.
        bars.push_back(DayBar(i, 12, 12.5, 11.5, 12, 1000));
    }
    // The body from 10 to 14 leaves wicks from 9 to 10 and from 14 to 15, which the pixel tests
    // aim at. Its volume of 3000 is the largest of the ten and so sets the height of the volume
    // pane.
    bars[3] = DayBar(3, 10, 15, 9, 14, 3000);
    bars[6] = DayBar(6, 14, 15, 9, 10, 2000);
    return bars;
}

// A full notch is 120 eighths of a degree, and a positive count zooms in. Passing 15 instead sends
// an eighth of a notch, as a touchpad may. The event is sent, not posted, so the view has handled
// it on return.
void WheelAt(ChartView& view, QPoint at, int notches, int eighthsOfADegree = 120) {
    QWheelEvent wheel(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(),
                      QPoint(0, notches * eighthsOfADegree), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

}  // namespace

// Each test builds its chart with Show, acts on it with keys, mouse or new bars, and then reads
// either the scale's numbers or the pixels of a grabbed image.
class ChartViewTest : public QObject {
    Q_OBJECT

private:
    // Owned here, while the view is given a bare pointer; being declared first, the bars are
    // destroyed after the view.
    std::unique_ptr<FakeBars> bars_;
    std::unique_ptr<ChartView> view_;

    // Replaces the bars and the view of an earlier call, so a reference returned before is dead
    // after the next Show; a test that calls it twice must take the new reference or go through
    // view_.
    ChartView& Show(std::vector<zorvane::chart::Bar> bars) {
        bars_ = std::make_unique<FakeBars>(std::move(bars));
        view_ = std::make_unique<ChartView>();
        // Pixel positions and bars per pixel in the tests count on this width, for instance the
        // drag from x 300 to 200.
        view_->resize(600, 400);
        view_->setSource(bars_.get());
        view_->show();
        // QVERIFY would return without a value, which a function returning a reference cannot do,
        // so a failure ends the run here.
        if (!QTest::qWaitForWindowExposed(view_.get())) {
            qFatal("the chart was never shown");
        }
        return *view_;
    }

    // grab() renders the widget at once, without waiting for a paint event. The tests index the
    // image by widget coordinates, which match its pixels only at a device pixel ratio of 1.
    static QImage Drawn(ChartView& view) { return view.grab().toImage(); }

private slots:
    // Qt Test calls this after each test function and each data row. The view goes first, as it
    // points at the bars.
    void cleanup() {
        view_.reset();
        bars_.reset();
    }

    void candlesAreHollowWhenRisingAndFilledWhenFalling_data() {
        QTest::addColumn<int>("bar");
        QTest::addColumn<double>("price");
        QTest::addColumn<QColor>("colour");
        // Background here also shows that the wick does not run through the hollow body, since the
        // same x finds the wick at 14.8.
        QTest::newRow("rising body, inside") << 3 << 12.0 << kChartBackground;
        QTest::newRow("rising body, top edge") << 3 << 14.0 << kRisingColour;
        QTest::newRow("rising body, bottom edge") << 3 << 10.0 << kRisingColour;
        QTest::newRow("rising wick") << 3 << 14.8 << kRisingColour;
        // Just past the high of 15, so a wick drawn too long would be caught.
        QTest::newRow("above the rising high") << 3 << 15.15 << kChartBackground;
        QTest::newRow("falling body, inside") << 6 << 12.0 << kFallingColour;
        QTest::newRow("falling wick") << 6 << 9.3 << kFallingColour;
    }

    void candlesAreHollowWhenRisingAndFilledWhenFalling() {
        QFETCH(int, bar);
        QFETCH(double, price);
        QFETCH(QColor, colour);
        ChartView& view = Show(TwoCandles());
        QVERIFY(view.scale().candles());
        // Makes sure that a body is wide enough for its inside and its edges to be different
        // pixels.
        QVERIFY(view.scale().pixelsPerBar() >= 20);

        const QImage image = Drawn(view);
        QCOMPARE(image.pixelColor(view.xOfBar(uint64_t(bar)), view.yOfPrice(price)), colour);
    }

    // Each column sums its bars exactly: one bar's high far above the rest
    // reaches the top of its column, and only of its column.
    void aZoomedOutColumnHoldsItsExtremeHigh() {
        // 20000 bars on fewer than 600 pixels put at least 34 bars in a column, so the single high
        // set below has to survive being merged with its neighbours.
        std::vector<zorvane::chart::Bar> bars = FlatBars(20000);
        bars[12345].high = 50;
        ChartView& view = Show(bars);
        QVERIFY(!view.scale().candles());
        QVERIFY(view.scale().barsPerColumn() > 1);

        const QImage image = Drawn(view);
        // Off the grid of round prices.
        const int y = view.yOfPrice(47.3);
        // With prices from 10 to 50, 47.3 lies about 7 percent below the top, where no other bar
        // reaches.
        QVERIFY(y <= view.priceArea().top() + view.priceArea().height() / 10);
        // The whole row is collected and compared as a list, so a failure names the columns that
        // were wrongly marked.
        QStringList marked;
        for (int x = view.priceArea().left(); x <= view.priceArea().right(); ++x) {
            if (image.pixelColor(x, y) != kChartBackground) {
                marked << QString::number(x);
            }
        }
        QCOMPARE(marked, QStringList{QString::number(view.xOfBar(12345))});
        QCOMPARE(image.pixelColor(view.xOfBar(12345), y), kRisingColour);
    }

    // While a file is read, the columns of bars not yet read stay empty.
    void barsNotYetReadAreNotDrawn() {
        ChartView& view = Show(FlatBars(20000));
        bars_->setReady(10000);
        view.refresh();

        const QImage image = Drawn(view);
        // Between the flat bars' low of 10 and high of 11, so a drawn column covers this row.
        const int y = view.yOfPrice(10.5);
        QCOMPARE(image.pixelColor(view.xOfBar(5000), y), kRisingColour);
        QCOMPARE(image.pixelColor(view.xOfBar(15000), y), kChartBackground);
        QVERIFY(view.scale().fitsAll());

        // Read on, but not yet refreshed: the paint draws what it drew.
        bars_->setReady(20000);
        QCOMPARE(Drawn(view).pixelColor(view.xOfBar(15000), y), kChartBackground);
        view.refresh();
        QCOMPARE(Drawn(view).pixelColor(view.xOfBar(15000), y), kRisingColour);
    }

    void theVolumePaneIsThereOnlyForVolumes() {
        // The flat bars leave the rectangle invalid. This view is used up within the expression,
        // because the next Show destroys it.
        QVERIFY(!Show(FlatBars(50)).volumeArea().isValid());
        ChartView& view = Show(TwoCandles());
        QVERIFY(view.volumeArea().isValid());
        QVERIFY(view.volumeArea().top() > view.priceArea().bottom());

        // The highest volume fills its pane, a lower one does not; each in
        // its bar's colour, faded.
        const QImage image = Drawn(view);
        // Bar 3 has the largest volume, so it is coloured right under the pane's top. Only the
        // balance of blue and red is checked, which leaves the exact faded shade free.
        const QColor rising = image.pixelColor(view.xOfBar(3), view.volumeArea().top() + 1);
        QVERIFY(rising != kChartBackground && rising.blue() > rising.red());
        // 2000 out of 3000 fills two thirds of the pane: coloured at the bottom, background at the
        // top.
        const QColor falling = image.pixelColor(view.xOfBar(6), view.volumeArea().bottom() - 1);
        QVERIFY(falling != kChartBackground && falling.red() > falling.blue());
        QCOMPARE(image.pixelColor(view.xOfBar(6), view.volumeArea().top() + 1), kChartBackground);
    }

    void theReadoutSaysWhatIsUnderTheMouse() {
        ChartView& view = Show(TwoCandles());
        // Bar 3 is the fourth day, hence 2001-01-04.
        QTest::mouseMove(&view, QPoint(view.xOfBar(3), view.yOfPrice(12)));
        QCOMPARE(view.readout(),
                 QString("2001-01-04   Open 10.00   High 15.00   Low 9.00   Close 14.00   "
                         "Volume 3000"));

        // Zoomed out, a column stands for its bars together.
        Show(FlatBars(20000));
        QTest::mouseMove(view_.get(), QPoint(view_->xOfBar(0), view_->yOfPrice(10.5)));
        // The first column holds bars 0 to perColumn - 1, so its last date is perColumn - 1 days
        // after the first. With 34 bars it would read "2001-01-01 to 2001-02-03 (34 bars)".
        const uint64_t perColumn = view_->scale().barsPerColumn();
        QVERIFY2(
            view_->readout().startsWith(
                QString("2001-01-01 to %1 (%2 bars)   Open 10.50   High 11.00   Low 10.00")
                    .arg(QDate(2001, 1, 1).addDays(qint64(perColumn) - 1).toString(Qt::ISODate))
                    .arg(perColumn)),
            qPrintable(view_->readout()));

        // In the top right corner, off the bars, the readout must become empty again.
        QTest::mouseMove(view_.get(), QPoint(view_->width() - 2, 2));
        QCOMPARE(view_->readout(), QString());
    }

    void keysPanAndZoom_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<ScaleCheck>("check");
        const int in = Qt::Key_Plus;
        // Fitting 1000 bars into fewer than 600 pixels takes over 1.6 bars a pixel, which
        // whole-bar columns raise to at least 2; one step in has to go below that.
        QTest::newRow("+ zooms in around the middle")
            << QList<int>{in} << ScaleCheck([](const ChartScale& scale) {
                   return scale.barsPerPixel() < 2 && !scale.fitsAll();
               });
        // A pointer to a const member function fits a ScaleCheck, which calls it on the scale it
        // is given.
        QTest::newRow("- zooms back out")
            << QList<int>{in, Qt::Key_Minus} << ScaleCheck(&ChartScale::fitsAll);
        // endShown is one past the last bar shown, so 1000 means that bar 999 is in view.
        QTest::newRow("End shows the last bar")
            << QList<int>{in, in, in, Qt::Key_End} << ScaleCheck([](const ChartScale& scale) {
                   return scale.endShown() == 1000 && scale.firstShown() > 500;
               });
        // End comes first so that Home has a distance to cover.
        QTest::newRow("Home shows the first bar")
            << QList<int>{in, in, in, Qt::Key_End, Qt::Key_Home}
            << ScaleCheck([](const ChartScale& scale) {
                   return scale.firstShown() == 0 && scale.endShown() < 500;
               });
        // Home puts the origin at 0, so the origin afterwards is the shift itself: 500 pixels at 1
        // bar a pixel would give 50. The tolerance stays under one bar.
        QTest::newRow("Right pans a tenth of the view later")
            << QList<int>{in, in, in, Qt::Key_Home, Qt::Key_Right}
            << ScaleCheck([](const ChartScale& scale) {
                   const double tenth = scale.width() * scale.barsPerPixel() / 10;
                   return std::abs(scale.origin() - tenth) < 1;
               });
        QTest::newRow("Left pans back")
            << QList<int>{in, in, in, Qt::Key_Home, Qt::Key_Right, Qt::Key_Left}
            << ScaleCheck([](const ChartScale& scale) { return scale.origin() == 0; });
        QTest::newRow("F fits all")
            << QList<int>{in, in, in, Qt::Key_End, Qt::Key_F} << ScaleCheck(&ChartScale::fitsAll);
    }

    void keysPanAndZoom() {
        QFETCH(QList<int>, keys);
        QFETCH(ScaleCheck, check);
        ChartView& view = Show(FlatBars(1000));
        // The rows count on starting from the fitted view, where the first + has something to
        // zoom.
        QVERIFY(view.scale().fitsAll());
        for (const int key : keys) {
            QTest::keyClick(&view, Qt::Key(key));
        }
        const ChartScale& scale = view.scale();
        QVERIFY2(check(scale), qPrintable(QString("origin %1, %2 bars a pixel, %3 to %4")
                                              .arg(scale.origin())
                                              .arg(scale.barsPerPixel())
                                              .arg(scale.firstShown())
                                              .arg(scale.endShown())));
    }

    // Zoomed out the columns snap to whole bars, so the bar under the mouse
    // may move by a column's bars, never more.
    void theWheelZoomsAroundTheMouse() {
        ChartView& view = Show(FlatBars(5000));
        // barAt below takes an offset from the price area's left edge, so 100 there and left() +
        // 100 here are the same place.
        const QPoint at(view.priceArea().left() + 100, view.priceArea().center().y());
        const auto barUnderMouse = [&] { return view.scale().barAt(100); };
        // Thirty notches in must reach the widest candle, and thirty out must bring back the
        // fitted view; both ends are checked after the inner loop.
        for (const int notch : {1, -1}) {
            for (int step = 0; step < 30; ++step) {
                const double before = barUnderMouse();
                // Taken before the notch, because the coarser of the two scales sets how far the
                // bar may move: going from 9 to 7 bars a pixel allows 9. Once all bars fit, the
                // view cannot keep the bar in place, so that case is exempt.
                const double slack = view.scale().barsPerPixel();
                WheelAt(view, at, notch);
                const double moved = std::abs(barUnderMouse() - before);
                QVERIFY2(
                    view.scale().fitsAll() || moved <= std::max(slack, view.scale().barsPerPixel()),
                    qPrintable(QString("%1 became %2").arg(before).arg(barUnderMouse())));
            }
            QVERIFY(notch > 0 ? view.scale().pixelsPerBar() == ChartScale::kWidestCandle
                              : view.scale().fitsAll());
        }
    }

    // A touchpad's eighths of a notch zoom by a notch once they add up to
    // one, not by a whole step each.
    void aTouchpadZoomsByNotchesItAddsUp() {
        ChartView& view = Show(FlatBars(5000));
        const QPoint at = view.priceArea().center();
        const double fitted = view.scale().barsPerPixel();
        // Seven parts of 15 make 105, short of the 120 of a notch, so nothing may change yet; the
        // eighth completes it.
        for (int part = 0; part < 7; ++part) {
            WheelAt(view, at, 1, 15);
        }
        QCOMPARE(view.scale().barsPerPixel(), fitted);
        WheelAt(view, at, 1, 15);
        QVERIFY(view.scale().barsPerPixel() < fitted);
        // Allows one step of 1.25 and no more, less 1 for snapping to whole bars. From 10 bars a
        // pixel the bound is 7, while two steps would reach 6.4.
        QVERIFY(view.scale().barsPerPixel() >= fitted / 1.25 - 1);
    }

    void aDragPansAndADoubleClickFitsAll() {
        ChartView& view = Show(FlatBars(1000));
        // Zoomed in first, since a fitted view has nothing to pan to.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&view, Qt::Key_Plus);
        }
        const double origin = view.scale().origin();
        const double perPixel = view.scale().barsPerPixel();
        const int y = view.priceArea().center().y();

        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, y));
        QTest::mouseMove(&view, QPoint(200, y));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, y));
        // Dragging 100 pixels to the left moves the view later by the bars those pixels cover, 80
        // at 0.8 bars a pixel.
        QVERIFY(std::abs(view.scale().origin() - (origin + 100 * perPixel)) < 1e-6);

        QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(200, y));
        QVERIFY(view.scale().fitsAll());
    }

    // Until the user moves it, the chart shows all bars as they are read;
    // afterwards it stays where the user put it.
    void aGrowingFileIsFollowedUntilTheUserMoves() {
        ChartView& view = Show(FlatBars(1000));
        bars_->setReady(10);
        view.refresh();
        QVERIFY(view.scale().fitsAll());
        // This zoom counts as the user's move and ends the following; the 990 bars that become
        // ready next must leave the scale alone.
        QTest::keyClick(&view, Qt::Key_Plus);
        const double perPixel = view.scale().barsPerPixel();
        bars_->setReady(1000);
        view.refresh();
        QCOMPARE(view.scale().barsPerPixel(), perPixel);
    }

    void showingABarCentresAndMarksIt() {
        ChartView& view = Show(FlatBars(5000));
        // Far enough from both ends of the 5000 bars to be centred. The flat bars' dates repeat
        // every 360 days, so this one is day 330 of the cycle, 2001-11-27.
        view.showBar(3210);
        QVERIFY(view.scale().candles());
        QCOMPARE(view.markedBar(), std::optional<uint64_t>(3210));
        // Centring is held to one bar's width, not to the pixel.
        QVERIFY(std::abs(view.xOfBar(3210) - view.priceArea().center().x()) <=
                int(view.scale().pixelsPerBar()));
        // The readout tells what the marked bar is while the mouse is away.
        QVERIFY2(view.readout().startsWith(
                     QDate(2001, 1, 1).addDays(3210 % 360).toString(Qt::ISODate) + "   Open"),
                 qPrintable(view.readout()));

        // Near the end the view stops at the last bar rather than past it.
        view.showBar(4999);
        // endShown is exclusive, so 5000 puts bar 4999 last, with no empty room after it.
        QCOMPARE(view.scale().endShown(), uint64_t(5000));
    }
};

// Supplies a main with a QApplication, which widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ChartViewTest)
#include "chart_view_test.moc"
