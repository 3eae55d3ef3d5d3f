#!/usr/bin/env python3
"""Runs setup.sh against stand-ins for dpkg-query, apt-get and sudo on the
PATH, so that what it asks of dpkg and what it installs is seen without
touching the machine: one query for the whole list, and an install of
exactly what is missing (run.sh calls it on every start, test.sh too)."""

import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "setup.sh")

# The stand-in dpkg-query answers from INSTALLED (names, some with an
# architecture, one also known but not installed) and logs each call.
DPKG_QUERY = r"""#!/usr/bin/env python3
import os, sys
fmt = None
names = []
args = sys.argv[1:]
i = 0
while i < len(args):
    a = args[i]
    if a == "-W":
        pass
    elif a.startswith("-f="):
        fmt = a[3:]
    elif a in ("-f", "--showformat"):
        i += 1
        fmt = args[i]
    elif a.startswith("--showformat="):
        fmt = a[len("--showformat="):]
    else:
        names.append(a)
    i += 1
with open(os.environ["SETUP_LOG"], "a") as log:
    log.write("dpkg-query " + " ".join(names) + "\n")
known = {}
for entry in os.environ["INSTALLED"].split():
    name, _, state = entry.partition("=")
    known.setdefault(name.split(":")[0], []).append((name, state or "install ok installed"))
status = 0
for name in names:
    if name not in known:
        sys.stderr.write("dpkg-query: no packages found matching %s\n" % name)
        status = 1
        continue
    for full, state in known[name]:
        sys.stdout.write(fmt.replace("${Package}", full.split(":")[0])
                            .replace("${Status}", state)
                            .replace("\\n", "\n"))
sys.exit(status)
"""

APT_GET = """#!/bin/sh
echo "apt-get $*" >> "$SETUP_LOG"
"""

SUDO = """#!/bin/sh
exec "$@"
"""


def package_list():
    """The packages setup.sh names, in its order, without repeats."""
    with open(SCRIPT) as f:
        text = f.read()
    body = re.search(r"packages=\((.*?)\n\)", text, re.S).group(1)
    names = []
    for line in body.splitlines():
        for word in line.split("#")[0].split():
            if word not in names:
                names.append(word)
    return names


class SetupScript(unittest.TestCase):
    def run_setup(self, installed):
        with tempfile.TemporaryDirectory() as tmp:
            bin_dir = os.path.join(tmp, "bin")
            os.mkdir(bin_dir)
            for name, body in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("sudo", SUDO)):
                path = os.path.join(bin_dir, name)
                with open(path, "w") as f:
                    f.write(body)
                os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
            log = os.path.join(tmp, "log")
            open(log, "w").close()
            env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                       SETUP_LOG=log, INSTALLED=" ".join(installed))
            done = subprocess.run(["bash", SCRIPT], env=env, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(log) as f:
                return f.read().splitlines()

    def installs(self, calls):
        for call in calls:
            if call.startswith("apt-get") and " install " in call:
                return [w for w in call.split()[1:] if not w.startswith("-") and w != "install"]
        return []

    def test_asks_dpkg_once_and_installs_nothing_when_all_is_there(self):
        # python3 and the multi-arch zlib stand for the packages listed
        # twice: once in setup.sh, once per architecture by dpkg.
        packages = package_list()
        installed = packages + ["zlib1g-dev:i386"]
        calls = self.run_setup(installed)
        queries = [c for c in calls if c.startswith("dpkg-query")]
        self.assertEqual(len(queries), 1, calls[:3])
        self.assertEqual(set(queries[0].split()[1:]), set(packages))
        self.assertFalse([c for c in calls if c.startswith("apt-get")], calls)

    def test_installs_exactly_what_is_missing(self):
        packages = package_list()
        # Unknown to dpkg, known but removed, and half-installed.
        absent = {"xdotool", "sox", "imagemagick"}
        installed = [p for p in packages if p not in absent]
        installed += ["sox=deinstall ok config-files", "imagemagick=install ok half-installed"]
        calls = self.run_setup(installed)
        self.assertEqual(len([c for c in calls if c.startswith("dpkg-query")]), 1)
        self.assertEqual(sorted(self.installs(calls)), sorted(absent))
        self.assertIn("apt-get update -qq", calls)


if __name__ == "__main__":
    unittest.main()
