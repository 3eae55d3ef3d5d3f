#!/usr/bin/env python3
"""The real executable, headless, with ORVALIS_GPS naming an NMEA log: scripts/run.sh replays the log through
gpsd, the program reads it from gpsd as the system's GPS, and on exit it has stored the last position
(GPSLastX/GPSLastY) near the log's last fix.

    orvalis_gps_e2e.py <orvalis executable>
"""

import json
import math
import os
import re
import shutil
import signal
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RUN_SCRIPT = os.path.join(REPO, "scripts", "run.sh")
REPLAY_LINE = re.compile(r"through gpsd on 127\.0\.0\.1:(\d+)")
# Position reports gpsd must have sent to a client of its own before the program is stopped: the program
# (which asks gpsd again every second) has read several by then.
REPORTS_SEEN = 25
UNITS_PER_DEGREE = 2 ** 31 / 360.0
METRES_PER_DEGREE = 111320.0
# The log's fixes lie within 60 m of the last one; the stored position must be closer than this to it.
NEAR_METRES = 150.0


def drive(path, start, count=20, step=0.00003):
    """A slow drive north-east, one RMC and one GGA a second; the last (longitude, latitude)."""
    points = [(start[0] + i * step, start[1] + i * step) for i in range(count)]
    e2e.nmea_fixes(path, points, knots=3.0)
    return points[-1]


def wait_for_port(program, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(program.stdout_path, encoding="utf-8", errors="replace") as source:
            match = REPLAY_LINE.search(source.read())
        if match:
            return int(match.group(1))
        e2e.check(program.running(), f"the run script ended early:\n{e2e.tail(program.stderr(), 30)}")
        time.sleep(0.05)
    raise e2e.Failure("the run script did not say where it replays the log")


def watch_reports(port, count, timeout):
    """Reads gpsd's position reports as a client of its own until count have come."""
    deadline = time.monotonic() + timeout
    seen = 0
    # The run script names the port before its gpsd listens on it.
    while True:
        try:
            connection = socket.create_connection(("127.0.0.1", port), timeout=timeout)
            break
        except ConnectionRefusedError:
            e2e.check(time.monotonic() < deadline, f"gpsd did not listen on port {port} in {timeout} s")
            time.sleep(0.05)
    with connection:
        connection.sendall(b'?WATCH={"enable":true,"json":true};\n')
        pending = b""
        while seen < count:
            e2e.check(time.monotonic() < deadline, f"gpsd sent {seen} position reports in {timeout} s")
            try:
                data = connection.recv(65536)
            except TimeoutError:
                raise e2e.Failure(f"gpsd sent {seen} position reports in {timeout} s and then nothing") from None
            e2e.check(data, "gpsd closed the connection")
            pending += data
            *lines, pending = pending.split(b"\n")
            for line in lines:
                try:
                    report = json.loads(line)
                except ValueError:
                    continue
                if report.get("class") == "TPV" and report.get("mode", 0) >= 2:
                    seen += 1


def as_degrees(stored):
    """A stored GPSLastX/GPSLastY (twice the map units, as a signed 32-bit number) in degrees."""
    units = (int(stored) & 0xFFFFFFFF) >> 1
    if units >= 2 ** 30:
        units -= 2 ** 31
    return units / UNITS_PER_DEGREE


def case_replay(executable):
    root = e2e.make_root(e2e.accepted_settings())
    log_path = os.path.join(root, "drive.nmea")
    last = drive(log_path, (13.3770, 52.5160))
    environment = {"ORVALIS_EXECUTABLE": executable, "ORVALIS_GPS": log_path, "SDL_VIDEODRIVER": None,
                   "DISPLAY": None, "WAYLAND_DISPLAY": None}
    program = e2e.Program(RUN_SCRIPT, root, "gps-replay", environment=environment, prefix=("bash",))
    try:
        log = e2e.Log(root)
        port = wait_for_port(program, e2e.STAGE_TIMEOUT)
        print(f"gpsd replays on port {port}")
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        watch_reports(port, REPORTS_SEEN, e2e.STAGE_TIMEOUT)
        e2e.stop_cleanly(program, "the run")
        e2e.check(e2e.stored_value(root, "GpsSource") == "2",
                  f"GpsSource is {e2e.stored_value(root, 'GpsSource')}, not the system's GPS (2)")
        x, y = e2e.stored_value(root, "GPSLastX"), e2e.stored_value(root, "GPSLastY")
        e2e.check(x is not None and y is not None, "no GPSLastX/GPSLastY stored")
        longitude, latitude = as_degrees(x), as_degrees(y)
        east = (longitude - last[0]) * METRES_PER_DEGREE * math.cos(math.radians(latitude))
        north = (latitude - last[1]) * METRES_PER_DEGREE
        distance = math.hypot(east, north)
        print(f"stored {longitude:.6f} {latitude:.6f}, {distance:.1f} m from the log's last fix")
        e2e.check(distance < NEAR_METRES, f"the stored position is {distance:.0f} m from the log's last fix")
    except e2e.Failure as failure:
        raise e2e.Failure(f"{failure}\n{e2e.tail(program.stderr(), 40)}") from None
    finally:
        # The script hands a termination on to the program and ends the replay.
        if program.running():
            program.process.send_signal(signal.SIGTERM)
            try:
                program.process.wait(timeout=e2e.EXIT_TIMEOUT)
            except Exception:  # noqa: BLE001 - stop() below ends it whatever went wrong
                pass
        program.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, case_replay, shots=False, needs_display=False, tools=("gpsfake", "gpsd")))
