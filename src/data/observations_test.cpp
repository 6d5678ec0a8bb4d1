/*
 * Tests the way of an observation from text to the data matrix: the number syntax of parse_real,
 * the conversion of one row, the reading of a whole data set and the final count of complete
 * observations. parse_real writes nothing and is called directly. The rest runs in a child through
 * a helper that packs verdict and data into one string and unpacks it again, next to the captured
 * screen text. Expected texts are compared to the letter, so a changed message or a moved <BEL>
 * breaks these tests.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_input.h"
#include "data/data_test_support.h"
#include "report/number_format.h"

namespace {

TEST(ParseReal, AcceptedForms)
{
    struct Case {
        std::string text;
        Real value;
    };
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"+.25", 0.25},
        {"2.385", 2.385},
        {"-123.456", -123.456},
        {"007.100", 7.1},
        {"0.000001", 1e-6},
        {"3.14159265358979", 3.14159265358979},
    };
    for (const Case& c : cases) {
        // A value no case expects, so that a call returning true without storing anything is
        // caught.
        Real value = -999;
        ASSERT_TRUE(parse_real(c.text, value)) << c.text;
        // The digit-by-digit arithmetic may miss the nearest value by a few units in the last
        // place. The allowance is relative, so the case "0" must match exactly.
        EXPECT_NEAR(value, c.value, std::abs(c.value) * 4 * std::numeric_limits<Real>::epsilon())
            << c.text;
    }
}

TEST(ParseReal, RefusedForms)
{
    // Texts without a digit, signs out of place, a second point, and characters outside the
    // syntax, such as an exponent. Blanks are not trimmed, so " 1" is refused too.
    const char* cases[] = {"",   "+",   "-",   ".", "+.", "1-2", "1..2", "1.2.3", "--1",  "+-1",
                           "1+", "1e5", "1E5", "#", " 1", "1 ",  "0x10", "1,5",   "\xB1", "12a"};
    for (const char* text : cases) {
        Real value = 0;
        EXPECT_FALSE(parse_real(text, value)) << text;
    }
}

TEST(ParseReal, ThirtyEightDigitsBeforeThePoint)
{
    // Neither the sign nor the fraction counts towards the 38 digits. A thirty-ninth digit before
    // the point is refused with or without a fraction after it.
    const std::string digits38(38, '9');
    Real value = 0;
    ASSERT_TRUE(parse_real(digits38, value));
    EXPECT_NEAR(value, 1e38, 1e38 * 1e-15);
    ASSERT_TRUE(parse_real("-" + digits38 + ".5", value));
    EXPECT_LT(value, -9.9e37);
    EXPECT_FALSE(parse_real(digits38 + "9", value));
    EXPECT_FALSE(parse_real("+" + digits38 + "9.0", value));
    // Digits after the point have no such limit.
    ASSERT_TRUE(parse_real("1." + std::string(200, '0') + "1", value));
    // The last 1 stands in the 201st decimal place, far too small to change 1 when added, so the
    // comparison can be exact.
    EXPECT_EQ(value, 1.0);
}

TEST(ParseReal, FractionIsBuiltFromTheLastDigitBackwards)
{
    // Each fraction digit is added and divided by ten from the right; the
    // integer part is multiplied up from the left. The results equal the
    // nearest double for short inputs and stay within a few units for long ones.
    struct Case {
        std::string text;
        Real near;
    };
    const Case cases[] = {
        {"0.1", 0.1},
        {"0.7", 0.7},
        {"12.34", 12.34},
        {"0.333333333333", 0.333333333333},
        {"98765432109.87654", 98765432109.87654},
    };
    for (const Case& c : cases) {
        Real value = 0;
        ASSERT_TRUE(parse_real(c.text, value));
        EXPECT_NEAR(value, c.near, std::abs(c.near) * 8 * std::numeric_limits<Real>::epsilon())
            << c.text;
    }
    Real negative_zero = 1;
    ASSERT_TRUE(parse_real("-0.0", negative_zero));
    EXPECT_EQ(negative_zero, 0);
    // Negative zero compares equal to 0, so the check above cannot see the sign; signbit can.
    EXPECT_FALSE(std::signbit(negative_zero));
}

TEST(ParseReal, ValuesEndingInFiveAreShownRoundedAsWritten)
{
    // The value read from such a text may lie just below the decimal one; the
    // listings still round it half away from zero as the user wrote it.
    struct Case {
        std::string text;
        int width;
        int decimals;
        std::string shown;
    };
    // 0.12345 must go up to 0.1235, yet 0.123449999 must stay at 0.1234, so whatever corrects for
    // the inexact value has to be smaller than that gap. 0.99995 carries through every digit to
    // 1.0000.
    const Case cases[] = {
        {"0.12345", 13, 4, "       0.1235"},     {"0.99995", 13, 4, "       1.0000"},
        {"0.34515", 13, 4, "       0.3452"},     {"0.00015", 13, 4, "       0.0002"},
        {"-0.12345", 13, 4, "      -0.1235"},    {"1.0005", 12, 3, "       1.001"},
        {"12.3445", 12, 3, "      12.345"},      {"0.12344", 13, 4, "       0.1234"},
        {"0.123449999", 13, 4, "       0.1234"},
    };
    for (const Case& c : cases) {
        Real value = 0;
        ASSERT_TRUE(parse_real(c.text, value)) << c.text;
        EXPECT_EQ(format_real(value, c.width, c.decimals), c.shown) << c.text;
    }
}

struct ConvertRun {
    bool ok = false;
    std::vector<bool> missing;
    std::vector<Real> values;
    std::string out;
};

// The items are copied to a table that starts at index 1, as convert_observation expects. {"1",
// "#", "-3.5"} comes back as "ok\n1.000000\n#\n-3.500000".
ConvertRun convert(const std::vector<std::string>& items, int variables)
{
    ChildRun run = run_in_child("", [&]() {
        std::string table[MAX_VARIABLES + 1];
        Real values[MAX_VARIABLES + 1];
        bool missing[MAX_VARIABLES + 1] = {};
        for (Real& v : values) v = -1;
        int count = static_cast<int>(items.size());
        for (int i = 1; i <= count; ++i) table[i] = items[static_cast<std::size_t>(i - 1)];
        bool ok = convert_observation(table, count, variables, values, missing);
        std::string result = ok ? "ok" : "refused";
        for (int i = 1; i <= count && ok; ++i) {
            // std::to_string writes six decimals, so values that need more would not come back
            // unchanged.
            result += missing[i] ? "\n#" : "\n" + std::to_string(values[i]);
        }
        return result;
    });
    ConvertRun r;
    r.out = run.out;
    r.ok = run.result.substr(0, 2) == "ok";
    std::size_t at = run.result.find('\n');
    while (at != std::string::npos) {
        std::size_t next = run.result.find('\n', at + 1);
        std::string item =
            run.result.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        r.missing.push_back(item == "#");
        // The 0 only holds the place of a missing item, so that both vectors keep the same index:
        // after 1, #, -3.5 the last value is values[2].
        r.values.push_back(item == "#" ? 0 : std::stod(item));
        at = next;
    }
    return r;
}

TEST(ConvertObservation, ValuesMissingMarksAndRefusals)
{
    ConvertRun ok = convert({"1", "#", "-3.5"}, 3);
    // Must stop the test on failure: a refused row leaves the vectors empty, and the indexing
    // below would run past their end.
    ASSERT_TRUE(ok.ok) << ok.out;
    EXPECT_EQ(ok.missing, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(ok.values[0], 1);
    EXPECT_EQ(ok.values[2], -3.5);
    EXPECT_EQ(ok.out, "");

    struct Case {
        std::vector<std::string> items;
        int variables;
        std::string out;
    };
    // The number of items is compared before any of them is converted, too many as well as too
    // few. The 39 ones are all digits and fail only on the length limit of parse_real.
    const Case cases[] = {
        {{"1", "2"}, 3, "EXACTLY 3 VALUES NOW REQUIRED IN AN OBSERVATION\n"},
        {{"1", "2", "3", "4"}, 3, "EXACTLY 3 VALUES NOW REQUIRED IN AN OBSERVATION\n"},
        {{"1", "1-2", "+"}, 3, "ILLEGAL REAL VALUE 1-2\n"},  // only the first bad item is named
        {{"##", "1"}, 2, "ILLEGAL REAL VALUE ##\n"},
        {{std::string(39, '1'), "1"}, 2, "ILLEGAL REAL VALUE " + std::string(39, '1') + "\n"},
    };
    for (const Case& c : cases) {
        ConvertRun r = convert(c.items, c.variables);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.out, c.out);
    }
}

struct ObservationRun {
    bool failed = true;
    int count = -1;
    std::vector<std::string> rows;  // "v1 v2 ..." with # for missing
    std::string out;
};

// Reads the observations of `variables` variables from a file with the given
// content or, when content is empty, from the keyboard with the given keys.
ObservationRun read_all(int variables, const std::string& content, const std::string& keys = "",
                        bool echo = false)
{
    ScratchDir dir;
    std::string path = dir.write("obs.dat", content);
    bool from_file = !content.empty();
    ChildRun run = run_in_child(keys, [&]() {
        TestStorage storage;
        if (!storage.reserved) return std::string("no storage");
        TextInput in;
        int error = 0;
        if (from_file && !text_input_open(in, path, error)) return std::string("open failed");
        RowSource source{
            from_file ? &in : nullptr, "OBS.DAT", echo, storage.work.reader.recall_lines, {}};
        DataMatrix& data = storage.data;
        // read_observations measures each row against this count and does not set it, so it has to
        // be in place before the call.
        data.variable_count = variables;
        bool failed = read_observations(source, data, storage.work.reader);
        // A result such as "K2\n1.000000 2.000000\n3.000000 #" stands for success, two
        // observations and their rows. A failed run sends its count but no rows.
        std::string result =
            std::string(failed ? "F" : "K") + std::to_string(data.observation_count);
        for (int o = 1; o <= data.observation_count && !failed; ++o) {
            result += "\n";
            for (int v = 1; v <= variables; ++v) {
                if (v > 1) result += " ";
                result += data_missing(data, v, o) ? "#" : std::to_string(data_value(data, v, o));
            }
        }
        return result;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    ObservationRun r;
    r.out = run.out;
    r.failed = run.result.empty() || run.result[0] != 'K';
    std::size_t at = run.result.find('\n');
    // The piece taken may include the line feed and a little more, but atoi stops there:
    // "K12\n..." gives 12. Without any result the count stays -1.
    if (!run.result.empty()) r.count = std::atoi(run.result.substr(1, at).c_str());
    while (at != std::string::npos) {
        std::size_t next = run.result.find('\n', at + 1);
        r.rows.push_back(
            run.result.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return r;
}

// The second value is twice the first, so a lost, repeated or misplaced row shows in the numbers:
// numbered_rows(2) gives "1 2\n2 4\n".
std::string numbered_rows(int count, int first = 1)
{
    std::string rows;
    for (int i = first; i < first + count; ++i)
        rows += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    return rows;
}

TEST(ReadObservations, FromFile)
{
    // Covers a missing mark, commas, a comment behind the values, and & joining "7 8" and "9" into
    // one observation. The row after END must not be counted.
    ObservationRun r = read_all(3, "1 # 3\n4,5,6 ! c\n7 8 &\n9\nEND\n10 11 12\n");
    EXPECT_FALSE(r.failed) << r.out;
    EXPECT_EQ(r.count, 3);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0], "1.000000 # 3.000000");
    EXPECT_EQ(r.rows[2], "7.000000 8.000000 9.000000");
    EXPECT_EQ(r.out, "");

    // END at once gives no observations.
    ObservationRun none = read_all(2, "! names were typed\nEND\n");
    EXPECT_FALSE(none.failed);
    EXPECT_EQ(none.count, 0);
}

TEST(ReadObservations, DotAfterEveryFifthWithoutEcho)
{
    ObservationRun twelve = read_all(2, numbered_rows(12));
    EXPECT_FALSE(twelve.failed);
    EXPECT_EQ(twelve.count, 12);
    EXPECT_EQ(twelve.out, "..");

    ObservationRun echoed = read_all(2, numbered_rows(5), "", true);
    EXPECT_EQ(echoed.count, 5);
    EXPECT_EQ(echoed.out.find('.'), std::string::npos);  // the echo replaces the dots
    EXPECT_NE(echoed.out.find("OBSERV005> 5 10\n"), std::string::npos) << echoed.out;
}

TEST(ReadObservations, CapacityOfAFile)
{
    // There is no END here: the end of the file closes the data as well, and the full 80 are
    // accepted.
    ObservationRun eighty = read_all(2, numbered_rows(80));
    EXPECT_FALSE(eighty.failed);
    EXPECT_EQ(eighty.count, 80);
    EXPECT_EQ(eighty.rows.back(), "80.000000 160.000000");

    // The refusal comes once the eighty-first row is stored, so the END behind it is not reached.
    ObservationRun more = read_all(2, numbered_rows(81) + "END\n");
    EXPECT_TRUE(more.failed);
    // One dot for every five observations, 80 / 5 = 16; the eighty-first adds none.
    std::string dots(16, '.');
    EXPECT_EQ(more.out,
              dots + "ERROR IN FILE OBS.DAT\n<BEL>CAPACITY EXCEEDED: MAXIMUM 80 OBSERVERVATIONS\n");
}

TEST(ReadObservations, FileErrorsAndTheirLines)
{
    struct Case {
        std::string content;
        std::string out;
    };
    // ERROR IN FILE is expected from the character check and the splitting, not from the
    // conversion. "3-" holds only allowed characters, so it gets as far as parse_real. The & in
    // the last case promises a further line that the file does not have.
    const Case cases[] = {
        {"1 2 3\n1e5 2 3\n", "ERROR IN FILE OBS.DAT\nILLEGAL CHARACTER E\n<BEL>"},
        {"1 2\n", "EXACTLY 3 VALUES NOW REQUIRED IN AN OBSERVATION\n<BEL>"},
        {"1 2 3-\n", "ILLEGAL REAL VALUE 3-\n<BEL>"},
        {"1 2 " + std::string(39, '1') + "\n",
         "ILLEGAL REAL VALUE " + std::string(39, '1') + "\n<BEL>"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n",
         "ERROR IN FILE OBS.DAT\nCAPACITY EXCEEDED: OVER 20 ITEMS ON A ROW\n<BEL>"},
        {"1 2 3 &\n", "PREMATURE END OF FILE OBS.DAT\n<BEL>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ObservationRun r = read_all(3, c.content);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(ReadObservations, KeyboardAsksTheSameObservationAgain)
{
    // The first two rows are refused, one for its count and one for its letter. The x is reported
    // as X because typed rows are raised to capitals before the check, which is also why "end" is
    // understood.
    ObservationRun r = read_all(2, "", "1 2 3\n1 x\n1 2\n3 #\nend\n");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.rows, (std::vector<std::string>{"1.000000 2.000000", "3.000000 #"}));
    EXPECT_EQ(r.out.find("ERROR IN FILE"), std::string::npos);
    std::size_t exactly = r.out.find("EXACTLY 2 VALUES NOW REQUIRED IN AN OBSERVATION\n<BEL>");
    std::size_t illegal = r.out.find("ILLEGAL CHARACTER X\n<BEL>");
    EXPECT_NE(exactly, std::string::npos) << r.out;
    EXPECT_LT(exactly, illegal);
    EXPECT_NE(illegal, std::string::npos);
    // The refused rows were asked again under the first observation's number.
    EXPECT_EQ(r.out.find("OBSERV002> "), r.out.find("OBSERV002> 3 #"));
}

TEST(ReadObservations, KeyboardBeyondTheCapacityWaitsForEnd)
{
    // After the 81 rows two more are typed at the notice. "# 1 2" has a value too many, but rows
    // typed there are not checked, so it draws no message of its own.
    std::string keys = numbered_rows(81) + "5 5\n# 1 2\nEND\n";
    ObservationRun r = read_all(2, "", keys);
    EXPECT_FALSE(r.failed) << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
    EXPECT_EQ(r.count, MAX_OBSERVATIONS);
    ASSERT_EQ(r.rows.size(), 80u);
    EXPECT_EQ(r.rows.back(), "80.000000 160.000000");
    const std::string notice = "<BEL>CAPACITY EXCEEDED: MAXIMUM 80 OBSERVERVATIONS\nTYPE END\n";
    std::size_t first = r.out.find(notice);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(r.out.find("OBSERV081> 81 162"), first);
    // Each row after the notice only brings the notice again, under the same number.
    std::size_t second = r.out.find(notice, first + 1);
    std::size_t third = r.out.find(notice, second + 1);
    EXPECT_NE(second, std::string::npos);
    EXPECT_NE(third, std::string::npos);
    // Three notices in all: one on reaching the limit and one after each of the two extra rows.
    // END adds none.
    EXPECT_EQ(r.out.find(notice, third + 1), std::string::npos);
    EXPECT_EQ(r.out.find("OBSERV082"), std::string::npos);
    EXPECT_EQ(r.out.find("ERROR IN FILE"), std::string::npos);
}

struct CompleteRun {
    bool ok = false;
    std::string out;
};

// Sets the missing flags straight in the matrix and no values, since the check looks at flags
// only. The given rows count from 0, the matrix from 1, hence the subtractions.
CompleteRun complete(const std::vector<std::vector<bool>>& missing_rows)
{
    ChildRun run = run_in_child("", [&]() {
        TestStorage storage;
        DataMatrix& data = storage.data;
        // An empty list has no first row to take the width from, so two variables are assumed.
        data.variable_count = missing_rows.empty() ? 2 : static_cast<int>(missing_rows[0].size());
        data.observation_count = static_cast<int>(missing_rows.size());
        for (int o = 1; o <= data.observation_count; ++o) {
            for (int v = 1; v <= data.variable_count; ++v) {
                data_missing(data, v, o) =
                    missing_rows[static_cast<std::size_t>(o - 1)][static_cast<std::size_t>(v - 1)];
            }
        }
        // A flag beyond the data set is never looked at.
        data_missing(data, data.variable_count + 1, 1) = true;
        return std::string(check_complete_observations(data) ? "ok" : "refused");
    });
    return {run.result == "ok", run.out};
}

TEST(CheckCompleteObservations, AtLeastThree)
{
    CompleteRun none = complete({});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.out, "<BEL>ONLY 0 COMPLETE OBSERVATIONS, NO ANALYSIS\n");

    // Rows 1 and 4 are whole, one short of what is needed.
    CompleteRun two = complete({{false, false}, {true, false}, {false, true}, {false, false}});
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.out, "<BEL>ONLY 2 COMPLETE OBSERVATIONS, NO ANALYSIS\n");

    // Rows 2, 4 and 6 are whole, the smallest number accepted, and they need not follow one
    // another.
    CompleteRun three = complete({{true, true},
                                  {false, false},
                                  {true, false},
                                  {false, false},
                                  {false, true},
                                  {false, false},
                                  {true, true}});
    EXPECT_TRUE(three.ok);
    EXPECT_EQ(three.out, "");
}

}  // namespace
