#!/usr/bin/env python3
"""Fails when something of ours is declared in the global namespace.

Every area keeps its code in a namespace of its own: `os` for base,
`platform`, and the folder's name for the other areas.  At file scope a source
may open named namespaces of areas (its own, or another one's to forward
declare a class or specialise one of its templates) and anonymous namespaces;
anything else declared there is reported as

    base/geometry/Foo.h:12: declared in the global namespace: struct Foo

and the script exits with 1.  The program's entry points (`main`, the fuzz
targets' `LLVMFuzzerTestOneInput`), the sanitizers' default-option hooks of
test programs, the replaced global allocation operators
and forward declarations of the system's own types are the exceptions.
"""

import argparse
import os
import re
import sys

import check_layering

# Folders that hold programs and checks beside the product.
OTHER_FOLDERS = ("bench", "tools", "cmake")
# Namespaces other than the areas' that file scope may open: the protobuf run
# time's (to forward declare its message class) and the build check's own.
EXTRA_NAMESPACES = {"google", "registration_check"}
# Every area's namespace is its folder's name, but base's, which is "os".
NAMESPACE_OF_FOLDER = {"base": "os"}


def area_namespaces(root):
    """The areas (from the layering table) and their namespaces."""
    table = check_layering.Table(os.path.join(root, "scripts", "layering.txt"))
    return {area: NAMESPACE_OF_FOLDER.get(area, area) for area in table.order}


ALLOWED_AT_FILE_SCOPE = [
    r"(int\s+)?main\s*\(",
    r'extern\s*""\s*int\s+LLVMFuzzerTestOneInput\s*\(',
    r'extern\s*""\s*const\s+char\s*\*\s*__(asan|lsan|ubsan)_default_options\s*\(',
    r"(\[\[\w+\]\]\s*)?void\s*\*?\s*operator\s+(new|delete)",
    r"extern\s+char\s*\*\*\s*environ$",
    r"(struct|union)\s+(SDL_\w+|FT_\w+|termios)$",
    r"using\s+namespace\s+[\w:]+$",
    r"static_assert\s*\(",
    r"BENCHMARK(_\w+)?\s*\(",
]


# What strip() stops at: a line break, a possible comment, a literal or a raw
# string's prefix.  Everything between is copied in one piece: a loop over
# every character took half a minute on the whole tree.
_SPECIAL = re.compile(r"[\n/\"'R]")
_LINE_INDENT = re.compile(r"[ \t]*")
_RAW_PREFIX = re.compile(r'R"([^(\s]*)\(')
_LITERAL_BODY = {q: re.compile(r"(?:[^%s\n\\]|\\[\s\S]?)*" % q) for q in "\"'"}


def strip(text):
    """The code without comments, string and character literals, and
    preprocessor lines, with its line breaks kept."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        if at_line_start:
            at_line_start = False
            indent = _LINE_INDENT.match(text, i)
            out.append(indent.group())
            i = indent.end()
            if i < n and text[i] == "#":
                # A preprocessor line, with its continuations.
                while True:
                    end = text.find("\n", i)
                    if end < 0:
                        i = n
                        break
                    if end - 1 >= i and text[end - 1] == "\\":
                        out.append("\n")
                        i = end + 1
                        continue
                    i = end
                    break
                continue
        special = _SPECIAL.search(text, i)
        if not special:
            out.append(text[i:])
            break
        k = special.start()
        out.append(text[i:k])
        c = text[k]
        i = k + 1
        if c == "\n":
            out.append(c)
            at_line_start = True
        elif c == "/":
            if text.startswith("//", k):
                end = text.find("\n", k)
                i = n if end < 0 else end
            elif text.startswith("/*", k):
                end = text.find("*/", k + 2)
                end = n if end < 0 else end + 2
                out.append("\n" * text.count("\n", k, end))
                i = end
            else:
                out.append(c)
        elif c == "R":
            m = _RAW_PREFIX.match(text, k, k + 20)
            if m and (k == 0 or not (text[k - 1].isalnum() or text[k - 1] == "_")):
                close = ")" + m.group(1) + '"'
                end = text.find(close, m.end())
                end = n if end < 0 else end + len(close)
                out.append('""' + "\n" * text.count("\n", k, end))
                i = end
            else:
                out.append(c)
        elif c == "'" and _in_number(text, k):
            # A digit separator, as in 1'000.
            out.append(c)
        else:
            # A literal ends at its closing quote or, unclosed, at the line's end.
            body = _LITERAL_BODY[c].match(text, k + 1)
            out.append(c + c)
            i = body.end() + 1
    return "".join(out)


def _in_number(text, i):
    """Whether the quote at i stands inside a numeric literal."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "'."):
        j -= 1
    return j < i and text[j].isdigit()


_SCOPE_MARK = re.compile(r"[\n{};]")
_NON_SPACE = re.compile(r"\S")


def file_scope_problems(path, text, namespaces):
    code = strip(text)
    problems = []
    stack = []  # for each open brace: "namespace", "extern" or "other"
    start = 0  # where the statement being read begins
    line = 1
    for mark in _SCOPE_MARK.finditer(code):
        k = mark.start()
        c = code[k]
        if c == "\n":
            line += 1
            continue
        head = code[start:k].strip()
        first = _NON_SPACE.search(code, start, k)
        statement_line = line - code.count("\n", first.start(), k) if first else line
        start = k + 1
        if c == "{":
            m = re.search(r"\bnamespace\s*([\w:]*)\s*$", head)
            if m:
                name = m.group(1).split("::")[0]
                if not stack and name and name not in namespaces \
                        and name not in EXTRA_NAMESPACES:
                    problems.append((statement_line, "namespace " + m.group(1)))
                stack.append("namespace" if name or stack else "anonymous")
            elif re.search(r'extern\s*""\s*$', head):
                stack.append("extern")
            else:
                if _at_file_scope(stack) and head and not _allowed(head):
                    problems.append((statement_line, head))
                stack.append("other")
        elif c == "}":
            if stack:
                stack.pop()
        else:
            if _at_file_scope(stack) and head and not _allowed(head):
                problems.append((statement_line, head))
    return problems


def _at_file_scope(stack):
    return all(kind == "extern" for kind in stack)


def _allowed(head):
    head = " ".join(head.split())
    return any(re.match(pattern, head) for pattern in ALLOWED_AT_FILE_SCOPE)


def sources(root, areas):
    for path in check_layering.walk(root):
        top = path.split("/", 1)[0]
        if (top in areas or top in OTHER_FOLDERS) and path.endswith((".h", ".cpp", ".inl")):
            yield os.path.join(root, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("files", nargs="*", help="check these files only")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    areas = area_namespaces(root)
    namespaces = set(areas.values())
    paths = args.files or list(sources(root, areas))
    count = 0
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, what in file_scope_problems(path, text, namespaces):
            what = " ".join(what.split())
            if len(what) > 80:
                what = what[:77] + "..."
            print(f"{os.path.relpath(path, root)}:{line}: declared in the global namespace: {what}")
            count += 1
    if count:
        print(f"namespaces: {count} declaration(s) above are in the global namespace")
        return 1
    print(f"namespaces: {len(paths)} files, nothing of ours in the global namespace")
    return 0


if __name__ == "__main__":
    sys.exit(main())
