#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Orvalis needs.
# Safe to run again: it installs only what is missing, and updates the package
# lists once, only when something is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ lld ccache pkg-config
  # tests and benchmarks (python3 runs the layering check)
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # the format check: .clang-format was tuned with this version
  clang-format-14
  # libraries the program links
  zlib1g-dev libprotobuf-dev libfreetype-dev libspeex-dev libogg-dev
  libmbedtls-dev libsdl2-dev libegl1 libgles1 libegl-mesa0 libgl1-mesa-dri
  # gpsd's client library: the operating system's GPS service is gpsd
  libgps-dev
  # content the program's tools turn into its default skin, voice pack and tables
  # (the skin's icons are the glyphs of the Material Design icon font)
  fonts-dejavu-core fonts-material-design-icons-iconfont espeak-ng sox unicode-data locales tzdata libicu-dev
  # independent judges used only by tests and benchmarks
  gettext zip python3 libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs librsvg2-bin imagemagick
  libpixman-1-dev libcairo2-dev libglib2.0-dev clang libclang-rt-14-dev
  python3-arabic-reshaper libpango1.0-dev libmarisa-dev libboost-dev libboost-graph-dev libsqlite3-dev
  # map projections measured beside the view's own
  libproj-dev
  # map drawing speed: the benchmarks' Mapnik side, whose headers the test
  # command's header check compiles whenever a header they include changes
  libmapnik-dev
  # shortest paths over the demo atlas's exported edge lists, for its tests
  python3-networkx
  # the demo atlas tool's OpenStreetMap import (never linked by the program), and
  # the small extracts its tests import: osmnx's documentation ships two street
  # extracts, osmium-tool's examples a boundary without roads
  libosmium2-dev python-osmnx-doc osmium-tool
  # GPS input, test-only judges: GPSBabel writes NMEA from GPX tracks that the
  # NMEA receiver must read back, and gpsd's gpsdecode is the decoder the NMEA
  # decoding bench measures beside ours; gpsd itself, with gpsfake (which needs
  # gpsd's Python module), replays NMEA logs to the GPS API source
  gpsbabel gpsd-clients gpsd python3-gps
  # the desktop: links from the program open in the user's browser, and the
  # program's desktop entry, which registers it for "geo:" links, is made known
  # to the desktop's link handling
  xdg-utils desktop-file-utils
  # the end-to-end run: a real X server without a screen, its cookie tool
  # (only recommended by xvfb, and recommends are not installed) and X input
  xvfb xauth xdotool
  # the message classes' outside judge: protoc compiles the schemas for Python
  # (randomised messages both ways) and for C++ lite (the benchmark's peer)
  protobuf-compiler python3-protobuf
  # the HTTP client's outside judges: a real HTTP server its tests start with a
  # configuration of their own (ranges, gzip, keep-alive, redirects), and the
  # client library the HTTP bench measures ours beside
  nginx-light libcurl4-openssl-dev
  # the Ogg Speex reader's outside judges: speexenc makes the files that
  # speexdec and our reader must decode alike
  speex
  # sunrise and sunset: the sun calculation's outside judge
  python3-ephem
)

# One query for all of them: a call per package costs seconds on every start.
# A package dpkg has never heard of is not listed (dpkg-query names it on
# stderr), and one known for several architectures is listed once per
# architecture; either way, only a line that says installed counts.
declare -A installed=()
while read -r name want ok state; do
  if [ "$ok" = ok ] && [ "$state" = installed ]; then
    installed["${name%%:*}"]=1
  fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

# nginx is a judge that tests start with configurations of their own; the
# system service its package starts on port 80 is not wanted.  Only a server
# installed just now is stopped: one the machine had before is left alone.
for p in "${missing[@]}"; do
  if [ "$p" = nginx-light ] && command -v systemctl >/dev/null && systemctl is-active --quiet nginx 2>/dev/null; then
    $sudo systemctl disable --now nginx >/dev/null 2>&1 || true
  fi
done
