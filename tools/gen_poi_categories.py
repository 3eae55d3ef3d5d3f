#!/usr/bin/env python3
"""Writes the built-in point-of-interest category rows as C++ initialisers,
one {level, group key, name, context, kind, code, second code, display}
per row, from the table search/poi/PoiCategoryRows.txt (its header says the
format).  The build runs this; search/poi/PoiCategoryRows.cpp includes the
output.

    tools/gen_poi_categories.py TABLE OUT

The table is checked as it is read: runs of rows follow one another from
row 0 to the last without a gap, each run names one type per row (a group
row none), codes and keys fit 16 bits and every row gets its display
levels.  Any fault stops the build with the line that holds it.
"""
import re
import sys

ROW_COUNT = 539
GROUP_CODE = 0xFFFF
KINDS = {"line": 1, "area": 2}
FIELDS = ("zoomMax", "labelsZoomMax", "context", "secondCode")


class TableError(Exception):
    pass


def parse_rows(text, lineno):
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", text)
    if not m:
        raise TableError(f"line {lineno}: bad rows {text!r}")
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else first
    if last < first or last >= ROW_COUNT:
        raise TableError(f"line {lineno}: rows {text!r} out of order or past the table")
    return first, last


def parse_code(text, lineno):
    if not re.fullmatch(r"[0-9A-Fa-f]{1,4}", text):
        raise TableError(f"line {lineno}: bad type code {text!r}")
    code = int(text, 16)
    if code == GROUP_CODE:
        raise TableError(f"line {lineno}: code FFFF names no type")
    return code


def parse_types(text, lineno):
    types = []
    for item in (t.strip() for t in text.split(",")):
        words = item.split()
        if len(words) == 2 and words[0] in KINDS:
            types.append((KINDS[words[0]], parse_code(words[1], lineno)))
        elif len(words) == 1 and "-" in words[0]:
            low, high = (parse_code(w, lineno) for w in words[0].split("-", 1))
            if high < low:
                raise TableError(f"line {lineno}: empty code range {item!r}")
            types.extend((0, c) for c in range(low, high + 1))
        elif len(words) == 1:
            types.append((0, parse_code(words[0], lineno)))
        else:
            raise TableError(f"line {lineno}: bad type {item!r}")
    return types


def parse_quoted(text, lineno):
    m = re.fullmatch(r'"([^"\\]*)"', text)
    if not m:
        raise TableError(f"line {lineno}: a name must stand in quotes: {text!r}")
    return m.group(1)


def read_table(path):
    rows = []
    settings = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[0] in FIELDS:
                if len(cols) != 3:
                    raise TableError(f"line {lineno}: {cols[0]} takes rows and a value")
                settings.append((cols[0], parse_rows(cols[1], lineno), cols[2], lineno))
                continue
            if settings:
                raise TableError(f"line {lineno}: a row after the field lines")
            if len(cols) != 5:
                raise TableError(f"line {lineno}: a row has five columns")
            first, last = parse_rows(cols[0], lineno)
            if first != len(rows):
                raise TableError(f"line {lineno}: rows start at {first}, expected {len(rows)}")
            level = int(cols[1])
            key = int(cols[2])
            if level not in (0, 1, 2) or not 0 <= key <= 0xFFFF:
                raise TableError(f"line {lineno}: bad level or key")
            name = parse_quoted(cols[3], lineno)
            if cols[4] == "group":
                if first != last:
                    raise TableError(f"line {lineno}: a group is one row")
                types = [(0, GROUP_CODE)]
            else:
                types = parse_types(cols[4], lineno)
            if len(types) != last - first + 1:
                raise TableError(f"line {lineno}: {len(types)} types for {last - first + 1} rows")
            for kind, code in types:
                rows.append({"level": level, "key": key, "name": name, "context": None, "kind": kind,
                             "code": code, "second": 0, "zoomMax": None, "labelsZoomMax": None})
    if len(rows) != ROW_COUNT:
        raise TableError(f"{len(rows)} rows, expected {ROW_COUNT}")
    for field, (first, last), value, lineno in settings:
        if field == "context":
            value = parse_quoted(value, lineno)
        elif not re.fullmatch(r"\d+", value):
            raise TableError(f"line {lineno}: {field} takes a number")
        else:
            value = int(value)
        for r in range(first, last + 1):
            rows[r]["second" if field == "secondCode" else field] = value
    for r, row in enumerate(rows):
        if row["zoomMax"] is None or row["labelsZoomMax"] is None:
            raise TableError(f"row {r} has no display levels")
    return rows


def cxx_text(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render(rows, table_name):
    out = [f"// Generated by tools/gen_poi_categories.py from {table_name}; do not edit."]
    for r, row in enumerate(rows):
        context = cxx_text(row["context"]) if row["context"] is not None else "nullptr"
        out.append(
            f"{{{row['level']}, {row['key']}, {cxx_text(row['name'])}, {context}, {row['kind']}, "
            f"0x{row['code']:04X}, {row['second']}, {{0, {row['zoomMax']}, 0x0101, {row['labelsZoomMax']}}}}},"
            f"  // {r}")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        rows = read_table(argv[1])
    except (TableError, ValueError) as e:
        print(f"{argv[1]}: {e}", file=sys.stderr)
        return 1
    text = render(rows, "search/poi/PoiCategoryRows.txt")
    try:
        with open(argv[2], encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
