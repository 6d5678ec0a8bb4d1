#!/usr/bin/env bash
# The benchmark's regressions with the final check, as ratios to quantreg's
# rq.fit(X, y, tau = 0.5, method = "br") on the same data, both timed in this
# one run: R (with r-cran-quantreg) first, then the benchmark, then R again.
# Each time is the smallest of many repetitions, so that other load on the
# machine counts as little as it can. Run from the repository root:
#     bash scripts/bench_ratio.sh [BUILD_DIR]
set -euo pipefail

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kovramel_bench >/dev/null

r_times() { Rscript scripts/r/rq_timing.R; }

# name microseconds: the smallest cpu_time of the repetitions of each benchmark
bench_times() {
  "$build/kovramel_bench" --benchmark_filter='_with_finish$' --benchmark_repetitions=40 \
      --benchmark_min_time=0.01 --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
               gsub(/"/, "", $1); sub(/_with_finish$/, "", $1)
               t = $4 + 0; if (!($1 in m) || t < m[$1]) m[$1] = t }
             END { for (k in m) print k, m[k] }'
}

table=$(mktemp)
trap 'rm -f "$table"' EXIT
r_first=$(r_times)
ours=$(bench_times)
r_second=$(r_times)

# R's time: the smaller of its two runs.
printf '%s\n%s\n' "$r_first" "$r_second" |
  awk 'NF == 2 { if (!($1 in m) || $2 < m[$1]) m[$1] = $2 } END { for (k in m) print "R", k, m[k] }' >"$table"
printf '%s\n' "$ours" | awk '{ print "K", $1, $2 }' >>"$table"
awk '$1 == "R" { r[$2] = $3 } $1 == "K" { k[$2] = $3 }
     END {
       printf "%-12s %14s %14s %8s\n", "regression", "kovramel (us)", "rq.fit (us)", "ratio"
       for (name in k) printf "%-12s %14.1f %14.1f %8.2f\n", name, k[name], r[name], k[name] / r[name]
     }' "$table"
