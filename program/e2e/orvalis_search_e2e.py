#!/usr/bin/env python3
"""The Find menu's searches of the real executable, played by a user on a virtual X display.

    orvalis_search_e2e.py EXECUTABLE SHOTS_DIR --case find-poi
    orvalis_search_e2e.py EXECUTABLE SHOTS_DIR --case find-address
    orvalis_search_e2e.py EXECUTABLE SHOTS_DIR --case find-address-missing

find-poi: a fresh root with the demo atlas; main menu, Find, "Nearest Places", the search area "Cursor", the
category "Food": the list of the town's eating places fills; a letter no name holds says "No items found: 'q'" and
is taken back; part of a name typed on the X keyboard narrows the list to the place; the chosen row shows the place on the map, its balloon's button its details (after the question about
online information, answered No), whose "Go!" (after "Turn off GPS?", Yes) opens the route alternatives, whose
"Go!" installs a route that ends at the chosen place.

find-address: main menu, Find, "By Address": the country, then part of a German street name of the demo town
typed on the X keyboard; the street, then a house number of it; the building on the map, its details, "Go!", the
alternatives and "Go!": a route installed that ends at the building.

find-address-missing: the address form's street level as above; a street name the town lacks, typed there, shows
"No items found: '<typed>'", BackSpace brings the streets back, and the program ends cleanly.

Each stage is waited for as the program logs or draws it (the screen holds still on a new picture) and saved into
SHOTS_DIR as <case>-<n>-...
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin (the map's menu button is orvalis_e2e.py's): the main menu's
# Find tile; the Find menu's "By Address" and "Nearest Places" tiles (its first row); the search-area menu's
# "Cursor" tile (its first row, right); the category list's "Food" row (its third, under "All types" and "Auto"),
# away from its fold toggle.
FIND_TILE = (136, 146)
BY_ADDRESS_TILE = (200, 90)
NEAREST_TILE = (600, 90)
CURSOR_AREA_TILE = (600, 90)
FOOD_ROW = (300, 156)
# The list page of a search list: its first row, below the search field and the band under it.
FIRST_LIST_ROW = (400, 165)
# A search list shows its keyboard page or its list page; it turns to the list page by itself once the rows found
# fit on it, and the button right of the search field turns the pages.  The keyboard page is known by its "12" key
# in the key colour.
PAGE_BUTTON = (762, 72)
KEYBOARD_PROBE = (62, 470)
KEY_COLOUR = bytes((30, 100, 200))
# The rows of a search list's field and its counter, where the caret blinks.
SEARCH_FIELD_ROWS = (36, 106)
# The address form's rows once a country is chosen: country, region, city, street, building, crossing.
ADDRESS_COUNTRY_ROW = (400, 52)
ADDRESS_STREET_ROW = (400, 156)
ADDRESS_BUILDING_ROW = (400, 189)
# The question asked the first time details are opened (online information): its "No"; the GPS question that
# the details' "Go!" asks while the GPS has no position: its "Yes".
QUESTION_NO = (548, 265)
QUESTION_YES = (300, 265)
# The details' route button "Go!" (the first of the row under the name).
DETAILS_GO = (60, 84)
# The middle of a title caption, which names each screen.
CAPTION = (400, 18)

# The balloon over a place shown on the point dialog's map opens the place's details from a square button at its
# left end; its colour, and the band of the map it is looked for in (below the title bar, above the bottom row).
BALLOON_BUTTON_COLOUR = bytes((31, 99, 196))
BALLOON_BAND = (40, 430)
BALLOON_BUTTON_SIZES = (24, 48)

# Part of a name the demo town's "Food" list holds: "Café Lindenblüte" (Linden Blossom Café), the only match.
TYPED_NAME = "lind"
# A text no name of the Food list holds.
MISSING_NAME = "q"
# Part of a German street name of the demo town, and a name no street of it has.
TYPED_STREET = "Feld"
MISSING_STREET = "q"

# What the program logs: each search of a list done, with what was typed and the rows it found; the place a
# search shows on the point dialog's map; the route installed and where it ends.
NEAREST_SEARCH = r'search: the nearest places for "{}" give (\d+) rows'
NAME_SEARCH = r'search: the names for "{}" give (\d+) rows'
HOUSE_SEARCH = r'search: the street\'s buildings for "{}" give (\d+) rows'
SHOWN_PLACE = re.compile(r'map: showing "(.*)" at (-?\d+) (-?\d+)')
EMPTY_LIST = r'search: the list shows "(.*)"'
INSTALLED_ROUTE = re.compile(r"route: installed a route of (\d+) m to 1 targets")
ROUTE_FINISH = re.compile(r"route: its finish is at (-?\d+) (-?\d+)")


def search_settings():
    """tapping_settings, and the GPS last at the town's centre: the route to a found place starts there."""
    settings = e2e.tapping_settings()
    settings["GPSLastX"] = 2 * e2e.DEMO_ROUTE_FROM[0]
    settings["GPSLastY"] = 2 * e2e.DEMO_ROUTE_FROM[1]
    return settings


def without_field(pixels):
    """The screen with the search field's band blanked."""
    stride = e2e.SCREEN_WIDTH * 3
    return pixels[:SEARCH_FIELD_ROWS[0] * stride] + pixels[SEARCH_FIELD_ROWS[1] * stride:]


def balloon_button(pixels):
    """The centre of the balloon's details button: the topmost run of its colour, as wide as the button, in the
    map band; None when the screen shows none."""
    width = e2e.SCREEN_WIDTH
    low, high = BALLOON_BUTTON_SIZES
    for y in range(BALLOON_BAND[0], BALLOON_BAND[1]):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        x = 0
        while x < width:
            if row[x * 3:x * 3 + 3] != BALLOON_BUTTON_COLOUR:
                x += 1
                continue
            start = x
            while x < width and row[x * 3:x * 3 + 3] == BALLOON_BUTTON_COLOUR:
                x += 1
            if low <= x - start <= high:
                # Down its left edge: the question mark in its middle has another colour.
                edge = start + 2
                bottom = y
                while bottom < BALLOON_BAND[1] and e2e.pixel_at(pixels, (edge, bottom)) == BALLOON_BUTTON_COLOUR:
                    bottom += 1
                if low <= bottom - y <= high:
                    return (start + x) // 2, (y + bottom) // 2
    return None


class SearchRun:
    """One run of the program on a fresh root, with the steps the cases share."""

    def __init__(self, executable, shots, case):
        self.executable = executable
        self.shots = shots
        self.case = case
        self.root = e2e.make_root(search_settings())
        print(f"device root {self.root}")
        self.log = e2e.Log(self.root)
        self.programs = []
        self.stage = 0
        self.program = None
        self.window = None
        self.shown = None
        self.pointer = None

    def start(self):
        self.program, self.window = e2e.start_on_map(self.executable, self.root, self.case, self.log, self.programs)
        self.shown, _ = e2e.settled_rgb(None)
        self.shot("map")

    def shot(self, what):
        self.stage += 1
        e2e.screenshot(self.shots, f"{self.case}-{self.stage}-{what}")

    def click(self, point):
        """A real click; the pointer first leaves a point it rests on, where xdotool's synchronous move to that
        same point would wait for a motion that never comes."""
        if point == self.pointer:
            x0, y0 = e2e.window_origin(self.window)
            e2e.run_tool(["xdotool", "mousemove", "--sync", str(x0 + point[0]), str(y0 + point[1] + 1)])
        e2e.click(self.window, point)
        self.pointer = point

    def tap(self, point, what, name, field=False):
        """Taps and waits for the picture that follows (field: on a search list); (the picture before, the new
        one)."""
        before = self.shown
        self.click(point)
        if field:
            after = self.settle_typed(name)
            changed = without_field(after) != without_field(before)
        else:
            after, changed = e2e.settled_rgb(before)
            self.shown = after
            self.shot(name)
        e2e.check(changed, f"the screen did not change after {what}")
        return before, after

    def settle(self, name):
        """Waits until the screen holds still on a picture other than the last one (or keeps it when nothing
        more changes); the picture."""
        self.shown, _ = e2e.settled_rgb(self.shown)
        self.shot(name)
        return self.shown

    def settle_typed(self, name):
        """settle for a search list, whose field's caret blinks: the screen counts as still when it holds still
        outside the field."""
        deadline = time.monotonic() + e2e.MAP_STEP_TIMEOUT
        last = without_field(e2e.screen_rgb())
        previous = without_field(self.shown)
        while True:
            time.sleep(0.3)
            current = e2e.screen_rgb()
            outside = without_field(current)
            if (outside == last and outside != previous) or time.monotonic() > deadline:
                break
            last = outside
        self.shown = current
        self.shot(name)
        return current

    def open_find_menu(self):
        self.tap(e2e.MENU_BUTTON, "the menu button", "main-menu")
        before, after = self.tap(FIND_TILE, "the Find tile", "find-menu")
        e2e.check(e2e.changed_near(before, after, CAPTION), "the Find tile opened no menu")

    def keyboard_shown(self):
        return e2e.pixel_at(self.shown, KEYBOARD_PROBE) == KEY_COLOUR

    def turn_page(self, name):
        """The page button of a search list, and the page it turns to."""
        before, after = self.tap(PAGE_BUTTON, "the page button", name, field=True)
        e2e.check(e2e.changed_near(before, after, KEYBOARD_PROBE), "the page button turned no page")

    def type_letters(self, text, pattern, name, to_list=True):
        """Types text one letter at a time on the X keyboard, waiting for the search each letter starts (the
        keyboard page turned back when the list showed its rows by itself), then turns to the list page; the
        rows the last search found."""
        rows = 0
        for count in range(1, len(text) + 1):
            if not self.keyboard_shown():
                self.turn_page(f"{name}-keyboard")
            self.log.mark()
            e2e.press_key(self.window, text[count - 1])
            line = self.log.wait_for(pattern.format(re.escape(text[:count])), self.program)
            print(line)
            rows = int(re.search(r"give (\d+) rows", line).group(1))
            self.settle_typed(f"{name}-{text[:count]}")
        if to_list and self.keyboard_shown():
            self.turn_page(f"{name}-list")
        return rows

    def type_missing(self, text, pattern):
        """Types a text that matches nothing: the list says so, and BackSpace takes it back."""
        rows = self.type_letters(text, pattern, "missing", to_list=False)
        e2e.check(rows == 0, f"'{text}' found {rows} rows")
        shows = self.log.wait_for(EMPTY_LIST, self.program)
        print(shows)
        e2e.check(f"No items found: '{text}'" in shows, f"the empty list does not say what was typed: {shows}")
        # The list page, which says it.
        self.turn_page("missing-list")
        self.turn_page("missing-keyboard")
        for count in range(len(text) - 1, -1, -1):
            self.log.mark()
            e2e.press_key(self.window, "BackSpace")
            line = self.log.wait_for(pattern.format(re.escape(text[:count])), self.program)
            print(line)
        e2e.check(int(re.search(r"give (\d+) rows", line).group(1)) > 0, f"taken back, the list stays empty: {line}")
        self.settle_typed("taken-back")

    def shown_place(self):
        """(name, x, y) of the place the point dialog shows, as the program logs it."""
        line = self.log.wait_for(SHOWN_PLACE.pattern, self.program)
        print(line)
        match = SHOWN_PLACE.search(line)
        return match.group(1), int(match.group(2)), int(match.group(3))

    def details_to_route(self, place):
        """From the point dialog showing place: its details, "Go!", the alternatives, "Go!"; checks that the route
        installed ends at the place."""
        dialog = self.settle("on-map")
        button = balloon_button(dialog)
        e2e.check(button is not None, "the point dialog shows no balloon with a details button")
        self.tap(button, "the balloon's details button", "online-question")
        _, details = self.tap(QUESTION_NO, "No to the online question", "details")
        e2e.check(e2e.changed_near(dialog, details, DETAILS_GO), "the details show no route buttons")
        self.log.mark()
        self.tap(DETAILS_GO, "the details' Go!", "gps-question")
        e2e.check(not INSTALLED_ROUTE.search(self.log.text()), "Go! installed a route before the GPS question")
        self.click(QUESTION_YES)
        self.stage += 1
        alternatives = e2e.take_alternative(self.window, self.log, self.program, self.shots,
                                            f"{self.case}-{self.stage}-alternatives")
        e2e.check(e2e.changed_near(details, alternatives, e2e.ALTERNATIVES_GO),
                  "the alternatives screen shows no Go! button")
        taken = e2e.PLANNER_TAKEN.search(self.log.text())
        e2e.check(taken is not None and int(taken.group(2)) <= 3, f"more than three alternatives: {taken}")
        installed = self.log.wait_for(INSTALLED_ROUTE.pattern, self.program)
        print(installed)
        e2e.check(int(INSTALLED_ROUTE.search(installed).group(1)) > 0, "the route to the place has no length")
        finish = self.log.wait_for(ROUTE_FINISH.pattern, self.program)
        print(finish)
        match = ROUTE_FINISH.search(finish)
        e2e.check((int(match.group(1)), int(match.group(2))) == place[1:],
                  f"the route ends at {match.group(1)} {match.group(2)}, not at {place[0]} {place[1:]}")
        self.settle("route")


def case_find_poi(executable, shots):
    run = SearchRun(executable, shots, "find-poi")
    with e2e.running(shots, "find-poi", run.programs):
        run.start()
        run.open_find_menu()
        before, after = run.tap(NEAREST_TILE, "the Nearest Places tile", "search-area")
        e2e.check(e2e.changed_near(before, after, CAPTION), "Nearest Places opened no search-area menu")
        run.tap(CURSOR_AREA_TILE, "the Cursor tile", "categories")
        run.log.mark()
        run.click(FOOD_ROW)
        line = run.log.wait_for(NEAREST_SEARCH.format(""), run.program)
        print(line)
        e2e.check(int(re.search(r"give (\d+) rows", line).group(1)) > 1, f"the Food list is nearly empty: {line}")
        run.settle_typed("food")
        run.type_missing(MISSING_NAME, NEAREST_SEARCH)
        rows = run.type_letters(TYPED_NAME, NEAREST_SEARCH, "typed")
        e2e.check(rows == 1, f"'{TYPED_NAME}' left {rows} rows of the Food list, not the one place")
        run.log.mark()
        run.click(FIRST_LIST_ROW)
        place = run.shown_place()
        e2e.check(TYPED_NAME in place[0].lower(), f"the map shows {place[0]!r}, not the place typed")
        run.details_to_route(place)
        e2e.stop_cleanly(run.program, "the program")
    shutil.rmtree(run.root, ignore_errors=True)


def open_street_list(run):
    """From the map: Find, "By Address", the country, the street level, whose list of the town's streets fills."""
    run.open_find_menu()
    before, after = run.tap(BY_ADDRESS_TILE, "the By Address tile", "address-form")
    e2e.check(e2e.changed_near(before, after, CAPTION), "By Address opened no address form")
    run.log.mark()
    run.click(ADDRESS_COUNTRY_ROW)
    print(run.log.wait_for(NAME_SEARCH.format(""), run.program))
    run.settle_typed("countries")
    run.click(FIRST_LIST_ROW)
    run.settle("country-chosen")
    run.log.mark()
    run.click(ADDRESS_STREET_ROW)
    line = run.log.wait_for(NAME_SEARCH.format(""), run.program)
    print(line)
    e2e.check(int(re.search(r"give (\d+) rows", line).group(1)) > 1, f"the town has hardly a street: {line}")
    run.settle_typed("streets")


def case_find_address_missing(executable, shots):
    """A street name the town lacks, typed at the street level: the list says so, the typed text taken back
    brings the streets again, and the program ends cleanly."""
    run = SearchRun(executable, shots, "find-address-missing")
    with e2e.running(shots, "find-address-missing", run.programs):
        run.start()
        open_street_list(run)
        run.type_missing(MISSING_STREET, NAME_SEARCH)
        e2e.stop_cleanly(run.program, "the program")
    shutil.rmtree(run.root, ignore_errors=True)


def case_find_address(executable, shots):
    run = SearchRun(executable, shots, "find-address")
    with e2e.running(shots, "find-address", run.programs):
        run.start()
        open_street_list(run)
        rows = run.type_letters(TYPED_STREET, NAME_SEARCH, "street")
        e2e.check(rows >= 1, f"'{TYPED_STREET}' found no street")
        run.log.mark()
        run.tap(FIRST_LIST_ROW, "the street's row", "street-chosen")
        e2e.check(not SHOWN_PLACE.search(run.log.text()),
                  f"choosing the street showed it on the map, not its house numbers: {run.log.text().strip()}")

        # The street's buildings: the list of its house numbers; the first chosen.
        run.log.mark()
        run.click(ADDRESS_BUILDING_ROW)
        line = run.log.wait_for(HOUSE_SEARCH.format(""), run.program)
        print(line)
        e2e.check(int(re.search(r"give (\d+) rows", line).group(1)) >= 1, f"the street has no house numbers: {line}")
        run.settle_typed("house-numbers")
        if run.keyboard_shown():
            run.turn_page("house-numbers-list")
        run.log.mark()
        run.click(FIRST_LIST_ROW)
        place = run.shown_place()
        e2e.check(re.search(r"\d", place[0]) is not None, f"the map shows {place[0]!r}, not a house number")
        run.details_to_route(place)
        e2e.stop_cleanly(run.program, "the program")
    shutil.rmtree(run.root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, {"find-poi": case_find_poi, "find-address": case_find_address,
                                           "find-address-missing": case_find_address_missing}, demo_atlas=True))
