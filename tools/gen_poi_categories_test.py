#!/usr/bin/env python3
"""The POI category generator's own test: the table of the tree reads to
its 539 rows, and a table with a fault stops the build naming the fault."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_poi_categories as gen  # noqa: E402

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "search", "poi", "PoiCategoryRows.txt")


def small_table(rows, fields="zoomMax\t0-538\t5\nlabelsZoomMax\t0-538\t3\n"):
    """A whole table of 539 rows: the given lines, then one category of
    points filling the rest of the table."""
    used = 0
    for line in rows:
        first, _, last = line.split("\t", 1)[0].partition("-")
        used = int(last or first) + 1
    rest = gen.ROW_COUNT - used
    rows = list(rows) + [f"{used}-{gen.ROW_COUNT - 1}\t1\t9\t\"Rest\"\t1000-{0x1000 + rest - 1:X}"]
    return "\n".join(rows) + "\n" + fields


class GeneratorTest(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            return gen.read_table(f.name)
        finally:
            os.unlink(f.name)

    def test_the_tree_reads_to_every_row(self):
        rows = gen.read_table(TABLE)
        self.assertEqual(len(rows), 539)
        self.assertEqual(rows[296]["name"], "Public institutions ")
        self.assertEqual((rows[104]["key"], rows[104]["code"]), (35, 0xF006))
        self.assertEqual(rows[1]["context"], "POI group")
        self.assertEqual((rows[101]["second"], rows[101]["labelsZoomMax"]), (1, 11))
        self.assertEqual([rows[r]["code"] for r in (119, 120, 142, 143, 144, 242)],
                         [0x1300, 0x1600, 0x1616, 0x1700, 0x1704, 0x1B16])

    def test_faults_name_their_line(self):
        cases = [
            ("a gap between runs", ["0\t0\t65535\t\"All\"\tgroup", "2\t1\t0\t\"A\"\t2F01"], "rows start at 2"),
            ("fewer types than rows", ["0\t0\t65535\t\"All\"\tgroup", "1-2\t1\t0\t\"A\"\t2F01"], "1 types for 2 rows"),
            ("a group of two rows", ["0-1\t0\t65535\t\"All\"\tgroup"], "a group is one row"),
            ("a name without quotes", ["0\t0\t65535\tAll\tgroup"], "in quotes"),
            ("a code that names no type", ["0\t0\t65535\t\"All\"\tgroup", "1\t1\t0\t\"A\"\tFFFF"], "names no type"),
            ("an unknown kind", ["0\t0\t65535\t\"All\"\tgroup", "1\t1\t0\t\"A\"\tpath 5"], "bad type"),
        ]
        for what, rows, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(gen.TableError, message):
                    self.read(small_table(rows))

    def test_every_row_needs_its_display_levels(self):
        with self.assertRaisesRegex(gen.TableError, "row 0 has no display levels"):
            self.read(small_table(["0\t0\t65535\t\"All\"\tgroup"], "zoomMax\t1-538\t5\nlabelsZoomMax\t0-538\t3\n"))

    def test_renders_one_initialiser_per_row(self):
        lines = gen.render(gen.read_table(TABLE), "table").splitlines()
        self.assertEqual(len(lines), 1 + 539)
        self.assertEqual(lines[1 + 296],
                         '{0, 15115, u"Public institutions ", nullptr, 0, 0xFFFF, 0, {0, 5, 0x0101, 3}},  // 296')
        self.assertEqual(lines[1 + 1],
                         '{0, 15191, u"Auto", u"POI group", 0, 0xFFFF, 0, {0, 11, 0x0101, 3}},  // 1')

if __name__ == "__main__":
    unittest.main()
