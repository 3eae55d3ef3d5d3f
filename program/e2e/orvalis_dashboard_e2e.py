#!/usr/bin/env python3
"""The dashboard page on a virtual X display while gpsd replays a drive, played by a user.

    orvalis_dashboard_e2e.py EXECUTABLE SHOTS_DIR

The program starts with gpsd's address but no gpsd behind it yet, and the Settings menu's Dashboard tile opens the
small dashboard, whose cells show no values; then the replay of a drive at 36 km/h begins, and the speed and
odometer cells fill in.  A tap on the first cell, "Select gauge" and the field chooser's category and field put
the trip odometer in that cell; the About dialog shows the version.  The replay ends, the program is ended, and
the settings hold the counted distance and trip times and the cell's new key.  A second start shows the trip
odometer in the first cell again, just as it was left; "Reset all gauges" asks first and, after "Yes", the trip
counters are back to zero while the lifetime odometer keeps its distance.  Each stage is waited for as drawn or
logged and saved into SHOTS_DIR.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin (the map's menu button and the main menu's Settings tile are
# orvalis_e2e.py's): the Settings menu's Next tile and, on its second page, the Dashboard and About tiles; the
# title bar's right button (Map).
NEXT_ITEM = (600, 420)
DASHBOARD_ITEM = (600, 90)
ABOUT_ITEM = (600, 200)
RIGHT_TITLE_BUTTON = e2e.TITLE_RIGHT_BUTTON

# The small dashboard (two columns of three rows on this screen) and its cells as (x0, y0, x1, y1), in the order
# of the Gauges setting: the five-minute average speed, the maximum speed, the moving average, the odometer...
CELLS = ((6, 38, 397, 181), (403, 38, 794, 181), (6, 187, 397, 329), (403, 187, 794, 329),
         (6, 335, 397, 476), (403, 335, 794, 476))
FIRST_CELL, MAX_SPEED_CELL, ODOMETER_CELL = 0, 1, 3

# The gauge menu a tap on a cell opens, a column of entries: its "Select gauge" and "Reset all gauges"; the reset
# question's "Yes", where its text is written (in the skin's "SmallFont"), and the other question the menu asks.
SELECT_GAUGE_ITEM = (400, 124)
RESET_ALL_ITEM = (400, 228)
QUESTION_YES = (250, 265)
QUESTION_TEXT = (106, 217, 694, 235)
QUESTION_FONT_PIXELS = 12
RESET_QUESTION = "Do you really want to reset all dashboard fields?"
DEFAULTS_QUESTION = "Do you really want to revert to default fields?"
# The field chooser: its first category, "Trip computer 1", which holds the trip odometer, and the trip odometer's
# row, the third, in that category's list.
TRIP_CATEGORY_ROW = (380, 56)
TRIP_ODOMETER_ROW = (380, 136)
CHOSEN_KEY = "tripodometer"

# The About dialog's version row: where its value is written, in the skin's "Font" at 14 pixels, and the line it
# shows for the version the program writes into the start header of its log.
ABOUT_VERSION_VALUE = (9, 121, 791, 141)
VALUE_FONT_PIXELS = 14
LOG_VERSION = re.compile(r"^Date: .*; Version: ([^;]+);", re.MULTILINE)
VERSION_LINE = "%s for auto navigators"
# Texts on the screen are read against the same texts written by ImageMagick in the skin's font (Font.ttf of the
# package): their dark pixels differ only at the edges of the glyphs, at most in this share of them (more at small
# sizes), while one other letter or digit makes several times that difference.
SKIN_FONT = "Font.ttf"
INK_LEVEL = 128
TEXT_MISMATCH = {VALUE_FONT_PIXELS: 0.08, QUESTION_FONT_PIXELS: 0.15}

# The drive: due north from inside the demo town at 36 km/h, a fix a second of GPS time; gpsd replays a sentence
# every DRIVE_SENTENCE_DELAY seconds (two a fix), so the program counts five seconds of driving every second.  The
# log is long enough for the first start on a slow machine; the case ends the replay itself.
DRIVE_KMH = 36.0
DRIVE_FIXES = 3000
DRIVE_SENTENCE_DELAY = 0.1
DRIVE_START = (e2e.MARKER_POINT[0] / e2e.drive_route.UNITS_PER_DEGREE,
               e2e.MARKER_POINT[1] / e2e.drive_route.UNITS_PER_DEGREE)
METRES_PER_DEGREE = 111320.0
# The odometer must have counted this many metres before the first start ends (about ten seconds of replay).
COUNTED_METRES = 200

# How long a cell may take to show the replay's first values; each wait ends as soon as they show.
VALUES_TIMEOUT = e2e.STAGE_TIMEOUT

# The trip times the drive counts, and the counters a reset of all fields sets back to zero (the lifetime
# odometer is not one of them).
TRIP_TIMES = ("TripTimeMoving", "TripTimeMeasured")
RESET_COUNTERS = ("TripOdometer", "TripTimeMoving", "TripTimeStopped", "TripTimeMeasured", "MaxSpeed")


def write_drive(path):
    step = DRIVE_KMH / 3.6 / METRES_PER_DEGREE
    points = [(DRIVE_START[0], DRIVE_START[1] + i * step) for i in range(DRIVE_FIXES)]
    e2e.nmea_fixes(path, points, knots=DRIVE_KMH / 1.852, heading=0.0)


def cell_pixels(pixels, cell):
    """The 8-bit RGB rows of a cell of the screen."""
    x0, y0, x1, y1 = CELLS[cell]
    return b"".join(pixels[(y * e2e.SCREEN_WIDTH + x0) * 3:(y * e2e.SCREEN_WIDTH + x1) * 3] for y in range(y0, y1))


def centre(cell):
    x0, y0, x1, y1 = CELLS[cell]
    return (x0 + x1) // 2, (y0 + y1) // 2


def wait_for_cells(program, replay, before, cells, timeout=VALUES_TIMEOUT):
    """The screen once every one of the cells differs from before, which showed them without values."""
    deadline = time.monotonic() + timeout
    while True:
        shown = e2e.screen_rgb()
        waiting = [cell for cell in cells if cell_pixels(shown, cell) == cell_pixels(before, cell)]
        if not waiting:
            return shown
        e2e.check(program.running(), f"the program ended\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(replay is None or replay.poll() is None, f"the replay ended with code {replay.returncode}")
        e2e.check(time.monotonic() < deadline,
                  f"the cells {waiting} still show what they showed before the first fix after {timeout} s")
        time.sleep(0.3)


def stored_number(root, key):
    """A number the settings hold; 0, every such key's default, when the file leaves the key out."""
    text = e2e.stored_value(root, key)
    if text is None:
        return 0.0
    try:
        return float(text)
    except ValueError:
        raise e2e.Failure(f"the settings hold {key} = {text!r}, not a number")


def stored_list_item(root, key, index):
    """The item of a list setting, stored as "KEY = [INDEX] VALUE"."""
    with open(e2e.settings_file(root), encoding="utf-8", errors="replace") as source:
        text = source.read()
    match = re.search(r"^" + re.escape(key) + r"\s*=\s*\[" + str(index) + r"\]\s*(.*?)\s*$", text, re.MULTILINE)
    return match.group(1) if match else None


def open_dashboard(step, shown, label):
    """From the map through the main menu and the Settings menu to the dashboard; its picture."""
    main_menu = step(e2e.MENU_BUTTON, shown, f"{label}a-main-menu", "the menu button")
    settings_menu = step(e2e.MENU_SETTINGS_TILE, main_menu, f"{label}b-settings", "the Settings tile")
    second_page = step(NEXT_ITEM, settings_menu, f"{label}c-settings-next", "the Next tile")
    dashboard = step(DASHBOARD_ITEM, second_page, f"{label}d-dashboard", "the Dashboard tile")
    e2e.check(e2e.changed_near(second_page, dashboard, e2e.TITLE_CAPTION), "the Dashboard tile opened no page")
    return dashboard


def case_dashboard(executable, shots):
    """Two starts on one device root: the drive, the chooser and the About dialog; then the restart and the
    reset."""
    settings = e2e.tapping_settings()
    # The small dashboard, whose six cells on this screen include the odometer.
    settings["BigGauges"] = 0
    root = e2e.make_root(settings)
    print(f"device root {root}")
    font = skin_font(executable, root)
    drive_log = os.path.join(root, "drive.nmea")
    write_drive(drive_log)
    port = e2e.free_port()
    environment = {"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"}
    log = e2e.Log(root)
    programs = []
    replay = None
    window = None

    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, f"dashboard-{name}", what)

    with e2e.running(shots, "dashboard-first", programs):
        try:
            # Nobody answers on the port yet: the program asks again every second, and the dashboard shows its
            # cells as they are before any fix.
            program, window = e2e.start_on_map(executable, root, "first", log, programs, environment=environment,
                                               atlas=False)
            shown = e2e.screen_rgb()
            e2e.screenshot(shots, "dashboard-01-map")
            empty = open_dashboard(step, shown, "02")

            replay = e2e.start_replay(root, drive_log, DRIVE_SENTENCE_DELAY, port, once=True)
            driving = wait_for_cells(program, replay, empty, (MAX_SPEED_CELL, ODOMETER_CELL))
            e2e.screenshot(shots, "dashboard-03-driving")

            # A new field for the first cell, through the gauge menu and the chooser.
            menu = step(centre(FIRST_CELL), driving, "04-gauge-menu", "the tap on the first cell")
            categories = step(SELECT_GAUGE_ITEM, menu, "05-chooser-categories", "Select gauge")
            fields = step(TRIP_CATEGORY_ROW, categories, "06-chooser-fields", "the trip category")
            chosen = step(TRIP_ODOMETER_ROW, fields, "07-chosen", "the trip odometer")
            e2e.check(cell_pixels(chosen, FIRST_CELL) != cell_pixels(driving, FIRST_CELL),
                      "the first cell looks the same after the trip odometer was chosen")
            e2e.check(stored_list_item(root, "Gauges", FIRST_CELL) == CHOSEN_KEY,
                      f"the Gauges setting holds {stored_list_item(root, 'Gauges', FIRST_CELL)!r} for the first "
                      f"cell, not {CHOSEN_KEY!r}")

            # Back to the map, then the About dialog from the Settings menu.
            back = step(RIGHT_TITLE_BUTTON, chosen, "08-map", "the dashboard's map button")
            main_menu = step(e2e.MENU_BUTTON, back, "09-main-menu", "the menu button")
            settings_menu = step(e2e.MENU_SETTINGS_TILE, main_menu, "10-settings", "the Settings tile")
            second_page = step(NEXT_ITEM, settings_menu, "11-settings-next", "the Next tile")
            about = step(ABOUT_ITEM, second_page, "12-about", "the About tile")
            check_version_shown(font, about, log.path)
            map_again = step(RIGHT_TITLE_BUTTON, about, "13-map-again", "the About dialog's map button")

            # The drive ends, and the dashboard shows what the trip computer counted; the settings keep it when
            # the program ends.
            e2e.end_replay(replay)
            replay = None
            left = open_dashboard(step, map_again, "14")
            e2e.stop_cleanly(program, "the first start")
        finally:
            e2e.end_replay(replay)

    odometer = stored_number(root, "Odometer")
    trip = stored_number(root, "TripOdometer")
    print(f"the first start counted {odometer:.0f} m, the trip odometer {trip:.0f} m")
    e2e.check(odometer >= COUNTED_METRES, f"the odometer counted {odometer} m of the drive")
    e2e.check(trip >= COUNTED_METRES, f"the trip odometer counted {trip} m of the drive")
    for key in TRIP_TIMES:
        e2e.check(stored_number(root, key) > 0, f"the settings hold {key} = {e2e.stored_value(root, key)!r}")
    e2e.check(stored_number(root, "MaxSpeed") > 0, "the settings hold no maximum speed")
    e2e.check(stored_list_item(root, "Gauges", FIRST_CELL) == CHOSEN_KEY,
              "the Gauges setting lost the chosen field when the program ended")

    log.mark()
    with e2e.running(shots, "dashboard-second", programs):
        program, window = e2e.start_on_map(executable, root, "second", log, programs, environment=environment,
                                           atlas=False)
        shown = e2e.screen_rgb()
        again = open_dashboard(step, shown, "15")
        e2e.check(cell_pixels(again, FIRST_CELL) == cell_pixels(left, FIRST_CELL),
                  "after the restart the first cell does not show the trip odometer as it was left")

        menu = step(centre(ODOMETER_CELL), again, "16-gauge-menu", "the tap on the odometer cell")
        question = step(RESET_ALL_ITEM, menu, "17-reset-question", "Reset all gauges")
        check_text_shown(question, QUESTION_TEXT, font, QUESTION_FONT_PIXELS, RESET_QUESTION, (DEFAULTS_QUESTION,),
                         "the question of Reset all gauges")
        reset = step(QUESTION_YES, question, "18-reset", "Yes")
        e2e.check(cell_pixels(reset, FIRST_CELL) != cell_pixels(again, FIRST_CELL),
                  "the trip odometer looks the same after the reset")
        e2e.stop_cleanly(program, "the second start")

    for key in RESET_COUNTERS:
        e2e.check(stored_number(root, key) == 0, f"after the reset the settings hold {key} = "
                                                 f"{e2e.stored_value(root, key)!r}")
    e2e.check(stored_number(root, "Odometer") == odometer, "the reset changed the lifetime odometer")
    shutil.rmtree(root, ignore_errors=True)


def ink(rows):
    """The dark pixels of rows of grey levels, as (x, y) from the top left of their bounding box."""
    points = [(x, y) for y, row in enumerate(rows) for x, level in enumerate(row) if level < INK_LEVEL]
    if not points:
        return set()
    left = min(x for x, _ in points)
    top = min(y for _, y in points)
    return {(x - left, y - top) for x, y in points}


def screen_ink(pixels, box):
    x0, y0, x1, y1 = box
    rows = []
    for y in range(y0, y1):
        row = pixels[(y * e2e.SCREEN_WIDTH + x0) * 3:(y * e2e.SCREEN_WIDTH + x1) * 3]
        rows.append([sum(row[i:i + 3]) // 3 for i in range(0, len(row), 3)])
    return ink(rows)


def written_ink(font, size, text):
    """The dark pixels of text written black on white in the font at size pixels (ImageMagick)."""
    label = ["convert", "-font", font, "-pointsize", str(size), "label:" + text]
    width, height = map(int, e2e.run_tool(label + ["-format", "%w %h", "info:"]).split())
    grey = subprocess.run(label + ["-depth", "8", "gray:-"], capture_output=True, timeout=e2e.TOOL_TIMEOUT).stdout
    e2e.check(len(grey) == width * height, f"ImageMagick wrote {len(grey)} bytes for a {width}x{height} label")
    return ink([list(grey[y * width:(y + 1) * width]) for y in range(height)])


def mismatch(a, b):
    return len(a ^ b) / max(len(a | b), 1)


def skin_font(executable, folder):
    """The skin's font, taken from the package beside the executable into folder."""
    path = os.path.join(folder, SKIN_FONT)
    with zipfile.ZipFile(os.path.join(os.path.dirname(executable), e2e.SKIN_FILE)) as package:
        with open(path, "wb") as out:
            out.write(package.read(SKIN_FONT))
    return path


def check_text_shown(pixels, box, font, size, text, others, what):
    """The box of the screen reads text: it matches text written in the font at size pixels, and matches it
    better than any of the others."""
    shown = screen_ink(pixels, box)
    e2e.check(shown, f"{what} shows no text")
    expected = mismatch(shown, written_ink(font, size, text))
    print(f"{what} differs from \"{text}\" in {expected:.1%} of its pixels")
    e2e.check(expected <= TEXT_MISMATCH[size],
              f"{what} does not read \"{text}\" ({expected:.1%} of its pixels differ)")
    for other in others:
        e2e.check(mismatch(shown, written_ink(font, size, other)) > expected,
                  f"{what} reads \"{other}\" as well as \"{text}\"")


def check_version_shown(font, about, log_path):
    """The About dialog's version row shows "<version> for auto navigators", the version being the one the
    program writes into its log's start header, and not the same line with any one digit of the version
    changed."""
    with open(log_path, encoding="utf-8", errors="replace") as source:
        match = LOG_VERSION.search(source.read())
    e2e.check(match is not None, "the log's start header names no version")
    version = match.group(1)
    others = [VERSION_LINE % (version[:i] + str((int(c) + 1) % 10) + version[i + 1:])
              for i, c in enumerate(version) if c.isdigit()]
    check_text_shown(about, ABOUT_VERSION_VALUE, font, VALUE_FONT_PIXELS, VERSION_LINE % version, others,
                     "the About dialog's version row")


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, case_dashboard, tools=("gpsfake", "gpsd", "convert")))
