#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/line_editor.h"

namespace {

// Keys written as text: plain characters stand for themselves; {Name} is a
// named key, {cN} the ordinary code N and {sN} the extended key with scan N.
std::vector<Key> keys_of(const std::string& script)
{
    struct Named {
        const char* name;
        Key key;
    };
    static const Named named[] = {
        {"Enter", {KEY_ENTER, 0}},  {"^C", {KEY_CTRL_C, 0}},   {"Bs", {KEY_BACKSPACE, 0}},
        {"Esc", {KEY_ESC, 0}},      {"Home", {0, SCAN_HOME}},  {"End", {0, SCAN_END}},
        {"Left", {0, SCAN_LEFT}},   {"Right", {0, SCAN_RIGHT}}, {"Up", {0, SCAN_UP}},
        {"Ins", {0, SCAN_INS}},     {"Del", {0, SCAN_DEL}},
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            keys.push_back(Key{static_cast<unsigned char>(script[i]), 0});
            continue;
        }
        std::size_t close = script.find('}', i);
        std::string token = script.substr(i + 1, close - i - 1);
        i = close;
        if (token[0] == 'c' && token.size() > 1 && isdigit(static_cast<unsigned char>(token[1]))) {
            keys.push_back(Key{std::stoi(token.substr(1)), 0});
        } else if (token[0] == 's' && token.size() > 1 &&
                   isdigit(static_cast<unsigned char>(token[1]))) {
            keys.push_back(Key{0, std::stoi(token.substr(1))});
        } else {
            bool found = false;
            for (const Named& n : named) {
                if (token == n.name) {
                    keys.push_back(n.key);
                    found = true;
                }
            }
            EXPECT_TRUE(found) << "unknown key {" << token << "}";
        }
    }
    return keys;
}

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
        out.status = feed(out.editor, key);
        ++out.keys_used;
        if (out.editor.signal) ++out.signals;
        if (out.status != EditStatus::More) break;
    }
    return out;
}

std::string repeated(const std::string& keys, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}

const std::string PROMPT_19 = "NAME DEPENDENT VAR ";  // 19 characters: answers up to 60
const std::string SIXTY_X(60, 'x');
const std::string SIXTY_ONE_X(61, 'x');

}  // namespace

TEST(LineEditor, KeySequences)
{
    struct Case {
        const char* what;
        std::string prompt, recall, def, keys;
        std::string text;
        int cursor_column;
        std::string recall_after;
        int signals;
        EditStatus status;
    };
    const std::string long_recall = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Case cases[] = {
        {"default then Enter", "FILE? ", "", "DATA.DAT", "{Enter}", "DATA.DAT", 7, "", 0, EditStatus::Done},
        {"typing at once goes in front of the default", "FILE? ", "", "DATA.DAT", "A:{Enter}",
         "A:DATA.DAT", 9, "", 0, EditStatus::Done},
        {"End then typing appends", "FILE? ", "", "DATA.DAT", "{End}X{Enter}", "DATA.DATX", 16, "", 0,
         EditStatus::Done},
        {"Home then typing inserts at the front", "N? ", "", "", "bc{Home}a", "abc", 5, "", 0,
         EditStatus::More},
        {"Esc after typing keeps the text for Cursor-Up", "N? ", "OLD", "", "abc{Esc}{Up}{Enter}", "abc", 7,
         "abc", 0, EditStatus::Done},
        {"Esc twice empties the recall text", "N? ", "OLD", "", "abc{Esc}{Esc}{Up}{Enter}", "", 4, "", 1,
         EditStatus::Done},
        {"Esc before any edit keeps the recall text", "FILE? ", "OLD", "DATA.DAT", "{Esc}{Up}", "OLD", 10,
         "OLD", 0, EditStatus::More},
        {"Esc clears the line", "N? ", "", "", "abc{Esc}", "", 4, "abc", 0, EditStatus::More},
        {"Backspace at the start counts as an edit", "N? ", "R", "DEF", "{Bs}{Esc}{Up}", "DEF", 7, "DEF", 0,
         EditStatus::More},
        {"Cursor-Up replaces the whole answer", "N? ", "XYZW", "", "abc{Up}", "XYZW", 8, "XYZW", 0,
         EditStatus::More},
        {"Cursor-Up is cut to the room left", PROMPT_19, long_recall, "", "{Up}", long_recall.substr(0, 60), 80,
         long_recall, 0, EditStatus::More},
        {"Cursor-Up with nothing to recall", "N? ", "", "", "ab{Up}", "ab", 6, "", 1, EditStatus::More},
        {"61st character refused in insert mode", PROMPT_19, "", "", SIXTY_ONE_X, SIXTY_X, 80, "", 1,
         EditStatus::More},
        {"61st character refused in overwrite mode", PROMPT_19, "", "", "{Ins}" + SIXTY_ONE_X, SIXTY_X, 80, "",
         1, EditStatus::More},
        {"full line refuses an overwrite in the middle", PROMPT_19, "", "", SIXTY_X + "{Home}{Ins}y", SIXTY_X,
         20, "", 1, EditStatus::More},
        {"Right stops at the width", PROMPT_19, "", "", SIXTY_X + "{Home}" + repeated("{Right}", 60), SIXTY_X,
         79, "", 0, EditStatus::More},
        {"overwrite replaces under the cursor", "N? ", "", "", "abc{Home}{Ins}Z", "Zbc", 5, "", 0,
         EditStatus::More},
        {"overwrite past the end appends", "N? ", "", "", "abc{Ins}{Left}XY", "abXY", 8, "", 0,
         EditStatus::More},
        {"Ins twice is insert again", "N? ", "", "", "abc{Home}{Ins}{Ins}Z", "Zabc", 5, "", 0,
         EditStatus::More},
        {"Backspace removes the character before the cursor", "N? ", "", "", "abcd{Left}{Left}{Bs}", "acd", 5,
         "", 0, EditStatus::More},
        {"Backspace and Left at the start do nothing", "N? ", "", "", "ab{Home}{Bs}{Left}", "ab", 4, "", 0,
         EditStatus::More},
        {"Del on the last character", "N? ", "", "", "abc{Left}{Del}", "ab", 6, "", 0, EditStatus::More},
        {"Del past the end changes nothing", "N? ", "", "", "abc{Del}", "abc", 7, "", 0, EditStatus::More},
        {"Del at the start", "N? ", "", "", "abc{Home}{Del}", "bc", 4, "", 0, EditStatus::More},
        {"Right stops at the end of the text", "N? ", "", "", "ab{Home}{Right}{Right}{Right}", "ab", 6, "", 0,
         EditStatus::More},
        {"End and Home", "N? ", "", "", "abc{Home}{Right}{End}", "abc", 7, "", 0, EditStatus::More},
        {"code 255 refused", "N? ", "", "", "a{c255}b", "ab", 6, "", 1, EditStatus::More},
        {"codes 128 to 254 accepted", "N? ", "", "", "{c128}{c200}{c254}", "\x80\xC8\xFE", 7, "", 0,
         EditStatus::More},
        {"control codes without a meaning", "N? ", "", "", "{c1}{c9}{c10}{c31}{c127}", "\x7F", 5, "", 4,
         EditStatus::More},
        {"extended keys not in the table", "N? ", "", "", "{s59}{s80}{s73}{s255}", "", 4, "", 4,
         EditStatus::More},
        {"a lone extended prefix is ignored", "N? ", "", "", "{s0}a", "a", 5, "", 0, EditStatus::More},
        {"Ctrl-C aborts with an empty answer", "N? ", "", "DEF", "abc{^C}x", "", 7, "", 0, EditStatus::Aborted},
        {"Enter ends the call; later keys stay unread", "N? ", "", "", "ab{Enter}cd", "ab", 6, "", 0,
         EditStatus::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out = run_editor(c.prompt, c.recall, c.def, c.keys);
        EXPECT_EQ(out.editor.text, c.text);
        EXPECT_EQ(out.editor.cursor_column, c.cursor_column);
        EXPECT_EQ(out.editor.recall_text, c.recall_after);
        EXPECT_EQ(out.signals, c.signals);
        EXPECT_EQ(out.status, c.status);
    }
}

TEST(LineEditor, EnterStopsReadingKeys)
{
    Outcome out = run_editor("N? ", "", "", "ab{Enter}cd");
    EXPECT_EQ(out.keys_used, 3u);
    EXPECT_EQ(out.editor.text, "ab");
}

TEST(LineEditor, RangeCheck)
{
    struct Case {
        std::size_t prompt_length, default_length;
        bool fits;
    };
    const Case cases[] = {
        {78, 0, true},    // the answer still has column 79
        {79, 0, false},   // the start column would be 80
        {19, 59, true},   // a default may hold one less than an answer
        {19, 60, false},
        {0, 78, true},
        {0, 79, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_editor_fits(std::string(c.prompt_length, 'p'), std::string(c.default_length, 'd'), 79),
                  c.fits)
            << c.prompt_length << " + " << c.default_length;
    }
}

TEST(LineEditor, LongestDefaultLeavesRoomForOneCharacter)
{
    // With the longest default that fits, one more character still fits, the next does not.
    Outcome out = run_editor(PROMPT_19, "", std::string(59, 'd'), "{End}ab");
    EXPECT_EQ(out.editor.text, std::string(59, 'd') + "a");
    EXPECT_EQ(out.signals, 1);
    EXPECT_EQ(out.editor.cursor_column, 80);
}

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
        Outcome out = run_editor("N? ", "RECALL", "", c.keys);
        EXPECT_EQ(out.editor.redraw, c.redraw) << c.keys;
        EXPECT_EQ(out.editor.shape_changed, c.shape_changed) << c.keys;
    }
}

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
