#!/usr/bin/env python3
"""Fails when a file in one folder of an area's part includes a higher folder.

Some parts of an area are split into folders that build on each other, lowest
first; a file may include its own folder and the folders before it, never one
after it, so that the include graph among them stays acyclic.  Given the part
and its folders in order,

    check_folder_order.py --root . routing/multimap data route graph

prints one line per include that reaches up, as

    routing/multimap/data/Foo.h:12: data may not include graph ("routing/multimap/graph/Bar.h")

and exits with 1.  A file directly in the part, or in a folder not listed, is
reported too: every file belongs to one of the folders.  Tests, fuzz targets
and testing/ folders follow the same order as the code beside them.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".cpp", ".cc", ".inl", ".inc")
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def check(root, part, folders):
    """(path, line, message) for every problem under root/part."""
    problems = []
    rank = {name: n for n, name in enumerate(folders)}
    base = os.path.join(root, part)
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        rel = os.path.relpath(folder, base).replace(os.sep, "/")
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = f"{part}/{name}" if rel == "." else f"{part}/{rel}/{name}"
            own = rel.split("/", 1)[0] if rel != "." else None
            if own not in rank:
                problems.append((path, 0, f"is in no folder of {part} ({', '.join(folders)})"))
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m or not m.group(1).startswith(part + "/"):
                        continue
                    target = m.group(1)[len(part) + 1:].split("/", 1)
                    wanted = target[0] if len(target) > 1 else None
                    if wanted not in rank:
                        problems.append((path, number, f'includes "{m.group(1)}", which is in no folder of {part}'))
                    elif rank[wanted] > rank[own]:
                        problems.append((path, number, f'{own} may not include {wanted} ("{m.group(1)}")'))
    return problems


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    parser.add_argument("part", help="the folder split into ordered folders, from the root")
    parser.add_argument("folders", nargs="+", help="its folders, lowest first")
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.root, args.part)):
        print(f"folder order: no folder {args.part}", file=sys.stderr)
        return 2
    problems = check(args.root, args.part, args.folders)
    for path, line, message in problems:
        print(f"{path}:{line}: {message}" if line else f"{path}: {message}")
    if problems:
        print(f"folder order: {len(problems)} problem(s) in {args.part}", file=sys.stderr)
        return 1
    print(f"folder order: {args.part} builds {' < '.join(args.folders)}, no include reaches up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
