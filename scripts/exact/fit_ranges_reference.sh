#!/usr/bin/env bash
# Writes the exact ranges of the LAD estimates over all the best fits of every
# data file in tests/data/ranges (the dependent variable Y on all the others)
# to its .expected file. Needs only python3; run from the repository root.
set -euo pipefail
for data in tests/data/ranges/*.dat; do
  python3 scripts/exact/fit_ranges.py "$data" Y >"${data%.dat}.expected"
done
