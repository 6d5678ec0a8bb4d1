#pragma once
// The LAD regression engine: model, LP task, simplex, estimates, standard errors.

#include <string>

#include "data/storage.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

constexpr int LP_STATUS_OK = 0;
constexpr int LP_STATUS_TOO_FEW = 1;
constexpr int LP_STATUS_TOO_MANY = 2;
constexpr int LP_STATUS_TOO_LARGE = 3;
constexpr int LP_STATUS_UNBOUNDED = 8;

// Model specification.
bool require_two_variables(int variable_count);
void ask_explaining_variables(const DataMatrix& data, WorkStorage& work, ModelSpec& model);
void mark_incomplete_observations(const DataMatrix& data, ModelSpec& model);
void count_complete_observations(const DataMatrix& data, ModelSpec& model);
bool check_degrees_of_freedom(int k, int n);
void show_dependent_help();

// LP task and simplex.
int build_lp_task(const DataMatrix& data, const ModelSpec& model, LpTableau& tableau);
void take_lp_snapshot(const LpTableau& tableau, LpSnapshot& snapshot);
// display_mode 0 or 2; returns LP_STATUS_OK or LP_STATUS_UNBOUNDED.
int solve_lp(LpTableau& tableau, const LpSnapshot& snapshot, int display_mode,
             ReportOutput& out, LadResult& result);
void show_lp_help();

// Results, in this order after an optimal solve.
void check_lp_accuracy(const LpTableau& tableau, const LpSnapshot& snapshot, WorkStorage& work,
                       LadResult& result);
void extract_estimates(const LpTableau& tableau, const ModelSpec& model, LadResult& result);
void compute_means(const DataMatrix& data, const ModelSpec& model, LadResult& result);
void compute_medians(const DataMatrix& data, const ModelSpec& model, WorkStorage& work,
                     LadResult& result);
void compute_fit(const DataMatrix& data, const ModelSpec& model, LadResult& result);
void compute_standard_errors(const DataMatrix& data, const ModelSpec& model, WorkStorage& work,
                             LadResult& result);
void compute_probabilities(const ModelSpec& model, LadResult& result);

Real prob_t(Real t, int df);
