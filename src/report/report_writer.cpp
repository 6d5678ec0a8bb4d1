/*
 * Carries report text from the line-level operations to the screen, a file or device, or the print
 * spooler. Screen text goes straight to the console; the rest is turned into UTF-8, gathered in
 * the stream's buffer by put_bytes and written out by drain. The first failure stays in io_error
 * and blocks further buffered output until a guarded operation ends the program over it or a
 * checked write raises a run-time error. A stream has to be opened before text for a file or
 * printer is put, and closing it drains the buffer and then cuts a replaced file to its new
 * length. The caller owns the line counter; count_line advances it and hands it to page_pause when
 * a page is full.
 */
#include "report/report_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/dialogue.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/output_file.h"
#include "platform/spooler.h"
#include "report/number_format.h"
#include "support/exit_actions.h"
#include "support/identity.h"
#include "support/runtime_error.h"

namespace {

constexpr char FORM_FEED = 12;
constexpr std::string_view IO_FAILURE_TEXT = "I/O error: Device not ready or is full";

// Compares without regard to ASCII case, folding by hand: "CoN" becomes "con" and matches, while
// "con:" has four characters and is rejected by its length.
bool names_console(std::string_view name)
{
    if (name.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "con"[i]) return false;
    }
    return true;
}

void record_failure(ReportStream& s, int err)
{
    // The first error wins, since later ones tend to follow from it. An err of 0 is stored as EIO,
    // because 0 in io_error means that nothing failed.
    if (s.io_error == 0) s.io_error = err != 0 ? err : EIO;
}

// Writes out the buffer; a failure drops what was in it.
bool drain(ReportStream& s)
{
    if (s.used == 0) return true;
    int err;
    // Tells flush_report_stream_for_signal that part of the buffer may already be out, so that a
    // handler interrupting the write does not send it a second time.
    s.draining = true;
    if (s.kind == ReportKind::Printer) {
        SpoolerPipe pipe{s.fd, s.spooler};
        err = spooler_write_all(pipe, s.buffer, s.used);
    } else {
        err = output_write_all(s.fd, s.buffer, s.used);
    }
    s.draining = false;
    if (err != 0) {
        record_failure(s, err);
        s.used = 0;
        return false;
    }
    // Counts whole buffers that went out, not text still waiting. The cut of a replaced file
    // relies on this number as the report's length.
    s.bytes_written += static_cast<long long>(s.used);
    s.used = 0;
    return true;
}

// Cuts off what is left of a replaced file past `length`, the bytes written.
int cut_old_tail(ReportStream& s, long long length)
{
    // There is nothing to cut once the report is as long as the old file. For an old file of 46
    // bytes and a report of 4, the file is cut to 4 and old_length becomes 4, so a second cut at
    // that length does nothing.
    if (s.kind != ReportKind::File || s.fd < 0 || length >= s.old_length) return 0;
    const int err = output_cut(s.fd, length);
    if (err == 0) s.old_length = length;
    return err;
}

void put_bytes(ReportStream& s, std::string_view bytes)
{
    if (!s.open) {
        record_failure(s, EBADF);
        return;
    }
    // After a failure nothing more is written until the failure has been seen.
    if (s.io_error != 0) return;
    // A full buffer is drained when more bytes arrive, not at once. For 3000 bytes and an empty
    // buffer, 2048 are copied, the buffer is drained, and the other 952 stay in it.
    while (!bytes.empty()) {
        if (s.used == sizeof s.buffer && !drain(s)) return;
        std::size_t n = std::min(sizeof s.buffer - s.used, bytes.size());
        std::memcpy(s.buffer + s.used, bytes.data(), n);
        s.used += n;
        bytes.remove_prefix(n);
    }
}

void put_margin(ReportOutput& out)
{
    if (out.left_margin <= 0 || out.stream.only_margin_on_line) return;
    report_put(out, std::string(static_cast<std::size_t>(out.left_margin), ' '));
    // Must come after report_put, which clears the flag for the blanks it has just written.
    out.stream.only_margin_on_line = true;
}

// A terminal smaller than the screen may show fewer rows than a page has (and
// wrap the lines into more rows): there the pause comes sooner, before one
// more line like the last would push the page's first line out of sight.
void count_line(int& line_counter, bool to_file)
{
    ++line_counter;
    const int page_rows = to_file ? 0 : con_page_rows();
    // With 10 page rows and a last line that took 2, four counted lines give (4 + 1) * 2 = 10 and
    // no pause; the fifth gives 12 and pauses. A file has page_rows 0, so the line limit alone
    // counts there, reached at the 18th line.
    const bool window_full = page_rows > 0 && (line_counter + 1) * con_last_line_rows() > page_rows;
    if (line_counter > REPORT_PAGE_LINES || window_full) page_pause(line_counter, to_file);
}

int row_length(const ReportOutput& out)
{
    // The result is used as a divisor in the row operations, so a zero or negative setting becomes
    // one item to a row instead of a division by zero.
    return out.columns_per_row >= 1 ? out.columns_per_row : 1;
}

}  // namespace

// ---- the stream ----------------------------------------------------------------

ReportOpening create_report_stream(ReportOutput& out)
{
    ReportStream& s = out.stream;
    // Closing comes before the resets below, which would otherwise lose the old descriptor and the
    // text still in the buffer.
    if (s.open) close_report_stream(out);
    s.open = false;
    s.fd = -1;
    s.spooler = -1;
    s.used = 0;
    s.io_error = 0;
    s.bytes_written = 0;
    s.only_margin_on_line = false;
    s.file = {};
    s.old_length = 0;

    // The screen is chosen by the flag: with keyboard input the name is left as
    // it was and may still name the last pass's report file.
    if (!out.to_file || names_console(out.destination_name)) {
        s.kind = ReportKind::Screen;
        s.open = true;
        // With both settings cleared in the caller's ReportOutput, put_margin writes nothing on
        // the screen and a page header starts with blank lines.
        out.left_margin = 0;
        out.formfeed = false;
        return ReportOpening::Opened;
    }

    OutputTarget target = output_target_for(out.destination_name);
    int err = 0;
    switch (target.kind) {
    case OutputTargetKind::File: {
        s.kind = ReportKind::File;
        FileIdentity input;
        if (!out.input_file_name.empty())
            input = file_identity(output_target_for(out.input_file_name).path);
        OutputOpenStatus status = output_file_open(target.path, out.replace_agreed, out.replaced,
                                                   input, s.fd, s.file, err);
        // The stream stays closed on both of these returns, so the caller can ask the user and
        // call again.
        if (status == OutputOpenStatus::Exists) return ReportOpening::Exists;
        if (status == OutputOpenStatus::Protected) return ReportOpening::InputFile;
        // Devices keep old_length 0, so cut_old_tail leaves them alone.
        if (status == OutputOpenStatus::Opened && s.file.regular) s.old_length = s.file.size;
        break;
    }
    case OutputTargetKind::Device:
        s.kind = ReportKind::File;
        s.fd = output_device_open(target.path, err);
        break;
    case OutputTargetKind::Printer: {
        s.kind = ReportKind::Printer;
        SpoolerPipe pipe;
        if (spooler_open(pipe, err)) {
            s.fd = pipe.fd;
            // The process id is kept beside the descriptor because closing the printer needs both.
            s.spooler = pipe.pid;
        }
        break;
    }
    }
    // Catches the targets that gave no descriptor: fd was set to -1 above.
    if (s.fd < 0) return ReportOpening::Failed;
    s.open = true;
    return ReportOpening::Opened;
}

bool open_report_stream(ReportOutput& out)
{
    return create_report_stream(out) == ReportOpening::Opened;
}

bool report_file_kept(const ReportOutput& out, long long& size)
{
    size = 0;
    // The name is looked up afresh and compared with the identity taken at opening, so another
    // file now under the same name does not pass for the report.
    FileIdentity now = file_identity(output_target_for(out.destination_name).path);
    if (!same_file_identity(now, out.stream.file)) return false;
    size = now.size;
    return true;
}

bool flush_report_stream(ReportOutput& out)
{
    ReportStream& s = out.stream;
    if (s.kind == ReportKind::Screen) {
        con_flush();
        return true;
    }
    if (!s.open) {
        record_failure(s, EBADF);
        return false;
    }
    // An earlier failure is reported again but not cleared; that is left to the code that deals
    // with it.
    if (s.io_error != 0) return false;
    return drain(s);
}

bool cut_report_file(ReportOutput& out)
{
    ReportStream& s = out.stream;
    if (!s.open) return true;
    // Text still in the buffer is not part of bytes_written. A caller that wants it in the file
    // has to flush first, or the file is cut short of it.
    const int err = cut_old_tail(s, s.bytes_written);
    if (err != 0) record_failure(s, err);
    return err == 0;
}

void flush_report_stream_for_signal(ReportStream& s)
{
    if (!s.open || s.kind == ReportKind::Screen || s.fd < 0) return;
    // write(2) and ftruncate(2) alone: the program ends right after this.
    long long length = s.bytes_written;
    // The length grows only if the whole buffer went out; after a failed write the file is cut at
    // the last complete buffer.
    if (!s.draining && s.io_error == 0 && s.used > 0 &&
        output_write_all(s.fd, s.buffer, s.used) == 0)
        length += static_cast<long long>(s.used);
    // Emptied so that a later drain does not repeat the text. An interrupted drain still needs the
    // count, so it is left alone then.
    if (!s.draining) s.used = 0;
    cut_old_tail(s, length);
}

bool close_report_stream(ReportOutput& out)
{
    ReportStream& s = out.stream;
    if (!s.open) return true;
    // From here a second close returns true without touching the descriptor.
    s.open = false;
    s.only_margin_on_line = false;
    if (s.kind == ReportKind::Screen) {
        con_flush();
        return true;
    }
    // A failure nobody has seen yet also means lost data.
    bool ok = s.io_error == 0 && drain(s);
    s.used = 0;
    // Follows the drain, which adds the last buffer to bytes_written, and precedes the close,
    // since the cut needs the descriptor. It also runs after a failed drain, to remove the old
    // file's remains.
    int err = cut_old_tail(s, s.bytes_written);
    if (err != 0) {
        record_failure(s, err);
        ok = false;
    }
    if (s.kind == ReportKind::Printer) {
        SpoolerPipe pipe{s.fd, s.spooler};
        err = spooler_close(pipe);
    } else {
        err = output_close(s.fd);
    }
    if (err != 0) {
        record_failure(s, err);
        ok = false;
    }
    s.fd = -1;
    s.spooler = -1;
    return ok;
}

void report_put(ReportOutput& out, std::string_view cp437)
{
    // An empty text leaves only_margin_on_line as it was, so a margin already written is not
    // repeated.
    if (cp437.empty()) return;
    out.stream.only_margin_on_line = false;
    if (out.stream.kind == ReportKind::Screen) {
        con_write(cp437);
        return;
    }
    // Conversion comes before buffering, so used and bytes_written count UTF-8 bytes: three
    // box-drawing characters take nine.
    put_bytes(out.stream, cp437_to_utf8(cp437));
}

void report_put_utf8(ReportOutput& out, std::string_view text)
{
    if (text.empty()) return;
    out.stream.only_margin_on_line = false;
    if (out.stream.kind == ReportKind::Screen) {
        con_write_utf8(text);
        return;
    }
    put_bytes(out.stream, text_as_utf8(text));
}

void report_put_line_end(ReportOutput& out)
{
    out.stream.only_margin_on_line = false;
    if (out.stream.kind == ReportKind::Screen) {
        con_line_end();
        return;
    }
    put_bytes(out.stream, "\n");
}

void check_report_io(ReportOutput& out)
{
    if (out.stream.io_error == 0) return;
    out.stream.io_error = 0;
    report_io_failure();
}

void report_write_checked(ReportOutput& out, std::string_view cp437)
{
    report_put(out, cp437);
    if (out.stream.io_error != 0) {
        // The failure stays recorded here, unlike in check_report_io.
        raise_runtime_error(runtime_error_number_for_errno(out.stream.io_error, true));
    }
}

void report_line_end_checked(ReportOutput& out)
{
    report_put_line_end(out);
    if (out.stream.io_error != 0) {
        raise_runtime_error(runtime_error_number_for_errno(out.stream.io_error, true));
    }
}

// ---- the line-level operations ---------------------------------------------------

void report_io_failure()
{
    attention_signal();
    write_line(IO_FAILURE_TEXT);
    end_program(EXIT_STATUS_FAILURE);
}

void write_margin(ReportOutput& out)
{
    put_margin(out);
    check_report_io(out);
}

void write_page_header(ReportOutput& out, std::string_view header_comment,
                       std::string_view date_time_text)
{
    if (out.formfeed) {
        put_margin(out);
        report_put(out, std::string(1, FORM_FEED));
        report_put_line_end(out);
    } else {
        for (int i = 0; i < HEADER_BLANK_LINES; ++i) {
            put_margin(out);
            report_put_line_end(out);
        }
    }
    put_margin(out);
    report_put(out, std::string(PRODUCT_TITLE) + " for PC compatibles by " + REPORT_CREDIT_TEXT);
    report_put_line_end(out);
    put_margin(out);
    report_put(out, date_time_text);
    report_put_line_end(out);
    put_margin(out);
    report_put_utf8(out, out.input_file_name);  // as it is on disk: every character, its case kept
    report_put_line_end(out);
    if (!header_comment.empty()) {
        put_margin(out);
        report_put_utf8(out, header_comment);
        report_put_line_end(out);
    }
    // One test is enough for the whole header, because put_bytes ignores further text after the
    // first failure.
    check_report_io(out);
}

void write_counted_line(ReportOutput& out, std::string_view text, int& line_counter)
{
    put_margin(out);
    report_put(out, text);
    report_put_line_end(out);
    check_report_io(out);
    count_line(line_counter, out.to_file);
}

void write_report_text(ReportOutput& out, std::string_view text)
{
    put_margin(out);
    report_put(out, text);
    check_report_io(out);
}

void write_row_item(ReportOutput& out, int index, std::string_view item, int& line_counter)
{
    report_put(out, item);
    // The index starts at 1: with six columns, items 6 and 12 end a row, while an index of 0 would
    // end one at once.
    if (index % row_length(out) != 0) {
        check_report_io(out);
        return;
    }
    report_put_line_end(out);
    put_margin(out);
    check_report_io(out);
    count_line(line_counter, out.to_file);
}

void write_screen_row_item(int index, std::string_view item, int& line_counter)
{
    con_write(item);
    if (index % SCREEN_ROW_ITEMS != 0) return;
    con_line_end();
    count_line(line_counter, false);
}

void end_row(ReportOutput& out, int item_count, bool to_report, int& line_counter)
{
    // Nothing is open after a full row or with no items at all: 12 and 0 leave remainder 0 with
    // six columns, 13 leaves 1 and needs the line end.
    if (item_count % row_length(out) == 0) return;
    if (to_report) {
        report_put_line_end(out);
        check_report_io(out);
    } else {
        con_line_end();
    }
    // A row sent to the screen is counted as screen output even when the report itself goes to a
    // file, so it can pause.
    count_line(line_counter, to_report && out.to_file);
}

void end_screen_row(int item_count, int& line_counter)
{
    if (item_count % SCREEN_ROW_ITEMS == 0) return;
    con_line_end();
    count_line(line_counter, false);
}

void write_labelled_real(ReportOutput& out, std::string_view label, Real value, int label_width,
                         int width, int decimals)
{
    put_margin(out);
    // With widths 36 and 13, a label of 25 characters gets 11 blanks and 1234.5678 gets 4 after
    // the "= ". The line is not counted towards the page.
    report_put(out, pad_right(label, label_width) + "= " + format_real(value, width, decimals));
    report_put_line_end(out);
    check_report_io(out);
}

void write_labelled_integer(ReportOutput& out, std::string_view label, long value, int label_width,
                            int width)
{
    put_margin(out);
    report_put(out, pad_right(label, label_width) + "= " + integer_field(value, width));
    report_put_line_end(out);
    check_report_io(out);
}
