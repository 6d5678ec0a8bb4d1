#pragma once
// The engine's work areas: the records of one regression and the arrays the
// steps work in, reserved once with every other work area.

#include "lad/lad_types.h"

// Inner structures of the engine, reserved by its own table (lad_storage.cpp).
struct LpFinishArea;
struct LpColumnStore;
struct FitRangeWork;

struct LadWork {
    ModelSpec model;
    LpTableau tableau;
    LpSnapshot snapshot;
    LadResult result;
    // [1..OBSERVATION_SLOTS] the medians' and the standard errors' sorting;
    // all zero between them (each clears what it wrote).
    Real* sort_work = nullptr;
    Real* cross_products = nullptr;  // 21 x 21, [row * 21 + column], indices 0..20
    Real* accuracy_work = nullptr;   // [1..MAX_LP_ROWS]
    LpFinishArea* finish = nullptr;  // the check of the final basis, its finish and the loop guard
    LpColumnStore* columns = nullptr;  // the main loop's mirrored steps
    FitRangeWork* ranges = nullptr;    // the ranges of the estimates over all the best fits
};

// The engine's work areas, step by step in the start-up order
// (support/work_area.h): the two tableaux, the blocks of the memory table it
// uses, and beyond the table the finish's area, the column store and the
// search of the best fits' face. The release is safe after a partial
// reservation.
bool reserve_lad_step(int step, LadWork& work);
void release_lad_step(int step, LadWork& work);
std::size_t lad_step_bytes(int step);
// One LP tableau's row table and rows, each row a block of its own; the
// release sets every reference it gives back to empty.
bool allocate_lp_rows(Real**& rows);
void release_lp_rows(Real**& rows);
