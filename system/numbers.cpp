// Number conversions as the program shows and reads its numbers.
#include "system/numbers.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/error.hpp"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Out of line, so that the callers' hot loops carry none of the message's work.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowOverflow(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    throw RunError(std::string("overflow: ") + text + " does not round to a 32-bit integer");
}

}  // namespace

std::int32_t RoundToLong(double value) {
    // Exactly the reals that round into the 32-bit range: 2147483647.5 goes to the even
    // 2147483648 and overflows, -2147483648.5 goes to the even -2147483648 and fits. The
    // comparisons are false for NaN.
    if (!(value >= -2147483648.5 && value < 2147483647.5)) ThrowOverflow(value);
    // The default rounding mode, which the program never changes, takes halves to even; rint
    // compiles to a few instructions where nearbyint is a library call.
    return static_cast<std::int32_t>(std::rint(value));
}

std::int32_t TextToLong(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string_view number = text.substr(begin, end - begin);

    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        throw RunError("not a number: " + QuoteValue(text));
    }
    // Capped just past the range, so that any number of digits cannot overflow.
    std::int64_t magnitude = 0;
    for (char c : number) magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), 1ll << 32);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        throw RunError("number out of the 32-bit range: " + QuoteValue(text));
    }
    return static_cast<std::int32_t>(value);
}

std::string IntegerText(std::int32_t value) {
    return std::to_string(value);
}

// The width is the pattern's length. A minus sign takes one place of it, so -1 with "000" is
// "-01"; a number with more digits than the width is written whole.
std::string FormatDigits(std::int32_t value, std::string_view pattern) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(value) : value);
    const std::size_t width = pattern.size() - (negative && !pattern.empty() ? 1 : 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}
