/*
 * Decides whether a file is faulty from its first two lines, and derives the output name and line
 * prefix from the stem of the entry.
 */
#include "quote_rules.h"

#include <algorithm>

namespace zorvane {

bool IsHeader(std::string_view line) {
    return line == kSixColumnHeader || line == kFiveColumnHeader;
}

bool IsFaulty(std::string_view line1, std::string_view line2) {
    return !IsHeader(line1) && line2.size() < kShortestGoodSecondLine;
}

bool FaultTest::faultyAfter(std::string_view line) {
    if (decided()) {
        return false;
    }
    if (++lines_ == 1) {
        // Cut to 32 bytes, one more than the longer header's 31, so a line that merely begins with
        // that header still compares unequal.
        firstLineSize_ = std::min(line.size(), sizeof firstLine_);
        std::memcpy(firstLine_, line.data(), firstLineSize_);
        return false;
    }
    return IsFaulty(firstLine(), line.substr(0, kShortestGoodSecondLine));
}

std::string_view StemOf(std::string_view entry) {
    // "ABC.AQH" gives "ABC"; ".AQH" gives an empty stem, so its output name is just ".txt".
    return entry.size() > 4 ? entry.substr(0, entry.size() - 4) : std::string_view{};
}

std::string OutputFileName(std::string_view entry) {
    std::string name(StemOf(entry));
    name.append(kOutputExtension);
    return name;
}

std::string OutputLinePrefix(std::string_view entry) {
    std::string prefix(StemOf(entry));
    prefix.append(kPeriodField);
    return prefix;
}

}  // namespace zorvane
