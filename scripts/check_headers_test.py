#!/usr/bin/env python3
"""Runs check_headers.py on a small git repository made in a temporary folder:
a header that leans on its includer fails, and with --units-compiled-alone a
header whose own unit includes it first is left to that unit, and only read
for the standard names it uses (the unit starts from precompiled standard
headers)."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_headers.py")

# Uses std::string without including <string>.
LEANING = "#pragma once\nnamespace os {\ninline std::string name() { return {}; }\n}  // namespace os\n"
# Gets <string> through a header of ours.
LEANS_ON_OURS = ('#pragma once\n#include "a/Text.h"\nnamespace os {\ninline std::string name() { return text(); }\n}'
                 '  // namespace os\n')
WHOLE = "#pragma once\n#include <string>\nnamespace os {\ninline std::string name() { return {}; }\n}  // namespace os\n"


def run(root, *extra):
    result = subprocess.run([sys.executable, SCRIPT, "--root", root, "--cxx", "c++", "--jobs", "2", *extra],
                            capture_output=True, text=True)
    return result.returncode, result.stdout


class StandAlone(unittest.TestCase):
    def test_which_headers_are_compiled_and_which_fail(self):
        # (label, header, own unit's text or None, flag given, exit code, compiled, left to the unit)
        first = '#include "a/Name.h"\n#include <string>\n'
        cases = [
            ("no unit: compiled, and it fails", LEANING, None, True, 1, 1, 0),
            ("a unit that includes it first: left to the unit", WHOLE, first, True, 0, 0, 1),
            ("left to the unit, but it uses a standard name it does not include", LEANING, first, True, 1, 0, 1),
            ("left to the unit, the standard header comes through a header of ours (compiled: it has no unit)",
             LEANS_ON_OURS, first, True, 0, 1, 1),
            ("a unit that includes something else first: compiled", LEANING,
             '#include <string>\n#include "a/Name.h"\n', True, 1, 1, 0),
            ("a unit that includes it first, without the flag: compiled", LEANING, '#include "a/Name.h"\n', False,
             1, 1, 0),
        ]
        for label, header, unit, flag, code, compiled, left in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "a"))
                with open(os.path.join(root, "a", "Name.h"), "w") as f:
                    f.write(header)
                if header is LEANS_ON_OURS:
                    with open(os.path.join(root, "a", "Text.h"), "w") as f:
                        f.write(WHOLE.replace("name()", "text()"))
                if unit is not None:
                    with open(os.path.join(root, "a", "Name.cpp"), "w") as f:
                        f.write("// Names.\n" + unit)
                subprocess.run(["git", "-C", root, "init", "-q"], check=True)
                subprocess.run(["git", "-C", root, "add", "."], check=True)
                got_code, out = run(root, *(["--units-compiled-alone"] if flag else []))
                self.assertEqual(got_code, code, out)
                self.assertIn(f"compiled {compiled}, left to their own units {left}", out)

    def test_a_whole_header_passes(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "a"))
            with open(os.path.join(root, "a", "Name.h"), "w") as f:
                f.write(WHOLE)
            subprocess.run(["git", "-C", root, "init", "-q"], check=True)
            subprocess.run(["git", "-C", root, "add", "."], check=True)
            code, out = run(root)
            self.assertEqual(code, 0, out)

    def test_headers_unchanged_since_the_checked_revision_are_not_compiled_again(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "a"))
            for name, text in (("Name.h", WHOLE), ("Text.h", WHOLE.replace("name()", "text()")),
                               ("Uses.h", '#pragma once\n#include "a/Text.h"\n')):
                with open(os.path.join(root, "a", name), "w") as f:
                    f.write(text)
            git = ["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(git + ["init", "-q"], check=True)
            subprocess.run(git + ["add", "."], check=True)
            subprocess.run(git + ["commit", "-qm", "headers"], check=True)
            record = os.path.join(root, "checked_at")
            # Text.h and the header including it change; Name.h stays as it passed.
            with open(os.path.join(root, "a", "Text.h"), "w") as f:
                f.write(LEANING.replace("name()", "text()"))
            cases = [
                ("the revision, for this compiler", "HEAD c++\n", 1, 2),
                ("another compiler's record", "HEAD g++-99\n", 1, 3),
                ("a revision the clone lacks", "0123456789abcdef c++\n", 1, 3),
            ]
            for label, text, code, compiled in cases:
                with self.subTest(label):
                    with open(record, "w") as f:
                        f.write("# every header compiled alone here\n" + text)
                    got_code, out = run(root, "--checked-at", record)
                    self.assertEqual(got_code, code, out)
                    self.assertIn(f"compiled {compiled},", out)


if __name__ == "__main__":
    unittest.main()
