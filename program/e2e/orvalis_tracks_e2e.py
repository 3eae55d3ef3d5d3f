#!/usr/bin/env python3
"""Trips and waypoints of the real executable on a virtual X display.

    orvalis_tracks_e2e.py EXECUTABLE SHOTS_DIR --case trips --exports DIR --path-drive TOOL
    orvalis_tracks_e2e.py EXECUTABLE SHOTS_DIR --case waypoints

trips: gpsd replays a drive across the demo town (the trajectory simulator's NMEA log along a route worked out
from the demo tool's edge lists, --exports and --path-drive) that waits at its start and parks for more than five
minutes of fix time at its end.  The program's trip recorder, fed through gpsd, makes a trip of it: "Trips.bin"
in the data folder holds one trip that starts at the last fix before the vehicle pulled away and finishes at a
replayed fix just before it parked, more than 500 m long, and its position stream holds the replayed fixes from
the start to the finish, one for one.

waypoints: a "DataWpts.02.bin" whose third record has a type no waypoint has: the start shows "File ... (with
waypoints) is damaged." (on standard error headless, in a box on the display, which its OK closes), the program
goes on and the file stays as it was.

Each stage is waited for as the program logs, writes or draws it and saved into SHOTS_DIR as <case>-<n>-...
"""

import argparse
import calendar
import os
import re
import shutil
import struct
import subprocess
import sys
import time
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

# Positions of the stream are kept to 32 map units (2^31 to a turn); a stored coordinate lies within one such
# step and the float the fix carries of the replayed one.
STREAM_STEP_DEGREES = 32 / drive_route.UNITS_PER_DEGREE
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


def find_file(root, name):
    """The paths of the files called name under root."""
    return [os.path.join(folder, name) for folder, _, names in os.walk(root) if name in names]


def gpx_track_points(path):
    """The track points of a GPX file as GPSBabel reads them: (seconds since 1970, longitude, latitude) each.  The
    file must be well-formed XML (xmllint)."""
    result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True, timeout=e2e.TOOL_TIMEOUT)
    e2e.check(result.returncode == 0, f"{path} is not well-formed:\n{result.stderr}")
    result = subprocess.run(["gpsbabel", "-t", "-i", "gpx", "-f", path, "-o", "unicsv,utc=0", "-F", "-"],
                            capture_output=True, text=True, timeout=e2e.TOOL_TIMEOUT, env=dict(os.environ, TZ="UTC"))
    e2e.check(result.returncode == 0, f"gpsbabel cannot read {path}: {result.stderr.strip()}")
    lines = result.stdout.splitlines()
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
            program, _ = e2e.start_on_map(executable, root, "trips", log, programs,
                                          environment={"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"})
            e2e.check(read_trips(trips_path) in (None, []), f"{trips_path} holds trips before the drive")
            e2e.screenshot(shots, "trips-1-map")
            began = time.monotonic()
            replay = e2e.start_replay(root, log_path, TRIP_SENTENCE_DELAY, port, once=True)
            trips = wait_for_trip(trips_path, program, replay,
                                  sentences * TRIP_SENTENCE_DELAY + e2e.DRIVE_LATE_SECONDS)
            print(f"the trip was stored {time.monotonic() - began:.1f} s after the replay began")
            e2e.screenshot(shots, "trips-2-recorded")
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
BOX_FACE = (150, 265)


def wait_for_box(program, timeout=e2e.STAGE_TIMEOUT):
    """The screen once it holds still with a one-answer box on it."""
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        pixels, settled = e2e.settled_rgb(previous)
        r, g, b = e2e.pixel_at(pixels, BOX_FACE)
        if settled and b > r + 60 and b > 120:
            return pixels
        e2e.check(program.running(), f"{program.name} ended before the box:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"no box within {timeout} s")
        previous = pixels


def wait_for_said(program, text, timeout=e2e.STAGE_TIMEOUT):
    """Waits until standard error holds text (a headless message box)."""
    deadline = time.monotonic() + timeout
    while text not in program.stderr():
        e2e.check(program.running(), f"{program.name} ended before saying {text!r}:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline,
                  f"{program.name} did not say {text!r} within {timeout} s:\n{e2e.tail(program.stderr(), 40)}")
        time.sleep(0.05)


def case_damaged_waypoints(executable, shots):
    """A damaged waypoint file: the message headless and in a box on the display; the file is kept as it was."""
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
        box = wait_for_box(program)
        e2e.screenshot(shots, "waypoints-1-damaged-file")
        e2e.click(window, BOX_OK)
        e2e.check(e2e.settled_rgb(box)[1], "the box did not go on its OK")
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        e2e.wait_until_drawn(before=(box,), looks_right=e2e.shows_title_bar)
        e2e.screenshot(shots, "waypoints-2-after-damage")
        e2e.stop_cleanly(program, "the program")
    e2e.check(read_file(path) == stored, f"{path} changed, though nothing was stored over it")
    shutil.rmtree(root, ignore_errors=True)


def case_waypoints(executable, shots):
    case_damaged_waypoints(executable, shots)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=["trips", "waypoints"], required=True)
    parser.add_argument("--exports", help="trips: the folder the demo tool wrote the atlas and its exports to")
    parser.add_argument("--path-drive", help="trips: the path_drive_nmea tool")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    shots = os.path.abspath(options.shots)
    if options.case == "trips":
        unready = e2e.setup_failure(executable, (*e2e.TOOLS, "gpsfake", "gpsd", "gpsbabel"), demo_atlas=True)
        if unready is not None:
            return unready
        if not options.exports or not options.path_drive:
            return e2e.fail("the trips case needs --exports and --path-drive", 2)
        exports = os.path.abspath(options.exports)
        missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(exports, name))]
        if missing:
            return e2e.fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
        run = lambda: case_trips(executable, shots, exports, os.path.abspath(options.path_drive))  # noqa: E731
    else:
        unready = e2e.setup_failure(executable, e2e.TOOLS, demo_atlas=True)
        if unready is not None:
            return unready
        run = lambda: case_waypoints(executable, shots)  # noqa: E731
    if os.environ.get(e2e.IN_DISPLAY) != "1":
        return e2e.rerun_on_display()
    return e2e.reported(run)


if __name__ == "__main__":
    sys.exit(main())
