#!/usr/bin/env python3
"""Fails when an #include breaks the layering that scripts/layering.txt sets.

Prints one line per include that is not allowed, as

    graphics/raster/core/Painter.cpp:12: graphics may not include settings ("settings/Foo.h")

and exits with 1; a table it cannot read exits with 2.  The table's own
comments say what its sections mean.

Quoted includes are looked for beside the including file first and then from
the repository root, as the compiler finds them.  One that lands in none of
our folders, and every <...> include, is checked against the system headers
only: an angle include is never taken for one of our folders, since the
system has folders of the same names (<net/if.h>).
"""

import argparse
import fnmatch
import os
import posixpath
import re
import sys

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp", ".inc", ".tcc")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
SECTIONS = ("areas", "grants", "system headers", "system callers")


class TableError(Exception):
    pass


class Row:
    def __init__(self, line, left, right):
        self.line = line
        self.left = left
        self.right = right
        self.unmatched = list(left)  # globs no file has matched yet


class Table:
    def __init__(self, path, shown=None):
        self.path = path
        self.shown = shown or path
        self.order = []          # area names, lowest first
        self.area_allows = {}    # area -> set of areas
        self.apart = set()       # areas that are no part of the product
        self.grants = []         # Rows: globs -> areas or "any"
        self.groups = {}         # group -> header globs
        self.callers = []        # Rows: globs -> groups
        self._read()

    def _error(self, line, message):
        raise TableError(f"{self.shown}:{line}: {message}")

    def _read(self):
        rows = self._read_rows()
        for line, left, right in rows["areas"]:
            if len(left) != 1:
                self._error(line, "an [areas] row names one area on its left")
            area = left[0]
            if area in self.area_allows:
                self._error(line, f"area {area} has two rows")
            allows = set()
            if "apart" in right:
                if len(right) != 1:
                    self._error(line, f"{area} stands apart and so may include no other area")
                self.apart.add(area)
                right = []
            for word in right:
                if word == "below":
                    allows.update(a for a in self.order if a not in self.apart)
                elif word in self.apart:
                    self._error(line, f"{word} stands apart from the product: only [grants] may name it")
                elif word in self.order:
                    allows.add(word)
                else:
                    self._error(line, f'{area} may only include areas listed above it, not "{word}"')
            self.order.append(area)
            self.area_allows[area] = allows
        # The folders beside the product (granted "any" as a whole) may be
        # granted to named files too: tests build their fixtures with them.
        side_folders = {glob[:-2] for _, left, right in rows["grants"] if "any" in right
                        for glob in left if glob.endswith("/*") and "/" not in glob[:-2]
                        and glob[:-2] not in self.area_allows and not any(c in glob[:-2] for c in "*?[")}
        for line, left, right in rows["grants"]:
            for word in right:
                if word != "any" and word not in self.area_allows and word not in side_folders:
                    self._error(line, f'"{word}" is no area')
            for glob in left:
                top = glob.split("/", 1)[0]
                if top in self.area_allows and not any(c in top for c in "*?["):
                    for word in right:
                        if word in side_folders:
                            continue
                        if word == "any" or self.order.index(word) > self.order.index(top):
                            self._error(line, f"{glob} may not be granted {word}: no include reaches upward")
            self.grants.append(Row(line, left, set(right)))
        for line, left, right in rows["system headers"]:
            if len(left) != 1:
                self._error(line, "a [system headers] row names one group on its left")
            if left[0] in self.groups or left[0] == "any":
                self._error(line, f"group {left[0]} is named twice")
            self.groups[left[0]] = right
        for line, left, right in rows["system callers"]:
            for word in right:
                if word != "any" and word not in self.groups:
                    self._error(line, f'"{word}" is no group of [system headers]')
            groups = set(self.groups) if "any" in right else set(right)
            self.callers.append(Row(line, left, groups))

    def _read_rows(self):
        """Rows as (line, left words, right words); a row's left side may run
        over several lines, and its right side on over indented lines."""
        section = None
        rows = {name: [] for name in SECTIONS}
        pending = None  # the row being read: [line, left, right, has colon]
        with open(self.path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                text = raw.split("#", 1)[0].rstrip()
                if not text.strip():
                    continue
                header = re.fullmatch(r"\[(.+)\]", text)
                if header:
                    if pending and not pending[3]:
                        self._error(pending[0], "a row without a colon")
                    section = header.group(1).strip()
                    if section not in SECTIONS:
                        self._error(number, f"unknown section [{section}]")
                    pending = None
                    continue
                if section is None:
                    self._error(number, "a row before the first [section]")
                continued = text[0].isspace()
                if continued and pending is None:
                    self._error(number, "a continued line with no row above it")
                if not continued and pending and not pending[3]:
                    self._error(pending[0], "a row without a colon")
                if not continued:
                    pending = [number, [], [], False]
                    rows[section].append(pending)
                if pending[3]:
                    pending[2].extend(text.split())
                else:
                    left, colon, right = text.partition(":")
                    pending[1].extend(left.split())
                    if colon:
                        pending[3] = True
                        pending[2].extend(right.split())
        if pending and not pending[3]:
            self._error(pending[0], "a row without a colon")
        return {name: [(r[0], r[1], r[2]) for r in section_rows] for name, section_rows in rows.items()}


def matches(path, globs):
    return any(fnmatch.fnmatchcase(path, glob) for glob in globs)


def is_test(path):
    folder, name = posixpath.split(path)
    # Fuzz targets play the tests' part for hostile input and share their
    # fixtures.
    return re.search(r"_(test|fuzz)\.[^./]+$", name) is not None or "testing" in folder.split("/")


def walk(root):
    """Every file below root, as a path with "/" relative to it, without .git,
    hidden folders and build trees."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(
            d for d in dirs
            if not d.startswith(".") and d != "build" and not d.startswith("build-")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))
        )
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        for name in sorted(files):
            yield name if rel == "." else f"{rel}/{name}"


class Checker:
    def __init__(self, root, table):
        self.root = root
        self.table = table
        self.files = set(walk(root))
        self.top_folders = {p.split("/", 1)[0] for p in self.files if "/" in p} | set(table.order)
        self.problems = []
        self.includes_seen = 0
        self._header_groups = {}

    def run(self):
        sources = sorted(p for p in self.files if p.endswith(SOURCE_SUFFIXES))
        for path in sources:
            self._check_file(path)
        return len(sources)

    @staticmethod
    def _covers(row, path):
        if not matches(path, row.left):
            return False
        row.unmatched = [g for g in row.unmatched if not fnmatch.fnmatchcase(path, g)]
        return True

    def _report(self, path, line, message):
        self.problems.append((path, line, message))

    def _check_file(self, path):
        top = path.split("/", 1)[0] if "/" in path else ""
        grants = set()
        for row in self.table.grants:
            if self._covers(row, path):
                grants |= row.right
        if top not in self.table.area_allows and not grants:
            self._report(path, 0, f"{top or path} is in no area of the layering table")
        allowed_groups = set()
        for row in self.table.callers:
            if self._covers(row, path):
                allowed_groups |= row.right
        context = {"top": top, "grants": grants, "test": is_test(path), "groups": allowed_groups}
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                self.includes_seen += 1
                quote, name = m.groups()
                target = self._ours(path, name) if quote == '"' else None
                if target is None:
                    self._check_system(path, number, name, context)
                else:
                    self._check_edge(path, number, name, target, context)

    def _ours(self, path, name):
        """The repository path a quoted include names, or None when it is none of ours."""
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(path), name))
        if beside in self.files:
            return beside
        # "../x.h" means beside the includer even before the file is there.
        target = beside if name.startswith(("./", "../")) else posixpath.normpath(name)
        if target.startswith("../") or target.startswith("/") or "/" not in target:
            return None
        return target if target.split("/", 1)[0] in self.top_folders else None

    def _check_edge(self, path, line, name, target, context):
        top = context["top"]
        wanted = target.split("/", 1)[0]
        into_testing = "testing" in posixpath.dirname(target).split("/")
        allowed = set(self.table.area_allows.get(top, ())) | context["grants"]
        order = self.table.order
        upward = top in order and wanted in order and order.index(wanted) > order.index(top)
        if wanted != top and (upward or ("any" not in allowed and wanted not in allowed)):
            message = f'{top} may not include {wanted} ("{name}")'
            doors = self._folder_grants(top, wanted) if not upward else []
            if doors:
                message += f"; only {', '.join(doors)} may"
            self._report(path, line, message)
        elif into_testing and not context["test"] and "any" not in allowed:
            self._report(path, line, f'only tests may include a testing folder ("{name}")')

    def _folder_grants(self, top, wanted):
        """The folders of an area that are granted an area the rest may not include."""
        doors = []
        for row in self.table.grants:
            if wanted in row.right:
                for glob in row.left:
                    folder = glob[:-1]
                    if glob.startswith(top + "/") and glob.endswith("/*") and not any(c in folder for c in "*?["):
                        doors.append(folder)
        return doors

    def _check_system(self, path, line, name, context):
        groups = self._header_groups.get(name)
        if groups is None:
            groups = {g for g, globs in self.table.groups.items() if matches(name, globs)}
            self._header_groups[name] = groups
        if not groups or groups & context["groups"]:
            return
        kind = "/".join(sorted(groups))
        if context["groups"]:
            listed = ", ".join(sorted(context["groups"]))
            self._report(path, line, f"<{name}> ({kind}) is not among the system headers this file is listed for ({listed})")
        else:
            who = context["top"] or path
            self._report(path, line, f"{who} may not include the system header <{name}> ({kind}); the system is reached through platform/")

    def unmatched_globs(self):
        """(table line, glob) of the globs that name no file, such as an
        exception left behind when its files moved."""
        return [(row.line, glob) for row in self.table.grants + self.table.callers for glob in row.unmatched
                if not fnmatch.filter(self.files, glob)]


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    parser.add_argument("--table", help="layering table (default: <root>/scripts/layering.txt)")
    args = parser.parse_args(argv)
    table_path = args.table or os.path.join(args.root, "scripts", "layering.txt")
    shown = os.path.relpath(table_path, args.root)
    if shown.startswith(".."):
        shown = table_path
    try:
        table = Table(table_path, shown)
    except (TableError, OSError) as e:
        print(f"layering: {e}", file=sys.stderr)
        return 2
    checker = Checker(args.root, table)
    count = checker.run()
    for path, line, message in sorted(checker.problems):
        print(f"{path}:{line}: {message}" if line else f"{path}: {message}")
    for line, glob in checker.unmatched_globs():
        print(f"{shown}:{line}: note: {glob} matches no file", file=sys.stderr)
    if checker.problems:
        n = len(checker.problems)
        print(f"layering: {n} line{'s' if n != 1 else ''} above break{'' if n != 1 else 's'} the rules of {shown}", file=sys.stderr)
        return 1
    print(f"layering: {count} files, {checker.includes_seen} includes, all allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
