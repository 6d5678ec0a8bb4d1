#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time.
#   scripts/run_fuzz.sh BUILD_DIR [SECONDS]
# Each target starts from its committed seeds in fuzz/corpus/<target>/ (never
# written to); what it finds goes to BUILD_DIR/fuzz-corpus/<target>/, and a
# crashing input to BUILD_DIR/fuzz-artifacts/. The script fails when any target
# fails: a crash, a failed property check, a sanitizer report, a leak, or an
# input that runs longer than the time-out (a hang).
set -euo pipefail

build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

shopt -s nullglob
targets=("$build"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz (configure with -DKOVRAMEL_FUZZ=ON and clang)" >&2
  exit 1
fi

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  found="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$found" "$artifacts"
  corpora=("$found")
  [ -d "$seeds" ] && corpora+=("$seeds")
  echo "== $name: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -detect_leaks=1 \
       -artifact_prefix="$artifacts/$name-" "${corpora[@]}"; then
    echo "== $name FAILED; the input is in $artifacts" >&2
    status=1
  fi
done
exit $status
