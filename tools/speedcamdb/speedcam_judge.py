#!/usr/bin/env python3
"""Decodes the demo town's speed-camera files with protoc's Python classes, an outside judge of the writer.

    speedcam_judge.py --fixture-tool write_speedcam_fixture --schemas proto/testdata/schemas
                      --database demo.ysc --index index.ind
                      --atlas <demo atlas folder> --e2e program/e2e --drive-from X,Y --drive-to X,Y

- demo.ysc: the magic, the header (a WarnsHeader from its offset to the end, its required fields present),
  the records from offset 8 to the index, each behind its one- or two-byte length, each parsing whole as a
  Warn that protoc writes back byte for byte; the cameras' types, limits, period and truck limit.
- index.ind: "ysi2", the version, its own length, a WarnsFiles naming demo.ysc with the database's date.
- every_field.ysc and every_field.ind, which write_speedcam_fixture writes with every field the writer can
  write: decoded field by field against the values the tool puts in.
- The road links: every link a camera names is a directed edge of the demo atlas's car edge lists
  (car_roads.edges: link = edge * 2 + backward) and its offset lies on it; at least two cameras stand on the
  end-to-end drive's route as program/e2e/drive_route.py finds it with networkx, between the drive's ends,
  which must still be those of program/e2e/orvalis_e2e.py.
"""

import argparse
import importlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
MAGIC = 0x66637302
EXPECTED_CODES = {0x101, 0x102, 0x109, 0x201, 0x203, 0x208, 0x214}


CLASSES = []


def message_classes():
    """protoc's modules of speedcam/SpeedCam and speedcam/SpeedCamV2, compiled once into a temporary folder."""
    if not CLASSES:
        out = tempfile.mkdtemp(prefix="speedcam_judge_")
        names = ["Common.proto", "speedcam/SpeedCam.proto", "speedcam/SpeedCamV2.proto"]
        subprocess.run(["/usr/bin/protoc", "-I", ARGS.schemas, "--python_out", out] + names, check=True)
        sys.path.insert(0, out)
        CLASSES.extend([importlib.import_module("speedcam.SpeedCam_pb2"),
                        importlib.import_module("speedcam.SpeedCamV2_pb2"), out])
    return CLASSES[0], CLASSES[1]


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
        cls.v1, cls.v2 = message_classes()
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


class EveryField(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.v1, cls.v2 = message_classes()
        subprocess.run([ARGS.fixture_tool, cls.folder.name], check=True)
        cls.data = read(os.path.join(cls.folder.name, "every_field.ysc"))
        cls.index = read(os.path.join(cls.folder.name, "every_field.ind"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def header(self):
        magic, at = struct.unpack_from("<II", self.data, 0)
        self.assertEqual(magic, MAGIC)
        header = self.v1.WarnsHeader()
        header.ParseFromString(self.data[at:])
        return header, at

    def test_header_with_second_part_and_areas(self):
        h, at = self.header()
        self.assertTrue(h.IsInitialized())
        self.assertEqual(h.SerializeToString(), self.data[at:])
        self.assertEqual(h.created.seconds, 1700000000)
        self.assertEqual(self.data[h.second_part_offset:h.second_part_offset + 4], bytes([0xDE, 0xAD, 0xBE, 0xEF]))
        self.assertEqual(h.index_offset, h.second_part_offset + 4)
        self.assertLess(h.index_offset, at)
        # The bounds: the main and end points of the records.
        self.assertEqual((h.bounds.min_point.x, h.bounds.min_point.y), (-1000, -2 ** 31))
        self.assertEqual((h.bounds.max_point.x, h.bounds.max_point.y), (2 ** 31 - 1, 2100))
        self.assertEqual(len(h.areas), 2)
        rings = lambda polygons: [[(p.x, p.y) for p in ring.points] for ring in polygons]
        self.assertEqual(rings(h.areas[0].outlines), [[(0, 0), (0, 10), (10, 10)], []])
        self.assertEqual(rings(h.areas[0].holes), [[(1, 1), (1, 2), (2, 2)]])
        self.assertEqual(rings(h.areas[1].outlines), [])
        self.assertEqual(rings(h.areas[1].holes), [[(5, 5)]])

    def test_records_field_by_field(self):
        h, _ = self.header()
        found = records(self.data, 8, h.second_part_offset)
        self.assertEqual(len(found), 2)
        zone, bare = self.v2.Warn(), self.v2.Warn()
        zone.ParseFromString(found[0][1])
        bare.ParseFromString(found[1][1])
        self.assertEqual((zone.position.point.x, zone.position.point.y), (-1000, 2000))
        links = [(l.link_id, l.HasField("offset"), l.offset) for l in zone.position.links]
        self.assertEqual(links, [(7, True, 15), (8, False, 0)])
        self.assertEqual((zone.end_position.point.x, zone.end_position.point.y), (-900, 2100))
        self.assertEqual([(l.link_id, l.offset) for l in zone.end_position.links], [(9, 40)])
        average, light = zone.controllers
        self.assertEqual((average.controller_code, average.directions), (-45, 2))
        self.assertEqual(list(average.warning_types), [0x102, 0x101])
        self.assertEqual(average.speed_limit, 60)
        limits = [(v.HasField("vehicle_class"), v.vehicle_class, v.HasField("speed_limit"), v.speed_limit)
                  for v in average.vehicle_limits]
        self.assertEqual(limits, [(True, 6, True, 40), (True, 9, False, 0)])
        scope = [(s.HasField("link_id"), s.link_id, s.HasField("from_offset"), s.from_offset,
                  s.HasField("to_offset"), s.to_offset) for s in average.scope]
        self.assertEqual(scope, [(True, 7, True, 15, False, 0), (True, 9, False, 0, True, 40),
                                 (False, 0, True, 3, True, 4)])
        t = average.time_span
        self.assertEqual((t.begin.hour, t.begin.minute, t.end.hour, t.end.minute, t.week_days), (22, 0, 6, 30, 0x41))
        self.assertEqual((light.controller_code, light.directions, list(light.warning_types)), (359, 3, [0x109, 0x999]))
        self.assertFalse(light.HasField("speed_limit"))
        self.assertFalse(light.time_span.HasField("end") or light.time_span.HasField("week_days"))
        self.assertEqual((light.time_span.begin.HasField("hour"), light.time_span.begin.minute), (False, 5))
        # protoc writes the codes unpacked, so the packed record reads the same but writes otherwise.
        self.assertNotEqual(zone.SerializeToString(), found[0][1])
        self.assertEqual((bare.position.point.x, bare.position.point.y), (2 ** 31 - 1, -2 ** 31))
        self.assertEqual(len(bare.controllers), 1)
        self.assertEqual(bare.controllers[0].ByteSize(), 0)
        self.assertEqual(bare.SerializeToString(), found[1][1])

    def test_file_index_with_two_entries(self):
        self.assertEqual(self.index[:4], b"ysi2")
        version, length = struct.unpack_from("<Ii", self.index, 4)
        self.assertEqual((version, length), (4294967295, len(self.index)))
        files = self.v1.WarnsFiles()
        files.ParseFromString(self.index[12:])
        self.assertEqual(files.SerializeToString(), self.index[12:])
        first, second = files.files
        self.assertEqual((first.path, first.created.seconds, first.map_code, first.map_number_1, first.map_number_2),
                         ("eu/de/every_field.ysc", 1700000001, "DE", 3, 4000000000))
        self.assertEqual((first.bounds.min_point.x, first.bounds.min_point.y,
                          first.bounds.max_point.x, first.bounds.max_point.y), (-5, -6, 7, 8))
        self.assertEqual(len(first.areas), 2)
        self.assertFalse(second.HasField("bounds"))
        self.assertEqual((second.path, second.created.seconds, second.map_code, second.map_number_1),
                         ("b.ysc", 2, "", 0))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--fixture-tool", "--schemas", "--database", "--index", "--atlas", "--e2e", "--drive-from", "--drive-to"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        if CLASSES:
            shutil.rmtree(CLASSES[2], ignore_errors=True)


if __name__ == "__main__":
    main()
