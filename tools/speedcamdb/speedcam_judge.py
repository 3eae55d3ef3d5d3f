#!/usr/bin/env python3
"""Decodes the demo town's speed-camera files with protoc's Python classes, an outside judge of the writer.

    speedcam_judge.py --schemas proto/testdata/schemas --database demo.ysc --index index.ind
                      --atlas <demo atlas folder> --e2e program/e2e --drive-from X,Y --drive-to X,Y

- demo.ysc: the magic, the header (a WarnsHeader from its offset to the end, its required fields present),
  the records from offset 8 to the index, each behind its one- or two-byte length, each parsing whole as a
  Warn that protoc writes back byte for byte; the cameras' types, limits, period and truck limit.
- index.ind: "ysi2", the version, its own length, a WarnsFiles naming demo.ysc with the database's date.
- The road links: every link a camera names is a directed edge of the demo atlas's car edge lists
  (car_roads.edges: link = edge * 2 + backward) and its offset lies on it; at least two cameras stand on the
  end-to-end drive's route as program/e2e/drive_route.py finds it with networkx, between the drive's ends,
  which must still be those of program/e2e/orvalis_e2e.py.
"""

import argparse
import importlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
MAGIC = 0x66637302
EXPECTED_CODES = {0x101, 0x102, 0x109, 0x201, 0x203, 0x208, 0x214}


def compile_schemas(schemas, out):
    names = ["Common.proto", "speedcam/SpeedCam.proto", "speedcam/SpeedCamV2.proto"]
    subprocess.run(["/usr/bin/protoc", "-I", schemas, "--python_out", out] + names, check=True)
    sys.path.insert(0, out)
    return (importlib.import_module("speedcam.SpeedCam_pb2"), importlib.import_module("speedcam.SpeedCamV2_pb2"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def records(data, start, end):
    """(offset in the object area, body) of each length-prefixed record in data[start:end]."""
    out, at = [], start
    while at < end:
        first = data[at]
        if first < 0x80:
            length, head = first, 1
        else:
            length, head = (first & 0x7F) * 256 + data[at + 1], 2
        out.append((at - 8, data[at + head:at + head + length]))
        at += head + length
    if at != end:
        raise ValueError(f"the records run to {at}, past the index at {end}")
    return out


def point_pair(text):
    x, y = text.split(",")
    return int(x), int(y)


class Judge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.v1, cls.v2 = compile_schemas(ARGS.schemas, cls.folder.name)
        cls.data = read(ARGS.database)
        magic, cls.header_at = struct.unpack_from("<II", cls.data, 0)
        cls.magic = magic
        cls.header = cls.v1.WarnsHeader()
        cls.header.ParseFromString(cls.data[cls.header_at:])
        cls.warns = []
        for offset, body in records(cls.data, 8, cls.header.index_offset):
            warn = cls.v2.Warn()
            warn.ParseFromString(body)
            cls.warns.append((offset, body, warn))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_database_layout_and_header(self):
        self.assertEqual(self.magic, MAGIC)
        self.assertEqual(self.data[:4], bytes([0x02, 0x73, 0x63, 0x66]))
        h = self.header
        self.assertTrue(h.IsInitialized(), "a required header field is missing")
        self.assertEqual(h.created.seconds, 1767225600)
        self.assertFalse(h.HasField("second_part_offset"))
        self.assertLess(h.index_offset, self.header_at)
        self.assertLessEqual(h.bounds.min_point.x, h.bounds.max_point.x)
        self.assertLessEqual(h.bounds.min_point.y, h.bounds.max_point.y)
        self.assertEqual(len(h.areas), 1)
        self.assertEqual(len(h.areas[0].outlines[0].points), 4)
        # protoc writes what was read, byte for byte: field order and encodings are the schema's.
        self.assertEqual(h.SerializeToString(), self.data[self.header_at:])
        # The index starts with N, the largest record offset.
        (largest,) = struct.unpack_from("<I", self.data, h.index_offset)
        self.assertEqual(largest, max(offset for offset, _, _ in self.warns))

    def test_records(self):
        self.assertEqual(len(self.warns), 8)
        codes = set()
        weekdays = trucks = 0
        h = self.header
        for offset, body, warn in self.warns:
            with self.subTest(offset=offset):
                self.assertTrue(warn.IsInitialized())
                self.assertEqual(warn.SerializeToString(), body)
                p = warn.position.point
                self.assertTrue(h.bounds.min_point.x <= p.x <= h.bounds.max_point.x)
                self.assertTrue(h.bounds.min_point.y <= p.y <= h.bounds.max_point.y)
                self.assertGreater(len(warn.position.links), 0)
                for c in warn.controllers:
                    codes.update(c.warning_types)
                    if {0x101, 0x102} & set(c.warning_types):
                        self.assertTrue(c.HasField("speed_limit"))
                    if c.HasField("time_span"):
                        t = c.time_span
                        self.assertEqual((t.begin.hour, t.begin.minute, t.end.hour, t.end.minute), (7, 0, 19, 0))
                        self.assertEqual(t.week_days, 0x3E)
                        weekdays += 1
                    for v in c.vehicle_limits:
                        self.assertEqual(v.vehicle_class, 6)
                        self.assertLess(v.speed_limit, c.speed_limit)
                        trucks += 1
                if 0x102 in warn.controllers[0].warning_types:
                    self.assertTrue(warn.HasField("end_position"))
        self.assertEqual(codes, EXPECTED_CODES)
        self.assertEqual((weekdays, trucks), (1, 1))

    def test_file_index(self):
        data = read(ARGS.index)
        self.assertEqual(data[:4], b"ysi2")
        version, length = struct.unpack_from("<Ii", data, 4)
        self.assertEqual(version, 1)
        self.assertEqual(length, len(data))
        files = self.v1.WarnsFiles()
        files.ParseFromString(data[12:])
        self.assertTrue(files.IsInitialized())
        self.assertEqual(files.SerializeToString(), data[12:])
        self.assertEqual(len(files.files), 1)
        entry = files.files[0]
        self.assertEqual(entry.path, "demo.ysc")
        self.assertEqual(entry.created.seconds, self.header.created.seconds)
        self.assertEqual(entry.bounds, self.header.bounds)

    def test_links_lie_on_the_car_roads_and_two_on_the_drive(self):
        sys.path.insert(0, ARGS.e2e)
        import drive_route

        script = read(os.path.join(ARGS.e2e, "orvalis_e2e.py")).decode()
        for name, given in (("DRIVE_FROM", ARGS.drive_from), ("DRIVE_TO", ARGS.drive_to)):
            found = re.search(rf"^{name} = \((\d+), (\d+)\)$", script, re.M)
            self.assertIsNotNone(found, f"orvalis_e2e.py has no {name}")
            self.assertEqual((int(found[1]), int(found[2])), point_pair(given), f"{name} moved")
        town = drive_route.Town(*(os.path.join(ARGS.atlas, name) for name in drive_route.EXPORTS))
        lengths = {road[4] * 2 + road[5]: road[6] for road in town.roads if road[3] == 0}
        for offset, _, warn in self.warns:
            positions = [warn.position] + ([warn.end_position] if warn.HasField("end_position") else [])
            for position in positions:
                for link in position.links:
                    self.assertIn(link.link_id, lengths, f"record {offset}: link {link.link_id} no car drives")
                    self.assertLessEqual(link.offset, lengths[link.link_id])
        start, target = (town.nearest_node(point_pair(p)) for p in (ARGS.drive_from, ARGS.drive_to))
        _, route = town.route(start, target)
        on_route = {town.roads[line][4] * 2 + town.roads[line][5] for line in route[1:-1]}
        standing = [offset for offset, _, warn in self.warns
                    if any(link.link_id in on_route for link in warn.position.links)]
        self.assertGreaterEqual(len(standing), 2, f"cameras on the drive's route: {standing}")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--schemas", "--database", "--index", "--atlas", "--e2e", "--drive-from", "--drive-to"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
