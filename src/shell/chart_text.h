// The chart's words and numbers: dates as the axis and the readout show
// them, prices at the precision the file has them, the readout line and
// the quotes check.
#pragma once

#include <cstdint>

#include <QString>

#include "bar_source.h"

namespace zorvane {

// 20010315 as "2001-03-15"; an empty text for no date.
QString DateText(uint32_t date);
// With two decimals, or as many more (up to eight) as the price needs: the
// file's "12.50" is shown as written, a price kept in single precision
// does not show its rounding.
QString PriceText(double price);
QString VolumeText(double volume);

// What the readout line says of a bar, and of the bars a pixel column
// stands for; `line` counts from 1, as an editor does.
QString BarReadout(const chart::Bar& bar, uint64_t line);
QString SpanReadout(const chart::BarSpan& span);

// "3 repeated dates", "1 gap over 7 days".
QString AnomalyText(chart::Anomaly kind, uint64_t count);
// "1,234 bars, 2001-03-15 to 2024-05-01".
QString BarsSummary(uint64_t bars, uint32_t firstDate, uint32_t lastDate);

}  // namespace zorvane
