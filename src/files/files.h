#pragma once
// File names and devices, the input file choice with its directory listing,
// and the output destination.

#include <string>
#include <string_view>
#include <vector>

#include "files/file_choice.h"
#include "report/report_writer.h"

// Names of files are texts of the file system: UTF-8 as typed, given on the
// command line or listed, every character kept (a byte that is not UTF-8
// stands for its code-page-437 character, see cp437.h). Lengths count characters.
bool check_file_name(std::string_view name);
std::string lower_case_text(std::string_view text);
bool is_console_name(std::string_view name);
bool is_device_name(std::string_view name);
bool is_printer_name(std::string_view name);
bool printer_ready(std::string_view name);
bool file_exists(std::string_view name);
long long file_size(std::string_view name);
// The name expanded to a full path in the manner of DOS (no drives, "/" and "\" as separators).
// Relative names are taken from the current directory; "." and ".." are resolved
// and separators folded as text (links are not followed, nothing need exist).
// The letters keep the case typed: this file system distinguishes case.
std::string expand_path(std::string_view name);
// The path the file system is given for a name (devices mapped, a leading
// drive dropped, "\" turned into "/"; the name's bytes as they are). NUL is /dev/null, AUX and
// COM1-COM4 are /dev/ttyS0-3, CON is /dev/tty; printer names and CLOCK$ come
// back unchanged (a report to a printer goes to the spooler).
std::string system_path(std::string_view name);

// Input: asks "INPUT FROM FILE" and the file name; ok false when the file does not exist.
bool choose_input(InputChoice& input);
// Output: fills destination, to_file, margin and formfeed of `out`.
bool choose_output(bool input_from_file, const InputChoice& input, OutputChoice& output,
                   ReportOutput& out);
// Opens the report stream of a choice made by choose_output. A file that is
// there although it was not when it was chosen (another program made it, or a
// link was put in its place), or that is another file than the one the user
// agreed to replace, gets "ALREADY EXISTS" and its question again; a name that
// now reaches the input file is refused as a duplicate. ChooseAgain: the
// output choice is to be made again; Denied: the file cannot be opened.
enum class ReportStart { Opened, ChooseAgain, Denied };
ReportStart start_report(const InputChoice& input, ReportOutput& out);
void report_written_notice(const ReportOutput& out, std::string_view title);
// The line after the report was closed, for a report to a file or device:
// "FILE ... READY, SIZE ... BYTES". False, with the message that the report
// was lost, when the name no longer reaches the file written (it or its folder
// was removed or replaced).
bool final_report_file_line(const ReportOutput& out);
// The same line by the name alone (a device: a printer gets none).
void final_file_report(std::string_view destination_name);

// ---- the parts behind the operations above ----------------------------------------

// The message check_file_name writes for a refused name; empty when the name is accepted.
std::string file_name_problem(std::string_view name);
// Whether the name (as typed) is a device the file system reaches: NUL, AUX, COM1-COM4.
bool is_device_with_file(std::string_view name);
// Whether something other than a directory is there already, also a file the
// user may not read: the output question asks before such a name is used.
bool output_target_exists(std::string_view name);
// Whether the output name reaches the input file: equal expanded names, or the
// same file by another path or a link.
bool is_input_file(std::string_view output_name, std::string_view input_file_name);

// A directory mask split into the directory (always ending with "/") and the
// name part (name and extension as typed; "*.*" when both are empty).
struct MaskParts {
    std::string directory;
    std::string name_part;
};
MaskParts split_mask(std::string_view mask);
// DOS-style match of a name part ("*.DAT", "DATA?.*") against an entry's name:
// name and extension (before and after the last dot) are matched separately,
// "*" for any run of characters, "?" for one character or none at the end,
// letters in either case.
bool dos_mask_matches(std::string_view name_part, std::string_view entry_name);

// One entry of a directory listing, as shown: the name and its d/h/r letters.
struct ListedEntry {
    std::string text;
    bool directory = false;
};
// The entries of a directory that match the name part, in listing order.
std::vector<ListedEntry> matching_entries(std::string_view directory, std::string_view name_part);
// The columns of the listing's 15-character grid an entry takes: one for a
// name shorter than a column, else as many as the name and one blank need
// (counted in screen columns: a wide character takes two).
// Five columns make a line.
int listing_columns(std::string_view entry_text);
// The line after a listing: counts and, when known, the space of the file system.
std::string directory_count_line(int files, int directories, bool space_known,
                                 unsigned long long free_bytes, unsigned long long total_bytes,
                                 std::string_view mount_point);

// The directory listing loop: masks are asked until "0"; the recall text of the
// mask question is kept in `mask_recall`.
void list_directory(std::string& mask_recall);
