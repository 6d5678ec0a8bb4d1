#include "lad/simplex/lp_scan.h"

#include <cstring>

namespace {

constexpr int LANES = 4;
typedef Real Lanes __attribute__((vector_size(LANES * sizeof(Real))));
typedef long long LaneMask __attribute__((vector_size(LANES * sizeof(Real))));

inline void load(Lanes& v, const Real* p) { std::memcpy(&v, p, sizeof v); }

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool
positive_in(const Real* v, int from, int to)
{
    LaneMask any = {};
    const Lanes zero = {};
    int i = from;
    for (; i + LANES - 1 <= to; i += LANES) {
        Lanes x;
        load(x, v + i);
        any |= x > zero;
    }
    bool found = false;
    for (int lane = 0; lane < LANES; ++lane) found |= any[lane] != 0;
    for (; i <= to; ++i) found |= v[i] > 0;
    return found;
}

// The largest value and its first place are followed lane by lane (a NaN is
// never larger, and a lane keeps its first place of a value); then the lanes
// are joined, the lowest place winning a tie. The plain loop ends at the
// first entry of the largest value, or at `from` when nothing beats v[from]
// (also when v[from] is a NaN).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) int
largest_in(const Real* v, int from, int to, Real& best, bool& improving)
{
    best = v[from];
    const Lanes zero = {};
    LaneMask any = {};
    Lanes largest = {best, best, best, best};
    LaneMask place = {from, from, from, from};
    const LaneMask step = {0, 1, 2, 3};
    int i = from;
    for (; i + LANES - 1 <= to; i += LANES) {
        Lanes x;
        load(x, v + i);
        any |= x > zero;
        const LaneMask larger = x > largest;
        largest = larger ? x : largest;
        const LaneMask here = LaneMask{i, i, i, i} + step;
        place = larger ? here : place;
    }
    improving = false;
    int key = from;
    for (int lane = 0; lane < LANES; ++lane) {
        improving |= any[lane] != 0;
        const int at = (int)place[lane];
        if (largest[lane] > best || (largest[lane] == best && at < key)) {
            best = largest[lane];
            key = at;
        }
    }
    for (; i <= to; ++i) {
        improving |= v[i] > 0;
        if (v[i] > best) {
            best = v[i];
            key = i;
        }
    }
    if (!(v[from] == v[from])) {
        best = v[from];
        key = from;
    }
    return key;
}

// The ratios of the rows that may leave, UNDEFINED_REAL for the others; the
// smallest and its first place followed lane by lane, then the lanes joined
// with the lowest place winning a tie.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) int
smallest_ratio_in(const Real* rhs, const Real* entries, int count)
{
    const Lanes zero = {};
    const Lanes none = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    const LaneMask step = {0, 1, 2, 3};
    Lanes smallest = none;
    LaneMask place = {};
    int i = 1;
    for (; i + LANES - 1 <= count; i += LANES) {
        Lanes e;
        load(e, entries + i);
        Lanes b;
        load(b, rhs + i);
        const Lanes q = b / e;
        const Lanes taken = e > zero && q < none ? q : none;
        const LaneMask smaller = taken < smallest;
        smallest = smaller ? taken : smallest;
        place = smaller ? LaneMask{i, i, i, i} + step : place;
    }
    Real minimum = UNDEFINED_REAL;
    int row = 0;
    for (int lane = 0; lane < LANES; ++lane) {
        const int at = (int)place[lane];
        if (smallest[lane] < minimum || (at != 0 && smallest[lane] == minimum && at < row)) {
            minimum = smallest[lane];
            row = at;
        }
    }
    for (; i <= count; ++i) {
        const Real q = rhs[i] / entries[i];
        if (entries[i] > 0 && q < minimum) {
            minimum = q;
            row = i;
        }
    }
    return row;
}

}  // namespace

// The kernels have a copy for each kind of processor; these are their one
// entry points.
bool any_positive(const Real* v, int from, int to) { return positive_in(v, from, to); }

int scan_criteria(const Real* v, int from, int to, Real& best, bool& improving)
{
    return largest_in(v, from, to, best, improving);
}

int first_smallest_ratio(const Real* rhs, const Real* entries, int count)
{
    return smallest_ratio_in(rhs, entries, count);
}
