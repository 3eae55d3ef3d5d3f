#!/usr/bin/env python3
"""The Settings menu's tiles that lead to screens of the program, played by a user on a virtual X display.

    orvalis_menu_tiles_e2e.py EXECUTABLE SHOTS_DIR

Main menu, Settings, Interface: the Interface page's "Map buttons" button opens the "Map buttons" dialog; a tap
on the compass row's check mark and the dialog's map button close everything back to the map, which then shows
no compass, and the settings keep the choice.  Main menu, Settings, next page, Copyrights: the agreement and the
licences of what the program ships; its OK goes straight back to the map.  Each stage is waited for as drawn
(the screen holds still on a new picture) and saved into SHOTS_DIR.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin (the map's menu button is orvalis_e2e.py's): the main menu's
# Settings tile; the Settings menu's Interface, Next and (on its second page) Copyrights tiles; the Interface
# page's "Map buttons" button; the check mark of the dialog's first row (the compass); the right title button of
# the pages (Map, OK).
SETTINGS_ITEM = (135, 365)
INTERFACE_ITEM = (200, 200)
NEXT_ITEM = (600, 420)
COPYRIGHTS_ITEM = (200, 310)
MAP_BUTTONS_BUTTON = (400, 56)
COMPASS_CHECK = (750, 68)
RIGHT_TITLE_BUTTON = (772, 18)
# Where the status strip shows the compass while it is shown.
COMPASS = (24, 24)
# The middle of a title caption, which names each page.
CAPTION = (400, 18)


def case_menu_tiles(executable, shots):
    data, root = e2e.fresh_data_folder(e2e.tapping_settings())
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = e2e.Log(root)
    programs = []

    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, name, what)

    with e2e.running(shots, "menu-tiles", programs):
        program, window = e2e.start_on_map(executable, root, "menu-tiles", log, programs, environment=environment,
                                           atlas=False)
        shown = e2e.screen_rgb()
        e2e.screenshot(shots, "menu-tiles-1-map")

        main_menu = step(e2e.MENU_BUTTON, shown, "menu-tiles-2-main-menu", "the menu button")
        settings_menu = step(SETTINGS_ITEM, main_menu, "menu-tiles-3-settings", "the Settings tile")
        interface = step(INTERFACE_ITEM, settings_menu, "menu-tiles-4-interface", "the Interface tile")
        e2e.check(e2e.changed_near(settings_menu, interface, CAPTION), "the Interface tile opened no page")
        dialog = step(MAP_BUTTONS_BUTTON, interface, "menu-tiles-5-map-buttons", "the Map buttons button")
        e2e.check(e2e.changed_near(interface, dialog, CAPTION), "the Map buttons button opened no dialog")
        unticked = step(COMPASS_CHECK, dialog, "menu-tiles-6-compass-off", "the compass row")
        e2e.check(e2e.changed_near(dialog, unticked, COMPASS_CHECK), "the compass row kept its check mark")
        back = step(RIGHT_TITLE_BUTTON, unticked, "menu-tiles-7-map-without-compass", "the dialog's map button")
        e2e.check(e2e.changed_near(shown, back, COMPASS), "the map still shows the compass")

        main_menu = step(e2e.MENU_BUTTON, back, "menu-tiles-8-main-menu", "the menu button")
        settings_menu = step(SETTINGS_ITEM, main_menu, "menu-tiles-9-settings", "the Settings tile")
        second_page = step(NEXT_ITEM, settings_menu, "menu-tiles-10-settings-next", "the Next tile")
        copyrights = step(COPYRIGHTS_ITEM, second_page, "menu-tiles-11-copyrights", "the Copyrights tile")
        e2e.check(e2e.changed_near(second_page, copyrights, CAPTION), "the Copyrights tile opened no screen")
        again = step(RIGHT_TITLE_BUTTON, copyrights, "menu-tiles-12-map-again", "the copyrights' OK")
        # OK closes the menus beneath it: the map is back as it was left.
        e2e.check(not e2e.changed_near(back, again, e2e.MENU_BUTTON), "OK did not go back to the map")

        e2e.stop_cleanly(program, "the program")
    stored = e2e.stored_value(root, "MapButtonOpt_Compass")
    e2e.check(stored == "0", f"the settings keep MapButtonOpt_Compass = {stored!r}, not the compass switched off")
    shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, case_menu_tiles))
