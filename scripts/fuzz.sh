#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVALIS_FUZZ=ON -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
cmake --build "$build"
for target in "$build"/fuzz/*_fuzz; do
  echo "== $(basename "$target")"
  corpus="$build/corpus/$(basename "$target")"
  mkdir -p "$corpus"
  "$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
done
