#!/usr/bin/env python3
"""A map named on the command line, as `orvalis --help` offers: the real executable opens it, or says which file
it did not open and why.

    orvalis_map_open_e2e.py EXECUTABLE SHOTS_DIR

The map that opens is shown on a virtual X display (the script starts itself again under xvfb-run); the refused
ones run headless, where the program's message boxes are written to standard error instead of waiting for a
click, except the town whose index cannot be built, whose atlas creation dialog answers with a box on the
display.  Every start gets a device root of its own, and the maps are copied from the demo atlas the build places
beside the executable.
"""

import os
import random
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402



def wait_for_said(program, log, text, timeout=e2e.STAGE_TIMEOUT):
    """Waits until standard error holds text (a headless message box)."""
    deadline = time.monotonic() + timeout
    while text not in program.stderr():
        e2e.check(program.running(), f"{program.name} ended before saying {text!r}:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline,
                  f"{program.name} did not say {text!r} within {timeout} s:\n{e2e.tail(program.stderr(), 40)}\n"
                  f"log:\n{e2e.tail(log.text(), 30)}")
        time.sleep(0.05)


# The one answer of a box with a one-line text, and a point of its face beside the answer's icon, on an 800x480
# screen with the default skin.
BOX_OK = (400, 265)




def damage(path, start):
    """Random bytes from start to the end: the size stays, the header stays."""
    with open(path, "rb") as source:
        data = bytearray(source.read())
    chance = random.Random(3)
    for i in range(start, len(data)):
        data[i] = chance.randrange(256)
    with open(path, "wb") as out:
        out.write(data)
    # A second later than the index was written, as a copy over the file would be.
    stat = os.stat(path)
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 5 * 10**9))


def case_opened(executable, shots):
    """A single map file opens as it is, without an index, and is drawn."""
    root = e2e.make_root(e2e.accepted_settings())
    print(f"device root {root}")
    mine = os.path.join(root, "mine")
    os.makedirs(mine)
    shutil.copy(os.path.join(e2e.demo_atlas_beside(executable), "town.ym2"), mine)
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "map-open-town", programs):
        program = e2e.Program(executable, root, "town", arguments=[os.path.join(mine, "town.ym2")])
        programs.append(program)
        e2e.find_window(program)
        print(log.wait_for(r"atlas: opened the atlas \\mine\\town\.ym2 with 1 maps", program))
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        said = log.text()
        e2e.check("holds no map to index" not in said and "was not opened" not in said,
                  f"the map was not opened as it is:\n{e2e.tail(said, 30)}")
        e2e.wait_until_drawn()
        e2e.screenshot(shots, "map-open-town")
        e2e.stop_cleanly(program)
    e2e.check(sorted(os.listdir(mine)) == ["town.ym2"], f"files appeared beside the map: {os.listdir(mine)}")
    shutil.rmtree(root, ignore_errors=True)


def refused(executable, name, arguments, log_line, said, prepare=None):
    """A headless start that must log log_line and say said on standard error, and go on running."""
    root = e2e.make_root(e2e.accepted_settings())
    print(f"{name}: device root {root}")
    if prepare:
        prepare(root)
    log = e2e.Log(root)
    programs = []
    try:
        program = e2e.Program(executable, root, name, arguments=arguments(root), environment=e2e.HEADLESS)
        programs.append(program)
        print(log.wait_for(log_line, program))
        wait_for_said(program, log, said)
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        e2e.stop_cleanly(program)
    finally:
        for program in programs:
            program.stop()
    shutil.rmtree(root, ignore_errors=True)


def case_refused(executable, shots):
    shipped = e2e.demo_atlas_beside(executable)

    def junk(root):
        os.makedirs(os.path.join(root, "mine"))
        with open(os.path.join(root, "mine", "junk.ym2"), "wb") as out:
            out.write(random.Random(5).randbytes(3000))

    # Before, a missing map gave only a log line.
    refused(executable, "missing", lambda root: [os.path.join(root, "mine", "gone.ym2")],
            r"atlas: the map \\mine\\gone\.ym2 was not opened: it does not exist",
            "The map '\\mine\\gone.ym2' was not found.")
    # Before, a file of random bytes was dropped with "holds no map to index".
    refused(executable, "junk", lambda root: [os.path.join(root, "mine", "junk.ym2")],
            r"atlas: the map \\mine\\junk\.ym2 was not opened: ",
            "The file format is not supported or the file is damaged:\n'\\mine\\junk.ym2'.", prepare=junk)

    # A folder of the demo atlas whose drawing map is damaged after its index
    # was built, in place and at the same size: before, the index stayed up
    # to date and the town came up blank without a word.  Its index is out of
    # date: the atlas creation dialog builds none and says, in a box that waits
    # for its OK (on the display: without one nobody could answer it), that
    # the maps were not found; no atlas opens.
    root = e2e.make_root(e2e.accepted_settings())
    print(f"damaged drawing map: device root {root}")
    town = os.path.join(root, "town")
    shutil.copytree(shipped, town)
    log = e2e.Log(root)
    programs = []
    try:
        first = e2e.Program(executable, root, "indexing", arguments=[town], environment=e2e.HEADLESS)
        programs.append(first)
        print(log.wait_for(r"atlas: opened the atlas \\town with 5 maps", first))
        e2e.stop_cleanly(first)
        damage(os.path.join(town, "drawing.y3d"), 2000)
        log.mark()
        second = e2e.Program(executable, root, "damaged", arguments=[town])
        programs.append(second)
        window = e2e.find_window(second)
        print(log.wait_for(r"atlas: the index \\town\\Index\.078\.yti of \\town must be built", second))
        print(log.wait_for(r"atlas: indexing maps", second))
        print(log.wait_for(r"atlas: indexing ended", second))
        box = e2e.wait_for_box(second)
        e2e.screenshot(shots, "map-open-damaged-town")
        e2e.click(window, BOX_OK)
        print(log.wait_for(r"atlas: no atlas was built of \\town", second))
        e2e.check(e2e.settled_rgb(box)[1], "the box did not go on its OK")
        e2e.check("atlas: opened the atlas" not in log.text(), f"the damaged town opened:\n{e2e.tail(log.text(), 30)}")
        e2e.stop_cleanly(second)
    finally:
        for program in programs:
            program.stop()
    shutil.rmtree(root, ignore_errors=True)


def run(executable, shots):
    case_opened(executable, shots)
    case_refused(executable, shots)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, run, demo_atlas=True))
