// Sets of rows kept as ranges, as the results view keeps its selection: a
// selection of every line of a file of tens of millions costs one range.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zorvane {

using RowRange = std::pair<int, int>;     // first and last row, both held
using RowRanges = std::vector<RowRange>;  // sorted and apart

int64_t RowsIn(const RowRanges& ranges);

bool Holds(const RowRanges& ranges, int row);

// The rows of `ranges` that `taken` does not hold.
RowRanges RowsNotIn(const RowRanges& ranges, const RowRanges& taken);

// `ranges` with `row` added where it was not held, and taken out where it
// was: what a Ctrl-click does to a selection.
RowRanges Toggled(const RowRanges& ranges, int row);

// The rows of `ranges` below `rows`: what stays of a selection when the
// file turns out shorter.
RowRanges CutTo(const RowRanges& ranges, int rows);

}  // namespace zorvane
