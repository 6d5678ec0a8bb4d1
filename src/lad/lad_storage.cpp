// The engine's table of work areas (see lad_work.h).

#include "lad/lad_work.h"

#include <type_traits>

#include "lad/results/fit_ranges.h"
#include "lad/simplex/lp_columns.h"
#include "lad/finish/lp_finish.h"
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

// The rows of one tableau lie one after another in one zeroed block (a small
// task touches the pages of its own rows only), each followed by the
// sanitizer build's fence.
constexpr std::size_t LP_ROW_PITCH = LP_ROW_BYTES + WORK_FENCE_BYTES;
constexpr std::size_t LP_ROWS_BLOCK_BYTES = MAX_LP_ROWS * LP_ROW_PITCH;
static_assert(LP_ROW_PITCH % LP_ROW_ALIGNMENT == 0, "each row of the block starts aligned");

// The rows come zeroed: the first clear and the first copy need not touch them.
bool allocate_zeroed_tableau(LpTableau& t)
{
    if (!allocate_lp_rows(t.rows)) return false;
    t.filled_rows = t.filled_width = 0;
    return true;
}

bool allocate_zeroed_snapshot(LpSnapshot& s)
{
    if (!allocate_lp_rows(s.rows)) return false;
    s.filled_rows = s.filled_width = 0;
    return true;
}

// The records of the check of the final basis, of the column store and of
// the search of the best fits' face start as zero bytes from a zeroed block,
// so that only the parts a task uses are ever supplied; `start` sets the few
// fields whose starting value is not zero (a test holds each record to its
// value-initialised form byte for byte).
template <class T> bool reserve_zeroed_record(T*& record, void (*start)(T&))
{
    static_assert(std::is_aggregate_v<T> && std::is_trivially_destructible_v<T>);
    record = static_cast<T*>(reserve_zeroed_work_block(sizeof(T), alignof(T)));
    if (record == nullptr) return false;
    start(*record);
    return true;
}

template <class T> void release_zeroed_record(T*& record)
{
    release_zeroed_work_block(record, sizeof(T));
    record = nullptr;
}

void start_finish_area(LpFinishArea& area)
{
    area.work.b_size = 1;
    area.work.whole_tableau = true;
}

void start_column_store(LpColumnStore&) {}

void start_fit_range_work(FitRangeWork& work)
{
    work.y_scale = 1;
    work.criterion_tolerance = FACE_CRITERION_TOLERANCE;
    work.range_share = FIT_RANGE_SHARE;
    work.sum_share = FACE_SUM_SHARE;
}

using Area = WorkArea<LadWork>;

// One block of count elements at the member the two accessors name.
#define LAD_BLOCK(step, type, count, member)                                                       \
    Area                                                                                           \
    {                                                                                              \
        step, work_block_bytes<type>(count),                                                       \
            [](LadWork& w) { return reserve_work_block(w.member, count); },                        \
            [](LadWork& w) { release_work_block(w.member); }                                       \
    }

constexpr Area LAD_AREAS[] = {
    // The working tableau and its copy come first: "OUT OF MEMORY FOR HUGE POINTERS".
    {WORK_STEP_TABLEAUX, TABLEAU_BYTES,
     [](LadWork& w) { return allocate_zeroed_tableau(w.tableau); },
     [](LadWork& w) { release_lp_rows(w.tableau.rows); }},
    {WORK_STEP_TABLEAUX, TABLEAU_BYTES,
     [](LadWork& w) { return allocate_zeroed_snapshot(w.snapshot); },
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
    {18, LP_ROW_BYTES,
     [](LadWork& w) { return (w.tableau.objective = reserve_lp_row()) != nullptr; },
     [](LadWork& w) { release_lp_row(w.tableau.objective); }},
    {18, LP_ROW_BYTES,
     [](LadWork& w) { return (w.tableau.criteria = reserve_lp_row()) != nullptr; },
     [](LadWork& w) { release_lp_row(w.tableau.criteria); }},
    LAD_BLOCK(19, int, LP_ROW_SLOTS, tableau.basis),
    LAD_BLOCK(20, Real, LP_ROW_SLOTS, accuracy_work),
    LAD_BLOCK(20, Real, LP_ROW_SLOTS, snapshot.rhs),
    LAD_BLOCK(20, int, LP_ROW_SLOTS, snapshot.basis),
    // The check of the final basis and its finish, the column store of the
    // mirrored steps and the search of the best fits' face.
    {WORK_STEP_BEYOND_TABLE, sizeof(LpFinishArea),
     [](LadWork& w) { return reserve_zeroed_record(w.finish, start_finish_area); },
     [](LadWork& w) { release_zeroed_record(w.finish); }},
    {WORK_STEP_BEYOND_TABLE, sizeof(LpColumnStore),
     [](LadWork& w) { return reserve_zeroed_record(w.columns, start_column_store); },
     [](LadWork& w) { release_zeroed_record(w.columns); }},
    {WORK_STEP_BEYOND_TABLE, sizeof(FitRangeWork),
     [](LadWork& w) { return reserve_zeroed_record(w.ranges, start_fit_range_work); },
     [](LadWork& w) { release_zeroed_record(w.ranges); }},
};

#undef LAD_BLOCK

}  // namespace

// The block of the rows is the request of row 1, and each further row counts
// as a request of its own; rows[1] holds the block until the release.
bool allocate_lp_rows(Real**& rows)
{
    if (!reserve_work_block(rows, LP_ROW_SLOTS)) {
        rows = nullptr;
        return false;
    }
    // The trace counts the rows themselves, as the tableau's size does.
    auto* block = static_cast<unsigned char*>(reserve_zeroed_work_block(
        LP_ROWS_BLOCK_BYTES, LP_ROW_ALIGNMENT, MAX_LP_ROWS * LP_ROW_BYTES));
    if (block == nullptr) return false;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        if (i > 1 && work_request_refused()) return false;
        unsigned char* row = block + static_cast<std::size_t>(i - 1) * LP_ROW_PITCH;
        rows[i] = reinterpret_cast<Real*>(row);
        fence_work_range(row + LP_ROW_BYTES, WORK_FENCE_BYTES);
    }
    return true;
}

void release_lp_rows(Real**& rows)
{
    if (rows == nullptr) return;
    release_zeroed_work_block(rows[1], LP_ROWS_BLOCK_BYTES);
    for (int i = 1; i <= MAX_LP_ROWS; ++i) rows[i] = nullptr;
    release_work_block(rows);
}

bool reserve_lad_step(int step, LadWork& work) { return reserve_work_step(LAD_AREAS, step, work); }
void release_lad_step(int step, LadWork& work) { release_work_step(LAD_AREAS, step, work); }
std::size_t lad_step_bytes(int step) { return work_step_bytes(LAD_AREAS, step); }
