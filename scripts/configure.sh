#!/usr/bin/env bash
# Configures a build tree with clang, the compiler of every build the scripts
# make: the program users run, the optimized test suite and the sanitized one,
# so that the build users run is a build that is tested.  A tree that was
# configured with another compiler is made afresh: CMake cannot switch the
# compiler of an existing tree.
#
#   scripts/configure.sh TREE [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

tree=$1
shift
cache=$tree/CMakeCache.txt
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
  echo "$tree was configured with another compiler: configuring it afresh with clang"
  rm -rf "$tree"
fi
CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja "$@" >/dev/null
