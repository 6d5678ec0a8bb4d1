#pragma once
// The data set of a pass and all fixed work storage, reserved once at
// start-up and given back once at the end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "lad/lad_types.h"
#include "support/types.h"

struct DataMatrix {
    int variable_count = 0;
    int observation_count = 0;
    std::string* names = nullptr;  // [1..MAX_VARIABLES]
    // (MAX_VARIABLES + 1) columns of (OBSERVATION_SLOTS + 1) entries, variable
    // by variable; column 0 and slot 0 are unused.
    Real* values = nullptr;
    bool* missing = nullptr;
    std::string header_comment;
};

constexpr int DATA_COLUMN_STRIDE = OBSERVATION_SLOTS + 1;

constexpr int DIAGRAM_GRID_ROWS = 17;
constexpr int DIAGRAM_GRID_COLUMNS = 55;

inline Real& data_value(DataMatrix& d, int variable, int observation)
{
    return d.values[variable * DATA_COLUMN_STRIDE + observation];
}
inline Real data_value(const DataMatrix& d, int variable, int observation)
{
    return d.values[variable * DATA_COLUMN_STRIDE + observation];
}
inline bool& data_missing(DataMatrix& d, int variable, int observation)
{
    return d.missing[variable * DATA_COLUMN_STRIDE + observation];
}
inline bool data_missing(const DataMatrix& d, int variable, int observation)
{
    return d.missing[variable * DATA_COLUMN_STRIDE + observation];
}
// The whole column of a variable: column[o] is observation o (o = 1..81).
inline const Real* data_column(const DataMatrix& d, int variable)
{
    return d.values + variable * DATA_COLUMN_STRIDE;
}

// Every work area, each with its 1-based index range.
struct WorkStorage {
    Real* row_values = nullptr;         // [1..MAX_VARIABLES] values of the row being read
    bool* row_missing = nullptr;        // [1..MAX_VARIABLES]
    std::string* row_items = nullptr;   // [1..MAX_VARIABLES] items of the row being read
    std::string* recall_lines = nullptr;  // [1..RECALL_LINES] keyboard recall lines
    Real* sort_work = nullptr;          // [1..OBSERVATION_SLOTS] sorting work array (also the dependent column for the diagrams)
    Real* diagram_x = nullptr;          // [1..OBSERVATION_SLOTS]
    Real* diagram_y = nullptr;          // [1..OBSERVATION_SLOTS]
    Real* cross_products = nullptr;     // 21 x 21, [row * 21 + column], indices 0..20
    char* diagram_grid = nullptr;       // 17 x 55
    Real* accuracy_work = nullptr;      // [1..MAX_LP_ROWS]

    ModelSpec model;
    LpTableau tableau;
    LpSnapshot snapshot;
    LadResult result;

    std::size_t required_bytes = 0;
};

// Writes the memory report, checks and reserves everything, binds the records'
// pointers. Ends the program ("OUT OF MEMORY", "OUT OF MEMORY FOR HUGE POINTERS")
// when memory is short.
// After the reservation it installs the handler below.
void allocate_storage(DataMatrix& data, WorkStorage& work);
void release_storage(DataMatrix& data, WorkStorage& work);

// The two steps of allocate_storage without the screen and the program end,
// for tests: the size the build needs, and a reservation that reports failure.
std::size_t required_storage_bytes();
bool reserve_storage(DataMatrix& data, WorkStorage& work);  // false: out of memory, nothing kept
// Test hook: the request-th block of each following reservation fails (0: none).
void set_storage_failure_at(int request);

// From now on an allocation that fails anywhere ends the program with
// "OUT OF MEMORY" (failure status) instead of an abort.
void install_out_of_memory_handler();

// One LP tableau's row table and rows.
bool allocate_lp_rows(Real**& rows);
void release_lp_rows(Real**& rows);
