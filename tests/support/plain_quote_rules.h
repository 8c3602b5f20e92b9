// The reading and conversion rules spelled out plainly, a line at a time
// and with library calls, as a reader states them. The converter does the
// same work block-wise and in a single pass; tests and the fuzz target hold
// it against this.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::plain {

// A line ends at CR, CR LF or LF; Ctrl-Z ends the input; at least one line.
inline std::vector<std::string> ReadLines(std::string_view input) {
    const std::string_view text = input.substr(0, input.find('\x1a'));
    std::vector<std::string> lines;
    size_t at = 0;
    do {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        lines.emplace_back(text.substr(at, end - at));
        if (end < text.size()) {
            end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        }
        at = end;
    } while (at < text.size());
    return lines;
}

inline bool IsFaulty(std::string_view line1, std::string_view line2) {
    const bool header =
        line1 == "Date,Open,High,Low,Close,Volume" || line1 == "Date,Open,High,Low,Close";
    return !header && line2.size() < 3;
}

inline bool IsSelected(std::string_view line) {
    return line.find("Open") == std::string_view::npos;
}

inline std::string CompactDate(std::string_view line) {
    std::string date;
    for (const auto& [first, count] : {std::pair<size_t, size_t>{0, 4}, {5, 2}, {8, 2}}) {
        if (first < line.size()) {
            date += line.substr(first, count);
        }
    }
    return date;
}

inline std::string_view TailFromFirstComma(std::string_view line) {
    const size_t comma = line.find(',');
    return comma == std::string_view::npos ? line : line.substr(comma);
}

inline std::string OutputLine(std::string_view entry, std::string_view line) {
    std::string out(entry.size() > 4 ? entry.substr(0, entry.size() - 4) : std::string_view{});
    out += ",D,";
    out += CompactDate(line);
    out += TailFromFirstComma(line);
    return out;
}

// What a file converts to, or nothing when it is faulty.
inline std::optional<std::string> Convert(std::string_view input, std::string_view entry) {
    const std::vector<std::string> lines = ReadLines(input);
    if (IsFaulty(lines[0], lines.size() > 1 ? lines[1] : "")) {
        return std::nullopt;
    }
    std::string output;
    for (const std::string& line : lines) {
        if (IsSelected(line)) {
            output += OutputLine(entry, line) + "\r\n";
        }
    }
    return output;
}

}  // namespace zorvane::plain
