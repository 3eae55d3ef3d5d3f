#!/usr/bin/env bash
# Builds Orvalis with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror,
# then runs every test.  This is the command CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/test
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DORVALIS_SANITIZE=ON -DORVALIS_WERROR=ON -DORVALIS_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_VIDEODRIVER=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs"
