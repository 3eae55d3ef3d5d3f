#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, starting
# from its seed corpus (testdata/<target>/ beside its source) where it has one.
# New inputs go to build/fuzz/corpus/<target>/, never into the tree.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
#        scripts/fuzz.sh --corpora   (lists the seed corpus folders)
set -euo pipefail
cd "$(dirname "$0")/.."

corpora() {
  find . \( -path ./build -o -path ./.git \) -prune -o -type d -path '*/testdata/*_fuzz' -print |
    sed 's#^\./##' | sort
}
if [ "${1:-}" = "--corpora" ]; then
  corpora
  exit 0
fi

seconds=${1:-60}
shift || true
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVALIS_FUZZ=ON -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
cmake --build "$build"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$binary")"); done
fi
for target in "${targets[@]}"; do
  echo "== $target"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds=$(corpora | grep "/$target\$" || true)
  # 30 s per input, as in the test command: the largest accepted images take
  # over 10 s under the sanitizers.
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=30 \
    -rss_limit_mb=2048 "$corpus" $seeds
done
