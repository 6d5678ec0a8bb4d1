/*
 * Checks the editing rules, the sideways scrolling and the backspace echo without a terminal. A
 * script string is turned into keys, the keys are fed one by one to a fresh LineEditor, and the
 * record left behind is compared with a table row: text, cursor, recall text, signals, view
 * offset. The same scripts also run through a plain and a scrolling editor to show that the two
 * agree while the text fits. The echo tests skip the editor and call line_echo_update() directly,
 * and those with one-byte texts replay its bytes on a small model of a terminal line.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "platform/cp437.h"

namespace {

// Keys written as text: plain characters stand for themselves; {Name} is a
// named key, {cN} the ordinary code N and {sN} the extended key with scan N.
std::vector<Key> keys_of(const std::string& script)
{
    struct Named {
        const char* name;
        Key key;
    };
    // The names are matched exactly, capitals included, so {Up} is the recall key while a small u
    // followed by a hexadecimal digit is a character. In each pair the code comes first and the
    // scan second; an extended key has code 0, which is what makes feed() look at its scan.
    static const Named named[] = {
        {"Enter", {KEY_ENTER, 0}}, {"^C", {KEY_CTRL_C, 0}},    {"Bs", {KEY_BACKSPACE, 0}},
        {"Esc", {KEY_ESC, 0}},     {"Home", {0, SCAN_HOME}},   {"End", {0, SCAN_END}},
        {"Left", {0, SCAN_LEFT}},  {"Right", {0, SCAN_RIGHT}}, {"Up", {0, SCAN_UP}},
        {"Ins", {0, SCAN_INS}},    {"Del", {0, SCAN_DEL}},
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            // The cast keeps bytes above 127 positive. Where char is signed, a byte such as 0x80
            // would otherwise become a negative code and miss the printable range 32 to 254.
            keys.push_back(Key{static_cast<unsigned char>(script[i]), 0});
            continue;
        }
        std::size_t close = script.find('}', i);
        std::string token = script.substr(i + 1, close - i - 1);
        // Moving i to the closing brace lets the loop's own ++i go on with the character after it.
        // A script therefore has to close each brace it opens.
        i = close;
        // The digits after u are hexadecimal: {u142} gives character 0x142 with code 0. A field of
        // names types it, and a plain field treats the key as an extended one.
        if (token[0] == 'u' && token.size() > 1 && isxdigit(static_cast<unsigned char>(token[1]))) {
            // A character code page 437 lacks, as the key decoder gives it.
            keys.push_back(Key{0, SCAN_UNKNOWN,
                               static_cast<char32_t>(std::stoul(token.substr(1), nullptr, 16))});
        } else if (token[0] == 'c' && token.size() > 1 &&
                   isdigit(static_cast<unsigned char>(token[1]))) {
            // The number is decimal, so {c255} is code 255, which the editor refuses, and {c132}
            // is code 132, which it accepts.
            keys.push_back(Key{std::stoi(token.substr(1)), 0});
        } else if (token[0] == 's' && token.size() > 1 &&
                   isdigit(static_cast<unsigned char>(token[1]))) {
            // {s0} yields code 0 with scan 0, the lone prefix that feed() ignores without a
            // signal.
            keys.push_back(Key{0, std::stoi(token.substr(1))});
        } else {
            bool found = false;
            for (const Named& n : named) {
                if (token == n.name) {
                    keys.push_back(n.key);
                    found = true;
                }
            }
            // A misspelt name fails the running test, but the script continues without that key,
            // so later mismatches in the same row may follow from it.
            EXPECT_TRUE(found) << "unknown key {" << token << "}";
        }
    }
    return keys;
}

// The editor stands first so that the run functions can initialise it alone in braces and leave
// the other members at their defaults. The signals are a total over the script, because the record
// itself remembers just the last key's signal, and keys_used includes the key that ended the run.
struct Outcome {
    LineEditor editor;
    EditStatus status = EditStatus::More;
    int signals = 0;
    std::size_t keys_used = 0;
};

// Feeds the keys until the editor is done or aborted.
Outcome run_editor(const std::string& prompt, const std::string& recall, const std::string& def,
                   const std::string& script, int width = 79)
{
    Outcome out{start_line_editor(prompt, recall, def, width)};
    for (Key key : keys_of(script)) {
        // The signal has to be counted right after this call, since the next feed() clears it. The
        // loop leaves at Done or Aborted, so the rest of the script is never fed.
        out.status = feed(out.editor, key);
        ++out.keys_used;
        if (out.editor.signal) ++out.signals;
        if (out.status != EditStatus::More) break;
    }
    return out;
}

// The same with the scrolling field of the file-name questions.
Outcome run_scrolling_editor(const std::string& prompt, const std::string& recall,
                             const std::string& def, const std::string& script,
                             std::size_t max_length = 4095, int width = 79)
{
    // The scrolling editor also switches to UTF-8 text, and max_length limits bytes, not
    // characters. The default width of 79 matches run_editor(), so both kinds of field have equal
    // columns for the same prompt.
    Outcome out{start_scrolling_line_editor(prompt, recall, def, width, max_length)};
    for (Key key : keys_of(script)) {
        out.status = feed(out.editor, key);
        ++out.keys_used;
        if (out.editor.signal) ++out.signals;
        if (out.status != EditStatus::More) break;
    }
    return out;
}

// The repeated piece may be a whole key such as {Right}, so the count is one of keys rather than
// of characters in the script.
std::string repeated(const std::string& keys, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}

// The answer starts in column 20, and 79 - 20 + 1 = 60 columns remain. After 60 characters the
// cursor stands in column 80, one past the width.
const std::string PROMPT_19 = "NAME DEPENDENT VAR ";  // 19 characters: answers up to 60
const std::string SIXTY_X(60, 'x');
const std::string SIXTY_ONE_X(61, 'x');

}  // namespace

// Runs a script per row on the plain editor and compares the final record. Cursor columns count
// from 1 and include the prompt: with "N? " the text starts in column 4, so after "abc" the cursor
// is in column 7.
TEST(LineEditor, KeySequences)
{
    struct Case {
        const char* what;
        std::string prompt, recall, def, keys;
        std::string text;
        int cursor_column;
        // Esc can replace the recall text, so it is compared as well as the answer.
        std::string recall_after;
        int signals;
        EditStatus status;
    };
    // It has 72 characters, more than the 60 that fit after PROMPT_19, so Cursor-Up has to cut it
    // and leaves the cursor at 20 + 60 = 80.
    const std::string long_recall =
        "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Some rows depend on last_edit, which Esc tests but does not clear. In "Esc twice" the first
    // Esc saves "abc" for recall; the second still sees an edit and saves the now empty text, so
    // Cursor-Up signals. Backspace at the start removes nothing yet sets last_edit to "DEF", so
    // the following Esc saves "DEF" in place of "R". Without an edit, Esc leaves "OLD" alone.
    const Case cases[] = {
        {"default then Enter", "FILE? ", "", "DATA.DAT", "{Enter}", "DATA.DAT", 7, "", 0,
         EditStatus::Done},
        {"typing at once goes in front of the default", "FILE? ", "", "DATA.DAT", "A:{Enter}",
         "A:DATA.DAT", 9, "", 0, EditStatus::Done},
        {"End then typing appends", "FILE? ", "", "DATA.DAT", "{End}X{Enter}", "DATA.DATX", 16, "",
         0, EditStatus::Done},
        {"Home then typing inserts at the front", "N? ", "", "", "bc{Home}a", "abc", 5, "", 0,
         EditStatus::More},
        {"Esc after typing keeps the text for Cursor-Up", "N? ", "OLD", "", "abc{Esc}{Up}{Enter}",
         "abc", 7, "abc", 0, EditStatus::Done},
        {"Esc twice empties the recall text", "N? ", "OLD", "", "abc{Esc}{Esc}{Up}{Enter}", "", 4,
         "", 1, EditStatus::Done},
        {"Esc before any edit keeps the recall text", "FILE? ", "OLD", "DATA.DAT", "{Esc}{Up}",
         "OLD", 10, "OLD", 0, EditStatus::More},
        {"Esc clears the line", "N? ", "", "", "abc{Esc}", "", 4, "abc", 0, EditStatus::More},
        {"Backspace at the start counts as an edit", "N? ", "R", "DEF", "{Bs}{Esc}{Up}", "DEF", 7,
         "DEF", 0, EditStatus::More},
        {"Cursor-Up replaces the whole answer", "N? ", "XYZW", "", "abc{Up}", "XYZW", 8, "XYZW", 0,
         EditStatus::More},
        {"Cursor-Up is cut to the room left", PROMPT_19, long_recall, "", "{Up}",
         long_recall.substr(0, 60), 80, long_recall, 0, EditStatus::More},
        {"Cursor-Up with nothing to recall", "N? ", "", "", "ab{Up}", "ab", 6, "", 1,
         EditStatus::More},
        {"61st character refused in insert mode", PROMPT_19, "", "", SIXTY_ONE_X, SIXTY_X, 80, "",
         1, EditStatus::More},
        {"61st character refused in overwrite mode", PROMPT_19, "", "", "{Ins}" + SIXTY_ONE_X,
         SIXTY_X, 80, "", 1, EditStatus::More},
        {"full line refuses an overwrite in the middle", PROMPT_19, "", "",
         SIXTY_X + "{Home}{Ins}y", SIXTY_X, 20, "", 1, EditStatus::More},
        {"Right stops at the width", PROMPT_19, "", "",
         SIXTY_X + "{Home}" + repeated("{Right}", 60), SIXTY_X, 79, "", 0, EditStatus::More},
        {"overwrite replaces under the cursor", "N? ", "", "", "abc{Home}{Ins}Z", "Zbc", 5, "", 0,
         EditStatus::More},
        {"overwrite past the end appends", "N? ", "", "", "abc{Ins}{Left}XY", "abXY", 8, "", 0,
         EditStatus::More},
        {"Ins twice is insert again", "N? ", "", "", "abc{Home}{Ins}{Ins}Z", "Zabc", 5, "", 0,
         EditStatus::More},
        {"Backspace removes the character before the cursor", "N? ", "", "", "abcd{Left}{Left}{Bs}",
         "acd", 5, "", 0, EditStatus::More},
        {"Backspace and Left at the start do nothing", "N? ", "", "", "ab{Home}{Bs}{Left}", "ab", 4,
         "", 0, EditStatus::More},
        {"Del on the last character", "N? ", "", "", "abc{Left}{Del}", "ab", 6, "", 0,
         EditStatus::More},
        {"Del past the end changes nothing", "N? ", "", "", "abc{Del}", "abc", 7, "", 0,
         EditStatus::More},
        {"Del at the start", "N? ", "", "", "abc{Home}{Del}", "bc", 4, "", 0, EditStatus::More},
        {"Right stops at the end of the text", "N? ", "", "", "ab{Home}{Right}{Right}{Right}", "ab",
         6, "", 0, EditStatus::More},
        {"End and Home", "N? ", "", "", "abc{Home}{Right}{End}", "abc", 7, "", 0, EditStatus::More},
        {"code 255 refused", "N? ", "", "", "a{c255}b", "ab", 6, "", 1, EditStatus::More},
        {"codes 128 to 254 accepted", "N? ", "", "", "{c128}{c200}{c254}", "\x80\xC8\xFE", 7, "", 0,
         EditStatus::More},
        {"control codes without a meaning", "N? ", "", "", "{c1}{c9}{c10}{c31}{c127}", "\x7F", 5,
         "", 4, EditStatus::More},
        {"extended keys not in the table", "N? ", "", "", "{s59}{s80}{s73}{s255}", "", 4, "", 4,
         EditStatus::More},
        {"a lone extended prefix is ignored", "N? ", "", "", "{s0}a", "a", 5, "", 0,
         EditStatus::More},
        {"Ctrl-C aborts with an empty answer", "N? ", "", "DEF", "abc{^C}x", "", 7, "", 0,
         EditStatus::Aborted},
        {"Enter ends the call; later keys stay unread", "N? ", "", "", "ab{Enter}cd", "ab", 6, "",
         0, EditStatus::Done},
    };
    for (const Case& c : cases) {
        // The row's description is attached to a failure, as the expectations below are shared by
        // the whole table.
        SCOPED_TRACE(c.what);
        Outcome out = run_editor(c.prompt, c.recall, c.def, c.keys);
        EXPECT_EQ(out.editor.text, c.text);
        EXPECT_EQ(out.editor.cursor_column, c.cursor_column);
        EXPECT_EQ(out.editor.recall_text, c.recall_after);
        EXPECT_EQ(out.signals, c.signals);
        EXPECT_EQ(out.status, c.status);
    }
}

// Three keys are used: a, b and Enter. The c and d behind Enter must not reach the record.
TEST(LineEditor, EnterStopsReadingKeys)
{
    Outcome out = run_editor("N? ", "", "", "ab{Enter}cd");
    EXPECT_EQ(out.keys_used, 3u);
    EXPECT_EQ(out.editor.text, "ab");
}

// The check is prompt length + 1 + default length <= 79. With 19 and 59 the sum is exactly 79 and
// fits; with 19 and 60 it is 80 and does not, although 60 characters may be typed there.
TEST(LineEditor, RangeCheck)
{
    struct Case {
        std::size_t prompt_length, default_length;
        bool fits;
    };
    const Case cases[] = {
        {78, 0, true},   // the answer still has column 79
        {79, 0, false},  // the start column would be 80
        {19, 59, true},  // a default may hold one less than an answer
        {19, 60, false}, {0, 78, true}, {0, 79, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_editor_fits(std::string(c.prompt_length, 'p'),
                                   std::string(c.default_length, 'd'), 79),
                  c.fits)
            << c.prompt_length << " + " << c.default_length;
    }
}

// End puts the cursor in column 20 + 59 = 79. The a brings the text to 60 bytes, which is the
// whole room, and the b is refused with one signal.
TEST(LineEditor, LongestDefaultLeavesRoomForOneCharacter)
{
    // With the longest default that fits, one more character still fits, the next does not.
    Outcome out = run_editor(PROMPT_19, "", std::string(59, 'd'), "{End}ab");
    EXPECT_EQ(out.editor.text, std::string(59, 'd') + "a");
    EXPECT_EQ(out.signals, 1);
    EXPECT_EQ(out.editor.cursor_column, 80);
}

// feed() resets redraw and shape_changed before it handles a key, so the record shows the needs of
// the script's last key alone. For that reason no Enter is appended here: it would set the redraw
// back to None.
TEST(LineEditor, RedrawNeededByEachKind)
{
    struct Case {
        const char* keys;  // the last key is the one looked at
        LineRedraw redraw;
        bool shape_changed;
    };
    const Case cases[] = {
        {"abc", LineRedraw::FromStart, false},
        {"abc{Bs}", LineRedraw::WholeLine, false},
        {"abc{Home}{Del}", LineRedraw::WholeLine, false},
        {"abc{Del}", LineRedraw::WholeLine, false},  // past the end: redrawn, unchanged
        {"abc{Esc}", LineRedraw::WholeLine, false},
        {"abc{Up}", LineRedraw::WholeLine, false},
        {"abc{Left}", LineRedraw::None, false},
        {"abc{Home}", LineRedraw::None, false},
        {"abc{Ins}", LineRedraw::None, true},
        {"abc{c255}", LineRedraw::None, false},
    };
    for (const Case& c : cases) {
        // A recall text is supplied so that the Cursor-Up row really replaces the answer; with
        // none it would signal and ask for no redraw.
        Outcome out = run_editor("N? ", "RECALL", "", c.keys);
        EXPECT_EQ(out.editor.redraw, c.redraw) << c.keys;
        EXPECT_EQ(out.editor.shape_changed, c.shape_changed) << c.keys;
    }
}

// Insert mode replaces the start line by 3 and keeps the saved end line. Overwrite mode keeps the
// saved start line but takes the hidden bit out: 6 | 0x20 is 38, and clearing 0x20 gives 6 again.
TEST(LineEditor, CursorShapes)
{
    struct Case {
        CursorShape saved;
        bool insert_mode;
        CursorShape expected;
    };
    const Case cases[] = {
        {{6, 7}, true, {INSERT_CURSOR_START, 7}},
        {{6, 7}, false, {6, 7}},
        {{6 | CURSOR_HIDDEN_BIT, 7}, false, {6, 7}},  // a hidden cursor is shown while editing
        {{6 | CURSOR_HIDDEN_BIT, 13}, true, {INSERT_CURSOR_START, 13}},
    };
    for (const Case& c : cases) {
        LineEditor e = start_line_editor("N? ", "", "", 79);
        e.insert_mode = c.insert_mode;
        CursorShape shape = editor_cursor_shape(e, c.saved);
        EXPECT_EQ(shape.start_line, c.expected.start_line);
        EXPECT_EQ(shape.end_line, c.expected.end_line);
    }
}

// ---- the scrolling field of the file-name questions ----------------------------------

// "INPUT FILE NAME? " leaves columns 18 to 79 (62 characters) for the answer.
const std::string FILE_PROMPT = "INPUT FILE NAME? ";
// This is the length of FILE_PROMPT, 17, plus 1, and has to change with it; the 62 columns in the
// expectations below depend on it too.
constexpr int FILE_START = 18;

// Neighbouring letters differ, so text shown from a wrong offset or a character removed at a wrong
// place changes the comparison. A row of equal letters would hide both.
std::string path_of(std::size_t length)
{
    std::string path;
    for (std::size_t i = 0; i < length; ++i) path += static_cast<char>('a' + i % 26);
    return path;
}

// The offset is the smallest one that keeps the cursor in the 62 columns. At the end of 100
// characters it is 100 - 62 = 38. At index 70 the character under the cursor needs a column too,
// so 71 - 62 = 9. Going Left from the end, the offset stays 38 until the cursor passes it and then
// follows, which gives 20 at index 20.
TEST(ScrollingLineEditor, LongTextsScrollSideways)
{
    struct Case {
        const char* what;
        std::string recall, def, keys;
        std::string text;
        int cursor_index;  // in the text, 0-based
        int view_offset;   // characters hidden to the left
        int signals;
    };
    const std::string p100 = path_of(100);
    const Case cases[] = {
        {"typing past the field scrolls it", "", "", repeated("x", 100), std::string(100, 'x'), 100,
         38, 0},
        {"a long default is offered whole, shown from its start", "", p100, "", p100, 0, 0, 0},
        {"End shows its end, the cursor after it in column 80", "", p100, "{End}", p100, 100, 38,
         0},
        {"Home shows the start again", "", p100, "{End}{Home}", p100, 0, 0, 0},
        {"Right moves past the field's last column", "", p100, repeated("{Right}", 70), p100, 70, 9,
         0},
        {"Left scrolls back to the cursor", "", p100, "{End}" + repeated("{Left}", 80), p100, 20,
         20, 0},
        {"a character typed in the middle", "", p100, repeated("{Right}", 70) + "Z",
         p100.substr(0, 70) + "Z" + p100.substr(70), 71, 10, 0},
        {"Del in the middle", "", p100, repeated("{Right}", 70) + "{Del}",
         p100.substr(0, 70) + p100.substr(71), 70, 9, 0},
        {"Backspace until it fits: nothing stays hidden", "", p100, "{End}" + repeated("{Bs}", 50),
         p100.substr(0, 50), 50, 0, 0},
        {"a long recall comes back whole", p100, "", "{Up}", p100, 100, 38, 0},
        {"Esc clears a long text", "", p100, "{End}{Esc}", "", 0, 0, 0},
        {"the system's limit: one key more is refused", "", "", repeated("y", 4096),
         std::string(4095, 'y'), 4095, 4095 - 62, 1},
        {"a longer recall is cut to the limit", std::string(5000, 'r'), "", "{Up}",
         std::string(4095, 'r'), 4095, 4095 - 62, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The added Enter changes neither text nor cursor, and fitting the view again leaves the
        // offset as it was, so the row's values describe the state before Enter.
        Outcome out = run_scrolling_editor(FILE_PROMPT, c.recall, c.def, c.keys + "{Enter}");
        EXPECT_EQ(out.status, EditStatus::Done);
        EXPECT_EQ(out.editor.text, c.text);
        EXPECT_EQ(out.editor.cursor_column - out.editor.start_column, c.cursor_index);
        EXPECT_EQ(out.editor.view_offset, c.view_offset);
        EXPECT_EQ(out.signals, c.signals);
        // The field shows the cursor's character, and never more than its columns.
        int column = cursor_screen_column(out.editor);
        EXPECT_GE(column, FILE_START);
        // Column 80 is reached when the cursor stands after the last character of a filled field:
        // 18 + 62.
        EXPECT_LE(column, 80);
        EXPECT_LE(visible_text(out.editor).size(), 62u);
        // view_offset counts characters, but it can serve as a byte position here because the
        // texts of this table are plain ASCII.
        EXPECT_EQ(std::string(visible_text(out.editor)),
                  out.editor.text.substr(static_cast<std::size_t>(out.editor.view_offset),
                                         visible_text(out.editor).size()));
    }
}

// The field of names takes every character and keeps the text as UTF-8; a
// wide (CJK) character takes two columns of the field.
TEST(ScrollingLineEditor, NamesHoldEveryCharacter)
{
    // The first and last take two bytes and one column, the middle two take three bytes and two
    // columns, so a mix-up of bytes, characters and columns shows. The literals have to be
    // compiled as UTF-8 to equal what the editor stores.
    const std::string l = "\u0142", shu = "\u6570", ju = "\u636e", a_umlaut = "\u00e4";
    struct Case {
        const char* what;
        std::string recall, keys;
        std::string text;
        int cursor_index;  // characters before the cursor
        int screen_column;
        int view_offset;
        int signals;
    };
    // 31 wide characters take exactly the 62 columns of the field, and 40 take 80, so the second
    // text must scroll.
    const std::string cjk31 = repeated(shu, 31), cjk40 = repeated(shu, 40);
    // With 40 wide characters the end needs 2 * (40 - offset) <= 62, so the offset is 9. After
    // Left the cursor is at index 39 and its character still needs two columns, so the offset
    // stays 9 and the screen column is 18 + 2 * 30 = 78. In the filled field Right is refused at
    // index 30, because 78 + 2 passes the width.
    const Case cases[] = {
        {"a letter code page 437 lacks", "", "{u142}x.dat", l + "x.dat", 6, FILE_START + 6, 0, 0},
        {"one of code page 437 becomes UTF-8", "", "{c132}x", a_umlaut + "x", 2, FILE_START + 2, 0,
         0},
        {"wide characters take two columns", "", "{u6570}{u636e}.dat", shu + ju + ".dat", 6,
         FILE_START + 8, 0, 0},
        {"Left over a wide character", "", "{u6570}{u636e}{Left}", shu + ju, 1, FILE_START + 2, 0,
         0},
        {"Backspace and Del take whole characters", "", "{u142}{u6570}x{Left}{Bs}{Home}{Del}", "x",
         0, FILE_START, 0, 0},
        {"overwrite replaces a whole character", "", "{u6570}{u636e}{Home}{Ins}a", "a" + ju, 1,
         FILE_START + 1, 0, 0},
        {"recalled whole", l + shu + ".dat", "{Up}", l + shu + ".dat", 6, FILE_START + 7, 0, 0},
        {"a C1 control code is refused", "", "a{u85}", "a", 1, FILE_START + 1, 0, 1},
        // 31 wide characters fill the 62 columns: Right stops at column 79.
        {"a filled field: Right stops at column 79", "", repeated("{u6570}", 31) + "{Left}{Right}",
         cjk31, 30, FILE_START + 60, 0, 0},
        {"a filled field: End reaches column 80", "", repeated("{u6570}", 31) + "{Home}{End}",
         cjk31, 31, FILE_START + 62, 0, 0},
        // 40 wide characters scroll: the cursor's end shows, the columns never overflow.
        {"wide characters scroll", "", repeated("{u6570}", 40), cjk40, 40, FILE_START + 62, 9, 0},
        {"the cursor's wide character shows whole", "", repeated("{u6570}", 40) + "{Left}", cjk40,
         39, FILE_START + 60, 9, 0},
        {"Home shows the start", "", repeated("{u6570}", 40) + "{Home}", cjk40, 0, FILE_START, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out = run_scrolling_editor(FILE_PROMPT, c.recall, "", c.keys + "{Enter}");
        EXPECT_EQ(out.status, EditStatus::Done);
        EXPECT_EQ(out.editor.text, c.text);
        EXPECT_EQ(out.editor.cursor_column - out.editor.start_column, c.cursor_index);
        EXPECT_EQ(cursor_screen_column(out.editor), c.screen_column);
        EXPECT_EQ(out.editor.view_offset, c.view_offset);
        EXPECT_EQ(out.signals, c.signals);
        // Columns are measured here rather than bytes: 31 wide characters fit the field although
        // they take 93 bytes.
        EXPECT_LE(text_columns(visible_text(out.editor)), 62);
    }
    // In every other field such a character is an unusable key, as the data rules have it.
    Outcome plain = run_editor("N? ", "", "", "ab{u142}{Enter}");
    EXPECT_EQ(plain.editor.text, "ab");
    // A plain field passes the key on by its scan code, which has no meaning there, so it signals
    // and the text stays "ab".
    EXPECT_EQ(plain.signals, 1);
}

// While the text fits the field, the scrolling field is the ordinary editor.
TEST(ScrollingLineEditor, ShortTextsEditAsOnTheOrdinaryLine)
{
    // The texts are ASCII, so the two editors hold equal bytes. The leading Esc removes "d.dat",
    // leaving all 62 columns for the x's; as nothing was edited before it, "old.dat" stays the
    // recall text.
    const std::string scripts[] = {
        "abc{Left}{Left}X{Enter}",
        "abc{Home}{Del}{End}{Bs}{Enter}",
        "abc{Ins}{Home}XY{Right}{Right}{Right}Z{Enter}",
        "ab{Esc}{Up}c{Enter}",
        "{Up}{c1}{s59}{Left}q{Enter}",
        "abc{^C}",
        // A text that fills the field: Right stops at column 79, End and typing reach 80.
        "{Esc}" + repeated("x", 62) + "{Left}{Right}{Right}{Enter}",
        "{Esc}" + repeated("x", 62) + "{Home}" + repeated("{Right}", 63) + "{Enter}",
        "{Esc}" + repeated("x", 61) + "{Home}" + repeated("{Right}", 62) + "{End}{Enter}",
        "{Esc}" + repeated("x", 61) + "{Left}{Right}{Right}{Enter}",
        // Alt and a letter is an extended key: the signal, and nothing changes.
        "abc{s32}{s45}{Enter}",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        Outcome plain = run_editor(FILE_PROMPT, "old.dat", "d.dat", script);
        Outcome scrolling = run_scrolling_editor(FILE_PROMPT, "old.dat", "d.dat", script);
        EXPECT_EQ(scrolling.status, plain.status);
        EXPECT_EQ(scrolling.editor.text, plain.editor.text);
        // This also covers Ctrl-C: the scrolling editor holds its cursor within the text only
        // while the status is More, so after "abc{^C}" both cursors remain in column 21 over an
        // empty text.
        EXPECT_EQ(scrolling.editor.cursor_column, plain.editor.cursor_column);
        EXPECT_EQ(scrolling.editor.recall_text, plain.editor.recall_text);
        EXPECT_EQ(scrolling.editor.insert_mode, plain.editor.insert_mode);
        EXPECT_EQ(scrolling.signals, plain.signals);
        EXPECT_EQ(scrolling.editor.view_offset, 0);
    }
}

// ---- the echo on a terminal without cursor control -----------------------------------

namespace {

// A line of a terminal that knows only backspace: the characters shown and the cursor.
struct EchoLine {
    // One byte counts as one column, so the model suits the one-byte texts but not UTF-8. The
    // cursor never passes the end of what is shown, which is why a character either overwrites or
    // is appended.
    std::string shown;
    int cursor = 0;
    void apply(const std::string& bytes)
    {
        for (char c : bytes) {
            if (c == '\b') {
                // Backspace moves without erasing, so text that became shorter has to be blanked
                // by written spaces. At the left edge it does nothing; a surplus one would be
                // caught by the comparison of the bytes instead.
                if (cursor > 0) --cursor;
                continue;
            }
            if (static_cast<std::size_t>(cursor) < shown.size())
                shown[static_cast<std::size_t>(cursor)] = c;
            else
                shown.push_back(c);
            ++cursor;
        }
    }
};

}  // namespace

// Checks both the exact bytes, so that no more is sent than needed, and their effect on a line
// that already shows the old text.
TEST(LineEcho, TheTerminalShowsTheNewTextAndCursor)
{
    struct Case {
        const char* what;
        std::string old_text;
        int old_index;
        std::string new_text;
        int new_index;
        std::string bytes;
    };
    // For Del in "abcd" at index 1 the texts agree up to index 1, so "cd" is written, then one
    // blank over the old d, then three backspaces: two for "cd" and one for the blank. Texts of
    // equal length take a shorter way: from "abcd" to "abXd" with the cursor at 0, "abX" is
    // written up to the last change, and the d follows because the cursor has to end behind it.
    const Case cases[] = {
        {"a character typed at the end", "ab", 2, "abc", 3, "c"},
        {"a default shown, the cursor on its start", "", 0, "DATA.DAT", 0,
         "DATA.DAT\b\b\b\b\b\b\b\b"},
        {"Backspace at the end", "abc", 3, "ab", 2, "\b \b"},
        {"Left", "abc", 3, "abc", 2, "\b"},
        {"Right writes the character passed", "abc", 1, "abc", 2, "b"},
        {"Home", "abc", 3, "abc", 0, "\b\b\b"},
        {"a character inserted in the middle", "abc", 1, "aXbc", 2, "Xbc\b\b"},
        {"Del in the middle", "abcd", 1, "acd", 1, "cd \b\b\b"},
        {"Esc clears the line", "abc", 2, "", 0, "\b\b   \b\b\b"},
        {"Cursor-Up recalls a longer text", "ab", 1, "recall", 6, "\brecall"},
        {"overwrite mode", "abc", 0, "Xbc", 1, "X"},
        {"overwrite in the middle", "abcd", 1, "aXcd", 2, "X"},
        {"a recall of the same length", "abcd", 4, "wxyz", 4, "\b\b\b\bwxyz"},
        {"Esc and a recall of the same length from the start", "abcd", 0, "abXd", 4, "abXd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = line_echo_update(c.old_text, c.old_index, c.new_text, c.new_index);
        EXPECT_EQ(bytes, c.bytes);
        EchoLine line{c.old_text, c.old_index};
        line.apply(bytes);
        EXPECT_EQ(line.cursor, c.new_index);
        // The model keeps blanked columns as spaces, so its line may be longer than the new text,
        // and that rest must be blank. The minimum keeps substr() within the string should the
        // line come out too short.
        std::string tail = line.shown.substr(std::min(line.shown.size(), c.new_text.size()));
        EXPECT_EQ(line.shown.substr(0, c.new_text.size()), c.new_text);
        EXPECT_EQ(tail.find_first_not_of(' '), std::string::npos) << "|" << line.shown << "|";
    }
}

// In a field of names the echo works on characters, a wide one backed over
// with two backspaces and blanked with two blanks.
TEST(LineEcho, NamesAreEchoedByCharacters)
{
    const std::string shu = "\u6570", l = "\u0142";
    struct Case {
        const char* what;
        std::string old_text;
        int old_index;
        std::string new_text;
        int new_index;
        std::string bytes;
    };
    // In the last row both texts have two characters, but their columns differ, so the short way
    // for an overwrite does not apply. "ab" is written whole, 3 - 2 = 1 blank covers the column
    // left over, and two backspaces return over the blank and the b.
    const Case cases[] = {
        {"a wide character typed at the end", "ab", 2, "ab" + shu, 3, shu},
        {"Backspace over a wide character", "a" + shu, 2, "a", 1, "\b\b  \b\b"},
        {"Left over a wide character", "a" + shu, 2, "a" + shu, 1, "\b\b"},
        {"Right over a wide character", "a" + shu, 1, "a" + shu, 2, shu},
        {"a character inserted before a wide one", l + shu, 1, l + "x" + shu, 2,
         "x" + shu + "\b\b"},
        {"a narrow character over a wide one", shu + "b", 0, "ab", 1, "ab \b\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes alone are compared here, since EchoLine would count a wide character as three
        // columns.
        EXPECT_EQ(line_echo_update(c.old_text, c.old_index, c.new_text, c.new_index, true),
                  c.bytes);
    }
}
