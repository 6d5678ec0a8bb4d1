#!/usr/bin/env python3
"""Exact reference figures for the data sets in tests/data/digits.

    python3 scripts/exact/digits_reference.py

Run from the repository root; needs only python3. Each value is taken
exactly as the double the program's reader makes of it (lad_optimum.as_read),
and the LAD fit is found in rational arithmetic: a descent from fit to fit
through observations, each step along the edge that lowers the sum of
absolute residuals most, to the exact minimum on that edge. The fit it ends
at is proved optimal by the exact dual check: the derivative of the sum along
every edge from it is positive (no other residual is zero there, so the fit
is unique). From that fit every figure follows exactly: fitted values,
residuals, their sum, the determination, the residual scale tau =
n (w[h + f] - w[h - f]) / (4 f) from the residuals of the observations off
the fit (n complete observations), and the standard errors tau^2 (X'X)^-1;
only the square roots and the probabilities of the t-values (a continued
fraction of the incomplete beta function) are taken in double precision at
the end. The figures are written in the format of tests/data/engine, with
the listing's lines as the program prints them (4 decimals, half away from
zero) for the data sets of ordinary size. The tests read the files; they
never run Python.
"""
import math
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lad_optimum import as_read, solve  # noqa: E402

OUT = os.path.join("tests", "data", "digits")


def read(path, dependent, explaining):
    with open(path) as f:
        lines = [line.split("!")[0].split() for line in f if not line.startswith("!")]
    lines = [line for line in lines if line and line != ["END"]]
    names = [n.upper() for n in lines[0]]
    rows = [[Fraction(as_read(v)) for v in line] for line in lines[1:]]
    d = names.index(dependent)
    cols = [names.index(e) for e in explaining]
    y = [r[d] for r in rows]
    x = [[Fraction(1)] + [r[c] for c in cols] for r in rows]
    return x, y


def dot(a, b):
    return sum(p * q for p, q in zip(a, b))


def first_basis(x):
    """p observations whose rows are independent, taken greedily in data order."""
    basis = []
    for i in range(len(x)):
        trial = basis + [i]
        rows = [x[j] for j in trial]
        # Independent when the Gram matrix is regular.
        gram = [[dot(a, b) for b in rows] for a in rows]
        if solve(gram, [Fraction(1)] * len(trial)) is not None:
            basis = trial
        if len(basis) == len(x[0]):
            return basis
    sys.exit("the design has no p independent observations")


def fit_through(x, y, basis):
    return solve([x[i] for i in basis], [y[i] for i in basis])


def descend(x, y):
    """The LAD fit: its basis (observations it passes through) and coefficients."""
    n, p = len(x), len(x[0])
    basis = first_basis(x)
    while True:
        beta = fit_through(x, y, basis)
        r = [y[i] - dot(x[i], beta) for i in range(n)]
        best = None
        for q in range(p):
            for s in (1, -1):
                # The edge that leaves observation basis[q] on side s.
                e = [Fraction(0)] * p
                e[q] = Fraction(s)
                d = solve([x[i] for i in basis], e)
                slope = Fraction(1)  # |residual| of the one left grows at rate 1
                breaks = []
                for i in range(n):
                    if i in basis:
                        continue
                    c = dot(x[i], d)  # the fit at i moves by c per unit step
                    if c == 0:
                        continue
                    if r[i] == 0:
                        slope += abs(c)
                        continue
                    slope -= c if r[i] > 0 else -c
                    t = r[i] / c
                    if t > 0:
                        breaks.append((t, abs(c), i))
                if slope >= 0:
                    continue
                # Walk the breakpoints until the slope turns non-negative.
                breaks.sort()
                for t, weight, i in breaks:
                    slope += 2 * weight
                    if slope >= 0:
                        gain = None
                        break
                else:
                    sys.exit("unbounded edge: not a LAD task")
                step_basis = basis[:q] + [i] + basis[q + 1:]
                new_beta = fit_through(x, y, step_basis)
                total = sum(abs(y[j] - dot(x[j], new_beta)) for j in range(n))
                if best is None or total < best[0]:
                    best = (total, step_basis)
        current = sum(abs(v) for v in r)
        if best is None or best[0] >= current:
            check_optimal(x, basis, r)
            return basis, beta, r
        basis = best[1]


def check_optimal(x, basis, r):
    """The dual check: every edge from the fit raises the sum, no other residual is 0."""
    n, p = len(x), len(x[0])
    others = [i for i in range(n) if i not in basis]
    if any(r[i] == 0 for i in others):
        sys.exit("a residual off the basis is 0: the fit is not proved unique")
    for q in range(p):
        for s in (1, -1):
            e = [Fraction(0)] * p
            e[q] = Fraction(s)
            d = solve([x[i] for i in basis], e)
            slope = 1 - sum((1 if r[i] > 0 else -1) * dot(x[i], d) for i in others)
            if slope <= 0:
                sys.exit("the fit is not the unique optimum")


def median(values):
    v = sorted(values)
    h = len(v) // 2
    return v[h] if len(v) % 2 else (v[h - 1] + v[h]) / 2


def inverse(a):
    m = len(a)
    cols = [solve(a, [Fraction(int(i == j)) for i in range(m)]) for j in range(m)]
    return [[cols[j][i] for j in range(m)] for i in range(m)]


def beta_fraction(a, b, x):
    """The continued fraction of the incomplete beta function (modified Lentz)."""
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1, a - 1
    c, d = 1.0, 1 - qab * x / qap
    d = 1 / (tiny if abs(d) < tiny else d)
    h = d
    for m in range(1, 3000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1 + aa * d
        d = 1 / (tiny if abs(d) < tiny else d)
        c = 1 + aa / c
        c = tiny if abs(c) < tiny else c
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1 + aa * d
        d = 1 / (tiny if abs(d) < tiny else d)
        c = 1 + aa / c
        c = tiny if abs(c) < tiny else c
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return h


def incomplete_beta(a, b, x):
    """The regularised incomplete beta function I_x(a, b)."""
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) +
                     a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1) / (a + b + 2):
        return front * beta_fraction(a, b, x) / a
    return 1 - front * beta_fraction(b, a, 1 - x) / b


def two_sided(t, df):
    return incomplete_beta(df / 2, 0.5, df / (df + t * t))


def fixed(value, decimals=4):
    """Fixed notation as the program prints it: half away from zero, a minus
    sign for a negative value also when it shows as zero."""
    scaled = abs(value) * 10 ** decimals
    units = math.floor(scaled)
    if scaled - units >= Fraction(1, 2):
        units += 1
    text = f"{units // 10 ** decimals}.{units % 10 ** decimals:0{decimals}d}"
    return ("-" if value < 0 else "") + text


def column(value):
    if value != 0 and abs(value) < Fraction(1, 20000):
        sys.exit("a value that would print in exponent form")
    if abs(value) >= 10 ** 7:
        sys.exit("a value beyond fixed notation")
    return fixed(value).rjust(13)


def number_text(v):
    return f"{float(v):.16e}"


def figures(case, data_file, dependent, explaining, note, listing):
    x, y = read(os.path.join(OUT, data_file), dependent, explaining)
    n, p = len(x), len(x[0])
    k = p - 1
    basis, beta, r = descend(x, y)
    fitted = [y[i] - r[i] for i in range(n)]
    objective = sum(abs(v) for v in r)
    kept = sorted(r[i] for i in range(n) if i not in basis)
    m = len(kept)
    h = (m + 1) // 2 if m % 2 else m // 2
    f = max(1, m // 6)
    lines = [f"# {note}", f"data {data_file}", f"model {dependent} {' '.join(explaining)}",
             f"observations {n}", f"complete {n}", f"objective {number_text(objective)}",
             "unique 1", "coefficients_comparable 1", f"intercept {number_text(beta[0])}",
             "coefficients " + " ".join(number_text(b) for b in beta[1:]),
             "fitted " + " ".join(number_text(v) for v in fitted),
             "residuals " + " ".join(number_text(v) for v in r),
             "on_fit " + " ".join(str(int(i in basis)) for i in range(n))]
    medians = [median([row[j] for row in x]) for j in range(1, p)] + [median(y)]
    lines.append("medians " + " ".join(number_text(v) for v in medians))
    dispersion = sum(abs(v - median(y)) for v in y)
    lines += ["determination_available 1",
              f"determination {number_text(1 - objective / dispersion)}"]
    if h - f >= 1:
        tau = n * (kept[h + f - 1] - kept[h - f - 1]) / (4 * f)
        xtx = [[sum(row[a] * row[b] for row in x) for b in range(p)] for a in range(p)]
        v = inverse(xtx)
        se = [float(tau) * math.sqrt(float(v[j][j])) for j in range(p)]
        t = [float(beta[j]) / se[j] for j in range(p)]
        prob = [two_sided(tj, n - k - 1) for tj in t]
        lines += ["std_errors_available 1", f"residual_scale {number_text(tau)}",
                  f"intercept_std_error {number_text(se[0])}",
                  "std_errors " + " ".join(number_text(s) for s in se[1:]),
                  f"intercept_t {number_text(t[0])}",
                  "t_values " + " ".join(number_text(s) for s in t[1:]),
                  f"intercept_prob {number_text(prob[0])}",
                  "probabilities " + " ".join(number_text(s) for s in prob[1:])]
    else:
        lines.append("std_errors_available 0")
    if all(v != 0 for v in y):
        relative = sum(abs(r[i] / y[i]) for i in range(n)) / n
        lines.append(f"mean_abs_relative {number_text(relative)}")
    if listing:
        # The listing as printed: observed, predicted, residual, percentage.
        for i in range(n):
            lines.append(f"listing {i + 1:6d} {column(y[i])} {column(fitted[i])} "
                         f"{column(r[i])} {column(100 * r[i] / y[i])}")
        lines.append(f"listing_sum {fixed(objective)}")
    with open(os.path.join(OUT, case + ".expected"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print(f"{case}: objective {float(objective):.10g} through {sorted(i + 1 for i in basis)}")


def micro_text(value):
    """A decimal text in units of 1E-6 (only the point moves)."""
    negative = value.startswith("-")
    digits = value.lstrip("+-")
    whole, _, fraction = digits.partition(".")
    whole = whole.rjust(7, "0")
    text = (whole[:-6].lstrip("0") or "0") + "." + whole[-6:] + fraction
    return ("-" if negative else "") + text


def write_micro():
    """tests/data/digits/micro.dat: the stack loss data in units of 1E-6."""
    with open(os.path.join("tests", "data", "engine", "stackloss.dat")) as f:
        lines = [line.rstrip("\n") for line in f]
    out = ["!! The stack loss data in units of 1E-6", lines[1]]
    for line in lines[2:]:
        if line.strip() and not line.startswith("!") and line.strip() != "END":
            out.append(" ".join(micro_text(v) for v in line.split()))
    with open(os.path.join(OUT, "micro.dat"), "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_micro()
    figures("s366", "s366.dat", "Y", ["X1", "X2", "X3", "X4", "X5"],
            "74 observations with X near 1E9", True)
    figures("tiny", "tiny.dat", "Y", ["X", "Z"],
            "X near 1E-20, Z near 1E25: coefficients near 1E20 and 1E-25", True)
    figures("micro", "micro.dat", "STACKLOSS", ["AIRFLOW", "WATERTEMP", "ACIDCONC"],
            "the stack loss data in units of 1E-6", False)


if __name__ == "__main__":
    main()
