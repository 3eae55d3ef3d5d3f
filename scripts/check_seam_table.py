#!/usr/bin/env python3
"""Fails when README.md's seams table and the program's seam table differ.

program/root/SeamTable.cpp lists the process-global seams the running
program fills, and a program test checks each of them; README.md's table
under "### Seams" lists the same rows for the reader.  A row is its seam,
header, implementer and installer, as the four texts of the table's entry
and the four cells of the README's row (backticks left out).

    check_seam_table.py --root .

prints one line per row found in only one of them, as

    only in README.md: app::Foo::install | app/Foo.h | ... | ...

and exits with 1.
"""

import argparse
import os
import re
import sys

TABLE = "program/root/SeamTable.cpp"
README = "README.md"
SECTION = "### Seams"

_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def _strip_comments(text):
    """The C++ text without // and /* */ comments (string literals kept)."""
    out = []
    i = 0
    while i < len(text):
        if text[i] == '"':
            match = _STRING.match(text, i)
            out.append(match.group(0))
            i = match.end()
        elif text.startswith("//", i):
            i = text.find("\n", i) if text.find("\n", i) >= 0 else len(text)
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _entries(body):
    """The text of each top-level {...} of the array's initialiser."""
    entries = []
    depth = 0
    start = 0
    i = 0
    while i < len(body):
        c = body[i]
        if c == '"':
            i = _STRING.match(body, i).end()
            continue
        if c == "{":
            depth += 1
            if depth == 1:
                start = i + 1
        elif c == "}":
            if depth == 1:
                entries.append(body[start:i])
            depth -= 1
        i += 1
    return entries


def table_rows(text):
    """The rows of the table's array kRows, each a tuple of its first four texts."""
    text = _strip_comments(text)
    match = re.search(r"\bkRows\s*\[\s*\]\s*=\s*\{", text)
    if not match:
        raise ValueError("no kRows[] array")
    depth = 1
    i = match.end()
    while depth:
        if text[i] == '"':
            i = _STRING.match(text, i).end()
            continue
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    rows = []
    for entry in _entries(text[match.end():i - 1]):
        # Adjacent literals are one text; the first four are the row.
        texts = []
        last_end = None
        for literal in _STRING.finditer(entry):
            if last_end is not None and entry[last_end:literal.start()].strip() == "":
                texts[-1] += literal.group(1)
            else:
                texts.append(literal.group(1))
            last_end = literal.end()
        if len(texts) < 4:
            raise ValueError(f"a row with {len(texts)} texts: {entry.strip()[:60]}")
        rows.append(tuple(texts[:4]))
    return rows


def readme_rows(text):
    """The rows of the table in the README's seams section."""
    lines = text.split("\n")
    try:
        first = lines.index(SECTION) + 1
    except ValueError:
        raise ValueError(f"no '{SECTION}' section") from None
    rows = []
    table = []
    for line in lines[first:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            table.append(line)
        elif table:
            break
    for line in table[2:]:
        cells = [cell.strip().replace("`", "") for cell in line.strip().strip("|").split("|")]
        rows.append(tuple(cells))
    return rows


def differences(table, readme):
    """(rows only in the table, rows only in the README), each in its order."""
    return [r for r in table if r not in readme], [r for r in readme if r not in table]


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    args = parser.parse_args(argv)
    with open(os.path.join(args.root, TABLE), encoding="utf-8") as f:
        table = table_rows(f.read())
    with open(os.path.join(args.root, README), encoding="utf-8") as f:
        readme = readme_rows(f.read())
    only_table, only_readme = differences(table, readme)
    for where, rows in ((TABLE, only_table), (README, only_readme)):
        for row in rows:
            print(f"only in {where}: {' | '.join(row)}")
    if only_table or only_readme:
        print(f"seam table: {len(only_table) + len(only_readme)} row(s) in one table and not the other",
              file=sys.stderr)
        return 1
    print(f"seam table: README.md lists the {len(table)} seams of {TABLE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
