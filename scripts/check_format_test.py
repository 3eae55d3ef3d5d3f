#!/usr/bin/env python3
"""Runs check_format.py on small git repositories made in a temporary folder,
with the tree's own .clang-format, so that which files are held to the format
(changed since which base) is checked along with the verdict."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_format.py")
STYLE = os.path.join(os.path.dirname(HERE), ".clang-format")

FORMATTED = "namespace os {\n\nint twice(int x) { return 2 * x; }\n\n}  // namespace os\n"
UNFORMATTED = "namespace os {\n\nint   twice(int x)\n{ return 2*x; }\n\n}  // namespace os\n"


class Repo:
    def __init__(self, root):
        self.root = root
        self.git("init", "-q", "-b", "main")
        self.git("config", "user.email", "t@example.invalid")
        self.git("config", "user.name", "t")
        shutil.copy(STYLE, os.path.join(root, ".clang-format"))

    def git(self, *args):
        return subprocess.run(["git", "-C", self.root, *args], check=True, capture_output=True,
                              text=True).stdout.strip()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def commit(self, message):
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)
        return self.git("rev-parse", "HEAD")

    def check(self, *args):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.root, *args],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


class CheckFormatTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.repo = Repo(self.tmp)
        # The tree before any reformat: an old file nobody touches again.
        self.repo.write("base/Old.cpp", UNFORMATTED)
        self.repo.write(".git-blame-ignore-revs", "# Reformatting commits.\n")
        self.base = self.repo.commit("old")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_only_files_changed_since_the_merge_base_with_main_are_checked(self):
        self.repo.git("checkout", "-q", "-b", "topic")
        self.repo.write("app/New.cpp", FORMATTED)
        self.repo.write("app/Bad.h", UNFORMATTED)
        self.repo.write("app/notes.txt", "not C++\n")
        self.repo.commit("topic")
        self.repo.write("app/Untracked.cpp", UNFORMATTED)
        status, out = self.repo.check()
        self.assertEqual(status, 1, out)
        self.assertIn("C++ files changed since %s: 3" % self.base[:12], out)
        self.assertIn("formatted:        app/New.cpp", out)
        self.assertIn("needs formatting: app/Bad.h", out)
        self.assertIn("needs formatting: app/Untracked.cpp", out)
        self.assertIn("+++ b/app/Bad.h", out)
        self.assertNotIn("Old.cpp", out)

        # Formatted and committed, the branch passes; on main, with nothing
        # changed, there is nothing to check.
        self.repo.write("app/Bad.h", FORMATTED)
        self.repo.write("app/Untracked.cpp", FORMATTED)
        self.repo.commit("format")
        self.assertEqual(self.repo.check()[0], 0)
        self.repo.git("checkout", "-q", "main")
        status, out = self.repo.check()
        self.assertEqual(status, 0, out)
        self.assertIn("changed since %s: 0" % self.base[:12], out)

    def test_the_reformat_commit_listed_is_the_base(self):
        self.repo.write("base/Old.cpp", FORMATTED)
        reformat = self.repo.commit("reformat")
        self.repo.write(".git-blame-ignore-revs", "# Reformatting commits.\n%s\n" % reformat)
        self.repo.write("base/Later.cpp", UNFORMATTED)
        self.repo.commit("later")
        for args in ([], ["--after-reformat-only"]):
            status, out = self.repo.check(*args)
            self.assertEqual(status, 1, out)
            self.assertIn("changed since %s: 1" % reformat[:12], out)
            self.assertIn("needs formatting: base/Later.cpp", out)
        # --base overrides the list.
        status, out = self.repo.check("--base", self.base)
        self.assertIn("changed since %s: 2" % self.base[:12], out)

    def test_before_the_reformat_the_test_run_holds_nothing_to_the_format(self):
        self.repo.write("base/Old.cpp", UNFORMATTED + "\n")
        status, out = self.repo.check("--after-reformat-only")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.repo.check()[0], 1)

    def test_a_base_the_history_lacks_is_an_error_not_a_pass(self):
        self.repo.write(".git-blame-ignore-revs", "# Reformatting commits.\n%s\n" % ("ab" * 20))
        self.repo.commit("list a commit from elsewhere")
        for args in ([], ["--after-reformat-only"]):
            status, out = self.repo.check(*args)
            self.assertEqual(status, 2, out)
            self.assertIn("full history", out)


if __name__ == "__main__":
    unittest.main()
