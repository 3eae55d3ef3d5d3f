#!/usr/bin/env bash
# Builds the tests as the program ships (Release, -Werror, no sanitizers,
# each library file on its own; the test code itself unoptimised) and the
# benchmarks (so that they keep building), and runs the tests: optimisation
# brings out faults the sanitizer build hides, such as an object made at a
# freed one's address or a race that the sanitizers' slower pace never
# loses.
#
#   scripts/test-release.sh [gcc|clang]
#
# gcc (the default) is the compiler of the program users run; clang builds
# the suite in about half the time.  scripts/test.sh does not run this: the
# test command must stay within 25 minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

# A caller that has run the set-up already says so.
if [ "${ORVALIS_SETUP_DONE:-}" != 1 ]; then
  bash scripts/setup.sh
fi
# Mapnik judges only a benchmark, and only this suite builds the benchmarks:
# it is installed here, never by the set-up that the test command runs.
if ! dpkg-query -W -f='${Status}' libmapnik-dev 2>/dev/null | grep -q "ok installed"; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get install -y --no-install-recommends libmapnik-dev ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends libmapnik-dev; }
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
  -DORVALIS_SANITIZE=OFF -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON -DORVALIS_BENCH=ON
cmake --build "$build" -j "$jobs"

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_VIDEODRIVER=offscreen
# A caller that has run the checks of the sources on a build tree of its
# own already says so.
skip=()
if [ "${ORVALIS_SOURCE_CHECKED:-}" = 1 ]; then
  skip=(-LE '^source$')
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${skip[@]}"
