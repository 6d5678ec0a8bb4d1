#pragma once
// Code page 437 <-> Unicode / UTF-8.

#include <string>
#include <string_view>

// The Unicode code point of a CP437 byte (bytes below 128 map to themselves).
char32_t cp437_to_unicode(unsigned char byte);

// The CP437 byte of a code point, or -1 when code page 437 has no such character.
int unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// CP437 text as UTF-8.
std::string cp437_to_utf8(std::string_view cp437);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// UTF-8 text as CP437; characters CP437 lacks become '?' and set *lossy when given.
std::string utf8_to_cp437(std::string_view utf8, bool* lossy = nullptr);

// ---- texts that are UTF-8 where they can be --------------------------------------
//
// Names as the file system holds them, and a data file's header comment, are
// kept as UTF-8; a byte in them that does not start valid UTF-8 stands for its
// code-page-437 character (a name written under DOS, for instance).

// The character at text[i]: its length in bytes (at least 1) and its code point.
std::size_t text_character_at(std::string_view text, std::size_t i, char32_t& code_point);
// The number of characters of such a text.
std::size_t text_character_count(std::string_view text);
// Such a text as valid UTF-8.
std::string text_as_utf8(std::string_view text);
// The columns a character takes on a terminal: 2 for a wide one (CJK and the
// like), 0 for one that combines with the character before it, else 1.
int terminal_columns(char32_t code_point);
// The columns of such a text when each character is shown in a cell of its
// own (a combining one in one column).
int text_columns(std::string_view text);
