/*
 * Pins the exact text, blanks included, that the number formatting functions give for chosen
 * values. The tables hold arguments beside the expected result, and a mismatch does not stop the
 * loop, so one run shows all failing rows. The fixed and exponent forms are tested by themselves
 * first, then format_real, which picks between them, and format_real_readable, which may overrule
 * that pick. Digit counting and padding, on which those rest, come last. The locale test alone
 * changes process-wide state, and it restores that state before comparing.
 */
#include "report/number_format.h"

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// `n` must not be negative: the cast would turn it into a huge size.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One fixed_notation call and its exact text. `width` is a minimum, so `expected` may be longer.
struct FixedCase {
    Real x;
    int width;
    int decimals;
    std::string expected;
};

TEST(FixedNotation, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    // 0.00015 has the digits 15, the first standing for 10^-4. Four decimals keep one digit, and
    // the dropped 5 raises it to 2, giving 0.0002. The sign comes from the argument and not from
    // the rounded digits, so -0.4 without decimals shows as -0. For 99999999999.5 the carry runs
    // through eleven nines and puts a new 1 in front.
    const FixedCase cases[] = {
        {0, 13, 4, blanks(7) + "0.0000"},
        {-0.00001, 13, 4, blanks(6) + "-0.0000"},
        {-0.4, 3, 0, " -0"},
        {1234.5678, 13, 4, blanks(4) + "1234.5678"},
        {-1234567.1234, 13, 4, "-1234567.1234"},
        // Ties and near-ties as written in decimal, not as stored in binary.
        {0.00005, 10, 4, "    0.0001"},
        {0.00015, 10, 4, "    0.0002"},
        {0.000049999, 10, 4, "    0.0000"},
        {0.95, 3, 1, "1.0"},
        {1.0005, 5, 3, "1.001"},
        {-1.0005, 6, 3, "-1.001"},
        {1.0004999999, 5, 3, "1.000"},
        {2.5, 3, 0, "  3"},
        {-2.5, 3, 0, " -3"},
        {0.5, 1, 0, "1"},
        {0.49999, 1, 0, "0"},
        // Just below a carry stays; a carry adds a digit.
        {9.99994999, 6, 4, "9.9999"},
        {0.99995, 6, 4, "1.0000"},
        {9999999.99999, 13, 4, "10000000.0000"},
        {-9999999.99999, 13, 4, "-10000000.0000"},
        {999.9995, 4, 2, "1000.00"},
        // At most eleven significant digits; further positions show 0.
        {123456789.123456, 13, 4, "123456789.1200"},
        {123456789.126, 14, 4, "123456789.1300"},
        {1234567890123.0, 13, 0, "1234567890100"},
        {99999999999.5, 12, 0, "100000000000"},
        {0.1234567890123, 15, 13, "  0.12345678901"},
        {1e-20, 6, 4, "0.0000"},
        {4.9406564584124654e-324, 13, 4, "       0.0000"},
        {-4.9406564584124654e-324, 13, 4, "      -0.0000"},
        {1e15, 1, 0, "1000000000000000"},
        // The text grows when the field is too narrow; a zero width is just the text.
        {123.456, 2, 3, "123.456"},
        {7, 0, 0, "7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_notation(c.x, c.width, c.decimals), c.expected)
            << "x=" << c.x << " w=" << c.width << " d=" << c.decimals;
    }
}

TEST(FixedNotation, TakesElevenSignificantDigitsFirstThenRoundsAtTheLastDecimal)
{
    // Values just below a decimal tie (as a reader's arithmetic may leave
    // them) are first cut to eleven significant digits, which restores the
    // tie, and then rounded half away from zero at the last shown decimal.
    auto below = [](Real x) { return std::nextafter(x, 0.0); };
    // nextafter steps to the neighbouring representable value nearer zero. below(0.12345) starts
    // 0.1234499999999999; eleven digits make that 0.12345 again, and the tie then rounds to
    // 0.1235. Rounding straight to four decimals would give 0.1234. The pair ending in 5 and 4 at
    // the twelfth digit shows where this restoring stops: 0.123449999994 becomes 0.12344999999 and
    // so 0.1234.
    const FixedCase cases[] = {
        {below(0.12345), 13, 4, blanks(7) + "0.1235"},
        {below(0.99995), 13, 4, blanks(7) + "1.0000"},
        {below(0.34515), 13, 4, blanks(7) + "0.3452"},
        {-below(0.12345), 13, 4, blanks(6) + "-0.1235"},
        {below(2.5), 3, 0, "  3"},
        {below(1234.56785), 13, 4, blanks(4) + "1234.5679"},
        {below(0.0125), 12, 3, blanks(7) + "0.013"},
        // Twelve significant digits of which the twelfth decides the eleventh.
        {0.123449999995, 13, 4, blanks(7) + "0.1235"},
        {0.123449999994, 13, 4, blanks(7) + "0.1234"},
        {1.23449999999, 13, 4, blanks(7) + "1.2345"},
        {1.2344999999, 13, 3, blanks(8) + "1.234"},
        // Digits beyond the eleventh are gone before any decimal is looked at:
        // 99999.9999949 is 99999.999995 in eleven digits, a tie at four decimals.
        {12345678.123456, 15, 4, blanks(2) + "12345678.1230"},
        {99999.9999949, 13, 4, blanks(2) + "100000.0000"},
        {99999.99994, 13, 4, blanks(3) + "99999.9999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_notation(c.x, c.width, c.decimals), c.expected)
            << "x=" << c.x << " w=" << c.width << " d=" << c.decimals;
    }
}

// One exponent_notation call; there is no decimals field because the width alone sets the number
// of digits.
struct ExponentCase {
    Real x;
    int width;
    std::string expected;
};

TEST(ExponentNotation, HasWidthMinusSixSignificantDigitsBoundedTwoToEleven)
{
    // Six columns go to the sign, the point, the E, the exponent's sign and two exponent digits,
    // so width 13 leaves seven digits. 99999995 has eight; dropping the final 5 carries through
    // the nines and raises the exponent to 08, while 99999994.9 drops a 4 and stays at
    // 9.999999E+07. Width 5 still gets two digits and grows to eight columns, width 20 stops at
    // eleven digits and is padded, and a three-digit exponent makes the text one column wider.
    // Negative zero gets a blank, since it is not less than zero.
    const ExponentCase cases[] = {
        {12345678, 13, " 1.234568E+07"},
        {-12345678, 13, "-1.234568E+07"},
        {0, 13, " 0.000000E+00"},
        {-0.0, 13, " 0.000000E+00"},
        {1e37, 13, " 1.000000E+37"},
        {1.234567e-9, 13, " 1.234567E-09"},
        {99999995, 13, " 1.000000E+08"},
        {99999994.9, 13, " 9.999999E+07"},
        {1000.0005, 13, " 1.000001E+03"},
        {-1000.0005, 13, "-1.000001E+03"},
        {5, 13, " 5.000000E+00"},
        {3.14159, 8, " 3.1E+00"},
        {3.14159, 5, " 3.1E+00"},
        {3.14159265358979, 17, " 3.1415926536E+00"},
        {3.14159265358979, 20, "    3.1415926536E+00"},
        {0.00123, 12, " 1.23000E-03"},
        {1.5e-300, 13, " 1.500000E-300"},
        {2.2250738585072014e-308, 13, " 2.225074E-308"},
        {1.7976931348623157e308, 13, " 1.797693E+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exponent_notation(c.x, c.width), c.expected) << "x=" << c.x << " w=" << c.width;
    }
}

TEST(ExponentNotation, TakesElevenSignificantDigitsFirst)
{
    auto below = [](Real x) { return std::nextafter(x, 0.0); };
    // Width 10 leaves four digits. 1.23449999995e-7 first becomes 1.2345e-7 in eleven digits, then
    // 1.235E-07; with a final 4 it becomes 1.2344999999e-7 and then 1.234E-07.
    const ExponentCase cases[] = {
        {below(1.2345), 10, " 1.235E+00"},
        {below(12345.5), 11, " 1.2346E+04"},
        {1.23449999995e-7, 10, " 1.235E-07"},
        {1.23449999994e-7, 10, " 1.234E-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exponent_notation(c.x, c.width), c.expected) << "x=" << c.x << " w=" << c.width;
    }
}

// Shared by the tables of format_real and format_real_readable, which take the same arguments.
struct FormatCase {
    Real x;
    int width;
    int decimals;
    std::string expected;
};

TEST(FormatReal, ChoosesFixedExponentOrAsterisks)
{
    const Real inf = std::numeric_limits<Real>::infinity();
    // With width 13 and 4 decimals a non-negative value has room 8 and a negative one 9, and the
    // digit count, sign included, must be smaller. 9999999.99999 counts 7 and stays fixed although
    // rounding then gives it an eighth integer digit; 10000000 counts 8 and turns to exponent
    // form. 1e37 itself is still printed, anything larger becomes stars, and NaN does too because
    // it fails the comparison with the limit. In the stars the point stands at column width minus
    // decimals, hence "****." for 5 and 0.
    const FormatCase cases[] = {
        {0, 13, 4, blanks(7) + "0.0000"},
        {-0.00001, 13, 4, blanks(6) + "-0.0000"},
        {0.00004, 13, 4, blanks(7) + "0.0000"},
        {1234.5678, 13, 4, blanks(4) + "1234.5678"},
        {9999999.99999, 13, 4, "10000000.0000"},
        {-9999999.99999, 13, 4, "-10000000.0000"},
        {-1234567.1234, 13, 4, "-1234567.1234"},
        {-1234567.5, 13, 4, "-1234567.5000"},
        {12345678.9, 13, 4, " 1.234568E+07"},
        {10000000, 13, 4, " 1.000000E+07"},
        {-10000000, 13, 4, "-1.000000E+07"},
        {1e37, 13, 4, " 1.000000E+37"},
        {-1e37, 13, 4, "-1.000000E+37"},
        {1.0000001e37, 13, 4, "********.****"},
        {1e38, 13, 4, "********.****"},
        {-1e38, 13, 4, "********.****"},
        {inf, 13, 4, "********.****"},
        {std::nan(""), 13, 4, "********.****"},
        {1e38, 12, 3, "********.***"},
        {1e38, 5, 0, "****."},
        {123456.789, 12, 3, "  123456.789"},
        {1234567.5, 12, 3, " 1234567.500"},
        {12345678.5, 12, 3, " 1.23457E+07"},
        {-123456.5, 12, 3, " -123456.500"},
        {-1234567.5, 12, 3, "-1234567.500"},
        {-12345678.5, 12, 3, "-1.23457E+07"},
        // Without decimals the column of the point still counts as taken.
        {7, 5, 0, "    7"},
        {999, 5, 0, "  999"},
        {9999, 5, 0, " 1.0E+04"},
        {-999, 5, 0, " -999"},
        {-9999, 5, 0, "-1.0E+04"},
        {12.345, 14, 3, "        12.345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_real(c.x, c.width, c.decimals), c.expected)
            << "x=" << c.x << " w=" << c.width << " d=" << c.decimals;
    }
}

TEST(FormatRealReadable, ASmallValueOtherThanZeroGetsTheExponentForm)
{
    // The choice looks at the finished text: 0.00004999 shows no digit from 1 to 9 and is redone
    // with an exponent, while 0.00005 rounds to 0.0001 and is kept. Zero is left alone, and so are
    // the stars of 1e38 and NaN, which are not below 1 in magnitude.
    const FormatCase cases[] = {
        {3.0667e-6, 13, 4, " 3.066700E-06"},
        {-3.0667e-6, 13, 4, "-3.066700E-06"},
        {0.00004999, 13, 4, " 4.999000E-05"},
        // Zero, and everything fixed notation shows with a digit, as before.
        {0, 13, 4, blanks(7) + "0.0000"},
        {0.00005, 13, 4, blanks(7) + "0.0001"},
        {-0.00005, 13, 4, blanks(6) + "-0.0001"},
        {0.25, 13, 4, blanks(7) + "0.2500"},
        {12345678.9, 13, 4, " 1.234568E+07"},
        {1e38, 13, 4, "********.****"},
        {std::nan(""), 13, 4, "********.****"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_real_readable(c.x, c.width, c.decimals), c.expected) << "x=" << c.x;
    }
}

TEST(FormatReal, DoesNotDependOnTheLocale)
{
    // These locales write a decimal comma, so formatting that followed the locale would show one.
    // Spellings of the same locale differ between systems, hence the pairs.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fi_FI.UTF-8", "fi_FI.utf8", "fr_FR.UTF-8"};
    const char* chosen = nullptr;
    // Passing null only queries the current locale. The name is copied because later setlocale
    // calls may overwrite the returned string.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : names) {
        // A failed call leaves the locale as it was, so when no name works the assertion below can
        // leave the test with nothing to restore.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    // The test set-up builds de_DE.UTF-8 into the build tree (LOCPATH).
    ASSERT_NE(chosen, nullptr) << "no locale with a decimal comma (LOCPATH="
                               << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "") << ")";
    // One value for each branch of format_real, both formatted while the comma locale is active.
    std::string fixed = format_real(1234.5678, 13, 4);
    std::string exponent = format_real(12345678.9, 13, 4);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(fixed, blanks(4) + "1234.5678");
    EXPECT_EQ(exponent, " 1.234568E+07");
}

TEST(IntegerDigitCount, CountsIntegerDigitsAndTheSign)
{
    // A value below 1 still counts one digit, for the 0 before the point, and a minus sign adds
    // one, so -0.5 gives 2. The count is taken before any rounding: 9999999.99999 gives 7, not 8.
    const struct {
        Real x;
        int expected;
    } cases[] = {
        {0, 1},    {0.5, 1},      {9.99, 1},          {10, 2},       {-5, 2},
        {-0.5, 2}, {-1234567, 8}, {9999999.99999, 7}, {10000000, 8}, {1e37, 38},
    };
    for (const auto& c : cases) EXPECT_EQ(integer_digit_count(c.x), c.expected) << "x=" << c.x;
}

TEST(IntegerField, RightAlignsAndGrows)
{
    EXPECT_EQ(integer_field(42, 6), "    42");
    EXPECT_EQ(integer_field(-7, 3), " -7");
    // A number wider than its field is printed whole, never cut or starred.
    EXPECT_EQ(integer_field(1234567, 3), "1234567");
    EXPECT_EQ(integer_field(0, 1), "0");
}

TEST(Padding, PadsToTheWidthAndNeverCuts)
{
    EXPECT_EQ(pad_left("VARIABLE", 13), blanks(5) + "VARIABLE");
    EXPECT_EQ(pad_right("VARIABLE", 13), "VARIABLE" + blanks(5));
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    EXPECT_EQ(pad_left(fifteen, 13), fifteen);
    EXPECT_EQ(pad_right(fifteen, 13), fifteen);
    EXPECT_EQ(pad_left("", 3), blanks(3));
}

TEST(Padding, RightJustifyOrStars)
{
    // Thirteen characters overflow twelve columns; the next line fits exactly and is kept.
    EXPECT_EQ(right_justify_or_stars("ABCDEFGHIJKLM", 12), std::string(12, '*'));
    EXPECT_EQ(right_justify_or_stars("ABCDEFGHIJKL", 12), "ABCDEFGHIJKL");
    EXPECT_EQ(right_justify_or_stars("X1", 12), blanks(10) + "X1");
}

TEST(Padding, StarsIfTooWide)
{
    const std::string fourteen = "12345678901.23";
    // Only the arguments place the point: 12 minus 3 puts it in column 9, whatever the text's own
    // decimals. With 0 decimals it takes the last column.
    EXPECT_EQ(stars_if_too_wide(fourteen, 12, 3), "********.***");
    EXPECT_EQ(stars_if_too_wide(fourteen, 12, 0), "***********.");
    EXPECT_EQ(stars_if_too_wide("  123456.789", 12, 3), "  123456.789");
    // fixed_notation outgrows its field, here with the 13 characters of 123456789.000, and this
    // function turns such a text into stars.
    EXPECT_EQ(stars_if_too_wide(fixed_notation(123456789, 12, 3), 12, 3), "********.***");
}

}  // namespace
