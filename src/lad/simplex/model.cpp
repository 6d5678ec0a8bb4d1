// The model of one regression: the complete observations and the test that
// refuses a model that cannot be estimated.

#include <string>

#include "lad/lad.h"

// Flags each observation that lacks a value in a used variable, then counts the unflagged ones;
// the count reads those flags, so marking must run first. Lists and arrays start at index 1.
bool name_in_list(std::string_view name, int count, const std::string* list)
{
    for (int i = 1; i <= count; ++i) {
        if (list[i] == name) return true;
    }
    return false;
}

void mark_incomplete_observations(const DataMatrix& data, ModelSpec& model)
{
    int used_count = model.explaining_count + 1;
    for (int i = 1; i <= data.observation_count; ++i) {
        // Cleared first, so a flag from an earlier model does not linger.
        model.incomplete[i] = 0;
        for (int j = 1; j <= used_count; ++j) {
            if (data_missing(data, model.used_variables[j], i)) {
                model.incomplete[i] = 1;
                break;
            }
        }
    }
}

void count_complete_observations(const DataMatrix& data, ModelSpec& model)
{
    int count = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] == 0) ++count;
    }
    model.complete_count = count;
}

// With k = 3, n = 5 passes and n = 4 fails.
bool enough_degrees_of_freedom(int k, int n) { return n - k >= 2; }
