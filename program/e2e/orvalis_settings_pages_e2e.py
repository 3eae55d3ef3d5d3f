#!/usr/bin/env python3
"""The settings pages of the real executable, played by a user on a virtual X display.

    orvalis_settings_pages_e2e.py EXECUTABLE SHOTS_DIR --case settings

settings: a fresh root holding a search history and two waypoints; its settings file names only the GPS source
(so that no search for GPS receivers comes between) and menus that never hide by themselves (so that a slow
step on a loaded machine does not close them under the next tap).  The first start asks for the language on the
Language page, then for the agreement, then shows the safety warning, whose "Don't show" is ticked.  From the
main menu's Settings each page opens and one value is changed on it with real clicks: the night skin on the
Interface page, the tilt on the Map page, the vehicle on the Navigation page, the internet permission on the
Online services page, the length unit on the Regional settings page and the quit prompt on the System page
(whose GPS block first searches for receivers, which the case cancels).  Each page is opened once more to see
how it shows its new value.  After a restart, which asks for neither the language nor the safety warning, the
settings file holds every value and each page shows it as it did.  Last, the Profiles screen's Reset with
"Clear personal data" ticked: the history file and the waypoint store are emptied, and the Language page comes
again, as on a first start; its Exit, confirmed in the quit question the reset brought back, ends the program,
whose settings are the defaults again.

Each page is known open by the log line the program writes as a window is shown ('window: "<caption>"
shown'); each stage is waited for as logged or drawn and saved into SHOTS_DIR as settings-<n>-...
"""

import os
import re
import shutil
import struct
import sys
import time
import typing
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402
import orvalis_tracks_e2e as tracks  # noqa: E402

# --- What the program logs and stores ------------------------------------------------------------------------

# The line the program logs as it shows a window with a caption: its caption as the program's own text, the
# same in every language.
WINDOW_SHOWN = re.compile(r'window: "(.*)" shown$')

# The search history and the waypoint store in the content root.
HISTORY_FILE = ("OrvalisContent", "History.08.bin")
WAYPOINTS_FILE = tracks.WAYPOINTS_FILE
HISTORY_VERSION = 8
# A street entry of the history: its class, and the kind of place it stands for.
HISTORY_STREET_CLASS = 3
HISTORY_STREET_KIND = 2
HISTORY_STREETS = (("Abbey Street", "Demo town"), ("Finch Street", "Demo town"))
WAYPOINTS = (("Bakery corner", e2e.DEMO_ROUTE_FROM[0] + 3000, e2e.DEMO_ROUTE_FROM[1] - 2000),
             ("Old mill", e2e.DEMO_ROUTE_FROM[0] - 4000, e2e.DEMO_ROUTE_FROM[1] + 2500))


def counted_text(text):
    data = text.encode("utf-16-le")
    return struct.pack("<I", len(data) // 2) + data


def history_file(streets):
    """A CRC-framed "History.08.bin" whose history list holds a street entry of each (street, place) and whose
    favourites list the first of them."""
    def entry(street, place, use_count):
        x, y = e2e.DEMO_ROUTE_FROM
        return (struct.pack("<HBBiiII", 0, HISTORY_STREET_KIND, 0, x, y, use_count, 1700000000) +
                struct.pack("<I", HISTORY_STREET_CLASS) + counted_text(street) + counted_text(place))

    body = (b"CRC2" + struct.pack("<II", HISTORY_VERSION, len(streets)) +
            b"".join(entry(street, place, 0) for street, place in streets) +
            struct.pack("<I", 1) + entry(*streets[0], 1))
    return body + struct.pack("<I", zlib.crc32(body))


def history_counts(path):
    """The lengths of the history and favourites lists of a "History.08.bin" (its CRC right); None while there
    is no file."""
    data = tracks.read_file(path)
    if data is None:
        return None
    e2e.check(len(data) >= 16 and data[:4] == b"CRC2", f"{path} is no CRC-framed file: {data[:16]!r}")
    e2e.check(struct.unpack_from("<I", data, len(data) - 4)[0] == zlib.crc32(data[:-4]), f"{path}: a bad CRC")
    version, history = struct.unpack_from("<II", data, 4)
    e2e.check(version == HISTORY_VERSION, f"{path} is of version {version}")
    if history == 0:
        return 0, struct.unpack_from("<I", data, 12)[0]
    return history, None


def seed_personal_data(root):
    """The root's search history and waypoints, as a user's earlier use of the program left them."""
    folder = os.path.join(root, "OrvalisContent")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(root, *HISTORY_FILE), "wb") as out:
        out.write(history_file(HISTORY_STREETS))
    records = [tracks.waypoint_record(name, x, y, tracks.NEW_WAYPOINT_TYPE) for name, x, y in WAYPOINTS]
    with open(os.path.join(root, *WAYPOINTS_FILE), "wb") as out:
        out.write(tracks.waypoint_file(records))


# --- Where the user taps ---------------------------------------------------------------------------------------

# Points on an 800x480 screen with the default skin.  The title bar's left button (Back, Cancel) and right button
# (Map, OK, the agreement's Accept).
TITLE_LEFT = (30, 18)
TITLE_RIGHT = e2e.TITLE_RIGHT_BUTTON
# The Settings menu: two columns of four tiles a page, the last tile of the first leading to the second.
SETTINGS_NEXT = (600, 420)
# The moves of a drag.
DRAG_STEPS = 8


# The first start's safety warning: its caption and its "Don't show" box.
SAFETY_WARNING = "WARNING"
SAFETY_DONT_SHOW = (779, 303)
# What a first start asks, in this order.
FIRST_START_WINDOWS = ("Language", "License agreement", SAFETY_WARNING)
# The quit question, by its caption, and its Yes.
QUIT_QUESTION = "Orvalis Navigator"
QUIT_YES = (252, 266)
# The Settings menu's Profiles tile (on its second page); the Profiles screen's Reset; the reset question's
# "Clear personal data" box.
PROFILES_TILE = (200, 200)
PROFILES_RESET = (535, 467)
CLEAR_PERSONAL_DATA = (775, 262)


class Page(typing.NamedTuple):
    """A settings page as the case plays it: its tile in the Settings menu (on its first or second page), its
    caption as logged, the windows it opens first with the tap that answers each (asks), the taps that bring the
    row in view (reach) and the steps that change its value (change:
    ("tap", point, the caption of the window it opens or None) or ("drag", from, to)), the box of the screen
    where the row shows the value, and the setting that keeps it with the value it must hold."""
    tile: str
    menu_page: int
    point: tuple
    caption: str
    asks: tuple
    reach: tuple
    change: tuple
    shows: tuple
    key: str
    value: str


# The scroll bar's down button, which brings the second screen of a page's rows up.
SCROLL_DOWN = (783, 467)
# The System page's GPS receiver block searches for receivers while it knows none: its Back ends the search
# before the page shows.
GPS_SEARCH = ("GPS settings autodetect", TITLE_LEFT)

# In the order the case plays them: the night skin first, so that every page is drawn in the same skin the
# first time and after the restart.
PAGES = (
    # The knob's column of the skin type's options: a tap on an option's text leaves the knob where it is.
    Page("Interface", 1, (200, 200), "Interface", asks=(), reach=(), change=(("tap", (36, 210), None),),
         shows=(16, 174, 758, 246), key="NightMode", value="2"),
    # The tilt's thumb dragged from the default (35, shown as 30 of 40) two fifths of the bar to the left.
    Page("Map", 1, (200, 90), "Map", asks=(), reach=(SCROLL_DOWN,), change=(("drag", (551, 220), (360, 220)),),
         shows=(44, 208, 728, 232), key="MapTilt", value="47"),
    # The vehicle's choice list: Bicycle, Ok.
    Page("Navigation", 1, (600, 90), "Navigation", asks=(), reach=(),
         change=(("tap", (386, 92), "Vehicle"), ("tap", (300, 136), None), ("tap", TITLE_RIGHT, None)),
         shows=(30, 82, 740, 102), key="RoutingVehicle", value="1"),
    # Forbid, in the knob's column of the internet permission's options.
    Page("Online services", 1, (200, 310), "Online services", asks=(), reach=(),
         change=(("tap", (36, 136), None),), shows=(16, 100, 758, 172), key="InetPermission", value="1"),
    # The length unit's choice list: Statute, Ok.
    Page("Regional settings", 1, (200, 420), "Regional settings", asks=(), reach=(SCROLL_DOWN,),
         change=(("tap", (386, 112), "Length, speed"), ("tap", (300, 136), None), ("tap", TITLE_RIGHT, None)),
         shows=(30, 102, 740, 122), key="OptionDistanceUnit", value="2"),
    # The quit prompt's "Don't ask", below the GPS, clock, power and audio blocks.
    Page("System", 2, (200, 90), "System", asks=(GPS_SEARCH,), reach=(SCROLL_DOWN,),
         change=(("tap", (741, 163), None),), shows=(730, 152, 754, 174), key="QuitPromptDontAsk", value="1"),
)


def region(pixels, box):
    """The rows of box in an 8-bit RGB screen."""
    x0, y0, x1, y1 = box
    return [pixels[(y * e2e.SCREEN_WIDTH + x0) * 3:(y * e2e.SCREEN_WIDTH + x1) * 3] for y in range(y0, y1)]


class Player(e2e.Player):
    """The settings case's run: each tap is followed by what it shows."""

    def __init__(self, executable, root, shots, programs):
        super().__init__(executable, root, shots, programs, "settings")

    def drag(self, start, end, what):
        """Presses at start, moves to end in steps as a finger does and lets go; waits for what it shows."""
        before = self.shown
        x0, y0 = e2e.window_origin(self.window)
        e2e.run_tool(["xdotool", "mousemove", "--sync", str(x0 + start[0]), str(y0 + start[1]), "mousedown", "1"])
        for step in range(1, DRAG_STEPS + 1):
            x = start[0] + (end[0] - start[0]) * step // DRAG_STEPS
            y = start[1] + (end[1] - start[1]) * step // DRAG_STEPS
            e2e.run_tool(["xdotool", "mousemove", "--sync", str(x0 + x), str(y0 + y)])
        e2e.run_tool(["xdotool", "mouseup", "1"])
        self.shown, changed = e2e.settled_rgb(before, e2e.STAGE_TIMEOUT)
        self.screenshot(what)
        e2e.check(changed, f"the screen did not change after {what}")

    def windows_shown(self):
        """The captions of the windows logged since the start."""
        run = e2e.Log(self.root)
        run.offset = self.started
        return [match.group(1) for match in map(WINDOW_SHOWN.search, run.text().splitlines()) if match]

    def wait_ready(self):
        """Waits for the end of the start-up and the map drawn, not the splash, which changes as it goes and shows
        no title bar."""
        print(self.log.wait_for_stage(e2e.STAGE_READY, self.program))
        print(self.log.wait_for(e2e.shown_line("Map"), self.program))
        e2e.wait_until_drawn(looks_right=e2e.shows_title_bar)
        self.shown = e2e.screen_rgb()
        self.screenshot("map")

    def open_settings_menu(self, page=1):
        """From the map: the main menu, its Settings and, for page 2, the Settings menu's Next."""
        self.tap(e2e.MENU_BUTTON, "main-menu", "Main menu")
        self.tap(e2e.MENU_SETTINGS_TILE, "settings-menu", "Settings")
        if page == 2:
            self.tap(SETTINGS_NEXT, "settings-menu-2")

    def open_page(self, page, what):
        """From the map, the page opened and its row brought into view; the screen then."""
        self.open_settings_menu(page.menu_page)
        name = page.tile.lower().replace(" ", "-")
        point = page.point
        for number, (caption, answer) in enumerate(page.asks):
            self.tap(point, f"{name}-{what}-asks-{number + 1}", caption)
            point = answer
        self.tap(point, f"{name}-{what}", page.caption)
        for number, point in enumerate(page.reach):
            self.tap(point, f"{name}-{what}-reach-{number + 1}")
        return self.shown

    def to_map(self, what):
        """The page's Map button, which closes the menus beneath it too: the map, whether or not the menus
        waited beneath the page (they close by themselves after a while)."""
        self.tap(TITLE_RIGHT, what)


def change_every_page(player):
    """Each page's value changed and the page then opened again: how each shows its row after the change."""
    looks = {}
    for page in PAGES:
        name = page.tile.lower().replace(" ", "-")
        before = player.open_page(page, "before")
        for number, step in enumerate(page.change):
            what = f"{name}-change-{number + 1}"
            if step[0] == "drag":
                player.drag(step[1], step[2], what)
            else:
                player.tap(step[1], what, step[2])
        player.to_map(f"{name}-map")
        after = player.open_page(page, "changed")
        e2e.check(region(before, page.shows) != region(after, page.shows),
                  f"the {page.caption} page shows its row as before the change")
        looks[page.tile] = region(after, page.shows)
        player.to_map(f"{name}-map-again")
    return looks


def check_stored(root):
    for page in PAGES:
        stored = e2e.stored_value(root, page.key)
        e2e.check(stored == page.value,
                  f"the settings file holds {page.key} = {stored!r}, not the {page.value} of the {page.caption} page")


def check_pages_show(player, looks):
    for page in PAGES:
        shown = player.open_page(page, "restarted")
        e2e.check(region(shown, page.shows) == looks[page.tile],
                  f"after the restart the {page.caption} page shows its row other than after the change")
        player.to_map(f"{page.tile.lower().replace(' ', '-')}-map-restarted")


def wait_for_empty_personal_data(player, root):
    """Waits until the history holds no entry and the waypoint store no waypoint (or neither file is left)."""
    history_path, waypoints_path = os.path.join(root, *HISTORY_FILE), os.path.join(root, *WAYPOINTS_FILE)
    deadline = time.monotonic() + e2e.STAGE_TIMEOUT
    while True:
        history = history_counts(history_path)
        waypoints = tracks.read_waypoints(waypoints_path)
        if history in (None, (0, 0)) and not waypoints:
            return
        e2e.check(player.program.running(), f"the program ended before the personal data was cleared:\n"
                                            f"{e2e.tail(player.program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"after the reset the history holds {history} entries and the "
                                               f"waypoint store {waypoints}")
        time.sleep(0.2)


def reset_with_personal_data(player, root):
    """The Profiles screen's Reset with "Clear personal data" ticked: the personal data is cleared and the Language
    page comes as on a first start, whose Exit ends the program."""
    player.open_settings_menu(2)
    player.tap(PROFILES_TILE, "profiles", "Profiles")
    player.tap(PROFILES_RESET, "reset-question", "Reset settings")
    player.tap(CLEAR_PERSONAL_DATA, "reset-clear-personal-data")
    player.tap(TITLE_RIGHT, "reset-language-page", "Language")
    wait_for_empty_personal_data(player, root)
    # A Language page left without a language ends the program, as on a first start, once the user says so:
    # the reset brought the quit question back.
    player.tap(TITLE_LEFT, "language-exit", QUIT_QUESTION)
    e2e.click(player.window, QUIT_YES)
    code = player.program.wait_exit(e2e.EXIT_TIMEOUT)
    e2e.check(code == 0, f"the Language page's Exit ended the program with code {code}\n"
                         f"{e2e.tail(player.program.stderr(), 40)}")
    player.program.check_no_leak()
    for page in PAGES:
        stored = e2e.stored_value(root, page.key)
        e2e.check(stored is None or stored != page.value,
                  f"after the reset the settings file still holds {page.key} = {stored!r}")


def first_start(player):
    """The Language page, the agreement and the safety warning, in that order, each answered; the map then."""
    player.start("first")
    player.wait_shown("Language", "language-page")
    e2e.check(e2e.STAGE_READY not in player.log.stages(), "the start went on without waiting for the language")
    player.tap(TITLE_RIGHT, "language-ok", "License agreement")
    player.tap(e2e.ACCEPT_BUTTON_CENTRE, "agreement-accepted", SAFETY_WARNING)
    player.tap(SAFETY_DONT_SHOW, "safety-warning-dont-show")
    player.tap(TITLE_RIGHT, "safety-warning-ok")
    player.wait_ready()
    asked = [caption for caption in player.windows_shown() if caption in FIRST_START_WINDOWS]
    e2e.check(asked == list(FIRST_START_WINDOWS), f"the first start showed {asked}, not {FIRST_START_WINDOWS}")


def case_settings(executable, shots):
    # The first start's search for GPS receivers and its cloud and friends offers are no
    # part of the settings pages.
    root = e2e.make_root({"GpsSource": 0, "HideMenuTime": 0, "EnableOrvalisCloud": 1, "EnableOrvalisFriends": 1})
    print(f"device root {root}")
    seed_personal_data(root)
    # The shots are numbered as taken: none of an earlier run may stand among them.
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if re.fullmatch(r"settings-\d+-.*\.png", name):
                os.remove(os.path.join(shots, name))
    programs = []
    player = Player(executable, root, shots, programs)
    with e2e.running(shots, "settings", programs):
        first_start(player)
        looks = change_every_page(player)
        e2e.stop_cleanly(player.program, "the first run")
        check_stored(root)
        for key, value in (("SystemLanguage", "1033"), ("ShowLicense", "0"), ("ShowSafetyWarning", "0")):
            stored = e2e.stored_value(root, key)
            e2e.check(stored == value, f"after the first start the settings file holds {key} = {stored!r}")

        # A start as any later one: straight to the map, and every page as it was left.
        player.start("restarted")
        player.wait_ready()
        asked = [caption for caption in player.windows_shown() if caption in ("Language", SAFETY_WARNING)]
        e2e.check(not asked, f"the restart asked again: {asked}")
        check_pages_show(player, looks)
        history = history_counts(os.path.join(root, *HISTORY_FILE))
        e2e.check(history is not None and history[0] == len(HISTORY_STREETS),
                  f"before the reset the history holds {history} entries")
        e2e.check(len(tracks.read_waypoints(os.path.join(root, *WAYPOINTS_FILE)) or []) == len(WAYPOINTS),
                  "the waypoints were lost before the reset")
        reset_with_personal_data(player, root)
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, {"settings": case_settings}))
