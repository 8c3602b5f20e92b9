// The rules of the conversion, each stated once: where a line ends, which
// files are faulty, which lines are converted, how an output line is built
// and what the output file is called. The converter calls these; the ones
// it calls for every line are inline, and that inline form is the rule.
// Where the fast path goes its own way, ordinary_lines.h says why it comes
// to the same.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace zorvane {

// Reading: a line ends at CR, at CR LF or at LF, and the input ends at
// Ctrl-Z or after its last byte. At least one line is read, so an empty
// file holds one empty line; a file that ends in a line end has no empty
// line after it.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfInput = '\x1a';

// Writing: every output line is followed by CR LF.
inline constexpr std::string_view kOutputLineEnd = "\r\n";

// The fault test: a file is faulty when its first line is neither header,
// compared whole and byte for byte, and its second line is shorter than
// three bytes. A one-line file has an empty second line.
inline constexpr std::string_view kSixColumnHeader = "Date,Open,High,Low,Close,Volume";
inline constexpr std::string_view kFiveColumnHeader = "Date,Open,High,Low,Close";
inline constexpr size_t kShortestGoodSecondLine = 3;

bool IsHeader(std::string_view line);
bool IsFaulty(std::string_view line1, std::string_view line2);

// The fault test as lines stream by: keeps just enough of the first line
// to decide it, since a header is never longer than the six-column one.
class FaultTest {
public:
    // Takes the next line (only its first bytes matter); true once the file
    // is known to be faulty.
    bool faultyAfter(std::string_view line);
    // True when the file ended after its first line and is faulty for it.
    bool faultyAtEnd() const { return lines_ == 1 && IsFaulty(firstLine(), {}); }
    // Once two lines are seen, no later line changes the outcome.
    bool decided() const { return lines_ >= 2; }

private:
    std::string_view firstLine() const { return {firstLine_, firstLineSize_}; }

    int lines_ = 0;
    // One byte more than a header: enough to tell a longer line from one.
    char firstLine_[kSixColumnHeader.size() + 1];
    size_t firstLineSize_ = 0;
};

// Selection: a line is converted unless it holds the skip marker anywhere,
// case-sensitive. That is what drops the header line; it drops any other
// line holding "Open" too.
inline constexpr std::string_view kSkipMarker = "Open";

// The selection rule as the converter applies it, a block of a line's
// bytes at a time. The scanner marks the bytes equal to the marker's first
// as `candidates`, bit i for byte `block + i` of `bytes`, those of the line
// only; this says whether the marker starts at one of them and ends within
// `bytes`. The marker holds no line end, so a match that starts in a line
// lies wholly in it. A line without a candidate holds no marker.
inline bool HoldsSkipMarker(std::string_view bytes, size_t block, uint64_t candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const size_t at = block + size_t(std::countr_zero(candidates));
        if (at + kSkipMarker.size() <= bytes.size() &&
            std::memcmp(bytes.data() + at, kSkipMarker.data(), kSkipMarker.size()) == 0) {
            return true;
        }
    }
    return false;
}

// A line too long to hold is searched a part at a time. Each part starts
// with this many bytes of the one before, so that a marker across the seam
// lies whole in one part.
inline constexpr size_t kSkipMarkerSeam = kSkipMarker.size() - 1;

// An output line: the stem, the period field, the compact date, the tail
// from the first comma, and the line end.
inline constexpr std::string_view kPeriodField = ",D,";
inline constexpr char kFieldSeparator = ',';

// CompactDate: characters 1-4, 6-7 and 9-10 of the line, each piece cut at
// the line's end. Written to `out`, which has room for kCompactDateSize
// bytes; returns the end.
struct DatePiece {
    size_t first, count;
};
inline constexpr DatePiece kCompactDatePieces[] = {{0, 4}, {5, 2}, {8, 2}};
inline constexpr size_t kDateSize = 10;
inline constexpr size_t kCompactDateSize = 8;

// The common case: a line that holds the whole date. Piece by piece with
// sizes the compiler sees, so that each is a move and no library call.
inline char* WriteCompactDateOfFullDate(const char* line, char* out) {
    static_assert(std::size(kCompactDatePieces) == 3);
    constexpr DatePiece first = kCompactDatePieces[0], second = kCompactDatePieces[1],
                        third = kCompactDatePieces[2];
    static_assert(first.count + second.count + third.count == kCompactDateSize);
    std::memcpy(out, line + first.first, first.count);
    std::memcpy(out + first.count, line + second.first, second.count);
    std::memcpy(out + first.count + second.count, line + third.first, third.count);
    return out + kCompactDateSize;
}

inline char* WriteCompactDate(std::string_view line, char* out) {
    if (line.size() >= kDateSize) {
        return WriteCompactDateOfFullDate(line.data(), out);
    }
    for (const DatePiece piece : kCompactDatePieces) {
        if (piece.first < line.size()) {
            const std::string_view bytes = line.substr(piece.first, piece.count);
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        }
    }
    return out;
}

// The tail: the line from its first comma (included) to its end, or the
// whole line when it holds none.
//
// The first comma as the converter finds it, a block of a line's bytes at a
// time: the first of `commas`, bit i for byte `block + i`, those of the line
// only; npos when there is none.
inline size_t FirstComma(uint64_t commas, size_t block) {
    return commas == 0 ? std::string_view::npos : block + size_t(std::countr_zero(commas));
}

// The entry less its last four bytes (the extension with its dot, whatever
// they are); empty for an entry of four bytes or fewer.
std::string_view StemOf(std::string_view entry);

// The stem and ".txt", next to the input file.
inline constexpr std::string_view kOutputExtension = ".txt";
std::string OutputFileName(std::string_view entry);

// The stem and the period field: what every output line of a file begins with.
std::string OutputLinePrefix(std::string_view entry);

}  // namespace zorvane
