// How the main window copes with a large file. Run in a folder of quote
// files (bench/window_results.sh makes one): it opens the real main window,
// turns on Show results, presses Show files and Convert like a user, and
// prints one line of key=value pairs.
//
//   (no argument)  results: from the moment the last output file was
//                  written (its modification time) until the results view
//                  has painted its lines; the longest the window went
//                  unanswered meanwhile; End, Page Up and a drag of the
//                  thumb to the middle, each until repainted; then Select
//                  all and Copy, with the memory it took.
//   results-nocopy the same without the copy
//   exit MS        clicks Exit MS milliseconds after Convert and prints the
//   close MS       time of the click; the script times the end of the
//                  process from it.
//
// It uses only what any version of the window offers, so the same program
// measures the window before and after a change.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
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

long PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

// How long the window took at most to answer: another thread posts a call
// to it every 10 ms, and each call notes how long it waited.
class AnswerWatch : public QObject {
public:
    AnswerWatch()
        : thread_([this] {
              while (!done_) {
                  const double sent = Now();
                  QMetaObject::invokeMethod(
                      this, [this, sent] { longest_ = std::max(longest_, Now() - sent); },
                      Qt::QueuedConnection);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~AnswerWatch() override { stop(); }

    // Answers what is still waiting, then stops the posting.
    double longest() {
        QCoreApplication::processEvents();
        stop();
        QCoreApplication::processEvents();
        return longest_;
    }

private:
    void stop() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::atomic<bool> done_{false};
    double longest_ = 0;
    std::thread thread_;
};

// Seconds from pressing `key` on the view until it has repainted.
double TimeKey(zorvane::ResultsView& view, Qt::Key key) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::keyClick(&view, key);
    view.viewport()->repaint();
    return double(elapsed.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "results";
    const int actAfterMs = argc > 2 ? std::atoi(argv[2]) : 0;

    zorvane::TForm1 window;
    window.setPauseLength(std::chrono::milliseconds(0));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 2;
    }
    auto* view = window.findChild<zorvane::ResultsView*>(QStringLiteral("Memo2"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("Label1"));
    FirstPaintWithLines painted(*view);

    window.findChild<QAbstractButton*>(QStringLiteral("CheckBox1"))->click();
    // Show files rests until its listing is over, which a window that lists
    // inside the click has done by the time the click returns.
    auto* showFiles = window.findChild<QAbstractButton*>(QStringLiteral("Button3"));
    showFiles->click();
    if (!QTest::qWaitFor([&] { return showFiles->isEnabled(); }, 60000)) {
        std::fprintf(stderr, "the folder was never listed\n");
        return 2;
    }
    const QAbstractItemModel* list =
        window.findChild<QAbstractItemView*>(QStringLiteral("ListBox1"))->model();
    const std::string lastEntry =
        QFile::encodeName(list->index(list->rowCount() - 1, 0).data().toString()).toStdString();
    const std::string output = lastEntry.substr(0, lastEntry.size() - 4) + ".txt";
    auto* convert = window.findChild<QAbstractButton*>(QStringLiteral("Button1"));

    if (mode == "exit" || mode == "close") {
        // A user's click waits in the queue until the window gets to it;
        // it counts from when it was made, not from when it was handled.
        const double clickedAt = Now() + actAfterMs / 1000.0;
        QTimer::singleShot(actAfterMs, &window, [&, clickedAt] {
            std::printf("clicked_at=%.6f handled_at=%.6f\n", clickedAt, Now());
            std::fflush(stdout);
            if (mode == "exit") {
                window.findChild<QAbstractButton*>(QStringLiteral("Button2"))->click();
            } else {
                window.close();
            }
        });
        QTimer::singleShot(0, convert, &QAbstractButton::click);
        // The window's own ending decides the exit status, as in the program.
        return QApplication::exec();
    }

    // A window that converts inside the click returns from it only at the
    // end; one that converts beside the loop returns at once. Clicking from
    // the loop lets both be watched the same way.
    AnswerWatch answers;
    QElapsedTimer run;
    run.start();
    QTimer::singleShot(0, convert, &QAbstractButton::click);
    const bool shown =
        QTest::qWaitFor([&] { return painted.shownAt != 0 && !status->text().isEmpty(); }, 600000);
    const double runSeconds = double(run.nsecsElapsed()) / 1e9;
    const double longestUnanswered = answers.longest();

    struct stat written {};
    if (!shown || ::stat(output.c_str(), &written) != 0) {
        std::fprintf(stderr, "no results were shown for %s\n", output.c_str());
        return 2;
    }
    const long peakBeforeCopy = PeakRssKib();

    const double endKey = TimeKey(*view, Qt::Key_End);
    const double pageUp = TimeKey(*view, Qt::Key_PageUp);
    QElapsedTimer drag;
    drag.start();
    QScrollBar* bar = view->verticalScrollBar();
    bar->setSliderPosition(bar->maximum() / 2);
    view->viewport()->repaint();
    const double dragSeconds = double(drag.nsecsElapsed()) / 1e9;

    double copySeconds = 0;
    qsizetype copiedBytes = 0;
    if (mode != "results-nocopy") {
        QElapsedTimer copy;
        copy.start();
        QTest::keySequence(view, QKeySequence::SelectAll);
        QTest::keySequence(view, QKeySequence::Copy);
        copySeconds = double(copy.nsecsElapsed()) / 1e9;
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        copiedBytes = copied == nullptr ? 0 : copied->data("text/plain").size();
    }

    std::printf(
        "output=%s output_bytes=%lld lines=%d run_s=%.3f shown_after_written_s=%.3f "
        "longest_unanswered_s=%.3f peak_rss_kib=%ld end_key_s=%.3f page_up_s=%.3f "
        "thumb_drag_s=%.3f copy_s=%.3f copied_bytes=%lld peak_after_copy_kib=%ld\n",
        output.c_str(), static_cast<long long>(written.st_size), view->lineCount(), runSeconds,
        painted.shownAt - Seconds(written.st_mtim), longestUnanswered, peakBeforeCopy, endKey,
        pageUp, dragSeconds, copySeconds, static_cast<long long>(copiedBytes), PeakRssKib());
    return 0;
}
