#pragma once
// For the diagram tests: a small data set with a simple model and its
// results in the program's storage, a scratch directory, and a child process
// with scripted keys and plain output (and chosen environment variables)
// whose screen output and exit status are captured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/data_storage.h"
#include "diagrams/diagrams.h"
#include "lad/lad.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "report/report_test_support.h"
#include "support/exit_actions.h"
#include "storage_fixture.h"
#include "test_support.h"

// The diagram tests' work areas: the diagrams' and those of the layers below.
struct DiagramTestWork {
    ReaderWork reader;
    LadWork lad;
    DiagramWork diagrams;
};
inline bool reserve_test_step(int step, DataMatrix& data, DiagramTestWork& work)
{
    return reserve_data_step(step, data, work.reader) && reserve_lad_step(step, work.lad) &&
           reserve_diagram_step(step, work.diagrams);
}
inline void release_test_step(int step, DataMatrix& data, DiagramTestWork& work)
{
    release_diagram_step(step, work.diagrams);
    release_lad_step(step, work.lad);
    release_data_step(step, data, work.reader);
}

namespace diagrams_test {

constexpr Real MISSING = UNDEFINED_REAL;  // marks a missing value in a test column

using kv_test::lines_of;
using kv_test::ScratchDir;

// A data set in the program's storage, with a model of the given dependent
// and explaining variables whose fit is intercept + slopes . x.

struct Scenario {
    kv_test::TestStorage<DiagramTestWork> storage;
    DataMatrix& data = storage.data;
    DiagramTestWork& work = storage.work;
    const bool& reserved = storage.reserved;

    void set_data(const std::vector<std::string>& names,
                  const std::vector<std::vector<Real>>& columns)
    {
        data.variable_count = static_cast<int>(names.size());
        data.observation_count = static_cast<int>(columns.front().size());
        for (int v = 1; v <= data.variable_count; ++v) {
            data.names[v] = names[v - 1];
            for (int o = 1; o <= data.observation_count; ++o) {
                Real value = columns[v - 1][o - 1];
                data_missing(data, v, o) = value == MISSING;
                data_value(data, v, o) = value == MISSING ? 0 : value;
            }
        }
    }

    // The model and a fit with the given coefficients.
    void set_model(int dependent, const std::vector<int>& explaining, Real intercept,
                   const std::vector<Real>& slopes)
    {
        ModelSpec& m = work.lad.model;
        LadResult& r = work.lad.result;
        m.dependent_index = dependent;
        m.explaining_count = static_cast<int>(explaining.size());
        for (int j = 1; j <= m.explaining_count; ++j) m.used_variables[j] = explaining[j - 1];
        m.used_variables[m.explaining_count + 1] = dependent;
        mark_incomplete_observations(data, m);
        count_complete_observations(data, m);
        r.intercept = intercept;
        for (int j = 1; j <= m.explaining_count; ++j) r.coefficients[j] = slopes[j - 1];
        for (int o = 1; o <= data.observation_count; ++o) {
            if (m.incomplete[o] != 0) {
                r.predicted[o] = UNDEFINED_REAL;
                r.residuals[o] = UNDEFINED_REAL;
                continue;
            }
            Real fit = intercept;
            for (int j = 1; j <= m.explaining_count; ++j) {
                fit += slopes[j - 1] * data_value(data, explaining[j - 1], o);
            }
            r.predicted[o] = fit;
            r.residuals[o] = data_value(data, dependent, o) - fit;
        }
    }
};

struct ChildRun {
    int status = -1;     // exit status, or 128 + signal
    std::string screen;  // plain output, as CP437
};

// Runs body in a child process: stdin holds the keys, the environment gets
// the given variables; the child ends through end_program.
inline ChildRun
run_in_child(const std::function<void()>& body, const std::string& keys = "",
             const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    kv_test::ChildOptions options;
    options.input = keys;
    options.unset_env = {"KOVRAMEL_GRAPHICS"};
    options.env = environment;
    kv_test::ChildOutput child = report_test::run_console_child(options, body);
    return {child.status, utf8_to_cp437(child.out)};
}

}  // namespace diagrams_test
