// The well-conditioned form of a LAD task.
//
// A LAD task whose explaining variables are large beside their spread (years,
// identifiers, populations) has nearly parallel coefficient columns: its basis
// matrices are so ill-conditioned that no tolerance can tell a small pivot from
// rounding. The same fit is the solution of the task on centred and scaled
// data, y' = (y - cy) / sy and x' = (x - cj) / sj, whose coefficients map back
// exactly (b = b' sy / sj, a = cy + sy a' - sum b cj) and whose observations on
// the fit are the same. That task is solved from its starting basis, and its
// basis, mapped to the columns of the original task, gives the final tableau.

#include "lad/finish/lp_finish_parts.h"

#include <algorithm>
#include <cmath>

bool lad_layout(const LpTableau& t, const LpSnapshot& s, LadShape& shape)
{
    const int m = t.row_count;
    const int e = t.column_count - 2 * m;
    if (t.level_count != 1 || e < 2 || e % 2 != 0) return false;
    if (m < 1 || m > MAX_LP_ROWS || t.column_count > MAX_LP_COLUMNS || s.row_count != m ||
        s.column_count != t.column_count) {
        return false;
    }
    for (int i = 1; i <= m; ++i) shape.sign[i] = s.rows[i][1];
    shape.coefficient_columns = e;
    return true;
}

bool lad_shape(const LpTableau& t, const LpSnapshot& s, LadShape& shape)
{
    if (!lad_layout(t, s, shape)) return false;
    const int m = t.row_count;
    const int e = shape.coefficient_columns;
    for (int j = 1; j <= t.column_count; ++j) {
        if (t.objective[j] != (j <= e ? 0.0 : -1.0)) return false;
    }
    for (int i = 1; i <= m; ++i) {
        const Real* a = s.rows[i];
        const Real sign = shape.sign[i];
        if (sign != 1 && sign != -1) return false;
        for (int j = 1; j <= e; j += 2) {
            if (a[j + 1] != -a[j]) return false;
        }
        // The row's own deviations, and no other entry among the deviation columns.
        if (a[e + i] != sign || a[e + m + i] != -sign) return false;
        int entries = 0;
        for (int j = e + 1; j <= e + 2 * m; ++j) entries += a[j] != 0 ? 1 : 0;
        if (entries != 2) return false;
    }
    return true;
}

// True when the data of the LAD task are plainly near their origin: every
// variable's largest magnitude at most 4.9 times its range. Its median then
// lies within 9.8 of its scales (the largest distance from the median, at
// least half the range) of the origin, inside NEAR_ORIGIN by far more than
// any rounding, so the medians need not be found.
bool plainly_near_origin(const LpSnapshot& s, const LadShape& shape)
{
    // The lowest and highest value of each variable (y first), row by row
    // for all of them at once.
    const int m = s.row_count;
    const int variables = (shape.coefficient_columns + 1) / 2;
    Real lowest[MAX_LP_COLUMNS / 2 + 1];
    Real highest[MAX_LP_COLUMNS / 2 + 1];
    // (The first row's values start both; a value replaces one only when it
    // is beyond it, so a NaN never does.)
    for (int column = 0; column < variables; ++column) lowest[column] = highest[column] = 0;
    for (int i = 1; i <= m; ++i) {
        const Real sign = shape.sign[i];
        const Real* a = s.rows[i];
        for (int column = 0; column < variables; ++column) {
            const Real v = sign * (column == 0 ? s.rhs[i] : a[2 * column + 1]);
            const Real low = i == 1 ? v : lowest[column];
            const Real high = i == 1 ? v : highest[column];
            lowest[column] = v < low ? v : low;
            highest[column] = v > high ? v : high;
        }
    }
    for (int column = 0; column < variables; ++column) {
        const Real low = lowest[column];
        const Real high = highest[column];
        if (!(larger(std::fabs(low), std::fabs(high)) <= 4.9 * (high - low))) return false;
    }
    return true;
}

namespace {

// Surveys the conditioned task and raises the tolerances to its precision.
void use_conditioned_task(LpFinishWork& work, const LpSnapshot& cs)
{
    survey_columns(work, cs);
    work.pivot_tolerance = larger(PIVOT_TOLERANCE, work.conditioned.precision);
    work.singular_tolerance = larger(SINGULAR_TOLERANCE, work.conditioned.precision);
}

Real median_of(Real* values, int count)
{
    std::sort(values + 1, values + count + 1);
    const int h = count / 2;
    return count % 2 != 0 ? values[h + 1] : (values[h] + values[h + 1]) / 2;
}

// Centre and scale of the values: their median, and the largest distance from
// it (1 for constant values).
void centre_and_scale(const Real* values, int count, Wide& centre, Wide& scale)
{
    Real sorted[MAX_LP_ROWS + 1];
    for (int i = 1; i <= count; ++i) sorted[i] = values[i];
    centre = median_of(sorted, count);
    Wide largest = 0;
    for (int i = 1; i <= count; ++i) {
        const Wide distance = std::fabs((Wide)values[i] - centre);
        if (distance > largest) largest = distance;
    }
    scale = largest > 0 ? largest : 1;
}

}  // namespace

// The centres and scales of the map, and the precision of the conditioned
// data. Returns how far the data lie from their origin: the largest
// |centre| / scale of y and the explaining variables.
Real measure_conditioned_map(LpFinishWork& work, const LpSnapshot& s, const LadShape& shape)
{
    LpConditionedTask& c = work.conditioned;
    const int m = s.row_count;
    const int e = shape.coefficient_columns;
    Real values[MAX_LP_ROWS + 1] = {};
    for (int i = 1; i <= m; ++i) values[i] = shape.sign[i] * s.rhs[i];
    centre_and_scale(values, m, c.y_centre, c.y_scale);
    c.centre[0] = 0;
    c.scale[0] = 1;
    c.precision = 0;
    for (int pair = 1; 2 * pair < e; ++pair) {
        Real largest = 0;
        for (int i = 1; i <= m; ++i) {
            values[i] = shape.sign[i] * s.rows[i][2 * pair + 1];
            largest = larger(largest, std::fabs(values[i]));
        }
        centre_and_scale(values, m, c.centre[pair], c.scale[pair]);
        c.precision = larger(c.precision, (Real)(DATA_ROUNDING * largest / c.scale[pair]));
    }
    Real distance = (Real)(std::fabs(c.y_centre) / c.y_scale);
    for (int pair = 1; 2 * pair < e; ++pair) {
        distance = larger(distance, (Real)(std::fabs(c.centre[pair]) / c.scale[pair]));
    }
    return distance;
}

namespace {

// Builds the conditioned task of the LAD task s (its map measured) in the
// layout of s: the same columns, each row signed so that its right-hand side
// is not negative, and the starting basis of its deviation columns.
void build_conditioned_task(LpFinishWork& work, const LpSnapshot& s, const LadShape& shape,
                            LpTableau& ct, LpSnapshot& cs)
{
    LpConditionedTask& c = work.conditioned;
    const int m = s.row_count;
    const int n = s.column_count;
    const int e = shape.coefficient_columns;
    for (int i = 1; i <= m; ++i) {
        Real* a = c.start_rows[i];
        for (int j = 0; j < LP_ROW_STRIDE; ++j) a[j] = 0;
        const Wide y = ((Wide)shape.sign[i] * s.rhs[i] - c.y_centre) / c.y_scale;
        const Real sign = y < 0 ? -1.0 : 1.0;
        for (int pair = 0; 2 * pair < e; ++pair) {
            const Real x =
                pair == 0
                    ? 1.0
                    : (Real)(((Wide)shape.sign[i] * s.rows[i][2 * pair + 1] - c.centre[pair]) /
                             c.scale[pair]);
            a[2 * pair + 1] = x == 0 ? 0.0 : sign * x;
            a[2 * pair + 2] = x == 0 ? 0.0 : -sign * x;
        }
        a[e + i] = sign;
        a[e + m + i] = -sign;
        c.start_rhs[i] = (Real)(sign * y);
        c.start_basis[i] = sign > 0 ? e + i : e + m + i;
        c.start_row_refs[i] = a;
        c.row_refs[i] = c.rows[i];
    }
    for (int j = 0; j < LP_ROW_STRIDE; ++j) c.objective[j] = j >= 1 && j <= n && j > e ? -1.0 : 0.0;

    cs.rows = c.start_row_refs;
    cs.rhs = c.start_rhs;
    cs.basis = c.start_basis;
    cs.row_count = m;
    cs.column_count = n;
    cs.filled_rows = m;
    cs.filled_width = lp_row_width(n);

    ct.row_count = m;
    ct.column_count = n;
    ct.level_count = 1;
    ct.rows = c.row_refs;
    ct.rhs = c.rhs;
    ct.objective = c.objective;
    ct.criteria = c.criteria;
    ct.basis = c.basis;
    for (int i = 1; i <= m; ++i) ct.basis[i] = c.start_basis[i];
}

bool is_coefficient_column(int j, int e) { return j >= 1 && j <= e; }
int twin_of_coefficient_column(int j) { return j % 2 != 0 ? j + 1 : j - 1; }

// Turns every basic coefficient column of negative value into its twin (the
// row negated), so that the coefficients can move freely.
void free_coefficient_signs(LpFinishWork& work, LpTableau& t, int e)
{
    for (int k = 1; k <= work.m; ++k) {
        const int j = t.basis[k];
        if (!is_coefficient_column(j, e) || !(t.rhs[k] < 0)) continue;
        Real* row = t.rows[k];
        for (int col = 1; col <= work.n; ++col) row[col] = row[col] == 0 ? 0.0 : -row[col];
        t.rhs[k] = -t.rhs[k];
        const int twin = twin_of_coefficient_column(j);
        work.is_basic[j] = false;
        work.is_basic[twin] = true;
        t.basis[k] = twin;
    }
}

// At an optimum every coefficient pair left out of the basis has criteria of
// about 0; each enters, at no cost, in the direction some deviation limits,
// so that the basis passes through k + 1 observations. A pair that no
// deviation limits is a combination of the others (collinear) and stays out.
void enter_free_coefficients(LpFinishWork& work, LpTableau& t, int e, int& tableau_number)
{
    for (int j = 1; j < e; j += 2) {
        if (work.is_basic[j] || work.is_basic[j + 1]) continue;
        int best_row = 0;
        int best_column = 0;
        Real best_ratio = 0;
        for (int k = 1; k <= work.m; ++k) {
            if (is_coefficient_column(t.basis[k], e)) continue;
            const Real scaled = scaled_entry(work, t, k, j);
            if (!(std::fabs(scaled) > work.pivot_tolerance)) continue;
            const Real ratio = std::fmax(t.rhs[k], 0.0) / std::fabs(t.rows[k][j]);
            if (best_row == 0 || ratio < best_ratio) {
                best_row = k;
                best_column = scaled > 0 ? j : j + 1;
                best_ratio = ratio;
            }
        }
        if (best_row == 0) continue;
        // Moving in the direction of the row found, no other deviation may
        // pass zero first: take the smallest ratio among the rows limiting
        // that direction.
        for (int k = 1; k <= work.m; ++k) {
            if (is_coefficient_column(t.basis[k], e)) continue;
            if (!(scaled_entry(work, t, k, best_column) > work.pivot_tolerance)) continue;
            const Real ratio = std::fmax(t.rhs[k], 0.0) / t.rows[k][best_column];
            if (ratio < best_ratio) {
                best_row = k;
                best_ratio = ratio;
            }
        }
        finish_pivot(work, t, best_row, best_column);
        write_progress_line(work, t, tableau_number);
        free_coefficient_signs(work, t, e);
    }
}

// The final basis of t in the columns of the conditioned task (each
// coefficient by the half that makes its value positive), factorised with
// its fresh values. False when it is singular there.
bool factorise_in_conditioned_form(LpFinishWork& work, const LpTableau& t, const LpSnapshot& cs,
                                   int e, int* basis)
{
    for (int k = 1; k <= work.m; ++k) {
        const int j = t.basis[k];
        basis[k] = is_coefficient_column(j, e) && j % 2 == 0 ? j - 1 : j;
    }
    if (!factorise(work, cs, basis)) return false;
    compute_fresh_values(work, cs, work.conditioned.objective);
    bool turned = false;
    for (int k = 1; k <= work.m; ++k) {
        if (is_coefficient_column(basis[k], e) && work.x[k] < 0) {
            basis[k] = twin_of_coefficient_column(basis[k]);
            turned = true;
        }
    }
    if (!turned) return true;
    if (!factorise(work, cs, basis)) return false;
    compute_fresh_values(work, cs, work.conditioned.objective);
    return true;
}

// Pivots the conditioned task on from its tableau ct to a basis its fresh
// checks confirm optimal, with every coefficient pair that can enter in it.
// Pivots that lose their way (a basis the fresh checks cannot accept) go on
// once more from the task's starting basis.
bool reach_conditioned_optimum(LpFinishWork& work, LpTableau& ct, const LpSnapshot& cs, int e,
                               int& tableau_number)
{
    bool restarted = false;
    for (int round = 0; round < 3; ++round) {
        FinishEnd end = run_finish(work, ct, cs, tableau_number);
        if (end == FinishEnd::Lost && !restarted) {
            restarted = true;
            if (!refresh(work, ct, cs, cs.basis) || !fresh_feasible(work)) return false;
            end = run_finish(work, ct, cs, tableau_number);
        }
        if (end != FinishEnd::Optimal) return false;
        enter_free_coefficients(work, ct, e, tableau_number);
        if (!refresh(work, ct, cs, ct.basis)) return false;
        if (fresh_feasible(work) && fresh_optimal(work)) return true;
    }
    return false;
}

// Writes the fresh tableau of `basis` (the coefficient columns by the signs
// of the fit's coefficients b, b[0] the intercept, and the deviations by the
// sides of the fit) over t, its basic values from the fit (whole_final: how
// it is written). False when the basis is singular in s.
bool write_mapped_fit(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const LadShape& shape,
                      const int* basis, const Wide* b, bool whole_final)
{
    const int e = shape.coefficient_columns;
    const int m = s.row_count;
    survey_columns(work, s);
    work.whole_tableau = whole_final;
    if (!factorise(work, s, basis, true)) {
        // The basis is regular in the conditioned form: so it is here, below
        // the singularity test of the original task.
        work.singular_tolerance = 0;
        if (!factorise(work, s, basis, true)) return false;
    }
    compute_fresh_values(work, s, t.objective);

    // The basic values from the mapped fit: each coefficient's magnitude, and
    // each deviation's part of the residual y - a - sum b x of its row.
    for (int k = 1; k <= m; ++k) {
        const int j = basis[k];
        if (is_coefficient_column(j, e)) {
            work.x[k] = std::fabs(b[(j - 1) / 2]);
            continue;
        }
        const int row = j - e <= m ? j - e : j - e - m;
        const Real sign = shape.sign[row];
        Wide residual = (Wide)sign * s.rhs[row] - b[0];
        for (int pair = 1; 2 * pair < e; ++pair) {
            residual -= b[pair] * ((Wide)sign * s.rows[row][2 * pair + 1]);
        }
        Wide deviation = j - e <= m ? residual : -residual;
        // A deviation of the wrong sign is rounding of an observation on the fit.
        if (deviation < 0) deviation = 0;
        work.x[k] = deviation;
    }
    write_fresh_tableau(work, t, s, true);
    return true;
}

// The coefficients of the conditioned fit c_b (c_b[0] the intercept) in the
// units of the original task.
void map_coefficients_back(const LpConditionedTask& c, const Wide* c_b, int e, Wide* b)
{
    Wide a = c.y_centre + c.y_scale * c_b[0];
    for (int pair = 1; 2 * pair < e; ++pair) {
        b[pair] = c_b[pair] * c.y_scale / c.scale[pair];
        a -= b[pair] * c.centre[pair];
    }
    b[0] = a;
}

int coefficient_column(const Wide* b, int pair)
{
    return b[pair] < 0 ? 2 * pair + 2 : 2 * pair + 1;
}

// Maps the optimal basis of the conditioned tableau ct (its fresh values
// computed) back to the task s and writes its fresh tableau over t
// (whole_final: how it is written). False when the basis has no intercept or
// is singular in s.
bool map_back_conditioned_fit(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                              const LpTableau& ct, const LadShape& shape, bool whole_final)
{
    const int e = shape.coefficient_columns;
    const int m = s.row_count;
    Wide value[MAX_LP_COLUMNS / 2 + 1] = {};
    bool basic_pair[MAX_LP_COLUMNS / 2 + 1] = {};
    for (int k = 1; k <= m; ++k) {
        const int j = ct.basis[k];
        if (!is_coefficient_column(j, e)) continue;
        const int pair = (j - 1) / 2;
        basic_pair[pair] = true;
        value[pair] = j % 2 != 0 ? work.x[k] : -work.x[k];
    }
    if (!basic_pair[0]) return false;
    Wide b[MAX_LP_COLUMNS / 2 + 1] = {};
    map_coefficients_back(work.conditioned, value, e, b);

    // The same basis in the columns of s: each coefficient by the sign of its
    // value, the deviations as they are.
    int basis[MAX_LP_ROWS + 1];
    for (int k = 1; k <= m; ++k) {
        const int j = ct.basis[k];
        basis[k] = is_coefficient_column(j, e) ? coefficient_column(b, (j - 1) / 2) : j;
    }
    return write_mapped_fit(work, t, s, shape, basis, b, whole_final);
}

// Where the pivots on the conditioned task lose their way: the descent from
// fit to fit on the conditioned data, its fit mapped back to s and written
// over t. False when it finds no fit or its basis is singular in s.
bool descend_in_conditioned_form(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                 const LadShape& shape, int& tableau_number, bool whole_final)
{
    const LpConditionedTask& c = work.conditioned;
    LpDescentWork& d = work.descent;
    const int e = shape.coefficient_columns;
    const int m = s.row_count;
    d.m = m;
    d.p = e / 2;
    if (d.p > LP_MAX_COEFFICIENTS) return false;
    d.precision = c.precision;
    for (int i = 1; i <= m; ++i) {
        const Real sign = shape.sign[i];
        d.y[i] = ((Wide)sign * s.rhs[i] - c.y_centre) / c.y_scale;
        d.x[i][0] = 1;
        for (int pair = 1; pair < d.p; ++pair) {
            d.x[i][pair] = ((Wide)sign * s.rows[i][2 * pair + 1] - c.centre[pair]) / c.scale[pair];
        }
    }
    // A fit whose basis is singular in s rests on directions that are
    // rounding there: the descent goes again with columns that add less
    // than a coarser precision left out.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!descend_to_lad_fit(work, t, tableau_number)) return false;
        Wide b[MAX_LP_COLUMNS / 2 + 1] = {};
        map_coefficients_back(c, d.b, e, b);
        // Each observation off the fit by the deviation of its side; the
        // coefficients of the kept columns in the rows of the observations
        // the fit passes through.
        int basis[MAX_LP_ROWS + 1];
        for (int i = 1; i <= m; ++i) basis[i] = d.side[i] > 0 ? e + i : e + m + i;
        for (int q = 0; q < d.kept_count; ++q)
            basis[d.through[q]] = coefficient_column(b, d.kept_column[q]);
        if (write_mapped_fit(work, t, s, shape, basis, b, whole_final)) return true;
        d.precision = std::fmax(d.precision * 1e4, (Real)1e-12);
    }
    return false;
}

// The body of finish_in_conditioned_form (whole_final: how the final
// tableau of s is written).
ConditionedEnd solve_conditioned(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                 LpTableau& ct, const LpSnapshot& cs, const LadShape& shape,
                                 int& tableau_number, bool trust_final_basis, bool whole_final)
{
    const int e = shape.coefficient_columns;
    int start[MAX_LP_ROWS + 1];
    bool started = false;
    if (factorise_in_conditioned_form(work, t, cs, e, start)) {
        if (fresh_feasible(work)) {
            if (fresh_optimal(work)) {
                survey_columns(work, s);
                return ConditionedEnd::Confirmed;
            }
            write_fresh_tableau(work, ct, cs, false);
            started = true;
        }
    } else if (trust_final_basis) {
        // Singular within the precision of the centred data: the basis
        // rests on directions below it (collinear variables told apart only
        // by their origins). The checks of the original task decide.
        survey_columns(work, s);
        return ConditionedEnd::Confirmed;
    }
    const bool solved = (started || (refresh(work, ct, cs, cs.basis) && fresh_feasible(work))) &&
                        reach_conditioned_optimum(work, ct, cs, e, tableau_number) &&
                        map_back_conditioned_fit(work, t, s, ct, shape, whole_final);
    if (solved) return ConditionedEnd::Solved;
    // The pivots lost their way in rounding: the fit is found by descent.
    if (!descend_in_conditioned_form(work, t, s, shape, tableau_number, whole_final)) {
        return ConditionedEnd::Failed;
    }
    return ConditionedEnd::Solved;
}

}  // namespace

// Checks the final basis of the LAD task s in the task's conditioned form,
// where rounding cannot hide an improving column. When it is optimal there,
// t stays as it is. Otherwise the conditioned task is solved, from that basis
// when it is feasible there and else from the start, and the tableau of its
// optimal basis, mapped to the columns of s, is written over t. On failure t
// is unchanged. trust_final_basis: the checks of the original task accepted
// the basis.
ConditionedEnd finish_in_conditioned_form(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                          int& tableau_number, bool trust_final_basis)
{
    LadShape shape;
    if (!lad_layout(t, s, shape)) return ConditionedEnd::NotLad;
    // Data near their origin make the original task as well-conditioned as
    // its conditioned form: a basis its checks accepted stands. (Where the
    // data are plainly near, that is so whether or not the task is a LAD
    // task, so its entries need not be tested.)
    if (trust_final_basis && plainly_near_origin(s, shape)) return ConditionedEnd::Confirmed;
    if (!lad_shape(t, s, shape)) return ConditionedEnd::NotLad;
    work.m = t.row_count;
    work.n = t.column_count;
    if (measure_conditioned_map(work, s, shape) <= NEAR_ORIGIN && trust_final_basis) {
        return ConditionedEnd::Confirmed;
    }
    LpTableau ct;
    LpSnapshot cs;
    build_conditioned_task(work, s, shape, ct, cs);
    use_conditioned_task(work, cs);
    // The conditioned tableaux are worked on whole.
    const bool whole_tableau = work.whole_tableau;
    work.whole_tableau = true;
    work.relative_leaving = true;
    const ConditionedEnd end = solve_conditioned(work, t, s, ct, cs, shape, tableau_number,
                                                 trust_final_basis, whole_tableau);
    work.relative_leaving = false;
    work.whole_tableau = whole_tableau;
    return end;
}
