#!/usr/bin/env python3
"""Prints the preprocessed size of the most-included headers of the tree.

A header that many units include costs its size in every one of them: the
test command prints this table so that a jump shows in review.  It reads the
includes as text and preprocesses each header alone with the compiler.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "*.h", "*.cpp", "*.inc"],
                         capture_output=True, text=True, check=True).stdout
    return [line for line in out.splitlines() if line]


def include_counts(root, files):
    counts = collections.Counter()
    for name in files:
        try:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for header in set(INCLUDE.findall(text)):
            if header.endswith(".h") and os.path.isfile(os.path.join(root, header)):
                counts[header] += 1
    return counts


def preprocessed_lines(root, header, compiler, flags):
    cmd = [compiler, "-std=c++20", "-E", "-P", "-x", "c++", "-I", root] + flags + [
        os.path.join(root, header)]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return sum(1 for line in result.stdout.splitlines() if line.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", default=".")
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--cxx", default=os.environ.get("CXX", "g++"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    flags = []
    for pkg in ("freetype2", "sdl2"):
        r = subprocess.run(["pkg-config", "--cflags-only-I", pkg], capture_output=True, text=True)
        flags += r.stdout.split()
    counts = include_counts(root, tracked_sources(root))
    print(f"{'lines':>8} {'includers':>9}  header (preprocessed alone, blank lines left out)")
    for header, n in counts.most_common(args.top):
        lines = preprocessed_lines(root, header, args.cxx, flags)
        shown = "error" if lines is None else str(lines)
        print(f"{shown:>8} {n:>9}  {header}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
