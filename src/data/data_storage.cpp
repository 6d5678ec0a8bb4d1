// The data layer's table of work areas.

#include "data/data_storage.h"

#include "support/work_area.h"

namespace {

// Index ranges [1..n] take n + 1 elements.
constexpr std::size_t VARIABLE_SLOTS = MAX_VARIABLES + 1;
// The matrix is one flat array indexed by variable * DATA_COLUMN_STRIDE + observation, so its
// highest index, MAX_VARIABLES * DATA_COLUMN_STRIDE + OBSERVATION_SLOTS, is exactly MATRIX_ENTRIES
// - 1. Values and missing flags share this size.
constexpr std::size_t MATRIX_ENTRIES = (MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE;
constexpr std::size_t RECALL_SLOTS = RECALL_LINES + 1;
// The header comment is kept as written, in UTF-8: the rest of its line, each
// character in at most four bytes.
constexpr std::size_t HEADER_COMMENT_BYTES = (MAX_LINE_LENGTH - 2) * 4;

// Holds references, so that the captureless functions of the table work on the pointers in the
// caller's own structures.
struct DataAreas {
    DataMatrix& data;
    ReaderWork& reader;
};
using Area = WorkArea<DataAreas>;

// The size and the reservation of a row name the same count separately, so a changed count must be
// changed in both. A step may have several rows: step 5 takes the names and the header comment,
// the latter counted as (126 - 2) * 4 + 1 = 497 bytes.
constexpr Area DATA_AREAS[] = {
    {1, work_block_bytes<Real>(MATRIX_ENTRIES),
     [](DataAreas& a) { return reserve_work_block(a.data.values, MATRIX_ENTRIES); },
     [](DataAreas& a) { release_work_block(a.data.values); }},
    {2, work_block_bytes<Real>(VARIABLE_SLOTS),
     [](DataAreas& a) { return reserve_work_block(a.reader.row_values, VARIABLE_SLOTS); },
     [](DataAreas& a) { release_work_block(a.reader.row_values); }},
    {5, work_texts_bytes(VARIABLE_SLOTS),
     [](DataAreas& a) { return reserve_work_texts(a.data.names, VARIABLE_SLOTS); },
     [](DataAreas& a) { release_work_block(a.data.names); }},
    {5, HEADER_COMMENT_BYTES + 1,
     [](DataAreas& a) { return reserve_work_text(a.data.header_comment, HEADER_COMMENT_BYTES); },
     [](DataAreas& a) { release_work_text(a.data.header_comment); }},
    {7, work_texts_bytes(VARIABLE_SLOTS),
     [](DataAreas& a) { return reserve_work_texts(a.reader.row_items, VARIABLE_SLOTS); },
     [](DataAreas& a) { release_work_block(a.reader.row_items); }},
    {8, work_block_bytes<bool>(MATRIX_ENTRIES),
     [](DataAreas& a) { return reserve_work_block(a.data.missing, MATRIX_ENTRIES); },
     [](DataAreas& a) { release_work_block(a.data.missing); }},
    {9, work_block_bytes<bool>(VARIABLE_SLOTS),
     [](DataAreas& a) { return reserve_work_block(a.reader.row_missing, VARIABLE_SLOTS); },
     [](DataAreas& a) { release_work_block(a.reader.row_missing); }},
    // The recall lines start empty and keep their texts across data sets.
    {13, work_texts_bytes(RECALL_SLOTS),
     [](DataAreas& a) { return reserve_work_texts(a.reader.recall_lines, RECALL_SLOTS); },
     [](DataAreas& a) { release_work_block(a.reader.recall_lines); }},
};

}  // namespace

bool reserve_data_step(int step, DataMatrix& data, ReaderWork& reader)
{
    DataAreas areas{data, reader};
    return reserve_work_step(DATA_AREAS, step, areas);
}

// Needs the same two objects as reserve_data_step, since the pointers to release are found in
// them.
void release_data_step(int step, DataMatrix& data, ReaderWork& reader)
{
    DataAreas areas{data, reader};
    release_work_step(DATA_AREAS, step, areas);
}

// Needs no DataAreas: the sizes are constants of the table, whatever has been reserved.
std::size_t data_step_bytes(int step) { return work_step_bytes(DATA_AREAS, step); }
