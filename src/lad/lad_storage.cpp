// The engine's table of work areas (see lad_work.h).

#include "lad/lad_work.h"

#include "lad/lp_columns.h"
#include "lad/lp_finish.h"
#include "support/work_area.h"

namespace {

constexpr std::size_t LP_ROW_ALIGNMENT = 64;
constexpr std::size_t LP_ROW_BYTES = LP_ROW_STRIDE * sizeof(Real);

// Index ranges [1..n] take n + 1 elements.
constexpr std::size_t VARIABLE_SLOTS = MAX_VARIABLES + 1;
constexpr std::size_t OBSERVATION_ENTRIES = OBSERVATION_SLOTS + 1;
constexpr std::size_t LP_ROW_SLOTS = MAX_LP_ROWS + 1;
constexpr std::size_t LP_COLUMN_SLOTS = MAX_LP_COLUMNS + 1;
constexpr std::size_t LEVEL_SLOTS = 1 + 1;
constexpr std::size_t CROSS_PRODUCT_ENTRIES = (MAX_VARIABLES + 1) * (MAX_VARIABLES + 1);

// The short LP names fit in the string itself.
static_assert(MAX_NAME_LENGTH < sizeof(std::string), "LP names are kept inside the string");

// A tableau: its table of row references and every row, each a block of its own.
constexpr std::size_t TABLEAU_BYTES = LP_ROW_SLOTS * sizeof(Real*) + MAX_LP_ROWS * LP_ROW_BYTES;

Real* reserve_lp_row() { return reserve_aligned_work_block(LP_ROW_BYTES, LP_ROW_ALIGNMENT); }
void release_lp_row(Real*& row) { release_aligned_work_block(row, LP_ROW_ALIGNMENT); }

using Area = WorkArea<LadWork>;

// One block of count elements at the member the two accessors name.
#define LAD_BLOCK(step, type, count, member)                                   \
    Area                                                                       \
    {                                                                          \
        step, work_block_bytes<type>(count),                                   \
            [](LadWork& w) { return reserve_work_block(w.member, count); },    \
            [](LadWork& w) { release_work_block(w.member); }                   \
    }

constexpr Area LAD_AREAS[] = {
    // The working tableau and its copy come first: "OUT OF MEMORY FOR HUGE POINTERS".
    {WORK_STEP_TABLEAUX, TABLEAU_BYTES, [](LadWork& w) { return allocate_lp_rows(w.tableau.rows); },
     [](LadWork& w) { release_lp_rows(w.tableau.rows); }},
    {WORK_STEP_TABLEAUX, TABLEAU_BYTES, [](LadWork& w) { return allocate_lp_rows(w.snapshot.rows); },
     [](LadWork& w) { release_lp_rows(w.snapshot.rows); }},
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.coefficients),
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.means),
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.medians),
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.std_errors),
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.t_values),
    LAD_BLOCK(2, Real, VARIABLE_SLOTS, result.probabilities),
    LAD_BLOCK(3, Real, OBSERVATION_ENTRIES, result.predicted),
    LAD_BLOCK(3, Real, OBSERVATION_ENTRIES, result.residuals),
    LAD_BLOCK(3, Real, OBSERVATION_ENTRIES, sort_work),
    LAD_BLOCK(4, Real, CROSS_PRODUCT_ENTRIES, cross_products),
    {6, work_texts_bytes(VARIABLE_SLOTS),
     [](LadWork& w) { return reserve_work_texts(w.model.explaining_names, VARIABLE_SLOTS); },
     [](LadWork& w) { release_work_block(w.model.explaining_names); }},
    LAD_BLOCK(10, std::uint8_t, OBSERVATION_ENTRIES, model.incomplete),
    LAD_BLOCK(11, int, VARIABLE_SLOTS, model.used_variables),
    LAD_BLOCK(14, std::string, LP_COLUMN_SLOTS, tableau.column_names),
    LAD_BLOCK(15, std::string, LP_ROW_SLOTS, tableau.row_names),
    LAD_BLOCK(16, std::string, LEVEL_SLOTS, tableau.level_names),
    LAD_BLOCK(17, Real, LP_ROW_SLOTS, tableau.rhs),
    {18, LP_ROW_BYTES, [](LadWork& w) { return (w.tableau.objective = reserve_lp_row()) != nullptr; },
     [](LadWork& w) { release_lp_row(w.tableau.objective); }},
    {18, LP_ROW_BYTES, [](LadWork& w) { return (w.tableau.criteria = reserve_lp_row()) != nullptr; },
     [](LadWork& w) { release_lp_row(w.tableau.criteria); }},
    LAD_BLOCK(19, int, LP_ROW_SLOTS, tableau.basis),
    LAD_BLOCK(20, Real, LP_ROW_SLOTS, accuracy_work),
    LAD_BLOCK(20, Real, LP_ROW_SLOTS, snapshot.rhs),
    LAD_BLOCK(20, int, LP_ROW_SLOTS, snapshot.basis),
    // The check of the final basis and its finish, and the column store of
    // the mirrored steps.
    LAD_BLOCK(WORK_STEP_BEYOND_TABLE, LpFinishArea, 1, finish),
    LAD_BLOCK(WORK_STEP_BEYOND_TABLE, LpColumnStore, 1, columns),
};

#undef LAD_BLOCK

}  // namespace

bool allocate_lp_rows(Real**& rows)
{
    if (!reserve_work_block(rows, LP_ROW_SLOTS)) {
        rows = nullptr;
        return false;
    }
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        rows[i] = reserve_lp_row();
        if (rows[i] == nullptr) return false;
    }
    return true;
}

void release_lp_rows(Real**& rows)
{
    if (rows == nullptr) return;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) release_lp_row(rows[i]);
    release_work_block(rows);
}

bool reserve_lad_step(int step, LadWork& work) { return reserve_work_step(LAD_AREAS, step, work); }
void release_lad_step(int step, LadWork& work) { release_work_step(LAD_AREAS, step, work); }
std::size_t lad_step_bytes(int step) { return work_step_bytes(LAD_AREAS, step); }
