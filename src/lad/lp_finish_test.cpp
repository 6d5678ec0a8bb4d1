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
#include <sstream>
#include <string>
#include <vector>

#include "data/data_input.h"
#include "data/data_test_support.h"
#include "lad/lad.h"
#include "lad/lp_finish.h"

namespace {

const std::string FINISH_DATA = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/finish/";

// ---- switches ------------------------------------------------------------------------

// Sets the finish on or off and keeps the screen quiet for one test.
struct FinishSwitch {
    bool saved_enabled = lp_finish_enabled;
    bool saved_quiet = lp_finish_quiet;
    bool saved_progress = lp_progress_quiet;
    explicit FinishSwitch(bool enabled)
    {
        lp_finish_enabled = enabled;
        lp_finish_quiet = true;
        lp_progress_quiet = true;
    }
    ~FinishSwitch()
    {
        lp_finish_enabled = saved_enabled;
        lp_finish_quiet = saved_quiet;
        lp_progress_quiet = saved_progress;
    }
};

// ---- data sets -------------------------------------------------------------------------

std::string upper(std::string s)
{
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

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
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> rows;
    std::string line;
    std::string pending;
    while (std::getline(in, line)) {
        std::size_t bang = line.find('!');
        if (bang != std::string::npos) line.erase(bang);
        while (!line.empty() && (unsigned char)line.back() <= ' ') line.pop_back();
        if (line.empty()) continue;
        if (line.back() == '&') {
            line.pop_back();
            pending += line + " ";
            continue;
        }
        rows.push_back(pending + line);
        pending.clear();
    }
    if (rows.empty()) return false;
    std::vector<std::string> names = words_of(rows[0]);
    data.variable_count = (int)names.size();
    for (int v = 1; v <= data.variable_count; ++v) data.names[v] = upper(names[v - 1]);
    int count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string> items = words_of(rows[r]);
        if (items.size() == 1 && upper(items[0]) == "END") break;
        if ((int)items.size() != data.variable_count || count == MAX_OBSERVATIONS) return false;
        ++count;
        for (int v = 1; v <= data.variable_count; ++v) {
            const std::string& item = items[v - 1];
            data_missing(data, v, count) = item == "#";
            if (item != "#" && !parse_real(item, data_value(data, v, count))) return false;
        }
    }
    data.observation_count = count;
    return true;
}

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
    bool std_errors_available = false;
    double residual_scale = 0;
    std::vector<double> std_errors;     // intercept first
    std::vector<double> t_values;
    std::vector<double> probabilities;
};

std::vector<double> numbers_after(const std::vector<std::string>& words)
{
    std::vector<double> v;
    for (std::size_t i = 1; i < words.size(); ++i) v.push_back(std::strtod(words[i].c_str(), nullptr));
    return v;
}

bool read_expected(const std::string& case_name, Expected& e)
{
    std::ifstream in(FINISH_DATA + case_name + ".expected");
    if (!in) return false;
    e.case_name = case_name;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& key = w[0];
        if (key == "data") e.data_file = w.at(1);
        else if (key == "model") {
            e.dependent = w.at(1);
            e.explaining.assign(w.begin() + 2, w.end());
        } else if (key == "observations") e.observations = std::stoi(w.at(1));
        else if (key == "objective") e.objective = numbers_after(w).at(0);
        else if (key == "unique") e.unique = w.at(1) == "1";
        else if (key == "coefficients") e.coefficients = numbers_after(w);
        else if (key == "passes_through") {
            for (double d : numbers_after(w)) e.passes_through.push_back((int)d);
        } else if (key == "std_errors_available") e.std_errors_available = w.at(1) == "1";
        else if (key == "residual_scale") e.residual_scale = numbers_after(w).at(0);
        else if (key == "std_errors") e.std_errors = numbers_after(w);
        else if (key == "t_values") e.t_values = numbers_after(w);
        else if (key == "probabilities") e.probabilities = numbers_after(w);
    }
    return !e.data_file.empty() && !e.coefficients.empty();
}

// ---- one regression ------------------------------------------------------------------------

struct Regression {
    int status = -1;
    int pivots = 0;
    LpFinishOutcome outcome = LpFinishOutcome::NotRun;
    int extra_pivots = 0;
    Real objective = 0;
    Real lp_inaccuracy = 0;
    std::vector<Real> coefficients;  // intercept first
    std::vector<Real> residuals;     // by observation number (index 0 unused)
    bool std_errors_available = false;
    Real residual_scale = 0;
    std::vector<Real> std_errors;     // intercept first
    std::vector<Real> t_values;
    std::vector<Real> probabilities;
};

bool set_model(TestStorage& st, const std::string& dependent,
               const std::vector<std::string>& explaining)
{
    ModelSpec& model = st.work.model;
    const int k = (int)explaining.size();
    for (int j = 1; j <= k; ++j) {
        model.used_variables[j] = variable_number(st.data, explaining[j - 1]);
        if (model.used_variables[j] == 0) return false;
    }
    model.used_variables[k + 1] = variable_number(st.data, dependent);
    if (model.used_variables[k + 1] == 0) return false;
    for (int j = k + 2; j <= MAX_VARIABLES; ++j) model.used_variables[j] = -1;
    model.dependent_index = model.used_variables[k + 1];
    model.explaining_count = k;
    mark_incomplete_observations(st.data, model);
    count_complete_observations(st.data, model);
    return true;
}

// Builds the task of the current model and takes its snapshot.
int build_task(TestStorage& st)
{
    int status = build_lp_task(st.data, st.work.model, st.work.tableau);
    if (status == LP_STATUS_OK) take_lp_snapshot(st.work.tableau, st.work.snapshot);
    return status;
}

// Everything after the solve, as the session runs it.
void read_results(TestStorage& st, Regression& r)
{
    WorkStorage& w = st.work;
    LadResult& res = w.result;
    const int k = w.model.explaining_count;
    check_lp_accuracy(w.tableau, w.snapshot, w, res);
    extract_estimates(w.tableau, w.model, res);
    compute_means(st.data, w.model, res);
    compute_medians(st.data, w.model, w, res);
    compute_fit(st.data, w.model, res);
    compute_standard_errors(st.data, w.model, w, res);
    compute_probabilities(w.model, res);
    r.objective = res.sum_abs_residuals;
    r.lp_inaccuracy = res.lp_inaccuracy;
    r.coefficients.push_back(res.intercept);
    for (int j = 1; j <= k; ++j) r.coefficients.push_back(res.coefficients[j]);
    r.residuals.assign(st.data.observation_count + 1, 0);
    for (int i = 1; i <= st.data.observation_count; ++i) r.residuals[i] = res.residuals[i];
    r.std_errors_available = res.std_errors_available;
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

Regression run_regression(TestStorage& st, bool finish)
{
    FinishSwitch on(finish);
    Regression r;
    if (build_task(st) != LP_STATUS_OK) return r;
    ReportOutput out;
    r.status = solve_lp(st.work.tableau, st.work.snapshot, LP_DISPLAY_NONE, out, st.work.result);
    r.pivots = st.work.result.pivot_count;
    r.outcome = last_lp_finish_report().outcome;
    r.extra_pivots = last_lp_finish_report().extra_pivots;
    if (r.status == LP_STATUS_OK) read_results(st, r);
    return r;
}

