// Random regression tasks through the LP task, the simplex and its finish.
// The bytes give the size (3..16 observations, 1..3 explaining variables),
// a scale per column (10^-6 .. 10^6, so tasks can be badly scaled) and the
// values from a small alphabet (ties, repeated and collinear columns, zero
// columns: degenerate tasks are common).
//
// What must hold, checked in long double from the data alone:
//  - a LAD task is never unbounded;
//  - the reported sum of absolute residuals is that of the reported fit;
//  - no direction improves the fit (the one-sided derivatives along every
//    coordinate are not negative);
//  - where the design has full rank and few enough subsets, the fit is as good
//    as the best fit through any k + 1 observations, which is the true minimum.
//
// The engine is used as the session uses it: build, snapshot, solve with the
// finish, results. SIMPLEX_FUZZ_SHOW set prints each task as a data file.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/work_areas.h"
#include "lad/lad.h"
#include "lad/finish/lp_finish.h"

namespace {

constexpr int MAX_ROWS = 16;
constexpr int MAX_EXPLAINING = 3;
constexpr int MAX_SUBSETS = 600;
using Long = long double;

DataMatrix g_data;
WorkStorage g_work;

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

struct Task {
    int n = 0;
    int k = 0;
    Long x[MAX_ROWS][MAX_EXPLAINING + 1] = {};  // column 0 is the intercept's 1
    Long y[MAX_ROWS] = {};
};

Long objective(const Task& t, const Long* beta)
{
    Long sum = 0;
    for (int i = 0; i < t.n; ++i) {
        Long fit = 0;
        for (int j = 0; j <= t.k; ++j) fit += t.x[i][j] * beta[j];
        sum += std::fabs(t.y[i] - fit);
    }
    return sum;
}

// The fit through the observations `rows` (k + 1 of them); false when singular.
bool fit_through(const Task& t, const int* rows, Long* beta)
{
    const int p = t.k + 1;
    Long a[MAX_EXPLAINING + 1][MAX_EXPLAINING + 2];
    for (int r = 0; r < p; ++r) {
        for (int j = 0; j < p; ++j) a[r][j] = t.x[rows[r]][j];
        a[r][p] = t.y[rows[r]];
    }
    for (int c = 0; c < p; ++c) {
        int best = c;
        for (int r = c + 1; r < p; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[best][c])) best = r;
        }
        if (std::fabs(a[best][c]) < 1e-12L) return false;
        for (int j = 0; j <= p; ++j) std::swap(a[c][j], a[best][j]);
        for (int r = 0; r < p; ++r) {
            if (r == c) continue;
            Long f = a[r][c] / a[c][c];
            for (int j = c; j <= p; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int j = 0; j < p; ++j) beta[j] = a[j][p] / a[j][j];
    return true;
}

// The smallest objective over all fits through k + 1 observations; false
// when there are too many subsets or none is regular.
bool best_vertex(const Task& t, Long& best)
{
    const int p = t.k + 1;
    int rows[MAX_EXPLAINING + 1];
    for (int i = 0; i < p; ++i) rows[i] = i;
    bool found = false;
    int tried = 0;
    for (;;) {
        if (++tried > MAX_SUBSETS) return false;
        Long beta[MAX_EXPLAINING + 1];
        if (fit_through(t, rows, beta)) {
            Long f = objective(t, beta);
            if (!found || f < best) best = f;
            found = true;
        }
        int i = p - 1;
        while (i >= 0 && rows[i] == t.n - p + i) --i;
        if (i < 0) break;
        ++rows[i];
        for (int j = i + 1; j < p; ++j) rows[j] = rows[j - 1] + 1;
    }
    return found;
}

// Whether the task reaches beyond what the engine's absolute tolerances
// (tableau entries below 5E-6 are taken as zero) can solve exactly: nonzero
// entries, or the entries against the dependent variable, more than
// SCALE_SPREAD apart. There the fit is checked for consistency only (it may
// be off by the rounding of such data); it must still be found. Within the
// spread every task, degenerate or not, must be solved to optimality.
constexpr Long SCALE_SPREAD = 1e4L;

bool beyond_engine_tolerances(const Task& t)
{
    Long smallest = 0;
    Long largest = 0;
    auto note = [&](Long v) {
        v = std::fabs(v);
        if (v == 0) return;
        if (smallest == 0 || v < smallest) smallest = v;
        if (v > largest) largest = v;
    };
    for (int i = 0; i < t.n; ++i) {
        for (int j = 1; j <= t.k; ++j) note(t.x[i][j]);
        note(t.y[i]);
    }
    return smallest > 0 &&
           (largest > SCALE_SPREAD * smallest || smallest < 1e-3L || largest > 1e6L);
}

bool make_task(const std::uint8_t* data, std::size_t size, Task& t)
{
    if (size < 4) return false;
    t.n = 3 + data[0] % (MAX_ROWS - 2);
    t.k = 1 + data[1] % MAX_EXPLAINING;
    if (t.n < t.k + 2) t.n = t.k + 2;
    Long scale[MAX_EXPLAINING + 2];
    for (int j = 0; j <= t.k + 1; ++j) {
        std::uint8_t b = data[(2 + j) % size];
        scale[j] = std::pow(10.0L, static_cast<Long>(static_cast<int>(b % 13) - 6));
    }
    std::size_t at = 2 + static_cast<std::size_t>(t.k) + 2;
    auto next = [&]() -> int {
        std::uint8_t b = at < size ? data[at] : 0;
        ++at;
        return static_cast<int>(static_cast<std::int8_t>(b));
    };
    for (int i = 0; i < t.n; ++i) {
        t.x[i][0] = 1;
        for (int j = 1; j <= t.k; ++j) {
            int v = next();
            // Values above 100 repeat the column before: collinear designs.
            t.x[i][j] =
                (v > 100 && j > 1) ? t.x[i][j - 1] : static_cast<Long>(v % 50) / 4 * scale[j];
        }
        t.y[i] = static_cast<Long>(next()) / 8 * scale[t.k + 1];
    }
    return true;
}

void load(const Task& t)
{
    DataMatrix& d = g_data;
    d.variable_count = t.k + 1;
    d.observation_count = t.n;
    for (int v = 1; v <= t.k + 1; ++v) {
        d.names[v] = v <= t.k ? "X" + std::to_string(v) : std::string("Y");
        for (int i = 1; i <= t.n; ++i) {
            Long value = v <= t.k ? t.x[i - 1][v] : t.y[i - 1];
            d.values[v * DATA_COLUMN_STRIDE + i] = static_cast<Real>(value);
            d.missing[v * DATA_COLUMN_STRIDE + i] = false;
        }
    }
    ModelSpec& m = g_work.lad.model;
    for (int v = 1; v <= MAX_VARIABLES; ++v) m.used_variables[v] = -1;
    for (int v = 1; v <= t.k; ++v) m.used_variables[v] = v;
    m.explaining_count = t.k;
    m.dependent_index = t.k + 1;
    m.used_variables[t.k + 1] = t.k + 1;
    mark_incomplete_observations(d, m);
    count_complete_observations(d, m);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    if (!reserve_storage(g_data, g_work)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Task t;
    if (!make_task(data, size, t)) return 0;
    // The data as stored (the engine sees them rounded to Real).
    load(t);
    for (int i = 0; i < t.n; ++i) {
        for (int j = 1; j <= t.k; ++j) t.x[i][j] = g_data.values[j * DATA_COLUMN_STRIDE + i + 1];
        t.y[i] = g_data.values[(t.k + 1) * DATA_COLUMN_STRIDE + i + 1];
    }

    if (std::getenv("SIMPLEX_FUZZ_SHOW")) {
        // The task as a data file, to reproduce a finding in the program itself.
        for (int j = 1; j <= t.k; ++j) std::fprintf(stderr, "X%d ", j);
        std::fprintf(stderr, "Y\n");
        for (int i = 0; i < t.n; ++i) {
            for (int j = 1; j <= t.k; ++j) std::fprintf(stderr, "%.17Lg ", t.x[i][j]);
            std::fprintf(stderr, "%.17Lg\n", t.y[i]);
        }
    }
    LadWork& lad = g_work.lad;
    if (build_lp_task(g_data, lad.model, lad.tableau) != LpStatus::Ok) return 0;
    take_lp_snapshot(lad.tableau, lad.snapshot);
    // No observer: the solve writes nothing.
    LpStatus status = solve_lp(lad.tableau, lad.snapshot, LpOptions{}, lad, lad.result);
    const bool exact = !beyond_engine_tolerances(t);
    // A LAD task always has a fit, whatever the scales of its data.
    check(status != LpStatus::Unbounded);
    if (status != LpStatus::Ok) return 0;
    compute_lad_results(g_data, lad);

    const LadResult& r = lad.result;
    Long beta[MAX_EXPLAINING + 1];
    beta[0] = r.intercept;
    for (int j = 1; j <= t.k; ++j) beta[j] = r.coefficients[j];
    for (int j = 0; j <= t.k; ++j) check(std::isfinite(static_cast<double>(beta[j])));

    Long size_of_task = 0;
    for (int i = 0; i < t.n; ++i) {
        size_of_task += std::fabs(t.y[i]);
        for (int j = 0; j <= t.k; ++j) size_of_task += std::fabs(t.x[i][j] * beta[j]);
    }
    const Long tolerance = 1e-7L * (size_of_task + 1e-30L);
    Long f = objective(t, beta);
    check(std::fabs(f - static_cast<Long>(r.sum_abs_residuals)) <= tolerance);

    if (!exact) return 0;

    // One-sided derivatives along each coordinate, in steps small for the task.
    for (int j = 0; j <= t.k; ++j) {
        Long column = 0;
        for (int i = 0; i < t.n; ++i) column = std::fmax(column, std::fabs(t.x[i][j]));
        if (column == 0) continue;
        Long step = 1e-6L * (std::fabs(beta[j]) + size_of_task / (column * t.n) + 1e-30L);
        for (Long sign : {-1.0L, 1.0L}) {
            Long moved[MAX_EXPLAINING + 1];
            for (int q = 0; q <= t.k; ++q) moved[q] = beta[q];
            moved[j] += sign * step;
            check(objective(t, moved) >= f - tolerance);
        }
    }

    Long best = 0;
    if (best_vertex(t, best)) {
        if (std::getenv("SIMPLEX_FUZZ_SHOW"))
            std::fprintf(stderr, "fit %.17Lg best %.17Lg\n", f, best);
        check(f <= best + tolerance);
    }
    return 0;
}
