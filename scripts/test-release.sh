#!/usr/bin/env bash
# Builds the tests as the program ships (Release, -Werror, no sanitizers,
# each library file on its own; the test code itself unoptimised) and runs
# them: optimisation brings out faults the sanitizer build hides, such as an
# object made at a freed one's address or a race that the sanitizers' slower
# pace never loses.
#
#   scripts/test-release.sh [gcc|clang]
#
# gcc (the default) is the compiler of the program users run.  The test
# command runs this with clang, which builds the suite in half the time: the
# gcc form does not fit the test command's time yet.
set -euo pipefail
cd "$(dirname "$0")/.."

# scripts/test.sh runs this last, its set-up already done.
if [ "${ORVALIS_SETUP_DONE:-}" != 1 ]; then
  bash scripts/setup.sh
fi

compiler=${1:-gcc}
build=build/test-release
if [ "$compiler" != gcc ]; then
  build=build/test-release-$compiler
fi
# The machine may be shared: CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the
# build and the test run alike.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bash scripts/configure.sh "$build" "$compiler" \
  -DCMAKE_BUILD_TYPE=Release \
  -DORVALIS_SANITIZE=OFF -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON -DORVALIS_BENCH=OFF
cmake --build "$build" -j "$jobs"

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_VIDEODRIVER=offscreen
# scripts/test.sh has run the checks of the sources themselves on its own
# build tree already.
skip=()
if [ "${ORVALIS_SOURCE_CHECKED:-}" = 1 ]; then
  skip=(-LE '^source$')
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${skip[@]}"
