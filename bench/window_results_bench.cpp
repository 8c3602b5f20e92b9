// How long the main window takes to show the results of a large file, and
// how much memory the process needs for it. Run in a folder of quote files
// (bench/window_results.sh makes one): it opens the real main window, turns
// on Show results, presses Show files and Convert like a user, and measures
// from the moment the last output file was written (its modification time)
// until the results view has painted its lines. Prints one line of
// key=value pairs.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QTimer>
#include <QtTest>

#include "main_window.h"
#include "results_view.h"

namespace {

double Seconds(const timespec& at) {
    return double(at.tv_sec) + double(at.tv_nsec) / 1e9;
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Seconds(now);
}

// Notes the time once the view has finished painting rows of the file.
class FirstPaintWithLines : public QObject {
public:
    explicit FirstPaintWithLines(zorvane::ResultsView& view) : view_(view) {
        view.viewport()->installEventFilter(this);
    }
    double shownAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && view_.lineCount() > 0 && !pending_) {
            pending_ = true;
            // Runs once the paint that is about to happen is done.
            QTimer::singleShot(0, this, [this] { shownAt = Now(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    zorvane::ResultsView& view_;
    bool pending_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    zorvane::TForm1 window;
    window.setPauseLength(std::chrono::milliseconds(0));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 2;
    }
    auto* view = window.findChild<zorvane::ResultsView*>(QStringLiteral("Memo2"));
    FirstPaintWithLines painted(*view);

    window.findChild<QAbstractButton*>(QStringLiteral("CheckBox1"))->click();
    window.findChild<QAbstractButton*>(QStringLiteral("Button3"))->click();
    const auto* list = window.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    const std::string lastEntry =
        QFile::encodeName(list->item(list->count() - 1)->text()).toStdString();
    const std::string output = lastEntry.substr(0, lastEntry.size() - 4) + ".txt";

    QElapsedTimer run;
    run.start();
    window.findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
    const double runSeconds = double(run.nsecsElapsed()) / 1e9;
    const bool shown = QTest::qWaitFor([&] { return painted.shownAt != 0; }, 10000);

    struct stat written {};
    if (!shown || ::stat(output.c_str(), &written) != 0) {
        std::fprintf(stderr, "no results were shown for %s\n", output.c_str());
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "output=%s output_bytes=%lld lines=%d run_s=%.3f shown_after_written_s=%.3f "
        "peak_rss_kib=%ld\n",
        output.c_str(), static_cast<long long>(written.st_size), view->lineCount(), runSeconds,
        painted.shownAt - Seconds(written.st_mtim), usage.ru_maxrss);
    return 0;
}
