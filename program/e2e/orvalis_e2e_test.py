#!/usr/bin/env python3
"""The end-to-end run's own judgements: of a leak report (only leaks the
program can own fail it, and none of those slips through), and of whether the
screen changed where a tap landed."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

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


if __name__ == "__main__":
    unittest.main()
