// Asking for a variable by name, and the list of names shown before the question.

#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "report/number_format.h"
#include "report/report_writer.h"

namespace {

constexpr int NAME_FIELD_WIDTH = 12;

}  // namespace

// Returns the variable's number, ANSWER_NO or ANSWER_END, or 0 with help set after a question
// mark. The two reserved answers are tested before the names, so a variable called N or END cannot
// be chosen here.
int find_variable(std::string_view prompt, const DataMatrix& data, bool& help)
{
    help = false;
    DialogueState& state = dialogue();
    for (;;) {
        std::string answer = read_answer(prompt, state.shared_recall_text, "");
        if (answer == "?") {
            help = true;
            return 0;
        }
        // Stored before the lookup, so a name that is then not found is kept for recall too; an
        // empty answer leaves the older text in place.
        if (!answer.empty()) state.shared_recall_text = cut_text(answer);
        // Only the answer is upper-cased, so a name in data matches only if it is stored in upper
        // case.
        std::string name = upper_case_text(trim_right(answer));
        if (name == "N") return ANSWER_NO;
        if (name == "END") return ANSWER_END;
        for (int v = 1; v <= data.variable_count; ++v) {
            if (data.names[v] == name) return v;
        }
        attention_signal();
        if (name.empty())
            write_line("NO VARIABLE");
        else
            write_line("VARIABLE " + name + " NOT FOUND");
    }
}

void list_variable_names(const DataMatrix& data)
{
    int line_counter = 0;
    for (int v = 1; v <= data.variable_count; ++v) {
        write_screen_row_item(v, " " + right_justify_or_stars(data.names[v], NAME_FIELD_WIDTH),
                              line_counter);
    }
    end_screen_row(data.variable_count, line_counter);
}
