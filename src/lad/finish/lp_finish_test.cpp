// The check of the final basis and the finish: tableaux the main loop gets
// right are left alone bit for bit, tableaux it leaves short of the optimum
// (hidden improving columns, a cycle, a false "unbounded", a basis made
// infeasible or singular) are taken on to the true optimum, and on real data
// the regression reaches the minimum and the figures of the exact fit
// computed in R (tests/data/finish, written by scripts/r/finish_reference.R).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_input.h"
#include "data/data_test_support.h"
#include "lad/lad_test_support.h"
#include "lad/lad.h"
#include "lad/finish/lp_finish.h"
#include "lad/finish/lp_finish_parts.h"
#include "platform/console.h"

namespace {

// Ends in a slash, so case and data file names are appended directly. KOVRAMEL_SOURCE_DIR must be
// a string literal set by the build; the tests read the source tree, whatever directory they run
// in.
const std::string FINISH_DATA = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/finish/";

// ---- options ------------------------------------------------------------------------

LpOptions finish_options(bool finish)
{
    // Sets just the finish switch. The other options keep their defaults; a test that needs an
    // observer or a display mode sets it on the returned copy.
    LpOptions options;
    options.finish = finish;
    return options;
}

// A reference into the engine's own work area, not a copy: a later solve or check in the same
// engine shows through it. run_regression therefore copies the outcome and the extra pivots into
// its result.
const LpFinishReport& finish_report(lad_test::Engine& st)
{
    return st.work.lad.finish->work.report;
}

// ---- data sets -------------------------------------------------------------------------

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold for non-ASCII letters.
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

// Splits at any run of white space, so a blank line gives an empty list and callers must test for
// that before they look at the first word.
std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Reads a data file of the program's format (names row, observations with
// "#" for missing, "&" continuation, "!" comments, END) into the matrix.
bool load_data_file(const std::string& path, DataMatrix& data)
{
    // Works in two passes: the lines are first joined into logical rows, then row 0 is read as the
    // names and the rest as observations. On failure the matrix may be partly filled, but the
    // observation count is not set.
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> rows;
    std::string line;
    // Collects the parts of a continued row until a line without "&" completes it.
    std::string pending;
    while (std::getline(in, line)) {
        // The comment is cut off before the trailing blanks are trimmed. In the other order a line
        // such as "1 2 & ! note" would keep a blank after its "&" and would not be seen as
        // continued.
        std::size_t bang = line.find('!');
        if (bang != std::string::npos) line.erase(bang);
        while (!line.empty() && (unsigned char)line.back() <= ' ') line.pop_back();
        if (line.empty()) continue;
        // The "&" is replaced by a blank so that the words on both sides stay apart: "1 2&"
        // followed by "3" becomes "1 2 3", not "1 23".
        if (line.back() == '&') {
            line.pop_back();
            pending += line + " ";
            continue;
        }
        rows.push_back(pending + line);
        pending.clear();
    }
    if (rows.empty()) return false;
    // Names are stored in upper case, which is what lets variable_number find them whatever case
    // the caller uses. Variables count from 1, words from 0.
    std::vector<std::string> names = words_of(rows[0]);
    data.variable_count = (int)names.size();
    for (int v = 1; v <= data.variable_count; ++v) data.names[v] = upper(names[v - 1]);
    int count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string> items = words_of(rows[r]);
        // END counts as the end mark when it stands alone in its row; whatever follows it is
        // ignored. A file without END is read to its last row.
        if (items.size() == 1 && upper(items[0]) == "END") break;
        // Each observation needs exactly one item per variable. The capacity is tested before the
        // count goes up, so the matrix is never written past MAX_OBSERVATIONS.
        if ((int)items.size() != data.variable_count || count == MAX_OBSERVATIONS) return false;
        ++count;
        for (int v = 1; v <= data.variable_count; ++v) {
            const std::string& item = items[v - 1];
            // The missing flag is written for present values too, so a flag left from earlier data
            // cannot survive. The value of a missing item is left as it was and must not be read.
            data_missing(data, v, count) = item == "#";
            if (item != "#" && !parse_real(item, data_value(data, v, count))) return false;
        }
    }
    data.observation_count = count;
    return true;
}

// Gives the number from 1, or 0 when no variable has the name. Just the wanted name is put in
// upper case, because the loader has already done so for the stored ones.
int variable_number(const DataMatrix& data, const std::string& name)
{
    for (int v = 1; v <= data.variable_count; ++v) {
        if (data.names[v] == upper(name)) return v;
    }
    return 0;
}

// The figures of the exact fit written by the R script.
struct Expected {
    std::string case_name;
    std::string data_file;
    std::string dependent;
    std::vector<std::string> explaining;
    int observations = 0;
    double objective = 0;
    bool unique = false;
    std::vector<double> coefficients;  // intercept first
    std::vector<int> passes_through;   // observation numbers
    // When false, the residual scale and the three lists below it are not compared.
    bool std_errors_available = false;
    double residual_scale = 0;
    std::vector<double> std_errors;  // intercept first
    std::vector<double> t_values;
    std::vector<double> probabilities;
};

// Skips word 0, the keyword of the line. strtod turns a word that is no number into 0 without an
// error.
std::vector<double> numbers_after(const std::vector<std::string>& words)
{
    std::vector<double> v;
    for (std::size_t i = 1; i < words.size(); ++i)
        v.push_back(std::strtod(words[i].c_str(), nullptr));
    return v;
}

// Reads lines of the form "keyword values". Unknown keywords are passed over; a keyword without
// its value makes at() throw, which fails the test at once. A file that names no data file or no
// coefficients counts as unreadable.
bool read_expected(const std::string& case_name, Expected& e)
{
    std::ifstream in(FINISH_DATA + case_name + ".expected");
    if (!in) return false;
    e.case_name = case_name;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> w = words_of(line);
        // w[0][0] can be read because words_of never gives an empty word; the test for an empty
        // list has to come first.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& key = w[0];
        if (key == "data")
            e.data_file = w.at(1);
        else if (key == "model") {
            // The dependent variable comes first in the line and the explaining ones follow in the
            // order of the coefficients. "model Y A B" gives dependent Y and explaining A, B.
            e.dependent = w.at(1);
            e.explaining.assign(w.begin() + 2, w.end());
        } else if (key == "observations")
            e.observations = std::stoi(w.at(1));
        else if (key == "objective")
            e.objective = numbers_after(w).at(0);
        else if (key == "unique")
            e.unique = w.at(1) == "1";
        else if (key == "coefficients")
            e.coefficients = numbers_after(w);
        else if (key == "passes_through") {
            // The observation numbers go through double and are cut back to int, which is exact
            // for whole numbers of this size.
            for (double d : numbers_after(w)) e.passes_through.push_back((int)d);
        } else if (key == "std_errors_available")
            e.std_errors_available = w.at(1) == "1";
        else if (key == "residual_scale")
            e.residual_scale = numbers_after(w).at(0);
        else if (key == "std_errors")
            e.std_errors = numbers_after(w);
        else if (key == "t_values")
            e.t_values = numbers_after(w);
        else if (key == "probabilities")
            e.probabilities = numbers_after(w);
    }
    return !e.data_file.empty() && !e.coefficients.empty();
}

// ---- one regression ------------------------------------------------------------------------

struct Regression {
    LpStatus status = LpStatus::LevelFailure;  // until a solve sets it
    int pivots = 0;
    // Holds the outcome as copied from the engine's report after the solve; it stays NotRun when
    // the task could not be built.
    LpFinishOutcome outcome = LpFinishOutcome::NotRun;
    int extra_pivots = 0;
    Real objective = 0;
    Real lp_inaccuracy = 0;
    std::vector<Real> coefficients;  // intercept first
    std::vector<Real> residuals;     // by observation number (index 0 unused)
    bool std_errors_available = false;
    Real residual_scale = 0;
    std::vector<Real> std_errors;  // intercept first
    std::vector<Real> t_values;
    std::vector<Real> probabilities;
};

bool set_model(lad_test::Engine& st, const std::string& dependent,
               const std::vector<std::string>& explaining)
{
    // Fills used_variables with the explaining variables in 1..k, the dependent one in k + 1 and
    // -1 beyond. With X as variable 1 and Y as variable 2, Y explained by X gives 1, 2, -1, -1 and
    // so on. An unknown name returns false with the model half filled.
    ModelSpec& model = st.work.lad.model;
    const int k = (int)explaining.size();
    for (int j = 1; j <= k; ++j) {
        model.used_variables[j] = variable_number(st.data, explaining[j - 1]);
        if (model.used_variables[j] == 0) return false;
    }
    model.used_variables[k + 1] = variable_number(st.data, dependent);
    if (model.used_variables[k + 1] == 0) return false;
    // The tail is overwritten as well, so that a longer model set earlier in the same engine
    // leaves no variables behind.
    for (int j = k + 2; j <= MAX_VARIABLES; ++j) model.used_variables[j] = -1;
    model.dependent_index = model.used_variables[k + 1];
    model.explaining_count = k;
    // These two come last because they take the finished model. load_case compares the resulting
    // complete_count with the number of observations in the exact fit.
    mark_incomplete_observations(st.data, model);
    count_complete_observations(st.data, model);
    return true;
}

// Builds the task of the current model and takes its snapshot.
LpStatus build_task(lad_test::Engine& st)
{
    // The snapshot has to be taken here, before any pivot: solving overwrites the tableau, and the
    // check and the finish are given the original task through the snapshot. A task that could not
    // be built gets no snapshot.
    LpStatus status = build_lp_task(st.data, st.work.lad.model, st.work.lad.tableau);
    if (status == LpStatus::Ok) take_lp_snapshot(st.work.lad.tableau, st.work.lad.snapshot);
    return status;
}

// Everything after the solve, as the session runs it.
void read_results(lad_test::Engine& st, Regression& r)
{
    LadWork& w = st.work.lad;
    LadResult& res = w.result;
    const int k = w.model.explaining_count;
    // Has to run first: everything below is copied out of w.result, which this call fills from the
    // tableau the solve left.
    compute_lad_results(st.data, w);
    r.objective = res.sum_abs_residuals;
    r.lp_inaccuracy = res.lp_inaccuracy;
    r.coefficients.push_back(res.intercept);
    for (int j = 1; j <= k; ++j) r.coefficients.push_back(res.coefficients[j]);
    // One extra element, so that the index is the observation number itself, as in the expected
    // passes_through list.
    r.residuals.assign(st.data.observation_count + 1, 0);
    for (int i = 1; i <= st.data.observation_count; ++i) r.residuals[i] = res.residuals[i];
    r.std_errors_available = res.std_errors_available;
    // Without standard errors the lists stay empty and the scale stays 0. Two such regressions
    // then still compare as equal in expect_same_figures.
    if (r.std_errors_available) {
        r.residual_scale = res.residual_scale;
        r.std_errors.push_back(res.intercept_std_error);
        r.t_values.push_back(res.intercept_t);
        r.probabilities.push_back(res.intercept_prob);
        for (int j = 1; j <= k; ++j) {
            r.std_errors.push_back(res.std_errors[j]);
            r.t_values.push_back(res.t_values[j]);
            r.probabilities.push_back(res.probabilities[j]);
        }
    }
}

// Builds the task anew on each call, so two runs in one engine start from the same tableau and can
// be compared bit for bit. If building fails, the status stays LevelFailure and nothing else is
// set.
Regression run_regression(lad_test::Engine& st, bool finish)
{
    Regression r;
    if (build_task(st) != LpStatus::Ok) return r;
    r.status = solve_lp(st.work.lad.tableau, st.work.lad.snapshot, finish_options(finish),
                        st.work.lad, st.work.lad.result);
    r.pivots = st.work.lad.result.pivot_count;
    r.outcome = finish_report(st).outcome;
    r.extra_pivots = finish_report(st).extra_pivots;
    // The figures are read from the final basis, so they are taken only when the solve says that
    // it is an optimum.
    if (r.status == LpStatus::Ok) read_results(st, r);
    return r;
}

// Compares bytes instead of using ==, which would call 0.0 and -0.0 equal and a NaN different from
// itself.
bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const std::vector<Real>& a, const std::vector<Real>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_bits(a[i], b[i])) return false;
    }
    return true;
}

// Every figure of two regressions, bit for bit.
void expect_same_figures(const Regression& a, const Regression& b)
{
    // The pivot count is part of the comparison: a finish that left the optimum and came back to
    // the same figures would still show here. The outcome and the extra pivots are left out, as
    // they may differ between runs with and without the finish.
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.pivots, b.pivots);
    EXPECT_TRUE(same_bits(a.objective, b.objective));
    EXPECT_TRUE(same_bits(a.lp_inaccuracy, b.lp_inaccuracy));
    EXPECT_TRUE(same_bits(a.coefficients, b.coefficients));
    EXPECT_TRUE(same_bits(a.residuals, b.residuals));
    EXPECT_EQ(a.std_errors_available, b.std_errors_available);
    EXPECT_TRUE(same_bits(a.residual_scale, b.residual_scale));
    EXPECT_TRUE(same_bits(a.std_errors, b.std_errors));
    EXPECT_TRUE(same_bits(a.t_values, b.t_values));
    EXPECT_TRUE(same_bits(a.probabilities, b.probabilities));
}

// The whole memory of a tableau: counts, every row entry of every row slot,
// right-hand sides, objective, criteria and basis.
struct TableauImage {
    int counts[3] = {};
    std::vector<Real> entries;
    std::vector<int> basis;
};

TableauImage image_of(const LpTableau& t)
{
    // Rows beyond row_count and entries beyond column_count are copied too, so that a stray write
    // outside the task in use is noticed. Row slots, right-hand sides and the basis start at 1;
    // the entries within a row are taken from index 0. Names and filled extents are not part of
    // the image.
    TableauImage image;
    image.counts[0] = t.row_count;
    image.counts[1] = t.column_count;
    image.counts[2] = t.level_count;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        image.entries.insert(image.entries.end(), t.rows[i], t.rows[i] + LP_ROW_STRIDE);
    }
    image.entries.insert(image.entries.end(), t.rhs + 1, t.rhs + MAX_LP_ROWS + 1);
    image.entries.insert(image.entries.end(), t.objective, t.objective + LP_ROW_STRIDE);
    image.entries.insert(image.entries.end(), t.criteria, t.criteria + LP_ROW_STRIDE);
    image.basis.assign(t.basis + 1, t.basis + MAX_LP_ROWS + 1);
    return image;
}

// The sizes are compared before memcmp reads both arrays over the length of the first.
bool same_image(const TableauImage& a, const TableauImage& b)
{
    return std::memcmp(a.counts, b.counts, sizeof a.counts) == 0 && a.basis == b.basis &&
           a.entries.size() == b.entries.size() &&
           std::memcmp(a.entries.data(), b.entries.data(), a.entries.size() * sizeof(Real)) == 0;
}

// ---- small tasks and their optimum found by enumeration
// ------------------------------------------

struct Point {
    double x;
    double y;
};

void fill_points(lad_test::Engine& st, const std::vector<Point>& points)
{
    // Makes X variable 1 and Y variable 2, with nothing missing. It must run before set_model,
    // which looks up the names and counts the complete observations.
    st.data.variable_count = 2;
    st.data.names[1] = "X";
    st.data.names[2] = "Y";
    st.data.observation_count = (int)points.size();
    for (int i = 1; i <= (int)points.size(); ++i) {
        data_value(st.data, 1, i) = points[i - 1].x;
        data_value(st.data, 2, i) = points[i - 1].y;
        data_missing(st.data, 1, i) = false;
        data_missing(st.data, 2, i) = false;
    }
}

// The least sum of absolute residuals of a straight line: some optimal line
// passes through two of the points.
double best_line(const std::vector<Point>& points)
{
    // Tries the line through each pair of points and keeps the least sum. For (1, 3), (2, 5), (3,
    // 7) the first pair gives slope 2 and intercept 1, and the sum over all three is 0. The result
    // stays infinite when all points share one x.
    double best = INFINITY;
    for (std::size_t a = 0; a < points.size(); ++a) {
        for (std::size_t b = a + 1; b < points.size(); ++b) {
            // Two points with the same x give a vertical line, which is no function of x, and the
            // slope would divide by zero.
            if (points[a].x == points[b].x) continue;
            const double slope = (points[b].y - points[a].y) / (points[b].x - points[a].x);
            const double intercept = points[a].y - slope * points[a].x;
            double sum = 0;
            for (const Point& p : points) sum += std::fabs(p.y - intercept - slope * p.x);
            best = std::min(best, sum);
        }
    }
    return best;
}

// The largest objective over the feasible bases of a small LP in tableau
// form (every choice of row_count columns, solved by elimination).
double best_vertex(const LpSnapshot& s, const Real* objective, int rows, int columns)
{
    // Stays at minus infinity when no choice of columns gives a feasible basis. The work grows
    // with the number of choices, so this is for tiny tasks: 3 rows and 7 columns make 35.
    double best = -INFINITY;
    std::vector<int> pick(rows);
    // pick holds column numbers counted from 1 in rising order, starting with 1, 2, 3 for three
    // rows. The step at the end of the loop keeps that order, so each set of columns is tried
    // once.
    for (int i = 0; i < rows; ++i) pick[i] = i + 1;
    for (;;) {
        // The picked columns with the right-hand side as a last column. The system is copied
        // afresh for each choice, because the elimination destroys it.
        std::vector<std::vector<double>> m(rows, std::vector<double>(rows + 1));
        for (int i = 0; i < rows; ++i) {
            for (int k = 0; k < rows; ++k) m[i][k] = s.rows[i + 1][pick[k]];
            m[i][rows] = s.rhs[i + 1];
        }
        bool singular = false;
        for (int k = 0; k < rows && !singular; ++k) {
            // The largest entry of the column on or below the diagonal becomes the pivot. This
            // keeps the factors small and makes the singularity test below one of the whole
            // remaining column.
            int p = k;
            for (int i = k + 1; i < rows; ++i) {
                if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
            }
            if (std::fabs(m[p][k]) < 1e-12) singular = true;
            if (singular) break;
            std::swap(m[p], m[k]);
            // Clears the column above the diagonal as well as below it, so no back substitution is
            // needed: afterwards each value is its right-hand side divided by its diagonal entry.
            for (int i = 0; i < rows; ++i) {
                if (i == k) continue;
                const double f = m[i][k] / m[k][k];
                for (int c = k; c <= rows; ++c) m[i][c] -= f * m[k][c];
            }
        }
        if (!singular) {
            bool feasible = true;
            double value = 0;
            for (int k = 0; k < rows; ++k) {
                const double x = m[k][rows] / m[k][k];
                // The tolerance lets through values that are zero but for rounding. In a
                // degenerate task such as Beale's, a strict test against 0 could throw out the
                // optimal vertex.
                if (x < -1e-12) feasible = false;
                value += objective[pick[k]] * x;
            }
            if (feasible) best = std::max(best, value);
        }
        // Looks for the last position that can still go up. With 3 rows and 7 columns the highest
        // picks are 5, 6, 7; after 1, 2, 7 the second position moves and the next choice is 1, 3,
        // 4. When no position can move, i falls to -1 and the search ends.
        int i = rows - 1;
        while (i >= 0 && pick[i] == columns - rows + i + 1) --i;
        if (i < 0) break;
        ++pick[i];
        for (int j = i + 1; j < rows; ++j) pick[j] = pick[j - 1] + 1;
    }
    return best;
}

// Beale's example of cycling: maximise 3/4 x4 - 20 x5 + 1/2 x6 - 6 x7 with
// the slacks x1, x2, x3 as the starting basis. The largest criterion with the
// lowest row on ties goes round six bases for ever.
void fill_beale(LpTableau& t)
{
    // The tableau is cleared first, because the code below writes just the 3 rows and 7 columns of
    // this task.
    clear_lp_tableau(t);
    const double a[3][7] = {
        {1, 0, 0, 0.25, -8, -1, 9}, {0, 1, 0, 0.5, -12, -0.5, 3}, {0, 0, 1, 0, 0, 1, 0}};
    // The two zeros make the starting basis degenerate: a pivot in one of those rows changes the
    // basis but not the objective, which is what makes a cycle possible.
    const double b[3] = {0, 0, 1};
    const double c[7] = {0, 0, 0, 0.75, -20, 0.5, -6};
    t.row_count = 3;
    t.column_count = 7;
    t.level_count = 1;
    t.level_names[1] = "C1";
    for (int j = 1; j <= 7; ++j) {
        t.column_names[j] = "X" + std::to_string(j);
        t.objective[j] = c[j - 1];
        // The criteria equal the objective coefficients at the start, because the basic columns 1
        // to 3 have coefficient 0 and nothing has to be subtracted.
        t.criteria[j] = c[j - 1];
    }
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 7; ++j) t.rows[i][j] = a[i - 1][j - 1];
        t.rhs[i] = b[i - 1];
        t.basis[i] = i;
        t.row_names[i] = "E" + std::to_string(i);
    }
    t.filled_rows = 3;
    t.filled_width = lp_row_width(7);
}

// Variables outside the basis are 0, so the sum over the basic ones is the whole objective. It
// uses the original coefficients and the right-hand sides, not the criteria.
Real basic_objective(const LpTableau& t)
{
    Real value = 0;
    for (int k = 1; k <= t.row_count; ++k) value += t.objective[t.basis[k]] * t.rhs[k];
    return value;
}

// Signed, so a result below the expected minimum shows as negative. The minimum must not be 0. It
// feeds the printed table and no check.
double relative_excess(double value, double minimum)
{
    return (value - minimum) / std::fabs(minimum);
}

// There is no default branch, so that a compiler can warn when an outcome is added and not named
// here. The "?" covers a value outside the enumeration.
const char* outcome_name(LpFinishOutcome o)
{
    switch (o) {
    case LpFinishOutcome::NotRun: return "not run";
    case LpFinishOutcome::Confirmed: return "confirmed";
    case LpFinishOutcome::Refreshed: return "refreshed";
    case LpFinishOutcome::Finished: return "finished";
    case LpFinishOutcome::Restarted: return "restarted";
    case LpFinishOutcome::Unbounded: return "unbounded";
    case LpFinishOutcome::Conditioned: return "conditioned";
    case LpFinishOutcome::GaveUp: return "gave up";
    }
    return "?";
}

// The order of the terms matters: the expected file names the data file and the model, and the
// variable names must be loaded before set_model looks them up. The last term makes sure that the
// same number of observations was complete here as in the exact fit.
bool load_case(lad_test::Engine& st, const std::string& name, Expected& e)
{
    return st.reserved && read_expected(name, e) &&
           load_data_file(FINISH_DATA + e.data_file, st.data) &&
           set_model(st, e.dependent, e.explaining) &&
           st.work.lad.model.complete_count == e.observations;
}

// ---- the loop guard ----------------------------------------------------------------------------

TEST(LpLoopGuard, StopsAtARepeatedBasisInAnyRowOrder)
{
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    LpTableau& t = st.work.lad.tableau;
    fill_beale(t);
    LpLoopGuard guard;
    // Starting the guard records the basis the tableau has at that moment, here 1, 2, 3. This is
    // why the last basis of the sequence counts as a repeat.
    lp_guard_start(guard, t);
    const int sequence[][3] = {{4, 2, 3}, {4, 5, 3}, {6, 5, 3}, {3, 2, 1}};
    const bool stop[] = {false, false, false, true};  // the last is the start in another order
    for (int step = 0; step < 4; ++step) {
        // Just the basis is changed, with no pivoting of the rows: the guard is tested on the
        // basis numbers alone.
        for (int k = 1; k <= 3; ++k) t.basis[k] = sequence[step][k - 1];
        EXPECT_EQ(lp_guard_should_stop(guard, t), stop[step]) << "step " << step;
    }
}

// A basis met again stops the loop when it was met at most a window of pivots
// ago, wherever it lies in the window, also after the window has wrapped.
TEST(LpLoopGuard, SeesARepeatAnywhereInItsWindow)
{
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    LpTableau& t = st.work.lad.tableau;
    t.row_count = 2;
    // The made-up bases below use column numbers up to 104, reached at c = 300, far more than the
    // task of two rows would need.
    t.column_count = MAX_LP_COLUMNS;
    // Distinct bases, one per call: {c % 100 + 1, 101 + c / 100}.
    auto set_basis = [&t](int c) {
        // The first number runs from 1 to 100 and the second starts at 101, so a basis never holds
        // a column twice and no two values of c share one. c = 237 gives 38 and 103.
        t.basis[1] = c % 100 + 1;
        t.basis[2] = 101 + c / 100;
    };
    for (int walk : {3, 10, 127, 128, 300}) {
        for (int lag : {1, 2, 4, 5, 63, 127, 128, 129, 200}) {
            // A lag of walk + 1 leads back to the starting basis, number 0. Anything longer would
            // ask for a basis before the start.
            if (lag > walk + 1) continue;
            // The starting basis must be in place before the guard is started, and each pair of
            // walk and lag gets a fresh guard, so that no basis of an earlier pair is remembered.
            set_basis(0);
            LpLoopGuard guard;
            lp_guard_start(guard, t);
            for (int c = 1; c <= walk; ++c) {
                set_basis(c);
                // Fatal on purpose: a stop among bases that are all different would make the
                // answer for the repeat below meaningless.
                ASSERT_FALSE(lp_guard_should_stop(guard, t)) << walk << " " << c;
            }
            // Repeats the basis met exactly lag calls ago. With walk 10 and lag 4 this is call 11,
            // which shows basis 7 again.
            set_basis(walk + 1 - lag);
            // A lag equal to the window still has to be seen, one beyond it must not be. The walks
            // longer than the window test this after old entries have been overwritten.
            EXPECT_EQ(lp_guard_should_stop(guard, t), lag <= LP_GUARD_WINDOW)
                << "walk " << walk << ", lag " << lag;
        }
    }
}

TEST(LpLoopGuard, StopsBeyondItsPivotLimit)
{
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    LpTableau& t = st.work.lad.tableau;
    fill_beale(t);
    LpLoopGuard guard;
    lp_guard_start(guard, t);
    // Far beyond any real task: a full-size task takes a few hundred pivots.
    EXPECT_GE(guard.pivot_limit, 10L * (t.row_count + t.column_count));
    // The limit is lowered by hand, so that the third call passes it. All bases used are new,
    // hence the stop can come from the limit alone and not from a repeat.
    guard.pivot_limit = 2;
    const int bases[][3] = {{4, 2, 3}, {4, 5, 3}, {6, 5, 3}};
    for (int step = 0; step < 3; ++step) {
        for (int k = 1; k <= 3; ++k) t.basis[k] = bases[step][k - 1];
        EXPECT_EQ(lp_guard_should_stop(guard, t), step == 2) << "step " << step;
    }
}

// ---- the check leaves right tableaux alone
// ----------------------------------------------------------

TEST(LpFinish, LeavesEverythingAsItIsWhereTheMainLoopIsRight)
{
    for (const char* name : {"stack_loss", "savings_dpi", "air_ozone", "unit_five"}) {
        SCOPED_TRACE(name);
        // A new engine for each case, so that neither data nor tableau of the case before can play
        // a part.
        lad_test::Engine st;
        Expected e;
        ASSERT_TRUE(load_case(st, name, e));
        Regression alone = run_regression(st, false);
        ASSERT_EQ(alone.status, LpStatus::Ok);
        // A precondition of the test: if the main loop missed the optimum here, the finish would
        // have to change the tableau and the comparison would prove nothing.
        ASSERT_NEAR(alone.objective, e.objective, 1e-12 * e.objective)
            << "the main loop is right here";

        // The check on the main loop's final tableau changes no bit of it.
        const TableauImage before = image_of(st.work.lad.tableau);
        // Tableaux are numbered from 1 for the starting one, so after 5 pivots the final tableau
        // is number 6.
        int tableau_number = alone.pivots + 1;
        // The check is called directly on the tableau the run without the finish left behind,
        // together with the snapshot that build_task took of the start.
        EXPECT_EQ(verify_and_finish_lp(st.work.lad.tableau, st.work.lad.snapshot, tableau_number,
                                       LpStatus::Ok, LpObserver{}, st.work.lad.finish->work),
                  LpStatus::Ok);
        EXPECT_EQ(finish_report(st).outcome, LpFinishOutcome::Confirmed);
        // The number goes up with each pivot of the finish, so an unchanged number means that none
        // was made.
        EXPECT_EQ(tableau_number, alone.pivots + 1);
        EXPECT_TRUE(same_image(before, image_of(st.work.lad.tableau)));

        // And the whole regression with the check gives every figure bit for bit.
        expect_same_figures(run_regression(st, true), alone);
    }
}

TEST(LpFinish, LeavesAnExactFitAlone)
{
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    // The points lie on y = 2x + 1, so the least sum is exactly 0. A tolerance relative to the
    // objective would shrink to nothing here, which is why this case stands apart from the others.
    fill_points(st, {{1, 3}, {2, 5}, {3, 7}, {4, 9}});
    ASSERT_TRUE(set_model(st, "Y", {"X"}));
    Regression alone = run_regression(st, false);
    ASSERT_EQ(alone.status, LpStatus::Ok);
    ASSERT_EQ(alone.objective, 0.0);
    Regression checked = run_regression(st, true);
    EXPECT_EQ(checked.outcome, LpFinishOutcome::Confirmed);
    expect_same_figures(checked, alone);
}

// ---- the finish --------------------------------------------------------------------------------

// Tasks whose explaining variable is measured in tiny units: their criteria
// and column entries fall below the cleaning threshold, so that the main loop
// stops short of the optimum or calls the task unbounded.
struct TinyCase {
    const char* what;
    std::vector<Point> points;
    // What the solve gives without the finish: Ok where it stops too early, Unbounded where it
    // finds no limiting row.
    LpStatus main_loop_status;
};

// TellsTheObserverOfEachOfItsPivots takes the entry at index 2, so a change of order here changes
// that test.
const TinyCase TINY_CASES[] = {
    {"stops short",
     {{6e-06, 7}, {1e-06, 9}, {3e-06, 5}, {5e-06, 1.5}, {8e-06, 8.5}, {7e-06, 5.5}, {9e-06, 4.5}},
     LpStatus::Ok},
    {"stops short, x of 1E-8",
     {{5e-08, 8.5}, {6e-08, 10.5}, {5e-08, 10.5}, {4e-08, 1}, {2e-08, 8.5}},
     LpStatus::Ok},
    {"stops three pivots short",
     {{1e-08, 2.5}, {3e-08, 4}, {8e-08, 6}, {8e-08, 8.5}, {7e-08, 4}, {7e-08, 3}},
     LpStatus::Ok},
    {"stops short, 8 points",
     {{6e-08, 2.5},
      {1e-08, 9},
      {6e-08, 6.5},
      {8e-08, 6.5},
      {2e-08, 10.5},
      {7e-08, 8},
      {5e-08, 8.5},
      {1e-08, 9.5}},
     LpStatus::Ok},
    {"false unbounded",
     {{5e-06, 9.5},
      {7e-06, 10.5},
      {2e-06, 5},
      {1e-06, 5},
      {4e-06, 8.5},
      {3e-06, 3},
      {1e-06, 3.5},
      {7e-06, 4}},
     LpStatus::Unbounded},
    {"false unbounded, 7 points",
     {{2e-06, 2.5},
      {2e-06, 3.5},
      {7e-06, 10},
      {6e-06, 10},
      {9e-06, 10.5},
      {4e-06, 3},
      {3e-06, 7.5}},
     LpStatus::Unbounded},
    {"false unbounded at an optimal basis",
     {{7e-06, 1.5}, {4e-06, 8.5}, {2e-06, 8}, {4e-06, 2.5}, {7e-06, 10}},
     LpStatus::Unbounded},
};

TEST(LpFinish, TakesTasksTheCleaningSpoiltToTheOptimum)
{
    for (const TinyCase& c : TINY_CASES) {
        SCOPED_TRACE(c.what);
        lad_test::Engine st;
        ASSERT_TRUE(st.reserved);
        fill_points(st, c.points);
        ASSERT_TRUE(set_model(st, "Y", {"X"}));
        // The reference is computed from the points themselves, without any tableau, so that an
        // error in building the task cannot hide in it.
        const double best = best_line(c.points);

        Regression alone = run_regression(st, false);
        // Pins down how the main loop fails. Should it one day solve a case by itself, this
        // assertion or the next one stops the test, as the case would no longer exercise the
        // finish.
        ASSERT_EQ(alone.status, c.main_loop_status);
        if (alone.status == LpStatus::Ok) {
            ASSERT_GT(alone.objective, best * (1 + 1e-6)) << "the main loop alone stops short";
        }

        Regression finished = run_regression(st, true);
        ASSERT_EQ(finished.status, LpStatus::Ok);
        EXPECT_NEAR(finished.objective, best, 1e-12 * best);
        // The pivot count of a solve includes those of the finish, which are added to those of the
        // main loop.
        EXPECT_GE(finished.pivots, alone.pivots);
        // The basic values reach 1E8 here (the slope per tiny unit).
        const double size =
            std::max(std::fabs(finished.coefficients[0]), std::fabs(finished.coefficients[1]));
        // The inaccuracy is judged against the largest coefficient, because rounding errors grow
        // with the size of the basic values. A fixed bound would be far too strict for slopes near
        // 1E8.
        EXPECT_LT(finished.lp_inaccuracy, 1e-14 * size);
    }
}

// Far from the origin the coefficient columns are nearly parallel: the main
// loop ends "unbounded" (or short of the minimum) and the checks of the
// original task cannot tell; the task's centred and scaled form gives the fit.
TEST(LpFinish, SolvesAnIllConditionedTaskInItsConditionedForm)
{
    struct FarCase {
        const char* what;
        double origin;
        std::vector<Point> points;  // about the origin
        bool conditioned;           // the checks of the original task fail
    };
    const FarCase cases[] = {
        {"five observations near 1E8",
         1e8,
         {{99999999.61, 1.04},
          {100000000.05, 4.86},
          {99999999.83, 4.39},
          {99999999.83, 1.6},
          {100000000.06, 4.38}},
         true},
        {"X about 1E7 plus or minus 0.1",
         1e7,
         {{9999999.93, 2.5},
          {10000000.08, 7.25},
          {10000000.01, 4},
          {9999999.97, 3.5},
          {10000000.05, 5.75},
          {9999999.91, 1.25},
          {10000000.02, 6}},
         false},
    };
    for (const FarCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same task moved to the origin: x - origin is exact for these doubles.
        std::vector<Point> centred = c.points;
        // Moving x changes the intercept and not the least sum: a + b x equals (a + b o) + b (x -
        // o). For instance 99999999.61 becomes about -0.39, and best_line then works with small
        // numbers and loses no digits to cancellation.
        for (Point& p : centred) p.x -= c.origin;
        const double best = best_line(centred);

        lad_test::Engine st;
        ASSERT_TRUE(st.reserved);
        fill_points(st, c.points);
        ASSERT_TRUE(set_model(st, "Y", {"X"}));
        Regression alone = run_regression(st, false);
        // The ending of the main loop is left open, as it may be "unbounded" or short of the
        // minimum. Only the claim to have an optimum has to be matched by a clear excess.
        if (alone.status == LpStatus::Ok) {
            EXPECT_GT(alone.objective, best * (1 + 1e-7));
        }

        Regression finished = run_regression(st, true);
        ASSERT_EQ(finished.status, LpStatus::Ok);
        // The outcome is demanded just where the checks of the original task are known to fail. In
        // the other case the way to the optimum is left free.
        if (c.conditioned) {
            EXPECT_EQ(finished.outcome, LpFinishOutcome::Conditioned);
        }
        // The residuals are computed from the coefficients (about 1E8 times
        // the data's spread) in the data's own arithmetic.
        EXPECT_NEAR(finished.objective, best, 1e-7 * best);
        EXPECT_GT(finished.extra_pivots, 0);
        const double size =
            std::max(std::fabs(finished.coefficients[0]), std::fabs(finished.coefficients[1]));
        EXPECT_LT(finished.lp_inaccuracy, 1e-14 * size);
    }
}

TEST(LpFinish, EndsACyclingTaskAtItsOptimum)
{
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    LpTableau& t = st.work.lad.tableau;
    fill_beale(t);
    // Taken before the pivots below. The same snapshot serves best_vertex here and solve_lp
    // further down, where the tableau is filled again with the same task.
    take_lp_snapshot(t, st.work.lad.snapshot);
    // The optimum is 1.25, with x4 = 1, x6 = 1 and x1 = 0.75: 3/4 times 1 plus 1/2 times 1. The
    // starting basis has objective 0.
    const double best = best_vertex(st.work.lad.snapshot, t.objective, 3, 7);

    // The main rules alone come back to the starting basis.
    LpLoopGuard guard;
    lp_guard_start(guard, t);
    int tableau_number = 1;
    int level = 1;
    bool repeated = false;
    // The bound of 50 steps leaves ample room for a round of six bases and ends the loop if no
    // basis comes back.
    for (int step = 0; step < 50 && !repeated; ++step) {
        ASSERT_FALSE(test_optimality(t));
        bool level_finished = false;
        // The column returned here enters the basis and the row given by ratio_test leaves it.
        // Rows count from 1, so row 0 would be no row to pivot on.
        const int key = ruzu_avainsarake(t, level, level_finished);
        const int row = ratio_test(t, key);
        ASSERT_NE(row, 0);
        pivot_and_clean(t, row, key, tableau_number, step == 0);
        // Asked after each pivot, as the guard looks at the basis the tableau has now. It was
        // started before the first pivot, so a return to the start is seen too.
        repeated = lp_guard_should_stop(guard, t);
    }
    EXPECT_TRUE(repeated);
    // The loop ended by a repeat, not by reaching the optimum: the objective still lies below
    // 1.25.
    EXPECT_LT(basic_objective(t), best);

    // The solver with its guard and finish ends, at the optimum.
    fill_beale(t);
    // The tableau was filled again above because the loop has pivoted it, while the snapshot still
    // describes the untouched task.
    ASSERT_EQ(
        solve_lp(t, st.work.lad.snapshot, finish_options(true), st.work.lad, st.work.lad.result),
        LpStatus::Ok);
    EXPECT_NEAR(basic_objective(t), best, 1e-12);
    EXPECT_TRUE(test_optimality(t));
}

TEST(LpFinish, ConfirmsATrulyUnboundedTask)
{
    // Maximise x1 subject to -x1 + x2 + x3 = 1: x1 grows without limit.
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    LpTableau& t = st.work.lad.tableau;
    clear_lp_tableau(t);
    t.row_count = 1;
    t.column_count = 3;
    t.level_count = 1;
    t.level_names[1] = "C1";
    t.row_names[1] = "E1";
    const double a[3] = {-1, 1, 1};
    const double c[3] = {1, 0, 0};
    for (int j = 1; j <= 3; ++j) {
        t.column_names[j] = "X" + std::to_string(j);
        t.rows[1][j] = a[j - 1];
        t.objective[j] = c[j - 1];
        t.criteria[j] = c[j - 1];
    }
    t.rhs[1] = 1;
    // x3 starts in the basis with value 1. Raising x1 by 5 raises x3 to 6, since -5 + 0 + 6 = 1,
    // and the objective grows by 5; no basic value ever falls to 0 and stops it.
    t.basis[1] = 3;
    t.filled_rows = 1;
    t.filled_width = lp_row_width(3);
    take_lp_snapshot(t, st.work.lad.snapshot);
    int tableau_number = 1;
    // The starting tableau is handed over as if the main loop had ended there with "unbounded".
    // The check has to reach the same answer from the tableau and the snapshot.
    EXPECT_EQ(verify_and_finish_lp(t, st.work.lad.snapshot, tableau_number, LpStatus::Unbounded,
                                   LpObserver{}, st.work.lad.finish->work),
              LpStatus::Unbounded);
    EXPECT_EQ(finish_report(st).outcome, LpFinishOutcome::Unbounded);
}

// A final basis spoilt on purpose: a basic deviation exchanged for its twin
// (the basis stays regular but its value turns negative), or the twin of a
// basic coefficient column put beside it (the basis turns singular).
TEST(LpFinish, RepairsAnInfeasibleOrSingularFinalBasis)
{
    enum class Spoil { TwinOfDeviation, TwinOfCoefficient };
    struct Case {
        Spoil spoil;
        LpFinishOutcome outcome;
    };
    // A regular basis with a negative value can be pivoted back to the optimum, hence Finished. A
    // singular one gives no values to go on from, hence Restarted.
    const Case cases[] = {{Spoil::TwinOfDeviation, LpFinishOutcome::Finished},
                          {Spoil::TwinOfCoefficient, LpFinishOutcome::Restarted}};
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.spoil);
        lad_test::Engine st;
        Expected e;
        ASSERT_TRUE(load_case(st, "stack_loss", e));
        // Run without the finish, so that the tableau is the main loop's own final one before it
        // is spoilt.
        ASSERT_EQ(run_regression(st, false).status, LpStatus::Ok);
        LpTableau& t = st.work.lad.tableau;
        const int m = t.row_count;
        const int n = t.column_count;
        // Each coefficient, the intercept included, has two columns of opposite sign. Three
        // explaining variables make 8 columns; the deviation columns follow them.
        const int e_columns = 2 * st.work.lad.model.explaining_count + 2;
        auto twin = [&](int j) {
            // Coefficient twins stand side by side: 1 with 2, 3 with 4. Applying twin a second
            // time gives the first column back.
            if (j <= e_columns) return j % 2 == 1 ? j + 1 : j - 1;
            // Deviation twins lie m columns apart. With 8 coefficient columns and 21 rows, column
            // 9 belongs with column 30.
            return j <= e_columns + m ? j + m : j - m;
        };
        auto is_basic = [&](int j) { return std::count(t.basis + 1, t.basis + m + 1, j) > 0; };
        int coefficient_row = 0;
        int deviation_row = 0;
        for (int k = 1; k <= m; ++k) {
            if (t.basis[k] <= e_columns && coefficient_row == 0) coefficient_row = k;
            // The value has to be well above 0: its twin takes the negative of it, and a value
            // near 0 could pass as feasible within a tolerance.
            if (t.basis[k] > e_columns && t.rhs[k] > 1 && deviation_row == 0) deviation_row = k;
        }
        ASSERT_NE(coefficient_row, 0);
        ASSERT_NE(deviation_row, 0);
        if (c.spoil == Spoil::TwinOfDeviation) {
            // Just the basis number is exchanged; rows and right-hand sides still belong to the
            // old basis. The twin's column is the negative of the old one, so the true value
            // changes its sign.
            t.basis[deviation_row] = twin(t.basis[deviation_row]);
        } else {
            // A coefficient column and its negative now stand in the basis together. They are
            // linearly dependent, which makes it singular, and the deviation that stood in this
            // row is no longer basic.
            t.basis[deviation_row] = twin(t.basis[coefficient_row]);
        }
        ASSERT_LE(t.basis[deviation_row], n);
        // For an exchanged deviation the old column must be out of the basis, or the basis would
        // be singular instead of infeasible. In the other case the twin is basic on purpose, so
        // the test is skipped.
        ASSERT_TRUE(c.spoil == Spoil::TwinOfCoefficient || !is_basic(twin(t.basis[deviation_row])));

        // An arbitrary start that makes the pivots of the finish easy to count: the number at the
        // end less 100 must equal the extra pivots reported.
        int tableau_number = 100;
        ASSERT_EQ(verify_and_finish_lp(t, st.work.lad.snapshot, tableau_number, LpStatus::Ok,
                                       LpObserver{}, st.work.lad.finish->work),
                  LpStatus::Ok);
        EXPECT_EQ(finish_report(st).outcome, c.outcome);
        EXPECT_EQ(tableau_number, 100 + finish_report(st).extra_pivots);
        EXPECT_GT(tableau_number, 100);
        Regression repaired;
        // The results are read from the repaired tableau as after a normal solve, so the test also
        // covers whether the finish leaves it fit for them.
        read_results(st, repaired);
        EXPECT_NEAR(repaired.objective, e.objective, 1e-12 * e.objective);
        for (std::size_t j = 0; j < e.coefficients.size(); ++j) {
            EXPECT_NEAR(repaired.coefficients[j], e.coefficients[j],
                        1e-10 * std::fabs(e.coefficients[j]));
        }
    }
}

// The numbers of the tableaux the observer is told of as computed.
void record_progress(void* context, LpEvent event, const LpTableau&, int tableau_number)
{
    // Other events are passed over. The context is the vector the test put into the observer, so
    // it has to outlive the solve.
    if (event == LpEvent::Progress)
        static_cast<std::vector<int>*>(context)->push_back(tableau_number);
}

TEST(LpFinish, TellsTheObserverOfEachOfItsPivots)
{
    // A case in which the finish has to pivot. The check of extra_pivots below makes sure of it,
    // or the order of the numbers would be tested on the main loop alone.
    const TinyCase& c = TINY_CASES[2];
    lad_test::Engine st;
    ASSERT_TRUE(st.reserved);
    fill_points(st, c.points);
    ASSERT_TRUE(set_model(st, "Y", {"X"}));
    ASSERT_EQ(build_task(st), LpStatus::Ok);
    std::vector<int> told;
    LpOptions options = finish_options(true);
    options.observer = LpObserver{record_progress, &told};
    solve_lp(st.work.lad.tableau, st.work.lad.snapshot, options, st.work.lad, st.work.lad.result);
    EXPECT_GT(finish_report(st).extra_pivots, 0);
    // Every tableau of the main loop and of the finish, each once and in order.
    std::vector<int> expected;
    // There is one tableau more than there are pivots, as the starting one counts too: 4 pivots
    // give the numbers 1 to 5.
    for (int n = 1; n <= st.work.lad.result.pivot_count + 1; ++n) expected.push_back(n);
    EXPECT_EQ(told, expected);
}

// ---- real data --------------------------------------------------------------------------------

const char* const REAL_CASES[] = {
    "state_area",  "state_income",     "state_population", "savings_sr",
    "savings_dpi", "longley_employed", "longley_gnp",      "air_ozone",
    "full_size",   "unit_size",        "unit_five",        "stack_loss",
};

void expect_relative(const std::vector<Real>& got, const std::vector<double>& want,
                     double tolerance, const char* what)
{
    // A failed ASSERT leaves this helper, not the test that called it. It keeps the loop below
    // from reading past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t j = 0; j < want.size(); ++j) {
        // The tolerance is relative to the wanted value, so a wanted 0 has to be met exactly.
        EXPECT_NEAR(got[j], want[j], tolerance * std::fabs(want[j])) << what << " " << j;
    }
}

TEST(FinishOnRealData, ReachesTheMinimumAndTheFiguresOfTheExactFit)
{
    std::printf("%-17s %-40s | %s\n", "task",
                "main loop alone: objective (excess) pivots inaccuracy", "with the finish");
    for (const char* name : REAL_CASES) {
        SCOPED_TRACE(name);
        lad_test::Engine st;
        Expected e;
        ASSERT_TRUE(load_case(st, name, e));
        // The run without the finish serves the printed table; nothing is asserted about it, since
        // the main loop may fall short on some of these tasks.
        Regression alone = run_regression(st, false);
        Regression finished = run_regression(st, true);
        // Printed before the assertions, so that the figures of a failing case are seen as well.
        std::printf("%-17s %.11g (%+.2g) %d %.2g | %.11g (%+.2g) %d (+%d) %.2g %s\n", name,
                    alone.objective, relative_excess(alone.objective, e.objective), alone.pivots,
                    alone.lp_inaccuracy, finished.objective,
                    relative_excess(finished.objective, e.objective), finished.pivots,
                    finished.extra_pivots, finished.lp_inaccuracy, outcome_name(finished.outcome));

        ASSERT_EQ(finished.status, LpStatus::Ok);
        EXPECT_NEAR(finished.objective, e.objective, 1e-9 * e.objective);
        EXPECT_LT(finished.lp_inaccuracy, 1e-9 * e.objective);
        // When several fits share the minimum, the solver may end at another one than R did. The
        // objective is then still comparable, the coefficients are not.
        if (e.unique) expect_relative(finished.coefficients, e.coefficients, 1e-9, "coefficient");
        for (int i : e.passes_through) {
            // An exact zero is demanded, without a tolerance: a residual that is merely tiny does
            // not count as the fit passing through the observation.
            EXPECT_EQ(finished.residuals[i], 0) << "observation " << i;
        }
        // Has to agree before any value is compared, as the lists are filled only when the
        // standard errors are available.
        ASSERT_EQ(finished.std_errors_available, e.std_errors_available);
        if (!e.std_errors_available) continue;
        EXPECT_NEAR(finished.residual_scale, e.residual_scale, 1e-9 * e.residual_scale);
        expect_relative(finished.std_errors, e.std_errors, 1e-8, "standard error");
        expect_relative(finished.t_values, e.t_values, 1e-8, "t-value");
        ASSERT_EQ(finished.probabilities.size(), e.probabilities.size());
        for (std::size_t j = 0; j < e.probabilities.size(); ++j) {
            // The tolerance is absolute, because a probability can lie so close to 0 that a
            // relative one would ask for more digits than it carries.
            EXPECT_NEAR(finished.probabilities[j], e.probabilities[j], 1e-7) << "probability " << j;
        }
    }
}

}  // namespace

namespace {

// A solve whose optimal tableau is not shown leaves the finish's last fresh
// tableau written only where the results read it: the figures are the same
// bit for bit as with the whole tableau written (as when it is shown), and
// so are the basis, the values, the criteria and the starting basis columns.
TEST(LpFinish, TableauNotShownIsWrittenWhereTheResultsReadIt)
{
    // Counts the cases in which the finish did more than confirm. The final check that there was
    // at least one keeps the test from passing without a rewritten tableau.
    int partial_writes = 0;
    for (const char* name : REAL_CASES) {
        SCOPED_TRACE(name);
        // Two engines, so that both final tableaux still exist when they are compared entry by
        // entry.
        lad_test::Engine whole;
        lad_test::Engine partial;
        Expected e;
        ASSERT_TRUE(load_case(whole, name, e));
        ASSERT_TRUE(load_case(partial, name, e));
        Regression shown;
        ASSERT_EQ(build_task(whole), LpStatus::Ok);
        LpOptions options = finish_options(true);
        // Asks for the optimal tableau to be shown, which makes the finish write it in full.
        // run_regression has no such option, so its steps are repeated here by hand.
        options.display = LP_DISPLAY_FIRST_AND_OPTIMAL;  // without an observer: nothing written
        shown.status = solve_lp(whole.work.lad.tableau, whole.work.lad.snapshot, options,
                                whole.work.lad, whole.work.lad.result);
        shown.pivots = whole.work.lad.result.pivot_count;
        ASSERT_EQ(shown.status, LpStatus::Ok);
        read_results(whole, shown);
        Regression hidden = run_regression(partial, true);
        expect_same_figures(hidden, shown);
        const LpFinishOutcome outcome = finish_report(partial).outcome;
        if (outcome != LpFinishOutcome::Confirmed) ++partial_writes;

        const LpTableau& a = whole.work.lad.tableau;
        const LpTableau& b = partial.work.lad.tableau;
        const LpSnapshot& s = partial.work.lad.snapshot;
        for (int i = 1; i <= a.row_count; ++i) {
            EXPECT_EQ(a.basis[i], b.basis[i]);
            EXPECT_TRUE(same_bits(a.rhs[i], b.rhs[i])) << i;
            // Only the columns of the starting basis are compared within the rows. The other
            // entries of the partial tableau may hold something else and must not be relied on
            // after such a solve.
            for (int k = 1; k <= a.row_count; ++k) {
                EXPECT_TRUE(same_bits(a.rows[i][s.basis[k]], b.rows[i][s.basis[k]]))
                    << i << " " << k;
            }
        }
        for (int j = 1; j <= a.column_count; ++j)
            EXPECT_TRUE(same_bits(a.criteria[j], b.criteria[j])) << j;
    }
    EXPECT_GT(partial_writes, 0);
}

}  // namespace

namespace {

// The fresh rows' division of the listed entries of a starting row gives the
// quotients bit for bit, by 1 and -1 (written without dividing), by zeros
// and other values, with zeros of both signs, infinities and NaNs.
TEST(LpFinish, ListedDivisionGivesTheQuotients)
{
    const Real infinity = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real values[] = {0.0,      -0.0,      1.0, -2.5, 3e-300, -7e305,
                           infinity, -infinity, nan, -nan, 0.1,    5e-6};
    // 1 and -1 take the way without a division, and 1e-310 lies below the normal range of double,
    // so that a quotient such as 1.0 / 1e-310 overflows to infinity.
    const Real divisors[] = {1.0,  -1.0,     2.0,       -3.0, 0.5,   0.0,
                             -0.0, infinity, -infinity, nan,  1e-310};
    constexpr int COUNT = sizeof values / sizeof values[0];
    std::vector<int> list;
    // Gives the indices 1, 3, 5, 7, 9, 11: rising and with gaps, so that there are unlisted
    // entries between the listed ones.
    for (int j = 1; j <= COUNT; j += 1 + j % 2) list.push_back(j);
    Real a[COUNT + 1] = {};
    for (int j = 1; j <= COUNT; ++j) a[j] = values[j - 1];
    for (Real alpha : divisors) {
        SCOPED_TRACE(alpha);
        Real row[COUNT + 1];
        // A mark that must survive in every unlisted place; a division running over the whole row
        // would overwrite it.
        for (Real& x : row) x = 42;
        divide_listed(row, a, alpha, list.data(), static_cast<int>(list.size()));
        std::size_t q = 0;
        for (int j = 1; j <= COUNT; ++j) {
            // q moves along the list in step with j, which works because the list rises. An index
            // is listed exactly when it equals the next list entry not yet passed.
            const bool listed = q < list.size() && list[q] == j;
            const Real expected = listed ? a[j] / alpha : 42;
            // Compared by bits because a quotient may be NaN, which never equals itself, and
            // because the sign of a zero has to be right as well.
            EXPECT_TRUE(same_bits(row[j], expected)) << j << ": " << row[j] << " " << expected;
            if (listed) ++q;
        }
    }
}

}  // namespace
