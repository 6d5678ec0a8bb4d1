// The time of one whole regression: the complete observations, the LP task,
// its snapshot, the simplex and every result (accuracy, estimates, means,
// medians, fit, standard errors, probabilities); nothing is written.
//
//   full_size               80 observations, 19 explaining variables, the simplex alone
//   stack_loss              the stack loss data on its three variables, the simplex alone
//   full_size_with_finish   as full_size, with the check of the final basis and its finish
//   stack_loss_with_finish  as stack_loss, with them
//   full_size_not_unique_with_finish
//                           80 observations in pairs around a plane, 19 explaining
//                           variables (tests/data/ranges/fullties.dat): a face of
//                           best fits of full dimension, searched for every range
//   ..._without_ranges      the same without the search of the best fits' face
//
// full_size reads tests/data/engine/full.dat (Y on X1..X19) unless
// KOVRAMEL_BENCH_DATA names another data file and KOVRAMEL_BENCH_MODEL its
// model: the dependent variable, then the explaining ones, separated by blanks.
// The counter "pivots" is the number of pivots of one solve, "face_pivots"
// those of the search of the best fits' face, "face_searched" 1 when the
// optimal tableau let it search.
//
// The solver runs without an observer: no progress lines, so the screen is not
// timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_input.h"
#include "session/work_areas.h"
#include "lad/results/fit_ranges.h"
#include "lad/lad.h"
#include "lad/finish/lp_finish.h"
#include "platform/text_input.h"
#include "session/work_areas.h"

namespace {

struct Regression {
    DataMatrix data;
    WorkStorage work;
    bool ready = false;
    bool finish = false;
    bool ranges = true;  // the search of the best fits' face
    std::string problem;
};

int variable_number(const DataMatrix& data, const std::string& name)
{
    for (int v = 1; v <= data.variable_count; ++v) {
        if (data.names[v] == name) return v;
    }
    return 0;
}

// Reads the data file with the program's own reader and sets the model.
bool prepare(Regression& r, const std::string& path, const std::string& model_text)
{
    if (!reserve_storage(r.data, r.work)) {
        r.problem = "out of memory";
        return false;
    }
    TextInput in;
    int error = 0;
    if (!text_input_open(in, path, error)) {
        r.problem = "cannot open " + path;
        return false;
    }
    RowSource source;
    source.file = &in;
    source.file_name = path;
    source.recall_lines = r.work.reader.recall_lines;
    bool failed = read_name_row(source, r.data.header_comment, r.data.names, r.data.variable_count,
                                r.work.reader.row_items) ||
                  read_observations(source, r.data, r.work.reader);
    text_input_close(in, error);
    if (failed) {
        r.problem = "cannot read " + path;
        return false;
    }

    std::istringstream words(upper_case_text(model_text));
    std::vector<int> used;
    std::string name;
    while (words >> name) {
        int v = variable_number(r.data, name);
        if (v == 0) {
            r.problem = "no variable " + name + " in " + path;
            return false;
        }
        used.push_back(v);
    }
    if (used.size() < 2 || used.size() > static_cast<std::size_t>(MAX_VARIABLES)) {
        r.problem = "the model needs a dependent and 1 to 19 explaining variables";
        return false;
    }
    ModelSpec& m = r.work.lad.model;
    for (int v = 1; v <= MAX_VARIABLES; ++v) m.used_variables[v] = -1;
    m.dependent_index = used[0];
    m.explaining_count = static_cast<int>(used.size()) - 1;
    for (int j = 1; j <= m.explaining_count; ++j)
        m.used_variables[j] = used[static_cast<std::size_t>(j)];
    m.used_variables[m.explaining_count + 1] = m.dependent_index;
    r.ready = true;
    return true;
}

// One regression; the LP status.
LpStatus regression(Regression& r)
{
    DataMatrix& data = r.data;
    LadWork& w = r.work.lad;
    ModelSpec& m = w.model;
    LadResult& result = w.result;
    mark_incomplete_observations(data, m);
    count_complete_observations(data, m);
    LpStatus status = build_lp_task(data, m, w.tableau);
    if (status != LpStatus::Ok) return status;
    take_lp_snapshot(w.tableau, w.snapshot);
    LpOptions options;
    options.finish = r.finish;
    status = solve_lp(w.tableau, w.snapshot, options, w, result);
    if (status != LpStatus::Ok) return status;
    FitRangeWork* ranges = w.ranges;
    if (!r.ranges) w.ranges = nullptr;
    compute_lad_results(data, w);
    w.ranges = ranges;
    return status;
}

std::string source_path(const std::string& relative)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/" + relative;
}

// Each benchmark keeps its own data set, read once.
void run(benchmark::State& state, Regression& r, const std::string& path, const std::string& model,
         bool finish, bool ranges = true)
{
    if (!r.ready && r.problem.empty()) prepare(r, path, model);
    if (!r.ready) {
        state.SkipWithError(r.problem.c_str());
        return;
    }
    r.finish = finish;
    r.ranges = ranges;
    LpStatus status = LpStatus::Ok;
    for (auto _ : state) {
        status = regression(r);
        benchmark::DoNotOptimize(r.work.lad.result.sum_abs_residuals);
        benchmark::ClobberMemory();
    }
    if (status != LpStatus::Ok) state.SkipWithError("the LP task failed");
    state.counters["pivots"] = r.work.lad.result.pivot_count;
    state.counters["objective"] = r.work.lad.result.sum_abs_residuals;
    state.counters["face_pivots"] = ranges ? r.work.lad.ranges->pivots : 0;
    state.counters["face_searched"] = ranges && r.work.lad.ranges->searched ? 1 : 0;
}

std::string full_size_path()
{
    const char* path = std::getenv("KOVRAMEL_BENCH_DATA");
    return path != nullptr && *path != '\0' ? path : source_path("tests/data/engine/full.dat");
}

std::string full_size_model()
{
    const char* model = std::getenv("KOVRAMEL_BENCH_MODEL");
    if (model != nullptr && *model != '\0') return model;
    std::string text = "Y";
    for (int j = 1; j <= 19; ++j) text += " X" + std::to_string(j);
    return text;
}

const char* const STACK_LOSS_MODEL = "STACKLOSS AIRFLOW WATERTEMP ACIDCONC";

const std::string STACK_LOSS_DATA = "tests/data/engine/stackloss.dat";

void full_size(benchmark::State& state)
{
    static Regression r;
    run(state, r, full_size_path(), full_size_model(), false);
}
void stack_loss(benchmark::State& state)
{
    static Regression r;
    run(state, r, source_path(STACK_LOSS_DATA), STACK_LOSS_MODEL, false);
}
void full_size_with_finish(benchmark::State& state)
{
    static Regression r;
    run(state, r, full_size_path(), full_size_model(), true);
}
void stack_loss_with_finish(benchmark::State& state)
{
    static Regression r;
    run(state, r, source_path(STACK_LOSS_DATA), STACK_LOSS_MODEL, true);
}

void full_size_with_finish_without_ranges(benchmark::State& state)
{
    static Regression r;
    run(state, r, full_size_path(), full_size_model(), true, false);
}

void stack_loss_with_finish_without_ranges(benchmark::State& state)
{
    static Regression r;
    run(state, r, source_path(STACK_LOSS_DATA), STACK_LOSS_MODEL, true, false);
}

const std::string NOT_UNIQUE_DATA = "tests/data/ranges/fullties.dat";

void full_size_not_unique_with_finish(benchmark::State& state)
{
    static Regression r;
    run(state, r, source_path(NOT_UNIQUE_DATA), full_size_model(), true);
}
void full_size_not_unique_with_finish_without_ranges(benchmark::State& state)
{
    static Regression r;
    run(state, r, source_path(NOT_UNIQUE_DATA), full_size_model(), true, false);
}

}  // namespace

BENCHMARK(full_size)->Unit(benchmark::kMicrosecond);
BENCHMARK(stack_loss)->Unit(benchmark::kMicrosecond);
BENCHMARK(full_size_with_finish)->Unit(benchmark::kMicrosecond);
BENCHMARK(stack_loss_with_finish)->Unit(benchmark::kMicrosecond);
BENCHMARK(full_size_with_finish_without_ranges)->Unit(benchmark::kMicrosecond);
BENCHMARK(stack_loss_with_finish_without_ranges)->Unit(benchmark::kMicrosecond);
BENCHMARK(full_size_not_unique_with_finish)->Unit(benchmark::kMicrosecond);
BENCHMARK(full_size_not_unique_with_finish_without_ranges)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
