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

// The `error` of an open refused because the name is no regular file: a
// device, pipe, socket or directory, none of which is read as a data file.
constexpr int TEXT_INPUT_NOT_A_FILE = -1;
// Opens for reading without waiting (a FIFO without writer, a device) and
// takes only a regular file, checked on the opened descriptor so that nothing
// can take the name's place in between. False with `error` (an errno, or
// TEXT_INPUT_NOT_A_FILE) when it cannot be opened.
bool text_input_open(TextInput& in, const std::string& path, int& error);

// Called before every read of a data file, so that the keyboard is heard
// while a long file is read (Ctrl-C); none by default.
using ReadInterruptCheck = void (*)();
void text_input_set_interrupt_check(ReadInterruptCheck check);

enum class LineResult { Line, EndOfFile, Error };
// Reads the next line (without its line end) as CP437; at most max_chars
// characters are kept, the rest of a longer line is skipped. `error` is set on Error.
LineResult text_input_read_line(TextInput& in, std::string& line, std::size_t max_chars,
                                int& error);
bool text_input_at_end(TextInput& in);
// Closes; false with `error` when closing failed.
bool text_input_close(TextInput& in, int& error);
