// Number conversions as the program shows and reads its numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Nearest 32-bit integer, a half to the even neighbour. NaN or a value outside the 32-bit
// range raises an overflow RunError.
std::int32_t RoundToLong(double value);
// A decimal text with optional blanks around it and an optional sign to a 32-bit integer.
// An empty text, a word, or a number outside the 32-bit range raises a RunError naming it.
std::int32_t TextToLong(std::string_view text);
// Decimal digits, a minus sign only when negative, no blanks.
std::string IntegerText(std::int32_t value);
// Decimal digits with zeros in front up to the width of the pattern ("000": 1 -> "001").
std::string FormatDigits(std::int32_t value, std::string_view pattern);
