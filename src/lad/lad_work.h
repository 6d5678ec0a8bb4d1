#pragma once
// The engine's work areas: the records of one regression and the arrays the
// steps work in, reserved once with every other work area.

#include "lad/lad_types.h"

struct LpFinishArea;

struct LadWork {
    ModelSpec model;
    LpTableau tableau;
    LpSnapshot snapshot;
    LadResult result;
    Real* sort_work = nullptr;       // [1..OBSERVATION_SLOTS] the medians' and the standard errors' sorting
    Real* cross_products = nullptr;  // 21 x 21, [row * 21 + column], indices 0..20
    Real* accuracy_work = nullptr;   // [1..MAX_LP_ROWS]
    LpFinishArea* finish = nullptr;  // the check of the final basis, its finish and the loop guard
};
