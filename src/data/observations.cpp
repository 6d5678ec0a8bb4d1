// The observations: reading them into the data matrix, the conversion of
// their items, and the program's own number syntax.

#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "support/exit_actions.h"

namespace {

constexpr char MISSING_ITEM[] = "#";
constexpr int DOT_EVERY = 5;
// Leading zeros count towards this limit; the sign does not.
constexpr int MAX_INTEGER_PART = 38;
// The highest number of complete observations that is still refused, so an analysis needs three.
constexpr int TOO_FEW_COMPLETE = 2;

std::string capacity_message()
{
    return "CAPACITY EXCEEDED: MAXIMUM " + std::to_string(MAX_OBSERVATIONS) + " OBSERVERVATIONS";
}

// At the keyboard one observation beyond the capacity has been typed: it is
// dropped, and nothing but the end of the data is taken from then on.
void wait_for_end_of_data(RowSource& source, DataMatrix& data)
{
    // The notice comes before each read, and the rows typed here are neither checked nor stored.
    for (;;) {
        attention_signal();
        write_line(capacity_message());
        write_line("TYPE END");
        DataRow row = read_data_row(source, true, OBSERVATION_SLOTS, data.header_comment);
        if (row.end_of_data) break;
    }
    // The count stood at OBSERVATION_SLOTS. Lowering it is what drops the surplus observation; its
    // values stay in the matrix, beyond the count.
    data.observation_count = MAX_OBSERVATIONS;
}

// A row that passed every check goes into the next observation slot.
void store_observation(DataMatrix& data, const ReaderWork& work, int item_count)
{
    if (data.observation_count >= OBSERVATION_SLOTS) {
        // Every path checks the capacity before it reads another row.
        attention_signal();
        write_line("ABORT: TOO MANY OBSERVATIONS, OUT OF SPACE");
        end_program(EXIT_STATUS_FAILURE);
    }
    int o = ++data.observation_count;
    for (int v = 1; v <= item_count; ++v) {
        // The value slot of a missing item is not written, so the flag must be looked at before
        // the value.
        data_missing(data, v, o) = work.row_missing[v];
        if (!work.row_missing[v]) data_value(data, v, o) = work.row_values[v];
    }
}

}  // namespace

// The whole text is checked before anything is computed, so a refused text leaves value untouched.
bool parse_real(std::string_view text, Real& value)
{
    if (text.empty()) return false;
    std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t point = std::string_view::npos;
    bool any_digit = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            any_digit = true;
        } else if (c == '.' && point == std::string_view::npos) {
            point = i;
        } else {
            return false;  // a sign that is not first, a second point, or any other character
        }
    }
    if (!any_digit) return false;
    std::size_t integer_end = point == std::string_view::npos ? text.size() : point;
    if (integer_end - start > static_cast<std::size_t>(MAX_INTEGER_PART)) return false;

    Real integer_part = 0;
    for (std::size_t i = start; i < integer_end; ++i)
        integer_part = integer_part * 10 + (text[i] - '0');
    // For "12.34" this gives (4 + 0) / 10 = 0.4, then (3 + 0.4) / 10 = 0.34, and the integer part
    // 12 is added below. With "5." the loop does not run and the fraction stays 0.
    Real fraction = 0;
    if (point != std::string_view::npos) {
        for (std::size_t i = text.size(); i > point + 1; --i)
            fraction = ((text[i - 1] - '0') + fraction) / 10;
    }
    value = integer_part + fraction;
    if (text[0] == '-') value = -value;
    if (value == 0) value = 0;  // "-0" is stored as zero, without a sign
    return true;
}

// The arrays are used from index 1. Work stops at the first bad item, so after a refusal they mix
// this row with older contents and must not be stored.
bool convert_observation(const std::string* items, int item_count, int variable_count,
                         Real* row_values, bool* row_missing)
{
    if (item_count != variable_count) {
        write_line("EXACTLY " + std::to_string(variable_count) +
                   " VALUES NOW REQUIRED IN AN OBSERVATION");
        return false;
    }
    for (int i = 1; i <= item_count; ++i) {
        if (items[i] == MISSING_ITEM) {
            // row_values[i] keeps what an earlier row left there; only the flag tells that it does
            // not count.
            row_missing[i] = true;
            continue;
        }
        row_missing[i] = false;
        if (!parse_real(items[i], row_values[i])) {
            write_line("ILLEGAL REAL VALUE " + items[i]);
            return false;
        }
    }
    return true;
}

// Returns true on failure, the opposite of the checks it calls, which return true when the row
// passes.
bool read_observations(RowSource& source, DataMatrix& data, ReaderWork& work)
{
    const bool from_file = source.file != nullptr;
    data.observation_count = 0;
    for (;;) {
        // Tested before each read. There is a slot beyond MAX_OBSERVATIONS, so the capacity
        // message comes only when a surplus row has really been read, and a data set of exactly
        // the maximum is accepted.
        if (data.observation_count == OBSERVATION_SLOTS) {
            if (!from_file) {
                wait_for_end_of_data(source, data);
                return false;
            }
            write_name_line("ERROR IN FILE " + source.file_name);
            attention_signal();
            write_line(capacity_message());
            return true;
        }
        DataRow row = read_data_row(source, true, data.observation_count + 1, data.header_comment);
        if (row.failed) return true;
        if (row.end_of_data) return false;

        int items = 0;
        // Each step works on what the one before let through, and the first refusal stops the
        // chain, so only one step writes its message. The conversion is not given the source.
        bool ok = check_row_characters(row.text, true, &source) &&
                  split_items(row.text, work.row_items, items, &source) &&
                  convert_observation(work.row_items, items, data.variable_count, work.row_values,
                                      work.row_missing);
        if (!ok) {
            attention_signal();
            if (from_file) return true;
            // The count has not changed, so the next read asks for the same observation again.
            continue;
        }
        store_observation(data, work, items);
        if (from_file && !source.echo && data.observation_count % DOT_EVERY == 0)
            write_progress_mark(".");
    }
}

bool check_complete_observations(const DataMatrix& data)
{
    int complete = 0;
    for (int o = 1; o <= data.observation_count; ++o) {
        bool whole = true;
        for (int v = 1; v <= data.variable_count && whole; ++v) whole = !data_missing(data, v, o);
        if (whole) ++complete;
    }
    if (complete > TOO_FEW_COMPLETE) return true;
    attention_signal();
    write_line("ONLY " + std::to_string(complete) + " COMPLETE OBSERVATIONS, NO ANALYSIS");
    return false;
}
