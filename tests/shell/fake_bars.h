// Bars a chart test makes up, in place of a file read by the chart's data
// layer: the summaries are worked out the plain way, the faults found are
// where the test puts them, and the test decides how many bars are ready.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QtTest>

#include "bar_source.h"
#include "chart_data.h"
#include "io_error.h"
#include "plain_bar_span.h"

namespace zorvane::testing {

class FakeBars final : public chart::BarSource {
public:
    explicit FakeBars(std::vector<chart::Bar> bars)
        : bars_(std::move(bars)), ready_(bars_.size()) {}

    void setReady(uint64_t ready) { ready_.store(ready); }
    // Bars with this fault; each list in order.
    void setFaults(chart::Anomaly kind, std::vector<uint64_t> bars) {
        faults_[size_t(kind)] = std::move(bars);
    }

    uint64_t barCount() const override { return bars_.size(); }
    uint64_t barsReady() const override { return ready_.load(); }
    void readBars(uint64_t first, uint64_t count, std::vector<chart::Bar>& out) override {
        const uint64_t end = std::min<uint64_t>(first + count, bars_.size());
        out.assign(bars_.begin() + qsizetype(std::min<uint64_t>(first, end)),
                   bars_.begin() + qsizetype(end));
    }
    void summarize(uint64_t first, uint64_t last, int columns,
                   std::vector<chart::BarSpan>& out) override {
        out.clear();
        const uint64_t slice = (last - first + uint64_t(columns) - 1) / uint64_t(columns);
        for (uint64_t start = first; start < last; start += slice) {
            const uint64_t end = std::min(start + slice, last);
            // Only the bars read so far count.
            chart::BarSpan span = PlainBarSpan(bars_, start, std::min(end, barsReady()));
            span.first = start;
            span.last = end;
            out.push_back(span);
        }
    }
    uint64_t anomalyCount(chart::Anomaly kind) const override {
        const std::vector<uint64_t>& at = faults_[size_t(kind)];
        return uint64_t(std::lower_bound(at.begin(), at.end(), barsReady()) - at.begin());
    }
    uint64_t nextAnomaly(chart::Anomaly kind, uint64_t from) const override {
        const std::vector<uint64_t>& at = faults_[size_t(kind)];
        const auto end = at.begin() + qsizetype(anomalyCount(kind));
        const auto next = std::lower_bound(at.begin(), end, from);
        if (next != end) {
            return *next;
        }
        return at.begin() != end ? at.front() : UINT64_MAX;
    }
    uint32_t firstDate() const override {
        for (uint64_t i = 0; i < barsReady(); ++i) {
            if (bars_[i].valid) {
                return bars_[i].date;
            }
        }
        return 0;
    }
    uint32_t lastDate() const override {
        for (uint64_t i = barsReady(); i-- > 0;) {
            if (bars_[i].valid) {
                return bars_[i].date;
            }
        }
        return 0;
    }
    bool hasVolume() const override {
        return std::any_of(bars_.begin(), bars_.end(),
                           [](const chart::Bar& bar) { return bar.valid && bar.hasVolume; });
    }

private:
    std::vector<chart::Bar> bars_;
    std::atomic<uint64_t> ready_;
    std::array<std::vector<uint64_t>, chart::kAnomalyCount> faults_;
};

// A valid bar of the day `day` days after 2001-01-01 (within 2001).
inline chart::Bar DayBar(int day, double open, double high, double low, double close,
                         double volume = 0) {
    const QDate date = QDate(2001, 1, 1).addDays(day);
    chart::Bar bar;
    bar.date = uint32_t(date.year() * 10000 + date.month() * 100 + date.day());
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    bar.hasVolume = volume > 0;
    bar.valid = true;
    return bar;
}

// `count` flat bars a day apart, all at 10 to 11, every tenth a day later.
inline std::vector<chart::Bar> FlatBars(int count, double volume = 0) {
    std::vector<chart::Bar> bars;
    for (int i = 0; i < count; ++i) {
        bars.push_back(DayBar(i % 360, 10.5, 11, 10, 10.5, volume));
    }
    return bars;
}

// How a test's bars are read: at once, or not until the chart stops the
// reading (as a file too large to finish before the window closes).
enum class Reading { AtOnce, UntilStopped };

// Opens made-up bars for every chart while it lives, and notes what each
// opening was given.
class ChartOpenerStandIn {
public:
    struct Opening {
        std::string path;
        SharedLineIndex index;
    };

    ChartOpenerStandIn()
        : previous_(ReplaceChartOpener([this](const std::string& path, SharedLineIndex index) {
              openings.push_back({path, index});
              if (fail) {
                  throw IoError("File not found", path);
              }
              auto bars = std::make_unique<FakeBars>(make ? make(path) : FlatBars(100));
              FakeBars& fake = *bars;
              if (decorate) {
                  decorate(fake);
              }
              const uint64_t count = fake.barCount();
              const Reading how = reading;
              fake.setReady(0);
              auto stopped = readingStopped;
              return ChartData{
                  std::move(bars), [&fake, count, how, stopped](const StopFlag& stop) {
                      if (how == Reading::UntilStopped) {
                          fake.setReady(count / 2);
                          while (!stop.requested()) {
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          }
                          stopped->store(true);
                          return;
                      }
                      fake.setReady(count);
                  }};
          })) {}
    ~ChartOpenerStandIn() { ReplaceChartOpener(previous_); }
    ChartOpenerStandIn(const ChartOpenerStandIn&) = delete;
    ChartOpenerStandIn& operator=(const ChartOpenerStandIn&) = delete;

    std::vector<Opening> openings;
    // The bars for a path; flat bars when not set.
    std::function<std::vector<chart::Bar>(const std::string& path)> make;
    // Set before the opening: how its bars are read; faults put on them.
    Reading reading = Reading::AtOnce;
    std::function<void(FakeBars&)> decorate;
    bool fail = false;
    std::shared_ptr<std::atomic<bool>> readingStopped = std::make_shared<std::atomic<bool>>(false);

private:
    ChartOpener previous_;
};

}  // namespace zorvane::testing
