/*
 * Checks the key decoder by feeding it raw byte strings and comparing the keys that come out.
 * Table-driven tests hand their cases to run_cases, which drives decode_key over the whole input
 * through decode_all and compares the two key lists as text. One KeyDecoder lives for a whole
 * input, since a CR must be remembered until the next byte is decoded. The last three tests call
 * decode_key directly, because decode_all hides what they look at: the NeedMore and Skipped
 * results, the consumed count and the sequence kind.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands for unknown and cut-off sequences, and also for characters that code page 437 lacks.
// Those carry their character as well, but describe leaves it out, so they compare equal to this
// key here.
constexpr Key UNKNOWN{0, SCAN_UNKNOWN};

// Writes keys as "[code,scan]" pairs, so Alt-d reads "[0,32]" and a plain "a" reads "[97,0]".
// Key::character is not printed and so is not compared by run_cases.
std::string describe(const std::vector<Key>& keys)
{
    std::string s;
    for (const Key& k : keys)
        s += "[" + std::to_string(k.code) + "," + std::to_string(k.scan) + "]";
    return s;
}

// Decodes a whole input the way the console does: it waits while the decoder
// asks for more, and at the end of the bytes tells it that nothing more comes.
std::vector<Key> decode_all(std::string_view bytes, bool scripted)
{
    KeyDecoder decoder;
    decoder.scripted = scripted;
    std::vector<Key> keys;
    while (!bytes.empty()) {
        DecodedKey d = decode_key(decoder, bytes, false);
        // The retry uses the same bytes, as NeedMore consumes none. The first call may already
        // have cleared after_cr, but an LF never leads to NeedMore, so no pending CR LF pair is
        // lost.
        if (d.status == DecodeStatus::NeedMore) d = decode_key(decoder, bytes, true);
        EXPECT_NE(d.status, DecodeStatus::NeedMore);
        EXPECT_GT(d.consumed, 0u);
        // The EXPECT checks above only record a failure and go on. Without this break a count of 0
        // would loop forever, and a count past the end would make remove_prefix undefined.
        if (d.consumed == 0 || d.consumed > bytes.size()) break;
        if (d.status == DecodeStatus::Key) {
            // The code of an extended key is 0 and its scan code says which; an
            // ordinary key has no scan code.
            EXPECT_TRUE(d.key.code != 0 || d.key.scan != 0);
            EXPECT_TRUE(d.key.code == 0 || d.key.scan == 0);
            keys.push_back(d.key);
        }
        // Runs for Skipped too: the LF of a scripted CR LF adds no key, but its byte must still be
        // taken off.
        bytes.remove_prefix(d.consumed);
    }
    return keys;
}

struct Case {
    const char* what;
    // A std::string can hold a NUL byte, but only if built with a length, as in std::string(1,
    // '\0'); a bare literal would stop at the NUL and give an empty input.
    std::string bytes;
    bool scripted;
    std::vector<Key> expected;
};

void run_cases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::vector<Key> got = decode_all(c.bytes, c.scripted);
        // The case's description is printed on failure, and the remaining cases still run.
        EXPECT_EQ(describe(got), describe(c.expected)) << c.what;
    }
}

Key ext(int scan) { return {0, scan}; }
// The code is a code page 437 value, not Unicode: a umlaut is ch(132), though its code point is
// 0xE4.
Key ch(int code) { return {code, 0}; }

TEST(KeyDecoder, SingleBytes)
{
    // In "\r\r\n" the second CR clears after_cr and sets it again, so the LF is skipped and two
    // Enters remain. In "\r\n\n" the first LF is skipped and clears the flag, so the second LF is
    // an Enter of its own. Unscripted input never sets the flag, hence two keys for CR LF.
    run_cases({
        {"letter", "a", false, {ch('a')}},
        {"DEL is Backspace", "\x7f", false, {ch(KEY_BACKSPACE)}},
        {"BS is Backspace", "\b", false, {ch(KEY_BACKSPACE)}},
        {"CR is Enter", "\r", false, {ch(KEY_ENTER)}},
        {"NUL is Ctrl-Space", std::string(1, '\0'), false, {ext(3)}},
        {"Ctrl-C stays 3", "\x03", false, {ch(KEY_CTRL_C)}},
        {"TAB", "\t", false, {ch(KEY_TAB)}},
        {"Ctrl-S and Ctrl-Q are keys", "\x13\x11", false, {ch(0x13), ch(0x11)}},
        {"terminal LF is Ctrl-J", "\n", false, {ch('\n')}},
        {"terminal CR LF is two keys", "\r\n", false, {ch(KEY_ENTER), ch('\n')}},
        {"scripted LF is Enter", "\n", true, {ch(KEY_ENTER)}},
        {"scripted CR LF is one Enter", "a\r\nb", true, {ch('a'), ch(KEY_ENTER), ch('b')}},
        {"scripted CR CR LF", "\r\r\n", true, {ch(KEY_ENTER), ch(KEY_ENTER)}},
        {"scripted CR LF LF", "\r\n\n", true, {ch(KEY_ENTER), ch(KEY_ENTER)}},
    });
}

TEST(KeyDecoder, EscapeAlone)
{
    // An ESC followed by another ESC or a control byte consumes one byte only, and the follower is
    // decoded afresh. That is how "\x1b\x1b[A" gives Esc and then Up.
    run_cases({
        {"lone Esc", "\x1b", false, {ch(KEY_ESC)}},
        {"lone Esc at the end of a script", "\x1b", true, {ch(KEY_ESC)}},
        {"Esc, a pause, then a letter", "\x1b", true, {ch(KEY_ESC)}},
        {"Esc Esc", "\x1b\x1b", false, {ch(KEY_ESC), ch(KEY_ESC)}},
        {"Esc then a sequence", "\x1b\x1b[A", false, {ch(KEY_ESC), ext(SCAN_UP)}},
        {"Esc then Enter", "\x1b\n", true, {ch(KEY_ESC), ch(KEY_ENTER)}},
        {"Esc then Ctrl-C in one read", "\x1b\x03", false, {ch(KEY_ESC), ch(KEY_CTRL_C)}},
        {"Linux Shift-Tab", "\x1b\t", false, {ext(SCAN_SHIFT_TAB)}},
    });
}

TEST(KeyDecoder, EscAndAPrintableTogetherAreAnAltKey)
{
    // Some literals are split because a hex escape takes all hex digits that follow: "\x1bd" would
    // be read as one oversized escape, while "\x1bx" is fine. Scan codes come from a table for
    // letters (d is 32) and from SCAN_ALT_1 for the rest: "0" gives 120 + 9 = 129.
    run_cases({
        {"Alt-d",
         "\x1b"
         "d",
         false,
         {ext(32)}},
        {"Alt-x in a script", "\x1bx", true, {ext(45)}},
        {"Alt-Shift-d is Alt-d",
         "\x1b"
         "D",
         false,
         {ext(32)}},
        {"Alt-a and Alt-z",
         "\x1b"
         "a\x1bz",
         false,
         {ext(30), ext(44)}},
        {"Alt-1, Alt-0, Alt-- and Alt-=",
         "\x1b"
         "1\x1b"
         "0\x1b-\x1b=",
         false,
         {ext(120), ext(129), ext(130), ext(131)}},
        {"Alt with another printable", "\x1b.\x1b ", false, {UNKNOWN, UNKNOWN}},
        {"a letter after it is a key again",
         "\x1b"
         "dd",
         false,
         {ext(32), ch('d')}},
        {"Esc Esc then a letter",
         "\x1b\x1b"
         "d",
         false,
         {ch(KEY_ESC), ext(32)}},
        {"Esc then a non-ASCII letter", "\x1b\xc3\xa4", false, {ch(KEY_ESC), ch(0x84)}},
        {"a script's Esc, Home, then a letter",
         "\x1b\x1b[Hd",
         true,
         {ch(KEY_ESC), ext(SCAN_HOME), ch('d')}},
    });
}

TEST(KeyDecoder, EditingKeysInEveryForm)
{
    run_cases({
        {"Up", "\x1b[A\x1bOA", false, {ext(SCAN_UP), ext(SCAN_UP)}},
        {"Down", "\x1b[B\x1bOB", false, {ext(SCAN_DOWN), ext(SCAN_DOWN)}},
        {"Right", "\x1b[C\x1bOC", false, {ext(SCAN_RIGHT), ext(SCAN_RIGHT)}},
        {"Left", "\x1b[D\x1bOD", false, {ext(SCAN_LEFT), ext(SCAN_LEFT)}},
        {"Home",
         "\x1b[H\x1bOH\x1b[1~\x1b[7~",
         false,
         {ext(SCAN_HOME), ext(SCAN_HOME), ext(SCAN_HOME), ext(SCAN_HOME)}},
        {"End",
         "\x1b[F\x1bOF\x1b[4~\x1b[8~",
         false,
         {ext(SCAN_END), ext(SCAN_END), ext(SCAN_END), ext(SCAN_END)}},
        {"Ins Del PgUp PgDn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         false,
         {ext(SCAN_INS), ext(SCAN_DEL), ext(SCAN_PGUP), ext(SCAN_PGDN)}},
        {"Shift-Tab", "\x1b[Z", false, {ext(SCAN_SHIFT_TAB)}},
        {"a script sends keys as sequences",
         "ab\x1b[A\x1b\x1bx\n",
         true,
         {ch('a'), ch('b'), ext(SCAN_UP), ch(KEY_ESC), ext(45), ch(KEY_ENTER)}},
    });
}

TEST(KeyDecoder, FunctionKeys)
{
    // The numbers before "~" have gaps at 16 and 22, so the amount subtracted grows: 15 - 10 is
    // F5, 17 - 11 is F6, 23 - 12 is F11. F6 then becomes 59 + 5 = 64. F11 and F12 have separate
    // codes that do not continue the F1 to F10 run.
    run_cases({
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", false, {ext(59), ext(60), ext(61), ext(62)}},
        {"F1-F4 rxvt",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
         false,
         {ext(59), ext(60), ext(61), ext(62)}},
        {"F1-F5 Linux console",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         false,
         {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         false,
         {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
        {"F11 F12", "\x1b[23~\x1b[24~", false, {ext(SCAN_F11), ext(SCAN_F12)}},
    });
}

TEST(KeyDecoder, ModifiedKeys)
{
    // The modifier parameter less 1 is a bit set: 5 gives 4, Ctrl; 7 gives 6, Alt and Ctrl, where
    // Alt wins. Ctrl-F5 is therefore 94 + 4 = 98. In "5:1" the digits after the colon are skipped,
    // so the parameter stays 5. The rxvt "$" must end its sequence at once, or the "x" after it
    // would be taken as the final byte.
    run_cases({
        {"Shift-Up is Up", "\x1b[1;2A", false, {ext(SCAN_UP)}},
        {"Ctrl-Right", "\x1b[1;5C", false, {ext(SCAN_CTRL_RIGHT)}},
        {"Ctrl-Left", "\x1b[1;5D", false, {ext(SCAN_CTRL_LEFT)}},
        {"Ctrl-Home Ctrl-End",
         "\x1b[1;5H\x1b[1;5F",
         false,
         {ext(SCAN_CTRL_HOME), ext(SCAN_CTRL_END)}},
        {"Alt-Up", "\x1b[1;3A", false, {ext(SCAN_ALT_UP)}},
        {"Ctrl-Alt-Up counts as Alt", "\x1b[1;7A", false, {ext(SCAN_ALT_UP)}},
        {"Ctrl-PgUp", "\x1b[5;5~", false, {ext(SCAN_CTRL_PGUP)}},
        {"Shift-F1 CSI", "\x1b[1;2P", false, {ext(SCAN_SHIFT_F1)}},
        {"Shift-F1 SS3", "\x1bO2P", false, {ext(SCAN_SHIFT_F1)}},
        {"Ctrl-F5", "\x1b[15;5~", false, {ext(SCAN_CTRL_F1 + 4)}},
        {"Alt-F10", "\x1b[21;3~", false, {ext(SCAN_ALT_F1 + 9)}},
        {"Shift-F12", "\x1b[24;2~", false, {ext(SCAN_SHIFT_F12)}},
        {"sub-parameters are ignored", "\x1b[1;5:1C", false, {ext(SCAN_CTRL_RIGHT)}},
        {"rxvt Shift-Ins", "\x1b[2$", false, {ext(SCAN_INS)}},
        {"rxvt Shift-Home then a letter", "\x1b[7$x", false, {ext(SCAN_HOME), ch('x')}},
        {"rxvt Ctrl-Del", "\x1b[3^", false, {ext(SCAN_CTRL_DEL)}},
        {"rxvt Shift-Up", "\x1b[a", false, {ext(SCAN_UP)}},
        {"rxvt Ctrl-Left", "\x1bOd", false, {ext(SCAN_CTRL_LEFT)}},
    });
}

TEST(KeyDecoder, UnknownAndCutOffSequencesAreOneKey)
{
    // A byte that cannot continue the sequence is left for the next call: "\x1b[1;\r" uses four
    // bytes and the CR still becomes Enter. Likewise "\x1b[[Z" uses three, and Z is a key. With
    // five parameters only the first four values are stored, but the whole sequence is still
    // consumed.
    run_cases({
        {"unknown tilde number", "\x1b[99~x", false, {UNKNOWN, ch('x')}},
        {"bracketed paste marker", "\x1b[200~", false, {UNKNOWN}},
        {"too many parameters", "\x1b[1;2;3;4;5Xy", false, {UNKNOWN, ch('y')}},
        {"intermediate byte", "\x1b[2 qz", false, {UNKNOWN, ch('z')}},
        {"keypad 5", "\x1b[E", false, {UNKNOWN}},
        {"device attributes answer", "\x1b[?64;1;2;6;9;15c", false, {UNKNOWN}},
        {"cut off at the end", "\x1b[12", false, {UNKNOWN}},
        {"cut off CSI at the end of a script", "\x1b[", true, {UNKNOWN}},
        {"cut off SS3", "\x1bO", false, {UNKNOWN}},
        {"cut off by a line end", "\x1b[1;\r", false, {UNKNOWN, ch(KEY_ENTER)}},
        {"cut off by an Esc", "\x1b[1\x1b[B", false, {UNKNOWN, ext(SCAN_DOWN)}},
        {"cut off Linux F-key", "\x1b[[", false, {UNKNOWN}},
        {"Linux form with another letter", "\x1b[[Zq", false, {UNKNOWN, ch('Z'), ch('q')}},
    });
}

TEST(KeyDecoder, ControlStringsAreSwallowedWhole)
{
    // ST is consumed with the string, but an ESC without a backslash is not: "\x1b]abc\x1b\x1b"
    // uses five bytes, then each ESC is a key. The LF that cuts off a string in a script likewise
    // survives as Enter.
    run_cases({
        {"DCS answer to ST", "\x1bP1$r2 q\x1b\\x", false, {UNKNOWN, ch('x')}},
        {"OSC to BEL", "\x1b]11;rgb:0000/0000/0000\x07y", false, {UNKNOWN, ch('y')}},
        {"OSC to ST", "\x1b]0;title\x1b\\", false, {UNKNOWN}},
        {"APC", "\x1b_Gi=31;OK\x1b\\", false, {UNKNOWN}},
        {"cut off at the end", "\x1bPabc", false, {UNKNOWN}},
        {"a line end in a script ends it",
         "\x1bPabc\ndef\n",
         true,
         {UNKNOWN, ch(KEY_ENTER), ch('d'), ch('e'), ch('f'), ch(KEY_ENTER)}},
        {"Esc without backslash ends it",
         "\x1b]abc\x1b\x1b",
         false,
         {UNKNOWN, ch(KEY_ESC), ch(KEY_ESC)}},
    });
}

TEST(KeyDecoder, Utf8ToCodePage437)
{
    // C3 A4 decodes to (3 << 6) | 0x24 = 0xE4, which maps to 132. On invalid input only the first
    // byte is taken as code page 437 and decoding resumes at the next, so the surrogate ED A0 80
    // yields three keys.
    run_cases({
        {"a umlaut", "\xc3\xa4", false, {ch(132)}},
        {"national letters", "\xc3\x84\xc3\x96\xc3\x85", false, {ch(142), ch(153), ch(143)}},
        {"box drawing", "\xe2\x95\x94", false, {ch(201)}},
        {"euro sign is not in the code page",
         "\xe2\x82\xac"
         "a",
         false,
         {UNKNOWN, ch('a')}},
        {"emoji is not in the code page", "\xf0\x9f\x98\x80", false, {UNKNOWN}},
        {"C1 control is not in the code page", "\xc2\x85", false, {UNKNOWN}},
        {"no-break space is 255", "\xc2\xa0", false, {ch(255)}},
        {"invalid byte taken as CP437", "\xe4x", false, {ch(0xE4), ch('x')}},
        {"cut off sequence taken as CP437", "\xc3", true, {ch(0xC3)}},
        {"bad continuation", "\xc3(", false, {ch(0xC3), ch('(')}},
        {"overlong form", "\xc0\xaf", false, {ch(0xC0), ch(0xAF)}},
        {"surrogate", "\xed\xa0\x80", false, {ch(0xED), ch(0xA0), ch(0x80)}},
    });
}

// A terminal delivers a sequence in pieces; the decoder waits for the rest
// until it is told that nothing more comes.
TEST(KeyDecoder, WaitsForTheRestOfASequence)
{
    // Stops at the different waiting points, such as after an intermediate byte ("\x1b[2 ") or at
    // an ESC that may begin the ST of a string.
    const std::vector<std::string> unfinished = {
        "",     "\x1b",     "\x1b[",    "\x1b[1;5",         "\x1bO", "\x1b[[", "\x1b[2 ",
        "\xc3", "\xe2\x95", "\x1bP1$r", "\x1b]0;title\x1b",
    };
    for (const std::string& bytes : unfinished) {
        KeyDecoder decoder;
        DecodedKey d = decode_key(decoder, bytes, false);
        EXPECT_EQ(d.status, DecodeStatus::NeedMore) << describe(decode_all(bytes, false));
        EXPECT_EQ(d.consumed, 0u);
        // Empty input is left out because it gives NeedMore even when no more bytes will come.
        if (!bytes.empty()) {
            DecodedKey decided = decode_key(decoder, bytes, true);
            EXPECT_EQ(decided.status, DecodeStatus::Key);
            // Only progress is required, not full consumption: the unfinished "\xe2\x95" gives up
            // just its first byte.
            EXPECT_GT(decided.consumed, 0u);
        }
    }
}

TEST(KeyDecoder, LineFeedInALaterReadStillBelongsToItsCarriageReturn)
{
    KeyDecoder decoder;
    decoder.scripted = true;
    DecodedKey cr = decode_key(decoder, "\r", false);
    // CR must be reported at once, without waiting to see whether an LF follows.
    ASSERT_EQ(cr.status, DecodeStatus::Key);
    EXPECT_EQ(cr.key.code, KEY_ENTER);
    // The LF comes in a separate call, so only after_cr in the decoder can link it to the CR. Just
    // one byte is consumed; the "z" is left to the caller.
    DecodedKey lf = decode_key(decoder, "\nz", false);
    EXPECT_EQ(lf.status, DecodeStatus::Skipped);
    EXPECT_EQ(lf.consumed, 1u);
    DecodedKey z = decode_key(decoder, "z", false);
    EXPECT_EQ(z.key.code, 'z');
}

TEST(KeyDecoder, TellsTerminalAnswersFromKeys)
{
    struct KindCase {
        std::string bytes;
        SequenceKind kind;
    };
    // Only a "?" marker together with the final "c" counts as a device attributes answer. "\x1b[c"
    // has no marker and stays Keyboard, although its key is unknown.
    const std::vector<KindCase> cases = {
        {"\x1b[?1;2c", SequenceKind::DeviceAttributes},
        {"\x1bP1$r4 q\x1b\\", SequenceKind::ControlString},
        {"\x1bP0$r\x1b\\", SequenceKind::ControlString},
        {"\x1b[A", SequenceKind::Keyboard},
        {"\x1b[c", SequenceKind::Keyboard},
    };
    for (const KindCase& c : cases) {
        KeyDecoder decoder;
        // These sequences are complete, so they must be decided even while more bytes may come.
        DecodedKey d = decode_key(decoder, c.bytes, false);
        // substr(1) leaves the leading ESC out of the failure message.
        EXPECT_EQ(d.status, DecodeStatus::Key) << c.bytes.substr(1);
        EXPECT_EQ(d.consumed, c.bytes.size()) << c.bytes.substr(1);
        EXPECT_EQ(d.kind, c.kind) << c.bytes.substr(1);
    }
}

}  // namespace
