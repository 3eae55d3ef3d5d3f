#!/usr/bin/env python3
"""The POI filter of the real executable, played by a user on a virtual X display.

    orvalis_poi_filter_e2e.py EXECUTABLE SHOTS_DIR --case poi-filter

poi-filter: a fresh root with the demo atlas; main menu, Settings, "POI filter" opens the group list; a tap on
the "Auto" row switches the whole group off, and the list's Map button goes back to the map, which is drawn anew
without the filling stations' icons.  When the program ends, FilterPOI_Enabled holds the group's positions off
and no other.  A damaged search history ("History.08.bin" whose check sum fails) lies in the content root from
the start: the program starts over it, and the file is never written over (the history keeps a damaged file,
moving it to "History.08.bad" before it saves a new one).

Each stage is waited for as drawn (the screen holds still on a new picture) and saved into SHOTS_DIR as
poi-filter-<n>-...
"""

import os
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin (the map's menu button is orvalis_e2e.py's): the main menu's
# Settings tile; the Settings menu's "POI filter" tile (its fourth); the body of the list's second row ("Auto",
# under "All types") and its state box; the list's Map button.
SETTINGS_ITEM = (135, 365)
POI_FILTER_ITEM = (600, 200)
AUTO_ROW = (400, 108)
AUTO_STATE = (706, 108)
MAP_BUTTON = (772, 18)
# The middle of a title caption, which names each page.
CAPTION = (400, 18)
# The demo town's filling stations as the first view of the map shows them.
FILLING_STATIONS = ((362, 117), (457, 116), (465, 142))
# "Auto" holds the first eleven positions of the filter list: the blocks of its rows 3 to 18.
AUTO_POSITIONS = range(0, 11)
# The search history in the content root, and where a damaged one is moved before a new one is saved.
HISTORY_FILE = ("OrvalisContent", "History.08.bin")
HISTORY_ASIDE = ("OrvalisContent", "History.08.bad")
# A history file as version 8 begins it ("CRC2", the version, one history entry), cut off inside that entry and
# closed by a check sum that fits none of it.
DAMAGED_HISTORY = b"CRC2" + struct.pack("<III", 8, 1, 0) + b"\x01\x00\x00\xff" + b"\x5a" * 9 + b"\xde\xad\xbe\xef"


def history_kept(root):
    """Whether the damaged history's bytes are still on disk, in its own place or set aside, and nothing else
    took its place while the program ran."""
    for parts in (HISTORY_FILE, HISTORY_ASIDE):
        path = os.path.join(root, *parts)
        if os.path.exists(path):
            with open(path, "rb") as source:
                if source.read() == DAMAGED_HISTORY:
                    return True
    return False


def stored_items(root, key):
    """The items of a list setting as the settings file keeps them, one line each: {position: value}."""
    with open(e2e.settings_file(root), encoding="utf-8", errors="replace") as source:
        text = source.read()
    pattern = r"^" + re.escape(key) + r"\s*=\s*\[(\d+)\]\s*(.*?)\s*$"
    return {int(position): value for position, value in re.findall(pattern, text, re.MULTILINE)}


def case_poi_filter(executable, shots):
    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    os.makedirs(os.path.join(root, HISTORY_FILE[0]), exist_ok=True)
    with open(os.path.join(root, *HISTORY_FILE), "wb") as out:
        out.write(DAMAGED_HISTORY)
    log = e2e.Log(root)
    programs = []

    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, f"poi-filter-{name}", what)

    with e2e.running(shots, "poi-filter", programs):
        program, window = e2e.start_on_map(executable, root, "poi-filter", log, programs)
        shown, _ = e2e.settled_rgb(None)
        e2e.screenshot(shots, "poi-filter-1-map")
        main_menu = step(e2e.MENU_BUTTON, shown, "2-main-menu", "the menu button")
        settings_menu = step(SETTINGS_ITEM, main_menu, "3-settings", "the Settings tile")
        groups = step(POI_FILTER_ITEM, settings_menu, "4-groups", "the POI filter tile")
        e2e.check(e2e.changed_near(settings_menu, groups, CAPTION), "the POI filter tile opened no list")
        switched = step(AUTO_ROW, groups, "5-auto-off", "the Auto row")
        e2e.check(e2e.changed_near(groups, switched, AUTO_STATE), "the Auto row kept its state")
        back = step(MAP_BUTTON, switched, "6-map-without-auto", "the list's Map button")
        e2e.check(not e2e.changed_near(shown, back, e2e.MENU_BUTTON), "the Map button did not go back to the map")
        for station in FILLING_STATIONS:
            e2e.check(e2e.changed_near(shown, back, station, radius=6),
                      f"the map still shows the filling station at {station}")
        e2e.stop_cleanly(program, "the program")

    e2e.check(history_kept(root), "the damaged search history was written over or removed")

    stored = stored_items(root, "FilterPOI_Enabled")
    off = sorted(position for position, value in stored.items() if value == "0")
    e2e.check(off == list(AUTO_POSITIONS),
              f"FilterPOI_Enabled holds positions {off} off, not the Auto group's {list(AUTO_POSITIONS)}: {stored}")
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, {"poi-filter": case_poi_filter}, demo_atlas=True))
