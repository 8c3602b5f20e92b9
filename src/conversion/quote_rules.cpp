#include "quote_rules.h"

namespace zorvane {

std::string CompactDate(std::string_view line) {
    char date[8];
    return std::string(date, WriteCompactDate(line, date));
}

std::string_view TailFromFirstComma(std::string_view line) {
    const size_t comma = line.find(',');
    return comma == std::string_view::npos ? line : line.substr(comma);
}

bool IsHeader(std::string_view line) {
    return line == kSixColumnHeader || line == kFiveColumnHeader;
}

bool IsFaulty(std::string_view line1, std::string_view line2) {
    return !IsHeader(line1) && line2.size() < 3;
}

bool IsSelected(std::string_view line) {
    return line.find(kSkipMarker) == std::string_view::npos;
}

std::string_view StemOf(std::string_view entry) {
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

std::string OutputLine(std::string_view entry, std::string_view line) {
    std::string out = OutputLinePrefix(entry);
    out.append(CompactDate(line));
    out.append(TailFromFirstComma(line));
    return out;
}

}  // namespace zorvane
