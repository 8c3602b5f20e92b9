#include "row_ranges.h"

#include <algorithm>

namespace zorvane {

int64_t RowsIn(const RowRanges& ranges) {
    int64_t rows = 0;
    for (const auto& [first, last] : ranges) {
        rows += int64_t(last) - first + 1;
    }
    return rows;
}

RowRanges RowsNotIn(const RowRanges& ranges, const RowRanges& taken) {
    RowRanges rest;
    auto cut = taken.begin();
    for (auto [first, last] : ranges) {
        // Ranges of `taken` that end before this one cannot cut the ones after it either.
        while (cut != taken.end() && cut->second < first) {
            ++cut;
        }
        for (auto at = cut; at != taken.end() && at->first <= last; ++at) {
            if (at->first > first) {
                rest.push_back({first, at->first - 1});
            }
            first = std::max(first, at->second + 1);
            if (at->second >= last) {
                break;
            }
        }
        if (first <= last) {
            rest.push_back({first, last});
        }
    }
    return rest;
}

}  // namespace zorvane
