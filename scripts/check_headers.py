#!/usr/bin/env python3
"""Checks that every header of the tree compiles on its own.

A header that leans on what its includers happened to include before it
breaks the day one of them changes.  Each tracked header is compiled alone
(-fsyntax-only).  Headers whose text, and the text of every header of ours
they include, has not changed since they last passed are not compiled again:
the hashes of those that passed are kept in the cache file given.

A clone has no such record yet; --checked-at names a file that says at
which revision every tracked header last compiled alone, and with which
compiler.  With that compiler, a header is compiled only when it or a header
of ours it includes differs from that revision; the others passed there.  A
revision the clone does not have means every header is compiled.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tracked_headers(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "*.h"], capture_output=True, text=True,
                         check=True).stdout
    return [h for h in out.splitlines() if h]


class Closure:
    def __init__(self, root):
        self.root = root
        self.texts = {}

    def text(self, path):
        if path not in self.texts:
            try:
                with open(os.path.join(self.root, path), "rb") as f:
                    self.texts[path] = f.read()
            except OSError:
                self.texts[path] = None
        return self.texts[path]

    def resolve(self, name, including):
        for candidate in (os.path.normpath(os.path.join(os.path.dirname(including), name)), name):
            if self.text(candidate) is not None:
                return candidate
        return None

    def reachable(self, header):
        """The header and every header of ours it includes, at any depth, with their texts."""
        seen, todo = set(), [header]
        while todo:
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            data = self.text(path)
            if data is None:
                continue
            yield path, data
            for name in INCLUDE.findall(data.decode("utf-8", "replace")):
                found = self.resolve(name, path)
                if found:
                    todo.append(found)

    def digest(self, header, flags):
        h = hashlib.sha256(" ".join(flags).encode())
        for path, data in self.reachable(header):
            h.update(path.encode() + b"\0" + data + b"\0")
        return h.hexdigest()


def checked_at(root, path, compiler):
    """The files that differ in the work tree from the revision the file names
    (None: compile every header), when it was written for this compiler."""
    try:
        with open(path) as f:
            words = [line.split() for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return None
    if not words or len(words[0]) != 2 or os.path.basename(compiler) != words[0][1]:
        return None
    r = subprocess.run(["git", "-C", root, "diff", "--name-only", words[0][0], "--"], capture_output=True,
                       text=True)
    if r.returncode != 0:
        return None
    return set(r.stdout.split())


def included_first_by_own_unit(root, header):
    """Whether the .cpp of the same name beside the header includes it before anything else."""
    unit = os.path.join(root, header[:-2] + ".cpp")
    try:
        with open(unit, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r'\s*#\s*include\s+[<"]([^">]+)[">]', line)
                if m:
                    return m.group(1) == header
    except OSError:
        pass
    return False


# Standard names and the header that declares them.  A library unit starts
# from the precompiled standard headers (cmake/Orvalis.cmake), so a header
# that its own unit compiles first is not proven to include these itself:
# it is read for them instead.  Names that every standard header brings
# (std::size_t, std::move, the fixed-width integers) are left out.
STD_NAMES = {
    "vector": "vector", "string": "string", "u16string": "string", "to_string": "string",
    "basic_string": "string", "map": "map", "multimap": "map", "set": "set", "multiset": "set",
    "unordered_map": "unordered_map", "unordered_set": "unordered_set", "optional": "optional",
    "nullopt": "optional", "nullopt_t": "optional", "variant": "variant", "unique_ptr": "memory",
    "shared_ptr": "memory", "make_unique": "memory", "make_shared": "memory", "weak_ptr": "memory",
    "function": "functional", "array": "array", "atomic": "atomic", "mutex": "mutex",
    "lock_guard": "mutex", "unique_lock": "mutex", "recursive_mutex": "mutex", "scoped_lock": "mutex",
    "thread": "thread", "string_view": "string_view", "u16string_view": "string_view",
    "numeric_limits": "limits", "deque": "deque", "list": "list", "span": "span",
    "condition_variable": "condition_variable", "tuple": "tuple", "chrono": "chrono",
    "ostringstream": "sstream", "istringstream": "sstream", "stringstream": "sstream",
    "ifstream": "fstream", "ofstream": "fstream", "runtime_error": "stdexcept",
    "invalid_argument": "stdexcept", "out_of_range": "stdexcept", "logic_error": "stdexcept",
}
# Standard headers that the standard has include others.
STD_IMPLIES = {"string": {"string_view"}, "sstream": {"string"}, "fstream": {"string"},
               "thread": {"chrono"}, "mutex": {"chrono"}, "condition_variable": {"chrono", "mutex"}}
STD_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
STD_USE = re.compile(r'\bstd::(\w+)')


def standard_headers_missing(closure, header):
    """The standard headers whose names the header uses and that neither it nor
    a header of ours it includes (at any depth) includes."""
    included = set()
    for _, data in closure.reachable(header):
        included |= set(STD_INCLUDE.findall(data.decode("utf-8", "replace")))
    for name in list(included):
        included |= STD_IMPLIES.get(name, set())
    code = re.sub(r"//.*", "", closure.text(header).decode("utf-8", "replace"))
    needed = {STD_NAMES[n] for n in STD_USE.findall(code) if n in STD_NAMES}
    return sorted(needed - included)


def compile_alone(root, header, compiler, flags):
    # Included from a unit of one line, as a source file would include it
    # (compiled directly, a header with #pragma once draws a warning).
    cmd = [compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-x", "c++",
           "-I", root] + flags + ["-"]
    result = subprocess.run(cmd, input=f'#include "{header}"\n', capture_output=True, text=True)
    return header, result.returncode == 0, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", default=".")
    parser.add_argument("--cache", help="file keeping the hashes of headers that passed")
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--checked-at", help="file naming the revision at which every header passed, "
                        "and the compiler")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--units-compiled-alone", action="store_true",
                        help="the build compiles each .cpp on its own: a header whose own .cpp beside it "
                             "includes it first is compiled alone there and is not compiled again here")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    # The build defines the default skin's place for the units that read it.
    flags = ['-DORVALIS_DEFAULT_SKIN=""']
    for pkg in ("freetype2", "sdl2"):
        r = subprocess.run(["pkg-config", "--cflags-only-I", pkg], capture_output=True, text=True)
        flags += r.stdout.split()
    passed = {}
    if args.cache and os.path.exists(args.cache):
        try:
            with open(args.cache) as f:
                passed = json.load(f)
        except (OSError, ValueError):
            passed = {}
    closure = Closure(root)
    headers = tracked_headers(root)
    # The compiler is part of what passed: the record is shared by the trees
    # of both compilers, and a header one accepts the other may refuse.
    digests = {h: closure.digest(h, [args.cxx] + flags) for h in headers}
    todo = [h for h in headers if passed.get(h) != digests[h]]
    changed = checked_at(root, args.checked_at, args.cxx) if args.checked_at else None
    if changed is not None:
        unchanged = {h for h in todo if not any(p in changed for p, _ in closure.reachable(h))}
        for header in unchanged:
            passed[header] = digests[header]
        todo = [h for h in todo if h not in unchanged]
    own_units = 0
    failures = []
    if args.units_compiled_alone:
        left = [h for h in todo if not included_first_by_own_unit(root, h)]
        for header in todo:
            if header in left:
                continue
            missing = standard_headers_missing(closure, header)
            if missing:
                failures.append((header, "uses the standard headers " + ", ".join(f"<{m}>" for m in missing)
                                 + " without including them"))
            else:
                passed[header] = digests[header]
        own_units = len(todo) - len(left)
        todo = left
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for header, ok, err in pool.map(lambda h: compile_alone(root, h, args.cxx, flags), todo):
            if ok:
                passed[header] = digests[header]
            else:
                passed.pop(header, None)
                failures.append((header, err))
    if args.cache:
        os.makedirs(os.path.dirname(os.path.abspath(args.cache)), exist_ok=True)
        with open(args.cache, "w") as f:
            json.dump({h: d for h, d in passed.items() if h in digests}, f, indent=0, sort_keys=True)
    for header, err in failures:
        print(f"{header} does not compile on its own:")
        print("\n".join(err.splitlines()[:8]))
    print(f"headers: {len(headers)}, compiled {len(todo)}, left to their own units {own_units}, "
          f"failed {len(failures)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
