#include "platform/text_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch_.path.empty());
        dir_ = scratch_.path;
    }
    std::string write(const std::string& bytes) { return scratch_.write("data.dat", bytes); }

    struct Lines {
        bool utf8 = false;
        std::vector<std::string> lines;
        std::vector<std::u32string> question_marks;  // of each line
    };
    // Every line of a file with the given bytes, each cut at max_chars.
    Lines read_all(const std::string& bytes, std::size_t max_chars = 255)
    {
        Lines result;
        TextInput in;
        int error = 0;
        EXPECT_TRUE(text_input_open(in, write(bytes), error)) << error;
        result.utf8 = in.utf8;
        std::string line;
        for (int guard = 0; guard < 10000; ++guard) {
            bool at_end = text_input_at_end(in);
            LineResult r = text_input_read_line(in, line, max_chars, error);
            EXPECT_EQ(at_end, r == LineResult::EndOfFile);
            if (r != LineResult::Line) break;
            result.lines.push_back(line);
            result.question_marks.push_back(in.question_marks);
        }
        EXPECT_TRUE(text_input_close(in, error));
        EXPECT_EQ(in.fd, -1);
        return result;
    }

    kv_test::ScratchDir scratch_{"kovramel-text"};
    std::string dir_;
};

using V = std::vector<std::string>;

TEST_F(TextInputTest, LineEnds)
{
    struct Case {
        std::string bytes;
        V lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        // A lone CR ends a line too (old Macintosh files), also mixed with the others.
        {"a\rb\r", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r", {"a"}},
        {"a\r\r\n", {"a", ""}},
        {"a\n\rb\r\nc\rd\n", {"a", "", "b", "c", "d"}},
        {"\r\r", {"", ""}},
        // CR LF split by the end of the 2048-byte buffer is still one line end.
        {std::string(2047, 'y') + "\r\nz", {std::string(255, 'y'), "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_all(c.bytes).lines, c.lines) << c.bytes;
    }
}

TEST_F(TextInputTest, EncodingIsDecidedForTheWholeFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        V lines;
    };
    const Case cases[] = {
        {"UTF-8 national letters",
         "\xC3\x84\xC3\x85\xC3\x96 \xC3\xA4\xC3\xA5\xC3\xB6\n",
         true,
         {"\x8E\x8F\x99 \x84\x86\x94"}},
        {"CP437 national letters",
         "\x8E\x8F\x99 \x84\x86\x94\n",
         false,
         {"\x8E\x8F\x99 \x84\x86\x94"}},
        // One invalid byte far down makes the whole file CP437, also its first
        // line that would be valid UTF-8 on its own.
        {"mixed",
         "\xC3\x84\n" + std::string(5000, 'x') + "\n\x8E\n",
         false,
         {"\xC3\x84", std::string(255, 'x'), "\x8E"}},
        {"box drawing in UTF-8", "\xE2\x94\x8C\xE2\x94\x80\n", true, {"\xDA\xC4"}},
        {"a character that CP437 lacks",
         "a\xE2\x82\xAC"
         "b\n",
         true,
         {"a?b"}},
        {"a CR LF in UTF-8", "\xC3\x84\r\n\xC3\x85\r\xC3\x96", true, {"\x8E", "\x8F", "\x99"}},
        {"a byte-order mark is skipped", "\xEF\xBB\xBFX1 X2\n", true, {"X1 X2"}},
        {"an overlong form is not UTF-8", "\xC0\xAF\n", false, {"\xC0\xAF"}},
        {"a surrogate is not UTF-8", "\xED\xA0\x80\n", false, {"\xED\xA0\x80"}},
        {"a sequence cut off at the end", "ok\xC3", false, {"ok\xC3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines r = read_all(c.bytes);
        EXPECT_EQ(r.utf8, c.utf8);
        EXPECT_EQ(r.lines, c.lines);
    }
}

// A question mark of a line may stand for a character that code page 437
// lacks; the line keeps which one, so that a message can name it.
TEST_F(TextInputTest, QuestionMarksKeepTheCharacterTheyStandFor)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t max_chars;
        std::vector<std::u32string> marks;
    };
    const Case cases[] = {
        {"UTF-8",
         "a?\xE2\x82\xAC?b\n\xF0\x9F\x98\x80\nno marks\n",
         255,
         {U"?\u20AC?", U"\U0001F600", U""}},
        {"CP437", "?\xFF\n", 255, {U"?"}},
        {"only the characters kept", "??\xE2\x82\xAC\xE2\x82\xAC\n", 3, {U"??\u20AC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_all(c.bytes, c.max_chars).question_marks, c.marks);
    }
}

TEST_F(TextInputTest, LongLinesAreCutAndTheRestSkipped)
{
    // Characters are counted after decoding: 300 two-byte letters are 300 characters.
    std::string letters;
    for (int i = 0; i < 300; ++i) letters += "\xC3\x96";
    Lines r = read_all(letters + "\r\nnext\n", 126);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], std::string(126, '\x99'));
    EXPECT_EQ(r.lines[1], "next");

    // A line exactly at the limit keeps every character, also across the buffer's end.
    std::string exact(2047, 'y');
    Lines full = read_all("z\n" + exact + "\xC3\x96\nend", 2048);
    ASSERT_EQ(full.lines.size(), 3u);
    EXPECT_EQ(full.lines[1], exact + "\x99");
    EXPECT_EQ(full.lines[2], "end");
}

TEST_F(TextInputTest, OpenAndReadErrors)
{
    TextInput in;
    int error = 0;
    EXPECT_FALSE(text_input_open(in, dir_ + "/missing.dat", error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(in.fd, -1);
}

// What is not a regular file may never end (a FIFO without writer, /dev/zero,
// a terminal) or is no text (a directory): it is refused at once, without
// waiting and without reading.
TEST_F(TextInputTest, OnlyARegularFileIsOpened)
{
    std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/full"),
                                    std::string("/dev/null"), dir_}) {
        SCOPED_TRACE(path);
        TextInput in;
        int error = 0;
        EXPECT_FALSE(text_input_open(in, path, error));
        EXPECT_EQ(error, TEXT_INPUT_NOT_A_FILE);
        EXPECT_EQ(in.fd, -1);
    }
}

// The check runs before every read, so that a long file is no time without
// the keyboard; the file's lines are unchanged by it.
TEST_F(TextInputTest, InterruptCheckRunsBeforeEveryRead)
{
    static int calls = 0;
    calls = 0;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "12.5 7 " + std::to_string(i) + "\n";
    text_input_set_interrupt_check([] { ++calls; });
    Lines got = read_all(text);
    text_input_set_interrupt_check(nullptr);
    ASSERT_EQ(got.lines.size(), 1000u);
    EXPECT_EQ(got.lines[999], "12.5 7 999");
    // The encoding check and the lines each read the file in buffers of 2048 bytes.
    EXPECT_GE(calls, 2 * static_cast<int>(text.size() / 2048));
}

TEST_F(TextInputTest, NotWrittenByReading)
{
    std::string path = write("a\n");
    TextInput in;
    int error = 0;
    ASSERT_TRUE(text_input_open(in, path, error));
    char byte = 'x';
    EXPECT_LT(::write(in.fd, &byte, 1), 0);  // opened for reading only
    EXPECT_TRUE(text_input_close(in, error));
}

}  // namespace
