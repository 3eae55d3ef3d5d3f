#!/usr/bin/env bash
# Rewrites the goldens of the screens a new user meets (the main menu, the
# Interface settings page, the map with its controls, a card with its
# balloon, the quit question, at 800x480 and 480x272) from the build's
# drawing, after a change of the default skin's art.  Look at the pictures in
# testdata/ (and the full-size ones in the look folders) before committing.
#
#   scripts/update_screen_goldens.sh [BUILD_DIR]     (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
ninja -C "$build" screens/screens_tests program/program_tests
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
for binary in screens/screens_tests program/program_tests; do
  (cd "$build/$(dirname "$binary")" && UPDATE_GOLDENS=1 "./$(basename "$binary")" --gtest_filter='*ScreenGoldens*')
done
