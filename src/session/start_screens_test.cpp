/*
 * Checks the command-line rules through parse_parameters, which returns errors as values instead
 * of ending the program. Tables of parameter lists cover accepted and refused switches, and a
 * separate test covers the length limit on file names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/start_screens.h"
#include "support/types.h"

namespace {

// The list leaves out the program name, as parse_command_line does. An empty list is fine, since
// the parser reads no parameter when the count is 0.
CommandLineParse parse(std::vector<const char*> params)
{
    return parse_parameters(static_cast<int>(params.size()), params.data());
}

}  // namespace

TEST(CommandLine, Switches)
{
    struct Case {
        std::vector<const char*> params;
        bool help;
        int columns;
        const char* input;
        const char* output;
    };
    // Later switches override earlier ones, so a bare /c after /c8 restores 6. Only the letter
    // after the slash selects a switch, hence /help works like /h, while -h and ? count in first
    // place alone.
    const Case cases[] = {
        {{}, false, 6, "", ""},
        {{"/C8"}, false, 8, "", ""},
        {{"/c8", "/c"}, false, 6, "", ""},
        {{"/c 12"}, false, 12, "", ""},
        {{"/c+3"}, false, 3, "", ""},
        {{"/IDATA.TXT"}, false, 6, "DATA.TXT", ""},
        {{"/iData.Txt", "/oOut.Lis"}, false, 6, "Data.Txt", "Out.Lis"},
        {{"/ifirst.dat", "/isecond.dat"}, false, 6, "second.dat", ""},
        {{"/i", "/o"}, false, 6, "", ""},
        {{"/x", "data.txt", "-h"}, false, 6, "", ""},
        {{"/h"}, true, 6, "", ""},
        {{"/help"}, true, 6, "", ""},
        {{"/H"}, true, 6, "", ""},
        {{"?"}, true, 6, "", ""},
        {{"/c4", "?"}, false, 4, "", ""},
        {{"/"}, false, 6, "", ""},
        // Names are taken as the shell passes them, UTF-8 or not, every character kept.
        {{"/i\xC3\x84\xC3\x96.DAT", "/o\xC3\x85.LIS"},
         false,
         6,
         "\xC3\x84\xC3\x96.DAT",
         "\xC3\x85.LIS"},
        {{"/i\xC5\x82x.dat", "/o\xE2\x82\xAC.lis"}, false, 6, "\xC5\x82x.dat", "\xE2\x82\xAC.lis"},
        {{"/i\x8E\x99.DAT"}, false, 6, "\x8E\x99.DAT", ""},
    };
    for (const auto& c : cases) {
        CommandLineParse p = parse(c.params);
        std::string shown;
        // Joins the parameters so that a failure message names its case.
        for (const char* s : c.params) shown += std::string(s) + " ";
        EXPECT_EQ(p.error_kind, 0) << shown;
        EXPECT_EQ(p.line.help_requested, c.help) << shown;
        EXPECT_EQ(p.line.columns_per_row, c.columns) << shown;
        EXPECT_EQ(p.line.input_file_name, c.input) << shown;
        EXPECT_EQ(p.line.output_file_name, c.output) << shown;
    }
}

TEST(CommandLine, NamesUpToThePathLimit)
{
    // The two characters of the switch do not count towards the limit.
    std::string longest = "/i" + std::string(MAX_PATH_TEXT_LENGTH, 'a');
    EXPECT_EQ(parse({longest.c_str()}).line.input_file_name.size(), MAX_PATH_TEXT_LENGTH);
    // Three characters too many are cut off without an error.
    std::string longer = longest + "bcd";
    EXPECT_EQ(parse({longer.c_str()}).line.input_file_name, std::string(MAX_PATH_TEXT_LENGTH, 'a'));
}

TEST(CommandLine, BadColumnValues)
{
    struct Case {
        std::vector<const char*> params;
        int error_kind;
        const char* text;
    };
    // Kind 1 is text that is no 16-bit number, and it keeps the parameter; kind 2 is a number
    // outside 1 to 15, with no text. So /c99999 is kind 1, as its fifth digit passes 32768, while
    // /c16 is kind 2.
    const Case cases[] = {
        {{"/c8x"}, 1, "/c8x"},
        {{"/cx"}, 1, "/cx"},
        {{"/c-"}, 1, "/c-"},
        {{"/c99999"}, 1, "/c99999"},
        {{"/c0"}, 2, ""},
        {{"/c16"}, 2, ""},
        {{"/c-5"}, 2, ""},
        {{"/h", "/c99"}, 2, ""},  // every parameter is read before the help screen
        {{"/C15", "/c8y"}, 1, "/c8y"},
    };
    for (const auto& c : cases) {
        CommandLineParse p = parse(c.params);
        // The last parameter is the refused one in each case, so it labels the failure.
        EXPECT_EQ(p.error_kind, c.error_kind) << c.params.back();
        EXPECT_EQ(p.error_text, c.text) << c.params.back();
    }
}
