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

// Bytes a buffer of lines keeps readable past the end of its last line, so
// that a line is read in whole vector loads without a look at where the
// buffer ends. What the bytes hold does not matter.
constexpr size_t kLinePadding = 64;

// A line in such a buffer.
struct PaddedLine {
    std::string_view text;
};

// The line without its line end; a CR left at its end (a file cut between
// CR and LF) counts as a space.
Bar ParseBarLine(PaddedLine line);
// The same for a line anywhere, copied into a padded buffer of its own.
Bar ParseBarLine(std::string_view line);

// The same read a field at a time: what ParseBarLine falls back to for a
// line not of the usual shape, and what its quicker way must agree with.
Bar ParseBarLineByFields(std::string_view line);

}  // namespace zorvane::chart
