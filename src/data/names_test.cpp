/*
 * Tests how a row of variable names is split, checked and read. Code that writes on the screen
 * runs through run_in_child: the body packs its results into one string, a helper unpacks it, and
 * the test compares verdict, data and exact screen text. Message wording, line order and the <BEL>
 * marks are therefore all part of what is tested. The early tests take the checks one by one; the
 * ReadNameRow tests run them together, from a file and from the keyboard.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_input.h"
#include "data/data_test_support.h"

namespace {

// Runs one check in a child (the checks write their messages on the screen)
// and hands back whether it passed.
struct CheckRun {
    bool ok = false;
    std::string out;
};

// The child hands back text, so the verdict travels as a word and becomes a bool again here. Any
// result but "ok" counts as refused; a non-zero child status is reported separately.
CheckRun run_check(const std::function<bool()>& check)
{
    ChildRun run = run_in_child("", [&]() { return std::string(check() ? "ok" : "refused"); });
    EXPECT_EQ(run.status, 0) << run.out;
    return {run.result == "ok", run.out};
}

// The verdict comes back on the first line and the items follow one to a line, as in "ok\nX1\nX2".
// This relies on no tested item holding a line feed. A refused row gives an empty list.
std::vector<std::string> split(std::string_view row, bool& ok, std::string& out)
{
    std::vector<std::string> items;
    ChildRun run = run_in_child("", [&]() {
        std::string table[MAX_VARIABLES + 1];
        int count = -1;
        bool accepted = split_items(row, table, count);
        std::string result = accepted ? "ok" : "refused";
        for (int i = 1; i <= count && accepted; ++i) result += "\n" + table[i];
        return result;
    });
    out = run.out;
    std::size_t at = run.result.find('\n');
    ok = run.result.substr(0, at) == "ok";
    // For "ok\nA\nB" at starts at 2. The first pass finds next at 4 and takes one character, "A";
    // the second finds no line feed, takes the rest, "B", and ends the loop.
    while (at != std::string::npos) {
        std::size_t next = run.result.find('\n', at + 1);
        items.push_back(
            run.result.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return items;
}

std::string names_row(int count)
{
    std::string row;
    for (int i = 1; i <= count; ++i) row += "V" + std::to_string(i) + " ";
    return row;
}

TEST(SplitItems, SeparatorsAndCapacity)
{
    struct Case {
        std::string row;
        bool ok;
        std::vector<std::string> items;
        std::string out;
    };
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back("V" + std::to_string(i));
    // Separators in a run or at either end make no empty items, so "," is an accepted row with
    // none. One after the twentieth item is still within the capacity; a twenty-first item is not.
    const std::vector<Case> cases = {
        {"X1,X2 X3", true, {"X1", "X2", "X3"}, ""},
        {"  ,, A ,B,,", true, {"A", "B"}, ""},
        {",", true, {}, ""},
        {"", true, {}, ""},
        {names_row(20) + ",", true, twenty, ""},
        {names_row(21), false, {}, "CAPACITY EXCEEDED: OVER 20 ITEMS ON A ROW\n"},
        {"1.5 -2,#", true, {"1.5", "-2", "#"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        bool ok = false;
        std::string out;
        std::vector<std::string> items = split(c.row, ok, out);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(items, c.items);
        }
        EXPECT_EQ(out, c.out);
    }
}

TEST(SplitItems, LongItemsKeepTheirFirst255Characters)
{
    bool ok = false;
    std::string out;
    // What lies past 255 characters is dropped and must not spill into an item of its own: "8" is
    // still the second item.
    std::vector<std::string> items = split(std::string(300, '7') + " 8", ok, out);
    ASSERT_TRUE(ok);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::string(255, '7'));
    EXPECT_EQ(items[1], "8");
}

TEST(CheckRowCharacters, NameAndObservationRules)
{
    struct Case {
        std::string row;
        bool observation_mode;
        std::string out;  // empty: accepted
    };
    const std::string no_letter = "VARIABLE NAME(S) MISSING, AT LEAST ONE LETTER REQUIRED\n";
    // In name mode one letter anywhere is enough, and other items may be plain digits. In
    // observation mode letters are refused, even the E of an exponent.
    const Case cases[] = {
        {"X1,X2 X3", false, ""},
        {"\x8E\x8F\x99 Z9", false, ""},
        {"1 2 A3", false, ""},
        {"1 2 3", false, no_letter},
        {",", false, no_letter},
        {"1 / 2", false, no_letter},  // the letter test comes first
        {"A/B", false, "ILLEGAL CHARACTER /\n"},
        {"A;B", false, "ILLEGAL CHARACTER ;\n"},
        {"A\tB", false, "ILLEGAL CHARACTER ^I\n"},
        {"A-B", false, "ILLEGAL CHARACTER -\n"},
        {"\x82T\x81", false, "ILLEGAL CHARACTER \x82\n"},  // e-acute is not a letter of names
        {"1.5 -2 +3 # ,4", true, ""},
        {"1E5 2 3", true, "ILLEGAL CHARACTER E\n"},
        {"1 2 x", true, "ILLEGAL CHARACTER x\n"},
        {"1;2", true, "ILLEGAL CHARACTER ;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CheckRun run = run_check([&]() { return check_row_characters(c.row, c.observation_mode); });
        EXPECT_EQ(run.ok, c.out.empty());
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(NameChecks, LengthsDuplicatesAndReservedNames)
{
    struct Case {
        std::vector<std::string> items;
        std::string out;  // empty: accepted
    };
    // For A, B, B, A the message must name A: the earliest name that has a repeat counts, not the
    // repeat met first. Any name starting with REGRESSED or RESIDUAL is refused, while END, LOPPU
    // and N are refused only as whole names, so ENDS and NN pass.
    const Case cases[] = {
        {{"ABCDEFGHIJ", "X"}, ""},
        {{"X", "ABCDEFGHIJK"}, "OVER 10 CHARACTERS IN ABCDEFGHIJK\n"},
        {{"X", "Y", "X"}, "DUPLICATE NAME X\n"},
        {{"A", "B", "B", "A"}, "DUPLICATE NAME A\n"},
        {{"N"}, "Name N is reserved\n"},
        {{"END"}, "Name END is reserved\n"},
        {{"LOPPU"}, "Name LOPPU is reserved\n"},
        {{"X", "N", "LOPPU"},
         "Name LOPPU is reserved\n"},  // exact names in the order END, LOPPU, N
        {{"RESIDUALS"}, "Name RESIDUALS is reserved\n"},
        {{"REGRESSED2", "RESIDUAL"}, "Name REGRESSED2 is reserved\n"},
        {{"RESIDUAL3", "N"}, "Name N is reserved\n"},  // exact names before prefixes
        {{"NN", "ENDS", "RESIDUA", "LOPPUX", "REGRESSE"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.front());
        CheckRun run = run_check([&]() {
            std::string items[MAX_VARIABLES + 1];
            std::string names[MAX_VARIABLES + 1];
            int count = static_cast<int>(c.items.size());
            for (int i = 1; i <= count; ++i) items[i] = c.items[static_cast<std::size_t>(i - 1)];
            // The order matters: names is empty until check_name_lengths fills it from items, and
            // the two later checks read names. The && stops at the first refusal, so each case
            // expects one message at most.
            return check_name_lengths(items, count, names) && check_duplicate_names(names, count) &&
                   check_reserved_names(names, count);
        });
        EXPECT_EQ(run.ok, c.out.empty());
        EXPECT_EQ(run.out, c.out);
    }
}

struct NameRowRun {
    bool failed = true;
    std::vector<std::string> names;
    std::string header;
    std::string out;
};

// read_name_row from a file with the given content, or from the keyboard
// (content empty) with the given keys.
NameRowRun read_names(const std::string& content, const std::string& keys = "")
{
    ScratchDir dir;
    std::string path = dir.write("names.dat", content);
    // Empty content means the keyboard, so a file of no bytes cannot be tested through this
    // helper.
    bool from_file = !content.empty();
    ChildRun run = run_in_child(keys, [&]() {
        TextInput in;
        int error = 0;
        if (from_file && !text_input_open(in, path, error)) return std::string("open failed");
        std::string recall[RECALL_LINES + 1];
        RowSource source{from_file ? &in : nullptr, "NAMES.DAT", false, recall, {}};
        // Old text, so that a header taken from the input can be told from one left unchanged.
        std::string header = "left from before";
        std::string names[MAX_VARIABLES + 1];
        std::string items[MAX_VARIABLES + 1];
        int count = 0;
        bool failed = read_name_row(source, header, names, count, items);
        // The first character is the verdict and the header follows it up to the line feed:
        // "KTyped header\nX1\nX2\nX3".
        std::string result = (failed ? "F" : "K") + header;
        for (int i = 1; i <= count && !failed; ++i) result += "\n" + names[i];
        return result;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    NameRowRun r;
    r.out = run.out;
    std::size_t at = run.result.find('\n');
    // Whatever does not start with K counts as failed, which takes in the text "open failed" as
    // well.
    r.failed = run.result.empty() || run.result[0] != 'K';
    r.header = run.result.substr(1, at == std::string::npos ? std::string::npos : at - 1);
    while (at != std::string::npos) {
        std::size_t next = run.result.find('\n', at + 1);
        r.names.push_back(
            run.result.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return r;
}

TEST(ReadNameRow, FromFile)
{
    // The !! line gives the header, trailing blank included, and the ! line is skipped. Letters
    // are raised to capitals, those above ASCII too, and & carries the row on to the next line.
    // The numbers after it must not be taken as names.
    NameRowRun ok =
        read_names("!!Stack loss data \n! names follow\nx1,x2 \x86l\x94 &\nY\n1 2 3 4\n");
    EXPECT_FALSE(ok.failed) << ok.out;
    EXPECT_EQ(ok.names, (std::vector<std::string>{"X1", "X2", "\x8FL\x99", "Y"}));
    EXPECT_EQ(ok.header, "Stack loss data ");
    EXPECT_EQ(ok.out, "");

    // The file line comes before the messages of the character check and the
    // splitting only; every refusal ends with the attention signal.
    struct Case {
        std::string content;
        std::string out;
    };
    const Case cases[] = {
        {"1 2 3\n",
         "ERROR IN FILE NAMES.DAT\nVARIABLE NAME(S) MISSING, AT LEAST ONE LETTER REQUIRED\n<BEL>"},
        {"X;Y\n", "ERROR IN FILE NAMES.DAT\nILLEGAL CHARACTER ;\n<BEL>"},
        {names_row(21) + "\n",
         "ERROR IN FILE NAMES.DAT\nCAPACITY EXCEEDED: OVER 20 ITEMS ON A ROW\n<BEL>"},
        {"X ABCDEFGHIJK\n", "OVER 10 CHARACTERS IN ABCDEFGHIJK\n<BEL>"},
        {"x X\n", "DUPLICATE NAME X\n<BEL>"},
        {"X END\n", "Name END is reserved\n<BEL>"},
        {"!! header only\n", "PREMATURE END OF FILE NAMES.DAT (MAY BE EMPTY)\n<BEL>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        NameRowRun r = read_names(c.content);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(ReadNameRow, KeyboardAsksAgainUntilTheRowIsValid)
{
    // Three rows are refused in turn: no letter, then "x x", then the reserved N. The header typed
    // after them is still taken, and the last row ends the asking.
    NameRowRun r = read_names("", "1 2\nx x\nn\n!!Typed header\nx1,x2 x3\n");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.names, (std::vector<std::string>{"X1", "X2", "X3"}));
    EXPECT_EQ(r.header, "Typed header");
    EXPECT_EQ(r.out.find("ERROR IN FILE"), std::string::npos);
    std::size_t letter =
        r.out.find("VARIABLE NAME(S) MISSING, AT LEAST ONE LETTER REQUIRED\n<BEL>");
    std::size_t duplicate = r.out.find("DUPLICATE NAME X\n<BEL>");
    std::size_t reserved = r.out.find("Name N is reserved\n<BEL>");
    EXPECT_NE(letter, std::string::npos) << r.out;
    // find gives npos, the largest size, for a missing text, so this chain and the last check
    // together prove all three messages present and in order.
    EXPECT_LT(letter, duplicate);
    EXPECT_LT(duplicate, reserved);
    EXPECT_NE(reserved, std::string::npos);
}

}  // namespace

// An illegal character is named as it shows: itself when it is visible, its
// code when it is not (a character code page 437 lacks, read as "?", and the
// no-break space), control characters in caret form.
TEST(IllegalCharacterName, AsItShows)
{
    struct Case {
        unsigned char c;
        char32_t stands_for;
        std::string name;
    };
    // The byte '?' is paired with several code points and is named "?" only with its own. With
    // 0x7F it is the other way round: the code point is a visible sign, yet the byte makes the
    // name "^?".
    const Case cases[] = {
        {'/', U'/', "/"},           {'E', U'E', "E"},
        {'?', U'?', "?"},           {0xAB, U'\u00BD', "\xAB"},  // the CP437 one-half sign
        {'?', U'\u20AC', "U+20AC"}, {'?', U'\U0001F600', "U+1F600"},
        {'?', U'\u0100', "U+0100"}, {0xFF, U'\u00A0', "U+00A0"},
        {'\r', U'\r', "^M"},        {0x7F, U'\u2302', "^?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(illegal_character_name(c.c, c.stands_for), c.name) << static_cast<int>(c.c);
    }
}
