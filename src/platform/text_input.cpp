#include "platform/text_input.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/open_file.h"

namespace {

constexpr int END_OF_INPUT = -1;
constexpr int READ_FAILED = -2;

ReadInterruptCheck g_interrupt_check = nullptr;

ssize_t read_some(int fd, char* buffer, std::size_t size)
{
    if (g_interrupt_check) g_interrupt_check();
    return ::read(fd, buffer, size);
}

// Refills the buffer when it is used up; false at the end or on a failure
// (then `error` is set).
bool fill(TextInput& in, int& error)
{
    if (in.position < in.used) return true;
    if (in.at_eof) return false;
    for (;;) {
        ssize_t n = read_some(in.fd, in.buffer, sizeof in.buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        in.position = 0;
        in.used = static_cast<int>(n);
        if (n == 0) in.at_eof = true;
        return n > 0;
    }
}

int peek_byte(TextInput& in, int& error)
{
    error = 0;
    if (!fill(in, error)) return error != 0 ? READ_FAILED : END_OF_INPUT;
    return static_cast<unsigned char>(in.buffer[in.position]);
}

// An incremental check that a byte stream is UTF-8: no stray continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF, and no
// sequence cut off at the end.
struct Utf8Check {
    int pending = 0;  // continuation bytes still expected
    char32_t code = 0;
    char32_t minimum = 0;  // the smallest code point the sequence may encode
    bool valid = true;

    void feed(unsigned char b)
    {
        if (!valid) return;
        if (pending > 0) {
            if ((b & 0xC0) != 0x80) {
                valid = false;
                return;
            }
            code = (code << 6) | (b & 0x3F);
            if (--pending == 0) {
                valid = code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            }
            return;
        }
        if (b < 0x80) return;
        if ((b & 0xE0) == 0xC0) {
            pending = 1;
            code = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            pending = 2;
            code = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            pending = 3;
            code = b & 0x07;
            minimum = 0x10000;
        } else {
            valid = false;
        }
    }
    bool complete() const { return valid && pending == 0; }
};

// Reads the whole file once to decide how it is to be decoded, then rewinds.
bool decide_encoding(TextInput& in, int& error)
{
    Utf8Check check;
    for (;;) {
        int b = peek_byte(in, error);
        if (b == READ_FAILED) return false;
        if (b == END_OF_INPUT) break;
        // The check only needs the bytes, so a whole buffer is taken at once.
        for (int i = in.position; i < in.used && check.valid; ++i) {
            check.feed(static_cast<unsigned char>(in.buffer[i]));
        }
        in.position = in.used;
        if (!check.valid) break;
    }
    in.utf8 = check.complete();
    if (::lseek(in.fd, 0, SEEK_SET) < 0) {
        error = errno;
        return false;
    }
    in.used = 0;
    in.position = 0;
    in.at_eof = false;
    return true;
}

// Makes at least `count` bytes wait in the buffer unless the file ends first;
// false on a failure (then `error` is set).
bool ensure(TextInput& in, int count, int& error)
{
    while (in.used - in.position < count && !in.at_eof) {
        int waiting = in.used - in.position;
        std::memmove(in.buffer, in.buffer + in.position, static_cast<std::size_t>(waiting));
        in.position = 0;
        in.used = waiting;
        ssize_t n = read_some(in.fd, in.buffer + in.used,
                              sizeof in.buffer - static_cast<std::size_t>(in.used));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) in.at_eof = true;
        in.used += static_cast<int>(n);
    }
    return true;
}

// A byte-order mark at the start of a UTF-8 file is not text.
bool skip_byte_order_mark(TextInput& in, int& error)
{
    static constexpr unsigned char MARK[3] = {0xEF, 0xBB, 0xBF};
    if (!ensure(in, 3, error)) return false;
    if (in.used - in.position < 3) return true;
    for (int i = 0; i < 3; ++i) {
        if (static_cast<unsigned char>(in.buffer[in.position + i]) != MARK[i]) return true;
    }
    in.position += 3;
    return true;
}

// One character of a UTF-8 file as CP437, its lead byte still waiting, with
// the code point it was (-1 for a byte taken as it is). A byte that does not
// start a proper sequence (the file changed after it was checked, or it could
// not be checked) is taken as a CP437 byte.
int decode_utf8_character(TextInput& in, int& error, char32_t& code_point)
{
    constexpr int LONGEST = 4;
    if (!ensure(in, LONGEST, error)) return READ_FAILED;
    std::string_view waiting(in.buffer + in.position,
                             static_cast<std::size_t>(in.used - in.position));
    auto lead = static_cast<unsigned char>(waiting[0]);
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    }
    bool proper = length > 0 && waiting.size() >= static_cast<std::size_t>(length);
    for (int k = 1; proper && k < length; ++k) {
        auto b = static_cast<unsigned char>(waiting[static_cast<std::size_t>(k)]);
        proper = (b & 0xC0) == 0x80;
        code = (code << 6) | (b & 0x3F);
    }
    proper = proper && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!proper) {
        ++in.position;
        code_point = cp437_to_unicode(lead);
        return lead;
    }
    in.position += length;
    code_point = code;
    int cp437 = unicode_to_cp437(code);
    return cp437 < 0 ? static_cast<unsigned char>(UNMAPPABLE_CHARACTER) : cp437;
}

}  // namespace

void text_input_set_interrupt_check(ReadInterruptCheck check) { g_interrupt_check = check; }

bool text_input_open(TextInput& in, const std::string& path, int& error)
{
    error = 0;
    in.used = 0;
    in.position = 0;
    in.at_eof = false;
    in.utf8 = false;
    in.fd = -1;
    const int fd = open_without_waiting(path, O_RDONLY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    // A FIFO, a terminal, /dev/zero or a socket may never end or never
    // answer, and a directory is no text: only a regular file is data.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = TEXT_INPUT_NOT_A_FILE;
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    in.fd = fd;
    bool ready = decide_encoding(in, error);
    if (ready && in.utf8) ready = skip_byte_order_mark(in, error);
    if (!ready) {
        ::close(fd);
        in.fd = -1;
        return false;
    }
    return true;
}

LineResult text_input_read_line(TextInput& in, std::string& line, std::size_t max_chars, int& error)
{
    line.clear();
    in.question_marks.clear();
    error = 0;
    int first = peek_byte(in, error);
    if (first == READ_FAILED) return LineResult::Error;
    if (first == END_OF_INPUT) return LineResult::EndOfFile;

    auto keep = [&in, &line, max_chars](char c, char32_t code_point) {
        if (line.size() >= max_chars) return;
        line.push_back(c);
        if (c == UNMAPPABLE_CHARACTER) in.question_marks.push_back(code_point);
    };
    for (;;) {
        int b = peek_byte(in, error);
        if (b == READ_FAILED) return LineResult::Error;
        if (b == END_OF_INPUT) break;  // the last line has no line end
        if (in.utf8 && b >= 0x80) {
            char32_t code_point = 0;
            int c = decode_utf8_character(in, error, code_point);
            if (c == READ_FAILED) return LineResult::Error;
            keep(static_cast<char>(c), code_point);
            continue;
        }
        ++in.position;
        if (b == '\n') break;
        if (b == '\r') {
            // CR LF is one line end; a CR alone is one too.
            int next = peek_byte(in, error);
            if (next == READ_FAILED) return LineResult::Error;
            if (next == '\n') ++in.position;
            break;
        }
        keep(static_cast<char>(b), static_cast<char32_t>(b));
    }
    return LineResult::Line;
}

bool text_input_at_end(TextInput& in)
{
    int error = 0;
    // A failed read is not the end: the next text_input_read_line reports it.
    return peek_byte(in, error) == END_OF_INPUT;
}

bool text_input_close(TextInput& in, int& error)
{
    error = 0;
    if (in.fd < 0) return true;
    int result = ::close(in.fd);
    in.fd = -1;
    in.used = 0;
    in.position = 0;
    in.at_eof = false;
    if (result != 0 && errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}
