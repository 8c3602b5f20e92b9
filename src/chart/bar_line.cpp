#include "bar_line.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "calendar_date.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorvane::chart {

namespace {

// Each field is read where it stands, in one pass over the line: blanks,
// the value, blanks, then a comma or the end of the line.

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDigit(char c) {
    return unsigned(c - '0') < 10;
}

void SkipBlanks(const char*& p, const char* end) {
    while (p < end && IsBlank(*p)) {
        ++p;
    }
}

// After a field's value: its blanks, then the comma that ends it (stepped
// over; `more` says so) or the end of the line.
bool EndOfField(const char*& p, const char* end, bool& more) {
    SkipBlanks(p, end);
    if (p == end) {
        more = false;
        return true;
    }
    more = true;
    return *p++ == ',';
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is the
// correctly rounded value, the same double the slow path gives.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxFastFraction = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t(1) << 53;
constexpr int kMaxFastDigits = 19;  // cannot overflow 64 bits

// Eight bytes at once, for the digits of a number: how many lead, and
// their value. Prices vary in length from line to line, which a loop over
// the digits would mispredict at every number's end.
constexpr bool kWordsAtOnce = std::endian::native == std::endian::little;
constexpr uint64_t kEachByte = 0x0101010101010101;

uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Bytes are in file order from the lowest one; whatever a byte that is not
// a digit does to those above it does not matter, as they are not counted.
int LeadingDigits(uint64_t word) {
    const uint64_t notDigit =
        ((word - '0' * kEachByte) | (word + (0x80 - 10 - '0') * kEachByte)) & (0x80 * kEachByte);
    return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

uint64_t DigitsValue(uint64_t word, int digits) {
    if (digits == 0) {
        return 0;
    }
    // The digits moved to the top, zeros below them, then pairs, fours and
    // eights of digits combined.
    uint64_t value = (word & (0x0f * kEachByte)) << (8 * (8 - digits));
    value = (value * (10 * 256 + 1)) >> 8 & 0x00ff00ff00ff00ff;
    value = (value * (100 * 65536 + 1)) >> 16 & 0x0000ffff0000ffff;
    return (value * (10000 * (uint64_t(1) << 32) + 1)) >> 32;
}

constexpr uint64_t kIntegerPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// The common number, digits with a fraction or not, read from whole words
// when the line holds eight bytes from each part on. False leaves `p` as
// it was, for the general way.
bool ParseShortNumber(const char*& p, const char* end, bool negative, double& value) {
    if (!kWordsAtOnce || end - p < 8) {
        return false;
    }
    const uint64_t integerWord = LoadWord(p);
    const int integerDigits = LeadingDigits(integerWord);
    const char* q = p + integerDigits;
    if (integerDigits == 8 || q == end) {
        return false;
    }
    uint64_t mantissa = DigitsValue(integerWord, integerDigits);
    int fraction = 0;
    if (*q == '.') {
        ++q;
        if (end - q < 8) {
            return false;
        }
        const uint64_t fractionWord = LoadWord(q);
        fraction = LeadingDigits(fractionWord);
        if (fraction == 8) {
            return false;
        }
        mantissa = mantissa * kIntegerPowersOfTen[fraction] + DigitsValue(fractionWord, fraction);
        q += fraction;
    }
    if (integerDigits + fraction == 0 || (q < end && (*q == 'e' || *q == 'E'))) {
        return false;
    }
    const double magnitude = double(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

// A decimal number with an optional sign, digits with an optional point
// (at least one digit) and an optional exponent.
bool ParseNumber(const char*& p, const char* end, double& value) {
    SkipBlanks(p, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (ParseShortNumber(p, end, negative, value)) {
        return true;
    }
    const char* const start = p;
    uint64_t mantissa = 0;
    while (p < end && IsDigit(*p)) {
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        ++p;
    }
    const char* const point = p;
    int fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        const char* const fractionStart = p;
        while (p < end && IsDigit(*p)) {
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            ++p;
        }
        fraction = int(p - fractionStart);
    }
    const int digits = int(point - start) + fraction;
    if (digits == 0) {
        return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '-' || *p == '+')) {
            ++p;
        }
        if (p == end || !IsDigit(*p)) {
            return false;
        }
        while (p < end && IsDigit(*p)) {
            ++p;
        }
    } else if (digits <= kMaxFastDigits && fraction <= kMaxFastFraction &&
               mantissa <= kMaxExactMantissa) {
        const double magnitude = double(mantissa) / kPowersOfTen[fraction];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    // Exponents and long digit strings: the text is known to be a plain
    // decimal number by now, which from_chars reads exactly.
    double magnitude = 0;
    const auto [stop, error] = std::from_chars(start, p, magnitude, std::chars_format::general);
    if (error != std::errc() || stop != p) {
        return false;  // out of the range of a double
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ParseDate(const char*& p, const char* end, uint32_t& date) {
    SkipBlanks(p, end);
    if (end - p < 8) {
        return false;
    }
    uint32_t value = 0;
    if (kWordsAtOnce) {
        const uint64_t word = LoadWord(p);
        if (LeadingDigits(word) != 8) {
            return false;
        }
        value = uint32_t(DigitsValue(word, 8));
        p += 8;
    } else {
        for (const char* const stop = p + 8; p < stop; ++p) {
            if (!IsDigit(*p)) {
                return false;
            }
            value = value * 10 + uint32_t(*p - '0');
        }
    }
    date = value;
    return IsCalendarDate(value);
}

#ifdef __SSE2__

// A line of the usual shape, every field after the date plain digits with
// at most one point, is read from a map of its bytes: where its commas,
// points and digits are, found for the whole line in a few vector
// compares. Each number is then read from where it starts, in one word
// where it fits, with no look byte by byte for where it ends, and none
// waits for the one before it to end. A line of any other shape is left
// to the field-by-field reading, which is the rule: this way must agree
// with it on every line it takes.
constexpr size_t kVectorBytes = 64;
static_assert(kLinePadding >= kVectorBytes);

struct LineBytes {
    uint64_t commas = 0;
    uint64_t points = 0;
    uint64_t digits = 0;
};

// Bit i stands for byte i from `p`, up to `size` bytes rounded up to
// whole vectors.
LineBytes KindsOfBytes(const char* p, size_t size) {
    LineBytes kinds;
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i point = _mm_set1_epi8('.');
    const __m128i belowZero = _mm_set1_epi8('0' - 1);
    const __m128i aboveNine = _mm_set1_epi8('9' + 1);
    for (int i = 0; i < 4 && size_t(16 * i) < size; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, belowZero), _mm_cmplt_epi8(bytes, aboveNine));
        const auto bits = [](__m128i found) {
            return uint64_t(unsigned(_mm_movemask_epi8(found)));
        };
        kinds.commas |= bits(_mm_cmpeq_epi8(bytes, comma)) << (16 * i);
        kinds.points |= bits(_mm_cmpeq_epi8(bytes, point)) << (16 * i);
        kinds.digits |= bits(digit) << (16 * i);
    }
    return kinds;
}

// The lowest `count` bits: of a line's bytes, those before byte `count`.
uint64_t LowBits(unsigned count) {
    return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}

// Bytes [start, end) of `line`, known to hold only digits and points.
bool ReadField(const char* line, unsigned start, unsigned end, uint64_t points, double& value) {
    const uint64_t point = points & LowBits(end) & ~LowBits(start);
    if ((point & (point - 1)) != 0) {
        return false;
    }
    const unsigned pointAt = point != 0 ? unsigned(std::countr_zero(point)) : end;
    const int integerDigits = int(pointAt - start);
    const int fraction = point != 0 ? int(end - pointAt - 1) : 0;
    const int digits = integerDigits + fraction;
    if (digits == 0) {
        return false;
    }
    uint64_t mantissa = 0;
    if (end - start <= 8) {
        // The usual price: one word, the point taken out and the fraction's
        // digits moved down onto it, read as one string of digits.
        const uint64_t word = LoadWord(line + start);
        const uint64_t integerBytes = LowBits(unsigned(8 * integerDigits));
        mantissa = DigitsValue((word & integerBytes) | ((word >> 8) & ~integerBytes), digits);
    } else {
        if (integerDigits > 8 || fraction > 8) {
            return false;
        }
        mantissa =
            DigitsValue(LoadWord(line + start), integerDigits) * kIntegerPowersOfTen[fraction] +
            DigitsValue(LoadWord(line + pointAt + 1), fraction);
        if (mantissa > kMaxExactMantissa) {
            return false;
        }
    }
    value = double(mantissa) / kPowersOfTen[fraction];
    return true;
}

bool ParseUsualLine(const char* line, size_t size, Bar& bar) {
    if (size >= kVectorBytes) {
        return false;
    }
    const unsigned length = unsigned(size);
    const LineBytes kinds = KindsOfBytes(line, size);
    const uint64_t commas = kinds.commas & LowBits(length);
    // TICKER,D,YYYYMMDD, with the date's eight digits and the commas in place.
    const unsigned tickerEnd = unsigned(std::countr_zero(commas));
    const unsigned dateStart = tickerEnd + 3;
    const unsigned pricesStart = dateStart + 9;
    if (tickerEnd == 0 || pricesStart >= length || line[tickerEnd + 1] != 'D' ||
        line[tickerEnd + 2] != ',') {
        return false;
    }
    const uint64_t dateDigits = uint64_t(0xff) << dateStart;
    if ((kinds.digits & dateDigits) != dateDigits || line[dateStart + 8] != ',') {
        return false;
    }
    const auto date = uint32_t(DigitsValue(LoadWord(line + dateStart), 8));
    if (!IsCalendarDate(date)) {
        return false;
    }
    // Open, high, low, close and the volume if there is one, each up to the
    // next comma or the end of the line; what follows the volume's comma is
    // not read.
    unsigned starts[5];
    unsigned ends[5];
    int fields = 0;
    uint64_t after = commas & ~LowBits(pricesStart);
    for (unsigned from = pricesStart; fields < 5; ++fields) {
        starts[fields] = from;
        if (after == 0) {
            ends[fields++] = length;
            break;
        }
        ends[fields] = unsigned(std::countr_zero(after));
        from = ends[fields] + 1;
        after &= after - 1;
    }
    if (fields < 4) {
        return false;
    }
    const uint64_t read = LowBits(ends[fields - 1]) & ~LowBits(pricesStart);
    if ((read & ~(kinds.digits | kinds.points | kinds.commas)) != 0) {
        return false;  // blanks, signs, exponents or what is not a number
    }
    double* const values[] = {&bar.open, &bar.high, &bar.low, &bar.close, &bar.volume};
    for (int i = 0; i < fields; ++i) {
        if (!ReadField(line, starts[i], ends[i], kinds.points, *values[i])) {
            return false;
        }
    }
    bar.hasVolume = fields == 5;
    bar.date = date;
    bar.valid = true;
    return true;
}

#endif

}  // namespace

Bar ParseBarLine(PaddedLine line) {
    if (line.text.empty()) {
        return {};  // a line the file no longer holds, as well
    }
#ifdef __SSE2__
    if (Bar bar; ParseUsualLine(line.text.data(), line.text.size(), bar)) {
        return bar;
    }
#endif
    return ParseBarLineByFields(line.text);
}

Bar ParseBarLine(std::string_view line) {
    if (line.size() >= kLinePadding) {
        return ParseBarLineByFields(line);  // too long to be of the usual shape
    }
    char padded[2 * kLinePadding] = {};
    std::memcpy(padded, line.data(), line.size());
    return ParseBarLine(PaddedLine{std::string_view(padded, line.size())});
}

Bar ParseBarLineByFields(std::string_view line) {
    Bar bar;
    const char* p = line.data();
    const char* const end = p + line.size();
    // The ticker is taken as it stands, blanks and all.
    const char* const tickerStart = p;
    while (p < end && *p != ',') {
        ++p;
    }
    if (p == end || p == tickerStart) {
        return bar;
    }
    ++p;
    SkipBlanks(p, end);
    bool more = false;
    if (p == end || *p++ != 'D' || !EndOfField(p, end, more) || !more) {
        return bar;
    }
    uint32_t date = 0;
    if (!ParseDate(p, end, date) || !EndOfField(p, end, more) || !more) {
        return bar;
    }
    double* const prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(p, end, *prices[i]) || !EndOfField(p, end, more) || (i < 3 && !more)) {
            return Bar{};
        }
    }
    if (more) {
        SkipBlanks(p, end);
        if (p < end && *p != ',') {
            if (!ParseNumber(p, end, bar.volume) || !EndOfField(p, end, more)) {
                return Bar{};
            }
            bar.hasVolume = true;
        }
    }
    bar.date = date;
    bar.valid = true;
    return bar;
}

}  // namespace zorvane::chart
