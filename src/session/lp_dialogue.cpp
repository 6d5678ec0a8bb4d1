/*
 * Turns the engine's events and statuses into lines on the screen and in the report. The engine
 * calls on_lp_event through the observer made by lp_dialogue_observer, with the report as its
 * context: progress goes to the screen, a tableau display to the report. The remaining functions
 * put a status or a note into words for the caller, and report_level_failure ends the program
 * after its message.
 */
#include "session/lp_dialogue.h"

#include <string>

#include "console/dialogue.h"
#include "reports/reports.h"
#include "support/exit_actions.h"

namespace {

void on_lp_event(void* context, LpEvent event, const LpTableau& tableau, int tableau_number)
{
    // The context is the ReportOutput whose address lp_dialogue_observer stored; the type in the
    // cast has to match it.
    ReportOutput& report = *static_cast<ReportOutput*>(context);
    switch (event) {
    case LpEvent::Progress:
        write_line("COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(tableau_number));
        break;
    case LpEvent::Display: display_tableau(tableau, tableau_number, report); break;
    }
}

}  // namespace

LpObserver lp_dialogue_observer(ReportOutput& report)
{
    LpObserver observer;
    observer.event = on_lp_event;
    // Just the address is kept, so the report has to outlive the solve that uses the observer.
    observer.context = &report;
    return observer;
}

void report_refused_task(LpStatus status, bool from_file, const std::string& file_name)
{
    if (from_file) write_name_line("ERROR IN FILE " + file_name);
    switch (status) {
    case LpStatus::TooFew: write_line("NOT ENOUGH OBSERVATIONS FOR THE ANALYSIS"); break;
    case LpStatus::TooMany: write_line("TOO MANY OBSERVATIONS FOR THE LP-TASK"); break;
    default: write_line("TASK TOO LARGE FOR THE LAD-ALGORITHM"); break;
    }
}

void report_unbounded(const LpTableau& t, int tableau_number, bool displayed, ReportOutput& out)
{
    if (displayed) display_tableau(t, tableau_number, out);
    int counter = 0;
    write_margin(out);
    write_counted_line(
        out, "*** UNBOUNDED MAXIMUM (IN TABLEAU " + std::to_string(tableau_number) + ") ***",
        counter);
    // With a file as output the line above does not reach the screen, so the user is told here.
    if (out.to_file) write_line("FOUND AN UNBOUNDED MAXIMUM");
}

void report_level_failure()
{
    attention_signal();
    write_line("PROGRAM FAILURE IN MODULE ruzu_avainsarake");
    end_program(EXIT_STATUS_FAILURE);
}

void report_std_errors_note(StdErrorsNote note)
{
    switch (note) {
    case StdErrorsNote::None: break;
    case StdErrorsNote::NotEnoughObservations:
        write_line("** NOT ENOUGH OBSERVATIONS FOR CALCULATING STANDARD ERRORS **");
        break;
    case StdErrorsNote::TooManyObservations:
        write_line("** TOO MANY OBSERVATIONS FOR CALCULATING STANDARD ERRORS **");
        break;
    }
}
