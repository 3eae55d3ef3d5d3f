#!/usr/bin/env bash
# Builds the program (Release) and starts it; arguments go to the program.
#
# ORVALIS_GPS naming an NMEA log replays it: scripts/replay_nmea.py (gpsd's
# gpsfake machinery) plays the log (over and over) to a gpsd of its own on a
# free local port, and the program gets ORVALIS_GPS=gpsd:127.0.0.1:PORT.
# ORVALIS_EXECUTABLE runs that executable instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${ORVALIS_EXECUTABLE:-}" ]; then
  executable=$ORVALIS_EXECUTABLE
else
  bash scripts/setup.sh
  bash scripts/configure.sh build/release gcc -DCMAKE_BUILD_TYPE=Release -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF
  ninja -C build/release orvalis
  executable=build/release/bin/orvalis
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  echo "No display: running headless (SDL offscreen driver)"
fi

if [ -z "${ORVALIS_GPS:-}" ] || [ ! -f "$ORVALIS_GPS" ]; then
  exec "$executable" "$@"
fi

if ! command -v gpsfake > /dev/null; then
  echo "gpsd's gpsfake (gpsd-clients) is needed to replay $ORVALIS_GPS" >&2
  exit 1
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "Replaying $ORVALIS_GPS through gpsd on 127.0.0.1:$port"
# A sentence every 0.1 s: a log of a few sentences per fix plays a little
# faster than it was recorded.  gpsd's own chatter is dropped; the replay's
# errors are not.
scripts/replay_nmea.py --delay 0.1 --port "$port" "$ORVALIS_GPS" 2> >(grep -v '^gpsd:' >&2) > /dev/null &
replay=$!
export ORVALIS_GPS="gpsd:127.0.0.1:$port"

"$executable" "$@" &
program=$!
# A termination request for the script is one for the program.
trap 'kill -TERM "$program" 2> /dev/null || true' TERM INT
status=0
while true; do
  wait "$program" && status=0 || status=$?
  # A trap ends the wait early; the program may still be shutting down.
  kill -0 "$program" 2> /dev/null || break
done
kill "$replay" 2> /dev/null || true
wait "$replay" 2> /dev/null || true
exit "$status"
