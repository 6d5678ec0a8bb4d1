// The loop guard of the main simplex loop: a basis met again within a window
// of pivots, or far more pivots than any real task needs, stops the loop.

#include <cstdint>
#include <cstring>

#include "lad/simplex/lp_guard.h"

// ---- the loop guard -------------------------------------------------------------------

namespace {

constexpr std::uint64_t mix(std::uint64_t v)
{
    v += 0x9e3779b97f4a7c15ULL;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
    return v ^ (v >> 31);
}

// The hash of a basis is the sum of its columns' hashes, so that it does not
// depend on the order of the rows and follows a pivot by one subtraction and
// one addition.
struct ColumnHashes {
    std::uint64_t of[MAX_LP_COLUMNS + 1] = {};
    constexpr ColumnHashes()
    {
        for (int j = 0; j <= MAX_LP_COLUMNS; ++j) of[j] = mix((std::uint64_t)j);
    }
};
constexpr ColumnHashes COLUMN_HASHES;

int guarded_column(int j) { return j >= 0 && j <= MAX_LP_COLUMNS ? j : 0; }

void add_column(LpLoopGuard& guard, int j)
{
    guard.current.words[j / 64] ^= std::uint64_t{1} << (j % 64);
    guard.current_hash += COLUMN_HASHES.of[j];
}

void remove_column(LpLoopGuard& guard, int j)
{
    guard.current.words[j / 64] ^= std::uint64_t{1} << (j % 64);
    guard.current_hash -= COLUMN_HASHES.of[j];
}

bool same_set(const LpBasisSet& a, const LpBasisSet& b)
{
    for (int w = 0; w < LP_BASIS_SET_WORDS; ++w) {
        if (a.words[w] != b.words[w]) return false;
    }
    return true;
}

void remember(LpLoopGuard& guard)
{
    guard.hashes[guard.window_next] = guard.current_hash;
    guard.window[guard.window_next] = guard.current;
    guard.window_next = (guard.window_next + 1) % LP_GUARD_WINDOW;
    if (guard.window_filled < LP_GUARD_WINDOW) ++guard.window_filled;
}

}  // namespace

void lp_guard_start(LpLoopGuard& guard, const LpTableau& t)
{
    guard.pivot_count = 0;
    guard.pivot_limit = (long)LP_GUARD_PIVOTS_PER_SIZE * (t.row_count + t.column_count);
    guard.rows = t.row_count < MAX_LP_ROWS ? t.row_count : MAX_LP_ROWS;
    guard.current = LpBasisSet{};
    guard.current_hash = 0;
    for (int k = 1; k <= guard.rows; ++k) {
        guard.basis[k] = guarded_column(t.basis[k]);
        add_column(guard, guard.basis[k]);
    }
    guard.window_next = 0;
    guard.window_filled = 0;
    remember(guard);
}

namespace {

// Whether the current basis was met within the window; remembers it when not.
// (With a copy for each kind of processor: the hashes are compared in groups.)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool
seen_before(LpLoopGuard& guard)
{
    // The hashes are compared four at a time; the sets only where a hash matches.
    typedef std::uint64_t HashLanes __attribute__((vector_size(4 * sizeof(std::uint64_t))));
    const std::uint64_t hash = guard.current_hash;
    const HashLanes current = {hash, hash, hash, hash};
    HashLanes hits = {};
    int w = 0;
    for (; w + 4 <= guard.window_filled; w += 4) {
        HashLanes held;
        std::memcpy(&held, guard.hashes + w, sizeof held);
        hits |= (HashLanes)(held == current);
    }
    bool seen = (hits[0] | hits[1] | hits[2] | hits[3]) != 0;
    for (; w < guard.window_filled; ++w) seen |= guard.hashes[w] == hash;
    for (int slot = 0; seen && slot < guard.window_filled; ++slot) {
        if (guard.hashes[slot] == hash && same_set(guard.window[slot], guard.current)) {
            return true;
        }
    }
    remember(guard);
    return false;
}

void follow_row(LpLoopGuard& guard, const LpTableau& t, int k)
{
    const int j = guarded_column(t.basis[k]);
    if (j == guard.basis[k]) return;
    remove_column(guard, guard.basis[k]);
    add_column(guard, j);
    guard.basis[k] = j;
}

}  // namespace

bool lp_guard_should_stop(LpLoopGuard& guard, const LpTableau& t)
{
    if (++guard.pivot_count > guard.pivot_limit) return true;
    for (int k = 1; k <= guard.rows; ++k) follow_row(guard, t, k);
    return seen_before(guard);
}

bool lp_guard_should_stop_after(LpLoopGuard& guard, const LpTableau& t, int row)
{
    if (++guard.pivot_count > guard.pivot_limit) return true;
    if (row >= 1 && row <= guard.rows) follow_row(guard, t, row);
    return seen_before(guard);
}
