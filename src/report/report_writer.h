#pragma once
// The output sink of every report and its line-level operations.
//
// Guarded operations test the stream's I/O result after their writes and end
// the program through report_io_failure ("I/O error: Device not ready or is
// full"). The *_checked writes are the unguarded ones: a failure raises the
// run-time I/O error (101) instead.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/output_file.h"
#include "support/types.h"

constexpr int REPORT_FILE_BUFFER_SIZE = 2048;
constexpr int REPORT_PAGE_LINES = 17;
constexpr int HEADER_BLANK_LINES = 4;
constexpr int SCREEN_ROW_ITEMS = 6;
constexpr int MAX_LEFT_MARGIN = 20;
constexpr int DEFAULT_COLUMNS_PER_ROW = 6;
constexpr int MAX_COLUMNS_PER_ROW = 15;

enum class ReportKind { Screen, File, Printer };

// The report stream: the console window, a file, or a pipe to the print spooler.
struct ReportStream {
    ReportKind kind = ReportKind::Screen;
    bool open = false;
    int fd = -1;         // file or pipe
    pid_t spooler = -1;  // the print spooler's process
    char buffer[REPORT_FILE_BUFFER_SIZE];
    std::size_t used = 0;
    int io_error = 0;  // errno of the first failed write since the last test; 0 = none
    long long bytes_written = 0;
    bool only_margin_on_line = false;  // the current line holds just the margin so far
    volatile bool draining = false;    // the buffer is being written out (read by signal handlers)
    FileIdentity file;                 // the report file opened (unknown for a device)
    // A replaced file is written over, not emptied first: its old length, as long
    // as that is more than the report; the rest is cut off when the report ends.
    long long old_length = 0;
};

struct ReportOutput {
    std::string destination_name;  // "con" for the screen
    bool to_file = false;          // a disk file or a device
    ReportStream stream;
    int left_margin = 0;
    bool formfeed = false;
    int columns_per_row = DEFAULT_COLUMNS_PER_ROW;
    std::string date_time_text;
    std::string input_file_name;  // shown in the page header as it is on disk (UTF-8)
    // An existing report file is replaced only when the user agreed to replace
    // it: `replaced` is the file asked about (unknown when none could be told).
    bool replace_agreed = false;
    FileIdentity replaced;
};

// ---- the stream ----------------------------------------------------------------

enum class ReportOpening {
    Opened,
    Exists,     // the file is there and the user has not agreed to replace it (or it changed since)
    InputFile,  // the name reaches the input file
    Failed,
};
// Opens the destination: the screen, a file, NUL, a device, or a pipe to the
// spooler for a printer name. A report file is made new, or it is the
// existing file the user agreed to replace and not the input file (also not
// through a link); only then is it emptied.
ReportOpening create_report_stream(ReportOutput& out);
// The same, true when it was opened.
bool open_report_stream(ReportOutput& out);
// After the report file was closed: whether its name still reaches the file
// written, and then its size. False when the file or its folder was removed
// or replaced meanwhile: the report is lost.
bool report_file_kept(const ReportOutput& out, long long& size);
// Flushes and closes; false when that failed (the data may be lost).
bool close_report_stream(ReportOutput& out);
// Writes out the buffer; false on failure.
bool flush_report_stream(ReportOutput& out);
// A report that ends before it is complete (an abort, a run-time error): the
// replaced file's old bytes past what was written are cut off, as closing
// does. False when that failed.
bool cut_report_file(ReportOutput& out);
// The same for a signal handler that is about to end the program: one write
// of what the buffer holds and the cut of a replaced file's old bytes,
// async-signal-safe, nothing else touched. While the buffer is being written
// out already nothing more is written, and the file ends with what was
// written before.
void flush_report_stream_for_signal(ReportStream& stream);

// Unguarded writes: a failure raises run-time error 101.
void report_write_checked(ReportOutput& out, std::string_view cp437);
void report_line_end_checked(ReportOutput& out);

// Raw writes that only record a failure in stream.io_error (for guarded operations).
void report_put(ReportOutput& out, std::string_view cp437);
// The same for a text that is UTF-8 where it can be (a file's name, the data
// file's header comment; see cp437.h): every character is written as it is.
void report_put_utf8(ReportOutput& out, std::string_view text);
void report_put_line_end(ReportOutput& out);
// Tests and clears the recorded failure; calls report_io_failure when there was one.
void check_report_io(ReportOutput& out);

// ---- the line-level operations ---------------------------------------------------
//
// The margin is written once per line: write_margin writes nothing when the
// current line holds only its margin. A full row of items ends with the margin
// of the next row already written, so the row or line that follows it is
// indented once, not twice.

[[noreturn]] void report_io_failure();
void write_margin(ReportOutput& out);
// The header comment is the data file's "!!" line as written (UTF-8, see cp437.h).
void write_page_header(ReportOutput& out, std::string_view header_comment,
                       std::string_view date_time_text);
void write_counted_line(ReportOutput& out, std::string_view text, int& line_counter);
void write_report_text(ReportOutput& out, std::string_view text);
void write_row_item(ReportOutput& out, int index, std::string_view item, int& line_counter);
void write_screen_row_item(int index, std::string_view item, int& line_counter);
void end_row(ReportOutput& out, int item_count, bool to_report, int& line_counter);
void end_screen_row(int item_count, int& line_counter);
void write_labelled_real(ReportOutput& out, std::string_view label, Real value, int label_width,
                         int width, int decimals);
void write_labelled_integer(ReportOutput& out, std::string_view label, long value, int label_width,
                            int width);
