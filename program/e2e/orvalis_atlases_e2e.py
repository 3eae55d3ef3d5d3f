#!/usr/bin/env python3
"""The atlas screens of the real executable, played by a user on a virtual X display.

    orvalis_atlases_e2e.py EXECUTABLE SHOTS_DIR --case atlases
    orvalis_atlases_e2e.py EXECUTABLE SHOTS_DIR --case no-maps

atlases: with the developer switch on, the Settings menu offers "User maps", the Atlases screen, which lists the
demo atlas alone as its default row; "Add atlas" closes the open atlas when told Yes and opens the file picker, in
which a folder holding a copy of the demo maps is chosen; its index is built (the program logs the indexing) and
the new atlas opens; the screen opened again lists it, and in edit mode its delete action, confirmed, takes it
out of the list again.

no-maps: the content's maps folder holds one map file, and it is damaged: the start tries to index it and opens
no atlas, and the map window has the program say so: "Map not opened" with its no-maps box.  "Open existing maps"
shows the Atlases screen, its Back the box again, and "Quit" ends the program cleanly, without the quit question;
the damaged file is left as it was, byte for byte.

Each stage is waited for as logged or drawn (the screen holds still on a new picture) and saved into SHOTS_DIR as
atlases-<n>-... and no-maps-<n>-...
"""

import os
import random
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin: the Settings menu's "User maps" tile (second of its first
# row while the developer switch offers it); the Atlases screen's "Add atlas" and its left and right title
# buttons (Back; Edit, then Done); the Yes of a two-answer question over a screen; in the picker the row of the
# device's top folder, and, once it is open, the create-atlas action of its first row (the folder named first,
# ATLAS_FOLDER); in edit mode the marker of the screen's second row and the delete action it brings.
USER_MAPS_TILE = (600, 90)
ADD_ATLAS = (224, 456)
BACK_BUTTON = (30, 18)
EDIT_BUTTON = (772, 18)
QUESTION_YES = (252, 265)
PICKER_TOP_FOLDER = (200, 119)
PICKER_FIRST_ROW_ACTION = (778, 119)
SECOND_ROW_MARKER = (12, 101)
SECOND_ROW_DELETE = (783, 96)
# The Atlases screen's list: the default atlas's row (its name and its count) from LIST_TOP to SECOND_ROW_TOP, the
# next row's below; names and texts are drawn dark on the rows' light face, in their left part.
LIST_TOP = 37
SECOND_ROW_TOP = 78
SECOND_ROW_BOTTOM = 126
LIST_TEXT_COLUMNS = (4, 300)
# The no-maps box's answers, one under the other across the box.
NO_MAPS_OPEN_EXISTING = (150, 279)
NO_MAPS_QUIT = (150, 331)
# The folder under the device root that holds the copy of the demo maps: first in the picker's list.
ATLAS_FOLDER = "Atlas Two"
OPENED_COPY = r"atlas: opened the atlas \\Atlas Two with (\d+) maps"


def text_between(pixels, top, bottom):
    """Whether the list holds text (dark pixels in the rows' left part) between the rows top and bottom."""
    for y in range(top, bottom):
        for x in range(*LIST_TEXT_COLUMNS):
            if max(e2e.pixel_at(pixels, (x, y))) < 100:
                return True
    return False


def rows_drawn(pixels):
    """Which of the default atlas's row and the next one hold text."""
    return [text_between(pixels, LIST_TOP, SECOND_ROW_TOP), text_between(pixels, SECOND_ROW_TOP, SECOND_ROW_BOTTOM)]


def button_face(pixels, point):
    """Whether the pixel is on a button's blue face."""
    r, g, b = e2e.pixel_at(pixels, point)
    return b > r + 60 and b > 120


def shows_no_maps_box(pixels):
    return button_face(pixels, NO_MAPS_QUIT) and button_face(pixels, NO_MAPS_OPEN_EXISTING)


def wait_for_no_maps_box(program, previous):
    """The screen once it holds still on the no-maps box (a picture other than previous)."""
    deadline = time.monotonic() + e2e.STAGE_TIMEOUT
    while True:
        pixels, settled = e2e.settled_rgb(previous)
        if settled and shows_no_maps_box(pixels):
            return pixels
        e2e.check(program.running(), f"the program ended before the no-maps box\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"no no-maps box within {e2e.STAGE_TIMEOUT} s")
        previous = pixels


def case_atlases(executable, shots):
    data, root = e2e.fresh_data_folder(e2e.tapping_settings())
    print(f"data folder {data}")
    # The maps alone: the demo atlas's own index would make the new atlas ready without indexing.
    shutil.copytree(e2e.demo_atlas_beside(executable), os.path.join(root, ATLAS_FOLDER),
                    ignore=shutil.ignore_patterns("Index.*.yti"))
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data, "ORVALIS_DEVELOPER": "1"}
    log = e2e.Log(root)
    programs = []

    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, f"atlases-{name}", what)

    with e2e.running(shots, "atlases", programs):
        # The first start indexes the demo atlas it installed before it opens it.
        program, window = e2e.start_on_map(executable, root, "atlases", log, programs, environment=environment)
        e2e.check("atlas: indexing maps" in log.text(), "the first start built no index")
        shown, _ = e2e.settled_rgb(None)
        e2e.screenshot(shots, "atlases-1-map")

        menu = step(e2e.MENU_BUTTON, shown, "2-main-menu", "the menu button")
        settings_menu = step(e2e.MENU_SETTINGS_TILE, menu, "3-settings-menu", "the Settings tile")
        atlases = step(USER_MAPS_TILE, settings_menu, "4-atlases", "the User maps tile")
        e2e.check(rows_drawn(atlases) == [True, False], "the Atlases screen does not show the default atlas alone")

        question = step(ADD_ATLAS, atlases, "5-close-question", "Add atlas")
        picker = step(QUESTION_YES, question, "6-picker", "the question's Yes")
        e2e.check(e2e.changed_near(question, picker, e2e.TITLE_CAPTION), "Yes opened no picker")
        folders = step(PICKER_TOP_FOLDER, picker, "7-picker-folders", "the device's top folder")
        log.mark()
        e2e.click(window, PICKER_FIRST_ROW_ACTION)
        print(log.wait_for(r"atlas: indexing maps", program))
        print(log.wait_for(OPENED_COPY, program))
        # The creation dialog goes once the atlas is open, back to the screen as it was.
        after = folders
        deadline = time.monotonic() + e2e.STAGE_TIMEOUT
        while True:
            after, settled = e2e.settled_rgb(after)
            if settled and not e2e.changed_near(atlases, after, e2e.TITLE_CAPTION, radius=60):
                break
            e2e.check(time.monotonic() < deadline, "the Atlases screen did not come back after the building")
        e2e.screenshot(shots, "atlases-8-built")
        count = int(log.wait_for(OPENED_COPY, program).split(" with ")[1].split()[0])
        e2e.check(count == 5, f"the new atlas opened with {count} maps, not the demo atlas's 5")

        # Opened again, the screen lists the new atlas below the default one.  Its Back leads to the
        # Settings menu it was opened from, not to the map.
        settings_menu = step(BACK_BUTTON, after, "9-settings-menu", "the screen's Back")
        atlases = step(USER_MAPS_TILE, settings_menu, "12-atlases", "the User maps tile")
        e2e.check(rows_drawn(atlases) == [True, True], "the Atlases screen does not list the new atlas")

        editing = step(EDIT_BUTTON, atlases, "13-edit", "Edit")
        marked = step(SECOND_ROW_MARKER, editing, "14-marked", "the new atlas's marker")
        question = step(SECOND_ROW_DELETE, marked, "15-delete-question", "the delete action")
        log.mark()
        deleted = step(QUESTION_YES, question, "16-deleted", "the question's Yes")
        e2e.check(rows_drawn(deleted) == [True, False], "the deleted atlas is still listed")

        e2e.stop_cleanly(program, "the program")
    e2e.check(sorted(os.listdir(os.path.join(root, ATLAS_FOLDER))) ==
              sorted(set(os.listdir(e2e.demo_atlas_beside(executable))) | {"Index.078.yti"}),
              f"the new atlas's folder holds {sorted(os.listdir(os.path.join(root, ATLAS_FOLDER)))}")
    shutil.rmtree(data, ignore_errors=True)


def case_no_maps(executable, shots):
    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    maps = os.path.join(root, *e2e.INSTALLED_MAPS)
    os.makedirs(maps)
    damaged = os.path.join(maps, "town.ym2")
    shutil.copy(os.path.join(e2e.demo_atlas_beside(executable), "town.ym2"), damaged)
    # The header stays and everything after it is noise.
    with open(damaged, "r+b") as out:
        size = out.seek(0, os.SEEK_END)
        out.seek(64)
        out.write(random.Random(11).randbytes(size - 64))
    before = e2e.read_bytes(damaged)
    log = e2e.Log(root)
    programs = []

    def step(point, previous, name, what):
        return e2e.tap_and_settle(window, point, previous, shots, f"no-maps-{name}", what)

    with e2e.running(shots, "no-maps", programs):
        program = e2e.Program(executable, root, "no-maps")
        programs.append(program)
        e2e.find_window(program)
        print(log.wait_for(r"atlas: the index .* of \\OrvalisContent\\Maps must be built", program))
        print(log.wait_for(r"atlas: no atlas was built of \\OrvalisContent\\Maps", program))
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        window = e2e.find_window(program)
        box = wait_for_no_maps_box(program, None)
        e2e.screenshot(shots, "no-maps-1-map-not-opened")
        e2e.check("atlas: opened the atlas" not in log.text(), "an atlas was opened")

        atlases = step(NO_MAPS_OPEN_EXISTING, box, "2-atlases", "Open existing maps")
        e2e.check(rows_drawn(atlases)[0], "the Atlases screen shows no default row")
        e2e.click(window, BACK_BUTTON)
        wait_for_no_maps_box(program, atlases)
        e2e.screenshot(shots, "no-maps-3-no-maps-again")

        e2e.click(window, NO_MAPS_QUIT)
        code = program.wait_exit(e2e.EXIT_TIMEOUT)
        e2e.check(code == 0, f"Quit ended the program with code {code}\n{e2e.tail(program.stderr(), 40)}")
        program.check_no_leak()
        e2e.check("Are you sure you want to exit" not in program.stderr(), "Quit asked the quit question")
    e2e.check(e2e.read_bytes(damaged) == before, "the damaged map file was changed")
    e2e.check(sorted(os.listdir(maps)) == ["town.ym2"], f"the maps folder holds {sorted(os.listdir(maps))}")
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, {"atlases": case_atlases, "no-maps": case_no_maps}, demo_atlas=True))
