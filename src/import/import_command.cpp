/*
 * Turns the arguments into an ImportCommand and carries it out. Parsing prints nothing: the first
 * problem is stored in the command's error, and run_import reports it with the usage text. For an
 * import, run_import checks the output, reads the whole input, has import_csv build the data file
 * in memory, writes it and prints a summary. Refusals after parsing go through refuse, which
 * prints the message and gives back the exit status to return.
 */
#include "import/import_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "import/importer.h"
#include "platform/filesys.h"
#include "platform/whole_file.h"
#include "support/identity.h"

namespace {

constexpr const char* IMPORT_COMMAND = "kovramel-import";

bool parse_separator(std::string_view text, Separator& separator)
{
    if (text == "comma" || text == ",")
        separator = Separator::Comma;
    else if (text == "tab" || text == "\t")
        separator = Separator::Tab;
    else if (text == "semicolon" || text == ";")
        separator = Separator::Semicolon;
    else
        return false;
    return true;
}

bool parse_number(std::string_view text, int& number)
{
    // Six digits at most keep the result within an int, and the digit test shuts out signs and
    // spaces. 0 and 000 fail at the end, because rows count from 1.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    number = 0;
    for (char d : text) number = number * 10 + (d - '0');
    return number > 0;
}

// FIRST-LAST, or a single row.
bool parse_rows(std::string_view text, int& first, int& last)
{
    std::size_t dash = text.find('-');
    // "5" gives rows 5 to 5. "-5" and "1-" fail on their empty half, "1-2-3" on the dash left in
    // its second half.
    if (dash == std::string_view::npos)
        return parse_number(text, first) && parse_number(text, last);
    return parse_number(text.substr(0, dash), first) && parse_number(text.substr(dash + 1), last) &&
           first <= last;
}

void add_columns(std::string_view list, std::vector<std::string>& columns)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        // "1,2,5" adds three entries, "a,,b" has an empty one in the middle. They join those
        // already there, so --columns may be repeated. Each comma cuts, so a header that holds a
        // comma has to be chosen by number.
        columns.emplace_back(list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

enum class ValueOption { None, Separator, Columns, Rows };

// Which option that takes a value the argument is, and its value, given as
// "--name=value", "--name value" or "-x value". False when the value is missing.
bool value_option(int argc, char** argv, int& i, ValueOption& option, std::string& value)
{
    static const struct {
        ValueOption option;
        std::string_view long_name;
        std::string_view short_name;
    } options[] = {
        {ValueOption::Separator, "--separator", "-s"},
        {ValueOption::Columns, "--columns", "-c"},
        {ValueOption::Rows, "--rows", "-r"},
    };
    std::string_view arg = argv[i];
    option = ValueOption::None;
    for (const auto& o : options) {
        // The '=' must stand right behind the long name, so --rowsX=1 is not taken for --rows. An
        // empty value, as in --rows=, counts as given and is left to parse_option.
        if (arg.size() > o.long_name.size() && arg.substr(0, o.long_name.size()) == o.long_name &&
            arg[o.long_name.size()] == '=') {
            option = o.option;
            value = std::string(arg.substr(o.long_name.size() + 1));
            return true;
        }
        if (arg == o.long_name || arg == o.short_name) {
            option = o.option;
            if (i + 1 >= argc) return false;
            // The next argument is the value even if it begins with a dash. Moving i on keeps
            // parse_import_command from reading it again as an option or operand.
            value = argv[++i];
            return true;
        }
    }
    // No match also returns true, with option None; false is kept for a missing value, so that the
    // two get different messages.
    return true;
}

bool parse_option(int argc, char** argv, int& i, ImportCommand& command)
{
    // Taken before value_option can move i, so the messages name the option and not its value.
    std::string_view arg = argv[i];
    // The assignment itself yields true, which tells the caller that the option was understood.
    if (arg == "-f" || arg == "--force") return command.force = true;
    if (arg == "-h" || arg == "--help") return command.help = true;
    if (arg == "--version") return command.version = true;
    ValueOption option = ValueOption::None;
    std::string value;
    if (!value_option(argc, argv, i, option, value)) {
        command.error = "option " + std::string(arg) + " needs a value";
        return false;
    }
    switch (option) {
    case ValueOption::Separator:
        if (parse_separator(value, command.options.separator)) return true;
        command.error = "--separator: \"" + value + "\" is none of comma, tab, semicolon";
        return false;
    case ValueOption::Columns: add_columns(value, command.options.columns); return true;
    case ValueOption::Rows:
        if (parse_rows(value, command.options.first_row, command.options.last_row)) return true;
        command.error =
            "--rows: \"" + value + "\" is not FIRST-LAST (rows of data from 1, e.g. 1-80)";
        return false;
    case ValueOption::None: break;
    }
    command.error = "unknown option " + std::string(arg);
    return false;
}

void print_lines(std::FILE* to, const ImportCommand& command, const ImportReport& report)
{
    std::fprintf(to, "%s: %s: %d rows, %zu columns (%s-separated) -> %s\n", IMPORT_COMMAND,
                 shown_text(command.options.source_name).c_str(), report.rows, report.kept.size(),
                 separator_name(report.separator),
                 command.output.empty() || command.output == "-"
                     ? "standard output"
                     : shown_text(command.output).c_str());
    for (const ImportedColumn& c : report.kept) {
        std::fprintf(to, "  %-10s <- column %d \"%s\"\n", c.name.c_str(), c.column,
                     c.header.c_str());
    }
    for (const std::string& note : report.left_out)
        std::fprintf(to, "  left out: %s\n", note.c_str());
}

int refuse(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", IMPORT_COMMAND, message.c_str());
    return IMPORT_REFUSED;
}

std::string reason(int error) { return std::strerror(error); }

// The output must be a new file (or one --force lets go) and never the input itself.
int check_output(const ImportCommand& command)
{
    bool directory = false;
    if (!whole_file_exists(command.output, directory)) return IMPORT_DONE;
    if (directory) return refuse(command.output + ": is a directory");
    // Asked before force is looked at, so that --force cannot replace the input. Standard input
    // has no path to compare.
    if (command.input != "-" && fs_same_file(command.input, command.output)) {
        return refuse(command.output + ": is the input file; name another output file");
    }
    if (!command.force) return refuse(command.output + ": exists already; --force replaces it");
    return IMPORT_DONE;
}

// The data file's name as the program's file questions take it, or a note why not.
void note_file_name(const std::string& output)
{
    std::size_t slash = output.rfind('/');
    std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
    std::string problem = file_name_problem(base);
    if (problem.empty()) return;
    std::fprintf(stderr,
                 "%s: note: kovramel's file questions refuse this name (%s); rename the file "
                 "to a name of at most 8 + 3 characters, such as DATA.DAT\n",
                 IMPORT_COMMAND, problem.c_str());
}

}  // namespace

ImportCommand parse_import_command(int argc, char** argv)
{
    ImportCommand command;
    std::vector<std::string> operands;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" has one character and falls through to the operands, where it means standard
        // input or output. After "--" even a name such as -x.csv is an operand.
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            if (!parse_option(argc, argv, i, command)) return command;
        } else {
            operands.emplace_back(arg);
        }
    }
    // Asked before the operands are counted, so --help alone is no error.
    if (command.help || command.version) return command;
    if (operands.empty() || operands.size() > 2) {
        command.error =
            operands.empty() ? "no INPUT file named" : "more than INPUT and OUTPUT named";
        return command;
    }
    command.input = operands[0];
    if (operands.size() == 2) command.output = operands[1];
    command.options.source_name = command.input == "-" ? "standard input" : command.input;
    return command;
}

void show_import_usage(std::FILE* to)
{
    std::fprintf(
        to,
        "Usage: %s [OPTIONS] INPUT [OUTPUT]\n"
        "Makes a CSV file into a data file for kovramel (standard output without OUTPUT;\n"
        "INPUT - reads standard input).\n"
        "  -s, --separator=comma|tab|semicolon  the field separator (found from the header\n"
        "                                       row when not given; semicolon: decimal commas)\n"
        "  -c, --columns=LIST   the columns to keep, by header or number, separated by commas\n"
        "                       (default: every numeric column)\n"
        "  -r, --rows=FIRST-LAST  the rows of data to take, from 1 (default: all, at most 80)\n"
        "  -f, --force          replace OUTPUT when it exists\n"
        "  -h, --help           this text;  --version  the version\n"
        "See man kovramel-import.\n",
        IMPORT_COMMAND);
}

int run_import(const ImportCommand& command)
{
    // Help wins over version, and both over a stored error: "--help --bogus" prints the help,
    // while "--bogus --help" is refused because parsing stopped at the first option.
    if (command.help) {
        show_import_usage(stdout);
        // Output is buffered, so a failed write may show only at the flush; without it the status
        // could report success for text that never arrived.
        return std::fflush(stdout) == 0 ? IMPORT_DONE : IMPORT_REFUSED;
    }
    if (command.version) {
        std::printf("%s %s\n", IMPORT_COMMAND, VERSION_TEXT);
        return std::fflush(stdout) == 0 ? IMPORT_DONE : IMPORT_REFUSED;
    }
    if (!command.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", IMPORT_COMMAND, command.error.c_str());
        show_import_usage(stderr);
        return IMPORT_BAD_COMMAND_LINE;
    }
    const bool to_file = !command.output.empty() && command.output != "-";
    if (to_file) {
        // Asked before the input is read, so a run whose output is refused ends without reading or
        // converting anything.
        int status = check_output(command);
        if (status != IMPORT_DONE) return status;
    }
    std::string csv;
    int error = 0;
    if (!whole_file_read(command.input, csv, error))
        return refuse(command.options.source_name + ": " + reason(error));
    std::string data_file, message;
    ImportReport report;
    // The data file is complete in memory before any writing starts, so refused data leaves an
    // existing output as it was.
    if (!import_csv(csv, command.options, data_file, report, message)) return refuse(message);
    if (!to_file) {
        if (!whole_file_write_stdout(data_file, error))
            return refuse("standard output: " + reason(error));
        // The summary goes to standard error here, as standard output carries the data file.
        print_lines(stderr, command, report);
        return IMPORT_DONE;
    }
    if (!whole_file_write(command.output, data_file, command.force, error)) {
        // The file can appear between check_output and this write, so the same refusal is given
        // here too.
        if (error == EEXIST)
            return refuse(command.output + ": exists already; --force replaces it");
        return refuse(command.output + ": " + reason(error));
    }
    print_lines(stdout, command, report);
    // Comes after the write and leaves the status alone: an awkward name is remarked on, not
    // refused.
    note_file_name(command.output);
    return std::fflush(stdout) == 0 ? IMPORT_DONE : IMPORT_REFUSED;
}
