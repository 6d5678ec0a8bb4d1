/*
 * Pins the exact texts of elapsed times, dates, hexadecimal words and run-time errors, and the
 * whole-number division, by direct calls with fixed arguments, so the results do not depend on the
 * clock.
 */
#include <gtest/gtest.h>

#include "support/clock_text.h"
#include "support/runtime_error.h"

TEST(ClockText, ElapsedTimes)
{
    struct Case {
        Real start, now;
        const char* expected;
    };
    // Times are seconds since midnight; a now below start means the day changed: 5.5 - 86390 +
    // 86400 gives 15.5.
    const Case cases[] = {
        {100.0, 100.0 + 187.45, "ELAPSED: 00:03:07.45"},
        {500.0, 500.004, "ELAPSED: 00:00:00.00"},
        {23 * 3600 + 59 * 60 + 50.0, 5.5, "ELAPSED: 00:00:15.50"},  // across midnight
        {0.0, 10 * 3600 + 5 * 60 + 3.07, "ELAPSED: 10:05:03.07"},
        {0.0, 0.996, "ELAPSED: 00:00:01.00"},  // rounding reaches a second
    };
    for (const auto& c : cases) {
        EXPECT_EQ(elapsed_text(c.start, c.now), c.expected) << c.start << " " << c.now;
    }
}

TEST(ClockText, DateTexts)
{
    // The last argument is the weekday, counted from Sunday as 0.
    EXPECT_EQ(date_text_for(1995, 10, 10, 2), "Tue-10-October-1995");
    EXPECT_EQ(date_text_for(1996, 3, 3, 0), "Sun-3-March-1996");
    EXPECT_EQ(date_text_for(2026, 12, 26, 6), "Sat-26-December-2026");
}

TEST(ClockText, WholeQuotientAndRemainder)
{
    EXPECT_EQ(whole_quotient(7, 2), 3);
    // Truncates toward zero: -3.5 becomes -3, where rounding down would give -4.
    EXPECT_EQ(whole_quotient(-7, 2), -3);
    EXPECT_EQ(whole_quotient(7, 0), 7);  // a divisor of 0 counts as 1
    EXPECT_EQ(whole_remainder(3725, 3600), 125);
    EXPECT_EQ(whole_remainder(59, 60), 59);
}

TEST(RuntimeError, HexWordAndTexts)
{
    EXPECT_EQ(hex_word(0), "0000");
    EXPECT_EQ(hex_word(0x1A), "001A");
    EXPECT_EQ(hex_word(0xBEEF), "BEEF");
    EXPECT_STREQ(runtime_error_text(101), "Disk write error");
    EXPECT_STREQ(runtime_error_text(207), "Invalid floating point opertion");
    // 18 and 211 have no text of their own and share one fallback.
    EXPECT_STREQ(runtime_error_text(18), "Error interpretation not on the KAPRO list");
    EXPECT_STREQ(runtime_error_text(211), "Error interpretation not on the KAPRO list");
}
