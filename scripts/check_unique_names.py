#!/usr/bin/env python3
"""Fails when two source files of different areas share a file name.

A header named like one of another area is easy to include by mistake and
hard to tell apart in a build log or a stack trace; a seam that a higher area
implements therefore carries the `Seam` suffix, and every other file is named
after its own class or job.  Files of one area may share a name (their
folders tell them apart); across areas, every .h and .cpp name appears once.
Tests, fuzz targets and testing/ folders count like the code beside them;
files at the top of the tree belong to no area and are not checked.

    check_unique_names.py --root .

prints one line per shared name, as

    Foo.h: app/core/Foo.h base/system/Foo.h

and exits with 1.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

SOURCE_SUFFIXES = (".h", ".cpp")


def shared_names(root):
    """{file name: its paths} for every name found in more than one area."""
    paths = {}
    for path in check_layering.walk(root):
        if "/" not in path or not path.endswith(SOURCE_SUFFIXES):
            continue
        paths.setdefault(path.rsplit("/", 1)[1], []).append(path)
    return {
        name: found for name, found in sorted(paths.items())
        if len({p.split("/", 1)[0] for p in found}) > 1
    }


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    args = parser.parse_args(argv)
    shared = shared_names(args.root)
    for name, found in shared.items():
        print(f"{name}: {' '.join(found)}")
    if shared:
        print(f"unique names: {len(shared)} file name(s) used by more than one area", file=sys.stderr)
        return 1
    print("unique names: no two areas share a source file name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
