#pragma once
// The dialogue around the engine: the progress lines and tableau displays of
// a solve, and the messages of the engine's statuses.

#include "lad/lad.h"
#include "report/report_writer.h"

// "COMPUTED LINEAR PROGRAMMING TABLEAU " + T on the screen for every
// progress step; the displays of tableaux go to the report.
LpObserver lp_dialogue_observer(ReportOutput& report);

// The message of a refused task (status 1, 2 or 3), after "ERROR IN FILE "
// when the data came from a file.
void report_refused_task(LpStatus status, bool from_file, const std::string& file_name);
// The unbounded end: the tableau again when tableaux are displayed, the
// report's line, and the screen's message.
void report_unbounded(const LpTableau& tableau, int tableau_number, bool displayed,
                      ReportOutput& report);
// Ends the program: the entering column was asked for at a level the tableau has not.
[[noreturn]] void report_level_failure();
// The reason the standard errors were not computed, when there is one to tell.
void report_std_errors_note(StdErrorsNote note);
