#pragma once
// The reports that read the data or a regression's results: the listing of
// observations, the results, the residuals and the LP tableaux.

#include "data/data_matrix.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

void list_observations(ReportOutput& out, const DataMatrix& data, int width, int decimals);
void write_results_report(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                          const LadResult& result, int width, int decimals);
// The inaccuracy of the LP solution, with the WARNING when it is large for
// the size of the basic solution (lp_solution_inaccurate).
void write_inaccuracy_line(ReportOutput& out, Real lp_inaccuracy, Real solution_size, int width);
void write_residual_listing(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                            const LadResult& result, int width, int decimals);
void show_residuals_help();
// The tableau with its number, as the simplex has it at that moment.
void display_tableau(const LpTableau& tableau, int tableau_number, ReportOutput& out);
