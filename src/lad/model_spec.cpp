// The model of one regression: the explaining variables, the complete
// observations and the checks that refuse a model that cannot be estimated.

#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "lad/lad.h"

// Returns false only after the message is out, so a caller need not report the refusal again.
bool require_two_variables(int variable_count)
{
    if (variable_count > 1) return true;
    attention_signal();
    write_line("ONLY ONE VARIABLE IN THE DATA, AT LEAST TWO NEEDED");
    return false;
}

// Entries 1 to count are compared exactly; with a count of 0 every name is absent.
bool name_in_list(std::string_view name, int count, const std::string* list)
{
    for (int i = 1; i <= count; ++i) {
        if (list[i] == name) return true;
    }
    return false;
}

namespace {

// One line of explaining names; false (after its message) when a name is
// unknown or is the dependent variable.
bool explaining_names_acceptable(const DataMatrix& data, const ModelSpec& model, int typed_count)
{
    const std::string* typed = model.explaining_names;
    for (int i = 1; i <= typed_count; ++i) {
        // The first unknown name ends the check, so a refused line gets one message, however many
        // of its names are wrong.
        if (!name_in_list(typed[i], data.variable_count, data.names)) {
            attention_signal();
            write_line("VARIABLE " + typed[i] + " NOT FOUND");
            return false;
        }
    }
    const std::string& dependent = data.names[model.dependent_index];
    // The search runs the other way round here: the one dependent name is looked up among the
    // typed ones. dependent_index must be set before the question is asked.
    if (name_in_list(dependent, typed_count, typed)) {
        attention_signal();
        write_line("VARIABLE " + dependent + " IS THE DEPENDENT VARIABLE");
        return false;
    }
    return true;
}

}  // namespace

void ask_explaining_variables(const DataMatrix& data, WorkStorage& work, ModelSpec& model)
{
    // Places past the typed names stay at -1. That includes place explaining_count + 1, which
    // belongs to the dependent variable and is not filled here, so it has to be set after this
    // function and before the observations are marked.
    for (int i = 1; i <= data.variable_count; ++i) model.used_variables[i] = -1;
    write_line("NAME THE EXPLAINING");

    RowSource keyboard;
    keyboard.file = nullptr;
    keyboard.echo = false;
    keyboard.recall_lines = work.recall_lines;
    std::string unused_comment;
    int typed_count = 0;
    for (;;) {
        typed_count = 0;
        bool failed = read_name_row(keyboard, unused_comment, model.explaining_names, typed_count,
                                    work.row_items);
        // Neither a failed read nor a refused line leaves the loop; the question is repeated until
        // a line is accepted.
        if (failed) continue;
        if (explaining_names_acceptable(data, model, typed_count)) break;
    }

    // The explaining variables keep the order in which they were typed.
    for (int i = 1; i <= data.variable_count; ++i) {
        for (int j = 1; j <= typed_count; ++j) {
            // The place comes from the typed position j and the value from the data position i.
            // With data columns X W Y and the line "W X", used_variables[1] becomes 2 and
            // used_variables[2] becomes 1.
            if (model.explaining_names[j] == data.names[i]) model.used_variables[j] = i;
        }
    }
    model.explaining_count = typed_count;
}

// One missing value among the explaining variables or the dependent one is enough to drop the
// observation; gaps in unused variables do not matter.
void mark_incomplete_observations(const DataMatrix& data, ModelSpec& model)
{
    int used_count = model.explaining_count + 1;
    for (int i = 1; i <= data.observation_count; ++i) {
        model.incomplete[i] = 0;
        for (int j = 1; j <= used_count; ++j) {
            if (data_missing(data, model.used_variables[j], i)) {
                model.incomplete[i] = 1;
                break;
            }
        }
    }
}

// Depends on the flags of mark_incomplete_observations and must be repeated whenever they change.
void count_complete_observations(const DataMatrix& data, ModelSpec& model)
{
    int count = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] == 0) ++count;
    }
    model.complete_count = count;
}

// The condition is the same as n >= k + 2, the number the message gives: for k = 3, n = 4 is
// refused with "AT LEAST 5" and n = 5 passes.
bool check_degrees_of_freedom(int k, int n)
{
    if (n - k >= 2) return true;
    attention_signal();
    write_line("INSUFFICIENT DEGREES OF FREEDOM");
    write_line("AT LEAST " + std::to_string(k + 2) +
               " COMPLETE OBSERVATIONS NEEDED FOR THE ANALYSIS REQUESTED");
    return false;
}

void show_dependent_help()
{
    // Neighbouring literals without a comma join into one line, so the blanks and the escapes
    // after them are a single entry. A hex escape also swallows any hex digits that follow it
    // directly, so take care when putting text right behind one.
    write_help({
        "The multiple LAD regression analysis estimates the coefficients of",
        "   Y = a + b(1)X(1) + ... + b(M)X(M).",
        "Give the name of the dependent variable (corresponding to Y).",
        "                                         "
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
        "To exit multiple LAD regression analysis \xB3 type END \xB3",
        "                                         "
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    });
}
