// The ranges of the estimates over all the best fits.
//
// A LAD fit is often not the only one: with ties, an even number of
// observations around a median or integer data, a whole face of coefficient
// vectors reaches the same least sum of absolute residuals, and the simplex
// stops at one corner of it. The optimal tableau tells which: a deviation
// column whose criterion is zero may enter at no cost, so its observation
// may leave the fit to that column's side; one whose criterion is negative
// may not. By complementary slackness with the duals of that tableau, the
// fits with the least sum are exactly the coefficient vectors whose
// residuals keep to those sides:
//
//   r(i) = 0   for an observation on the fit with no such column,
//   r(i) >= 0  where the positive deviation is basic or may enter,
//   r(i) <= 0  where the negative deviation is basic or may enter,
//
// with every coefficient free. A small simplex of its own walks from corner
// to corner of that polyhedron, maximising and minimising each estimate in
// turn; the extreme values are reached at corners, or the polyhedron is
// unbounded in a direction the data cannot tell (collinear variables). It
// works in extended precision on the data centred and scaled, so that its
// tolerances are shares of the spread of the data, and decides "unique" by
// the ranges it finds: a degenerate tableau whose face is a single point,
// or ranges as narrow as rounding, leave the fit unique. Every corner it
// ends at must reach the least sum again, or nothing is claimed.
//
// The screen before it costs one pass over the basis: where every
// observation on the fit has only deviation columns of criterion well below
// zero and every coefficient has a basic column, the fit is unique. Its
// tolerances follow the precision of the data: values far from their origin
// for their spread keep fewer of its digits.

#include "lad/results/fit_ranges.h"

#include <cmath>
#include <limits>

#include "lad/lad.h"

namespace {

// A direction's gain in the objective above this share of the sizes of the
// two is an improvement; a constraint's rate along a direction below this
// share of their sizes does not limit it.
constexpr FaceReal GAIN_TOLERANCE = 1e-13L;
constexpr FaceReal RATE_TOLERANCE = 1e-13L;
// A slack within this share of its terms, or within ten times the data's
// precision, is rounding: the observation is on the fit, and a direction
// that leaves its side is blocked at once.
constexpr FaceReal ZERO_SLACK_SHARE = 1e-14L;
// The rounding of a stored value, 2^-52 of it.
constexpr FaceReal VALUE_ROUNDING = 2.220446049250313e-16L;
// A step below this is degenerate; after this many in a row the lowest
// index chooses (Bland's rule), which cannot cycle.
constexpr FaceReal DEGENERATE_STEP = 1e-15L;
constexpr int DEGENERATE_RUN_LIMIT = 8;
// An elimination pivot below this share of the largest entry of the
// constraints is singular.
constexpr FaceReal SINGULAR_SHARE = 1e-14L;
// Pivots between two fresh inversions, and per search at most (per row and
// coefficient).
constexpr int REFRESH_INTERVAL = 50;
constexpr int PIVOTS_PER_SIZE = 50;

constexpr Real UNBOUNDED_END = std::numeric_limits<Real>::infinity();

// ---- the screen ----------------------------------------------------------------------

// Whether the optimal tableau leaves room for another fit: a coefficient
// with no basic column, or an observation on the fit with a deviation
// column that may enter at no cost.
bool face_possible(const LpTableau& t, int k, bool* basic)
{
    const int m = t.row_count;
    const int e = 2 * k + 2;
    for (int j = 1; j <= t.column_count; ++j) basic[j] = false;
    for (int i = 1; i <= m; ++i) basic[t.basis[i]] = true;
    for (int j = 0; j <= k; ++j) {
        if (!basic[2 * j + 1] && !basic[2 * j + 2]) return true;
    }
    for (int r = 1; r <= m; ++r) {
        if (basic[e + r] || basic[e + m + r]) continue;
        if (t.criteria[e + r] > -FACE_SCREEN_TOLERANCE) return true;
        if (t.criteria[e + m + r] > -FACE_SCREEN_TOLERANCE) return true;
    }
    return false;
}

// ---- the face ------------------------------------------------------------------------

FaceReal centred(const FitRangeWork& w, int j, Real value)
{
    return (static_cast<FaceReal>(value) - w.centre[j]) / w.scale[j];
}

// The centre (the mean) and the scale (the largest distance from it, 1 for
// a constant) of the complete values of a variable; raises the precision to
// the rounding of its largest value in units of its scale.
void measure(const Real* values, const ModelSpec& model, int count, FaceReal& centre,
             FaceReal& scale, Real& precision)
{
    FaceReal sum = 0;
    int n = 0;
    for (int i = 1; i <= count; ++i) {
        if (model.incomplete[i] != 0) continue;
        sum += values[i];
        ++n;
    }
    centre = n > 0 ? sum / n : 0;
    scale = 0;
    FaceReal largest = 0;
    for (int i = 1; i <= count; ++i) {
        if (model.incomplete[i] != 0) continue;
        scale = std::fmax(scale, std::fabs(values[i] - centre));
        largest = std::fmax(largest, std::fabs(FaceReal{values[i]}));
    }
    if (!(scale > 0)) {
        scale = 1;
        return;
    }
    precision = std::fmax(precision, static_cast<Real>(VALUE_ROUNDING * largest / scale));
}

// The tolerances of the task, from the precision of its data.
void set_tolerances(FitRangeWork& w)
{
    const Real raised = FACE_PRECISION_MULTIPLE * w.precision;
    w.criterion_tolerance =
        std::fmin(std::fmax(FACE_CRITERION_TOLERANCE, raised), FACE_SCREEN_TOLERANCE);
    w.range_share = std::fmax(FIT_RANGE_SHARE, raised);
    w.sum_share = std::fmax(FACE_SUM_SHARE, raised);
    w.slack_share = std::fmax(static_cast<Real>(ZERO_SLACK_SHARE), 10 * w.precision);
    // A rate, a gain or a pivot at the data's precision is rounding: the data
    // cannot tell such a direction from none.
    w.rate_tolerance = std::fmax(static_cast<Real>(RATE_TOLERANCE), raised);
    w.gain_tolerance = std::fmax(static_cast<Real>(GAIN_TOLERANCE), raised);
    w.singular_share = std::fmax(static_cast<Real>(SINGULAR_SHARE), raised);
}

// The data centred and scaled, and the side of the fit each observation may take.
void load_face(const DataMatrix& data, const LadWork& work, const bool* basic, FitRangeWork& w)
{
    const ModelSpec& model = work.model;
    const LpTableau& t = work.tableau;
    const int k = model.explaining_count;
    const int e = 2 * k + 2;
    w.m = t.row_count;
    w.p = k + 1;
    w.centre[0] = 0;
    w.scale[0] = 1;
    w.precision = 0;
    for (int j = 1; j <= k; ++j) {
        measure(data_column(data, model.used_variables[j]), model, data.observation_count,
                w.centre[j], w.scale[j], w.precision);
    }
    const Real* y = data_column(data, model.used_variables[k + 1]);
    measure(y, model, data.observation_count, w.y_centre, w.y_scale, w.precision);
    set_tolerances(w);

    int r = 0;
    for (int i = 1; i <= data.observation_count && r < w.m; ++i) {
        if (model.incomplete[i] != 0) continue;
        ++r;
        w.x[r][0] = 1;
        for (int j = 1; j <= k; ++j) {
            w.x[r][j] = centred(w, j, data_value(data, model.used_variables[j], i));
        }
        w.y[r] = (static_cast<FaceReal>(y[i]) - w.y_centre) / w.y_scale;
        FaceReal size = 0;
        for (int j = 0; j <= k; ++j) size += w.x[r][j] * w.x[r][j];
        w.row_size[r] = std::sqrt(size);
        const int positive = e + r;
        const int negative = e + w.m + r;
        if (basic[positive] || t.criteria[positive] > -w.criterion_tolerance) {
            w.side[r] = 1;
        } else if (basic[negative] || t.criteria[negative] > -w.criterion_tolerance) {
            w.side[r] = -1;
        } else {
            w.side[r] = 0;
        }
        w.in_active[r] = false;
    }
}

// The intercept as a function of the scaled coefficients: intercept =
// y_scale * (g . b) + y_centre.
void intercept_objective(const FitRangeWork& w, FaceReal* g)
{
    g[0] = 1;
    for (int j = 1; j < w.p; ++j) g[j] = -w.centre[j] / w.scale[j];
}

FaceReal dot(const FaceReal* a, const FaceReal* b, int p)
{
    FaceReal sum = 0;
    for (int j = 0; j < p; ++j) sum += a[j] * b[j];
    return sum;
}

FaceReal norm(const FaceReal* a, int p) { return std::sqrt(dot(a, a, p)); }

// A slack that rounding has taken below 0, or not far above it, is 0.
FaceReal clean_slack(const FitRangeWork& w, FaceReal value, FaceReal terms)
{
    return value > w.slack_share * terms ? value : 0;
}

// The constraint of observation r, on the side it may take: row . b <= rhs.
void observation_constraint(const FitRangeWork& w, int r, FaceReal* row, FaceReal& rhs)
{
    const FaceReal sign = w.side[r] < 0 ? -1 : 1;
    for (int j = 0; j < w.p; ++j) row[j] = sign * w.x[r][j];
    rhs = sign * w.y[r];
}

// The constraints of the corner the simplex reached: its observations on
// the fit, and as many scaled coefficients held at their values as the
// coefficients without a basic column. Which coefficients are held does not
// matter, as either may be left either way: those the observations' rows
// leave free, found by elimination, so that the constraints are regular
// and well scaled.
bool start_corner(const LadWork& work, const bool* basic, FitRangeWork& w)
{
    const LadResult& result = work.result;
    const int k = w.p - 1;
    const int e = 2 * k + 2;
    int count = 0;
    for (int r = 1; r <= w.m; ++r) {
        if (basic[e + r] || basic[e + w.m + r]) continue;
        if (count == w.p) return false;
        observation_constraint(w, r, w.row[count], w.rhs[count]);
        w.in_active[r] = true;
        w.active[count++] = r;
    }

    // The columns the observations' rows do not cover, by elimination with
    // the largest entry of each row as its pivot.
    FaceReal rows[MAX_VARIABLES][MAX_VARIABLES];
    bool covered[MAX_VARIABLES] = {};
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < w.p; ++j) rows[i][j] = w.row[i][j];
    }
    for (int i = 0; i < count; ++i) {
        int pivot = -1;
        for (int j = 0; j < w.p; ++j) {
            if (!covered[j] && (pivot < 0 || std::fabs(rows[i][j]) > std::fabs(rows[i][pivot]))) {
                pivot = j;
            }
        }
        if (pivot < 0 || rows[i][pivot] == 0) return false;
        covered[pivot] = true;
        for (int l = i + 1; l < count; ++l) {
            const FaceReal f = rows[l][pivot] / rows[i][pivot];
            for (int j = 0; j < w.p; ++j) rows[l][j] -= f * rows[i][j];
        }
    }

    // The reported estimates in the scaled coordinates.
    FaceReal b[MAX_VARIABLES];
    FaceReal shifted = result.intercept - w.y_centre;
    for (int j = 1; j <= k; ++j) {
        b[j] = result.coefficients[j] * w.scale[j] / w.y_scale;
        shifted += static_cast<FaceReal>(result.coefficients[j]) * w.centre[j];
    }
    b[0] = shifted / w.y_scale;
    for (int j = 0; j < w.p; ++j) {
        if (covered[j]) continue;
        if (count == w.p) return false;
        for (int q = 0; q < w.p; ++q) w.row[count][q] = q == j ? 1 : 0;
        w.rhs[count] = b[j];
        w.active[count++] = -(j + 1);
    }
    return count == w.p;
}

// The size of the terms of observation r's slack at the corner.
FaceReal slack_terms_at(const FitRangeWork& w, int r)
{
    FaceReal terms = std::fabs(w.y[r]);
    for (int j = 0; j < w.p; ++j) terms += std::fabs(w.x[r][j] * w.point[j]);
    return terms;
}

// The corner the active constraints hold, from their inverse, and the
// slacks of the other observations there.
void corner_from_constraints(FitRangeWork& w)
{
    for (int j = 0; j < w.p; ++j) w.point[j] = 0;
    for (int q = 0; q < w.p; ++q) {
        for (int j = 0; j < w.p; ++j) w.point[j] += w.direction[q][j] * w.rhs[q];
    }
    for (int r = 1; r <= w.m; ++r) {
        if (w.in_active[r] || w.side[r] == 0) continue;
        w.slack_terms[r] = slack_terms_at(w, r);
        const FaceReal slack = w.side[r] * (w.y[r] - dot(w.x[r], w.point, w.p));
        w.slack[r] = clean_slack(w, slack, w.slack_terms[r]);
    }
}

// Whether a constraint of the corner may be left: a held coefficient, or an
// observation with a side it may take.
bool face_may_move(const FitRangeWork& w)
{
    for (int q = 0; q < w.p; ++q) {
        if (w.active[q] < 0 || w.side[w.active[q]] != 0) return true;
    }
    return false;
}

// The inverse of the active rows by Gauss-Jordan elimination with partial
// pivoting, and the corner they hold; false when they are singular.
bool refresh_corner(FitRangeWork& w)
{
    const int p = w.p;
    FaceReal a[MAX_VARIABLES][2 * MAX_VARIABLES];
    FaceReal largest = 0;
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < p; ++j) {
            a[i][j] = w.row[i][j];
            a[i][p + j] = i == j ? 1 : 0;
            largest = std::fmax(largest, std::fabs(a[i][j]));
        }
    }
    for (int c = 0; c < p; ++c) {
        int pivot = c;
        for (int i = c + 1; i < p; ++i) {
            if (std::fabs(a[i][c]) > std::fabs(a[pivot][c])) pivot = i;
        }
        if (!(std::fabs(a[pivot][c]) > w.singular_share * largest)) return false;
        if (pivot != c) {
            for (int j = 0; j < 2 * p; ++j) std::swap(a[c][j], a[pivot][j]);
        }
        const FaceReal divisor = a[c][c];
        for (int j = 0; j < 2 * p; ++j) a[c][j] /= divisor;
        for (int i = 0; i < p; ++i) {
            const FaceReal f = a[i][c];
            if (i == c || f == 0) continue;
            for (int j = 0; j < 2 * p; ++j) a[i][j] -= f * a[c][j];
        }
    }
    // a holds rows^-1 in its right half; each of its columns is stored whole.
    for (int q = 0; q < p; ++q) {
        for (int j = 0; j < p; ++j) w.direction[q][j] = a[j][p + q];
    }
    corner_from_constraints(w);
    return true;
}

// The sum of absolute residuals of the corner (scaled), and the terms it is made of.
FaceReal sum_at(const FitRangeWork& w, FaceReal* terms)
{
    FaceReal sum = 0;
    FaceReal size = 0;
    for (int r = 1; r <= w.m; ++r) {
        FaceReal fitted = 0;
        for (int j = 0; j < w.p; ++j) {
            fitted += w.x[r][j] * w.point[j];
            size += std::fabs(w.x[r][j] * w.point[j]);
        }
        sum += std::fabs(w.y[r] - fitted);
        size += std::fabs(w.y[r]);
    }
    if (terms != nullptr) *terms = size;
    return sum;
}

// Observation r replaces the constraint in slot q: the inverse is updated
// by the exchange of one row.
void exchange(FitRangeWork& w, int q, int r)
{
    const int p = w.p;
    FaceReal a[MAX_VARIABLES];
    FaceReal rhs = 0;
    observation_constraint(w, r, a, rhs);
    FaceReal u[MAX_VARIABLES];
    for (int l = 0; l < p; ++l) u[l] = dot(a, w.direction[l], p);
    const FaceReal alpha = u[q];
    for (int j = 0; j < p; ++j) w.direction[q][j] /= alpha;
    for (int l = 0; l < p; ++l) {
        if (l == q || u[l] == 0) continue;
        for (int j = 0; j < p; ++j) w.direction[l][j] -= w.direction[q][j] * u[l];
    }
    const int left = w.active[q];
    if (left > 0) w.in_active[left] = false;
    w.in_active[r] = true;
    w.active[q] = r;
    for (int j = 0; j < p; ++j) w.row[q][j] = a[j];
    w.rhs[q] = rhs;
}

enum class FaceEnd { Optimal, Unbounded, Failed };

// The constraint to leave for the objective c: its slot and the direction
// (+1 or -1 times its direction), or -1 when the corner is optimal.
int leaving_slot(const FitRangeWork& w, const FaceReal* c, bool lowest_index, FaceReal& direction)
{
    const FaceReal c_size = norm(c, w.p);
    int slot = -1;
    FaceReal best = 0;
    int best_index = 0;
    for (int q = 0; q < w.p; ++q) {
        const int item = w.active[q];
        if (item > 0 && w.side[item] == 0) continue;  // on the fit in every best fit
        const FaceReal along = dot(c, w.direction[q], w.p);
        const FaceReal size = norm(w.direction[q], w.p);
        // An observation leaves its constraint to the side of a positive
        // slack (against its direction); a held coefficient either way.
        const FaceReal sign = item > 0 ? -1 : (along > 0 ? 1 : -1);
        const FaceReal gain = sign * along;
        if (!(gain > w.gain_tolerance * c_size * size)) continue;
        const int index = item > 0 ? item : w.m - item;
        const bool better = lowest_index ? (slot < 0 || index < best_index) : gain / size > best;
        if (!better) continue;
        slot = q;
        best = gain / size;
        best_index = index;
        direction = sign;
    }
    return slot;
}

// Maximises c . b over the face from the current corner.
FaceEnd maximise(FitRangeWork& w, const FaceReal* c)
{
    const int limit = PIVOTS_PER_SIZE * (w.m + w.p);
    int degenerate_run = 0;
    for (int pivot = 0; pivot < limit; ++pivot) {
        FaceReal sign = 1;
        const int q = leaving_slot(w, c, degenerate_run >= DEGENERATE_RUN_LIMIT, sign);
        if (q < 0) return FaceEnd::Optimal;
        FaceReal d[MAX_VARIABLES];
        for (int j = 0; j < w.p; ++j) d[j] = sign * w.direction[q][j];
        const FaceReal d_size = norm(d, w.p);
        // The ratio test; ties go to the lowest observation.
        int enter = 0;
        FaceReal step = 0;
        for (int r = 1; r <= w.m; ++r) {
            if (w.in_active[r] || w.side[r] == 0) continue;
            const FaceReal rate = w.side[r] * dot(w.x[r], d, w.p);
            w.rate[r] = rate;
            if (!(rate > w.rate_tolerance * w.row_size[r] * d_size)) continue;
            // slack / rate < step, without a division for every row.
            if (enter == 0 || w.slack[r] < step * rate) {
                enter = r;
                step = w.slack[r] / rate;
            }
        }
        if (enter == 0) return FaceEnd::Unbounded;
        degenerate_run = step * d_size > DEGENERATE_STEP ? 0 : degenerate_run + 1;
        for (int j = 0; j < w.p; ++j) w.point[j] += step * d[j];
        for (int r = 1; r <= w.m; ++r) {
            if (w.in_active[r] || w.side[r] == 0) continue;
            w.slack[r] = clean_slack(w, w.slack[r] - step * w.rate[r], w.slack_terms[r]);
        }
        // An observation that leaves the corner's constraints moves off the
        // fit by the step (its constraint's rate along the direction is -1).
        const int left = w.active[q];
        exchange(w, q, enter);
        if (left > 0) {
            w.slack[left] = step;
            w.slack_terms[left] = slack_terms_at(w, left);
        }
        ++w.pivots;
        if (w.pivots % REFRESH_INTERVAL == 0 && !refresh_corner(w)) return FaceEnd::Failed;
    }
    return FaceEnd::Failed;
}

// The smallest and largest value of c . b over the face; false when a
// search fails or ends at a corner that does not reach the least sum.
bool extremes(FitRangeWork& w, const FaceReal* c, FaceReal& low, FaceReal& high)
{
    FaceReal negated[MAX_VARIABLES];
    for (int j = 0; j < w.p; ++j) negated[j] = -c[j];
    for (int turn = 0; turn < 2; ++turn) {
        const FaceEnd end = maximise(w, turn == 0 ? c : negated);
        if (end == FaceEnd::Failed) return false;
        // The corner afresh from its constraints, not as the steps added up.
        corner_from_constraints(w);
        FaceReal value = dot(c, w.point, w.p);
        if (end == FaceEnd::Unbounded) {
            value = turn == 0 ? UNBOUNDED_END : -UNBOUNDED_END;
        } else if (!(std::fabs(sum_at(w, nullptr) - w.corner_sum) <= w.sum_share * w.sum_terms)) {
            return false;
        }
        (turn == 0 ? high : low) = value;
    }
    return true;
}

bool is_point(const FitRangeWork& w, FaceReal low, FaceReal high, FaceReal scale)
{
    return high - low <= w.range_share * scale;
}

// The range of an estimate in the data's units, `rounding` the width below
// which a difference is rounding: a range that narrow is the estimate
// reported, an end that close to it or to 0 is that value.
void set_range(Real estimate, FaceReal low, FaceReal high, FaceReal rounding, Real& range_low,
               Real& range_high)
{
    if (high - low <= rounding) {
        range_low = range_high = estimate;
        return;
    }
    for (FaceReal* end : {&low, &high}) {
        if (std::fabs(*end - estimate) <= rounding) {
            *end = estimate;
        } else if (std::fabs(*end) <= rounding) {
            *end = 0;
        }
    }
    range_low = static_cast<Real>(low);
    range_high = static_cast<Real>(high);
}

// The ranges of the estimates in the data's units; false when the face is
// a single point or the search cannot be trusted.
bool search_face(FitRangeWork& w, LadResult& result)
{
    const int p = w.p;
    FaceReal low[MAX_VARIABLES];
    FaceReal high[MAX_VARIABLES];
    bool unique = true;
    for (int j = 0; j < p; ++j) {
        FaceReal c[MAX_VARIABLES] = {};
        c[j] = 1;
        if (!extremes(w, c, low[j], high[j])) return false;
        unique = unique && is_point(w, low[j], high[j], 1);
    }
    if (unique) return false;

    // The intercept at the origin of the data, not at their centre.
    FaceReal g[MAX_VARIABLES];
    intercept_objective(w, g);
    FaceReal g_low = 0;
    FaceReal g_high = 0;
    if (!extremes(w, g, g_low, g_high)) return false;
    FaceReal g_scale = 0;
    for (int j = 0; j < p; ++j) g_scale += std::fabs(g[j]);
    set_range(result.intercept, w.y_scale * g_low + w.y_centre, w.y_scale * g_high + w.y_centre,
              w.range_share * w.y_scale * g_scale, result.range_low[0], result.range_high[0]);
    for (int j = 1; j < p; ++j) {
        const FaceReal unit = w.y_scale / w.scale[j];
        set_range(result.coefficients[j], unit * low[j], unit * high[j], w.range_share * unit,
                  result.range_low[j], result.range_high[j]);
    }
    return true;
}

}  // namespace

void compute_fit_ranges(const DataMatrix& data, LadWork& work)
{
    LadResult& result = work.result;
    const int k = work.model.explaining_count;
    result.fit_unique = true;
    for (int j = 0; j <= MAX_VARIABLES; ++j) result.range_low[j] = result.range_high[j] = 0;
    result.range_low[0] = result.range_high[0] = result.intercept;
    for (int j = 1; j <= k && j <= MAX_VARIABLES; ++j) {
        result.range_low[j] = result.range_high[j] = result.coefficients[j];
    }
    if (work.ranges == nullptr) return;
    FitRangeWork& w = *work.ranges;
    w.searched = false;
    w.pivots = 0;
    const LpTableau& t = work.tableau;
    if (k < 1 || k + 1 > MAX_VARIABLES || t.level_count != 1 || t.row_count < 1 ||
        t.row_count > MAX_LP_ROWS || t.column_count != 2 * k + 2 + 2 * t.row_count) {
        return;
    }
    bool basic[MAX_LP_COLUMNS + 1];
    if (!face_possible(t, k, basic)) return;

    w.searched = true;
    load_face(data, work, basic, w);
    if (!start_corner(work, basic, w) || !face_may_move(w) || !refresh_corner(w)) return;
    w.corner_sum = sum_at(w, &w.sum_terms);
    if (!search_face(w, result)) {
        // Nothing claimed: the reported estimates are their own ranges.
        result.range_low[0] = result.range_high[0] = result.intercept;
        for (int j = 1; j <= k; ++j) {
            result.range_low[j] = result.range_high[j] = result.coefficients[j];
        }
        return;
    }
    // The corner reported lies in every range, whatever the rounding of either.
    for (int j = 0; j <= k; ++j) {
        const Real estimate = j == 0 ? result.intercept : result.coefficients[j];
        if (estimate < result.range_low[j]) result.range_low[j] = estimate;
        if (estimate > result.range_high[j]) result.range_high[j] = estimate;
    }
    result.fit_unique = false;
}
