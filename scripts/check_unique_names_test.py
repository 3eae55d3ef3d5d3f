#!/usr/bin/env python3
"""Cases of scripts/check_unique_names.py: which file names two areas may share."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_unique_names  # noqa: E402


def shared(paths):
    """The shared names of a tree holding empty files at the given paths."""
    with tempfile.TemporaryDirectory() as root:
        for path in paths:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            open(full, "w").close()
        return check_unique_names.shared_names(root)


class UniqueNames(unittest.TestCase):
    def test_names_shared_within_an_area_or_outside_sources_pass(self):
        self.assertEqual(shared([
            "app/core/Window.h",
            "app/window/Window.h",
            "app/window/Window.cpp",
            "base/system/Window.cpp.txt",
            "base/README.md",
            "app/README.md",
            "Window.h",
            "map/Window.hpp",
            "build/base/Window.h",
            ".hidden/base/Window.h",
        ]), {})

    def test_a_name_in_two_areas_is_reported_with_every_path(self):
        cases = [
            (["app/core/Application.h", "base/system/Application.h"],
             {"Application.h": ["app/core/Application.h", "base/system/Application.h"]}),
            (["guidance/manager/RouteFollowing.cpp", "gps/pipeline/RouteFollowing.cpp"],
             {"RouteFollowing.cpp": ["gps/pipeline/RouteFollowing.cpp", "guidance/manager/RouteFollowing.cpp"]}),
            (["render/testing/Look.h", "skin/testing/Look.h", "skin/draw/Look.h"],
             {"Look.h": ["render/testing/Look.h", "skin/draw/Look.h", "skin/testing/Look.h"]}),
            (["map/Foo_test.cpp", "mapwriter/Foo_test.cpp"],
             {"Foo_test.cpp": ["map/Foo_test.cpp", "mapwriter/Foo_test.cpp"]}),
            (["net/a_fuzz.cpp", "proto/x/a_fuzz.cpp", "proto/x/b_fuzz.cpp"],
             {"a_fuzz.cpp": ["net/a_fuzz.cpp", "proto/x/a_fuzz.cpp"]}),
        ]
        for paths, expected in cases:
            with self.subTest(paths=paths):
                self.assertEqual(shared(paths), expected)

    def test_the_check_fails_only_on_a_shared_name(self):
        with tempfile.TemporaryDirectory() as root:
            for path in ["app/A.h", "base/B.h"]:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                open(os.path.join(root, path), "w").close()
            out = io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
                self.assertEqual(check_unique_names.main(["--root", root]), 0)
                open(os.path.join(root, "base/A.h"), "w").close()
                self.assertEqual(check_unique_names.main(["--root", root]), 1)
            self.assertIn("A.h: app/A.h base/A.h", out.getvalue())


if __name__ == "__main__":
    unittest.main()
