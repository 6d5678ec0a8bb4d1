#!/usr/bin/env bash
# Writes the exact LAD optimum of every data file in tests/data/descent (the
# dependent variable Y on all the others) to its .expected file. Needs only
# python3; run from the repository root.
set -euo pipefail
for data in tests/data/descent/*.dat; do
  python3 scripts/exact/lad_optimum.py "$data" Y >"${data%.dat}.expected"
done
