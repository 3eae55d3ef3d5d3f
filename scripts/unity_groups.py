#!/usr/bin/env python3
"""Sorts the test files of one executable into batches compiled as one unit.

A batch is one translation unit, so two files of a batch must not both define
a helper of the same name at namespace scope, anonymous namespace or not.
This reads the names each file defines at the start of a line (types, type
aliases, functions, variables, macros and test names) and puts two files that
share one into different batches; the first batch with room and no shared name
takes each file, in the order given.  It prints one batch number per file.

A file's helper also clashes with a name that a header defines which only a
batch-mate includes (the helper would hide it, or make it ambiguous, in the
mate's code): the names a file defines that no header it includes declares are
its own, and they are kept apart from the names of its mates' headers.

It reads text, not C++: a name it misses shows as a redefinition when the batch
compiles.  Give that helper a name of its own in its file, or re-run cmake if
the name was added after the last configure.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

KEYWORDS = {
    "return", "if", "for", "while", "switch", "case", "else", "do", "delete", "new",
    "throw", "sizeof", "static_assert", "decltype", "alignof", "namespace", "main",
}
TEST_MACRO = re.compile(r"^(TEST\w*|TYPED_TEST\w*|INSTANTIATE_\w+)\s*\(\s*(\w+)\s*,\s*(\w+)", re.M)
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
                  r"(?:\[\[\w+\]\]\s*)?(\w+)", re.M)
ALIAS = re.compile(r"^(?:template\s*<.*>\s*)?using\s+(\w+)\s*=", re.M)
# A plain alias and what it names: two files that alias one name to the same
# type (the common "using Bytes = std::vector<std::uint8_t>;") may share a
# batch, since C++ lets a scope declare one alias twice for the same type.
SAME_ALIAS = re.compile(r"^using\s+(\w+)\s*=\s*([^;{}]+);", re.M)
TYPEDEF = re.compile(r"^typedef\b[^;]*?(\w+)\s*(?:\[[^\]]*\]\s*)*;", re.M)
USING = re.compile(r"^using\s+(?:typename\s+)?[\w:]*::(\w+)\s*;", re.M)
MACRO = re.compile(r"^\s*#\s*define\s+(\w+)", re.M)
# A declaration at the start of a line: attributes, words, qualified names,
# template arguments and declarator marks, then the declared name and what
# follows it.
DECL = re.compile(r"^(?!\s|namespace\b|extern\b|return\b|using\b)(?:\[\[[^\]]*\]\]\s*)*"
                  r"(?:[\w:]+(?:<[^;{}()]*>)?[\s\*&]+)+(operator\s*[^\s(]+|~?\w+)\s*"
                  r"(\(|\[|=|\{|;)", re.M)
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;", re.M)
# The declarators after the first of a declaration at the start of a line
# ("constexpr Color kRoad = 1, kOutline = 2;"): each comma outside brackets
# starts one.
LEAD = re.compile(r"^(?!\s|namespace\b|return\b|using\b|#)[^\n;]*?[=\[][^;]*;", re.M)
NEXT_DECLARATOR = re.compile(r"^[\s\*&]*(\w+)\s*(?:=|\[|;|$)")


def later_declarators(statement):
    names = []
    depth = 0
    for index, char in enumerate(statement):
        if char in "([{<":
            depth += 1
        elif char in ")]}>":
            depth -= 1
        elif char == "," and depth == 0:
            match = NEXT_DECLARATOR.match(statement[index + 1:])
            if match:
                names.append(match.group(1))
    return names


def names_of(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    names = set()
    for macro, suite, name in TEST_MACRO.findall(text):
        names.add("test:" + suite + "." + name)
        if macro.startswith("INSTANTIATE"):
            names.add("instantiate:" + suite + "." + name)
    for pattern in (TYPE, ALIAS, TYPEDEF, MACRO):
        names.update(pattern.findall(text))
    for name, _ in DECL.findall(text):
        if name not in KEYWORDS:
            names.add(re.sub(r"\s+", "", name))
    for statement in LEAD.findall(text):
        names.update(later_declarators(statement))
    return names


def aliases_of(text):
    """The file's plain aliases: name -> the aliased type, blanks squeezed."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return {name: re.sub(r"\s+", " ", aliased.strip()) for name, aliased in SAME_ALIAS.findall(text)}


def batches(texts, size, headers=None):
    """The batch number of each file, given the files' texts in order and, for
    each, the names that the headers it includes define."""
    open_batches = []  # [names, number of files, using-directives, used names,
    #                     names of the headers, names of the files' own,
    #                     the batch's plain aliases]
    numbers = []
    for index, text in enumerate(texts):
        names = names_of(text)
        aliases = aliases_of(text)
        header_names = headers[index] if headers else set()
        own = names - header_names
        # Two files may both bring in os::Rect with a using-declaration; only
        # one that brings in a name the other defines clashes.
        used = set(USING.findall(text))
        # A using-directive brings a namespace's names into the rest of the
        # batch, where they may meet another file's helpers: such files share
        # a batch only with files that use the same directives.
        spaces = frozenset(USING_NAMESPACE.findall(text))
        for number, batch in enumerate(open_batches):
            shared = {name for name in batch[0] & names
                      if name not in aliases or batch[6].get(name) != aliases[name]}
            if (batch[1] < size and batch[2] == spaces and not shared
                    and not (batch[0] & used) and not (batch[3] & names)
                    and not (batch[4] & own) and not (batch[5] & header_names)):
                batch[0].update(names)
                batch[1] += 1
                batch[3].update(used)
                batch[4].update(header_names)
                batch[5].update(own)
                for name, aliased in aliases.items():
                    batch[6].setdefault(name, aliased)
                break
        else:
            number = len(open_batches)
            open_batches.append([set(names), 1, spaces, used, set(header_names), set(own), dict(aliases)])
        numbers.append(number)
    return numbers


class IncludeClosure:
    """The names defined by the project headers a text includes, directly or
    through other project headers (include paths are relative to the root)."""

    def __init__(self, root):
        self.root = root
        self.direct = {}  # header -> (its names, the headers it includes)
        self.closed = {}  # header -> names of it and everything it includes

    def _read(self, header):
        if header not in self.direct:
            path = os.path.join(self.root, header)
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""  # a system or generated header: none of ours
            self.direct[header] = (names_of(text), INCLUDE.findall(text))
        return self.direct[header]

    def _names(self, header):
        if header in self.closed:
            return self.closed[header]
        # Cycles end at a header being read: it contributes what it has.
        self.closed[header] = set()
        names, includes = self._read(header)
        result = set(names)
        for included in includes:
            result |= self._names(included)
        self.closed[header] = result
        return result

    def names_included_by(self, text):
        result = set()
        for header in INCLUDE.findall(text):
            result |= self._names(header)
        return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--batch", type=int, default=8, help="most files in one batch")
    parser.add_argument("--manifest",
                        help="file of '<executable> <test file>' lines; prints "
                             "'<test file> <executable>_<batch>' for each")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if args.manifest:
        executables = {}
        with open(args.manifest, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    exe, path = line.rstrip("\n").split(" ", 1)
                    executables.setdefault(exe, []).append(path)
    else:
        executables = {None: args.files}
    closure = IncludeClosure(ROOT)
    for exe, paths in executables.items():
        texts = []
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read())
        headers = [closure.names_included_by(text) for text in texts]
        for path, number in zip(paths, batches(texts, args.batch, headers)):
            print(number if exe is None else "%s %s_%d" % (path, exe, number))
    return 0


if __name__ == "__main__":
    sys.exit(main())
