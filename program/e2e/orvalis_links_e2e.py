#!/usr/bin/env python3
"""Links from the desktop reach the program, headless (SDL's offscreen driver):

    orvalis_links_e2e.py EXECUTABLE

A "geo:" link on the command line of the first start (as the desktop starts the program for one, through
its desktop entry) opens the map point dialog at that point once the program is ready; a second start with
another "geo:" link hands it over to the running instance and ends, and the running one shows that point.

A start on the user's own data folder (XDG_DATA_HOME, no ORVALIS_ROOT) writes the program's desktop entry
there, and the desktop's own link handling (xdg-mime) then names the program for "geo:" links.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# The instance message of a handed link.
LINK_COMMAND = 70
# Two points of the demo town (latitude, longitude).
FIRST_POINT = (50.1135, 8.7210)
SECOND_POINT = (50.1100, 8.7150)


def units(degrees):
    """Map units as the program converts degrees (2^31 / 360 a degree, halves up)."""
    return int(degrees * 5965232.355555556 + 0.5)


def shown_point(latitude, longitude):
    return rf"showing the map point {units(longitude)},{units(latitude)}$"


def geo_link(point):
    return f"geo:{point[0]},{point[1]}"


def run(executable):
    root = e2e.make_root(e2e.accepted_settings())
    print(f"device root {root}")
    log = e2e.Log(root)
    programs = []
    try:
        first = e2e.Program(executable, root, "first", [geo_link(FIRST_POINT)], environment=e2e.HEADLESS)
        programs.append(first)
        print(log.wait_for_stage(e2e.STAGE_READY, first))
        print(log.wait_for(shown_point(*FIRST_POINT), first))

        log.mark()
        second = e2e.Program(executable, root, "second", [geo_link(SECOND_POINT)], environment=e2e.HEADLESS)
        programs.append(second)
        code = second.wait_exit(e2e.STAGE_TIMEOUT)
        e2e.check(code == 0, f"the second start ended with code {code}\n{e2e.tail(second.stderr(), 40)}")
        second.check_no_leak()
        print(log.wait_for(rf"instance message {LINK_COMMAND} ", first))
        print(log.wait_for(shown_point(*SECOND_POINT), first))
        e2e.check(first.running(), "the running instance ended after the handed link")
    finally:
        for program in programs:
            program.stop()


def desktop_handler(data):
    """What xdg-mime names as the handler of "geo:" links for a user whose data folder is data."""
    env = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=os.path.join(data, "config"), HOME=data,
               XDG_CURRENT_DESKTOP="")
    result = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/geo"], env=env,
                            capture_output=True, text=True, timeout=60)
    return result.stdout.strip()


def run_desktop_entry(executable):
    data, root = e2e.fresh_data_folder(e2e.accepted_settings())
    print(f"data folder {data}")
    log = e2e.Log(root)
    environment = dict(e2e.HEADLESS, ORVALIS_ROOT=None, XDG_DATA_HOME=data, HOME=data)
    program = e2e.Program(executable, root, "desktop", [], environment=environment)
    try:
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        entry = os.path.join(data, "applications", "orvalis.desktop")
        with open(entry, encoding="utf-8") as source:
            text = source.read()
        e2e.check(f"Exec={executable} %u\n" in text, f"the entry does not start {executable}:\n{text}")
        e2e.check("x-scheme-handler/geo;" in text, f"the entry names no geo links:\n{text}")
        if shutil.which("xdg-mime") is None:
            print("no xdg-mime: the desktop's answer is not asked")
            return
        # The desktop's list of handlers is made beside the entry by a tool
        # the program starts and does not wait for.
        deadline = time.monotonic() + e2e.STAGE_TIMEOUT
        while desktop_handler(data) != "orvalis.desktop":
            e2e.check(time.monotonic() < deadline,
                      f"xdg-mime names {desktop_handler(data)!r} for geo: links, not orvalis.desktop")
            time.sleep(0.2)
        print("xdg-mime: geo links open with orvalis.desktop")
    finally:
        program.stop()


def run_both(executable):
    run(executable)
    run_desktop_entry(executable)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, run_both, shots=False, needs_display=False))
