#!/usr/bin/env python3
"""The exact LAD optimum of a small data file, in rational arithmetic.

    python3 scripts/exact/lad_optimum.py FILE.DAT [DEPENDENT]

The file is a data file of the program (a line of names, then one
observation per line, no missing values). The dependent variable is the last
column unless named; every other column explains it, with an intercept. A LAD
fit of k coefficients passes through k observations, so the optimum is the
smallest sum of absolute residuals over the fits through every k
observations whose rows are independent. Each value is taken exactly as the
double the program's reader makes of it (the integer digits left to right,
the fraction digits right to left, in double arithmetic), and every fit is
solved exactly, so the figure does not depend on any tolerance: it is the
reference for tasks whose rounding defeats floating-point solvers. Prints
the optimum with 17 significant digits, then the coefficients of one
optimal fit (0 for a column that is a combination of the others).
"""
import itertools
import sys
from fractions import Fraction


def as_read(text):
    """The double the program's reader makes of a number (Python floats are doubles)."""
    negative = text.startswith("-")
    digits = text.lstrip("+-")
    whole, _, fraction = digits.partition(".")
    integer = 0.0
    for c in whole:
        integer = integer * 10 + int(c)
    part = 0.0
    for c in reversed(fraction):
        part = (int(c) + part) / 10
    value = integer + part
    return -value if negative else value


def read(path, dependent):
    with open(path) as f:
        lines = [line.split() for line in f if line.strip()]
    names = [n.upper() for n in lines[0]]
    rows = [[Fraction(as_read(v)) for v in line] for line in lines[1:]]
    d = names.index(dependent.upper()) if dependent else len(names) - 1
    y = [r[d] for r in rows]
    x = [[Fraction(1)] + [r[j] for j in range(len(names)) if j != d] for r in rows]
    return x, y


def solve(a, b):
    """The solution of the square system a z = b, or None when singular."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        pivot = next((r for r in range(c, n) if m[r][c] != 0), None)
        if pivot is None:
            return None
        m[c], m[pivot] = m[pivot], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [m[r][j] - f * m[c][j] for j in range(n + 1)]
    return [m[i][n] / m[i][i] for i in range(n)]


def independent_columns(x):
    """A largest set of columns of x that are independent (the others are their
    combinations, so the fits of these columns are all the fits there are)."""
    rows = [row[:] for row in x]
    kept = []
    for c in range(len(x[0])):
        pivot = next((r for r in range(len(kept), len(rows)) if rows[r][c] != 0), None)
        if pivot is None:
            continue
        at = len(kept)
        rows[at], rows[pivot] = rows[pivot], rows[at]
        for r in range(len(rows)):
            if r != at and rows[r][c] != 0:
                f = rows[r][c] / rows[at][c]
                rows[r] = [rows[r][j] - f * rows[at][j] for j in range(len(x[0]))]
        kept.append(c)
    return kept


def main():
    x, y = read(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
    columns = independent_columns(x)
    x = [[row[c] for c in columns] for row in x]
    k = len(columns)
    best = None
    for rows in itertools.combinations(range(len(y)), k):
        beta = solve([x[i] for i in rows], [y[i] for i in rows])
        if beta is None:
            continue
        total = sum(abs(y[i] - sum(x[i][j] * beta[j] for j in range(k))) for i in range(len(y)))
        if best is None or total < best[0]:
            best = (total, beta)
    if best is None:
        sys.exit("the design has no k independent observations")
    coefficients = [Fraction(0)] * (max(columns) + 1)
    for c, b in zip(columns, best[1]):
        coefficients[c] = b
    print(f"{float(best[0]):.17g}")
    print(" ".join(f"{float(b):.17g}" for b in coefficients))


if __name__ == "__main__":
    main()
