#pragma once
// A data file opened read-only and read line by line as code page 437 text:
// a file that is valid UTF-8 is decoded from UTF-8, any other is taken byte
// for byte as CP437. CR LF, LF and a lone CR (old Macintosh files) end a line.

#include <cstdio>
#include <string>

// What a character that code page 437 lacks is read as: the question mark,
// whose true character the line's `question_marks` keep.
constexpr char UNMAPPABLE_CHARACTER = '?';

struct TextInput {
    int fd = -1;
    bool utf8 = false;
    char buffer[2048];
    int used = 0;
    int position = 0;
    bool at_eof = false;
    // One entry for every question mark of the last line read, in order: the
    // character it stands for (U'?' for a question mark that is one).
    std::u32string question_marks;
};

// Opens for reading; false with errno-style `error` when it cannot be opened.
bool text_input_open(TextInput& in, const std::string& path, int& error);

enum class LineResult { Line, EndOfFile, Error };
// Reads the next line (without its line end) as CP437; at most max_chars
// characters are kept, the rest of a longer line is skipped. `error` is set on Error.
LineResult text_input_read_line(TextInput& in, std::string& line, std::size_t max_chars, int& error);
bool text_input_at_end(TextInput& in);
// Closes; false with `error` when closing failed.
bool text_input_close(TextInput& in, int& error);
