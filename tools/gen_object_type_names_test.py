#!/usr/bin/env python3
"""The object type name generator's own test: the table of the tree reads to
its 380, 17, 47 and 83 rows, and a table with a fault stops the build
naming the fault."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_object_type_names as gen  # noqa: E402

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tracks", "exchange", "ObjectTypeNames.txt")


def whole_table(changes=None, order=None):
    """A table of the right shape (each row named after its code), with the
    rows of changes[table] put in place of the first rows of that table."""
    changes = changes or {}
    lines = []
    for name, _, count in order or gen.TABLES:
        lines.append(f"table {name}")
        rows = changes.get(name)
        if rows is None:
            rows = [f'{i:04X}\t"Type {i}"' for i in range(count)]
        lines.extend(rows)
    return "\n".join(lines) + "\n"


class GeneratorTest(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            return gen.read_table(f.name)
        finally:
            os.unlink(f.name)

    def test_the_tree_reads_to_every_row(self):
        tables = gen.read_table(TABLE)
        self.assertEqual({name: len(rows) for name, rows in tables.items()},
                         {"points": 380, "populations": 17, "polylines": 47, "polygons": 83})
        points = tables["points"]
        self.assertEqual(points[0], (0x0100, "Large city, over 10M"))
        self.assertEqual(points[-1], (0xF901, "Circus"))
        self.assertIn((0xF70B, "Jeweller's "), points)
        self.assertEqual(tables["populations"][-1], (0x1100, "less 100"))
        self.assertEqual(tables["polylines"][0], (0x00, "Road"))
        self.assertEqual(tables["polygons"][-1], (0x98, "Grass-plot"))

    def test_faults_name_their_line(self):
        cases = [
            ("a row too few", whole_table({"polylines": ['00\t"Road"']}), "'polylines' has 1 rows, expected 47"),
            ("a row too many",
             whole_table({"populations": [f'{i:04X}\t"x"' for i in range(18)]}), "has 18 rows, expected 17"),
            ("a code past 16 bits", whole_table({"points": ['10000\t"Big"']}), "line 2: a row is"),
            ("a name without quotes", whole_table({"points": ['0100\tLarge city']}), "line 2: a row is"),
            ("no tab", whole_table({"points": ['0100 "Large city"']}), "line 2: a row is"),
            ("tables out of order", whole_table(order=[gen.TABLES[1], gen.TABLES[0]]), "line 1: table 'populations'"),
            ("a table missing", whole_table(order=gen.TABLES[:3]), "table 'polygons' is missing"),
            ("a row before any table", '0100\t"Large city"\n' + whole_table(), "line 1: a row before"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                with self.assertRaises(gen.TableError) as caught:
                    self.read(text)
                self.assertIn(message, str(caught.exception))

    def test_rows_keep_their_order_and_texts_are_escaped_for_cxx(self):
        tables = self.read(whole_table({"points": ['0100\t"b"', '0100\t"a"'] +
                                        [f'{i:04X}\t"Type {i}"' for i in range(378)]}))
        text = gen.render(tables, "t.txt")
        self.assertLess(text.index('u"b"'), text.index('u"a"'))
        self.assertEqual(gen.cxx_text('a"b\\c'), 'u"a\\"b\\\\c"')
        for _, array, _ in gen.TABLES:
            self.assertIn(f"constexpr ObjectTypeNameRow {array}[] = {{", text)

    def test_the_command_writes_the_rows_and_fails_on_a_bad_table(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "rows.inc")
            self.assertEqual(gen.main(["gen", TABLE, out]), 0)
            with open(out, encoding="utf-8") as f:
                written = f.read()
            self.assertIn('{0x1605, {u"Daybeacon, green square", nullptr}},', written)
            bad = os.path.join(folder, "bad.txt")
            with open(bad, "w", encoding="utf-8") as f:
                f.write("table points\n")
            self.assertEqual(gen.main(["gen", bad, os.path.join(folder, "other.inc")]), 1)
            self.assertFalse(os.path.exists(os.path.join(folder, "other.inc")))


if __name__ == "__main__":
    unittest.main()
