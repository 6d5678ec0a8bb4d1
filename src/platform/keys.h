#pragma once
// The key decoder: bytes from the keyboard (a terminal or a script) to key
// events, one event at a time.
//
// It is a pure function of the bytes waiting, a small record of what came
// just before, and whether more bytes may still come: the console owns the
// reading and the timing. Every byte ends up in exactly one event, or is
// dropped only where noted (the LF of a CR LF in scripted input).
//
// Decoding rules:
//  - 13 is Enter; in scripted input LF is Enter too, and CR LF is one Enter.
//  - 127 and 8 are Backspace (8); NUL (Ctrl-Space) is the extended key 0,3;
//    every other byte below 32 is a key of its own.
//  - UTF-8 is decoded and mapped to code page 437; a character that code page
//    437 lacks is the key (0, SCAN_UNKNOWN) that carries it (Key::character),
//    unusable everywhere but in a file name. A byte that does not
//    start valid UTF-8 is taken as a code-page-437 byte, as data files are.
//  - ESC [ (CSI) and ESC O (SS3) sequences: cursor keys, Home, End, Ins, Del,
//    PgUp, PgDn, F1-F12, Shift-Tab, with the xterm modifiers (ESC [ 1 ; m X,
//    ESC [ n ; m ~), the Linux console's ESC [ [ A..E and the rxvt forms
//    (ESC [ n $, ESC [ n ^, ESC [ a..d, ESC O a..d), each as its DOS scan code.
//    Any other sequence is consumed whole by the CSI grammar (parameters
//    0x30-0x3F, intermediates 0x20-0x2F, final byte 0x40-0x7E) and becomes
//    (0, SCAN_UNKNOWN); so do DCS, OSC, APC, PM and SOS strings up to their
//    terminator, and a sequence that was cut off.
//  - ESC followed by a printable ASCII character (arriving together with it)
//    is Alt and that character: an extended key (the DOS scan code of Alt-A..Z,
//    Alt-0..9, Alt-- and Alt-=, else SCAN_UNKNOWN). ESC TAB is Shift-Tab (the
//    Linux console sends it). ESC followed by anything else is Esc, and that
//    byte is decoded again.
//  - A lone ESC (or an unfinished sequence) is decided only when no more bytes
//    come: after the Esc timeout on a terminal, at the end of scripted input.

#include <cstddef>
#include <string_view>

#include "platform/console.h"

// DOS scan codes beyond the editing keys of console.h.
constexpr int SCAN_CTRL_SPACE = 3;  // the NUL byte
constexpr int SCAN_SHIFT_TAB = 15;
constexpr int SCAN_F1 = 59;        // F1..F10 are 59..68
constexpr int SCAN_SHIFT_F1 = 84;  // Shift-F1..F10 are 84..93
constexpr int SCAN_CTRL_F1 = 94;   // Ctrl-F1..F10 are 94..103
constexpr int SCAN_ALT_F1 = 104;   // Alt-F1..F10 are 104..113
constexpr int SCAN_ALT_1 = 120;    // Alt-1..9, Alt-0, Alt--, Alt-= are 120..131
constexpr int SCAN_F11 = 133;
constexpr int SCAN_F12 = 134;
constexpr int SCAN_SHIFT_F11 = 135;
constexpr int SCAN_SHIFT_F12 = 136;
constexpr int SCAN_CTRL_F11 = 137;
constexpr int SCAN_CTRL_F12 = 138;
constexpr int SCAN_ALT_F11 = 139;
constexpr int SCAN_ALT_F12 = 140;
constexpr int SCAN_CTRL_LEFT = 115;
constexpr int SCAN_CTRL_RIGHT = 116;
constexpr int SCAN_CTRL_END = 117;
constexpr int SCAN_CTRL_PGDN = 118;
constexpr int SCAN_CTRL_HOME = 119;
constexpr int SCAN_CTRL_PGUP = 132;
constexpr int SCAN_CTRL_UP = 141;
constexpr int SCAN_CTRL_DOWN = 145;
constexpr int SCAN_CTRL_INS = 146;
constexpr int SCAN_CTRL_DEL = 147;
constexpr int SCAN_ALT_HOME = 151;
constexpr int SCAN_ALT_UP = 152;
constexpr int SCAN_ALT_PGUP = 153;
constexpr int SCAN_ALT_LEFT = 155;
constexpr int SCAN_ALT_RIGHT = 157;
constexpr int SCAN_ALT_END = 159;
constexpr int SCAN_ALT_DOWN = 160;
constexpr int SCAN_ALT_PGDN = 161;
constexpr int SCAN_ALT_INS = 162;
constexpr int SCAN_ALT_DEL = 163;

// What the decoder remembers between events.
struct KeyDecoder {
    bool scripted = false;  // LF is Enter and CR LF is one Enter
    bool after_cr = false;  // the last event was a CR: an LF right after it belongs to it
};

enum class DecodeStatus {
    Key,       // `key` is the next event; `consumed` bytes were used
    Skipped,   // `consumed` bytes belonged to the previous event
    NeedMore,  // the bytes may be the start of a longer sequence: wait for more
};

// Where the bytes of a decoded sequence came from, so that the console can
// drop the answers to its own questions to the terminal.
enum class SequenceKind {
    Keyboard,          // a key press, or bytes taken as one
    DeviceAttributes,  // ESC [ ? ... c, the answer to ESC [ c
    ControlString,     // DCS, OSC, APC, PM or SOS string
};

struct DecodedKey {
    DecodeStatus status = DecodeStatus::NeedMore;
    Key key{0, 0};
    std::size_t consumed = 0;
    SequenceKind kind = SequenceKind::Keyboard;
};

// Decodes the first event of `bytes`. `no_more_bytes` says that nothing more
// will arrive in time (the Esc timeout passed, or scripted input ended): an
// unfinished sequence is then decided at once. With `no_more_bytes` and
// bytes waiting the result is never NeedMore; with no bytes it always is.
DecodedKey decode_key(KeyDecoder& decoder, std::string_view bytes, bool no_more_bytes);
