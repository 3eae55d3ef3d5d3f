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


def strip(text):
    """The code without comments, string and character literals, and
    preprocessor lines, with its line breaks kept."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = c == "\n"
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            if c == "'" and _in_number(text, i):
                # A digit separator, as in 1'000.
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def _in_number(text, i):
    """Whether the quote at i stands inside a numeric literal."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "'."):
        j -= 1
    return j < i and text[j].isdigit()


def file_scope_problems(path, text, namespaces):
    code = strip(text)
    problems = []
    stack = []  # for each open brace: "namespace", "extern" or "other"
    statement = []
    statement_line = None
    line = 1
    for c in code:
        if c == "\n":
            line += 1
        if c == "{":
            head = "".join(statement).strip()
            m = re.search(r"\bnamespace\s*([\w:]*)\s*$", head)
            if m:
                name = m.group(1).split("::")[0]
                if not stack and name and name not in namespaces \
                        and name not in EXTRA_NAMESPACES:
                    problems.append((statement_line or line, "namespace " + m.group(1)))
                stack.append("namespace" if name or stack else "anonymous")
            elif re.search(r'extern\s*""\s*$', head):
                stack.append("extern")
            else:
                if _at_file_scope(stack) and head and not _allowed(head):
                    problems.append((statement_line or line, head))
                stack.append("other")
            statement, statement_line = [], None
        elif c == "}":
            if stack:
                stack.pop()
            statement, statement_line = [], None
        elif c == ";":
            head = "".join(statement).strip()
            if _at_file_scope(stack) and head and not _allowed(head):
                problems.append((statement_line or line, head))
            statement, statement_line = [], None
        else:
            if statement_line is None and not c.isspace():
                statement_line = line
            statement.append(c)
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
