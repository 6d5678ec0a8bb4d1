#pragma once
// The main loop's guard: it remembers the bases of the last pivots and stops
// the loop at a basis met again (the pivot rule going round in a cycle) or
// after far more pivots than any real task needs; the finish then takes over.

#include <cstdint>

#include "lad/lad_types.h"

// Bases remembered by the loop guard: a basis met again within this many
// pivots means the pivot rule is going round in a cycle.
constexpr int LP_GUARD_WINDOW = 128;
// Words of a basis set: one bit per column 0..MAX_LP_COLUMNS.
constexpr int LP_BASIS_SET_WORDS = (MAX_LP_COLUMNS + 1 + 63) / 64;
// Pivots allowed per row plus column before the loop counts as endless.
constexpr int LP_GUARD_PIVOTS_PER_SIZE = 50;

// A basis as a set of columns (the order of the rows does not matter).
struct LpBasisSet {
    std::uint64_t words[LP_BASIS_SET_WORDS] = {};
};

struct LpLoopGuard {
    long pivot_count = 0;
    long pivot_limit = 0;
    int rows = 0;
    int basis[MAX_LP_ROWS + 1] = {};  // the basis at the last call
    LpBasisSet current;               // ... as a set
    std::uint64_t current_hash = 0;
    int window_next = 0;    // slot the next basis goes to
    int window_filled = 0;  // slots in use
    std::uint64_t hashes[LP_GUARD_WINDOW] = {};
    LpBasisSet window[LP_GUARD_WINDOW];
};

// Call before the first pivot of the main loop.
void lp_guard_start(LpLoopGuard& guard, const LpTableau& t);
// Call after each pivot; true when the loop should stop because it is
// endless (a basis repeated, or far more pivots than any real task needs).
bool lp_guard_should_stop(LpLoopGuard& guard, const LpTableau& t);
// The same after a pivot that changed the basis in `row` alone.
bool lp_guard_should_stop_after(LpLoopGuard& guard, const LpTableau& t, int row);
