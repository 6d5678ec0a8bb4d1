#pragma once
// The lines the results and the residual listing share: a line of its own, a
// summary line without a value, and the width of the summary labels.

#include <string_view>

#include "report/report_writer.h"

constexpr int SUMMARY_LABEL_WIDTH = 36;
// What stands where a figure cannot be given.
constexpr std::string_view NO_VALUE = "..";

// A report line of its own: the margin (guarded), then text and line end with
// the run-time's I/O checking.
inline void checked_line(ReportOutput& out, std::string_view text)
{
    write_margin(out);
    report_write_checked(out, text);
    report_line_end_checked(out);
}

// A summary line without a value: written, like the labelled lines, through
// the guarded operations.
inline void guarded_line(ReportOutput& out, std::string_view text)
{
    write_margin(out);
    report_put(out, text);
    report_put_line_end(out);
    check_report_io(out);
}
