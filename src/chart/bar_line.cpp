#include "bar_line.h"

#include <charconv>
#include <cstdint>

#include "calendar_date.h"

namespace zorvane::chart {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDigit(char c) {
    return unsigned(c - '0') < 10;
}

// The field from `at` to the next comma or the end, without the blanks
// around it; `at` moves past the comma. `more` tells whether a comma ended
// the field.
struct Field {
    const char* begin;
    const char* end;
    bool more;
};

Field NextField(const char*& at, const char* end) {
    const char* p = at;
    while (p < end && *p != ',') {
        ++p;
    }
    Field field{at, p, p < end};
    at = p < end ? p + 1 : p;
    while (field.begin < field.end && IsBlank(*field.begin)) {
        ++field.begin;
    }
    while (field.end > field.begin && IsBlank(field.end[-1])) {
        --field.end;
    }
    return field;
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is the
// correctly rounded value, the same double the slow path gives.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxFastFraction = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t(1) << 53;
constexpr int kMaxFastDigits = 19;  // cannot overflow 64 bits

// A decimal number with an optional sign, digits with an optional point
// (at least one digit) and an optional exponent; nothing else.
bool ParseNumber(const Field& field, double& value) {
    const char* p = field.begin;
    const char* const end = field.end;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const char* const unsignedStart = p;
    uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    while (p < end && IsDigit(*p)) {
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        ++digits;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            ++digits;
            ++fraction;
            ++p;
        }
    }
    if (digits == 0) {
        return false;
    }
    bool exponent = false;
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
        exponent = true;
    }
    if (p != end) {
        return false;
    }
    if (!exponent && digits <= kMaxFastDigits && fraction <= kMaxFastFraction &&
        mantissa <= kMaxExactMantissa) {
        const double magnitude = double(mantissa) / kPowersOfTen[fraction];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    // Exponents and long digit strings: the text is known to be a plain
    // decimal number by now, which from_chars reads exactly.
    double magnitude = 0;
    const auto [stop, error] =
        std::from_chars(unsignedStart, end, magnitude, std::chars_format::general);
    if (error != std::errc() || stop != end) {
        return false;  // out of the range of a double
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ParseDate(const Field& field, uint32_t& date) {
    if (field.end - field.begin != 8) {
        return false;
    }
    uint32_t value = 0;
    for (const char* p = field.begin; p < field.end; ++p) {
        if (!IsDigit(*p)) {
            return false;
        }
        value = value * 10 + uint32_t(*p - '0');
    }
    date = value;
    return IsCalendarDate(value);
}

}  // namespace

Bar ParseBarLine(std::string_view line) {
    Bar bar;
    const char* at = line.data();
    const char* const end = at + line.size();
    // The ticker is taken as it stands, blanks and all.
    const char* const tickerStart = at;
    while (at < end && *at != ',') {
        ++at;
    }
    if (at == end || at == tickerStart) {
        return bar;
    }
    ++at;
    const Field period = NextField(at, end);
    if (!period.more || period.end - period.begin != 1 || *period.begin != 'D') {
        return bar;
    }
    const Field date = NextField(at, end);
    if (!date.more || !ParseDate(date, bar.date)) {
        bar.date = 0;
        return bar;
    }
    double* const prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    Field field{};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !field.more) {
            return Bar{};
        }
        field = NextField(at, end);
        if (!ParseNumber(field, *prices[i])) {
            return Bar{};
        }
    }
    if (field.more) {
        const Field volume = NextField(at, end);
        if (volume.begin != volume.end) {
            if (!ParseNumber(volume, bar.volume)) {
                return Bar{};
            }
            bar.hasVolume = true;
        }
    }
    bar.valid = true;
    return bar;
}

}  // namespace zorvane::chart
