#!/usr/bin/env bash
# Start-up time of the Release executable on a virtual X display: 7 runs (or
# RUNS) with the agreement already accepted, with the skin's index cache file
# and without it, and the medians from process start to the first presented
# frame and to the main window.  Builds build/release as scripts/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-7}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
cmake --build "$build" --target orvalis >/dev/null

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
python3 program/e2e/orvalis_e2e.py "$build/bin/orvalis" "$shots" --timing "$runs"
