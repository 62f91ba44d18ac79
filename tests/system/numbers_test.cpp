// Number conversions: rounding, reading and writing integers.
#include "system/numbers.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace {

// Ties go to the even neighbour, so 0.5 and -0.5 give 0 and both 1.5 and 2.5 give 2; other values
// go to the nearer integer, as 0.50001 gives 1. Both -2147483647.5 and -2147483648.5 land on the
// even -2147483648, which still fits.
TEST(RoundToLong, HalvesGoToTheEvenNeighbour) {
    const struct {
        double Value;
        std::int32_t Expected;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999, 0},
        {0.50001, 1},
        {-3.7, -4},
        {1e-300, 0},
        {2147483646.5, 2147483646},
        {2147483647.4, 2147483647},
        {-2147483648.5, INT32_MIN},  // halves to the even -2147483648, which fits
        {-2147483647.5, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToLong(c.Value), c.Expected) << c.Value;
}

// Each value rounds to something outside the int32 range, or is infinite or NaN, and must raise a
// RunError. -2147483648.50001 is past the tie, so it would round to -2147483649.
TEST(RoundToLong, OutsideTheRangeIsAnOverflow) {
    const double cases[] = {2147483647.5,  // halves to the even 2147483648
                            -2147483648.50001,
                            -2147483649.0,
                            1e10,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double value : cases) {
        try {
            RoundToLong(value);
            ADD_FAILURE() << value << " was accepted";
        } catch (const RunError& error) {
            // rfind starting at position 0 can only match at offset 0, so this is a check that the
            // message begins with "overflow: ".
            EXPECT_EQ(std::string(error.what()).rfind("overflow: ", 0), 0u) << error.what();
        }
    }
}

// Spaces and tabs around the number are dropped and one sign is allowed. Leading zeros do not
// count against the range, so 24 characters can still give INT32_MAX.
TEST(TextToLong, AcceptsADecimalNumberWithBlanksAndASign) {
    const struct {
        const char* Text;
        std::int32_t Expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t42\t", 42},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"000000000000002147483647", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToLong(c.Text), c.Expected) << '"' << c.Text << '"';
}

// Each text must be refused, and the message must contain the text as QuoteValue writes it. A
// newline is not taken as a blank, and hexadecimal and exponents are not read.
TEST(TextToLong, RejectsAnythingElseNamingTheText) {
    const char* cases[] = {"",
                           " ",
                           "abc",
                           "4 2",
                           "1.5",
                           "12abc",
                           "+",
                           "-",
                           "+-1",
                           "0x10",
                           "2147483648",
                           "-2147483649",
                           "99999999999999999999999",
                           "1e3",
                           "\n5"};
    for (const char* text : cases) {
        try {
            TextToLong(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const RunError& error) {
            EXPECT_NE(std::string(error.what()).find(QuoteValue(text)), std::string::npos)
                << error.what();
        }
    }
}

TEST(IntegerText, PlainDigitsAndAMinusSignOnlyWhenNegative) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(1234), "1234");
    EXPECT_EQ(IntegerText(-56), "-56");
    EXPECT_EQ(IntegerText(INT32_MAX), "2147483647");
    EXPECT_EQ(IntegerText(INT32_MIN), "-2147483648");
    // Writing a value and reading it back gives the same value, at both ends of the range too.
    for (std::int32_t value : {0, 7, -7, 1000000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(TextToLong(IntegerText(value)), value);
    }
}

// The pattern's length sets the minimum width, and a minus sign takes one of those places, so -1
// becomes "-01". Wider numbers are never cut.
TEST(FormatDigits, ZerosInFrontUpToThePatternsWidth) {
    EXPECT_EQ(FormatDigits(1, "000"), "001");
    EXPECT_EQ(FormatDigits(20, "000"), "020");
    EXPECT_EQ(FormatDigits(0, "000"), "000");
    EXPECT_EQ(FormatDigits(999, "000"), "999");
    EXPECT_EQ(FormatDigits(1000, "000"), "1000");
    EXPECT_EQ(FormatDigits(-1, "000"), "-01");
    EXPECT_EQ(FormatDigits(-1234, "000"), "-1234");
    EXPECT_EQ(FormatDigits(INT32_MIN, "000"), "-2147483648");
    EXPECT_EQ(FormatDigits(5, ""), "5");
}

}  // namespace
