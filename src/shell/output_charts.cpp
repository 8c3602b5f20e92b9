/*
 * Opens one chart window per output file and decides whether a request is met now or held.
 * Requests from the list and from the command meet in chart(), which parks a path in waiting_
 * while the run is writing that file. The run must be reported in order, runStarted, then one
 * outputWritten or entryFailed per entry, then runEnded, because finished_ doubles as the index of
 * the current entry.
 */
#include "output_charts.h"

#include <QAction>
#include <QPlainTextEdit>

#include "chart_data.h"
#include "chart_window.h"
#include "directory.h"
#include "error_display.h"
#include "output_file_paths.h"
#include "quote_rules.h"
#include "results_view.h"

namespace zorvane {

OutputCharts::OutputCharts(QWidget& window, QPlainTextEdit& outputFiles, const ResultsView& results)
    : window_(window),
      results_(results),
      outputs_(new OutputFilePaths(outputFiles)),
      command_(new QAction(QStringLiteral("Chart\u2026"), &window)) {
    command_->setObjectName(QStringLiteral("Chart1"));
    command_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    command_->setEnabled(false);
    connect(command_, &QAction::triggered, this, [this] {
        if (const std::optional<std::string> path = outputs_->chosen()) {
            chart(*path);
        }
    });
    connect(outputs_, &OutputFilePaths::chartAsked, this, &OutputCharts::chart);
    connect(outputs_, &OutputFilePaths::emptied, command_,
            [this](bool empty) { command_->setEnabled(!empty); });
}

OutputCharts::~OutputCharts() {
    // A chart already closed has left a null QPointer here, and deleting null does nothing.
    for (auto& [path, chart] : charts_) {
        delete chart.data();
    }
}

void OutputCharts::runStarted(const std::string& outputFolder, std::vector<QuoteEntry> entries) {
    running_ = true;
    runFolder_ = outputFolder;
    runEntries_ = std::move(entries);
    finished_ = 0;
}

void OutputCharts::outputWritten(const std::string& name) {
    const std::string path = JoinPath(runFolder_, name);
    outputs_->append(path, name);
    ++finished_;
    // The path must be joined as in beingWritten(), or a parked request would not be found here.
    if (waiting_.erase(path) > 0) {
        open(path);
    }
}

void OutputCharts::entryFailed() {
    // A failed entry counts too; otherwise beingWritten() would keep naming it and lag behind for
    // the rest of the run.
    ++finished_;
}

void OutputCharts::runEnded() {
    running_ = false;
    // The loop walks its own set, so changes to waiting_ while charts open cannot disturb it.
    const std::set<std::string> waiting = std::move(waiting_);
    waiting_.clear();
    for (const std::string& path : waiting) {
        open(path);
    }
}

void OutputCharts::clearOutputs() {
    outputs_->clear();
}

void OutputCharts::closeAll() {
    // Parked requests go too, or a file finished later would still bring up its chart.
    waiting_.clear();
    for (auto& [path, chart] : charts_) {
        if (chart) {
            chart->close();
        }
    }
}

std::optional<std::string> OutputCharts::beingWritten() const {
    if (!running_ || finished_ >= runEntries_.size()) {
        return std::nullopt;
    }
    // With three entries, one written and one failed, finished_ is 2 and the third entry is named.
    return JoinPath(runFolder_, OutputFileName(runEntries_[finished_].listedName));
}

void OutputCharts::chart(const std::string& path) {
    // With no file being written the optional is empty and equals no path, so the chart opens at
    // once.
    if (beingWritten() == path) {
        waiting_.insert(path);
        return;
    }
    open(path);
}

ChartWindow* OutputCharts::chartOf(const std::string& path) const {
    const auto found = charts_.find(path);
    return found == charts_.end() ? nullptr : found->second.data();
}

void OutputCharts::open(const std::string& path) {
    if (ChartWindow* open = chartOf(path)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    ReportErrors(&window_, [&] {
        auto* chart =
            new ChartWindow(path, OpenChartData(path, results_.sharedIndex(path)), &window_);
        chart->setAttribute(Qt::WA_DeleteOnClose);
        // Reached only once the data and window exist, so an exception leaves no entry; a null one
        // left by a closed chart is overwritten.
        charts_[path] = chart;
        chart->show();
        chart->activateWindow();
    });
}

}  // namespace zorvane
