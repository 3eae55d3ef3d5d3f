#!/usr/bin/env python3
"""Runs check_layering.py on small trees made in a temporary folder, against
the tree's own layering.txt, so what is checked is the table we ship as well
as the script."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_layering.py")
TABLE = os.path.join(HERE, "layering.txt")

# file -> its includes, each with the complaint it must draw (None: allowed).
# The complaint is expected on the include's own line (files start with a
# comment line, so the first include is line 2).
CASES = {
    # Down the subsystem order.
    "base/text/String.cpp": [('"platform/FileSystem.h"', None)],
    "graphics/raster/Painter.cpp": [('"base/text/String.h"', None), ('"graphics/raster/Surface.h"', None)],
    "app/App.cpp": [('"platform/RegistryStore.h"', None), ('"graphics/raster/Painter.h"', None)],
    "device/Device.cpp": [('"settings/Settings.h"', None), ('"proto/Wire.h"', None), ('"base/text/String.h"', None)],
    # The screens lie above every domain area they show.
    "screens/gps/SettingsPage.cpp": [('"gps/source/Hub.h"', None), ('"update/Market.h"', None)],
    # Up the order.
    "base/text/Format.cpp": [('"graphics/raster/Painter.h"', 'base may not include graphics ("graphics/raster/Painter.h")')],
    "graphics/raster/Canvas.cpp": [('"settings/Foo.h"', 'graphics may not include settings ("settings/Foo.h")')],
    "settings/Store.cpp": [('"base/files/Path.h"', None), ('"device/Device.h"', 'settings may not include device ("device/Device.h")')],
    "gps/source/Hub.cpp": [('"screens/gps/SettingsPage.h"', 'gps may not include screens ("screens/gps/SettingsPage.h")')],
    # A quoted path is ours; an angle one never is, whatever its folder.
    "base/text/Number.cpp": [('"net/Http.h"', 'base may not include net ("net/Http.h")')],
    "net/Socket.cpp": [
        ('"proto/Wire.h"', 'net may not include proto ("proto/Wire.h")'),
        ("<net/if.h>", "net may not include the system header <net/if.h> (services); the system is reached through platform/"),
    ],
    # Relative includes are found beside the includer.
    "graphics/codecs/jpeg/Decoder.cpp": [('"Entropy.inl"', None)],
    "graphics/codecs/jpeg/Entropy.inl": [('"Decoder.h"', None), ('"settings/Foo.h"', 'graphics may not include settings ("settings/Foo.h")')],
    "graphics/raster/Relative.cpp": [('"../../settings/Foo.h"', 'graphics may not include settings ("../../settings/Foo.h")')],
    # graphics reaches platform from graphics/display/ only.
    "graphics/display/Presenter.cpp": [('"platform/SdlPresenter.h"', None)],
    "graphics/raster/core/Blit.cpp": [
        ('"platform/FileSystem.h"', 'graphics may not include platform ("platform/FileSystem.h"); only graphics/display/ may'),
    ],
    "platform/Window.cpp": [('"platform/Events.h"', None), ('"base/text/String.h"', 'platform may not include base ("base/text/String.h")')],
    # The system: platform/ for all of it, listed base files for descriptors and threads.
    "platform/Audio.cpp": [("<SDL2/SDL.h>", None), ("<dlfcn.h>", None), ("<unistd.h>", None)],
    "base/files/File.cpp": [("<unistd.h>", None), ("<fcntl.h>", None), ("<cstdio>", None)],
    "base/log/Log.cpp": [("<dlfcn.h>", "<dlfcn.h> (services) is not among the system headers this file is listed for (fd)")],
    "base/threads/Worker.cpp": [
        ("<pthread.h>", "base may not include the system header <pthread.h> (threads); the system is reached through platform/"),
    ],
    "graphics/raster/Dither.cpp": [
        ("<vector>", None),
        ("<zlib.h>", None),
        ("<unistd.h>", "graphics may not include the system header <unistd.h> (fd); the system is reached through platform/"),
        ('"sys/mman.h"', "graphics may not include the system header <sys/mman.h> (services); the system is reached through platform/"),
    ],
    "ui/Widget.cpp": [("<cstring>", None), ("<thread>", None), ("<sys/socket.h>", "ui may not include the system header <sys/socket.h> (services); the system is reached through platform/")],
    # Tests: their area's row, testing/ folders as far as that row goes, and
    # the system for their fixtures -- but not the media libraries.
    "graphics/raster/Blit_test.cpp": [
        ('"graphics/testing/SurfaceBuilder.h"', None),
        ('"base/testing/TempDeviceRoot.h"', None),
        ("<unistd.h>", None),
        ("<pty.h>", None),
        ('"settings/testing/FakeStore.h"', 'graphics may not include settings ("settings/testing/FakeStore.h")'),
        ("<SDL2/SDL.h>", "<SDL2/SDL.h> (media) is not among the system headers this file is listed for (fd, heap, services, threads)"),
    ],
    "graphics/testing/SurfaceBuilder.cpp": [('"base/testing/RefusingHeap.h"', None), ("<ftw.h>", None)],
    "graphics/raster/Mask.cpp": [
        ('"graphics/testing/SurfaceBuilder.h"', 'only tests may include a testing folder ("graphics/testing/SurfaceBuilder.h")'),
        ('"base/testing/TempDeviceRoot.h"', 'only tests may include a testing folder ("base/testing/TempDeviceRoot.h")'),
    ],
    # Programs beside the product.
    "bench/raster_bench.cpp": [('"device/Device.h"', None), ('"graphics/testing/SurfaceBuilder.h"', None), ("<unistd.h>", None)],
    "tools/make_skin.cpp": [('"skin/Skin.h"', None), ("<dirent.h>", None)],
    # The map tests and their fixtures make their files with the writer, which
    # stands apart from the product; the readers themselves never see it, nor
    # does any other area's code through "below".
    "map/formats/Strings_test.cpp": [('"mapwriter/BitSink.h"', None), ('"tools/demoatlas/Town.h"', None)],
    "map/formats/Strings.cpp": [
        ('"mapwriter/BitSink.h"', 'map may not include mapwriter ("mapwriter/BitSink.h"); only map/testing/ may'),
        ('"tools/demoatlas/Town.h"', 'map may not include tools ("tools/demoatlas/Town.h"); only map/testing/ may'),
    ],
    "map/testing/HandMadeIndex.cpp": [('"mapwriter/BitSink.h"', None)],
    "program/root/Navigator.cpp": [('"mapwriter/BitSink.h"', 'program may not include mapwriter ("mapwriter/BitSink.h"); only program/testing/ may')],
    "device/Device_test.cpp": [('"mapwriter/BitSink.h"', 'device may not include mapwriter ("mapwriter/BitSink.h")')],
    # The writer itself includes nothing of ours but its own files.
    "mapwriter/BitSink.cpp": [
        ('"mapwriter/BitSink.h"', None),
        ("<vector>", None),
        ('"base/text/String.h"', 'mapwriter may not include base ("base/text/String.h")'),
        ('"platform/FileSystem.h"', 'mapwriter may not include platform ("platform/FileSystem.h")'),
    ],
    # Not checked: build trees and git's folder.
    "build/dev/generated.cpp": [('"device/Device.h"', None), ("<unistd.h>", None)],
    "build-asan/generated.cpp": [('"device/Device.h"', None)],
    "out/generated.cpp": [('"device/Device.h"', None)],
    ".git/hooks/x.h": [('"device/Device.h"', None)],
}


def write_tree(root, cases):
    for path, includes in cases.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("// fixture\n")
            for include, _ in includes:
                f.write(f"#include {include}\n")
    # "out" is a build tree because CMake configured it.
    os.makedirs(os.path.join(root, "out"), exist_ok=True)
    open(os.path.join(root, "out", "CMakeCache.txt"), "w").close()


def check(root, table=TABLE):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, "--table", table],
                          capture_output=True, text=True)


class LayeringCheckTest(unittest.TestCase):
    maxDiff = None
    def test_each_include_gets_its_verdict_on_its_line(self):
        expected = []
        for path, includes in CASES.items():
            for number, (_, complaint) in enumerate(includes, 2):
                if complaint:
                    expected.append(f"{path}:{number}: {complaint}")
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CASES)
            result = check(root)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines(), sorted(expected))

    def test_a_tree_of_allowed_includes_passes(self):
        allowed = {path: [i for i in includes if i[1] is None] for path, includes in CASES.items()}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, allowed)
            result = check(root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"^layering: \d+ files, \d+ includes, all allowed\n$")

    def test_a_folder_that_is_no_area_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"stray/Thing.cpp": [("<vector>", None)], "base/Ok.cpp": []})
            result = check(root)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "stray/Thing.cpp: stray is in no area of the layering table\n")

    def test_a_mistake_in_the_table_stops_the_check(self):
        head = "[areas]\nplatform:\nbase: platform\ngraphics: base\n"
        cases = [
            # (table, line of the mistake, words of the complaint)
            (head + "settings: device\n", 5, '"device"'),
            ("[areas]\nplatform: base\nbase: platform\n", 2, '"base"'),
            (head + "[grants]\ngraphics/display/*: platfrom\n", 6, '"platfrom" is no area'),
            (head + "[grants]\nbase/x/*: graphics\n", 6, "upward"),
            (head + "[grants]\nbase/x/*: tools\n", 6, '"tools" is no area'),
            ("[areas]\nwriter: apart\nplatform:\nbase: platform writer\n", 4, "writer stands apart"),
            ("[areas]\nplatform:\nwriter: apart platform\n", 3, "writer stands apart"),
            (head + "[system headers]\nfd: unistd.h\n[system callers]\nbase/File.cpp: fds\n", 8, '"fds"'),
            (head + "[grants]\nbase/x/* platform\ngraphics/y/*: base\n", 6, "without a colon"),
            (head + "[layers]\n", 5, "unknown section"),
            ("    platform:\n", 1, "before the first [section]"),
        ]
        for text, line, words in cases:
            with self.subTest(table=text), tempfile.TemporaryDirectory() as root:
                table = os.path.join(root, "table.txt")
                with open(table, "w") as f:
                    f.write(text)
                result = check(root, table)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(f"table.txt:{line}: ", result.stderr)
                self.assertIn(words, result.stderr)

    def test_rows_run_over_indented_lines_and_no_grant_reaches_upward(self):
        table = (
            "[areas]\nplatform:\nbase: platform\ngraphics: base\n"
            "[grants]\n"
            "graphics/a.cpp\n"
            "    graphics/b.cpp: platform\n"
            "*/generated/*: any\n"
            "[system headers]\n"
            "fd: unistd.h\n"
            "    fcntl.h\n"
            "[system callers]\n"
            "base/*: fd\n"
        )
        tree = {
            "graphics/a.cpp": [('"platform/A.h"', None)],
            "graphics/b.cpp": [('"platform/B.h"', None)],
            "graphics/c.cpp": [('"platform/C.h"', 'graphics may not include platform ("platform/C.h")')],
            "base/d.cpp": [("<fcntl.h>", None)],
            "graphics/e.cpp": [("<fcntl.h>", "graphics may not include the system header <fcntl.h> (fd); the system is reached through platform/")],
            "graphics/generated/f.cpp": [('"platform/F.h"', None)],
            "base/generated/g.cpp": [('"graphics/G.h"', 'base may not include graphics ("graphics/G.h")')],
        }
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, tree)
            with open(os.path.join(root, "table.txt"), "w") as f:
                f.write(table)
            result = check(root, os.path.join(root, "table.txt"))
        self.assertEqual(result.stdout.splitlines(), [
            'base/generated/g.cpp:2: base may not include graphics ("graphics/G.h")',
            'graphics/c.cpp:2: graphics may not include platform ("platform/C.h")',
            "graphics/e.cpp:2: graphics may not include the system header <fcntl.h> (fd); the system is reached through platform/",
        ])


if __name__ == "__main__":
    unittest.main()
