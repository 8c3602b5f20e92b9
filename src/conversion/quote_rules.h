// The rules that turn one quote line into one output line, and the names
// derived from a listed entry. Everything here is byte work on lines that
// are already split; reading and writing files lives elsewhere.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace zorvane {

inline constexpr std::string_view kSixColumnHeader = "Date,Open,High,Low,Close,Volume";
inline constexpr std::string_view kFiveColumnHeader = "Date,Open,High,Low,Close";
inline constexpr std::string_view kPeriodField = ",D,";
inline constexpr std::string_view kSkipMarker = "Open";
inline constexpr std::string_view kOutputExtension = ".txt";

// Characters 1-4, 6-7 and 9-10 of the line; each piece is cut at the line's end.
std::string CompactDate(std::string_view line);

// CompactDate written to `out`, which has room for 8 bytes; returns the end.
// Inline because the converter calls it for every line.
inline char* WriteCompactDate(std::string_view line, char* out) {
    if (line.size() >= 10) {
        std::memcpy(out, line.data(), 4);
        std::memcpy(out + 4, line.data() + 5, 2);
        std::memcpy(out + 6, line.data() + 8, 2);
        return out + 8;
    }
    struct Piece {
        size_t first, count;
    };
    for (const Piece piece : {Piece{0, 4}, Piece{5, 2}, Piece{8, 2}}) {
        if (piece.first < line.size()) {
            const std::string_view bytes = line.substr(piece.first, piece.count);
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        }
    }
    return out;
}

// The line from its first comma (included) to its end; the whole line when
// there is no comma.
std::string_view TailFromFirstComma(std::string_view line);

bool IsHeader(std::string_view line);

// A file is faulty when its first line is no header and its second line is
// shorter than three bytes. A one-line file has an empty second line.
bool IsFaulty(std::string_view line1, std::string_view line2);

// Lines holding "Open" anywhere are skipped; that is what drops the header.
bool IsSelected(std::string_view line);

// The entry less its last four bytes (the extension with its dot, whatever
// they are); empty for an entry of four bytes or fewer.
std::string_view StemOf(std::string_view entry);

std::string OutputFileName(std::string_view entry);

// The stem and the period field: what every output line of a file begins with.
std::string OutputLinePrefix(std::string_view entry);

std::string OutputLine(std::string_view entry, std::string_view line);

}  // namespace zorvane
