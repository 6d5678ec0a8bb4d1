#pragma once
// The pieces the check and the finish share: the facts of the starting
// columns, the fresh factorisation of a basis and its values, the fresh
// tableau, the finish's own pivots and the conditioned form of a LAD task.
// Only the engine's finish uses them.

#include "lad/finish/lp_finish.h"

using Wide = LpWide;
using ColumnTable = LpColumnTable;
using BasisFactor = LpBasisFactor;

// Every tolerance is a share of the magnitude of the terms that make up the
// quantity tested, so that the tests do not depend on the units of the data.
//
// A criterion above this share of its terms improves the objective.
constexpr Real OPTIMAL_TOLERANCE = 1e-10;
// A basic value below minus this share of its variable's scale is infeasible.
constexpr Real FEASIBLE_TOLERANCE = 1e-10;
// A tableau value that differs from the fresh one by more than this share of
// its terms is inaccurate: well beyond the rounding of a sound elimination.
constexpr Real AGREEMENT_TOLERANCE = 1e-12;
// A pivot element, scaled by the sizes of the two variables it links, below
// this is too small to pivot on.
constexpr Real PIVOT_TOLERANCE = 1e-9;
// An elimination pivot below this share of its column's size makes the
// basis matrix singular.
constexpr Real SINGULAR_TOLERANCE = 1e-14;
// A fresh value within this share of its scale is zero.
constexpr Real ZERO_TOLERANCE = 1e-13;
// Ratios within this relative distance of the smallest count as equal.
constexpr Real RATIO_TIE_TOLERANCE = 1e-12;

// Pivots of the finish between two fresh tableaux.
constexpr int REFRESH_INTERVAL = 50;
// Degenerate pivots in a row after which the finish switches to Bland's rule.
constexpr int DEGENERATE_RUN_LIMIT = 10;
// Fresh checks that may send the finish on again before it accepts the basis.
constexpr int MAX_FRESH_ROUNDS = 20;

inline Real larger(Real a, Real b) { return a > b ? a : b; }

inline Real value_scale_of_row(const LpFinishWork& work, int k)
{
    return work.column.value_scale[work.factor.basis[k]];
}

inline bool improving(const LpFinishWork& work, int j, Real criterion)
{
    const int twin = work.column.twin[j];
    return !work.is_basic[j] && !(twin != 0 && work.is_basic[twin]) &&
           criterion > OPTIMAL_TOLERANCE * work.d_terms[j];
}

inline Real scaled_entry(const LpFinishWork& work, const LpTableau& t, int k, int j)
{
    const Real size = work.column.size[j];
    return size > 0 ? t.rows[k][j] * work.column.size[t.basis[k]] / size : 0.0;
}

// ---- the starting data and the fresh values (lp_fresh.cpp) -------------------------

// The facts of every column of the starting tableau s, and the tolerances of the task.
void survey_columns(LpFinishWork& work, const LpSnapshot& s);
// Factorises the basis matrix of `basis`; false when it is singular. The
// dense columns are eliminated in the order of their rows in the basis, or
// with columns_in_order in the order of the columns.
bool factorise(LpFinishWork& work, const LpSnapshot& s, const int* basis,
               bool columns_in_order = false);
// The fresh basic solution, duals and criteria of the factorised basis.
void compute_fresh_values(LpFinishWork& work, const LpSnapshot& s, const Real* objective);
bool fresh_feasible(const LpFinishWork& work);
bool fresh_optimal(const LpFinishWork& work);
// How far the tableau is from the fresh values (the largest share of the terms).
Real tableau_disagreement(const LpFinishWork& work, const LpTableau& t, const LpSnapshot& s);
// row[list[q]] = a[list[q]] / alpha for q < listed, bit for bit, with the
// division left out where its result is known exactly.
void divide_listed(Real* row, const Real* a, Real alpha, const int* list, int listed);
// Writes the fresh tableau of the factorised basis over t (final: the finish ends with it).
void write_fresh_tableau(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, bool final);
// Factorises `basis`, computes its fresh values and writes its tableau.
bool refresh(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const int* basis,
             bool final = false);

// ---- the finish's pivots (lp_finish_pivots.cpp) -------------------------------------

enum class FinishEnd { Optimal, Unbounded, Lost, Exhausted };

// One progress step of the finish.
void write_progress_line(LpFinishWork& work, const LpTableau& t, int& tableau_number);
// Exchanges every basic variable of negative value for its twin; false when one has none.
bool swap_in_twins(LpFinishWork& work, const LpTableau& t, const LpSnapshot& s, int* basis,
                   int& tableau_number);
// One Gauss-Jordan step on row r and column c (no cleaning).
void finish_pivot(LpFinishWork& work, LpTableau& t, int r, int c);
// Pivots on from the fresh tableau of the current basis until a fresh check
// confirms the basis optimal.
FinishEnd run_finish(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, int& tableau_number);

// ---- the conditioned form of a LAD task (lp_conditioned.cpp) --------------------------

// The shape of a LAD task: columns 1..e hold the coefficient pairs (a column
// and its negation), then a positive and a negative deviation column per row;
// every row carries its sign s = +-1 in the first column and the deviations.
struct LadShape {
    int coefficient_columns = 0;  // e
    Real sign[MAX_LP_ROWS + 1];   // [1..m], set by lad_layout
};

// The sizes of a LAD task and the signs of its rows, without the test of
// its entries; false when its sizes are not those of a LAD task.
bool lad_layout(const LpTableau& t, const LpSnapshot& s, LadShape& shape);
// The same with the test of every entry: false when t is not a LAD task.
bool lad_shape(const LpTableau& t, const LpSnapshot& s, LadShape& shape);

// A generous multiple of the rounding of a stored value (2^-52 of it).
constexpr Real DATA_ROUNDING = 64 * 2.220446049250313e-16;
// Data whose centres lie within this many scales of their origin are near it.
constexpr Real NEAR_ORIGIN = 10;

// A quick test that the data of the LAD task lie near their origin; when it
// is true, so is measure_conditioned_map(...) <= NEAR_ORIGIN.
bool plainly_near_origin(const LpSnapshot& s, const LadShape& shape);
// Sets the centres and scales of the conditioned form and returns the largest
// |centre| / scale of the data.
Real measure_conditioned_map(LpFinishWork& work, const LpSnapshot& s, const LadShape& shape);

enum class ConditionedEnd { NotLad, Confirmed, Solved, Failed };

// Checks the final basis of the LAD task s in the task's conditioned form and
// solves it there when the basis is short of the fit (see lp_conditioned.cpp).
ConditionedEnd finish_in_conditioned_form(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                          int& tableau_number, bool trust_final_basis);

// ---- the descent from fit to fit (lad_descent.cpp) ------------------------------------

// Descends from a first fit through observations of the LAD task in
// work.descent (its m, p, x, y and precision set) to its LAD fit, one
// progress step per step; false when no first fit can be found.
bool descend_to_lad_fit(LpFinishWork& work, const LpTableau& t, int& tableau_number);
