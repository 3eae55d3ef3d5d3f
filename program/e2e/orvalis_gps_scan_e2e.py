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

import argparse
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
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


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def search_environment(ports):
    return {"ORVALIS_COM_PORTS": ports, "ORVALIS_GPSD": f"127.0.0.1:{free_port()}", "ORVALIS_GPS": None}


def case_headless_first_start(executable):
    root = e2e.make_root(unchosen_settings())
    print(f"device root {root}")
    environment = {"SDL_VIDEODRIVER": "offscreen", "DISPLAY": None, "WAYLAND_DISPLAY": None,
                   **search_environment(os.path.join(root, "no-such-port"))}
    log = e2e.Log(root)
    first = e2e.Program(executable, root, "first", environment=environment)
    try:
        print(log.wait_for(SEARCH_STARTED, first))
        print(log.wait_for(SEARCH_ENDED, first))
        print(log.wait_for_stage(e2e.STAGE_READY, first))
        e2e.check(TOLD in first.stderr(), f"the terminal was not told the outcome:\n{e2e.tail(first.stderr(), 20)}")
        first.process.send_signal(signal.SIGTERM)
        code = first.wait_exit(e2e.EXIT_TIMEOUT)
        e2e.check(code == 0, f"SIGTERM ended the first start with code {code}\n{e2e.tail(first.stderr(), 40)}")
        first.check_no_leak()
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
        second.process.send_signal(signal.SIGTERM)
        code = second.wait_exit(e2e.EXIT_TIMEOUT)
        e2e.check(code == 0, f"SIGTERM ended the second start with code {code}\n{e2e.tail(second.stderr(), 40)}")
        second.check_no_leak()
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
            program.process.send_signal(signal.SIGTERM)
            code = program.wait_exit(e2e.EXIT_TIMEOUT)
            e2e.check(code == 0, f"SIGTERM ended the program with code {code}\n{e2e.tail(program.stderr(), 40)}")
            program.check_no_leak()
    finally:
        for program in programs:
            program.stop()
        os.close(master)
        os.close(slave)
    shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", required=True, choices=["headless-first-start", "scan-cancelled"])
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    if not os.access(executable, os.X_OK):
        print(f"FAIL: no executable {executable}", file=sys.stderr)
        return 1
    if options.case == "scan-cancelled":
        missing = [tool for tool in e2e.TOOLS if shutil.which(tool) is None]
        if missing:
            print(f"FAIL: {', '.join(missing)} missing: run scripts/setup.sh", file=sys.stderr)
            return 1
        if os.environ.get(e2e.IN_DISPLAY) != "1":
            env = dict(os.environ, **{e2e.IN_DISPLAY: "1"})
            command = ["xvfb-run", "-a", "-s", f"-screen 0 {e2e.SCREEN} -noreset", sys.executable,
                       os.path.abspath(__file__), *sys.argv[1:]]
            return subprocess.run(command, env=env).returncode
    try:
        if options.case == "headless-first-start":
            case_headless_first_start(executable)
        else:
            case_scan_cancelled(executable, os.path.abspath(options.shots))
    except e2e.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
