/*
 * Checks the text that format_number and format_percent produce, with tables of a value and the
 * string it must give. Integers are formatted first with the default limit for shortening and then
 * with a lower one passed as the second argument. Doubles and percentages follow.
 */
#include "game/systems/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using skyrend::format_number;

TEST(NumberFormat, WholeNumbersAreGroupedAndLargeOnesVisiblyShortened) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    // 999'949'999 and 999'950'000 stand on both sides of a unit change: 999.949999 rounds to
    // 999.9M, while 999.95 would round to 1000.0M and so becomes 1.0B.
    for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1694, "1,694"},
                          Case{-1234, "-1,234"}, Case{9'999'999, "9,999,999"}, Case{10'000'000, "10.0M"},
                          Case{123'456'789, "123.5M"}, Case{-123'456'789, "-123.5M"},
                          Case{999'949'999, "999.9M"}, Case{999'950'000, "1.0B"}, Case{4'200'000'000, "4.2B"},
                          Case{7'654'321'000'000, "7.7T"}, Case{3'000'000'000'000'000, "3.0Q"},
                          Case{std::numeric_limits<std::int64_t>::max(), "9,223.4Q"},
                          Case{std::numeric_limits<std::int64_t>::min(), "-9,223.4Q"}}) {
        EXPECT_EQ(format_number(c.value), c.text) << c.value;
    }
    // A narrow cell shortens earlier.
    EXPECT_EQ(format_number(9'999, 10'000), "9,999");
    EXPECT_EQ(format_number(12'345, 10'000), "12.3K");
    EXPECT_EQ(format_number(999'960, 10'000), "1.0M");
    EXPECT_EQ(format_number(9'999'999, 10'000), "10.0M");
}

TEST(NumberFormat, RealsAreRoundedToWholeNumbersInTheSameForm) {
    struct Case {
        double value;
        const char* text;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Infinity and NaN have no
    // digits to show and give 0.
    for (const Case& c : {Case{0.4, "0"}, Case{2.5, "3"}, Case{-2.5, "-3"}, Case{1693.6, "1,694"},
                          Case{123456789.0, "123.5M"}, Case{9.2e20, "920,000.0Q"}, Case{1.23e24, "1.2E+24"},
                          Case{std::numeric_limits<double>::infinity(), "0"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "0"}}) {
        EXPECT_EQ(format_number(c.value), c.text) << c.value;
    }
    EXPECT_EQ(skyrend::format_percent(2, 3), "67%");
    // A whole of 0 gives 0% instead of a division by zero.
    EXPECT_EQ(skyrend::format_percent(2, 0), "0%");
}

}  // namespace
