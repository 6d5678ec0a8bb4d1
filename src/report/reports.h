/*
 * Declares the listing of the data set and the reports of a LadResult. All but the help take the
 * ReportOutput to write to; list_observations expects the caller to open and close its stream.
 */
#pragma once
// The reports of the data and of a regression.

#include "data/storage.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

void list_observations(ReportOutput& out, const DataMatrix& data, int width, int decimals);
void write_results_report(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                          const LadResult& result, int width, int decimals);
void write_inaccuracy_line(ReportOutput& out, Real lp_inaccuracy, int width);
void write_residual_listing(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                            const LadResult& result, int width, int decimals);
void show_residuals_help();
