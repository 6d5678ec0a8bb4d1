/*
 * Runs the whole interactive program: it takes the command line, starts the console and repeats
 * passes until the user declines another. A pass chooses and reads a data set, opens the report,
 * runs regressions one after another and closes the report. A regression asks for a model, solves
 * it as an LP task, then writes estimates and, on request, residuals and diagrams. The steps share
 * one global session, so earlier answers serve as later defaults. Return values steer the loops,
 * while unrecoverable failures leave through end_program or a raised run-time error.
 */
#include "session/session.h"

#include <cstdio>
#include <cstring>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "diagrams/diagrams.h"
#include "files/files.h"
#include "lad/lad.h"
#include "platform/console.h"
#include "platform/text_input.h"
#include "report/number_format.h"
#include "report/report_writer.h"
#include "reports/reports.h"
#include "session/lp_dialogue.h"
#include "session/model_questions.h"
#include "session/start_screens.h"
#include "session/work_areas.h"
#include "support/clock_text.h"
#include "support/exit_actions.h"
#include "support/runtime_error.h"

namespace {

constexpr int RESULT_WIDTH = 13;
constexpr int RESULT_DECIMALS = 4;
constexpr int LISTING_WIDTH = 12;
constexpr int LISTING_DECIMALS = 3;

// State that outlives a single question. The data and work stores are reserved once by run_session
// and reused by later passes, so a pass must reset what it reads from them.
struct SessionState {
    Real start_time = 0;
    InputChoice input;
    OutputChoice output;
    bool names_in_file = true;
    bool echo_input = false;
    bool use_cga_graphics = true;

    DataMatrix data;
    WorkStorage work;
    ReportOutput report;
    TextInput input_file;
};

// Global because the console, signal and exit callbacks below take no session argument, yet need
// the report and the start time.
SessionState g_session;

// ---- help texts of the session's own questions -----------------------------------

void show_names_in_file_help()
{
    write_help({
        "The default format of the data in a file is",
        "   X1 X2 X3           !variable names",
        "   3.56 6.32 -1.73    !observations",
        "   5.12 -4.21 9.18",
        "   14.2 5.11 0.31",
        "   END                !optional",
        "The variable names (and the END) can be omitted, but then the variable names",
        "must be given from the keyboard. If you answer Y(es) to this question, then",
        "the variable names must already be in the data file. Notice that the number",
        "of the variable names and the number of values in each observation must agree.",
        "Also notice that giving the variable names from the keyboad when the file",
        "already includes the variable names will result in an error.",
    });
}

void show_echo_help() { write_help({"Echoes the contents of the input file on the screen."}); }

void show_print_observations_help()
{
    write_help({
        "Writes the variable names and the observations to the output device (screen or",
        "file). Notice that if the output device is a file, the observations will not be",
        "echoed on the screen.",
    });
}

using HelpText = void (*)();

// A yes/no question whose "?" shows the given help and asks again.
bool ask_with_help(const char* question, bool current, HelpText help)
{
    // A true result from ask_yes_no means that help was wanted, not that the answer was yes; the
    // answer itself comes back through the last argument. The default offered stays the same on
    // each repeat.
    bool answer = current;
    while (ask_yes_no(question, current ? 'Y' : 'N', answer)) help();
    return answer;
}

// ---- the ends of the program ---------------------------------------------------------

[[noreturn]] void exit_program()
{
    // The stores are given back first, since end_program does not return.
    release_storage(g_session.data, g_session.work);
    write_closing_time_line(g_session.start_time);
    end_program(EXIT_STATUS_OK);
}

// Scripted keys ran out: the program ends as a confirmed abort does, with its own status.
void end_of_input()
{
    // Input may end in the middle of a question, so a half-written line is ended before the
    // closing line is written.
    if (con_column() > 1) con_line_end();
    write_closing_time_line(g_session.start_time);
    end_program(EXIT_STATUS_INPUT_ENDED);
}

// An abort or a run-time error ends the program with the report still open: what was
// written to it so far is kept, although the report is not completed.
void flush_open_report()
{
    ReportOutput& report = g_session.report;
    // Does nothing for a screen report or one that is not open, so it can be installed before any
    // report exists.
    if (!report.stream.open || !report.to_file) return;
    flush_report_stream(report);
    cut_report_file(report);
}

// A signal that ends the program keeps what the report holds, as an abort does.
void terminating_signal(int)
{
    // May run at any moment, even halfway through another write, so it goes no further than the
    // signal variant of the flush: no question, no closing line, no ordinary report call.
    ReportOutput& report = g_session.report;
    if (report.to_file) flush_report_stream_for_signal(report.stream);
}

// Turns a fatal signal into the matching run-time error, so that a crash is reported with a number
// and the address like other run-time errors.
void fatal_signal(int signal_number, int fpe_code, unsigned long address)
{
    raise_runtime_error_at(runtime_error_number_for_signal(signal_number, fpe_code), address);
}

// ---- the pass --------------------------------------------------------------------------

enum class PassEnd { Again, Exit };

// Closes the data file if one is open; a negative descriptor means there is nothing to close. A
// failed close is raised as a run-time error rather than returned.
void close_input_file(SessionState& s)
{
    int error = 0;
    if (s.input_file.fd >= 0 && !text_input_close(s.input_file, error)) {
        raise_runtime_error(runtime_error_number_for_errno(error, false));
    }
}

// Describes where rows come from: a null file means the keyboard. Echo is limited to file input,
// because typed rows are already on the screen.
RowSource row_source(SessionState& s, bool from_file)
{
    RowSource source;
    source.file = from_file ? &s.input_file : nullptr;
    source.file_name = s.input.input_file_name;
    source.echo = from_file && s.echo_input;
    source.recall_lines = s.work.reader.recall_lines;
    return source;
}

// A device, pipe or directory is never read as data: it may never end.
void refuse_input_not_a_file(const std::string& name)
{
    attention_signal();
    write_name_line(name + " IS NOT ACCEPTABLE FOR INPUT: NOT A REGULAR FILE");
}

// Ctrl-C typed while a data file is read asks, as at any question, whether to end.
void interrupt_during_read()
{
    if (con_take_interrupt()) confirm_abort(g_session.start_time);
}

// Reads names and observations; false when the data set was refused.
bool read_data_set(SessionState& s)
{
    bool from_file = s.input.input_from_file;
    DataMatrix& data = s.data;
    // The counts and the comment are cleared before anything can fail, so a refused data set does
    // not leave the previous pass's sizes behind.
    data.variable_count = 0;
    data.observation_count = 0;
    data.header_comment.clear();

    if (from_file) {
        int error = 0;
        // The file is opened before its questions are asked. Something that is not a regular file
        // is refused and the pass ends, while any other open error is raised as a run-time error.
        if (!text_input_open(s.input_file, system_path(s.input.input_file_name), error)) {
            if (error != TEXT_INPUT_NOT_A_FILE)
                raise_runtime_error(runtime_error_number_for_errno(error, false));
            refuse_input_not_a_file(s.input.input_file_name);
            return false;
        }
        // The answer is stored in the session and becomes the default when the next file is read.
        s.names_in_file = ask_with_help("VARIABLE NAMES ALREADY IN INPUT FILE", s.names_in_file,
                                        show_names_in_file_help);
        if (!s.names_in_file) {
            write_line("You have chosen to give the variable names from the keyboard");
            RowSource keyboard = row_source(s, false);
            read_name_row(keyboard, data.header_comment, data.names, data.variable_count,
                          s.work.reader.row_items);
        }
        s.echo_input = ask_with_help("ECHO INPUT ON SCREEN", s.echo_input, show_echo_help);
    }
    // Skipped just when the names of a file's variables were typed above. Otherwise the name row
    // comes from the same source as the observations.
    if (!from_file || s.names_in_file) {
        RowSource source = row_source(s, from_file);
        bool failed = read_name_row(source, data.header_comment, data.names, data.variable_count,
                                    s.work.reader.row_items);
        // Every early return from here on closes the file first, so that the next pass can open
        // its own.
        if (failed) {
            if (from_file) close_input_file(s);
            return false;
        }
    }
    if (!require_two_variables(data.variable_count)) {
        if (from_file) close_input_file(s);
        return false;
    }
    if (from_file)
        begin_progress_line("Wait");
    else
        write_line("After the last observation write END");

    // For a file, this source points at the same open input as the name row did, so reading goes
    // on after the names. If the names were typed, it starts at the top of the file.
    RowSource source = row_source(s, from_file);
    bool failed = read_observations(source, data, s.work.reader);
    if (from_file) {
        // Done before the result is looked at, so a failed read also closes the file and ends the
        // progress line begun above.
        close_input_file(s);
        end_progress_line();
    }
    return !failed;
}

// The model of a regression; false when END was typed.
bool ask_model(SessionState& s)
{
    DataMatrix& data = s.data;
    ModelSpec& model = s.work.lad.model;
    con_set_text_colour(LIST_COLOUR);
    list_variable_names(data);
    con_set_text_colour(NORMAL_COLOUR);
    write_line("Multiple regression analysis; To exit type END");
    const int dependent = ask_dependent_variable(data);
    // Zero stands for END, so it is not usable as a variable index.
    if (dependent == 0) return false;
    model.dependent_index = dependent;
    ask_explaining_variables(data, s.work.reader, model);
    // The dependent variable goes right after the explaining ones: with 3 of them it takes slot 4.
    // This has to follow their question, which settles the count, and precede the marking of
    // incomplete observations, which is given the model.
    model.used_variables[model.explaining_count + 1] = dependent;
    mark_incomplete_observations(data, model);
    count_complete_observations(data, model);
    return true;
}

// How solving ended. regression_turn goes on to the results for Solved alone; both other values
// end the regression loop.
enum class SolveEnd { Solved, Refused, Unbounded };

// The LP task, its snapshot and the solve, with the dialogue around them.
SolveEnd solve_task(SessionState& s)
{
    // Works in stages on one tableau: build, snapshot, solve, report. A task that cannot be built
    // is explained to the user and left before the snapshot.
    LadWork& work = s.work.lad;
    ReportOutput& report = s.report;
    LpStatus status = build_lp_task(s.data, work.model, work.tableau);
    if (status != LpStatus::Ok) {
        report_refused_task(status, s.input.input_from_file, s.input.input_file_name);
        return SolveEnd::Refused;
    }
    // Must come before solve_lp, while the tableau still holds the task as built.
    take_lp_snapshot(work.tableau, work.snapshot);

    LpOptions options;
    // One answer decides several things below: whether the task gets names, whether the unbounded
    // report shows it, and whether a notice about the written task follows.
    options.display = ask_display_lp_task() ? LP_DISPLAY_FIRST_AND_OPTIMAL : LP_DISPLAY_NONE;
    options.observer = lp_dialogue_observer(report);
    const bool displayed = options.display == LP_DISPLAY_FIRST_AND_OPTIMAL;
    if (displayed) name_lp_task(s.data, work.model, work.tableau);
    status = solve_lp(work.tableau, work.snapshot, options, work, work.result);
    if (status == LpStatus::LevelFailure) report_level_failure();
    if (status == LpStatus::Unbounded) {
        // The number passed is that of the step after the completed pivots: with 4 pivots done it
        // is 5.
        report_unbounded(work.tableau, work.result.pivot_count + 1, displayed, report);
    }
    if (displayed) report_written_notice(report, "LP-TASK");
    // The message goes to the screen in any case, and is repeated in the report when that is a
    // file, so the file also shows why no estimates follow.
    if (status == LpStatus::Unbounded) {
        write_line("UNBOUNDED LP SOLUTION, NO LAD-REGRESSION ESTIMATES");
        if (report.to_file) {
            report_write_checked(report, "UNBOUNDED LP SOLUTION, ");
            report_write_checked(report, "NO LAD-REGRESSION ESTIMATES");
            report_line_end_checked(report);
        }
        return SolveEnd::Unbounded;
    }
    write_line("LP SOLUTION FOUND");
    // Flushing here brings out a write error, such as a full disk, before the estimates are
    // computed and written.
    if (!flush_report_stream(report)) {
        raise_runtime_error(runtime_error_number_for_errno(report.stream.io_error, true));
    }
    return SolveEnd::Solved;
}

// Optional listing for the model just solved. It reads the model and result left in the work area,
// so it must run before another regression overwrites them.
void offer_residuals(SessionState& s)
{
    bool residuals = false;
    while (ask_yes_no("PRINT THE RESIDUALS", 'N', residuals)) show_residuals_help();
    if (!residuals) return;
    const LadWork& work = s.work.lad;
    write_residual_listing(s.report, s.data, work.model, work.result, RESULT_WIDTH,
                           RESULT_DECIMALS);
    report_written_notice(s.report, "RESIDUALS");
}

// Two independent loops, first character diagrams, then graphics. Each repeats until the answer is
// no, so several diagrams can be drawn from one solution.
void offer_diagrams(SessionState& s)
{
    const LadWork& lad = s.work.lad;
    DiagramWork& work = s.work.diagrams;
    for (;;) {
        bool draw = false;
        while (ask_yes_no("DRAW LOW-RESOLUTION SCATTER DIAGRAMS", 'N', draw))
            show_low_resolution_help();
        if (!draw) break;
        character_diagram_dialogue(s.report, s.data, lad.model, lad.result, work);
    }
    for (;;) {
        bool draw = false;
        while (ask_yes_no("DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN", 'N', draw)) {
            show_high_resolution_help();
        }
        if (!draw) break;
        graphics_diagram_dialogue(s.report, s.data, lad.model, lad.result, work,
                                  s.use_cga_graphics);
    }
}

// One regression; false when the loop must end (END, a refused task, an unbounded solution).
bool regression_turn(SessionState& s)
{
    if (!ask_model(s)) return false;
    const ModelSpec& model = s.work.lad.model;
    // Too few complete observations for the model returns true: the loop continues and the user
    // can pick a smaller model.
    if (!check_degrees_of_freedom(model.explaining_count, model.complete_count)) return true;
    if (solve_task(s) != SolveEnd::Solved) return false;

    // Fills in the remaining results from the solved task, so it has to stand between the solve
    // and the report.
    report_std_errors_note(compute_lad_results(s.data, s.work.lad));
    write_results_report(s.report, s.data, model, s.work.lad.result, RESULT_WIDTH, RESULT_DECIMALS);
    report_written_notice(s.report, "LAD REGRESSION ESTIMATES");
    offer_residuals(s);
    offer_diagrams(s);
    return true;
}

// Completes the report at the end of a pass. The READY line marks a file that was finished, in
// contrast to one cut short by an abort.
void close_report(SessionState& s)
{
    ReportOutput& report = s.report;
    if (report.to_file) {
        write_margin(report);
        report_write_checked(report, "READY");
        report_line_end_checked(report);
    }
    // Buffered output may fail as late as the close, so its result is checked and a failure ends
    // the program with the failure status.
    if (!close_report_stream(report)) {
        attention_signal();
        write_name_line("FAILED TO CLOSE " + report.destination_name + " PROPERLY");
        write_line("DISK FULL(?), FILE MAY BE TRUNCATED");
        end_program(EXIT_STATUS_FAILURE);
    }
    if (report.to_file && !final_report_file_line(report)) end_program(EXIT_STATUS_FAILURE);
}

// One data set with its report. Exit means that the user declined to retry a choice; Again also
// covers refused data and denied access, and run_session then asks whether to go on.
PassEnd run_pass(SessionState& s)
{
    while (!choose_input(s.input)) {
        if (!ask_yes_no_self_explanatory("AGAIN (from beginning)", 'Y')) return PassEnd::Exit;
    }
    if (!read_data_set(s)) return PassEnd::Again;

    // Repeats the output choice until a report opens. Denied access ends the pass at once; other
    // failures offer a new choice without reading the data again.
    for (;;) {
        while (!choose_output(s.input.input_from_file, s.input, s.output, s.report)) {
            if (!ask_yes_no_self_explanatory("AGAIN (from output choice)", 'Y'))
                return PassEnd::Exit;
        }
        s.report.input_file_name = s.input.input_file_name;
        ReportStart start = start_report(s.input, s.report);
        if (start == ReportStart::Opened) break;
        if (start == ReportStart::Denied) {
            write_name_line("ACCESS TO " + s.report.destination_name + " DENIED BY MS-DOS");
            attention_signal();
            return PassEnd::Again;
        }
        if (!ask_yes_no_self_explanatory("AGAIN (from output choice)", 'Y')) return PassEnd::Exit;
    }
    // Set once per pass, so all regressions in one report carry the same time.
    s.report.date_time_text = date_text() + " " + time_text();

    // Without usable observations the listing and the regressions are skipped, but the report is
    // still closed below.
    if (check_complete_observations(s.data)) {
        bool print = false;
        while (ask_yes_no("PRINT OBSERVATIONS", 'N', print)) show_print_observations_help();
        if (print) {
            list_observations(s.report, s.data, LISTING_WIDTH, LISTING_DECIMALS);
            report_written_notice(s.report, "OBSERVATIONS");
        }
        // The work happens in the condition; the body is empty on purpose.
        while (regression_turn(s)) {
        }
    }
    close_report(s);
    return PassEnd::Again;
}

}  // namespace

void run_session(int argc, char** argv)
{
    SessionState& s = g_session;
    s.start_time = seconds_since_midnight();
    dialogue().start_time = s.start_time;

    // Parsed before the console starts, because help and version text goes to plain standard
    // output. Help is tested first and wins if both were requested.
    CommandLine line = parse_command_line(argc, argv);
    if (line.help_requested) show_help_and_end();
    if (line.version_requested) show_version_and_end();
    s.report.columns_per_row = line.columns_per_row;
    s.input.recall_name = line.input_file_name;
    s.input.one_time_default = line.input_file_name;
    s.output.recall_name = line.output_file_name;
    s.output.one_time_default = line.output_file_name;

    // Ctrl-C arrives as a key (raw mode): the line editor's abort request takes its place.
    console_start();
    // These callbacks are in place before the first question and before any report is opened.
    con_set_end_of_input_action(end_of_input);
    con_set_fatal_signal_action(fatal_signal);
    con_set_terminating_signal_action(terminating_signal);
    text_input_set_interrupt_check(interrupt_during_read);
    install_exit_action(flush_open_report);

    draw_title_banner();
    // The banner takes rows 1 to 3, so the window starts at row 4 and clearing it between passes
    // leaves the banner standing.
    con_set_window(4, 24);
    dialogue().shared_recall_text.clear();
    allocate_storage(s.data, s.work);

    // First-pass defaults, set outside the loop so that later passes keep the user's own answers.
    s.input.input_from_file = true;
    s.echo_input = false;
    s.names_in_file = true;
    s.use_cga_graphics = true;
    show_info_box();

    // The loop has no other way out than exit_program, which is why this function does not return.
    for (;;) {
        if (run_pass(s) == PassEnd::Exit) exit_program();
        if (!ask_yes_no_self_explanatory("AGAIN (from the beginning of the program)", 'N'))
            exit_program();
        con_clear_window();
    }
}
