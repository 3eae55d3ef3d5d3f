#!/usr/bin/env python3
"""The end-to-end run's own judgements: of a leak report (only leaks the
program can own fail it, and none of those slips through), and of whether the
screen changed where a tap landed."""

import os
import shutil
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import drive_route  # noqa: E402
import orvalis_e2e  # noqa: E402

HEADER = "=================================================================\n" \
         "==7==ERROR: LeakSanitizer: detected memory leaks\n\n"
FOOTER = "\nSUMMARY: AddressSanitizer: 112 byte(s) leaked in 2 allocation(s).\n"

SYSTEM_INDIRECT = """Indirect leak of 56 byte(s) in 1 object(s) allocated from:
    #0 0x7fe47a4b83b7 in __interceptor_calloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:77
    #1 0x7fad07b8edd3  (/work/build/bin/orvalis+0x4f8edd3)
"""
SYSTEM_HEADER_FRAME = """Indirect leak of 32 byte(s) in 1 object(s) allocated from:
    #0 0x7fe47a4b83b7 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x7fad07b8edd3 in std::_Vector_base<int>::_M_allocate(unsigned long) /usr/include/c++/12/bits/stl_vector.h:378
    #2 0x7fad07b8edd4  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x4f8ed)
"""
OWN_INDIRECT = """Indirect leak of 24 byte(s) in 1 object(s) allocated from:
    #0 0x7fe47a4b83b7 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x55d0c0ffee00 in os::RefObject::create() /work/repo/base/memory/RefObject.cpp:12
"""
DIRECT_IN_LIBRARY = """Direct leak of 8 byte(s) in 1 object(s) allocated from:
    #0 0x7fe47a4b83b7 in malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69
    #1 0x7fad07b8edd3  (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x1234)
"""
DIRECT_IN_UNLOADED_LIBRARY = """Direct leak of 128 byte(s) in 1 object(s) allocated from:
    #0 0x55b105c62a46 in realloc (/work/build/bin/orvalis+0x2197a46)
    #1 0x7f63cc4bfed5  (<unknown module>)
"""
DIRECT_FROM_OWN_CODE = """Direct leak of 16 byte(s) in 1 object(s) allocated from:
    #0 0x55b105c62a46 in malloc (/work/build/bin/orvalis+0x2197a46)
    #1 0x7f63cc4bfed5  (<unknown module>)
    #2 0x55d0c0ffee00 in os::RefObject::create() /work/repo/base/memory/RefObject.cpp:12
"""


class OwnLeaks(unittest.TestCase):
    def test_judgement_of_each_kind_of_block(self):
        cases = [
            ("no report at all", "", []),
            ("a library's blocks held by the suppressed D-Bus leak",
             SYSTEM_INDIRECT + "\n" + SYSTEM_HEADER_FRAME, []),
            ("a cycle of the program's own objects", SYSTEM_INDIRECT + "\n" + OWN_INDIRECT, [OWN_INDIRECT]),
            ("any direct leak that no suppression took", DIRECT_IN_LIBRARY, [DIRECT_IN_LIBRARY]),
            ("a direct leak of a library unloaded before the report", DIRECT_IN_UNLOADED_LIBRARY, []),
            ("a direct leak with a frame of the program's own", DIRECT_FROM_OWN_CODE, [DIRECT_FROM_OWN_CODE]),
        ]
        for label, blocks, expected in cases:
            with self.subTest(label):
                report = HEADER + blocks + FOOTER if blocks else "some other output\n"
                found = orvalis_e2e.own_leaks(report)
                self.assertEqual([b.rstrip("\n") for b in found], [b.rstrip("\n") for b in expected])


class ChangedNear(unittest.TestCase):
    def test_only_pixels_around_the_point_count(self):
        width, height = orvalis_e2e.SCREEN_WIDTH, orvalis_e2e.SCREEN_HEIGHT
        point = (400, 240)
        # 8 and 16 bits per channel, as `import` writes them.
        for pixel in (3, 6):
            blank = bytes(width * height * pixel)

            def with_pixel(x, y):
                pixels = bytearray(blank)
                pixels[(y * width + x) * pixel + pixel - 1] = 255
                return bytes(pixels)

            cases = [
                ("the same screen", blank, False),
                ("the point itself", with_pixel(400, 240), True),
                ("a corner of the square", with_pixel(408, 248), True),
                ("just outside it", with_pixel(409, 240), False),
                ("the row above it", with_pixel(400, 231), False),
                ("far away", with_pixel(10, 10), False),
            ]
            for label, after, changed in cases:
                with self.subTest(label, pixel=pixel):
                    self.assertEqual(orvalis_e2e.changed_near(blank, after, point), changed)
            with self.subTest("edges", pixel=pixel):
                # Near an edge the square is cut, not wrapped to the next row.
                self.assertFalse(orvalis_e2e.changed_near(blank, with_pixel(0, 1), (width - 1, 0)))
                corner = (width - 1, height - 1)
                self.assertTrue(orvalis_e2e.changed_near(blank, with_pixel(*corner), corner))


class CleanStop(unittest.TestCase):
    """What the scripts' stop helpers judge, on a shell that stands in for the program."""

    @staticmethod
    def started(root, on_term):
        # Says "ready" once the trap is set, so that the SIGTERM is never sent before it.
        script = f"trap '{on_term}' TERM; echo ready >&2; while :; do sleep 0.05; done"
        program = orvalis_e2e.Program("unused", root, "stand-in", prefix=("sh", "-c", script))
        deadline = time.monotonic() + orvalis_e2e.STAGE_TIMEOUT
        while "ready" not in program.stderr():
            if time.monotonic() > deadline or not program.running():
                program.stop()
                raise AssertionError(f"the stand-in did not start:\n{program.stderr()}")
            time.sleep(0.05)
        return program

    def test_the_exit_code_and_the_sanitizers_report(self):
        report = "echo ERROR: AddressSanitizer: heap-use-after-free >&2; exit 0"
        cases = [
            ("ends with 0", orvalis_e2e.stop_cleanly, "exit 0", None),
            ("ends by the signal", orvalis_e2e.stop_cleanly, "", "SIGTERM ended stand-in with code -15"),
            ("ends with 3", orvalis_e2e.stop_cleanly, "exit 3", "SIGTERM ended stand-in with code 3"),
            ("reports a sanitizer error", orvalis_e2e.stop_cleanly, report, "reported a sanitizer error"),
            ("a sanitizer error, not looked for", orvalis_e2e.end_by_sigterm, report, None),
            ("ends with 3, not looked for leaks", orvalis_e2e.end_by_sigterm, "exit 3", "with code 3"),
        ]
        root = orvalis_e2e.make_root({})
        try:
            for label, stop, on_term, failure in cases:
                with self.subTest(label):
                    # An empty trap leaves SIGTERM to end the shell.
                    program = self.started(root, on_term) if on_term else self.started(root, "-")
                    try:
                        if failure is None:
                            stop(program)
                        else:
                            with self.assertRaises(orvalis_e2e.Failure) as raised:
                                stop(program)
                            self.assertIn(failure, str(raised.exception))
                    finally:
                        program.stop()
        finally:
            shutil.rmtree(root, ignore_errors=True)


class AnnouncementJudgement(unittest.TestCase):
    def test_each_turn_in_order_with_the_stages_its_room_allows(self):
        # A right turn 300 m from the start (room for "now" only), a left one 500 m further (room for near),
        # and a right one 2,500 m after that (room for far too).
        turns = [("right", 300), ("left", 800), ("right", 3300)]
        good = [(2, 1, 0), (1, 2, 340), (1, 1, 0), (2, 4, 1500), (2, 2, 340), (2, 1, 0)]
        cases = [
            ("every turn in order", good, None),
            ("notices and a straight on between them", good[:3] + [(1024, 4, 900), (512, 1, 0)] + good[3:], None),
            ("a keep-right for the right turn", [(8, 1, 0)] + good[1:], None),
            ("the last turn never said", good[:3], "2 maneuvers announced"),
            ("the first turn's side wrong", [(1, 1, 0)] + good[1:], "turn 1 is to the right"),
            ("a turn without its now", good[:2] + good[3:], "turn 2 (left) was not announced at its stage now"),
            ("near after now", good[:1] + [(1, 1, 0), (1, 2, 340)] + good[3:], "4 maneuvers announced"),
            ("no near with the room for it", good[:1] + good[2:], "turn 2 (left) lies 500 m"),
            ("no far with the room for it", good[:4] + good[5:], "turn 3 (right) lies 2500 m"),
            ("now said too early", good[:5] + [(2, 1, 200)], "turn 3 (right) was announced now 200 m"),
        ]
        for label, voices, problem in cases:
            with self.subTest(label):
                found = drive_route.announcement_problem(turns, voices)
                if problem is None:
                    self.assertIsNone(found)
                else:
                    self.assertIsNotNone(found)
                    self.assertTrue(found.startswith(problem), found)

    def test_the_turns_of_a_route(self):
        # A plus-shaped crossing with a kinked road north: east then north turns left; the kink is no junction.
        town = drive_route.Town.__new__(drive_route.Town)
        unit = 2 ** 31 // 360 // 1000  # about 111 m north
        centre = (0, 0)
        points = {0: centre, 1: (unit, 0), 2: (-unit, 0), 3: (0, unit), 4: (0, -unit), 5: (0, 2 * unit)}
        town.roads = [(2, 0, 1, 0, 0, 0, 111), (0, 3, 1, 0, 1, 0, 111), (0, 1, 1, 0, 2, 0, 111),
                      (0, 4, 1, 0, 3, 0, 111), (3, 5, 1, 0, 4, 0, 111)]
        town.shapes = [[points[u], points[v]] for u, v, *_ in town.roads]
        town.shapes[4] = [points[3], (unit // 10, unit * 3 // 2), points[5]]
        self.assertEqual(drive_route.turns(town, [0, 1, 4]), [("left", 111)])
        self.assertEqual(drive_route.turns(town, [0, 3]), [("right", 111)])
        self.assertEqual(drive_route.turns(town, [0, 2]), [])


if __name__ == "__main__":
    unittest.main()
