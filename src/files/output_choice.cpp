// The choice of the output destination: the screen, a file or a device, and
// the screen lines that tell where a report went.

#include <cstdint>

#include "console/dialogue.h"
#include "files/files.h"
#include "platform/cp437.h"
#include "platform/filesys.h"

namespace {

// Asks where a report is to go, opens it there and writes the lines that tell what became of it.
// The results travel in one ReportOutput: choose_output resets and fills it, start_report opens
// the stream from it, and the two report lines read it afterwards. The user's consent to replace a
// file is kept there too, as the flag and the identity of that file, from the question until the
// opening. When start_report returns ChooseAgain, the caller has to go back to choose_output.
constexpr const char* OUTPUT_PROMPT = "OUTPUT FILE NAME? ";
// "TO CONTINUE: PRESS" and the Enter key drawn in code page 437.
constexpr const char* PRESS_ENTER_PROMPT = "TO CONTINUE: PRESS \xAE\xCD\xBC";
constexpr int MIN_LEFT_MARGIN = 0;

void show_output_file_name_help()
{
    write_help({
        "Output can be directed to the screen or to a file.",
        "To direct the output to a file, write the name of the file.",
        "If you have used the /oOutputFileName option in the program call, you can press",
        "CursorUp key to reinvoke OutputFileName",
        "To direct the output to the screen, just press enter, or use CON as the output",
        "file name.",
        "You can also direct the output directly to a printer by giving PRN as the file",
        "name, but then your printer must have been configured correctly. For details",
        "see your MS-DOS and printer manuals.",
        "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
    });
}

void show_formfeed_help()
{
    write_help({
        "Here you select whether you want to start each page of the output with a",
        "formfeed (answer Y) or with four blank lines (answer N).",
    });
}

void show_margin_help()
{
    write_help({
        "You have chosen to direct the output to the printer, and you now have the",
        "choice of the left margin, i.e. the number of blanks preceeding each line of",
        "output. The range is from 0 to 20 blanks. If you just press enter, the default",
        "zero, that is no margin, will be selected.",
    });
}

// COM0 to COM9: serial ports are not a destination for reports.
bool is_serial_port_name(const std::string& answer)
{
    std::string lower = lower_case_text(answer);
    // Exactly four characters in either case: "COM3" matches, while "com10" and "com1.txt" do not.
    return lower.size() == 4 && lower.compare(0, 3, "com") == 0 && lower[3] >= '0' &&
           lower[3] <= '9';
}

// Until an output name has been typed, the input's name is offered for recall.
std::string output_recall(const InputChoice& input, const OutputChoice& output)
{
    return output.recall_name.empty() ? input.recall_name : output.recall_name;
}

std::string ask_output_line(std::string_view recall, OutputChoice& output)
{
    for (;;) {
        EditorAnswer a =
            edit_file_name(OUTPUT_PROMPT, recall, output.one_time_default, ANSWER_WIDTH);
        // Cleared before the abort test, so a question repeated after a cancelled abort no longer
        // offers the default.
        output.one_time_default.clear();
        if (!a.abort_requested) return a.text;
        confirm_abort(dialogue().start_time);
    }
}

// The output reaches the input file: by its name, or (for a file) by another
// path or a link to the same file, so that the report can never overwrite its data.
bool duplicates_input(const std::string& name, const InputChoice& input)
{
    if (name == input.input_file_name) return true;
    // Devices are compared by name alone; the file comparison is left to names of files.
    return !is_device_name(name) && is_input_file(name, input.input_file_name);
}

// The file at the name now, as the question about it is asked.
FileIdentity identity_of_name(const std::string& name) { return file_identity(system_path(name)); }

// "ALREADY EXISTS" and its question; true when the user agrees to replace the
// file that is there now, which `out` then holds as the agreed one.
bool agree_to_replace(const std::string& name, ReportOutput& out)
{
    // The identity is taken before the question is put: a file swapped in while the user thinks is
    // then not the one agreed to.
    out.replaced = identity_of_name(name);
    write_name_line("FILE " + name + " ALREADY EXISTS");
    out.replace_agreed = ask_yes_no_self_explanatory("OVERWRITE", 'N');
    return out.replace_agreed;
}

// False ends this attempt: a serial port, the input file itself or a refused overwrite. Help, a
// malformed name and a printer that is not ready stay in the loop and ask again. `name` may
// already be set when false is returned, so it counts only with true.
bool ask_output_file_name(const InputChoice& input, OutputChoice& output, std::string& name,
                          ReportOutput& out)
{
    std::string recall = output_recall(input, output);
    for (;;) {
        std::string answer = ask_output_line(recall, output);
        if (answer == "?") {
            show_output_file_name_help();
            recall = output_recall(input, output);
            continue;
        }
        if (!answer.empty()) {
            // Stored before the checks below, so that a refused name can be recalled and
            // corrected.
            dialogue().shared_recall_text = utf8_to_cp437(answer);
            output.recall_name = answer;
        }
        // Replaced only after the recall was stored: pressing Enter for the screen leaves the last
        // typed name in place.
        if (answer.empty()) answer = "con";
        if (!check_file_name(answer)) {
            attention_signal();
            recall = output_recall(input, output);
            continue;
        }
        if (is_serial_port_name(answer)) {
            attention_signal();
            write_name_line(answer + " IS NOT ACCEPTABLE");
            return false;
        }

        // A device keeps its name as typed for the device tests that follow. A file gets its full
        // path, the form input_file_name has as well, so the two can be compared as text.
        name = is_device_name(answer) ? answer : expand_path(answer);
        // Has to precede the overwrite question, which would otherwise offer the input file for
        // replacement.
        if (duplicates_input(name, input)) {
            write_name_line("DUPLICATE NAME " + name);
            attention_signal();
            return false;
        }
        if (!is_console_name(name) && !is_printer_name(name) && output_target_exists(name)) {
            if (!agree_to_replace(name, out)) return false;
        }
        if (is_console_name(name)) {
            write_line("OUTPUT DIRECTED TO SCREEN");
            name = "con";
            return true;
        }
        if (is_printer_name(name)) {
            write_line("OUTPUT DIRECTED TO PRINTER");
            if (printer_ready(name)) return true;
            attention_signal();
            write_line("PRINTER NOT READY");
            // Keys typed ahead would otherwise answer the prompt before the message is read.
            flush_type_ahead();
            read_answer(PRESS_ENTER_PROMPT, "");
            // The next round offers the printer's name again, so that it can be retried once the
            // printer is ready.
            recall = lower_case_text(name);
            continue;
        }
        write_name_line("ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + name);
        return true;
    }
}

}  // namespace

bool choose_output(bool input_from_file, const InputChoice& input, OutputChoice& output,
                   ReportOutput& out)
{
    // Reset before any return, so that keyboard input means the screen and consent given in an
    // earlier choice does not carry over. destination_name is not reset: it changes only when a
    // name is accepted.
    out.left_margin = 0;
    out.formfeed = false;
    out.to_file = false;
    out.replace_agreed = false;
    out.replaced = {};
    if (!input_from_file) return true;

    std::string name;
    if (!ask_output_file_name(input, output, name, out)) return false;
    out.destination_name = name;
    out.to_file = !is_console_name(name);
    // The screen takes no page settings: margin 0 and no formfeed stay as set above.
    if (!out.to_file) return true;

    while (ask_yes_no("FORMFEED TO SEPARATE PAGES", 'N', out.formfeed)) show_formfeed_help();
    std::int16_t margin = 0;
    // A true result asks for the help text and then the question again; the margin is copied to
    // `out` only after the loop.
    while (
        ask_integer("LEFT MARGIN (DEFAULT = 0)", MIN_LEFT_MARGIN, MAX_LEFT_MARGIN, "0", margin)) {
        show_margin_help();
    }
    out.left_margin = margin;
    return true;
}

ReportStart start_report(const InputChoice& input, ReportOutput& out)
{
    for (;;) {
        // Inside the switch, `break` leads to the duplicate message below the switch, while
        // `continue` tries the opening again.
        switch (create_report_stream(out)) {
        case ReportOpening::Opened: return ReportStart::Opened;
        case ReportOpening::Failed: return ReportStart::Denied;
        case ReportOpening::InputFile: break;
        case ReportOpening::Exists:
            // A folder is no report file, whatever the answer would be.
            if (fs_kind(system_path(out.destination_name)) == FsKind::Directory)
                return ReportStart::Denied;
            // Made meanwhile, by another program or through a link: asked about as it is now.
            if (duplicates_input(out.destination_name, input)) break;
            // Consent records the identity of the file there now, and the next round opens with
            // it. If the file changes once more, the question comes back.
            if (!agree_to_replace(out.destination_name, out)) return ReportStart::ChooseAgain;
            continue;
        }
        write_name_line("DUPLICATE NAME " + out.destination_name);
        attention_signal();
        return ReportStart::ChooseAgain;
    }
}

void report_written_notice(const ReportOutput& out, std::string_view title)
{
    if (!out.to_file || is_printer_name(out.destination_name)) return;
    write_name_line(std::string(title) + " WRITTEN TO FILE " + out.destination_name);
}

bool final_report_file_line(const ReportOutput& out)
{
    const std::string& name = out.destination_name;
    // A device is reported by name alone, and the result is true even when no line is written for
    // it.
    if (is_device_name(name)) {
        final_file_report(name);
        return true;
    }
    long long size = 0;
    // Fills `size` as well, which is used only when the file was kept.
    if (!report_file_kept(out, size)) {
        attention_signal();
        write_name_line("FILE " + name + " IS GONE: THE REPORT WAS LOST");
        return false;
    }
    write_name_text("FILE " + name + " READY");
    write_line(", SIZE " + std::to_string(size) + " BYTES");
    return true;
}

void final_file_report(std::string_view destination_name)
{
    std::string name(destination_name);
    bool device = is_device_name(name);
    bool null_device = lower_case_text(name) == "nul";
    // Of the devices only NUL gets the line, in whatever case it was typed.
    if (device && !null_device) return;
    write_name_text("FILE " + name + " READY");
    write_line(", SIZE " + std::to_string(file_size(name)) + " BYTES");
}
