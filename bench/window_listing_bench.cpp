// How the main window copes with Show files on a large folder. Run in a
// folder of quote files (bench/window_listing.sh makes them): it opens the
// real main window, presses Show files like a user, CLICKS times (default
// 1: the first listing; a second one also replaces the list the first
// made), and prints one line of key=value pairs for each:
//   click             1, 2, ...
//   files             the count the window reports
//   filled_s          from the click until the list holds every file, the
//                     count is shown and Show files can be pressed again
//   longest_hold_s    the longest the event loop went without running a
//                     10 ms timer, minus those 10 ms: how long the window
//                     was unable to answer
//   peak_rss_kib      the process's peak memory
//
// It reads the list through its model and clicks from the event loop, so
// the same program measures a window that lists inside the click and one
// that lists beside the loop.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include "main_window.h"

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kAfterwardsNs = 500000000;
constexpr int kGiveUpMs = 600000;

long PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Measured {
    int files = 0;
    qint64 filledNs = 0;
    qint64 longestGapNs = 0;
};

// Clicks Show files from the event loop and runs the loop until the list is
// complete and some more, so that anything the window still does afterwards
// (laying out, painting) is seen too.
Measured ShowFiles(QAbstractButton& showFiles, const QAbstractItemView& list,
                   const QPlainTextEdit& count) {
    Measured measured;
    QElapsedTimer sinceClick;
    QElapsedTimer sinceTick;
    QEventLoop loop;
    // Each tick notes the gap since the one before, and whether the list is
    // complete; a window that lists inside the click is seen complete at the
    // first tick after it.
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        measured.longestGapNs = std::max(measured.longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
        const QString shown = count.toPlainText();
        if (measured.filledNs == 0 && !shown.isEmpty() && showFiles.isEnabled()) {
            measured.files = shown.section(' ', 0, 0).toInt();
            if (list.model()->rowCount() == measured.files) {
                measured.filledNs = sinceClick.nsecsElapsed();
            }
        }
        if (measured.filledNs != 0 &&
            sinceClick.nsecsElapsed() > measured.filledNs + kAfterwardsNs) {
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        sinceClick.start();
        sinceTick.start();
        ticks.start(kTickMs);
        showFiles.click();
    });
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    // Not QTest::qWaitFor: it sleeps between its rounds of events, and those
    // sleeps would count as the window's.
    loop.exec();
    return measured;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 1;

    zorvane::TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 2;
    }
    auto* showFiles = window.findChild<QAbstractButton*>(QStringLiteral("Button3"));
    const auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("ListBox1"));
    const auto* count = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));

    for (int click = 1; click <= clicks; ++click) {
        const Measured measured = ShowFiles(*showFiles, *list, *count);
        if (measured.filledNs == 0) {
            std::fprintf(stderr, "the list was never complete\n");
            return 2;
        }
        const qint64 holdNs = std::max<qint64>(measured.longestGapNs - kTickMs * 1000000LL, 0);
        std::printf("click=%d files=%d filled_s=%.3f longest_hold_s=%.3f peak_rss_kib=%ld\n", click,
                    measured.files, double(measured.filledNs) / 1e9, double(holdNs) / 1e9,
                    PeakRssKib());
        std::fflush(stdout);
    }
    return 0;
}
