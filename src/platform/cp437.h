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
