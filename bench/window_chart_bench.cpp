// How the chart window copes with a large file. Run in a folder of quote
// files (bench/window_chart.sh makes one): it opens the real main window,
// turns on Show results, presses Show files and Convert like a user, then
// charts the file written and prints one line of key=value pairs:
//   - with the converter's line index (Chart…, the results view's file):
//     from the request until the chart has painted every bar;
//   - the same for a chart of the file without the index, as a file of an
//     earlier run is opened;
//   - a scripted pan and zoom of 200 steps (wheel in to the widest candles
//     and out again at many places, Left and Right, Home and End, fit all):
//     the longest and the median paint, each step painted at once, and how
//     many steps drew candles;
//   - the memory each chart adds at its peak: the process's peak is reset
//     (/proc/self/clear_refs) before the chart is asked for, and its size
//     then is subtracted.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include "chart_data.h"
#include "chart_view.h"
#include "chart_window.h"
#include "main_window.h"

namespace {

// A field of /proc/self/status, in KiB.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.starts_with(prefix)) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

// Seconds until `chart` has painted every bar of its file.
double UntilFullyPainted(zorvane::ChartWindow& chart, const QElapsedTimer& since) {
    struct Watch : QObject {
        zorvane::ChartWindow& chart;
        double at = 0;
        const QElapsedTimer& since;
        Watch(zorvane::ChartWindow& window, const QElapsedTimer& from)
            : chart(window), since(from) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !chart.reading() && at == 0) {
                // Runs once the paint about to happen is done.
                QTimer::singleShot(0, this, [this] { at = double(since.nsecsElapsed()) / 1e9; });
            }
            return QObject::eventFilter(watched, event);
        }
    } watch(chart, since);
    chart.view().installEventFilter(&watch);
    if (!QTest::qWaitFor([&] { return watch.at != 0; }, 600000)) {
        std::fprintf(stderr, "the chart was never painted in full\n");
        std::exit(2);
    }
    chart.view().removeEventFilter(&watch);
    return watch.at;
}

void Wheel(zorvane::ChartView& view, QPoint at, int notches) {
    QWheelEvent wheel(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&view, &wheel);
}

struct Paints {
    double longest = 0;
    double median = 0;
    int longestStep = -1;
    int candleSteps = 0;
};

// 200 steps over every zoom: in to the widest candles and out again at
// spread places, pans both ways among candles, the ends, fit all. Twenty
// steps of three notches zoom in some 650,000 times: from all of 60,000,000
// bars to the widest candles.
Paints PanAndZoom(zorvane::ChartView& view) {
    constexpr int kNotches = 3;
    std::vector<double> times;
    Paints paints;
    const QRect area = view.priceArea();
    for (int step = 0; step < 200; ++step) {
        const int phase = step % 50;
        const QPoint at(area.left() + (step * 97) % area.width(), area.center().y());
        if (phase < 20) {
            Wheel(view, at, kNotches);
        } else if (phase < 25) {
            QTest::keyClick(&view, Qt::Key_Right);
        } else if (phase < 28) {
            QTest::keyClick(&view, Qt::Key_Left);
        } else if (phase == 28) {
            QTest::keyClick(&view, step % 100 < 50 ? Qt::Key_End : Qt::Key_Home);
        } else if (phase < 48) {
            Wheel(view, at, -kNotches);
        } else {
            QTest::keyClick(&view, Qt::Key_F);
        }
        paints.candleSteps += view.scale().candles();
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        times.push_back(double(paint.nsecsElapsed()) / 1e9);
        if (times.back() > paints.longest) {
            paints.longest = times.back();
            paints.longestStep = step;
        }
    }
    std::sort(times.begin(), times.end());
    paints.median = times[times.size() / 2];
    return paints;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);

    zorvane::TForm1 window;
    window.setPauseLength(std::chrono::milliseconds(0));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 2;
    }
    window.findChild<QAbstractButton*>(QStringLiteral("CheckBox1"))->click();
    auto* showFiles = window.findChild<QAbstractButton*>(QStringLiteral("Button3"));
    showFiles->click();
    if (!QTest::qWaitFor([&] { return showFiles->isEnabled(); }, 60000)) {
        std::fprintf(stderr, "the folder was never listed\n");
        return 2;
    }
    QSignalSpy finished(&window, &zorvane::TForm1::runFinished);
    window.findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
    if (!finished.wait(600000)) {
        std::fprintf(stderr, "the run never ended\n");
        return 2;
    }
    QTest::qWait(200);  // the results view shows and settles

    const bool peakReset = ResetPeak();
    const long before = StatusKib("VmRSS");
    QElapsedTimer request;
    request.start();
    window.findChild<QAction*>(QStringLiteral("Chart1"))->trigger();
    auto* chart = window.findChild<zorvane::ChartWindow*>();
    if (chart == nullptr) {
        std::fprintf(stderr, "no chart was opened\n");
        return 2;
    }
    const double withIndex = UntilFullyPainted(*chart, request);
    const std::string path = chart->path();
    const Paints paints = PanAndZoom(chart->view());
    const long peak = StatusKib("VmHWM");
    chart->close();
    QTest::qWait(100);

    // A chart of the same file as one of an earlier run: no index with it.
    ResetPeak();
    const long beforeUnindexed = StatusKib("VmRSS");
    request.restart();
    zorvane::ChartWindow unindexed(path, zorvane::OpenChartData(path, {}));
    unindexed.show();
    const double withoutIndex = UntilFullyPainted(unindexed, request);
    const long peakUnindexed = StatusKib("VmHWM");

    std::printf(
        "output=%s bars_painted_with_index_s=%.3f bars_painted_without_index_s=%.3f "
        "longest_paint_ms=%.2f median_paint_ms=%.2f longest_paint_step=%d candle_steps=%d "
        "chart_peak_added_kib=%ld unindexed_peak_added_kib=%ld peak_reset=%d\n",
        path.c_str(), withIndex, withoutIndex, paints.longest * 1e3, paints.median * 1e3,
        paints.longestStep, paints.candleSteps, peak - before, peakUnindexed - beforeUnindexed,
        peakReset ? 1 : 0);
    return 0;
}
