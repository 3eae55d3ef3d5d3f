#!/usr/bin/env python3
"""The map's keys and its point dialog through the real executable on a virtual X display.

    orvalis_map_keys_e2e.py EXECUTABLE SHOTS_DIR --case arrows

arrows: on the top-down map of the demo town, Left (back to the weather page, which the program does not have)
leaves the map as it was, Right shows the tilted view and Left the top-down view again: one page a press, and the
program runs on until the window is closed.

The script starts itself again under xvfb-run as orvalis_e2e.py does and uses its helpers.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# The share of pixels that may differ between two pictures of the same view: the clock and the GPS state in the
# top row change on their own.
SAME_VIEW_DIFFERENCE = 0.05


def differing_share(before, after):
    """The share of pixels that differ between two 8-bit RGB screens."""
    pixels = len(before) // 3
    return sum(before[i:i + 3] != after[i:i + 3] for i in range(0, len(before), 3)) / pixels


def case_arrows(executable, shots):
    settings = e2e.accepted_settings()
    settings["MapView"] = 0
    data, root = e2e.fresh_data_folder(settings)
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "map-keys-arrows", programs):
        program = e2e.Program(executable, root, "arrows", environment=environment)
        programs.append(program)
        window = e2e.find_window(program)
        print(log.wait_for(e2e.OPENED_DEMO_ATLAS.pattern, program))
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        e2e.wait_until_drawn(before=(e2e.screen_pixels(),), looks_right=e2e.shows_title_bar)
        top_down = e2e.screen_rgb()
        e2e.screenshot(shots, "map-keys-1-top-down")

        def press(key, what, previous):
            """The picture once it holds still on one other than previous, and whether it came."""
            e2e.press_key(window, key)
            picture, changed = e2e.settled_rgb(previous)
            e2e.screenshot(shots, f"map-keys-{what}")
            e2e.check(program.running(), f"{key} ended the program (code {program.process.returncode})\n"
                                         f"{e2e.tail(program.stderr(), 40)}")
            return picture, changed

        # No page to show: the picture holds still, and the wait for another runs out.
        after_left, _ = press("Left", "2-left", top_down)
        share = differing_share(top_down, after_left)
        e2e.check(share < SAME_VIEW_DIFFERENCE, f"Left changed {share:.1%} of the top-down map")

        tilted, changed = press("Right", "3-right", top_down)
        e2e.check(changed, "Right did not change the picture")
        share = differing_share(top_down, tilted)
        e2e.check(share >= SAME_VIEW_DIFFERENCE, f"Right changed only {share:.1%} of the top-down map")
        e2e.check(e2e.shows_title_bar(e2e.screen_pixels()), "Right left the map: no row of map buttons")

        back, changed = press("Left", "4-left-again", tilted)
        share = differing_share(top_down, back)
        e2e.check(share < SAME_VIEW_DIFFERENCE,
                  f"Left after Right is not the top-down map again ({share:.1%} of it differs): one press stepped "
                  f"more than one page")

        e2e.request_close(window)
        code = program.wait_exit(e2e.EXIT_TIMEOUT)
        e2e.check(code == 0, f"the desktop close ended the program with code {code}\n{e2e.tail(program.stderr(), 40)}")
        program.check_no_leak()
    shutil.rmtree(data, ignore_errors=True)


CASES = {"arrows": case_arrows}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    if not os.access(executable, os.X_OK):
        print(f"FAIL: no executable {executable}", file=sys.stderr)
        return 1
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
        CASES[options.case](executable, os.path.abspath(options.shots))
    except e2e.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
