#include "lad/lp_scan.h"

#include <cstring>

namespace {

constexpr int LANES = 4;
typedef Real Lanes __attribute__((vector_size(LANES * sizeof(Real))));
typedef long long LaneMask __attribute__((vector_size(LANES * sizeof(Real))));

__attribute__((always_inline)) inline Lanes load(const Real* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

__attribute__((target_clones("avx2", "default")))
bool any_positive(const Real* v, int from, int to)
{
    LaneMask any = {};
    const Lanes zero = {};
    int i = from;
    for (; i + LANES - 1 <= to; i += LANES) any |= load(v + i) > zero;
    bool found = false;
    for (int lane = 0; lane < LANES; ++lane) found |= any[lane] != 0;
    for (; i <= to; ++i) found |= v[i] > 0;
    return found;
}

// The largest value is found lane by lane (a NaN is never larger), then its
// first place: the plain loop ends at the first entry of the largest value,
// or at `from` when nothing beats v[from] (also when v[from] is a NaN).
__attribute__((target_clones("avx2", "default")))
int first_largest(const Real* v, int from, int to, Real& best)
{
    best = v[from];
    if (!(best == best)) return from;
    Lanes largest = {best, best, best, best};
    int i = from;
    for (; i + LANES - 1 <= to; i += LANES) {
        const Lanes x = load(v + i);
        largest = x > largest ? x : largest;
    }
    for (int lane = 0; lane < LANES; ++lane) best = largest[lane] > best ? largest[lane] : best;
    for (; i <= to; ++i) best = v[i] > best ? v[i] : best;
    for (int j = from; j <= to; ++j) {
        if (v[j] == best) return j;
    }
    return from;
}

// The ratios of the rows that may leave, UNDEFINED_REAL for the others; the
// smallest found lane by lane, then its first place.
__attribute__((target_clones("avx2", "default")))
int first_smallest_ratio(const Real* rhs, const Real* entries, int count)
{
    Real ratios[MAX_LP_ROWS + LANES + 1];
    const Lanes zero = {};
    const Lanes none = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    Lanes smallest = none;
    int i = 1;
    for (; i + LANES - 1 <= count; i += LANES) {
        const Lanes e = load(entries + i);
        const Lanes q = load(rhs + i) / e;
        const Lanes taken = e > zero && q < none ? q : none;
        smallest = taken < smallest ? taken : smallest;
        std::memcpy(ratios + i, &taken, sizeof taken);
    }
    Real minimum = UNDEFINED_REAL;
    for (int lane = 0; lane < LANES; ++lane) minimum = smallest[lane] < minimum ? smallest[lane] : minimum;
    for (; i <= count; ++i) {
        const Real q = rhs[i] / entries[i];
        ratios[i] = entries[i] > 0 && q < UNDEFINED_REAL ? q : UNDEFINED_REAL;
        minimum = ratios[i] < minimum ? ratios[i] : minimum;
    }
    if (!(minimum < UNDEFINED_REAL)) return 0;
    for (int j = 1; j <= count; ++j) {
        if (ratios[j] == minimum) return j;
    }
    return 0;
}
