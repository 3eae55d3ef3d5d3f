#!/usr/bin/env python3
"""The first start's search for GPS sources, through the real executable.

    orvalis_gps_scan_e2e.py EXECUTABLE SHOTS_DIR --case headless-first-start
    orvalis_gps_scan_e2e.py EXECUTABLE SHOTS_DIR --case scan-cancelled

headless-first-start: a first start with no GPS source chosen and no display
(SDL's offscreen driver, as scripts/run.sh runs it then) searches, tells the
terminal what it found, answers the outcome itself and becomes ready; the
next start does not search again.

scan-cancelled: on a virtual X display, the same first start searches a
serial port that opens and never says a word (a pseudo terminal nobody
writes to), which keeps the search busy for minutes; a tap on the dialog's
Cancel while it searches ends it and the start-up goes on.

Both keep the search off the machine's own ports and gpsd: the serial ports
are only the ones the case names (ORVALIS_COM_PORTS), and gpsd is asked for
at a port nobody listens on.
"""

import os
import pty
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

SEARCH_STARTED = r"gps: searching for GPS sources \(automatic\)"
SEARCH_LEFT = r"gps: the search for GPS sources was left while it ran"
SEARCH_ENDED = r"gps: the search for GPS sources ended: "
TOLD = "orvalis: GPS autodetection: GPS was not found! Please try again."
# The dialog's left button (Cancel in the first start's search) in the title
# bar of an 800x480 screen with the default skin.
CANCEL_BUTTON = (38, 17)
DEMO_TRACK = "3"


def unchosen_settings():
    """English, no safety warning, the agreement accepted and no GPS source chosen."""
    settings = e2e.first_start_settings()
    settings["ShowLicense"] = 0
    del settings["GpsSource"]
    return settings


def search_environment(ports):
    return {"ORVALIS_COM_PORTS": ports, "ORVALIS_GPSD": f"127.0.0.1:{e2e.free_port()}", "ORVALIS_GPS": None}


def case_headless_first_start(executable):
    root = e2e.make_root(unchosen_settings())
    print(f"device root {root}")
    environment = {**e2e.HEADLESS, **search_environment(os.path.join(root, "no-such-port"))}
    log = e2e.Log(root)
    first = e2e.Program(executable, root, "first", environment=environment)
    try:
        print(log.wait_for(SEARCH_STARTED, first))
        print(log.wait_for(SEARCH_ENDED, first))
        print(log.wait_for_stage(e2e.STAGE_READY, first))
        e2e.check(TOLD in first.stderr(), f"the terminal was not told the outcome:\n{e2e.tail(first.stderr(), 20)}")
        e2e.stop_cleanly(first, "the first start")
        # Left as the dialog's left button leaves it: the sources that are
        # always there are stored, and the first of them is chosen.
        e2e.check(e2e.stored_value(root, "GpsSource") == DEMO_TRACK,
                  f"GpsSource is {e2e.stored_value(root, 'GpsSource')!r} after the first start")
    finally:
        first.stop()

    log.mark()
    second = e2e.Program(executable, root, "second", environment=environment)
    try:
        print(log.wait_for_stage(e2e.STAGE_READY, second))
        e2e.check(not re.search(SEARCH_STARTED, log.text()), "the second start searched again")
        e2e.stop_cleanly(second, "the second start")
    finally:
        second.stop()
    shutil.rmtree(root, ignore_errors=True)


def case_scan_cancelled(executable, shots):
    root = e2e.make_root(unchosen_settings())
    print(f"device root {root}")
    # The port opens and stays silent for as long as the master is held.
    master, slave = pty.openpty()
    silent_port = os.ttyname(slave)
    programs = []
    log = e2e.Log(root)
    try:
        with e2e.running(shots, "scan-cancelled", programs):
            program = e2e.Program(executable, root, "scan", environment=search_environment(silent_port))
            programs.append(program)
            window = e2e.find_window(program)
            print(log.wait_for(SEARCH_STARTED, program))
            e2e.wait_until_drawn(looks_right=e2e.shows_title_bar)
            e2e.screenshot(shots, "scan-1-searching")
            e2e.check(not re.search(SEARCH_ENDED, log.text()), "the search of a silent port ended by itself")
            tapped = time.monotonic()
            e2e.click(window, CANCEL_BUTTON)
            print(log.wait_for(SEARCH_LEFT, program))
            print(log.wait_for_stage(e2e.STAGE_READY, program))
            print(f"ready {time.monotonic() - tapped:.1f} s after the tap")
            e2e.check(not re.search(SEARCH_ENDED, log.text()), "the search ran to its end after the tap")
            e2e.wait_until_drawn(before=(e2e.screen_pixels(),))
            e2e.screenshot(shots, "scan-2-after-cancel")
            e2e.stop_cleanly(program, "the program")
    finally:
        for program in programs:
            program.stop()
        os.close(master)
        os.close(slave)
    shutil.rmtree(root, ignore_errors=True)


CASES = {"headless-first-start": lambda executable, shots: case_headless_first_start(executable),
         "scan-cancelled": case_scan_cancelled}


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, CASES, needs_display={"scan-cancelled"}))
