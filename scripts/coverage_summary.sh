#!/usr/bin/env bash
# Prints the line coverage of the program's own code (src/, the unit tests
# left out) per folder and in total, from a coverage build whose tests have run.
#   scripts/coverage_summary.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: coverage_summary.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
summary="$build/coverage.json"

gcovr --root "$root" --object-directory "$build" \
      --filter "$root/src/" --exclude '.*_test\.cpp$' --exclude '.*_test_[a-z_]*\.h$' \
      --json-summary "$summary" --json-summary-pretty > /dev/null

python3 - "$summary" <<'PY'
import json, sys
from collections import defaultdict
files = json.load(open(sys.argv[1]))["files"]
folders = defaultdict(lambda: [0, 0])
for f in files:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if parts[0] == "src" and len(parts) > 2 else "src/main.cpp"
    folders[folder][0] += f["line_covered"]
    folders[folder][1] += f["line_total"]
covered = sum(c for c, _ in folders.values())
total = sum(t for _, t in folders.values())
print(f"{'folder':<16}{'lines':>8}{'covered':>9}{'percent':>9}")
for name in sorted(folders):
    c, t = folders[name]
    print(f"{name:<16}{t:>8}{c:>9}{100.0 * c / t if t else 0:>8.1f}%")
print(f"{'total':<16}{total:>8}{covered:>9}{100.0 * covered / total if total else 0:>8.1f}%")
PY
