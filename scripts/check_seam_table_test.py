#!/usr/bin/env python3
"""Cases of scripts/check_seam_table.py: the rows it reads and the rows it reports."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_seam_table  # noqa: E402

TABLE = '''
// "not a row" in a comment
constexpr SeamRow kRows[] = {
    // --- a ---
    {"a::Foo::install", "a/Foo.h", "b::Foo, "
     "the higher one", "program/root/ProgramSeams",
     [] { return a::Foo::current() != nullptr; }, kStays},
    /* {"a::Old", "a/Old.h", "x", "y", nullptr, false}, */
    {"a::setHook", "a/Hook.h", "the {braced} hook", "its own constructor",
     [] {
         const auto* hook = a::hook();
         return hook != nullptr;
     },
     kEmptiedAtEnd},
};
constexpr const char* kOther[] = {"x", "y", "z", "w"};
'''

README = '''# Title

### Seams

Some text.

| seam | header | implemented by | installed by |
|---|---|---|---|
| `a::Foo::install` | `a/Foo.h` | `b::Foo`, the higher one | `program/root/ProgramSeams` |
| `a::setHook` | `a/Hook.h` | the {braced} hook | its own constructor |

Not a seam: `a::Listener`.

| other | table |
|---|---|
| x | y |

### Next
| c::Other | c/Other.h | z | w |
'''


class SeamTable(unittest.TestCase):
    def test_the_rows_of_both_are_read_alike(self):
        expected = [
            ("a::Foo::install", "a/Foo.h", "b::Foo, the higher one", "program/root/ProgramSeams"),
            ("a::setHook", "a/Hook.h", "the {braced} hook", "its own constructor"),
        ]
        self.assertEqual(check_seam_table.table_rows(TABLE), expected)
        self.assertEqual(check_seam_table.readme_rows(README), expected)

    def test_each_row_in_only_one_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "program/root"))

            def run(table, readme):
                with open(os.path.join(root, check_seam_table.TABLE), "w") as f:
                    f.write(table)
                with open(os.path.join(root, check_seam_table.README), "w") as f:
                    f.write(readme)
                out = io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
                    code = check_seam_table.main(["--root", root])
                return code, out.getvalue()

            self.assertEqual(run(TABLE, README)[0], 0)
            cases = [
                (TABLE.replace('"its own constructor"', '"the program"'), README,
                 ["only in program/root/SeamTable.cpp: a::setHook | a/Hook.h | the {braced} hook | the program",
                  "only in README.md: a::setHook | a/Hook.h | the {braced} hook | its own constructor"]),
                (TABLE, README.replace("| `a::setHook` | `a/Hook.h` | the {braced} hook | its own constructor |\n", ""),
                 ["only in program/root/SeamTable.cpp: a::setHook | a/Hook.h | the {braced} hook | "
                  "its own constructor"]),
            ]
            for table, readme, lines in cases:
                with self.subTest(lines=lines):
                    code, out = run(table, readme)
                    self.assertEqual(code, 1)
                    self.assertEqual(out.strip().split("\n"), lines)


if __name__ == "__main__":
    unittest.main()
