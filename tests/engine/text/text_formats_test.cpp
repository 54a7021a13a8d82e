// The plain text formats the game and the service share: base64 for replays, UTC dates for the
// daily challenge.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/base64.h"
#include "engine/text/utc_date.h"

namespace {

// Lengths 0 to 7 cover every remainder of three, and so every amount of padding. The slices end
// just below value 250 (n = 2 takes 248 and 249), so bytes above 127 are tried too.
TEST(Base64, EveryLengthComesBackAndOnlyPaddedBase64IsRead) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t n = 0; n <= 7; ++n) {
        const std::string text = engine::encode_base64(bytes.substr(250 - n, n));
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(engine::decode_base64(text), bytes.substr(250 - n, n)) << text;
    }
    EXPECT_EQ(engine::encode_base64("Korvania"), "S29ydmFuaWE=");
    // Wrong length, misplaced or excess padding, a foreign character, two joined texts and a line
    // break: each must give no value.
    for (const char* bad : {"abc", "ab=c", "a===", "ab!d", "=abc", "YQ==YQ==", "YQ=\n"})
        EXPECT_FALSE(engine::decode_base64(bad)) << bad;
}

TEST(UtcDate, DaysAndTheirTextAgreeAcrossLeapYearsAndTheEpoch) {
    struct Case {
        const char* text;
        std::int64_t day;
    };
    for (const Case& c : {Case{"1970-01-01", 0}, Case{"2000-02-29", 11016}, Case{"2027-01-04", 20822},
                          Case{"2028-12-31", 21549}, Case{"2100-03-01", 47541}}) {
        EXPECT_EQ(engine::parse_utc_date(c.text), c.day) << c.text;
        EXPECT_EQ(engine::utc_date_text(c.day), c.text);
    }
    // Days are rounded down, not towards zero: -1 / 86,400 in plain integer division would be day
    // 0.
    EXPECT_EQ(engine::utc_day_of(20822LL * 86'400 + 86'399), 20822);  // the day's last second
    EXPECT_EQ(engine::utc_day_of(-1), -1);                             // 1969-12-31, not day 0
    // 2100 is no leap year, though 2000 was. Dates before the epoch are refused here even though
    // utc_day_of can return a negative day.
    for (const char* bad : {"2027-02-29", "2100-02-29", "2027-02-30", "2027-13-01", "2027-00-10", "2027-01-32",
                            "1969-12-31", "2027-1-04", "2027/01/04", "2027-01-04 ", "20270104xx"})
        EXPECT_FALSE(engine::parse_utc_date(bad)) << bad;
}

}  // namespace
