#pragma once
// The LAD regression engine: model, LP task, simplex, estimates, standard
// errors. Arithmetic only: it writes nothing, asks nothing and never ends
// the program; what the dialogue needs comes back as statuses and through
// the solver's observer.

#include <string>
#include <string_view>

#include "data/data_matrix.h"
#include "lad/lad_types.h"
#include "lad/lad_work.h"
#include "lad/lp_observer.h"

// Display modes of solve_lp.
constexpr int LP_DISPLAY_NONE = 0;
constexpr int LP_DISPLAY_FIRST_AND_OPTIMAL = 2;

// Entries of the tableau below EPS_SMALL in magnitude are reset to 0 after a
// pivot. The figures of the fit use relative thresholds instead, so that they
// do not depend on the units or the origin of the data.
constexpr Real EPS_SMALL = 5e-6;
// The residual of an observation the final basis puts on the fit is the
// failure of its row's equation in the basic solution, which the check of
// the final basis holds within this share of the row's terms (|y|, |a| and
// every |b x|): a residual within it is rounding and set to exactly 0.
// Every other residual is kept as computed.
constexpr Real ON_FIT_SHARE = 1e-12;
// A dependent value not above this share of the largest magnitude of the
// dependent variable (in the complete observations) counts as zero for the
// relative residuals, whatever the units: for a variable whose values reach
// 10 to 100 that is 5E-7 to 5E-6, below which a percentage would mostly tell
// how close to zero the value lies.
constexpr Real RELATIVE_ZERO_SHARE = 5e-8;
// A spread of the middle residuals not above this share of the terms of all
// the residuals is rounding: the fit is perfect and has no standard errors.
constexpr Real ZERO_SPREAD_SHARE = 1e-13;
// A pivot of the inversion below this share of its diagonal entry (the part
// of a variable that the ones before it do not explain) makes the
// cross products singular.
constexpr Real SINGULAR_PIVOT_SHARE = 1e-12;

// The model of one regression.
void mark_incomplete_observations(const DataMatrix& data, ModelSpec& model);
void count_complete_observations(const DataMatrix& data, ModelSpec& model);
// At least two more complete observations than explaining variables.
bool enough_degrees_of_freedom(int k, int n);
bool name_in_list(std::string_view name, int count, const std::string* list);

// LP task and simplex.
LpStatus build_lp_task(const DataMatrix& data, const ModelSpec& model, LpTableau& tableau);
// The names of the rows, columns and level of the task build_lp_task built,
// which only the display of its tableaux reads: AP, AN, BPj, BNj, then Pi and
// Ni for each complete observation i, the rows Er, the level C1.
void name_lp_task(const DataMatrix& data, const ModelSpec& model, LpTableau& tableau);
void take_lp_snapshot(const LpTableau& tableau, LpSnapshot& snapshot);
struct LpOptions {
    bool finish = true;  // the check of the final basis and its finish
    int display = LP_DISPLAY_NONE;
    // Told of the first tableau (shown with LP_DISPLAY_FIRST_AND_OPTIMAL, a
    // progress step otherwise), of every pivot's tableau, and of the optimal
    // tableau when it is to be shown.
    LpObserver observer{};
};
// Returns LpStatus::Ok, LpStatus::Unbounded (the tableau as it ended) or
// LpStatus::LevelFailure; result.pivot_count + 1 is the last tableau's
// number, work.finish->work.report what the finish did. A fresh tableau the
// finish ends with is whole only when it is displayed; otherwise it holds
// what the results read: the basis, the values, the criteria and the
// starting basis columns.
LpStatus solve_lp(LpTableau& tableau, const LpSnapshot& snapshot, const LpOptions& options,
                  LadWork& work, LadResult& result);

// The steps of the solver.
void clear_lp_tableau(LpTableau& tableau);
bool test_optimality(const LpTableau& tableau);
// The entering column at `level`; when the level has no positive criterion,
// level is increased and level_finished set. Returns 0 when level is beyond
// the tableau's levels.
int ruzu_avainsarake(const LpTableau& tableau, int& level, bool& level_finished);
// The leaving row of the key column by the minimum-ratio rule; 0 when no entry
// of the column is positive (unbounded).
int ratio_test(const LpTableau& tableau, int key_column);
// The Gauss-Jordan step on (row, column) followed by the reset of every entry
// of the rows, right-hand sides and criteria below EPS_SMALL, with the
// cleaning done as each entry gets its final value; increases the tableau
// number. The same result bit for bit as the reference step and clean
// (reference_step_test_support.h). With all_rows false it skips
// the rows whose key-column entry is 0, which the step leaves unchanged; that
// is exact only when those rows are already clean, so the first pivot on a
// new tableau passes all_rows = true.
void pivot_and_clean(LpTableau& tableau, int row, int column, int& tableau_number, bool all_rows);
// (The mirrored steps, on a tableau whose mirror block holds: lp_columns.h.)

// Results, in this order after an optimal solve.
void check_lp_accuracy(const LpTableau& tableau, const LpSnapshot& snapshot, LadWork& work,
                       LadResult& result);
// The WARNING under the inaccuracy of the LP solution: a distance of at least
// INACCURACY_WARNING_LEVEL in units of the size of the basic solution, that
// unit being 1 for a solution of ordinary size (Euclidean norm from 1 to
// ORDINARY_SOLUTION_SIZE) and the size itself beyond: so the warning is
// what it always was for data of ordinary size, marks a relative error of
// 1E-9 of a larger solution, and an error as large as a smaller solution
// itself.
constexpr Real INACCURACY_WARNING_LEVEL = 1.0;
constexpr Real ORDINARY_SOLUTION_SIZE = 1e9;
bool lp_solution_inaccurate(Real inaccuracy, Real solution_size);
void extract_estimates(const LpTableau& tableau, const ModelSpec& model, LadResult& result);
void compute_means(const DataMatrix& data, const ModelSpec& model, LadResult& result);
void compute_medians(const DataMatrix& data, const ModelSpec& model, LadWork& work,
                     LadResult& result);
void compute_fit(const DataMatrix& data, const ModelSpec& model, LadResult& result);
// Why the standard errors were not computed, when the reason is told.
enum class StdErrorsNote { None, NotEnoughObservations, TooManyObservations };
StdErrorsNote compute_standard_errors(const DataMatrix& data, const ModelSpec& model, LadWork& work,
                                      LadResult& result);
// Whether spread > ZERO_SPREAD_SHARE * T, T the sum over the complete
// observations, in their order, of |y| + |a| and then each |b x| (a perfect
// fit has no spread above it).
bool spread_above_terms(Real spread, const DataMatrix& data, const ModelSpec& model,
                        const LadResult& result);
void compute_probabilities(const ModelSpec& model, LadResult& result);
// All of the above, in that order, into work.result (the tableau solved to optimality).
StdErrorsNote compute_lad_results(const DataMatrix& data, LadWork& work);

void sort_ascending(int lo, int hi, Real* values);
Real median_of_sorted(int count, const Real* values);
// The same bits as sort_ascending(1, count) and median_of_sorted, by
// selection of the middle values; the values may be left reordered.
Real median_by_selection(int count, Real* values);
// values[low] and values[high] (1 <= low < high <= count) as
// sort_ascending(1, count) leaves them, by selection; the values may be left
// reordered. (Out of that range: by the sort.)
void order_statistics(Real* values, int count, int low, int high, Real& at_low, Real& at_high);
constexpr int CROSS_PRODUCT_STRIDE = MAX_VARIABLES + 1;  // the 21 x 21 matrix, indices 0..20
// Replaces the upper triangle of the symmetric matrix of order last + 1 by
// its inverse (and mirrors it); false when a pivot is not above
// SINGULAR_PIVOT_SHARE of its diagonal entry.
bool invert_cross_products(int last, Real* matrix);

// The t distribution; every undefined value is UNDEFINED_REAL.
Real prob_t(Real t, int df);
Real incomplete_beta(Real a, Real b, Real x);
Real beta_continued_fraction(Real a, Real b, Real x);
Real log_gamma(Real x);
// What the incomplete beta function of one pair a, b needs of the gamma
// function, found once: log G(a + b) - log G(a) - log G(b) (not defined when
// one of them is not).
struct BetaConstants {
    Real a = 0;
    Real b = 0;
    Real log_gammas = 0;
    bool defined = false;
};
BetaConstants beta_constants(Real a, Real b);
// incomplete_beta(a, b, x) of the constants' a and b, bit for bit.
Real incomplete_beta(const BetaConstants& constants, Real x);
// The t distribution of df degrees of freedom, for the values of many t:
// prob_t(distribution, t) is prob_t(t, df) bit for bit.
struct TDistribution {
    int df = 0;
    BetaConstants beta;
};
TDistribution t_distribution(int df);
Real prob_t(const TDistribution& distribution, Real t);
