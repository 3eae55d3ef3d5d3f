#!/usr/bin/env python3
"""The map of the point dialog under a real pointer, through the executable on a virtual X display.

    orvalis_point_dialog_e2e.py EXECUTABLE SHOTS_DIR

A tap on a street of the demo town and the card's Cursor button open the point dialog; a slow drag on its map
moves the picture with the pointer; a tap elsewhere on the map puts the cursor card there; the keypad's plus zooms the
map; the program then ends cleanly on SIGTERM.

The script starts itself again under xvfb-run as orvalis_e2e.py does and uses its helpers.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# The drag inside the dialog's map (the map fills the screen between the title band and the "Go!" row, so the
# main map's sample area lies on it): from the middle, slowly, resting before the release so that nothing flings.
DIALOG_DRAG_START = (400, 250)
DIALOG_DRAG = (90, 50)
# A tap on the map away from the card, once the drag is done.
DIALOG_TAP = (250, 330)


def case_dialog_map(executable, shots):
    data, root = e2e.fresh_data_folder(e2e.tapping_settings())
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = e2e.Log(root)
    programs = []

    def step(point, before, name, what):
        """Clicks at point and waits for the picture that follows before; screenshots it."""
        e2e.click(window, point)
        after, changed = e2e.settled_rgb(before)
        e2e.screenshot(shots, name)
        e2e.check(changed, f"the screen did not change after {what}")
        return after

    with e2e.running(shots, "point-dialog", programs):
        program = e2e.Program(executable, root, "point-dialog", environment=environment)
        programs.append(program)
        e2e.find_window(program)
        print(log.wait_for(e2e.OPENED_DEMO_ATLAS.pattern, program))
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        window = e2e.find_window(program)
        e2e.wait_until_drawn(before=(e2e.screen_pixels(),), looks_right=e2e.shows_title_bar)
        shown = e2e.screen_rgb()
        card = step(e2e.CURSOR_TAP, shown, "point-dialog-1-card", "the tap on the street")
        dialog = step(e2e.CURSOR_BUTTON, card, "point-dialog-2-dialog", "the Cursor button")
        e2e.check(e2e.changed_near(card, dialog, e2e.GO_BUTTON), "the point dialog shows no Go! button")

        x0, y0 = e2e.window_origin(window)
        start = (x0 + DIALOG_DRAG_START[0], y0 + DIALOG_DRAG_START[1])
        e2e.run_tool(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"])
        for number in range(1, e2e.MAP_DRAG_STEPS + 1):
            e2e.run_tool(["xdotool", "mousemove", "--sync",
                          str(start[0] + DIALOG_DRAG[0] * number // e2e.MAP_DRAG_STEPS),
                          str(start[1] + DIALOG_DRAG[1] * number // e2e.MAP_DRAG_STEPS)])
            time.sleep(0.05)
        time.sleep(e2e.MAP_DRAG_REST)
        e2e.run_tool(["xdotool", "mouseup", "1"])
        dragged, moved = e2e.settled_rgb(dialog)
        e2e.screenshot(shots, "point-dialog-3-dragged")
        e2e.check(moved, "the dialog's map did not change after the drag")
        offset, matched, unmoved = e2e.picture_offset(dialog, dragged, DIALOG_DRAG)
        print(f"drag {DIALOG_DRAG}: the picture moved by {offset} ({matched:.1%} of the samples differ there, "
              f"{unmoved:.1%} unmoved)")
        e2e.check(abs(offset[0] - DIALOG_DRAG[0]) <= 3 and abs(offset[1] - DIALOG_DRAG[1]) <= 3 and
                  unmoved >= 0.02 and matched * 2 <= unmoved,
                  f"the dialog's map did not move with the drag {DIALOG_DRAG}: its best offset is {offset}")
        e2e.check(not e2e.changed_near(dialog, dragged, e2e.GO_BUTTON), "the drag moved the Go! row")

        tapped = step(DIALOG_TAP, dragged, "point-dialog-4-tap", "the tap on the dialog's map")
        e2e.check(e2e.changed_near(dragged, tapped, DIALOG_TAP, radius=24),
                  "no cursor card where the dialog's map was tapped")

        e2e.press_key(window, "KP_Add")
        zoomed, changed = e2e.settled_rgb(tapped)
        e2e.screenshot(shots, "point-dialog-5-zoomed")
        e2e.check(changed, "the keypad plus did not zoom the dialog's map")
        e2e.check(not e2e.changed_near(tapped, zoomed, e2e.GO_BUTTON), "the zoom moved the Go! row")

        e2e.stop_cleanly(program)
    shutil.rmtree(data, ignore_errors=True)


def main():
    return e2e.standalone_main(__doc__, case_dialog_map, demo_atlas=True)


if __name__ == "__main__":
    sys.exit(main())
