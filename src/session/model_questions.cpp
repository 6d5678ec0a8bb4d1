// The questions of one regression's model: the dependent and the explaining
// variables, the messages that refuse a model, the LP-task display, and
// their help texts.

#include "session/model_questions.h"

#include <string>

#include "console/dialogue.h"
#include "lad/lad.h"

// A regression takes one dependent and at least one explaining variable, hence two. The session
// calls this as soon as the names are known, so a data set with a single name is refused before
// its observations are read.
bool require_two_variables(int variable_count)
{
    if (variable_count > 1) return true;
    attention_signal();
    write_line("ONLY ONE VARIABLE IN THE DATA, AT LEAST TWO NEEDED");
    return false;
}

namespace {

// One line of explaining names; false (after its message) when a name is
// unknown or is the dependent variable.
bool explaining_names_acceptable(const DataMatrix& data, const ModelSpec& model, int typed_count)
{
    // Both name lists count from 1; element 0 of the typed names is not looked at.
    const std::string* typed = model.explaining_names;
    for (int i = 1; i <= typed_count; ++i) {
        if (!name_in_list(typed[i], data.variable_count, data.names)) {
            attention_signal();
            write_line("VARIABLE " + typed[i] + " NOT FOUND");
            return false;
        }
    }
    // The dependent variable is looked for only after every typed name was found, so a line with
    // both mistakes gets the message about the unknown name. The index must already be set when
    // this runs.
    const std::string& dependent = data.names[model.dependent_index];
    if (name_in_list(dependent, typed_count, typed)) {
        attention_signal();
        write_line("VARIABLE " + dependent + " IS THE DEPENDENT VARIABLE");
        return false;
    }
    return true;
}

}  // namespace

// Asks until a whole line of names is acceptable, then turns the names into data positions. With
// the data X1 X2 X3 Y and the line "X3 X1", used_variables becomes 3, 1, -1, -1 and
// explaining_count 2. The caller adds the dependent variable behind them.
void ask_explaining_variables(const DataMatrix& data, ReaderWork& work, ModelSpec& model)
{
    // The model is reused by the next regression, so entries of a longer earlier model would stay
    // behind without this reset.
    for (int i = 1; i <= data.variable_count; ++i) model.used_variables[i] = -1;
    write_line("NAME THE EXPLAINING");

    RowSource keyboard;
    keyboard.file = nullptr;
    keyboard.echo = false;
    keyboard.recall_lines = work.recall_lines;
    std::string unused_comment;
    int typed_count = 0;
    for (;;) {
        // A refused line contributes nothing: the count restarts and the names are typed again in
        // full.
        typed_count = 0;
        bool failed = read_name_row(keyboard, unused_comment, model.explaining_names, typed_count,
                                    work.row_items);
        if (failed) continue;
        if (explaining_names_acceptable(data, model, typed_count)) break;
    }

    // The explaining variables keep the order in which they were typed.
    for (int i = 1; i <= data.variable_count; ++i) {
        // The slot is the typed position j and the stored value is the data position i.
        for (int j = 1; j <= typed_count; ++j) {
            if (model.explaining_names[j] == data.names[i]) model.used_variables[j] = i;
        }
    }
    model.explaining_count = typed_count;
}

bool check_degrees_of_freedom(int k, int n)
{
    if (enough_degrees_of_freedom(k, n)) return true;
    attention_signal();
    write_line("INSUFFICIENT DEGREES OF FREEDOM");
    // The figure is worked out here apart from the test above, so the two must agree: k = 3 needs
    // 5 observations, one more than its 3 coefficients and the constant.
    write_line("AT LEAST " + std::to_string(k + 2) +
               " COMPLETE OBSERVATIONS NEEDED FOR THE ANALYSIS REQUESTED");
    return false;
}

void show_dependent_help()
{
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

int ask_dependent_variable(const DataMatrix& data)
{
    for (;;) {
        bool help = false;
        // A positive result is a variable's number; the special answers are told apart below. END
        // can become 0 because variable numbers start at 1.
        const int dependent = find_variable("NAME DEPENDENT VARIABLE? ", data, help);
        if (help) {
            show_dependent_help();
            continue;
        }
        if (dependent == ANSWER_NO) {
            attention_signal();
            write_line("VARIABLE N NOT FOUND");
            continue;
        }
        return dependent == ANSWER_END ? 0 : dependent;
    }
}

bool ask_display_lp_task()
{
    bool display = false;
    // A true result means that help was asked for; on false the answer is in display.
    while (ask_yes_no("DISPLAY LP-TASK (Warning: May produce extensive output)", 'N', display)) {
        show_lp_help();
    }
    return display;
}

void show_lp_help()
{
    write_help({
        "Least absolute deviation multiple regression is equivalent to the following",
        "linear goal programming programming problem:",
        "       n",
        "  Min Sum (Pj + Nj)",
        "      j=1",
        "  subject to",
        "       n               \xDA\xC4\xC4\xC4\xC4\xC2\xC4 absolute deviation",
        "  a + Sum x(i,j)b(i) + Pj + Nj  = y(j)",
        "      j=1 \xC0\xC4 explaining variables \xC0\xC4 dependent variable",
        "This option displays the first and the optimal simplex-tableau of this linear",
        "goal programming task. If you want to know more about linear goal programming",
        "see the references in pemberak.lis distributed along with the morvi package",
        "available separately from the author.",
    });
}
