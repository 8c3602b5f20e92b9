// A chart of one converted file in a window of its own: the chart, the
// readout line above it, and below it the quotes check: how many bars,
// from which date to which, and for each kind of fault found a button
// that shows the next bar with it. The file is read beside the event
// loop; the chart and the check grow as it is read.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QTimer>
#include <QWidget>

#include "bar_source.h"
#include "chart_data.h"

class QLabel;
class QToolButton;

namespace zorvane {

class ChartBuild;
class ChartView;

class ChartWindow : public QWidget {
    Q_OBJECT

public:
    // Shows the bars of the file at `path` and starts reading them.
    ChartWindow(const std::string& path, ChartData opened, QWidget* parent = nullptr);
    // Stops the reading and waits for it.
    ~ChartWindow() override;

    const std::string& path() const { return path_; }
    ChartView& view() const { return *view_; }
    bool reading() const;
    // The button that shows the next bar with this fault.
    QToolButton& checkButton(chart::Anomaly kind) const;

signals:
    // The whole file has been read, or its reading has failed.
    void readingEnded();

private:
    void followReading();
    void showCheck();
    void showNext(chart::Anomaly kind);

    std::string path_;
    std::unique_ptr<chart::BarSource> bars_;
    ChartView* view_;
    QLabel* readout_;
    QLabel* summary_;
    std::array<QToolButton*, chart::kAnomalyCount> checks_{};
    std::array<uint64_t, chart::kAnomalyCount> lastShown_{};
    QTimer reading_;
    // Last: ended before the bars it fills go.
    std::unique_ptr<ChartBuild> build_;
};

}  // namespace zorvane
