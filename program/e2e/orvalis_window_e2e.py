#!/usr/bin/env python3
"""Drives the real `orvalis` executable on a virtual X display: what its window costs.

    orvalis_window_e2e.py EXECUTABLE SHOTS_DIR

The program's window keeps the window it first made and shows its frames,
drawn in memory, without drawing them through GL: a GL stack loaded only to
copy frames (a software rasteriser with its compiler on a test machine) took
most of a sanitizer build's way to its main window, and the window it first
made was rebuilt as a GL window, so that a window found while the program
started could be gone by the time it was used.
The helpers are orvalis_e2e.py's.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# The GL of a window on X11 (GLX and its dispatch library), which a renderer
# drawing the window through GL loads.  The map's 3D scene draws through EGL
# into a buffer of its own and loads no GLX.
GL_LIBRARIES = ("libGL.so", "libGLX")


def gl_libraries_mapped(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as source:
        paths = {line.split()[-1] for line in source if "/" in line}
    return sorted(path for path in paths if any(name in os.path.basename(path) for name in GL_LIBRARIES))


def case_window_without_gl(executable, shots):
    root = e2e.make_root(e2e.accepted_settings())
    print(f"device root {root}")
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "window-without-gl", programs):
        # The first start opens the demo atlas, which has no 3D view: the
        # next start opens the map in 2D (the first start's own 3D view
        # binds GL for its scene).
        first = e2e.Program(executable, root, "first")
        programs.append(first)
        print(log.wait_for_stage(e2e.STAGE_READY, first))
        e2e.end_by_sigterm(first, "the first run")

        log.mark()
        program = e2e.Program(executable, root, "second")
        programs.append(program)
        window = e2e.find_window(program)
        print(log.wait_for_stage(e2e.STAGE_READY, program))
        e2e.wait_until_drawn(before=(e2e.screen_pixels(),), looks_right=e2e.shows_title_bar)
        e2e.screenshot(shots, "window-without-gl")
        e2e.check(e2e.find_window(program) == window, "the window the program first made was replaced")
        loaded = gl_libraries_mapped(program.pid)
        e2e.check(not loaded, "the window is drawn through GL:\n" + "\n".join(loaded))
        e2e.stop_cleanly(program, "the program")
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, case_window_without_gl))
