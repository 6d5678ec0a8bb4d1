/*
 * Drives the logical-row reader through scripted files and scripted keys and compares rows, flags,
 * header comment, screen output and recall lines with expected values. Each reading runs inside
 * run_in_child, where a lambda packs what it read into one tagged text line per item; decode
 * unpacks that text in the test process. The file tests go through read_file_rows, many of them as
 * tables of cases, and the keyboard tests through read_keyboard_rows. Within one reading the
 * header and the recall array outlive the single row, so effects that carry over from row to row
 * can be checked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_input.h"
#include "data/data_test_support.h"

namespace {

// The name put into RowSource for messages. It differs from the path of the scratch file, so the
// expected "ERROR IN FILE DATA.DAT" does not depend on where the file was written.
const std::string FILE_NAME = "DATA.DAT";

struct Reading {
    std::vector<std::string> rows;
    // Both flags stay false when the reading stopped because the requested number of rows was
    // reached.
    bool end_of_data = false;
    bool failed = false;
    std::string header;
    std::string out;
};

// Serialised as one line per item: "R" row, "H" header, "E" end, "F" failed.
Reading decode(const ChildRun& run)
{
    Reading reading;
    reading.out = run.out;
    std::size_t at = 0;
    while (at < run.result.size()) {
        std::size_t end = run.result.find('\n', at);
        std::string line = run.result.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // Items with another tag fall through all four tests; the "C" recall items of the keyboard
        // runs are skipped this way and picked up by read_keyboard_rows itself.
        if (line[0] == 'R') reading.rows.push_back(line.substr(1));
        if (line[0] == 'H') reading.header = line.substr(1);
        if (line[0] == 'E') reading.end_of_data = true;
        if (line[0] == 'F') reading.failed = true;
    }
    return reading;
}

// Reads up to max_rows rows of the file with the given content, as the data
// reader does, with the observation numbers counting from 1.
Reading read_file_rows(const std::string& content, bool observation_mode, int max_rows,
                       bool echo = false)
{
    ScratchDir dir;
    std::string path = dir.write("data.dat", content);
    ChildRun run = run_in_child("", [&]() {
        TextInput in;
        int error = 0;
        if (!text_input_open(in, path, error)) return std::string("open failed");
        // One entry more than RECALL_LINES because read_data_row raises its line counter before
        // using it as an index, so the first line of a row is entry 1.
        std::string recall[RECALL_LINES + 1];
        RowSource source{&in, FILE_NAME, echo, recall, {}};
        // Declared outside the loop because the reader fills the header only while it is empty; a
        // "!!" line met in a later call must see what an earlier one stored.
        std::string header;
        std::string result;
        for (int n = 1; n <= max_rows; ++n) {
            DataRow row = read_data_row(source, observation_mode, n, header);
            if (row.failed) {
                result += "F\n";
                break;
            }
            if (row.end_of_data) {
                result += "E\n";
                break;
            }
            result += "R" + row.text + "\n";
        }
        // Written after the loop and so also when the reading failed or met the end of the data;
        // the rows read before that are kept as well.
        result += "H" + header + "\n";
        return result;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    return decode(run);
}

// Reads one row at the keyboard from the scripted keys; the recall lines are
// handed back after the row.
struct KeyboardReading {
    Reading reading;
    std::vector<std::string> recall;  // [1..RECALL_LINES]
};

KeyboardReading read_keyboard_rows(const std::string& keys, bool observation_mode, int rows,
                                   int observation_number = 1)
{
    ChildRun run = run_in_child(keys, [&]() {
        std::string recall[RECALL_LINES + 1];
        RowSource source{nullptr, "", false, recall, {}};
        std::string header;
        std::string result;
        for (int i = 0; i < rows; ++i) {
            DataRow row = read_data_row(source, observation_mode, observation_number, header);
            // No test of row.failed is needed here: without a file a refused line restarts the
            // row, and the premature end is checked for files only.
            if (row.end_of_data)
                result += "E\n";
            else
                result += "R" + row.text + "\n";
        }
        result += "H" + header + "\n";
        // The recall lines follow the "H" item, so even the first "C" has a line end before it,
        // which the search for "\nC" below depends on.
        for (int k = 1; k <= RECALL_LINES; ++k) result += "C" + recall[k] + "\n";
        return result;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    KeyboardReading kr;
    kr.reading = decode(run);
    std::size_t at = 0;
    while ((at = run.result.find("\nC", at)) != std::string::npos) {
        std::size_t end = run.result.find('\n', at + 2);
        kr.recall.push_back(run.result.substr(at + 2, end - at - 2));
        // Stops on the line end itself, not behind it, because that character is also the start of
        // the next "\nC".
        at = end;
    }
    kr.recall.insert(kr.recall.begin(), std::string());  // index 0 unused
    return kr;
}

TEST(TextHelpers, TrimRightAndUpperCase)
{
    struct Case {
        std::string text, trimmed, upper;
    };
    // Trimming removes every code up to 32, hence tab, carriage return and code 1 alike. Code 255
    // survives because the comparison is made on unsigned char; as a signed char it would be -1
    // and count as below a blank. The three national letters map 134 to 143, 132 to 142 and 148 to
    // 153.
    const Case cases[] = {
        {"x1, x2  ", "x1, x2", "X1, X2  "},
        {"a\t\r\x01", "a", "A\t\r\x01"},
        {"  ", "", "  "},
        {"", "", ""},
        // a-ring, a-diaeresis, o-diaeresis become capitals; e-acute and u-diaeresis stay.
        {"\x86\x84\x94\x82\x81 z", "\x86\x84\x94\x82\x81 z", "\x8F\x8E\x99\x82\x81 Z"},
        {"\xFF", "\xFF", "\xFF"},  // code 255 is above a blank and is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_right(c.text), c.trimmed) << c.text;
        EXPECT_EQ(upper_case_text(c.text), c.upper) << c.text;
    }
}

TEST(TextHelpers, ControlCharactersAreShownInCaretForm)
{
    // The caret letter is the code plus 64: tab is 9, giving 73, "I".
    EXPECT_EQ(displayable_text("1\t2"), "1^I2");
    // Escape is 27 and gives 91, "[", so the first bracket stands for the escape and the second is
    // the text's own. Code 127 has its own form, "^?".
    EXPECT_EQ(displayable_text("\x1b[2J\x7f"), "^[[2J^?");
    EXPECT_EQ(displayable_text("\x8E ok"), "\x8E ok");
}

struct FileCase {
    const char* what;
    std::string content;
    bool observation_mode;
    std::vector<std::string> rows;
    bool end_of_data;
    bool failed;
    std::string out;  // the whole screen output
};

void check_file_cases(const std::vector<FileCase>& cases)
{
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // In name mode the end of the file is a failure, so no more rows are asked for than
        // expected, but at least one so that the failing cases read at all. In observation mode
        // the limit of 10 lies above every case's row count, and the end of the data or a refusal
        // stops the loop.
        Reading r =
            read_file_rows(c.content, c.observation_mode,
                           c.observation_mode ? 10 : std::max(1, static_cast<int>(c.rows.size())));
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.end_of_data, c.end_of_data);
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(ReadDataRowFromFile, CommentsEndLinesAndContinuations)
{
    // Observation cases without an end word still report end_of_data, since a file that runs out
    // with no continuation pending ends the data. In "LOPPU END" the words first occur at 1 and 7;
    // the larger position counts, text stands before it, and the line is a row. For "  &" the mark
    // is at 3, not 1, so the blanks before it are trimmed to nothing and a comma is still added:
    // "1," + "," + "2" gives "1,,2".
    check_file_cases({
        {"comment lines and a trailing comment",
         "! header\n\n   \nx1, x2 ! names\n",
         false,
         {"X1, X2"},
         false,
         false,
         ""},
        {"the word further right must start the line",
         "LOPPU END\n",
         true,
         {"LOPPU END"},
         true,
         false,
         ""},
        {"END END ends the data", "END END\n1 2\n", true, {}, true, false, ""},
        {"END after blanks and a tab", "  \tEND\n1 2\n", true, {}, true, false, ""},
        {"LOPPU followed by anything", "1 2\nLOPPUX 3\n4 5\n", true, {"1 2"}, true, false, ""},
        {"lower-case end", "1 2\nend\n", true, {"1 2"}, true, false, ""},
        {"values followed by END are a row", "1 2 END\n", true, {"1 2 END"}, true, false, ""},
        {"END in name mode is a row", "END\n", false, {"END"}, false, false, ""},
        {"a continued row gets a comma",
         "1.5 2.5 &\n3.5\n",
         true,
         {"1.5 2.5,3.5"},
         true,
         false,
         ""},
        {"all three marks; a lone mark adds nothing",
         "1 *\n\\\n&\n2 \\\n3\n",
         true,
         {"1,2,3"},
         true,
         false,
         ""},
        {"a mark after blanks is not alone", "1 &\n  &\n2\n", true, {"1,,2"}, true, false, ""},
        {"comments and empty lines inside a continued row",
         "1 &\n! note\n!\n\n2 ! two\n",
         true,
         {"1,2"},
         true,
         false,
         ""},
        {"END after a mark drops the continued row", "1 &\nEND\n3\n", true, {}, true, false, ""},
        {"a last line without a line end", "1 2\n3 4", true, {"1 2", "3 4"}, true, false, ""},
        {"CR LF line ends", "x1 x2\r\n", false, {"X1 X2"}, false, false, ""},
        {"CR LF in observations", "1 2\r\n\r\n3 4\r\n", true, {"1 2", "3 4"}, true, false, ""},
        {"national letters are upper-cased",
         "\x86\x84\x94 x\n",
         false,
         {"\x8F\x8E\x99 X"},
         false,
         false,
         ""},
    });
}

TEST(ReadDataRowFromFile, RefusedLinesStopTheReading)
{
    const std::string mark_message = "MISPLACED CONTINUATION MARK (& or * or \\)\n";
    // A mark must be the last character of the trimmed line. In "1 * 2 &" the star at 3 is left of
    // the ampersand at 7, so 3 is compared with the length 7 and the line is refused. An end of
    // file with a mark pending is a failure even in observation mode, and comment lines do not
    // clear the pending mark.
    check_file_cases({
        {"a mark before more text",
         "1 & 2\n",
         true,
         {},
         false,
         true,
         "ERROR IN FILE DATA.DAT\n<BEL>" + mark_message},
        {"the first mark counts: a star inside, an ampersand last",
         "1 * 2 &\n3\n",
         true,
         {},
         false,
         true,
         "ERROR IN FILE DATA.DAT\n<BEL>" + mark_message},
        {"the end of the file after a mark",
         "1 2\n3 &\n! comment\n",
         true,
         {"1 2"},
         false,
         true,
         "PREMATURE END OF FILE DATA.DAT\n<BEL>"},
        {"a names row that never comes",
         "! only a comment\n\n",
         false,
         {},
         false,
         true,
         "PREMATURE END OF FILE DATA.DAT (MAY BE EMPTY)\n<BEL>"},
        {"an empty file",
         "",
         false,
         {},
         false,
         true,
         "PREMATURE END OF FILE DATA.DAT (MAY BE EMPTY)\n<BEL>"},
    });
}

TEST(ReadDataRowFromFile, LineAndRowLimits)
{
    const std::string too_long =
        "<BEL>ERROR IN FILE DATA.DAT\nA ROW MUST NOT EXCEED 126 CHARACTERS, APPLY CONTINUATION "
        "MARK (& or * or \\)\n";
    // The bell comes last here but first in too_long; the expected texts fix the order of the
    // reader's output calls for each refusal.
    const std::string row_too_long =
        "ERROR IN FILE DATA.DAT\nTHE COMBINED ROW EXCEEDS 1023 CHARACTERS\n<BEL>";
    // Ten lines that add 102 characters each ("1...1,"), then the last part.
    std::string ten_lines;
    for (int i = 0; i < 10; ++i) ten_lines += std::string(101, '1') + " &\n";
    // The length test looks at the raw line, before blanks are trimmed or comments dropped, so "1"
    // with 126 blanks counts as 127 and is refused.
    check_file_cases({
        {"126 characters",
         std::string(126, '1') + "\n",
         true,
         {std::string(126, '1')},
         true,
         false,
         ""},
        {"127 characters", std::string(127, '1') + "\n", true, {}, false, true, too_long},
        {"trailing blanks count",
         "1" + std::string(126, ' ') + "\n",
         true,
         {},
         false,
         true,
         too_long},
        {"a line far beyond a text's length",
         std::string(400, '2') + "\n1\n",
         true,
         {},
         false,
         true,
         too_long},
        {"a comment line counts too",
         "!" + std::string(130, 'c') + "\n",
         true,
         {},
         false,
         true,
         too_long},
    });
    // Ten parts of 102 make 1020 characters, and "123" fills the row to exactly 1023.
    Reading ok = read_file_rows(ten_lines + "123\n", true, 1);
    ASSERT_EQ(ok.rows.size(), 1u) << ok.out;
    EXPECT_EQ(ok.rows[0].size(), static_cast<std::size_t>(MAX_ROW_LENGTH));
    EXPECT_EQ(ok.out, "");
    // One digit more makes 1024, the first length that is refused.
    Reading refused = read_file_rows(ten_lines + "1234\n", true, 1);
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(refused.rows.empty());
    EXPECT_EQ(refused.out, row_too_long);
}

TEST(ReadDataRowFromFile, HeaderComment)
{
    struct Case {
        const char* what;
        std::string content;
        bool observation_mode;
        std::string header;
    };
    // The header is taken from the raw line before trimming and upper-casing, which is why blanks
    // and small letters survive. In the UTF-8 case the euro sign and the last letter reach the
    // reader as question marks, and the list kept beside the line turns them back while the real
    // "?" between them stays.
    const Case cases[] = {
        {"kept as read, lower case and trailing blanks", "!! Lower Case  \n!!second\nx\n", false,
         " Lower Case  "},
        {"a bare !! leaves it empty for a later one", "!!\n!!later\nx\n", false, "later"},
        // Kept as written, in UTF-8: a code-page-437 file's letters, and every
        // character of a UTF-8 file, also those code page 437 lacks.
        {"national letters of a code-page-437 file", "!!\x86\x84\x94\nx\n", false,
         "\xC3\xA5\xC3\xA4\xC3\xB6"},
        {"a UTF-8 file's characters", "!! Preis 5 \xE2\x82\xAC f\xC3\xBCr \xC3\x96l? \xC5\x82\nx\n",
         false, " Preis 5 \xE2\x82\xAC f\xC3\xBCr \xC3\x96l? \xC5\x82"},
        {"only at the very start of a line", " !!no\nx\n", false, ""},
        {"a plain comment among observations", "!!not a header\n1 2\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r = read_file_rows(c.content, c.observation_mode, 1);
        EXPECT_EQ(r.header, c.header);
        EXPECT_EQ(r.rows.size(), 1u);
    }
}

TEST(ReadDataRowFromFile, EchoWritesPromptsAndLines)
{
    Reading r = read_file_rows("1 &\n2\n! c\n3 4\x1b[2J\n", true, 5, true);
    // The row keeps the escape character itself; only the echo shows it in caret form.
    EXPECT_EQ(r.rows, (std::vector<std::string>{"1,2", "3 4\x1b[2J"}));
    // A pending continuation replaces the nine characters of "OBSERV001" by nine blanks, while a
    // comment line outside a continued row gets the numbered prompt again. Five rows are asked
    // for, but no third prompt appears because the end of the file is tested before the prompt is
    // written.
    EXPECT_EQ(r.out, "OBSERV001> 1 &\n"
                     "         > 2\n"
                     "OBSERV002> ! c\n"
                     "OBSERV002> 3 4^[[2J\n");
    Reading names = read_file_rows("x &\ny\n", false, 1, true);
    EXPECT_EQ(names.out, "VARIABLES> x &\n         > y\n");
}

TEST(ReadDataRowFromKeyboard, PromptHelpAndRestart)
{
    KeyboardReading kr = read_keyboard_rows("1 &\n?\n4 5\n", true, 1, 7);
    // The help request discards the "1," already collected; otherwise the row would be "1,4 5".
    EXPECT_EQ(kr.reading.rows, std::vector<std::string>{"4 5"});
    const std::string& out = kr.reading.out;
    std::size_t first = out.find("OBSERV007> ");
    std::size_t continued = out.find("         > ");
    std::size_t help =
        out.find("Give the observation, separate its items by blanks or commas, e.g.");
    std::size_t box =
        out.find("To start the analysis \xB3 write END \xB3 after entering your last observation.");
    std::size_t again = out.find("OBSERV007> ", first + 1);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_LT(first, continued);
    EXPECT_LT(continued, help);
    EXPECT_LT(help, box);
    EXPECT_LT(box, again);

    KeyboardReading names = read_keyboard_rows("?\nx1 x2\n", false, 1);
    EXPECT_EQ(names.reading.rows, std::vector<std::string>{"X1 X2"});
    EXPECT_NE(names.reading.out.find("Give the variable names separated by blanks or commas, e.g."),
              std::string::npos);
    EXPECT_NE(names.reading.out.find("VARIABLES> "), std::string::npos);
}

TEST(ReadDataRowFromKeyboard, ErrorsRestartTheRowWithoutFileLine)
{
    KeyboardReading mark = read_keyboard_rows("1 &\n1 * 2 &\n3 4\n", true, 1);
    EXPECT_EQ(mark.reading.rows, std::vector<std::string>{"3 4"});
    // The bell stands directly before the message because the file line, written between the two
    // for some refusals and before them for others, is left out at the keyboard.
    EXPECT_NE(mark.reading.out.find("<BEL>MISPLACED CONTINUATION MARK (& or * or \\)\n"),
              std::string::npos);
    EXPECT_EQ(mark.reading.out.find("ERROR IN FILE"), std::string::npos);

    std::string keys;
    // Each line adds 60 digits and a comma. Sixteen lines make 976 characters, the seventeenth
    // would make 1037, so it is refused and the row starts anew with "5 6".
    for (int i = 0; i < 17; ++i) keys += std::string(60, '1') + " &\n";
    keys += "5 6\n";
    KeyboardReading row = read_keyboard_rows(keys, true, 1);
    EXPECT_EQ(row.reading.rows, std::vector<std::string>{"5 6"});
    EXPECT_NE(row.reading.out.find("THE COMBINED ROW EXCEEDS 1023 CHARACTERS\n<BEL>"),
              std::string::npos);
    EXPECT_EQ(row.reading.out.find("ERROR IN FILE"), std::string::npos);

    // The end word works in small letters, after blanks and inside a continued row, whose
    // collected part is dropped.
    KeyboardReading end = read_keyboard_rows("1 &\n  end\n", true, 1);
    EXPECT_TRUE(end.reading.end_of_data);
    EXPECT_TRUE(end.reading.rows.empty());
}

TEST(ReadDataRowFromKeyboard, RecallLines)
{
    // The k-th line of a row is kept as recall line k; "?" is not kept.
    KeyboardReading kr = read_keyboard_rows("a1 &\n?\nb2 &\n! c\nc3\n", false, 1);
    EXPECT_EQ(kr.reading.rows, std::vector<std::string>{"B2,C3"});
    ASSERT_EQ(kr.recall.size(), static_cast<std::size_t>(RECALL_LINES + 1));
    // Recall lines hold the answer as typed, with small letters and mark, not the upper-cased text
    // of the row.
    EXPECT_EQ(kr.recall[1], "b2 &");
    EXPECT_EQ(kr.recall[2], "! c");
    EXPECT_EQ(kr.recall[3], "c3");

    // Cursor-Up at each line of the next row offers the same line of the last one.
    KeyboardReading up = read_keyboard_rows("x &\ny\n\x1b[A\n\x1b[A\n", false, 2);
    // This works because the array belongs to the caller and survives the first row, while the
    // line counter starts again at 1 with each call.
    EXPECT_EQ(up.reading.rows, (std::vector<std::string>{"X,Y", "X,Y"}));

    // Lines after the tenth share recall line 10.
    std::string keys;
    for (int i = 1; i <= 11; ++i) keys += std::to_string(i) + " &\n";
    keys += "12\n";
    KeyboardReading many = read_keyboard_rows(keys, true, 1);
    ASSERT_EQ(many.reading.rows.size(), 1u);
    EXPECT_EQ(many.recall[9], "9 &");
    EXPECT_EQ(many.recall[10], "12");
}

}  // namespace
