/*
 * Reads and edits sets of rows, each edit building a new set and leaving its arguments unchanged.
 * The search and the single forward passes lean on the ranges being sorted and apart. Toggled asks
 * Holds which way to go, leaves removal to RowsNotIn, and joins neighbours itself after adding a
 * row.
 */
#include "row_ranges.h"

#include <algorithm>

namespace zorvane {

int64_t RowsIn(const RowRanges& ranges) {
    int64_t rows = 0;
    for (const auto& [first, last] : ranges) {
        // Widened first: 0 to INT_MAX holds one row more than an int can count.
        rows += int64_t(last) - first + 1;
    }
    return rows;
}

bool Holds(const RowRanges& ranges, int row) {
    // Finds the first range starting past `row`, so only the one before it can hold the row: in
    // {2-4, 8-9}, row 5 stops at 8-9, and 4 falls short of 5.
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), row,
                         [](int r, const RowRange& range) { return r < range.first; });
    return after != ranges.begin() && std::prev(after)->second >= row;
}

RowRanges Toggled(const RowRanges& ranges, int row) {
    if (Holds(ranges, row)) {
        return RowsNotIn(ranges, {{row, row}});
    }
    RowRanges added;
    bool placed = false;
    for (const RowRange& range : ranges) {
        if (!placed && row < range.first) {
            added.push_back({row, row});
            placed = true;
        }
        added.push_back(range);
    }
    if (!placed) {
        added.push_back({row, row});
    }
    // The new row may close the gap to either neighbour.
    RowRanges merged;
    for (const RowRange& range : added) {
        // Adding 4 to {1-3, 5-6} gives 1-3, 4-4, 5-6, which join into 1-6.
        if (!merged.empty() && int64_t(merged.back().second) + 1 >= range.first) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

RowRanges CutTo(const RowRanges& ranges, int rows) {
    RowRanges kept;
    for (const RowRange& range : ranges) {
        if (range.first < rows) {
            kept.push_back({range.first, std::min(range.second, rows - 1)});
        }
    }
    return kept;
}

RowRanges RowsNotIn(const RowRanges& ranges, const RowRanges& taken) {
    RowRanges rest;
    auto cut = taken.begin();
    for (const auto& [rangeFirst, last] : ranges) {
        // Ranges of `taken` that end before this one cannot cut the ones after it either.
        while (cut != taken.end() && cut->second < rangeFirst) {
            ++cut;
        }
        // Past a range that ends at INT_MAX lies no row: counted wider.
        int64_t first = rangeFirst;
        // `cut` stays put here, as a taken range reaching past `last` may cut the next one too.
        for (auto at = cut; at != taken.end() && at->first <= last; ++at) {
            if (at->first > first) {
                rest.push_back({int(first), at->first - 1});
            }
            first = std::max(first, int64_t(at->second) + 1);
            if (at->second >= last) {
                break;
            }
        }
        if (first <= last) {
            rest.push_back({int(first), last});
        }
    }
    return rest;
}

}  // namespace zorvane
