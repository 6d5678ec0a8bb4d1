#!/usr/bin/env python3
"""The exact range of every LAD estimate over all the best fits, in rational arithmetic.

    python3 scripts/exact/fit_ranges.py FILE.DAT [DEPENDENT]

The file is a data file of the program (a line of names, then one
observation per line, no missing values); the dependent variable is the last
column unless named, and every other column explains it, with an intercept.
The columns must be independent. The fits with the least sum of absolute
residuals form a bounded convex set whose corners are fits through k
observations (k coefficients), so the smallest and the largest value of each
coefficient over all the best fits are its smallest and largest value over
the optimal fits through k observations. Each value is taken exactly as the
double the program's reader makes of it (see lad_optimum.py), every fit is
solved exactly, and no tolerance decides anything: the fit is unique when
every range is a single point. Prints, after a comment line:

    objective S          the least sum of absolute residuals
    unique 0|1
    range NAME LOW HIGH  per coefficient: INTERCEPT, then the explaining variables

every figure with 17 significant digits.
"""
import itertools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lad_optimum import independent_columns, read, solve  # noqa: E402


def names_of(path, dependent):
    with open(path) as f:
        first = next(line.split() for line in f if line.strip())
    names = [n.upper() for n in first]
    d = names.index(dependent.upper()) if dependent else len(names) - 1
    return ["INTERCEPT"] + [n for j, n in enumerate(names) if j != d]


def best_fits(x, y):
    """The least sum and every optimal fit through k observations."""
    k = len(x[0])
    best = None
    fits = []
    for rows in itertools.combinations(range(len(y)), k):
        beta = solve([x[i] for i in rows], [y[i] for i in rows])
        if beta is None:
            continue
        total = sum(abs(y[i] - sum(x[i][j] * beta[j] for j in range(k))) for i in range(len(y)))
        if best is None or total < best:
            best = total
            fits = [beta]
        elif total == best:
            fits.append(beta)
    return best, fits


def main():
    dependent = sys.argv[2] if len(sys.argv) > 2 else None
    x, y = read(sys.argv[1], dependent)
    if len(independent_columns(x)) != len(x[0]):
        sys.exit("the columns of the design are not independent")
    best, fits = best_fits(x, y)
    if best is None:
        sys.exit("the design has no k independent observations")
    low = [min(f[j] for f in fits) for j in range(len(x[0]))]
    high = [max(f[j] for f in fits) for j in range(len(x[0]))]
    unique = all(lo == hi for lo, hi in zip(low, high))
    print("# exact ranges of the estimates over all the best fits (scripts/exact/fit_ranges.py)")
    print(f"objective {float(best):.17g}")
    print(f"unique {1 if unique else 0}")
    for name, lo, hi in zip(names_of(sys.argv[1], dependent), low, high):
        print(f"range {name} {float(lo):.17g} {float(hi):.17g}")


if __name__ == "__main__":
    main()
