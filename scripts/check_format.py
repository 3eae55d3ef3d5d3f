#!/usr/bin/env python3
"""Checks that the C++ files changed since a base revision are formatted as
.clang-format says, and prints what clang-format would change in each one.

Only files that changed are looked at, never the whole tree: the tree was
written before .clang-format existed and is reformatted in one commit of its
own, named in .git-blame-ignore-revs so that blame looks through it.

The base revision is, unless --base names one, the last commit listed in
.git-blame-ignore-revs (the reformat), or, while that file lists none, the
merge base of HEAD with main (origin/main in a clone of another branch).
Changed means: different in the working tree from the base (committed or
not), or new and not ignored.

    check_format.py [--root DIR] [--base REV] [--clang-format PROGRAM]
                    [--after-reformat-only]

--after-reformat-only passes at once while .git-blame-ignore-revs lists no
commit: until the tree is reformatted, no file is expected to be formatted.
The test run uses it.

Exit status: 0 formatted, 1 some file is not, 2 the check could not run (no
git work tree, base not in the history, clang-format missing).
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys

EXTENSIONS = (".cpp", ".h")
IGNORE_REVS = ".git-blame-ignore-revs"
# The options in .clang-format were chosen with this version; later ones may
# place a few breaks differently.
PREFERRED_CLANG_FORMAT = ("clang-format-14", "clang-format")


class CheckError(Exception):
    pass


def git(root, *args):
    result = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise CheckError("git %s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


def reformat_commit(root):
    """The last commit listed in .git-blame-ignore-revs, or None."""
    path = os.path.join(root, IGNORE_REVS)
    if not os.path.exists(path):
        return None
    listed = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if re.fullmatch(r"[0-9a-fA-F]{7,40}", line):
                listed = line
    return listed


def commit_exists(root, rev):
    return subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", rev + "^{commit}"],
                          capture_output=True).returncode == 0


def base_revision(root, requested):
    if requested:
        if not commit_exists(root, requested):
            raise CheckError("no such revision: %s" % requested)
        return requested
    listed = reformat_commit(root)
    if listed:
        if not commit_exists(root, listed):
            raise CheckError("%s names %s, which this clone's history does not hold "
                             "(a shallow clone? fetch the full history)" % (IGNORE_REVS, listed))
        return listed
    for branch in ("main", "origin/main"):
        if commit_exists(root, branch):
            return git(root, "merge-base", "HEAD", branch).strip()
    raise CheckError("neither main nor origin/main exists: name a base with --base")


def changed_files(root, base):
    names = git(root, "diff", "--name-only", "--diff-filter=d", "-z", base, "--").split("\0")
    names += git(root, "ls-files", "--others", "--exclude-standard", "-z").split("\0")
    return sorted({n for n in names if n.endswith(EXTENSIONS)})


def find_clang_format(requested):
    for name in ([requested] if requested else PREFERRED_CLANG_FORMAT):
        found = shutil.which(name)
        if found:
            return found
    raise CheckError("clang-format not found (scripts/setup.sh installs it)")


def unformatted_diff(root, clang_format, name):
    """The unified diff clang-format would apply to the file, or ''."""
    path = os.path.join(root, name)
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    result = subprocess.run([clang_format, "--style=file", "--assume-filename=" + path],
                            input=text, capture_output=True, text=True, errors="surrogateescape")
    if result.returncode != 0:
        raise CheckError("%s failed on %s: %s" % (clang_format, name, result.stderr.strip()))
    if result.stdout == text:
        return ""
    return "".join(difflib.unified_diff(text.splitlines(True), result.stdout.splitlines(True),
                                        "a/" + name, "b/" + name))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--base", help="compare with this revision")
    parser.add_argument("--clang-format", help="the clang-format program")
    parser.add_argument("--after-reformat-only", action="store_true",
                        help="pass while %s lists no commit" % IGNORE_REVS)
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        git(root, "rev-parse", "--is-inside-work-tree")
        if args.after_reformat_only and not args.base and not reformat_commit(root):
            print("%s lists no reformat commit yet: nothing is held to the format" % IGNORE_REVS)
            return 0
        base = base_revision(root, args.base)
        files = changed_files(root, base)
        clang_format = find_clang_format(args.clang_format) if files else None
        print("C++ files changed since %s: %d" % (base[:12], len(files)))
        bad = 0
        for name in files:
            diff = unformatted_diff(root, clang_format, name)
            print("  %s %s" % ("needs formatting:" if diff else "formatted:       ", name))
            if diff:
                bad += 1
                sys.stdout.write(diff)
                if not diff.endswith("\n"):
                    sys.stdout.write("\n")
    except CheckError as e:
        print("check_format: %s" % e, file=sys.stderr)
        return 2
    if bad:
        print("%d file(s) need formatting: clang-format -i --style=file <file>" % bad)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
