// All storage of the program, reserved once at start-up in a fixed order and
// given back once at the end. Every block is requested with a non-throwing
// allocation, so that memory that cannot be had is a message, not a crash.

#include "session/work_areas.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "console/dialogue.h"
#include "lad/lp_finish.h"
#include "platform/memory.h"
#include "support/exit_actions.h"

namespace {

constexpr std::size_t LP_ROW_ALIGNMENT = 64;
constexpr std::size_t LP_ROW_BYTES = LP_ROW_STRIDE * sizeof(Real);

// Index ranges [1..n] take n + 1 elements.
constexpr std::size_t VARIABLE_SLOTS = MAX_VARIABLES + 1;
constexpr std::size_t OBSERVATION_ENTRIES = OBSERVATION_SLOTS + 1;
constexpr std::size_t MATRIX_ENTRIES = (MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE;
constexpr std::size_t LP_ROW_SLOTS = MAX_LP_ROWS + 1;
constexpr std::size_t LP_COLUMN_SLOTS = MAX_LP_COLUMNS + 1;
constexpr std::size_t LEVEL_SLOTS = 1 + 1;
constexpr std::size_t RECALL_SLOTS = RECALL_LINES + 1;
constexpr std::size_t CROSS_PRODUCT_ENTRIES = (MAX_VARIABLES + 1) * (MAX_VARIABLES + 1);
constexpr std::size_t DIAGRAM_GRID_ENTRIES = DIAGRAM_GRID_ROWS * DIAGRAM_GRID_COLUMNS;

// A text that may reach the full length keeps its own buffer of that size,
// reserved here; the short LP names fit in the string itself.
constexpr std::size_t LONG_TEXT_BYTES = sizeof(std::string) + MAX_TEXT_LENGTH + 1;
constexpr std::size_t SHORT_TEXT_BYTES = sizeof(std::string);
static_assert(MAX_NAME_LENGTH < sizeof(std::string), "LP names are kept inside the string");

constexpr std::size_t tableau_bytes()
{
    return LP_ROW_SLOTS * sizeof(Real*) + MAX_LP_ROWS * LP_ROW_BYTES;
}

// ---- the blocks and the test hook --------------------------------------------------

int g_failure_at = 0;  // 0: no failure is injected
int g_requests = 0;

bool injected_failure()
{
    if (g_failure_at <= 0) return false;
    return ++g_requests == g_failure_at;
}

template <class T>
bool reserve_block(T*& block, std::size_t count)
{
    if (injected_failure()) return false;
    block = new (std::nothrow) T[count]();
    return block != nullptr;
}

template <class T>
void release_block(T*& block)
{
    delete[] block;
    block = nullptr;
}

Real* reserve_lp_row()
{
    if (injected_failure()) return nullptr;
    void* p = ::operator new(LP_ROW_BYTES, std::align_val_t{LP_ROW_ALIGNMENT}, std::nothrow);
    if (p != nullptr) std::memset(p, 0, LP_ROW_BYTES);
    return static_cast<Real*>(p);
}

void release_lp_row(Real*& row)
{
    if (row != nullptr) ::operator delete(row, std::align_val_t{LP_ROW_ALIGNMENT});
    row = nullptr;
}

// The rows of one tableau lie one after another in one block of zeroed pages
// (a small task touches the pages of its own rows only), each followed by the
// sanitizer build's fence.
std::size_t lp_row_pitch() { return LP_ROW_BYTES + ZEROED_FENCE_BYTES; }
std::size_t lp_rows_block_bytes() { return MAX_LP_ROWS * lp_row_pitch(); }
static_assert(LP_ROW_BYTES % LP_ROW_ALIGNMENT == 0, "each row of the block starts aligned");

// The records of the check of the final basis and of the column store start
// as zero bytes from zeroed pages, so that only the parts a task uses are ever
// supplied; `start` sets the few fields whose starting value is not zero (a test
// holds each record to its value-initialised form byte for byte).
template <class T, class Start>
bool reserve_zeroed_record(T*& record, Start start)
{
    static_assert(std::is_aggregate_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= 4096, "zeroed blocks are aligned to a page");
    if (injected_failure()) return false;
    record = static_cast<T*>(reserve_zeroed_block(sizeof(T)));
    if (record == nullptr) return false;
    start(*record);
    return true;
}

template <class T>
void release_zeroed_record(T*& record)
{
    release_zeroed_block(record, sizeof(T));
    record = nullptr;
}

void start_finish_area(LpFinishArea& area)
{
    area.work.b_size = 1;
    area.work.whole_tableau = true;
}

void start_column_store(LpColumnStore&) {}

// Gives a text its full-length buffer. A probe with a non-throwing request
// comes first, so that the reservation itself reuses the block just freed
// instead of failing with an exception.
bool reserve_text(std::string& text)
{
    if (injected_failure()) return false;
    void* probe = ::operator new(MAX_TEXT_LENGTH + 1, std::nothrow);
    if (probe == nullptr) return false;
    ::operator delete(probe);
    text.reserve(MAX_TEXT_LENGTH);
    return true;
}

bool reserve_texts(std::string*& texts, std::size_t count)
{
    if (!reserve_block(texts, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!reserve_text(texts[i])) return false;
    }
    return true;
}

// ---- the order of reservation ---------------------------------------------------------

enum class Shortage { None, Tableau, Store };

bool reserve_stores(DataMatrix& data, WorkStorage& work)
{
    ReaderWork& w = work.reader;
    LadWork& lad = work.lad;
    DiagramWork& d = work.diagrams;
    ModelSpec& m = lad.model;
    LpTableau& t = lad.tableau;
    LpSnapshot& s = lad.snapshot;
    LadResult& r = lad.result;
    return reserve_block(data.values, MATRIX_ENTRIES)                              // 1
        && reserve_block(w.row_values, VARIABLE_SLOTS)                             // 2
        && reserve_block(r.coefficients, VARIABLE_SLOTS)
        && reserve_block(r.means, VARIABLE_SLOTS)
        && reserve_block(r.medians, VARIABLE_SLOTS)
        && reserve_block(r.std_errors, VARIABLE_SLOTS)
        && reserve_block(r.t_values, VARIABLE_SLOTS)
        && reserve_block(r.probabilities, VARIABLE_SLOTS)
        && reserve_block(r.predicted, OBSERVATION_ENTRIES)                         // 3
        && reserve_block(r.residuals, OBSERVATION_ENTRIES)
        && reserve_block(lad.sort_work, OBSERVATION_ENTRIES)
        && reserve_block(d.x, OBSERVATION_ENTRIES)
        && reserve_block(d.y, OBSERVATION_ENTRIES)
        && reserve_block(lad.cross_products, CROSS_PRODUCT_ENTRIES)                  // 4
        && reserve_texts(data.names, VARIABLE_SLOTS)                               // 5
        && reserve_text(data.header_comment)
        && reserve_texts(m.explaining_names, VARIABLE_SLOTS)                       // 6
        && reserve_texts(w.row_items, VARIABLE_SLOTS)                              // 7
        && reserve_block(data.missing, MATRIX_ENTRIES)                             // 8
        && reserve_block(w.row_missing, VARIABLE_SLOTS)                            // 9
        && reserve_block(m.incomplete, OBSERVATION_ENTRIES)                        // 10
        && reserve_block(m.used_variables, VARIABLE_SLOTS)                         // 11
        && reserve_block(d.grid, DIAGRAM_GRID_ENTRIES)                     // 12
        && reserve_texts(w.recall_lines, RECALL_SLOTS)                             // 13
        && reserve_block(t.column_names, LP_COLUMN_SLOTS)                          // 14
        && reserve_block(t.row_names, LP_ROW_SLOTS)                                // 15
        && reserve_block(t.level_names, LEVEL_SLOTS)                               // 16
        && reserve_block(t.rhs, LP_ROW_SLOTS)                                      // 17
        && (t.objective = reserve_lp_row()) != nullptr                             // 18
        && (t.criteria = reserve_lp_row()) != nullptr
        && reserve_block(t.basis, LP_ROW_SLOTS)                                    // 19
        && reserve_block(lad.accuracy_work, LP_ROW_SLOTS)                            // 20
        && reserve_block(s.rhs, LP_ROW_SLOTS)
        && reserve_block(s.basis, LP_ROW_SLOTS)
        // The check of the final basis and its finish, and the column store of
        // the mirrored steps, beyond the table above.
        && reserve_zeroed_record(lad.finish, start_finish_area)
        && reserve_zeroed_record(lad.columns, start_column_store);
}

// Everything reserved so far, newest first; safe on a partial reservation.
void release_stores(DataMatrix& data, WorkStorage& work)
{
    ReaderWork& w = work.reader;
    LadWork& lad = work.lad;
    DiagramWork& d = work.diagrams;
    ModelSpec& m = lad.model;
    LpTableau& t = lad.tableau;
    LpSnapshot& s = lad.snapshot;
    LadResult& r = lad.result;
    release_zeroed_record(lad.columns);
    release_zeroed_record(lad.finish);
    release_block(s.basis);
    release_block(s.rhs);
    release_block(lad.accuracy_work);
    release_block(t.basis);
    release_lp_row(t.criteria);
    release_lp_row(t.objective);
    release_block(t.rhs);
    release_block(t.level_names);
    release_block(t.row_names);
    release_block(t.column_names);
    release_block(w.recall_lines);
    release_block(d.grid);
    release_block(m.used_variables);
    release_block(m.incomplete);
    release_block(w.row_missing);
    release_block(data.missing);
    release_block(w.row_items);
    release_block(m.explaining_names);
    std::string().swap(data.header_comment);
    release_block(data.names);
    release_block(lad.cross_products);
    release_block(d.y);
    release_block(d.x);
    release_block(lad.sort_work);
    release_block(r.residuals);
    release_block(r.predicted);
    release_block(r.probabilities);
    release_block(r.t_values);
    release_block(r.std_errors);
    release_block(r.medians);
    release_block(r.means);
    release_block(r.coefficients);
    release_block(w.row_values);
    release_block(data.values);
}

Shortage reserve_everything(DataMatrix& data, WorkStorage& work)
{
    g_requests = 0;
    work.required_bytes = required_storage_bytes();
    if (!allocate_lp_rows(work.lad.tableau.rows) || !allocate_lp_rows(work.lad.snapshot.rows)) {
        return Shortage::Tableau;
    }
    if (!reserve_stores(data, work)) return Shortage::Store;
    // The rows come zeroed: the first clear and the first copy need not touch them.
    work.lad.tableau.filled_rows = work.lad.tableau.filled_width = 0;
    work.lad.snapshot.filled_rows = work.lad.snapshot.filled_width = 0;
    for (int k = 1; k <= RECALL_LINES; ++k) work.reader.recall_lines[k].clear();
    data.variable_count = 0;
    data.observation_count = 0;
    data.header_comment.clear();
    return Shortage::None;
}

[[noreturn]] void out_of_memory(std::string_view message)
{
    attention_signal();
    write_line(message);
    end_program(EXIT_STATUS_FAILURE);
}

// An allocation that fails after start-up ends the program with the message
// instead of an abort. A failure while the message itself is written ends it
// at once.
void handle_failed_allocation()
{
    static bool reporting = false;
    if (reporting) end_program(EXIT_STATUS_FAILURE);
    reporting = true;
    out_of_memory("OUT OF MEMORY");
}

// "HEAP AVAILABLE: a, REQUIRED: r", built without any allocation, because
// the memory may already be too short for one.
void write_memory_report(std::size_t available, std::size_t required)
{
    char line[96];
    char* end = line + sizeof line;
    auto put = [&end](char* at, std::string_view text) {
        std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(end - at));
        std::memcpy(at, text.data(), n);
        return at + n;
    };
    char* at = put(line, "HEAP AVAILABLE: ");
    at = std::to_chars(at, end, available).ptr;
    at = put(at, ", REQUIRED: ");
    at = std::to_chars(at, end, required).ptr;
    write_line(std::string_view(line, static_cast<std::size_t>(at - line)));
}

}  // namespace

std::size_t required_storage_bytes()
{
    constexpr std::size_t bytes =
        2 * tableau_bytes()                                                    // 21
        + MATRIX_ENTRIES * sizeof(Real)                                        // 1
        + 7 * VARIABLE_SLOTS * sizeof(Real)                                    // 2
        + 5 * OBSERVATION_ENTRIES * sizeof(Real)                               // 3
        + CROSS_PRODUCT_ENTRIES * sizeof(Real)                                 // 4
        + VARIABLE_SLOTS * LONG_TEXT_BYTES + (MAX_TEXT_LENGTH + 1)             // 5, with the header comment
        + VARIABLE_SLOTS * LONG_TEXT_BYTES                                     // 6
        + VARIABLE_SLOTS * LONG_TEXT_BYTES                                     // 7
        + MATRIX_ENTRIES * sizeof(bool)                                        // 8
        + VARIABLE_SLOTS * sizeof(bool)                                        // 9
        + OBSERVATION_ENTRIES * sizeof(std::uint8_t)                           // 10
        + VARIABLE_SLOTS * sizeof(int)                                         // 11
        + DIAGRAM_GRID_ENTRIES * sizeof(char)                                  // 12
        + RECALL_SLOTS * LONG_TEXT_BYTES                                       // 13
        + (LP_COLUMN_SLOTS + LP_ROW_SLOTS + LEVEL_SLOTS) * SHORT_TEXT_BYTES    // 14-16
        + LP_ROW_SLOTS * sizeof(Real)                                          // 17
        + 2 * LP_ROW_BYTES                                                     // 18
        + LP_ROW_SLOTS * sizeof(int)                                           // 19
        + 2 * LP_ROW_SLOTS * sizeof(Real) + LP_ROW_SLOTS * sizeof(int);        // 20
    return bytes;
}

// The block of the rows is the request of row 1, and each further row counts as
// a request of its own for the test hook; rows[1] holds the block until release.
bool allocate_lp_rows(Real**& rows)
{
    if (!reserve_block(rows, LP_ROW_SLOTS)) {
        rows = nullptr;
        return false;
    }
    if (injected_failure()) return false;
    auto* block = static_cast<unsigned char*>(reserve_zeroed_block(lp_rows_block_bytes()));
    if (block == nullptr) return false;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        if (i > 1 && injected_failure()) return false;
        unsigned char* row = block + static_cast<std::size_t>(i - 1) * lp_row_pitch();
        rows[i] = reinterpret_cast<Real*>(row);
        fence_zeroed_range(row + LP_ROW_BYTES, ZEROED_FENCE_BYTES);
    }
    return true;
}

void release_lp_rows(Real**& rows)
{
    if (rows == nullptr) return;
    release_zeroed_block(rows[1], lp_rows_block_bytes());
    for (int i = 1; i <= MAX_LP_ROWS; ++i) rows[i] = nullptr;
    release_block(rows);
}

bool reserve_storage(DataMatrix& data, WorkStorage& work)
{
    if (reserve_everything(data, work) == Shortage::None) return true;
    release_storage(data, work);
    return false;
}

void release_storage(DataMatrix& data, WorkStorage& work)
{
    release_stores(data, work);
    release_lp_rows(work.lad.snapshot.rows);
    release_lp_rows(work.lad.tableau.rows);
}

void allocate_storage(DataMatrix& data, WorkStorage& work)
{
    const std::size_t available = available_memory_bytes();
    const std::size_t required = required_storage_bytes();
    write_memory_report(available, required);
    if (required >= available) out_of_memory("OUT OF MEMORY");
    // The blocks are asked for without a handler, so that a refusal is a null pointer.
    std::new_handler previous = std::set_new_handler(nullptr);
    Shortage shortage = reserve_everything(data, work);
    std::set_new_handler(previous);
    switch (shortage) {
    case Shortage::None:
        break;
    case Shortage::Tableau:
        out_of_memory("OUT OF MEMORY FOR HUGE POINTERS");
    case Shortage::Store:
        // The check above promised room for everything; the system may still refuse.
        out_of_memory("OUT OF MEMORY");
    }
    install_out_of_memory_handler();
}

void install_out_of_memory_handler()
{
    std::set_new_handler(handle_failed_allocation);
}

void set_storage_failure_at(int request)
{
    g_failure_at = request;
    g_requests = 0;
}
