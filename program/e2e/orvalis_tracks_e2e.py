#!/usr/bin/env python3
"""Trips and waypoints of the real executable on a virtual X display.

    orvalis_tracks_e2e.py EXECUTABLE SHOTS_DIR --case trips --exports DIR --path-drive TOOL
    orvalis_tracks_e2e.py EXECUTABLE SHOTS_DIR --case waypoints --exports DIR

trips: gpsd replays a drive through the demo town (the trajectory simulator's NMEA log along a route worked out
from the demo tool's edge lists, --exports and --path-drive) that waits at its start and parks for more than five
minutes of fix time at its end.  The program's trip recorder, fed through gpsd, makes a trip of it: "Trips.bin"
in the data folder holds one trip that starts at the last fix before the vehicle pulled away and finishes at a
replayed fix just before it parked, more than 500 m long, and its position stream holds the replayed fixes from
the start to the finish, one for one.  My trips, empty before the drive, lists it; its row opens the Trip dialog,
whose Save proposes "Exported Trip"; the file written on Ok is well-formed and GPSBabel reads from it the same
fixes, positions within 1e-5 degrees and times to the second.  The file is kept in SHOTS_DIR.

waypoints: a "DataWpts.02.bin" whose third record has a type no waypoint has: the start says "File ... (with
waypoints) is damaged." (on standard error headless, in a box on the display, which its OK closes), the
waypoints before the damage stay (the list's GPX export holds them, as GPSBabel reads it) and the file stays as
it was.  Then on a fresh root: a tap on a street, the cursor card's "Save WP", the Waypoint dialog's Name typed
on the X keyboard, a "Notify prior" distance, a type picked on its type page and Ok store the waypoint; the
waypoint list exports it as GPX under the name the Save File dialog proposes (GPSBabel reads its name, position
and distance back), deletes it in edit mode (the store is empty) and imports the file again (the store holds it
again, of the type picked); a copy of the file cut inside the waypoint imports nothing and its box says the file
is damaged.

Each stage is waited for as the program logs, writes or draws it and saved into SHOTS_DIR as <case>-<n>-...
"""

import argparse
import calendar
import csv
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import typing
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_route  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402

# --- The drive -----------------------------------------------------------------------------------------------

# The drive stands this long before it pulls away, so that gpsd and the program have found each other before the
# trip can begin, and parks this long at its end: past the five minutes of fix time after which the recorder
# takes the vehicle as parked.
TRIP_SECONDS_BEFORE = 40
TRIP_SECONDS_AFTER = 330
TRIP_SPEED_KMH = 50
# Six sentences a second of driving, replayed about eleven times as fast as driven, as the drives do: the program
# follows the fixes' own times.  From the trip's start to its parking the replay takes well under the minute after
# which the recorder first writes its pending fixes, so that the stream ends where the trip finishes.
TRIP_SENTENCE_DELAY = 0.015
# The most the replay may take from pulling away to the end of the parking: well under that minute.
TRIP_REPLAY_LIMIT = 45
PARKED_SECONDS = 300
# The road nodes of the demo town (make_demo_atlas --seed 1, map units) the drive goes between: four streets, a
# little over a kilometre, so that the whole replay stays well inside that minute.
TRIP_FROM = e2e.DRIVE_FROM
TRIP_TO = e2e.DEMO_ROUTE_TO
# The shortest trip the recorder keeps, and the drive's least length beyond the 150 m it needs to count as moving.
KEPT_TRIP_METRES = 500
DRIVE_MARGIN_METRES = 400
# The recorder's square around the stop: a trip finishes at the last fix before the vehicle entered it, at most
# this many seconds of driving before it parked.
STOP_SQUARE_SECONDS = 2 * 150 / (TRIP_SPEED_KMH / 3.6) + 2

# Where the program keeps its trips and waypoints, under the device root.
DATA_FOLDER = ("OrvalisContent", "Data")
TRIPS_FILE = "Trips.bin"
ACTIVE_TRIP_FILE = "TripData.bin"
WAYPOINTS_FILE = ("OrvalisContent", "DataWpts.02.bin")

# How far a position read back may lie from the replayed one, in degrees: the stream keeps positions to 32 map
# units (2^31 to a turn, some 5e-6 degrees), the fix carries them as floats and GPX files with six decimals.
POSITION_TOLERANCE = 1e-5


class Fix:
    """One replayed second: its UTC time in seconds since 1970, latitude and longitude in degrees, speed in km/h
    and the satellites used."""

    def __init__(self, time_, latitude, longitude, speed, satellites):
        self.time, self.latitude, self.longitude, self.speed, self.satellites = (time_, latitude, longitude, speed,
                                                                                  satellites)

    def __repr__(self):
        return f"{utc_text(self.time)} {self.latitude:.6f} {self.longitude:.6f} {self.speed:.1f} km/h"


def utc_text(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(seconds))


def nmea_degrees(value, hemisphere):
    """A ddmm.mmmm or dddmm.mmmm field with its hemisphere in degrees."""
    whole, minutes = divmod(float(value), 100)
    degrees = whole + minutes / 60
    return -degrees if hemisphere in ("S", "W") else degrees


def read_nmea_fixes(path):
    """The fixes of the log, one per RMC sentence, with the satellite count of the GGA of the same second."""
    fixes = []
    satellites = {}
    with open(path, encoding="ascii") as source:
        for line in source:
            body = line.strip().split("*")[0]
            fields = body.split(",")
            if fields[0] == "$GPGGA":
                satellites[fields[1]] = int(fields[7])
            elif fields[0] == "$GPRMC" and fields[2] == "A":
                clock, date = fields[1], fields[9]
                moment = calendar.timegm((2000 + int(date[4:6]), int(date[2:4]), int(date[0:2]), int(clock[0:2]),
                                          int(clock[2:4]), int(clock[4:6])))
                fixes.append(Fix(moment, nmea_degrees(fields[3], fields[4]), nmea_degrees(fields[5], fields[6]),
                                 float(fields[7]) * 1.852, satellites.get(clock, 0)))
    return fixes


def write_trip_log(tool, town, planned, folder):
    """The simulator's NMEA log of the planned route driven at TRIP_SPEED_KMH, standing before and parked after;
    its path and its count of sentences."""
    path_file = os.path.join(folder, "trip.path")
    with open(path_file, "w", encoding="ascii") as out:
        for point in town.shape(planned.lines, planned.stop, planned.begin):
            out.write("%.9f %.9f\n" % drive_route.degrees(point))
    log_path = os.path.join(folder, "trip.nmea")
    result = subprocess.run([tool, "--path", path_file, "--out", log_path, "--speed", str(TRIP_SPEED_KMH),
                             "--before", str(TRIP_SECONDS_BEFORE), "--after", str(TRIP_SECONDS_AFTER)],
                            capture_output=True, text=True, timeout=e2e.TOOL_TIMEOUT)
    e2e.check(result.returncode == 0, f"{tool} failed ({result.returncode}): {result.stderr}")
    with open(log_path, encoding="ascii") as source:
        sentences = sum(1 for line in source if line.startswith("$"))
    return log_path, sentences


# --- The trips files ---------------------------------------------------------------------------------------


class Reader:
    """Little-endian fields of a byte string, which fail the case when the data ends inside one."""

    def __init__(self, data, what):
        self.data, self.at, self.what = data, 0, what

    def take(self, form):
        size = struct.calcsize(form)
        e2e.check(self.at + size <= len(self.data), f"{self.what} ends inside a record at byte {self.at}")
        values = struct.unpack_from(form, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def text(self):
        units = self.take("<B")
        e2e.check(self.at + 2 * units <= len(self.data), f"{self.what} ends inside a text at byte {self.at}")
        value = self.data[self.at:self.at + 2 * units].decode("utf-16-le")
        self.at += 2 * units
        return value

    def done(self):
        return self.at == len(self.data)


class StoredTrip:
    """A trip record of "Trips.bin": its points (time, x, y, name), distance in metres, average speed in km/h,
    bounds, whether it is shown, and the name of its position stream."""

    def __init__(self, reader):
        self.points = [(reader.take("<i"), reader.take("<i"), reader.take("<i"), reader.text())
                       for _ in range(reader.take("<I"))]
        self.distance = reader.take("<I")
        self.average_speed = reader.take("<i")
        self.bounds = reader.take("<4i")
        self.visible = reader.take("<B")
        self.stream = reader.text()


def read_trips(path):
    """The trips of a "Trips.bin" (int32 version 1, uint32 count, the records); None while there is no file."""
    data = read_file(path)
    if data is None:
        return None
    reader = Reader(data, path)
    version, count = reader.take("<iI")
    e2e.check(version == 1, f"{path} is of version {version}")
    trips = [StoredTrip(reader) for _ in range(count)]
    e2e.check(reader.done(), f"{path} holds {len(data) - reader.at} bytes after its {count} trips")
    return trips


def read_file(path):
    try:
        with open(path, "rb") as source:
            return source.read()
    except FileNotFoundError:
        return None


def read_stream(path):
    """The records of a position stream: (seconds since 1970, longitude, latitude, satellites) each."""
    data = read_file(path)
    e2e.check(data is not None, f"no position stream {path}")
    e2e.check(len(data) >= 4 and struct.unpack_from("<i", data)[0] == 1, f"{path} is no position stream of version 1")
    e2e.check((len(data) - 4) % 29 == 0, f"{path} holds {len(data) - 4} bytes of records, not a multiple of 29")
    records = []
    for at in range(4, len(data), 29):
        marker, x, y, _, _, seconds, _, _, _, satellites, _ = struct.unpack_from("<BiiiiIIBBBB", data, at)
        e2e.check(marker == 0xFF, f"{path}: record {len(records)} is not a full one")
        records.append((seconds, (x << 5) / drive_route.UNITS_PER_DEGREE, (y << 5) / drive_route.UNITS_PER_DEGREE,
                        satellites))
    return records


def wait_for_trip(path, program, replay, timeout):
    """The trips of "Trips.bin" once it holds one; fails when the program ends or timeout seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        trips = read_trips(path)
        if trips:
            return trips
        e2e.check(program.running(), f"the program ended during the drive\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline,
                  f"{path} holds no trip {timeout:.0f} s after the replay began (replay "
                  f"{'running' if replay.poll() is None else 'ended with code %d' % replay.returncode})")
        time.sleep(0.2)


def units(degrees):
    return round(degrees * drive_route.UNITS_PER_DEGREE)


def check_trip(trip, fixes):
    """The stored trip starts at the last replayed fix before the vehicle pulled away and finishes at a replayed
    fix shortly before it parked, and is longer than the shortest trip kept.  (start, finish) indexes of fixes."""
    e2e.check(len(trip.points) == 2, f"the trip has {len(trip.points)} points, not its start and finish")
    by_time = {fix.time: i for i, fix in enumerate(fixes)}
    ends = []
    for (moment, x, y, name), what in zip(trip.points, ("start", "finish")):
        e2e.check(moment in by_time, f"the trip's {what} time {utc_text(moment)} is no replayed fix's")
        fix = fixes[by_time[moment]]
        e2e.check(abs(x - units(fix.longitude)) <= 32 and abs(y - units(fix.latitude)) <= 32,
                  f"the trip's {what} ({x}, {y}) is not where the fix of its time was: {fix}")
        print(f"the trip's {what}: {fix}, named {name!r}")
        ends.append(by_time[moment])
    start, finish = ends
    pulled_away = next(i for i, fix in enumerate(fixes) if fix.speed > 0)
    parked = max(i for i, fix in enumerate(fixes) if fix.speed > 0) + 1
    e2e.check(start == pulled_away - 1,
              f"the trip starts at {fixes[start]}, not at the last fix before the drive: {fixes[pulled_away - 1]}")
    e2e.check(fixes[parked].time - STOP_SQUARE_SECONDS <= fixes[finish].time <= fixes[parked].time,
              f"the trip finishes at {fixes[finish]}, not within {STOP_SQUARE_SECONDS:.0f} s before the parking at "
              f"{fixes[parked]}")
    e2e.check(trip.distance > KEPT_TRIP_METRES, f"the trip is {trip.distance} m long")
    print(f"the trip: {trip.distance} m, {trip.average_speed} km/h on average, stream {trip.stream}")
    return start, finish


def check_same_fixes(points, fixes, what):
    """points, (seconds, longitude, latitude) each, are the fixes one for one: the same times, the positions within
    POSITION_TOLERANCE."""
    e2e.check(len(points) == len(fixes),
              f"{what} holds {len(points)} points, the replay {len(fixes)} fixes from the trip's start to its finish "
              f"({fixes[0]} to {fixes[-1]}); {what} runs from {utc_text(points[0][0]) if points else '-'} to "
              f"{utc_text(points[-1][0]) if points else '-'}")
    for number, ((moment, longitude, latitude), fix) in enumerate(zip(points, fixes)):
        e2e.check(moment == fix.time and abs(longitude - fix.longitude) <= POSITION_TOLERANCE and
                  abs(latitude - fix.latitude) <= POSITION_TOLERANCE,
                  f"point {number} of {what} is {utc_text(moment)} {latitude:.7f} {longitude:.7f}, the fix {fix}")


# --- The exported trip ------------------------------------------------------------------------------------

EXPORTED_TRIP = "Exported Trip.gpx"
# Points on an 800x480 screen with the default skin: the main menu's Route tile and the Route menu's My trips
# tile (under the route's status row); the first row of My trips (under its day header); the Trip dialog's Save;
# a list's Map button.
ROUTE_TILE = e2e.ROUTE_ITEM
MY_TRIPS_TILE = (195, 195)
FIRST_TRIP_ROW = (400, 80)
TRIP_SAVE = (130, 217)
MAP_BUTTON = (772, 18)


def find_file(root, name):
    """The paths of the files called name under root."""
    return [os.path.join(folder, name) for folder, _, names in os.walk(root) if name in names]


def gpsbabel_unicsv(path, kind):
    """What GPSBabel reads of a GPX file's tracks (kind "-t") or waypoints ("-w"), as its unicsv text in UTC.
    The file must be well-formed XML (xmllint)."""
    result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True, timeout=e2e.TOOL_TIMEOUT)
    e2e.check(result.returncode == 0, f"{path} is not well-formed:\n{result.stderr}")
    result = subprocess.run(["gpsbabel", kind, "-i", "gpx", "-f", path, "-o", "unicsv,utc=0", "-F", "-"],
                            capture_output=True, text=True, timeout=e2e.TOOL_TIMEOUT, env=dict(os.environ, TZ="UTC"))
    e2e.check(result.returncode == 0, f"gpsbabel cannot read {path}: {result.stderr.strip()}")
    return result.stdout


def gpx_track_points(path):
    """The track points of a GPX file as GPSBabel reads them: (seconds since 1970, longitude, latitude) each.  The
    file must be well-formed XML (xmllint)."""
    lines = gpsbabel_unicsv(path, "-t").splitlines()
    e2e.check(lines, f"gpsbabel read nothing of {path}")
    columns = lines[0].split(",")
    missing = [name for name in ("Latitude", "Longitude", "Date", "Time") if name not in columns]
    e2e.check(not missing, f"gpsbabel gives no {', '.join(missing)} of the points of {path}: {lines[0]}")
    at = {name: columns.index(name) for name in ("Latitude", "Longitude", "Date", "Time")}
    points = []
    for line in lines[1:]:
        fields = line.split(",")
        # To the second: a fraction, which our writer does not write, would not count.
        clock = fields[at["Time"]].split(".")[0]
        moment = calendar.timegm(time.strptime(f"{fields[at['Date']]} {clock}", "%Y/%m/%d %H:%M:%S"))
        points.append((moment, float(fields[at["Longitude"]]), float(fields[at["Latitude"]])))
    return points


def case_trips(executable, shots, exports, tool):
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    start, target = town.nearest_node(TRIP_FROM), town.nearest_node(TRIP_TO)
    e2e.check(town.positions[start] == TRIP_FROM and town.positions[target] == TRIP_TO,
              f"the demo town in {exports} has no road nodes at {TRIP_FROM} and {TRIP_TO}")
    planned = e2e.plan_route(town, start, target, exports)
    e2e.check(planned.metres >= KEPT_TRIP_METRES + DRIVE_MARGIN_METRES,
              f"the drive across the demo town is only {planned.metres} m long")
    print(f"the drive: {len(planned.lines)} edges, {planned.metres} m")

    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    log_path, sentences = write_trip_log(tool, town, planned, root)
    fixes = read_nmea_fixes(log_path)
    e2e.check(len(fixes) * 6 == sentences, f"{log_path}: {len(fixes)} fixes in {sentences} sentences")
    e2e.check(all(fix.satellites >= 5 for fix in fixes), "a replayed fix has fewer than 5 satellites")
    driving = sum(1 for fix in fixes if fix.speed > 0)
    e2e.check((driving + PARKED_SECONDS) * 6 * TRIP_SENTENCE_DELAY <= TRIP_REPLAY_LIMIT,
              f"the {driving} s of driving and the parking take more than {TRIP_REPLAY_LIMIT} s to replay")
    data = os.path.join(root, *DATA_FOLDER)
    trips_path = os.path.join(data, TRIPS_FILE)
    port = e2e.free_port()
    log = e2e.Log(root)
    programs = []
    replay = None
    with e2e.running(shots, "trips", programs):
        try:
            program, window = e2e.start_on_map(executable, root, "trips", log, programs,
                                               environment={"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"})
            e2e.check(read_trips(trips_path) in (None, []), f"{trips_path} holds trips before the drive")
            screens = Screens(window, shots, e2e.screen_rgb(), "trips")
            e2e.screenshot(shots, screens.name("map"))
            no_trips = screens.open_my_trips()
            screens.tap(MAP_BUTTON, "back-on-map", "the My trips list's Map button")
            began = time.monotonic()
            replay = e2e.start_replay(root, log_path, TRIP_SENTENCE_DELAY, port, once=True)
            trips = wait_for_trip(trips_path, program, replay,
                                  sentences * TRIP_SENTENCE_DELAY + e2e.DRIVE_LATE_SECONDS)
            print(f"the trip was stored {time.monotonic() - began:.1f} s after the replay began")
            screens.shown, _ = e2e.settled_rgb(None)
            e2e.screenshot(shots, screens.name("recorded"))
        finally:
            e2e.end_replay(replay)
        e2e.check(len(trips) == 1, f"{trips_path} holds {len(trips)} trips after one drive")
        trip = trips[0]
        first, last = check_trip(trip, fixes)
        e2e.check(re.fullmatch(r"[0-9a-f]{24}", trip.stream) is not None,
                  f"the trip's stream is named {trip.stream!r}, not by 24 hexadecimal digits")
        stream = read_stream(os.path.join(data, trip.stream))
        e2e.check(all(satellites >= 5 for *_, satellites in stream),
                  "the stream holds a fix of fewer than 5 satellites")
        check_same_fixes([record[:3] for record in stream], fixes[first:last + 1], "the trip's position stream")

        # My trips lists the trip, its dialog's Save proposes "Exported Trip", and the file it writes holds the
        # replayed fixes from the trip's start to its finish as GPSBabel reads it.
        listed = screens.open_my_trips()
        e2e.check(e2e.changed_near(no_trips, listed, FIRST_TRIP_ROW), "My trips shows no row after the trip")
        dialog = screens.tap(FIRST_TRIP_ROW, "trip-dialog", "the trip's row")
        e2e.check(e2e.changed_near(listed, dialog, TRIP_SAVE), "the trip's row opened no dialog with Save")
        e2e.check(not find_file(root, EXPORTED_TRIP), f"{EXPORTED_TRIP} is there before Save")
        screens.tap(TRIP_SAVE, "save-file", "the Trip dialog's Save")
        screens.tap(TITLE_RIGHT, "saved", "the Save File dialog's Ok on the proposed name")
        deadline = time.monotonic() + FILE_WAIT
        while not find_file(root, EXPORTED_TRIP):
            e2e.check(program.running(), f"the program ended\n{e2e.tail(program.stderr(), 40)}")
            e2e.check(time.monotonic() < deadline, f"no {EXPORTED_TRIP} under {root} {FILE_WAIT} s after Ok")
            time.sleep(0.2)
        exported = find_file(root, EXPORTED_TRIP)
        e2e.check(len(exported) == 1, f"{EXPORTED_TRIP} was written more than once: {exported}")
        # Written whole before it is read: the writer closes the file as the dialog returns.
        screens.shown, _ = e2e.settled_rgb(None)
        print(f"exported {exported[0]}")
        shutil.copy(exported[0], os.path.join(shots, "trips-" + EXPORTED_TRIP.replace(" ", "-")))
        check_same_fixes(gpx_track_points(exported[0]), fixes[first:last + 1], EXPORTED_TRIP)
        e2e.stop_cleanly(program, "the program")
    e2e.check(not os.path.exists(os.path.join(data, ACTIVE_TRIP_FILE)),
              f"{ACTIVE_TRIP_FILE} is left after the trip finished and the program ended")
    again = read_trips(trips_path)
    e2e.check(again is not None and len(again) == 1 and again[0].points == trip.points,
              f"{trips_path} changed when the program ended")
    shutil.rmtree(root, ignore_errors=True)


# --- The waypoints ---------------------------------------------------------------------------------------------

# The last waypoint type; a record of a type above it is damage.
LAST_WAYPOINT_TYPE = 222
NEW_WAYPOINT_TYPE = 18
# Flags bit 1: the waypoint has no altitude.
NO_ALTITUDE = 0x2
# The demo town's waypoints of the damaged file, in map units, and the type of its damaged third record.
DAMAGED_FILE_WAYPOINTS = (("Bakery corner", e2e.DEMO_ROUTE_FROM[0] + 3000, e2e.DEMO_ROUTE_FROM[1] - 2000),
                          ("Old mill", e2e.DEMO_ROUTE_FROM[0] - 4000, e2e.DEMO_ROUTE_FROM[1] + 2500),
                          ("Nowhere", e2e.DEMO_ROUTE_FROM[0], e2e.DEMO_ROUTE_FROM[1]))
DAMAGED_TYPE = LAST_WAYPOINT_TYPE + 1
DAMAGED_MESSAGE = "File \\OrvalisContent\\DataWpts.02.bin (with waypoints) is damaged."


class StoredWaypoint(typing.NamedTuple):
    flags: int
    x: int
    y: int
    type: int
    name: str
    description: str
    proximity: float = 0.0


def read_waypoints(path):
    """The waypoints of a "DataWpts.02.bin" (its CRC right); None while there is no file."""
    data = read_file(path)
    if data is None:
        return None
    e2e.check(len(data) >= 13 and data[:4] == b"CRC2", f"{path} is no CRC-protected file")
    e2e.check(struct.unpack("<I", data[-4:])[0] == zlib.crc32(data[:-4]), f"{path}: the CRC does not match")
    payload = data[4:-4]
    e2e.check(payload[:2] == b"W1", f"{path} is no waypoint store")
    start, fixed, count = payload[2] + 3, payload[3], payload[4]
    reader = Reader(payload, path)
    reader.at = start
    waypoints = []
    while not reader.done():
        head = reader.at
        flags, x, y = struct.unpack_from("<Iii", payload, head)
        proximity = struct.unpack_from("<f", payload, head + 56)[0]
        low, high = payload[head + 60], payload[head + 61]
        reader.at = head + fixed
        texts = []
        for _ in range(count):
            units = reader.take("<I")
            e2e.check(reader.at + 2 * units <= len(payload), f"{path} ends inside a text")
            texts.append(payload[reader.at:reader.at + 2 * units].decode("utf-16-le"))
            reader.at += 2 * units
        waypoints.append(StoredWaypoint(flags, x >> 1, y >> 1, low + 256 * (high >> 2), texts[0], texts[1],
                                        proximity))
    return waypoints


def gpx_waypoints(path):
    """The waypoints of a GPX file as GPSBabel reads them: dicts of its unicsv columns (Name, Latitude, ...).  The
    file must be well-formed XML (xmllint)."""
    return list(csv.DictReader(io.StringIO(gpsbabel_unicsv(path, "-w"))))


def waypoint_record(name, x, y, kind, when=(2026, 6, 14, 12, 30, 0)):
    """A record of "DataWpts.02.bin": the 71-byte fixed part (its position doubled) and the four texts."""
    year, month, day, hour, minute, second = when
    fixed = struct.pack("<Iii9IBB2xffBBBff", NO_ALTITUDE, 2 * x, 2 * y, second, minute, hour, day, month, year,
                        0, 0, 0, 0, 1, 0.0, 0.0, kind & 0xFF, (kind >> 8) << 2 | 1, 0, 0.0, 0.0)
    assert len(fixed) == 71
    texts = b"".join(struct.pack("<I", len(text.encode("utf-16-le")) // 2) + text.encode("utf-16-le")
                     for text in (name, "", "", ""))
    return fixed + texts


def waypoint_file(records):
    """A CRC-protected "DataWpts.02.bin" of the records: the tag, the header ('W', '1', N 2, R 71, T 4), the records
    and the CRC-32 of what comes before it."""
    body = b"CRC2" + b"W1" + bytes((2, 71, 4)) + b"".join(records)
    return body + struct.pack("<I", zlib.crc32(body))


def write_damaged_waypoints(root):
    """The damaged "DataWpts.02.bin" of the root, its CRC right: two waypoints, then one of a type past the last;
    its bytes."""
    records = [waypoint_record(name, x, y, NEW_WAYPOINT_TYPE) for name, x, y in DAMAGED_FILE_WAYPOINTS[:2]]
    name, x, y = DAMAGED_FILE_WAYPOINTS[2]
    records.append(waypoint_record(name, x, y, DAMAGED_TYPE))
    data = waypoint_file(records)
    path = os.path.join(root, *WAYPOINTS_FILE)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    return data


# A box with a text of one or two lines and one answer on an 800x480 screen with the default skin: its OK, and a
# point of its face beside the answer's icon.
BOX_OK = (400, 265)


# The band between a box's title and its answer, where its text stands, and the columns inside its frame; a row
# holds text when a pixel there is darker than TEXT_INK in every channel.
BOX_TEXT_ROWS = (205, 245)
BOX_TEXT_COLUMNS = (110, 690)
TEXT_INK = 90


def box_text_lines(pixels):
    """The lines of text a box on the screen shows: runs of rows of its text band that hold text.  A box on the
    display logs nothing, so its text is told apart by its lines."""
    lines, inked = 0, False
    for y in range(*BOX_TEXT_ROWS):
        row = any(all(c < TEXT_INK for c in e2e.pixel_at(pixels, (x, y))) for x in range(*BOX_TEXT_COLUMNS))
        lines += row and not inked
        inked = row
    return lines




def wait_for_said(program, text, timeout=e2e.STAGE_TIMEOUT):
    """Waits until standard error holds text (a headless message box)."""
    deadline = time.monotonic() + timeout
    while text not in program.stderr():
        e2e.check(program.running(), f"{program.name} ended before saying {text!r}:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline,
                  f"{program.name} did not say {text!r} within {timeout} s:\n{e2e.tail(program.stderr(), 40)}")
        time.sleep(0.05)


# Points on an 800x480 screen with the default skin: the cursor case's tap on a street of the demo town and the
# cursor card's "Save WP" beside its Cursor button; the Waypoint dialog's Name field and its type page (below);
# the title bar's right button
# (Ok of a dialog, Edit or Done of the list); the main menu's Find tile and the Find menu's Waypoints tile (the
# second row's right); the list's Export and Import buttons, and the third row (under the Home and Work
# placeholders) with its mark and its action button in edit mode; the Save File dialog's File type and File name
# fields and the type list's GPX row; the Open File dialog's first and second file rows.
CURSOR_TAP = e2e.CURSOR_TAP
SAVE_WP_BUTTON = (612, 446)
NAME_FIELD = (400, 179)
# The Waypoint dialog's Notify prior field and the distance the case types there.
NOTIFY_FIELD = (388, 345)
NOTIFY_METRES = 100
# The Waypoint dialog's type button (the type's icon beside "Type:"); on the type page the Outdoors group's fold
# button (the first row) and, once it is open, its third type, Campground, type 38 of the symbol table.
TYPE_BUTTON = (62, 389)
OUTDOORS_GROUP = (27, 60)
CAMPGROUND_ROW = (300, 204)
CAMPGROUND_TYPE = 38
TITLE_RIGHT = (779, 18)
FIND_TILE = (136, 146)
WAYPOINTS_TILE = (600, 200)
LIST_EXPORT = (428, 456)
LIST_IMPORT = (627, 456)
THIRD_ROW_MARK = (16, 174)
THIRD_ROW_ACTION = (755, 174)
SAVE_FILE_TYPE = (596, 80)
GPX_TYPE_ROW = (400, 96)
SAVE_FILE_NAME = (400, 138)
OPEN_FILE_ROWS = ((400, 119), (400, 159))

# The waypoint the case makes, the file it exports it to and a copy of that file cut inside the waypoint, in the
# waypoint export folder (also the import folder).
WAYPOINT_NAME = "Bakehouse"
EXPORT_NAME = "Exported Waypoints.gpx"
# The export of the waypoints kept from the damaged file, under a name typed in the Save File dialog.
KEPT_NAME = "Kept.gpx"
# After the export in the Open File dialog's list of names.
CUT_NAME = "Truncated.gpx"
WAYPOINT_FOLDER = ("OrvalisContent", "Waypoints")
# How long a file the program writes may take to appear.
FILE_WAIT = 60


def type_text(text):
    """Types text on the X keyboard after clearing the entry that has the focus."""
    e2e.run_tool(["xdotool", "key", "--repeat", "40", "--delay", "20", "BackSpace"])
    e2e.run_tool(["xdotool", "type", "--delay", "80", text])


def wait_for_waypoints(path, program, accept, what, timeout=FILE_WAIT):
    """The waypoints of the store file once accept takes them; fails when that does not come within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        waypoints = read_waypoints(path)
        if waypoints is not None and accept(waypoints):
            return waypoints
        e2e.check(program.running(), f"the program ended\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"{path} does not hold {what} within {timeout} s: {waypoints}")
        time.sleep(0.2)


def wait_for_file(path, program, timeout=FILE_WAIT):
    deadline = time.monotonic() + timeout
    while not os.path.isfile(path):
        e2e.check(program.running(), f"the program ended\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"no {path} within {timeout} s")
        time.sleep(0.2)


def town_bounds(exports):
    """The demo town's road nodes' bounds in map units: (x0, y0, x1, y1)."""
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    xs = [x for x, _ in town.positions.values()]
    ys = [y for _, y in town.positions.values()]
    return min(xs), min(ys), max(xs), max(ys)


class Screens:
    """Taps on the program's window, each waited for until the screen holds still on a new picture, which is
    saved into the shots folder as waypoints-<n>-<name>."""

    def __init__(self, window, shots, shown, prefix="waypoints"):
        self.window, self.shots, self.shown, self.prefix, self.count = window, shots, shown, prefix, 0

    def name(self, name):
        self.count += 1
        return f"{self.prefix}-{self.count:02d}-{name}"

    def tap(self, point, name, what):
        self.shown = e2e.tap_and_settle(self.window, point, self.shown, self.shots, self.name(name), what)
        return self.shown

    def typed(self, text, name):
        type_text(text)
        self.shown, _ = e2e.settled_rgb(self.shown)
        e2e.screenshot(self.shots, self.name(name))

    def answer_box(self, program, name, lines):
        """Saves the one-answer box on the screen, which must show lines lines of text, and closes it with its
        OK."""
        box = e2e.wait_for_box(program)
        e2e.screenshot(self.shots, self.name(name))
        shown = box_text_lines(box)
        e2e.check(shown == lines, f"the box shows {shown} lines of text, not {lines}")
        self.shown = box
        return self.tap(BOX_OK, f"{name}-answered", "the box's OK")

    def open_my_trips(self):
        """From the map through the main menu and the Route menu to My trips."""
        self.tap(e2e.MENU_BUTTON, "main-menu", "the menu button")
        self.tap(ROUTE_TILE, "route-menu", "the Route tile")
        return self.tap(MY_TRIPS_TILE, "my-trips", "the My trips tile")

    def open_waypoints(self):
        """From the map through the main menu and the Find menu to the waypoint list."""
        self.tap(e2e.MENU_BUTTON, "main-menu", "the menu button")
        self.tap(FIND_TILE, "find-menu", "the Find tile")
        return self.tap(WAYPOINTS_TILE, "waypoint-list", "the Waypoints tile")

    def export_gpx(self, name=None):
        """The list's Export as a GPX file: of the given name, typed into the Save File dialog, or of the name it
        proposes."""
        self.tap(LIST_EXPORT, "export", "the list's Export")
        self.tap(SAVE_FILE_TYPE, "export-types", "the Save File dialog's File type")
        self.tap(GPX_TYPE_ROW, "export-type-gpx", "the GPX row")
        self.tap(TITLE_RIGHT, "export-gpx-chosen", "the type list's Ok")
        if name is not None:
            self.tap(SAVE_FILE_NAME, "export-name", "the Save File dialog's File name")
            self.typed(name, "export-name-typed")
            self.tap(TITLE_RIGHT, "export-named", "the name entry's Ok")
        return self.tap(TITLE_RIGHT, "exported", "the Save File dialog's Ok")


def check_exported(path, stored):
    """The GPX file holds the stored waypoints, by name and position, as GPSBabel reads it."""
    read = gpx_waypoints(path)
    e2e.check(sorted(w["Name"] for w in read) == sorted(w.name for w in stored),
              f"{path} holds the waypoints {[w['Name'] for w in read]}, the store {[w.name for w in stored]}")
    for w in stored:
        got = next(r for r in read if r["Name"] == w.name)
        longitude, latitude = float(got["Longitude"]), float(got["Latitude"])
        e2e.check(abs(longitude - w.x / drive_route.UNITS_PER_DEGREE) <= POSITION_TOLERANCE and
                  abs(latitude - w.y / drive_route.UNITS_PER_DEGREE) <= POSITION_TOLERANCE,
                  f"{path} has {w.name} at {latitude} {longitude}, the store at "
                  f"{w.y / drive_route.UNITS_PER_DEGREE:.6f} {w.x / drive_route.UNITS_PER_DEGREE:.6f}")


def case_damaged_waypoints(executable, shots):
    """A damaged waypoint file: the message headless and in a box on the display; the waypoints before the damage
    are kept (the list's GPX export holds them) and the file stays as it was."""
    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    stored = write_damaged_waypoints(root)
    path = os.path.join(root, *WAYPOINTS_FILE)
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "waypoints-damaged", programs):
        headless = e2e.Program(executable, root, "damaged-headless", environment=e2e.HEADLESS)
        programs.append(headless)
        wait_for_said(headless, DAMAGED_MESSAGE)
        print(log.wait_for_stage(e2e.STAGE_READY, headless))
        e2e.stop_cleanly(headless, "the headless start")
        e2e.check(headless.stderr().count(DAMAGED_MESSAGE) == 1,
                  f"the headless start did not say the damage once:\n{e2e.tail(headless.stderr(), 40)}")

        log.mark()
        program = e2e.Program(executable, root, "damaged")
        programs.append(program)
        window = e2e.find_window(program)
        box = e2e.wait_for_box(program)
        screens = Screens(window, shots, box, "waypoints-damaged")
        e2e.screenshot(shots, screens.name("box"))
        e2e.check(box_text_lines(box) == 1, f"the box shows {box_text_lines(box)} lines of text, not the one message")
        e2e.click(window, BOX_OK)
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        screens.shown = e2e.wait_until_drawn(before=(box,), looks_right=e2e.shows_title_bar)
        e2e.screenshot(shots, screens.name("map"))
        screens.open_waypoints()
        screens.export_gpx(KEPT_NAME)
        kept = os.path.join(root, *WAYPOINT_FOLDER, KEPT_NAME)
        wait_for_file(kept, program)
        check_exported(kept, [StoredWaypoint(NO_ALTITUDE, x, y, NEW_WAYPOINT_TYPE, name, "")
                              for name, x, y in DAMAGED_FILE_WAYPOINTS[:2]])
        e2e.stop_cleanly(program, "the program")
    e2e.check(read_file(path) == stored, f"{path} changed, though nothing was stored over it")
    shutil.rmtree(root, ignore_errors=True)


def case_waypoint_round_trip(executable, shots, exports):
    """A waypoint saved at the cursor, renamed, exported as GPX, deleted and imported back; a cut GPX file imports
    nothing."""
    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    store = os.path.join(root, *WAYPOINTS_FILE)
    folder = os.path.join(root, *WAYPOINT_FOLDER)
    x0, y0, x1, y1 = town_bounds(exports)
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "waypoints", programs):
        program, window = e2e.start_on_map(executable, root, "waypoints", log, programs)
        e2e.check(read_waypoints(store) is None, f"{store} is there before a waypoint was made")
        screens = Screens(window, shots, e2e.screen_rgb())
        screens.tap(CURSOR_TAP, "cursor-card", "the tap on the street")
        screens.tap(SAVE_WP_BUTTON, "waypoint-dialog", "the card's Save WP")
        screens.tap(NAME_FIELD, "name-entry", "the Name field")
        screens.typed(WAYPOINT_NAME, "name-typed")
        screens.tap(TITLE_RIGHT, "renamed", "the name entry's Ok")
        # A "Notify prior" distance, without which the GPX file would not carry the type.
        screens.tap(NOTIFY_FIELD, "notify-entry", "the Notify prior field")
        screens.typed(str(NOTIFY_METRES), "notify-typed")
        screens.tap(TITLE_RIGHT, "notify-set", "the distance entry's Ok")
        screens.tap(TYPE_BUTTON, "type-page", "the type button")
        screens.tap(OUTDOORS_GROUP, "type-group-open", "the Outdoors group")
        screens.tap(CAMPGROUND_ROW, "type-chosen", "the Campground row")
        e2e.check(read_waypoints(store) is None, f"{store} was written before the dialog's Ok")
        screens.tap(TITLE_RIGHT, "saved", "the Waypoint dialog's Ok")
        made = wait_for_waypoints(store, program, lambda w: len(w) == 1, "one waypoint")[0]
        print(f"made {made}")
        e2e.check(made.name == WAYPOINT_NAME and made.type == CAMPGROUND_TYPE and made.proximity == NOTIFY_METRES,
                  f"the waypoint is stored as {made}, not {WAYPOINT_NAME!r} of type {CAMPGROUND_TYPE} with a "
                  f"{NOTIFY_METRES} m alarm")
        e2e.check(x0 <= made.x <= x1 and y0 <= made.y <= y1,
                  f"the waypoint at ({made.x}, {made.y}) lies outside the demo town ({x0}, {y0}, {x1}, {y1})")

        screens.open_waypoints()
        # The name the dialog proposes, with the extension of the type chosen.
        screens.export_gpx()
        exported = os.path.join(folder, EXPORT_NAME)
        wait_for_file(exported, program)
        check_exported(exported, [made])
        alarms = [w.get("Proximity") for w in gpx_waypoints(exported)]
        e2e.check(alarms == [str(NOTIFY_METRES)],
                  f"{exported} gives the waypoint the alarm {alarms}, not {NOTIFY_METRES}")
        shutil.copy(exported, os.path.join(shots, "waypoints-exported.gpx"))

        screens.tap(TITLE_RIGHT, "edit-mode", "the list's Edit")
        screens.tap(THIRD_ROW_MARK, "marked", "the waypoint's mark")
        screens.tap(THIRD_ROW_ACTION, "deleted", "the waypoint's Delete")
        wait_for_waypoints(store, program, lambda w: w == [], "no waypoint")
        screens.tap(TITLE_RIGHT, "edit-done", "the list's Done")

        screens.tap(LIST_IMPORT, "import", "the list's Import")
        screens.tap(OPEN_FILE_ROWS[0], "import-chosen", f"the row of {EXPORT_NAME}")
        # "1 waypoint(s) are imported."
        screens.answer_box(program, "imported", 1)
        back = wait_for_waypoints(store, program, lambda w: len(w) == 1, "the imported waypoint")[0]
        print(f"imported {back}")
        e2e.check(back.name == WAYPOINT_NAME and back.type == CAMPGROUND_TYPE and back.proximity == NOTIFY_METRES and
                  abs(back.x - made.x) <= units(POSITION_TOLERANCE) and
                  abs(back.y - made.y) <= units(POSITION_TOLERANCE),
                  f"the imported waypoint is {back}, the exported one {made}")

        # Cut inside the waypoint's name: the reader meets the end of the file within the waypoint.
        data = read_file(exported)
        cut = data.index(b"<name>") + len(b"<name>") + 3
        with open(os.path.join(folder, CUT_NAME), "wb") as out:
            out.write(data[:cut])
        before = read_file(store)
        screens.tap(LIST_IMPORT, "import-cut", "the list's Import")
        screens.tap(OPEN_FILE_ROWS[1], "import-cut-chosen", f"the row of {CUT_NAME}")
        # "The file format is not supported or the file is damaged:" and the file's path below.
        screens.answer_box(program, "import-cut-refused", 2)
        e2e.check(read_file(store) == before, f"the import of {CUT_NAME} changed {store}")
        e2e.stop_cleanly(program, "the program")
    e2e.check(read_file(store) == before, f"{store} changed when the program ended")
    shutil.rmtree(root, ignore_errors=True)


def case_waypoints(executable, shots, exports):
    case_damaged_waypoints(executable, shots)
    case_waypoint_round_trip(executable, shots, exports)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=["trips", "waypoints"], required=True)
    parser.add_argument("--exports", help="the folder the demo tool wrote the atlas and its exports to")
    parser.add_argument("--path-drive", help="trips: the path_drive_nmea tool")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    shots = os.path.abspath(options.shots)
    tools = (*e2e.TOOLS, "gpsbabel", "xmllint") + (("gpsfake", "gpsd") if options.case == "trips" else ())
    unready = e2e.setup_failure(executable, tools, demo_atlas=True)
    if unready is not None:
        return unready
    if not options.exports or (options.case == "trips" and not options.path_drive):
        return e2e.fail("the trips case needs --exports and --path-drive, the waypoints case --exports", 2)
    exports = os.path.abspath(options.exports)
    missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(exports, name))]
    if missing:
        return e2e.fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
    if options.case == "trips":
        run = lambda: case_trips(executable, shots, exports, os.path.abspath(options.path_drive))  # noqa: E731
    else:
        run = lambda: case_waypoints(executable, shots, exports)  # noqa: E731
    if os.environ.get(e2e.IN_DISPLAY) != "1":
        return e2e.rerun_on_display()
    return e2e.reported(run)


if __name__ == "__main__":
    sys.exit(main())
