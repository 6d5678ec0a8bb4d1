#include "session/start_screens.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/dialogue.h"
#include "session/work_areas.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "report/report_writer.h"
#include "support/exit_actions.h"

namespace {

constexpr const char* SYSTEM_CREDIT_TEXT =
    "Part of the kovramel statistics tools, written by the kovramel maintainers.";

// Before the console is started, text goes straight to standard output. The first
// failed write is kept, so that a screen nobody could read is not reported as written.
int g_std_write_error = 0;

void std_write(std::string_view text)
{
    if (text.empty() || g_std_write_error != 0) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        // Zero means that no write has failed, so a failure that leaves errno at zero is recorded
        // as EIO.
        g_std_write_error = errno != 0 ? errno : EIO;
    }
}

// Flushes what was written; a failure is told on standard error and ends the program.
void std_finish()
{
    if (std::fflush(stdout) != 0 && g_std_write_error == 0)
        g_std_write_error = errno != 0 ? errno : EIO;
    if (g_std_write_error == 0) return;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", COMMAND_NAME,
                 std::strerror(g_std_write_error));
    end_program(EXIT_STATUS_FAILURE);
}

void std_line(std::string_view text = {})
{
    std_write(text);
    std_write("\n");
}

// A refused command line is told on standard error, so that it is seen when the
// output is redirected and stays out of what was redirected. Nothing can report a
// failed write there.
void refusal_line(std::string_view text = {})
{
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

[[noreturn]] void end_refused_command_line()
{
    std::fputc('\a', stderr);
    std::fflush(stderr);
    end_program(EXIT_STATUS_FAILURE);
}

// Converts " +12" style text to a 16-bit integer: leading blanks, optional sign, digits.
bool parse_int16(std::string_view text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Blanks alone or a sign alone are no number. On every failure the caller's value stays
    // untouched.
    if (i >= text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // Stops long before v could overflow. 32768 itself is let through because "-32768" is
        // valid; without the minus sign the range test after the loop refuses it.
        if (v > 32768) return false;
    }
    if (negative) v = -v;
    if (v > 32767 || v < -32768) return false;
    value = static_cast<int>(v);
    return true;
}

// A file name from the command line, as the shell passes it: its bytes as
// the file system holds them (UTF-8 like every typed name), cut to the longest
// path at the end of a character.
std::string command_line_name(std::string_view raw)
{
    std::size_t end = 0;
    char32_t cp;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t next = i + text_character_at(raw, i, cp);
        if (next > MAX_PATH_TEXT_LENGTH) break;
        end = i = next;
    }
    return std::string(raw.substr(0, end));
}

}  // namespace

CommandLineParse parse_parameters(int count, const char* const* parameters)
{
    CommandLineParse result;
    CommandLine& line = result.line;
    for (int p = 0; p < count; ++p) {
        std::string_view param = parameters[p];
        if (p == 0 && (param == "--help" || param == "-h")) line.help_requested = true;
        if (p == 0 && param == "--version") line.version_requested = true;
        if (param.empty() || param[0] != '/') continue;
        char letter = param.size() > 1 ? param[1] : '\0';
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        std::string_view rest = param.size() > 2 ? param.substr(2) : std::string_view{};
        switch (letter) {
        case 'h': line.help_requested = true; break;
        case 'c':
            if (param.size() > 2) {
                int value = 0;
                if (!parse_int16(rest, value)) {
                    result.error_kind = 1;
                    result.error_text = std::string(param);
                    return result;
                }
                line.columns_per_row = value;
            } else {
                line.columns_per_row = DEFAULT_COLUMNS_PER_ROW;
            }
            if (line.columns_per_row < 1 || line.columns_per_row > MAX_COLUMNS_PER_ROW) {
                result.error_kind = 2;
                return result;
            }
            break;
        case 'i':
            if (param.size() > 2) line.input_file_name = command_line_name(rest);
            break;
        case 'o':
            if (param.size() > 2) line.output_file_name = command_line_name(rest);
            break;
        default: break;
        }
    }
    if (count >= 1 && std::strcmp(parameters[0], "?") == 0) line.help_requested = true;
    return result;
}

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLineParse parsed = parse_parameters(argc - 1, argv + 1);
    if (parsed.error_kind == 1) {
        refusal_line("Invalid switch " + parsed.error_text);
        end_refused_command_line();
    }
    if (parsed.error_kind == 2) command_line_error("/c switch value out of range [1..15]");
    return parsed.line;
}

void command_line_error(std::string_view message)
{
    refusal_line();
    refusal_line(std::string(PROGRAM_NAME) + CREDIT_TEXT + ", (Ver. " + VERSION_TEXT + ") " +
                 RELEASE_DATE);
    refusal_line(AFFILIATION_TEXT);
    refusal_line(CONTACT_TEXT);
    refusal_line();
    refusal_line(message);
    end_refused_command_line();
}

void show_info_screen()
{
    std_line();
    std_line();
    std_line();
    std_line(std::string(PRODUCT_TITLE) + CREDIT_TEXT + ", (Ver. " + VERSION_TEXT + ")");
    // Pads the date to 11 columns, so a 10-character date gets one blank. The date must not be
    // longer than 11 characters, because the unsigned difference would wrap round to a huge
    // length.
    std::string pad(11 - std::strlen(RELEASE_DATE), ' ');
    std_line(std::string(AFFILIATION_TEXT) + pad + RELEASE_DATE);
    std_line(CONTACT_TEXT);
    std_line();
    std_line(SYSTEM_CREDIT_TEXT);
    std_line("Performs a least absolute deviation multiple regression analysis, that is");
    std_line("estimates the coefficients of  Y = a + b(1)X(1) + ... + b(M)X(M)");
    std_line();
    std_line("The data is given e.g. as follows:");
    std_line("   X1 X2 X3");
    std_line("   3.56 6.32 -1.73");
    std_line("   5.12 -4.21 9.18");
    std_line("   14.2 5.11 0.31");
    std_line("   END");
    std_line("The maximum number of variables is " + std::to_string(MAX_VARIABLES) +
             ". The maximum number of observations");
    std_line("is " + std::to_string(MAX_OBSERVATIONS) + " (for each variable).");
    std_line();
    std_line("Includes a built-in help system, which can be invoked by ? at each interactive");
    // The last line is left open; the caller ends it, as it does for the usage line.
    std_write("question.");
}

void show_usage()
{
    std_write(std::string("Usage: ") + PROGRAM_NAME +
              " [/h(elp)] [/iInputFile] [/oOutputFile] [/cColumnsPerRow]");
}

void show_help_and_end()
{
    show_info_screen();
    std_line();
    show_usage();
    std_line();
    std_finish();
    end_program(EXIT_STATUS_OK);
}

void show_version_and_end()
{
    std_line(std::string(COMMAND_NAME) + " " + VERSION_TEXT);
    std_finish();
    end_program(EXIT_STATUS_OK);
}

// The banner and the box are written before the stores are reserved, so they are
// written piece by piece: nothing is allocated for them when memory is short.
void draw_title_banner()
{
    // The colours come first so that the screen is cleared in them.
    set_normal_colours();
    con_clear_screen();
    write_text(PRODUCT_TITLE);
    write_text(", Ver ");
    write_text(VERSION_TEXT);
    write_line(CREDIT_TEXT);
    write_text(AFFILIATION_TEXT);
    write_text("  ");
    write_line(RELEASE_DATE);
    // The hyphens fill row 3; on the screen the cursor then stands at row 4.
    static const char HYPHENS[] =
        "--------------------------------------------------------------------------------";
    write_text(HYPHENS);
    // A terminal moves to the next row by itself after a full line; output that goes elsewhere
    // needs the line end written.
    if (!console_terminal_output()) con_line_end();
}

void show_info_box()
{
    con_set_text_colour(HELP_COLOUR);
    write_line(
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xBB");
    write_line("\xBA Enter ? for information on any item below \xBA");
    write_line(
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xBC");
    con_set_text_colour(NORMAL_COLOUR);
}
