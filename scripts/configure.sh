#!/usr/bin/env bash
# Configures a build tree with the compiler named: gcc for the program users
# run and for the optimized suite that tests that build, clang for the
# sanitized suite and the fuzz targets (libFuzzer needs clang; at -O0 with the
# sanitizers it also builds the tree in about half of gcc's time).  A tree
# that was configured with the other compiler is made afresh: CMake cannot
# switch the compiler of an existing tree.
#
#   scripts/configure.sh TREE gcc|clang [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

tree=$1
compiler=$2
shift 2
case $compiler in
  gcc) cc=gcc cxx=g++ ;;
  clang) cc=clang cxx=clang++ ;;
  *) echo "configure.sh: no compiler $compiler (gcc or clang)" >&2; exit 2 ;;
esac
cache=$tree/CMakeCache.txt
if [ -f "$cache" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$cxx\$" "$cache"; then
  echo "$tree was configured with another compiler: configuring it afresh with $compiler"
  rm -rf "$tree"
fi
CC=$cc CXX=$cxx cmake -S . -B "$tree" -G Ninja "$@" >/dev/null
