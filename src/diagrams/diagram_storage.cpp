// The diagrams' table of work areas (see diagrams.h).

#include "diagrams/diagrams.h"
#include "support/work_area.h"

namespace {

// Reserves, releases and measures the diagrams' memory from one table, in which a row joins a step
// number and a byte count to the functions that take and free one block; the three functions below
// hand that table to the shared helpers.
constexpr std::size_t OBSERVATION_ENTRIES = OBSERVATION_SLOTS + 1;
constexpr std::size_t GRID_ENTRIES = DIAGRAM_GRID_ROWS * DIAGRAM_GRID_COLUMNS;

using Area = WorkArea<DiagramWork>;

// The byte count and the reservation in a row must use the same entry count; the grid, for
// example, has 17 * 55 = 935 chars.
constexpr Area DIAGRAM_AREAS[] = {
    {3, work_block_bytes<Real>(OBSERVATION_ENTRIES),
     [](DiagramWork& w) { return reserve_work_block(w.x, OBSERVATION_ENTRIES); },
     [](DiagramWork& w) { release_work_block(w.x); }},
    {3, work_block_bytes<Real>(OBSERVATION_ENTRIES),
     [](DiagramWork& w) { return reserve_work_block(w.y, OBSERVATION_ENTRIES); },
     [](DiagramWork& w) { release_work_block(w.y); }},
    {12, work_block_bytes<char>(GRID_ENTRIES),
     [](DiagramWork& w) { return reserve_work_block(w.grid, GRID_ENTRIES); },
     [](DiagramWork& w) { release_work_block(w.grid); }},
};

}  // namespace

bool reserve_diagram_step(int step, DiagramWork& work)
{
    return reserve_work_step(DIAGRAM_AREAS, step, work);
}
void release_diagram_step(int step, DiagramWork& work)
{
    release_work_step(DIAGRAM_AREAS, step, work);
}
std::size_t diagram_step_bytes(int step) { return work_step_bytes(DIAGRAM_AREAS, step); }
