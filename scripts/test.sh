#!/usr/bin/env bash
# Builds Orvalis with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror,
# then runs every test; fuzzes each reader of outside files for a few seconds.
# This is the command CI runs.  It must stay within 25 minutes on two cores:
# the suite built optimized, as the program ships, took a third of that on
# its own, so it is a command apart (scripts/test-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/test
jobs=$(nproc)
# The same tree holds the fuzz targets: its libraries count the edges they
# pass for libFuzzer (the comparisons it also traces in scripts/fuzz.sh's
# build would slow the tests), so the library code is compiled once.  The
# benchmarks are built by scripts/test-release.sh, optimised as they are run.
bash scripts/configure.sh "$build" clang \
  -DCMAKE_BUILD_TYPE=Debug \
  -DORVALIS_SANITIZE=ON -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON \
  -DORVALIS_FUZZ=ON -DORVALIS_FUZZ_COVERAGE=edges -DORVALIS_BENCH=OFF
cmake --build "$build" -j "$jobs"

# What the most-included headers cost every unit that includes them, so that
# a jump shows in review.
python3 scripts/header_sizes.py --root .

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_VIDEODRIVER=offscreen
# One test more than there are cores: the end-to-end cases wait on the
# program and its display, and some tests on their timers, for a third of
# their time or more, and the extra test uses the core meanwhile.
ctest --test-dir "$build" --output-on-failure -j "$((jobs + 1))"

# Readers of outside files that have a seed corpus (testdata/<target>/ beside
# the target's source): every target runs every input of its corpus, and a
# third of them, in turn, is fuzzed for a few seconds.  A crash, a leak or a
# hang on a kept or a hostile input fails the run like a failing test.  The
# third is chosen from the commit, so that every target is fuzzed once in
# any three commits in a row; FUZZ_ALL=1 fuzzes all of them.  One input may
# take up to 30 s: an image declaring the largest size the readers accept
# costs over 10 s under the sanitizers and coverage counters, which is not a
# hang.
mapfile -t corpora < <(bash scripts/fuzz.sh --corpora)
if [ ${#corpora[@]} -gt 0 ]; then
  fuzz_build=$build
  for dir in "${corpora[@]}"; do
    if [ ! -x "$fuzz_build/fuzz/$(basename "$dir")" ]; then
      echo "seed corpus $dir has no fuzz target of its name" >&2
      exit 1
    fi
  done
  commits=$(git rev-list --count HEAD 2>/dev/null || echo 0)
  turn=$((commits % 3))
  # Each target runs as one process: they run side by side, one per core,
  # and each says how it ended in one piece so that the lines do not mix.
  # "index dir": a target fuzzes when its place in the list is this turn's.
  fuzz_one() {
    local index=${1%% *} dir=${1#* } target scratch seconds what
    target=$(basename "$dir")
    scratch=$(mktemp -d)
    if [ "${FUZZ_ALL:-0}" = 1 ] || [ $((index % 3)) -eq "$fuzz_turn" ]; then
      seconds=(-max_total_time="${FUZZ_SECONDS:-5}")
      what=fuzzing
    else
      seconds=(-runs=0)
      what="replaying the seeds of"
    fi
    if ! "$fuzz_build/fuzz/$target" "${seconds[@]}" -max_len=65536 \
        -timeout=30 -rss_limit_mb=2048 "$scratch" "$dir" >"$scratch.log" 2>&1; then
      { echo "== $what $target failed"; tail -n 60 "$scratch.log"; } >&2
      rm -rf "$scratch" "$scratch.log"
      return 1
    fi
    echo "== $what $target: $(tail -n 1 "$scratch.log")"
    rm -rf "$scratch" "$scratch.log"
  }
  export -f fuzz_one
  export fuzz_build
  export fuzz_turn=$turn
  echo "fuzzing the targets of turn $turn of 3 (commit $commits); the others replay their seeds"
  for i in "${!corpora[@]}"; do printf '%s %s\n' "$i" "${corpora[$i]}"; done |
    xargs -P "$jobs" -d '\n' -I{} bash -c 'fuzz_one "$1"' _ {}
fi
