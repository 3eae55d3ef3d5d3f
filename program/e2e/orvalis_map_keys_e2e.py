#!/usr/bin/env python3
"""The map's keys and its point dialog through the real executable on a virtual X display.

    orvalis_map_keys_e2e.py EXECUTABLE SHOTS_DIR --case arrows
    orvalis_map_keys_e2e.py EXECUTABLE SHOTS_DIR --case go-from-fix

arrows: on the top-down map of the demo town, Left (back to the weather page, which the program does not have)
leaves the map as it was, Right shows the tilted view and Left the top-down view again: one page a press, and the
program runs on until the window is closed.

go-from-fix: gpsd replays a slow drive through the demo town to the program; once the map follows the
fixes, "Go!" of a point's screen calculates the alternatives at once, without asking to turn the GPS off, the
route alternatives screen's "Go!" takes one, and the route starts at the replayed position.

The script starts itself again under xvfb-run as orvalis_e2e.py does and uses its helpers.
"""

import math
import os
import re
import shutil
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402
import orvalis_gps_e2e as gps_e2e  # noqa: E402

# The share of pixels that may differ between two pictures of the same view: the clock and the GPS state in the
# top row change on their own.
SAME_VIEW_DIFFERENCE = 0.05


def differing_share(before, after):
    """The share of pixels that differ between two 8-bit RGB screens."""
    pixels = len(before) // 3
    return sum(before[i:i + 3] != after[i:i + 3] for i in range(0, len(before), 3)) / pixels


def case_arrows(executable, shots):
    settings = e2e.accepted_settings()
    settings["MapView"] = 0
    data, root = e2e.fresh_data_folder(settings)
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "map-keys-arrows", programs):
        program, window = e2e.start_on_map(executable, root, "arrows", log, programs, environment=environment)
        top_down = e2e.screen_rgb()
        e2e.screenshot(shots, "map-keys-1-top-down")

        def press(key, what, previous):
            """The picture once it holds still on one other than previous, and whether it came."""
            e2e.press_key(window, key)
            picture, changed = e2e.settled_rgb(previous)
            e2e.screenshot(shots, f"map-keys-{what}")
            e2e.check(program.running(), f"{key} ended the program (code {program.process.returncode})\n"
                                         f"{e2e.tail(program.stderr(), 40)}")
            return picture, changed

        # No page to show: the picture holds still, and the wait for another runs out.
        after_left, _ = press("Left", "2-left", top_down)
        share = differing_share(top_down, after_left)
        e2e.check(share < SAME_VIEW_DIFFERENCE, f"Left changed {share:.1%} of the top-down map")

        # The tilted view takes a while on a loaded machine: a picture that settles with only the clock
        # changed is not yet what Right shows.
        e2e.press_key(window, "Right")
        deadline = time.monotonic() + e2e.MAP_STEP_TIMEOUT
        tilted, changed = e2e.settled_rgb(top_down)
        while changed and differing_share(top_down, tilted) < SAME_VIEW_DIFFERENCE and time.monotonic() < deadline:
            tilted, changed = e2e.settled_rgb(tilted, timeout=max(1.0, deadline - time.monotonic()))
        e2e.screenshot(shots, "map-keys-3-right")
        e2e.check(program.running(), f"Right ended the program (code {program.process.returncode})\n"
                                     f"{e2e.tail(program.stderr(), 40)}")
        e2e.check(changed, "Right did not change the picture")
        share = differing_share(top_down, tilted)
        e2e.check(share >= SAME_VIEW_DIFFERENCE, f"Right changed only {share:.1%} of the top-down map")
        e2e.check(e2e.shows_title_bar(e2e.screen_pixels()), "Right left the map: no row of map buttons")

        # Drawing the top-down map again takes a while on a loaded machine too: a part-drawn picture can hold
        # still before the whole one comes.
        back, changed = press("Left", "4-left-again", tilted)
        deadline = time.monotonic() + e2e.MAP_STEP_TIMEOUT
        while differing_share(top_down, back) >= SAME_VIEW_DIFFERENCE and time.monotonic() < deadline:
            back, _ = e2e.settled_rgb(back, timeout=max(1.0, deadline - time.monotonic()))
        e2e.screenshot(shots, "map-keys-4-left-again")
        share = differing_share(top_down, back)
        e2e.check(share < SAME_VIEW_DIFFERENCE,
                  f"Left after Right is not the top-down map again ({share:.1%} of it differs): one press stepped "
                  f"more than one page")

        e2e.close_cleanly(program, window, "the program")
    shutil.rmtree(data, ignore_errors=True)


# The drive the replay loops over: from the demo town's centre north-east, slowly, in degrees.
DRIVE_START = (e2e.DEMO_ROUTE_FROM[0] / gps_e2e.UNITS_PER_DEGREE, e2e.DEMO_ROUTE_FROM[1] / gps_e2e.UNITS_PER_DEGREE)
# The replay's pause after each sentence: the log's 20 fixes take 20 s, over and over.
REPLAY_DELAY = 0.5
# Position reports gpsd must have sent to a client of its own before the map is looked at.
REPORTS_BEFORE_GO = 3
# The route's start must lie this close to one of the replayed fixes.
NEAR_FIX_METRES = 150.0


def stored_route_start(path):
    """The start point of a route store, in map units."""
    data = e2e.read_bytes(path)
    e2e.check(data[:4] == b"CRC2" and struct.unpack("<I", data[-4:])[0] == zlib.crc32(data[:-4]),
              f"{path} is no intact route store")
    payload = data[4:-4]
    e2e.check(len(payload) > e2e.ROUTE_STORE_HEADER_BYTES + 4 + 13, f"{path} holds no route points")
    at = e2e.ROUTE_STORE_HEADER_BYTES + 4
    e2e.check(payload[at] == e2e.ROUTE_STORE_START_TAG, f"{path} does not begin with a start point")
    x, y = struct.unpack("<II", payload[at + 1:at + 9])
    return (x >> 1), (y >> 1)


def case_go_from_fix(executable, shots):
    data, root = e2e.fresh_data_folder(e2e.tapping_settings())
    print(f"data folder {data}")
    log_path = os.path.join(data, "drive.nmea")
    gps_e2e.drive(log_path, DRIVE_START)
    fixes = []
    with open(log_path, encoding="ascii") as source:
        for line in source:
            fields = line.split(",")
            if fields[0] == "$GPRMC":
                latitude = int(fields[3][:2]) + float(fields[3][2:]) / 60
                longitude = int(fields[5][:3]) + float(fields[5][3:]) / 60
                fixes.append((longitude, latitude))
    port = e2e.free_port()
    # Nothing listens on the port until the replay starts; the program keeps asking.
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data, "ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"}
    log = e2e.Log(root)
    programs = []
    replay = None
    try:
        with e2e.running(shots, "map-keys-go-from-fix", programs):
            program, window = e2e.start_on_map(executable, root, "go", log, programs, environment=environment)
            before_fix = e2e.screen_rgb()
            e2e.screenshot(shots, "go-from-fix-1-map")
            replay = e2e.start_replay(data, log_path, REPLAY_DELAY, port)
            gps_e2e.watch_reports(port, REPORTS_BEFORE_GO, 60)
            # The map follows the first fix the program reads: the vehicle comes into the middle.  It then moves
            # with every fix, so the screen need not hold still (on a loaded machine it never did for a minute).
            following, moved = e2e.changed_rgb(before_fix, timeout=e2e.STAGE_TIMEOUT)
            e2e.screenshot(shots, "go-from-fix-2-following")
            e2e.check(moved, "the map did not change after the fixes came: the program has no position")

            def step(point, before, looked_at, name, what):
                """Clicks at point and waits until the screen changed near looked_at (the map keeps moving with
                the fixes, so the screen as a whole never holds still)."""
                e2e.click(window, point)
                deadline = time.monotonic() + e2e.MAP_STEP_TIMEOUT * 3
                while True:
                    after = e2e.screen_rgb()
                    if e2e.changed_near(before, after, looked_at):
                        break
                    e2e.check(time.monotonic() < deadline, f"the screen did not change after {what}")
                    time.sleep(0.3)
                e2e.screenshot(shots, name)
                return after

            card = step(e2e.CURSOR_TAP, following, e2e.CURSOR_BUTTON, "go-from-fix-3-card", "the tap on the map")
            dialog = step(e2e.CURSOR_BUTTON, card, e2e.GO_BUTTON, "go-from-fix-4-point-dialog",
                          "the Cursor button")
            log.mark()
            e2e.click(window, e2e.GO_BUTTON)
            # The demo town's routes come with alternatives: the planner
            # calculates them and the route alternatives screen offers them.
            e2e.take_alternative(window, log, program, shots, "go-from-fix-5-alternatives",
                                 timeout=e2e.MAP_STEP_TIMEOUT * 3)
            taken = re.search(e2e.PLANNER_TAKEN, log.text())
            e2e.check(taken is not None and int(taken.group(2)) >= 2,
                      f"the planner found no alternative: {taken.group(0) if taken else 'nothing taken'}")
            installed = log.wait_for(e2e.ONE_TARGET_ROUTE.pattern, program, timeout=e2e.MAP_STEP_TIMEOUT * 3)
            print(installed)
            e2e.screenshot(shots, "go-from-fix-6-route")

            e2e.stop_cleanly(program, "the program")
    finally:
        e2e.end_replay(replay)
    x, y = stored_route_start(os.path.join(root, *e2e.ROUTE_STORE))
    longitude, latitude = x / gps_e2e.UNITS_PER_DEGREE, y / gps_e2e.UNITS_PER_DEGREE
    nearest = min(math.hypot((longitude - lon) * gps_e2e.METRES_PER_DEGREE * math.cos(math.radians(lat)),
                             (latitude - lat) * gps_e2e.METRES_PER_DEGREE) for lon, lat in fixes)
    print(f"the route starts at {longitude:.6f} {latitude:.6f}, {nearest:.0f} m from the nearest replayed fix")
    e2e.check(nearest < NEAR_FIX_METRES, f"the route starts {nearest:.0f} m from the replayed drive, not at the "
                                         f"GPS position")
    shutil.rmtree(data, ignore_errors=True)


CASES = {"arrows": case_arrows, "go-from-fix": case_go_from_fix}


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, CASES, tools=("gpsfake",)))
