// How one line of an output file reads as a bar:
// TICKER,D,YYYYMMDD,open,high,low,close[,volume[,anything...]], split at
// commas. The ticker is any text that is not empty; the second field is D;
// the date is eight digits that name a calendar day; the prices and the
// volume are decimal numbers, each with an optional sign, fraction and
// exponent, with spaces or tabs allowed around any field. A volume field
// that holds only spaces counts as no volume. Anything else is not a bar.
#pragma once

#include <string_view>

#include "bar_source.h"

namespace zorvane::chart {

// The line without its line end; a CR left at its end (a file cut between
// CR and LF) counts as a space.
Bar ParseBarLine(std::string_view line);

}  // namespace zorvane::chart
