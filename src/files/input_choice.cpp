// The choice of the input: keyboard or a data file, with the directory listing
// offered when the named file is not there.

#include <algorithm>

#include "console/dialogue.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/filesys.h"

namespace {

constexpr const char* INPUT_PROMPT = "INPUT FILE NAME? ";
constexpr const char* MASK_PROMPT = "? ";
constexpr const char* LEAVE_LISTING_MASK = "0";
constexpr int LISTING_COLUMN_WIDTH = 15;
constexpr int LISTING_COLUMNS_PER_LINE = 5;
constexpr int ENTRIES_PER_PAGE = 80;
constexpr int MASK_HINT_TEXT_COLOUR = 0;  // black
constexpr int MASK_HINT_BACKGROUND = 2;   // green

void show_input_from_file_help()
{
    write_help({
        "Input can be given from the keyboard, or can be read from a file.",
        "If you answer N(o), input is taken from the keyboard, else you will be asked",
        "for the name of the input file. (If you want to give the data from a file you",
        "must, of course, first prepare the file e.g. using some editor.)",
        "The file should be e.g. in the following format:",
        "   !Exclamation marks can be used for comments",
        "   X1 X2 X3           !variable names",
        "   3.56 6.32 -1.73    !observations",
        "   5.12 -4.21 9.18",
        "   14.2 5.11 0.31",
        "   END                !optional",
        "A first-line comment preceded by double exclamation marks !! will be used as a",
        "header for each page, if output is directed to a file.",
        "If you just press enter at a No/Yes question (n,Y), the upper-case option will",
        "be selected.",
    });
}

void show_input_file_name_help()
{
    write_help({
        "Give the name of the file where you have your data.",
        "If you have used the /iInputFileName option in the program call, you can press",
        "CursorUp key to reinvoke InputFileName",
        "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
    });
}

// Changes the ASCII letters a to z only; the accented letters of code page 437 keep their bytes.
std::string upper_case(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Asks until the editor returns an answer (an abort that the user cancels asks
// again). The one-time default is offered once only.
std::string ask_input_line(const InputChoice& input, std::string& one_time_default)
{
    for (;;) {
        EditorAnswer a =
            edit_file_name(INPUT_PROMPT, input.recall_name, one_time_default, ANSWER_WIDTH);
        one_time_default.clear();
        if (!a.abort_requested) return a.text;
        confirm_abort(dialogue().start_time);
    }
}

// Refuses devices: none of them can be read as a data file.
bool device_refused(const std::string& answer)
{
    std::string upper = upper_case(answer);
    if (!is_device_name(upper)) return false;
    write_name_line(upper + " IS NOT ACCEPTABLE FOR INPUT");
    if (is_console_name(upper)) {
        write_line("TO READ FROM THE KEYBOARD, YOU SHOULD ANSWER N(o) TO THE PREVIOUS QUESTION");
    }
    return true;
}

// Asks until a name passes the name rules and is no device.
std::string ask_acceptable_input_name(InputChoice& input)
{
    for (;;) {
        std::string answer = ask_input_line(input, input.one_time_default);
        if (answer == "?") {
            show_input_file_name_help();
            continue;
        }
        if (!answer.empty()) {
            // The other questions edit code page 437: there the name recalls
            // as near as it can be had.
            dialogue().shared_recall_text = utf8_to_cp437(answer);
            input.recall_name = answer;
        }
        bool ok = check_file_name(answer);
        if (device_refused(answer)) ok = false;
        if (ok) return answer;
        attention_signal();
    }
}

void list_directory_entries(const std::string& directory, const std::string& name_part);

// A folder named as the input is listed, all of it, so that the file can be picked from it.
void list_named_directory(const std::string& name)
{
    attention_signal();
    write_name_line(name + " IS A DIRECTORY");
    MaskParts parts = split_mask(name + "/");
    write_name_line("Directory using mask " + parts.directory + parts.name_part);
    list_directory_entries(parts.directory, parts.name_part);
}

// A FIFO, a device or a socket may never end or never answer: only a regular file is data.
void refuse_not_a_regular_file(const std::string& name)
{
    attention_signal();
    write_name_line(name + " IS NOT ACCEPTABLE FOR INPUT: NOT A REGULAR FILE");
}

bool ask_input_file_name(InputChoice& input)
{
    for (;;) {
        input.input_file_name = expand_path(ask_acceptable_input_name(input));
        FsKind kind = fs_kind(system_path(input.input_file_name));
        if (kind == FsKind::Directory) {
            list_named_directory(input.input_file_name);
            continue;
        }
        if (kind == FsKind::Other) {
            refuse_not_a_regular_file(input.input_file_name);
            continue;
        }
        if (kind == FsKind::Regular && file_exists(input.input_file_name)) return true;
        break;
    }

    attention_signal();
    write_name_line("FILE " + input.input_file_name + " NOT FOUND");
    if (ask_yes_no_self_explanatory("DIRECTORY", 'N')) {
        std::string mask_recall;
        list_directory(mask_recall);
    }
    return false;
}

std::string ask_directory_mask(std::string& mask_recall)
{
    write_text("Enter a directory mask, e.g. *.* (");
    con_set_text_colour(MASK_HINT_TEXT_COLOUR);
    con_set_background(MASK_HINT_BACKGROUND);
    write_text("Enter 0 ");
    // Back to the usual colours before the rest of the line, or everything written later would
    // keep the colours of the hint.
    con_set_text_colour(NORMAL_COLOUR);
    con_set_background(BACKGROUND_COLOUR);
    write_line("to exit directory)");

    EditorAnswer a;
    for (;;) {
        a = edit_file_name(MASK_PROMPT, mask_recall, {}, ANSWER_WIDTH);
        if (!a.abort_requested) break;
        confirm_abort(dialogue().start_time);
    }
    // Only a real mask is kept for recall: an empty answer or the 0 that leaves the listing does
    // not replace the last one.
    if (!a.text.empty() && a.text != LEAVE_LISTING_MASK) mask_recall = a.text;

    std::string mask;
    for (char c : a.text) {
        // Drops blanks and control characters wherever they stand. Without the cast, code page 437
        // letters above 127 would be negative where char is signed, and would be dropped too.
        if (static_cast<unsigned char>(c) > ' ') mask += c;
    }
    return mask;
}

// A pause only: the answer is thrown away.
void wait_for_return() { read_answer("Return to continue ", ""); }

void list_directory_entries(const std::string& directory, const std::string& name_part)
{
    std::vector<ListedEntry> entries = matching_entries(directory, name_part);
    int shown = 0;
    int files = 0;
    int directories = 0;
    int used = 0;  // columns of LISTING_COLUMN_WIDTH taken on the current line
    for (const ListedEntry& e : entries) {
        // A long name takes as many columns as it needs with a blank after it,
        // and starts a new line where it would pass the line's last column.
        int needed = listing_columns(e.text);
        if (used > 0 && used + needed > LISTING_COLUMNS_PER_LINE) {
            write_line();
            used = 0;
        }
        int columns = std::min(needed, LISTING_COLUMNS_PER_LINE - used);
        const int width = columns * LISTING_COLUMN_WIDTH;
        std::string cell = e.text;
        const int shown_columns = text_columns(cell);
        if (shown_columns < width)
            cell.append(static_cast<std::size_t>(width - shown_columns), ' ');
        write_name_text(cell);
        used += needed;
        ++shown;
        if (e.directory) {
            ++directories;
        } else {
            ++files;
        }
        if (used >= LISTING_COLUMNS_PER_LINE) {
            write_line();
            used = 0;
        }
        if (shown % ENTRIES_PER_PAGE == 0) {
            if (used > 0) write_line();
            used = 0;
            wait_for_return();
        }
    }
    if (used > 0) write_line();

    FsSpace space = fs_space(system_path(directory));
    write_name_line(directory_count_line(files, directories, space.known, space.free_bytes,
                                         space.total_bytes, space.mount_point));
}

}  // namespace

int listing_columns(std::string_view entry_text)
{
    int width = LISTING_COLUMN_WIDTH;
    int length = text_columns(entry_text);
    return length < width ? 1 : (length + 1 + width - 1) / width;
}

bool check_file_name(std::string_view name)
{
    std::string problem = file_name_problem(name);
    if (problem.empty()) return true;
    write_name_line(problem);
    return false;
}

bool choose_input(InputChoice& input)
{
    while (
        ask_yes_no("INPUT FROM FILE", input.input_from_file ? 'Y' : 'N', input.input_from_file)) {
        show_input_from_file_help();
    }
    if (!input.input_from_file) return true;
    return ask_input_file_name(input);
}

void list_directory(std::string& mask_recall)
{
    for (;;) {
        std::string mask = ask_directory_mask(mask_recall);
        if (mask == LEAVE_LISTING_MASK) return;
        MaskParts parts = split_mask(mask);
        // Directories here have no volume label: the listing starts with the mask.
        write_name_line("Directory using mask " + parts.directory + parts.name_part);
        list_directory_entries(parts.directory, parts.name_part);
    }
}
