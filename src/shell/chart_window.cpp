/*
 * Shows one file's chart in a window of its own while a build is still filling in the bars. A
 * timer and the build's finishing call both lead to followReading(), which refreshes the view and
 * the summary until the build is done and then reports its end. The running timer doubles as the
 * state of reading. Below the chart, a button for each kind of anomaly found steps through the
 * bars concerned.
 */
#include "chart_window.h"

#include <cstdint>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart_build.h"
#include "chart_text.h"
#include "chart_view.h"
#include "error_display.h"
#include "visible_name.h"

namespace zorvane {

namespace {

// Often enough that the chart seems to grow, seldom enough to cost little.
constexpr std::chrono::milliseconds kReadingRedraw{50};

// In the order of chart::Anomaly, whose values index this array, checks_ and lastShown_ alike.
constexpr const char* kCheckNames[chart::kAnomalyCount] = {
    "NotABarCheck",      "DateOutOfOrderCheck", "RepeatedDateCheck", "HighBelowLowCheck",
    "OutsideRangeCheck", "NotPositiveCheck",    "GapCheck",
};

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ChartWindow::ChartWindow(const std::string& path, ChartData opened, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(path), bars_(std::move(opened.bars)) {
    setWindowTitle(VisibleFileName(FileNameOf(path)) + QStringLiteral(" \u2013 Zorvane chart"));
    resize(960, 600);

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("Readout"));
    readout_->setAccessibleName(QStringLiteral("Bar under the mouse"));
    // The readout is empty when no bar is pointed at or marked; a fixed least height keeps the
    // chart below from jumping.
    readout_->setMinimumHeight(readout_->fontMetrics().height());
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    view_ = new ChartView(this);
    view_->setObjectName(QStringLiteral("Chart"));
    view_->setAccessibleName(QStringLiteral("Chart"));
    connect(view_, &ChartView::readoutChanged, readout_, &QLabel::setText);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Summary"));
    auto* check = new QHBoxLayout;
    check->addWidget(summary_);
    for (int i = 0; i < chart::kAnomalyCount; ++i) {
        const auto kind = chart::Anomaly(i);
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kCheckNames[i]));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QStringLiteral("Show the next one"));
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, kind] { showNext(kind); });
        check->addWidget(button);
        checks_[size_t(i)] = button;
        // Stands for none shown yet, so that showNext() begins at bar 0.
        lastShown_[size_t(i)] = UINT64_MAX;
    }
    check->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(readout_);
    layout->addWidget(view_, 1);
    layout->addLayout(check);

    view_->setSource(bars_.get());
    setFocusProxy(view_);
    connect(&reading_, &QTimer::timeout, this, &ChartWindow::followReading);
    // The window waits for the build's thread before it goes, so the call
    // always finds it.
    build_ = std::make_unique<ChartBuild>(std::move(opened.build), [this] {
        QMetaObject::invokeMethod(this, &ChartWindow::followReading, Qt::QueuedConnection);
    });
    // The build's call is queued, so even a build that ends at once is followed up after this
    // start. Were the timer not running by then, followReading() would return without doing
    // anything.
    reading_.start(kReadingRedraw);
    // After the start, because the summary mentions progress only while the timer runs.
    showCheck();
}

ChartWindow::~ChartWindow() {
    // The view is one of the window's children, which go after its members:
    // it lets go of the bars before they go, the reading stopped first.
    build_.reset();
    view_->setSource(nullptr);
}

bool ChartWindow::reading() const {
    return reading_.isActive();
}

QToolButton& ChartWindow::checkButton(chart::Anomaly kind) const {
    return *checks_[size_t(kind)];
}

// Runs for each tick and once for the build's own call. Whichever first sees the build done stops
// the timer, and the check at the top turns later calls away, so readingEnded goes out once.
void ChartWindow::followReading() {
    if (!reading()) {
        return;
    }
    // Asked before the refresh: a build that ends in between is then drawn again by the next call.
    // Asked afterwards, it could stop the timer with the last bars not drawn.
    const bool done = build_->done();
    view_->refresh();
    // Stopped before showCheck(), so that the final summary no longer speaks of reading.
    if (done) {
        reading_.stop();
    }
    showCheck();
    if (done) {
        if (build_->error()) {
            ShowIoError(this, *build_->error());
        }
        emit readingEnded();
    }
}

void ChartWindow::showCheck() {
    const uint64_t bars = bars_->barCount();
    QString summary = BarsSummary(bars, bars_->firstDate(), bars_->lastDate());
    if (reading()) {
        const uint64_t ready = bars_->barsReady();
        // Rounded down, so 1999 of 2000 bars still read as 99%; the test keeps a file without bars
        // from dividing by zero.
        summary += bars > 0 ? QStringLiteral(", reading: %1%").arg(ready * 100 / bars)
                            : QStringLiteral(", reading");
    }
    summary_->setText(summary);
    for (int i = 0; i < chart::kAnomalyCount; ++i) {
        const uint64_t count = bars_->anomalyCount(chart::Anomaly(i));
        QToolButton& button = *checks_[size_t(i)];
        if (count > 0) {
            button.setText(AnomalyText(chart::Anomaly(i), count));
        }
        button.setVisible(count > 0);
    }
}

void ChartWindow::showNext(chart::Anomaly kind) {
    uint64_t& last = lastShown_[size_t(kind)];
    const uint64_t bar = bars_->nextAnomaly(kind, last == UINT64_MAX ? 0 : last + 1);
    // Nothing further: the place is kept and the search does not wrap round. While the file is
    // still being read, a later click may find a new one from here.
    if (bar == UINT64_MAX) {
        return;
    }
    last = bar;
    view_->showBar(bar);
}

}  // namespace zorvane
