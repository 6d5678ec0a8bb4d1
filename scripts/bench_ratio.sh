#!/usr/bin/env bash
# The benchmark's regressions with the final check, as ratios to quantreg's
# rq.fit(X, y, tau = 0.5, method = "br") on the same data, both timed in this
# one run: R (with r-cran-quantreg) first, then the benchmark, then R again
# (the regressions R times: the search of other best fits has no yardstick).
# Each time is the smallest of many repetitions, so that other load on the
# machine counts as little as it can. Then whole processes, as ratios to the cpu
# time of /bin/true started the same way (sh -c 'exec ... < keys > /dev/null'):
# the help screen, and the README's scripted stack-loss session with the
# residuals (the report file exists, so its overwrite is confirmed); the median
# of many runs taken in turn. Run from the repository root:
#     bash scripts/bench_ratio.sh [BUILD_DIR]
set -euo pipefail

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kovramel_bench kovramel kovramel_process_cpu >/dev/null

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
work=$(mktemp -d)
trap 'rm -f "$table"; rm -rf "$work"' EXIT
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
       for (name in k) if (name in r) printf "%-12s %14.1f %14.1f %8.3f\n", name, k[name], r[name], k[name] / r[name]
     }' "$table"

# Whole processes: the program as built, in a folder of its own.
program=$(realpath "$build/kovramel")
process_cpu=$(realpath "$build/kovramel_process_cpu")
cp examples/STACKLOS.DAT "$work/"
printf 'y\n\ny\nn\nout.lis\ny\nn\n\nn\nSTACKLOSS\nAIRFLOW WATERTEMP ACIDCONC\nn\ny\nn\nn\nEND\nn\n' >"$work/keys"
: >"$work/out.lis"
session="$program /iSTACKLOS.DAT"
if ! (cd "$work" && $session <keys >session.txt) || ! grep -q '^RESIDUALS WRITTEN TO FILE' "$work/session.txt"; then
  echo "bench_ratio.sh: the scripted session did not run as expected" >&2
  exit 1
fi
baseline="exec /bin/true < keys > /dev/null"
help_times=$(cd "$work" && "$process_cpu" 400 "exec $program /h < keys > /dev/null" "$baseline")
session_times=$(cd "$work" && "$process_cpu" 400 "exec $session < keys > /dev/null" "$baseline")
echo
printf '%-20s %14s %14s %8s\n' "process" "kovramel (us)" "/bin/true (us)" "ratio"
printf '%s\n' "help-screen $help_times" "stack-loss-session $session_times" |
  awk '{ printf "%-20s %14.0f %14.0f %8.3f\n", $1, $2, $3, $4 }'
