#!/usr/bin/env python3
"""Cases of scripts/check_folder_order.py: which includes between a part's folders pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_folder_order  # noqa: E402

PART = "routing/multimap"
FOLDERS = ["data", "graph", "build"]


def problems(files):
    """The problems of a tree holding the files {path below PART: text}."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, PART, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return [(path, line) for path, line, _ in check_folder_order.check(root, PART, FOLDERS)]


def including(target):
    return f'#include <vector>\n#include "routing/multimap/{target}"\n'


class FolderOrder(unittest.TestCase):
    def test_includes_of_the_own_folder_lower_folders_and_other_parts_pass(self):
        self.assertEqual(problems({
            "data/Table.h": '#include "routing/graph/TGraphFile.h"\n#include "map/atlas/Atlas.h"\n',
            "graph/Graph.h": including("data/Table.h"),
            "graph/Graph.cpp": including("graph/Graph.h"),
            "build/Builder_test.cpp": including("graph/Graph.h") + including("data/Table.h"),
            "build/testdata/notes.txt": including("build/Missing.h"),
        }), [])

    def test_an_include_that_reaches_up_or_outside_every_folder_is_reported(self):
        cases = [
            ({"data/Table.h": including("graph/Graph.h")}, [(f"{PART}/data/Table.h", 2)]),
            ({"graph/Graph_test.cpp": including("build/Builder.h")}, [(f"{PART}/graph/Graph_test.cpp", 2)]),
            ({"graph/Graph.h": including("Loose.h")}, [(f"{PART}/graph/Graph.h", 2)]),
            ({"graph/Graph.h": including("extra/Thing.h")}, [(f"{PART}/graph/Graph.h", 2)]),
            ({"Loose.cpp": ""}, [(f"{PART}/Loose.cpp", 0)]),
            ({"extra/Thing.h": ""}, [(f"{PART}/extra/Thing.h", 0)]),
        ]
        for files, expected in cases:
            with self.subTest(files=files):
                self.assertEqual(problems(files), expected)


if __name__ == "__main__":
    unittest.main()
