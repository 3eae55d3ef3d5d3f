#!/usr/bin/env bash
# Builds the program (Release) and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/configure.sh build/release gcc -DCMAKE_BUILD_TYPE=Release -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF
ninja -C build/release orvalis

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  echo "No display: running headless (SDL offscreen driver)"
fi
exec build/release/bin/orvalis "$@"
