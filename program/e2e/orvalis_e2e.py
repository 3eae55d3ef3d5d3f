#!/usr/bin/env python3
"""Drives the real `orvalis` executable on a virtual X display.

    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case first-start
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case two-instances
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case damaged-skin
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case failed-start
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case tap-redraws
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case unreadable-settings
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case demo-atlas
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case map
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case route-restore
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case cursor-go
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case screens
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case screens-small
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case drive --exports DIR --path-drive TOOL
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case drive-detour --exports DIR --path-drive TOOL
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case drive-damaged-voice --exports DIR --path-drive TOOL
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --case lanes-gauge --exports DIR
    orvalis_e2e.py EXECUTABLE SHOTS_DIR --timing RUNS

The script starts itself again under xvfb-run (an 800x480 screen, the size
the agreement's button position is measured at; 480x272 for screens-small,
which walks the screens of the screens case at the skin's small layout) and
then plays a user: it
waits for the program's start-up lines in <root>/Program/log.txt, takes a
screenshot of each stage into SHOTS_DIR, clicks with real X pointer events
and closes the window the way a window manager does.  Every run gets its own
temporary device root through ORVALIS_ROOT.

The drives run headless instead (SDL's offscreen driver, no display): the
program follows a route across the demo town on fixes that gpsd replays
from the trajectory simulator's NMEA log (--path-drive, tools/path_drive_nmea)
along the route worked out from the demo tool's edge lists (--exports, the
folder it writes the atlas to).

--timing runs the program RUNS times with the agreement already accepted,
with and without the skin's index cache files, and prints for each start-up
stage the median milliseconds since process start (scripts/startup_time.sh).
"""

import argparse
import contextlib
import ctypes
import ctypes.util
import math
import os
import random
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import typing
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_route  # noqa: E402

# The replay of NMEA logs to a gpsd of its own that scripts/run.sh starts too.
REPLAY_NMEA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "replay_nmea.py")

# The screen a case plays on: 800x480, the size the agreement's button
# position and most points below are measured at, unless the case names one
# of its own (CASE_SCREENS).  The run on the virtual display is told it in
# SCREEN_VARIABLE, and every helper here measures against it.
DEFAULT_SCREEN = (800, 480)
SCREEN_VARIABLE = "ORVALIS_E2E_SCREEN"


def screen_in_use():
    """The (width, height) of the screen this run plays on."""
    given = os.environ.get(SCREEN_VARIABLE)
    if not given:
        return DEFAULT_SCREEN
    width, height = given.split("x")
    return int(width), int(height)


SCREEN_WIDTH, SCREEN_HEIGHT = screen_in_use()
WINDOW_TITLE = "Orvalis Navigator (Auto)"
# The same as an extended regular expression for xdotool.
WINDOW_TITLE_PATTERN = r"^Orvalis Navigator \(Auto\)$"

# The centre of the agreement's Accept button on an 800x480 screen with the
# default skin; skin/package/AgreementLook_test.cpp (kAcceptButtonCentre)
# checks the same point against the laid-out screen.
ACCEPT_BUTTON_CENTRE = (759, 18)
# The middle of the quit question's "No" on an 800x480 screen with the
# default skin; program/root/ProgramSeams_test.cpp (kQuitNoButton) taps the
# same point.
QUIT_NO_BUTTON = (548, 265)
# A band inside the agreement's title bar that holds that button.
AGREEMENT_TITLE_ROWS = (4, 2 * ACCEPT_BUTTON_CENTRE[1] - 4)
# Every start that asks for the agreement asks for the language first, on the
# Language page, whose Ok keeps the language the settings name; the program
# logs each captioned window as it shows it.
LANGUAGE_PAGE_SHOWN = r'window: "Language" shown$'
LANGUAGE_OK = (772, 18)

# The start-up stages the program logs as "startup: <stage> at <n> ms", n
# counted from process start: the main window presented, the splash shown,
# the skin loaded, the map window's first frame, the agreement about to be
# asked, the start-up done.
STAGE_LINE = re.compile(r"startup: (.+?) at (\d+) ms")
STAGE_MAIN_WINDOW = "main window"
STAGE_SPLASH = "splash"
STAGE_FIRST_FRAME = "first frame"
STAGE_AGREEMENT = "agreement shown"
STAGE_READY = "ready"
TIMED_STAGES = (STAGE_MAIN_WINDOW, STAGE_SPLASH, "skin", STAGE_FIRST_FRAME, STAGE_READY)

# The waits end as soon as the program logs or draws what they wait for;
# their limits only bound a run that went wrong, and must hold on a loaded
# two-core machine running a sanitizer build on a software renderer, where a
# start once took two minutes to reach its main window.
STAGE_TIMEOUT = 300
# The exit includes the leak check of the sanitizer build.
EXIT_TIMEOUT = 120
# A command of the X tools (a screen grab, a search, a click).
TOOL_TIMEOUT = 120

# The instance messages a second start sends: bring the window forward, then
# the map path to open.
RAISE_COMMAND = 65
MAP_PATH_COMMAND = 54

# The default skin package the build places beside the executable, which
# every start installs into <root>/Program.
SKIN_FILE = "Orvalis.ys2"

# The folder beside the executable that holds the demo atlas's maps and
# index, which a first start installs into a subfolder of the content root's
# Maps folder when that holds no map; the index the program builds over the
# Maps folder, in the content root.
DEMO_ATLAS_FOLDER = "demo-atlas"
INSTALLED_MAPS = ("OrvalisContent", "Maps", "Demo")
ATLAS_INDEX = ("OrvalisContent", "Index.078.yti")
OPENED_DEMO_ATLAS = re.compile(r"atlas: opened the atlas \\OrvalisContent\\Maps with (\d+) maps "
                               r"\(index \\OrvalisContent\\Index\.078\.yti\)")

TOOLS = ("xvfb-run", "xauth", "xdotool", "import")
# A headless start (SDL's offscreen driver, no display): message boxes go to standard error.
HEADLESS = {"SDL_VIDEODRIVER": "offscreen", "DISPLAY": None, "WAYLAND_DISPLAY": None}
IN_DISPLAY = "ORVALIS_E2E_ON_DISPLAY"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- The device root -----------------------------------------------------------------


def make_root(settings):
    """A fresh device root whose settings store holds the given keys."""
    root = tempfile.mkdtemp(prefix="orvalis-e2e-")
    os.makedirs(os.path.join(root, "Settings"))
    with open(settings_file(root), "w", encoding="utf-8", newline="") as out:
        for key, value in settings.items():
            out.write(f"{key} = {value}\r\n")
    return root


def fresh_data_folder(settings):
    """A data folder as scripts/run.sh gives the program one (XDG_DATA_HOME, no ORVALIS_ROOT) whose device root's
    settings store holds the given keys; (data folder, device root)."""
    data = tempfile.mkdtemp(prefix="orvalis-e2e-data-")
    root = os.path.join(data, "orvalis")
    os.makedirs(os.path.join(root, "Settings"))
    with open(settings_file(root), "w", encoding="utf-8", newline="") as out:
        for key, value in settings.items():
            out.write(f"{key} = {value}\r\n")
    return data, root


def runtime_folder(root):
    """The private runtime folder of every program started on this root."""
    folder = os.path.join(root, "run")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return folder


def settings_file(root):
    return os.path.join(root, "Settings", "settings.008.ini")


def first_start_settings():
    # English without asking for a language, no safety warning, a GPS source
    # already chosen and the cloud synchronisation and the friends service
    # offered before (the cloud and the friends cases meet their offers);
    # ShowLicense keeps its default, so the agreement shows.
    return {"SystemLanguage": 1033, "ShowSafetyWarning": 0, "GpsSource": 0, "EnableOrvalisCloud": 1,
            "EnableOrvalisFriends": 1}


def accepted_settings():
    settings = first_start_settings()
    settings["ShowLicense"] = 0
    return settings


def tapping_settings():
    """accepted_settings with buttons and menus that never hide: no tap is spent bringing them back."""
    settings = accepted_settings()
    settings["HideButtonsTime"] = 0
    settings["HideMenuTime"] = 0
    return settings


def stored_value(root, key):
    try:
        with open(settings_file(root), encoding="utf-8", errors="replace") as source:
            text = source.read()
    except OSError:
        return None
    match = re.search(r"^" + re.escape(key) + r"\s*=\s*(.*?)\s*$", text, re.MULTILINE)
    return match.group(1) if match else None


def cache_files(root):
    """The skin's index cache files, "<package>.<w>x<h>x<d>.cache" beside the package or in a content folder."""
    found = []
    for folder, _, names in os.walk(root):
        found.extend(os.path.join(folder, name) for name in names if name.endswith(".cache"))
    return found


# --- The program and its log -----------------------------------------------------------


class Program:
    """One run of the executable with its output kept in files."""

    def __init__(self, executable, root, name, arguments=(), environment=None, prefix=()):
        self.name = name
        self.stdout_path = os.path.join(root, f"{name}.stdout")
        self.stderr_path = os.path.join(root, f"{name}.stderr")
        env = dict(os.environ)
        env["ORVALIS_ROOT"] = root
        # The instance lock and channel live in the runtime folder; a private
        # one keeps an instance that runs elsewhere on this machine (another
        # user session, an earlier run) from taking this start's place.
        env["XDG_RUNTIME_DIR"] = runtime_folder(root)
        env["SDL_VIDEODRIVER"] = "x11"
        env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
        env.setdefault("GALLIUM_DRIVER", "llvmpipe")
        for key, value in (environment or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        # The leak report is judged by check_no_leak, so it must not replace
        # the program's own exit code.
        suppressions = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), suppressions, "exitcode=0"]))
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([*prefix, executable, *arguments], env=env, stdout=out,
                                            stderr=err, stdin=subprocess.DEVNULL)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit code; fails when the program is still running after timeout seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} still runs {timeout} s after it was asked to end")

    def stop(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def check_no_leak(self):
        text = self.stderr()
        check("ERROR: AddressSanitizer" not in text and "runtime error:" not in text,
              f"{self.name} reported a sanitizer error:\n{tail(text, 60)}")
        leaks = own_leaks(text)
        check(not leaks, f"{self.name} leaked:\n" + "\n\n".join(leaks))


def own_leaks(report):
    """The leak blocks of a LeakSanitizer report that can be the program's.

    The D-Bus library's direct leak is suppressed (lsan.supp); the blocks
    only it holds are reported as indirect leaks whose frames lie in system
    libraries, often without a name once the library is unloaded.  Any
    direct leak, and any block with a frame in code compiled from a source
    file outside the system folders, counts, except a direct leak made
    wholly by a library that was unloaded before the report (Mesa unloads
    its driver when the GL libraries are closed): the program's own code is
    linked into the executable and is never unloaded.
    """
    own = []
    for block in re.split(r"\n(?=(?:Direct|Indirect) leak of )", report)[1:]:
        block = block.split("\n\n")[0]
        files = re.findall(r"^\s+#\d+ 0x[0-9a-f]+ in .+? (\S+):\d+", block, re.MULTILINE)
        compiled_here = [f for f in files if not f.startswith("/usr/") and "libsanitizer" not in f]
        callers = re.findall(r"^\s+#[1-9]\d* .*$", block, re.MULTILINE)
        unloaded = bool(callers) and all("(<unknown module>)" in line for line in callers)
        if (block.startswith("Direct") and not unloaded) or compiled_here:
            own.append(block)
    return own


class Log:
    """Follows <root>/Program/log.txt from a given point on."""

    def __init__(self, root):
        self.path = os.path.join(root, "Program", "log.txt")
        self.offset = self.size()

    def size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def text(self):
        try:
            with open(self.path, "rb") as source:
                source.seek(self.offset)
                return source.read().decode("utf-8", errors="replace")
        except OSError:
            return ""

    def mark(self):
        """Later waits and reads see only what is written from now on."""
        self.offset = self.size()

    def wait_for(self, pattern, program, timeout=STAGE_TIMEOUT):
        """The first line after the mark that matches pattern."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for line in self.text().splitlines():
                if expression.search(line):
                    return line
            if not program.running():
                raise Failure(f"{program.name} ended (code {program.process.returncode}) before the log "
                              f"showed /{pattern}/\nlog:\n{tail(self.text(), 30)}\n"
                              f"stderr:\n{tail(program.stderr(), 40)}")
            if time.monotonic() > deadline:
                raise Failure(f"no log line /{pattern}/ within {timeout} s\nlog:\n{tail(self.text(), 30)}")
            time.sleep(0.05)

    def wait_for_stage(self, stage, program, timeout=STAGE_TIMEOUT):
        return self.wait_for(r"startup: " + re.escape(stage) + r" at \d+ ms", program, timeout)

    def stages(self):
        """{stage: milliseconds since process start} of the lines after the mark."""
        return {match.group(1): int(match.group(2)) for match in STAGE_LINE.finditer(self.text())}


def tail(text, lines):
    return "\n".join(text.splitlines()[-lines:])


# --- The X side ----------------------------------------------------------------------------


def run_tool(arguments, timeout=TOOL_TIMEOUT):
    try:
        result = subprocess.run(arguments, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(arguments)} did not finish within {timeout} s")
    check(result.returncode == 0, f"{' '.join(arguments)} failed: {result.stderr.strip()}")
    return result.stdout


def start_replay(folder, log_path, delay, port, once=False):
    """The project's NMEA replay (gpsd's gpsfake machinery) playing log_path to a gpsd of its own on the port, a
    sentence every delay seconds (once: the log a single time, else in a loop); its output goes to replay.out in
    folder."""
    arguments = [REPLAY_NMEA] + (["--once"] if once else []) + ["--delay", str(delay), "--port", str(port), log_path]
    with open(os.path.join(folder, "replay.out"), "wb") as replay_out:
        return subprocess.Popen(arguments, stdout=replay_out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)


def find_window(program, timeout=STAGE_TIMEOUT):
    """The program's main window, found by its title and process id."""
    deadline = time.monotonic() + timeout
    while True:
        result = subprocess.run(["xdotool", "search", "--all", "--pid", str(program.pid),
                                 "--name", WINDOW_TITLE_PATTERN], capture_output=True, text=True,
                                timeout=TOOL_TIMEOUT)
        windows = result.stdout.split()
        if windows:
            return int(windows[0])
        check(program.running(), f"{program.name} ended (code {program.process.returncode}) without a "
                                 f"window\nstderr:\n{tail(program.stderr(), 40)}")
        check(time.monotonic() < deadline, f"no window '{WINDOW_TITLE}' of {program.name} within {timeout} s")
        time.sleep(0.1)


def window_origin(window):
    text = run_tool(["xdotool", "getwindowgeometry", "--shell", str(window)])
    fields = dict(line.split("=", 1) for line in text.split() if "=" in line)
    return int(fields["X"]), int(fields["Y"])


def click(window, point):
    """A real left click at a point of the window."""
    x0, y0 = window_origin(window)
    run_tool(["xdotool", "mousemove", "--sync", str(x0 + point[0]), str(y0 + point[1]), "click", "1"])


def screen_pixels():
    return subprocess.run(["import", "-window", "root", "rgb:-"], capture_output=True, timeout=TOOL_TIMEOUT).stdout


def painted(pixels):
    """More than a stray line: a tenth of the screen is not black."""
    return len(pixels) > 0 and pixels.count(0) < len(pixels) * 9 // 10


def wait_until_drawn(before=(), looks_right=painted, timeout=STAGE_TIMEOUT):
    """Waits until the screen holds still on a picture that is none of before and that looks_right accepts.

    A stage line is written as the stage begins; what it shows is on the
    screen a few frames later.
    """
    deadline = time.monotonic() + timeout
    last = screen_pixels()
    while time.monotonic() < deadline:
        time.sleep(0.3)
        current = screen_pixels()
        if current == last and current not in before and looks_right(current):
            return current
        last = current
    raise Failure(f"the screen did not settle on the expected picture within {timeout} s")


def wait_until_painted(timeout=STAGE_TIMEOUT):
    """The first picture that is not blank; a short stage (the splash) does not hold still."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pixels = screen_pixels()
        if painted(pixels):
            return pixels
        time.sleep(0.05)
    raise Failure(f"the screen stayed blank for {timeout} s")


def shows_title_bar(pixels):
    """Buttons and a caption across the top band: the splash and a blank
    screen are one colour there."""
    stride = SCREEN_WIDTH * 3
    band = pixels[AGREEMENT_TITLE_ROWS[0] * stride:AGREEMENT_TITLE_ROWS[1] * stride]
    colours = {band[i:i + 3] for i in range(0, len(band), 3)}
    return len(colours) > 8


def changed_near(before, after, point, radius=8):
    """Whether any pixel within radius of point differs between two screens.

    The bytes per pixel follow from the size: `import` writes 16 bits per
    channel unless told otherwise.
    """
    pixel = len(before) // (SCREEN_WIDTH * SCREEN_HEIGHT)
    check(pixel > 0 and len(after) == len(before), "screens of different sizes")
    stride = SCREEN_WIDTH * pixel
    x0, x1 = max(point[0] - radius, 0), min(point[0] + radius + 1, SCREEN_WIDTH)
    for y in range(max(point[1] - radius, 0), min(point[1] + radius + 1, SCREEN_HEIGHT)):
        start, end = y * stride + x0 * pixel, y * stride + x1 * pixel
        if before[start:end] != after[start:end]:
            return True
    return False


def press_key(window, name):
    """A real key press and release sent to the window."""
    run_tool(["xdotool", "key", "--window", str(window), name])


def screenshot(shots, name):
    os.makedirs(shots, exist_ok=True)
    run_tool(["import", "-window", "root", os.path.join(shots, name + ".png")])


class XEventUnion(ctypes.Union):
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5)]

    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window):
    """Asks the window to close as a window manager's close button does.

    Xvfb runs no window manager, and `xdotool windowclose` destroys the window
    under the program's feet instead of asking; the polite request is a
    WM_DELETE_WINDOW client message, sent only when the window lists that
    protocol.  libX11 is there wherever the program's display is.
    """
    name = ctypes.util.find_library("X11")
    check(name is not None, "libX11 is missing (run scripts/setup.sh)")
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_int)]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEventUnion)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    try:
        protocols_atom = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete_atom = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        protocols = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_int(0)
        listed = []
        if x11.XGetWMProtocols(display, window, ctypes.byref(protocols), ctypes.byref(count)):
            listed = [protocols[i] for i in range(count.value)]
            x11.XFree(protocols)
        check(delete_atom in listed, "the window does not take WM_DELETE_WINDOW requests")

        event = XEventUnion()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = protocols_atom
        event.xclient.format = 32
        event.xclient.data[0] = delete_atom
        event.xclient.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


# --- The cases ---------------------------------------------------------------------------


@contextlib.contextmanager
def running(shots, label, programs):
    """Ends the programs started in the block; on a failure first keeps what the screen shows."""
    try:
        yield
    except Failure:
        with contextlib.suppress(Failure, OSError, subprocess.SubprocessError):
            screenshot(shots, f"failed-{label}")
        raise
    finally:
        for program in programs:
            program.stop()


def end_by_sigterm(program, what=None, timeout=EXIT_TIMEOUT):
    """Sends SIGTERM, which must end the program with code 0 within timeout seconds."""
    program.process.send_signal(signal.SIGTERM)
    code = program.wait_exit(timeout)
    check(code == 0, f"SIGTERM ended {what or program.name} with code {code}\n{tail(program.stderr(), 40)}")


def stop_cleanly(program, what=None, timeout=EXIT_TIMEOUT):
    """Ends the program by SIGTERM: code 0, and no sanitizer error or leak of its own."""
    end_by_sigterm(program, what, timeout)
    program.check_no_leak()


def close_cleanly(program, window, what=None):
    """Closes the window as the desktop does: code 0, and no sanitizer error or leak of its own."""
    request_close(window)
    code = program.wait_exit(EXIT_TIMEOUT)
    check(code == 0, f"the desktop close ended {what or program.name} with code {code}\n{tail(program.stderr(), 40)}")
    program.check_no_leak()


class ServicesPeer:
    """orvalis_services_peer serving from folder with the extra arguments, its output in folder/peer.out; ready
    once it printed "ready", ended by closing its standard input."""

    def __init__(self, executable, folder, arguments, start_timeout=STAGE_TIMEOUT):
        self.folder = folder
        self.output = os.path.join(folder, "peer.out")
        os.makedirs(folder, exist_ok=True)
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen([executable, "--folder", folder, *arguments],
                                            stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + start_timeout
        while "ready" not in self.said():
            check(self.process.poll() is None, f"the services peer ended: {self.said()}")
            check(time.monotonic() < deadline, f"the services peer was not ready within {start_timeout} s")
            time.sleep(0.05)
        self.endpoints = os.path.join(folder, "endpoints.txt")

    def said(self):
        with open(self.output, encoding="utf-8", errors="replace") as source:
            return source.read()

    def command(self, line):
        """A line on the peer's standard input."""
        self.process.stdin.write(line.encode("ascii") + b"\n")
        self.process.stdin.flush()

    def wait_lines(self, pattern, program, count=1, timeout=STAGE_TIMEOUT):
        """The texts the peer printed that match pattern, once there are count of them; the program must keep
        running meanwhile."""
        expression = re.compile(pattern, re.MULTILINE)
        deadline = time.monotonic() + timeout
        while True:
            found = [match.group(0) for match in expression.finditer(self.said())]
            if len(found) >= count:
                return found
            check(self.process.poll() is None, f"the services peer ended: {self.said()}")
            check(program.running(), f"the program ended:\n{tail(program.stderr(), 40)}")
            check(time.monotonic() < deadline,
                  f"the peer printed {len(found)} of {count} /{pattern}/ within {timeout} s")
            time.sleep(0.1)

    def stop(self):
        if self.process.poll() is not None:
            return
        self.process.stdin.close()
        try:
            self.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the services peer did not end when its input closed")


def start_on_map(executable, root, name, log, programs, environment=None, atlas=True):
    """Starts the program and waits for its map: ready (after the demo atlas opened, with atlas) and its row of
    map buttons drawn.  (program, window)."""
    program = Program(executable, root, name, environment=environment)
    programs.append(program)
    find_window(program)
    if atlas:
        print(log.wait_for(OPENED_DEMO_ATLAS.pattern, program))
    print(log.wait_for_stage(STAGE_READY, program))
    # Looked for again once the program is ready: the window found while it
    # started may be gone by then.
    window = find_window(program)
    # Not the splash, which changes as it goes: the map's row of buttons.
    wait_until_drawn(before=(screen_pixels(),), looks_right=shows_title_bar)
    return program, window


def answer_language_page(log, program, window):
    """Waits for the Language page of a start that asks for the agreement and takes its Ok."""
    print(log.wait_for(LANGUAGE_PAGE_SHOWN, program))
    wait_until_drawn(looks_right=shows_title_bar)
    click(window, LANGUAGE_OK)


def tap_and_settle(window, point, before, shots, name, what):
    """Clicks at point and waits for the picture that follows before; screenshots it."""
    click(window, point)
    after, changed = settled_rgb(before)
    screenshot(shots, name)
    check(changed, f"the screen did not change after {what}")
    return after


def case_first_start(executable, shots):
    """Agreement, main window, desktop close; then a second start ended by SIGTERM."""
    root = make_root(first_start_settings())
    print(f"device root {root}")
    log = Log(root)
    programs = []
    with running(shots, "first-start", programs):
        program = Program(executable, root, "first")
        programs.append(program)
        window = find_window(program)
        print(log.wait_for_stage(STAGE_SPLASH, program))
        wait_until_painted()
        screenshot(shots, "1-splash")
        answer_language_page(log, program, window)
        print(log.wait_for_stage(STAGE_AGREEMENT, program))
        agreement = wait_until_drawn(looks_right=shows_title_bar)
        screenshot(shots, "2-agreement")
        check(STAGE_READY not in log.stages(), "the start-up went on without waiting for the agreement")
        click(window, ACCEPT_BUTTON_CENTRE)
        print(log.wait_for_stage(STAGE_READY, program))
        # The splash is back over the start-up's end and fades out after
        # it: the main window is the picture after that.
        splash = screen_pixels()
        wait_until_drawn(before=(agreement, splash))
        screenshot(shots, "3-main-window")

        close_cleanly(program, window, "the program")
        check(stored_value(root, "ShowLicense") == "0",
              f"the settings file does not hold ShowLicense = 0 after the close: "
              f"{stored_value(root, 'ShowLicense')!r}")
        check(stored_value(root, "SystemLanguage") == "1033", "the settings file lost SystemLanguage")
        # The servers' table is installed with the program's files, and the
        # installation's identifier is made, for the owner alone.
        installed = os.path.join(root, "Program", "endpoints.txt")
        shipped = os.path.join(os.path.dirname(os.path.abspath(executable)), "endpoints.txt")
        check(os.path.isfile(installed) and read_bytes(installed) == read_bytes(shipped),
              f"{installed} is not the endpoint table shipped beside the executable")
        identifier = os.path.join(root, "Settings", "installation.id")
        check(os.path.isfile(identifier), f"the first start made no {identifier}")
        first_identifier = read_bytes(identifier) if os.path.isfile(identifier) else b""
        check(re.fullmatch(rb"[0-9a-f]{64}\n", first_identifier) is not None,
              f"the installation identifier file holds {first_identifier!r}")
        check(os.path.isfile(identifier) and (os.stat(identifier).st_mode & 0o777) == 0o600,
              "the installation identifier file is readable by others")

    # The accepted agreement is not asked again, and a termination signal
    # ends the program as cleanly as the desktop close.  ORVALIS_ENDPOINTS
    # names a table of the user's, whose bad line the start tells.
    endpoints = os.path.join(root, "my-endpoints.txt")
    with open(endpoints, "w", encoding="utf-8") as table:
        table.write("weather http localhost 8080\nchat tls localhost 1\n")
    log.mark()
    with running(shots, "second-start", programs):
        program = Program(executable, root, "second", environment={"ORVALIS_ENDPOINTS": endpoints})
        programs.append(program)
        find_window(program)
        print(log.wait_for_stage(STAGE_READY, program))
        check(STAGE_AGREEMENT not in log.stages(), "the agreement showed again after it was accepted")
        stop_cleanly(program, "the program")
        check(stored_value(root, "ShowLicense") == "0", "ShowLicense changed after the second run")
        said = program.stderr()
        check(f'orvalis: {endpoints}: line 2: no service is named "chat"' in said,
              f"the start did not tell the endpoint table's bad line:\n{tail(said, 40)}")
        check("line 1" not in said, f"the start refused the table's good line:\n{tail(said, 40)}")
        check(read_bytes(identifier) == first_identifier, "the installation identifier changed on the second start")
    shutil.rmtree(root, ignore_errors=True)


def case_two_instances(executable, shots):
    """A second start hands its map path to the running instance and ends."""
    root = make_root(accepted_settings())
    print(f"device root {root}")
    log = Log(root)
    programs = []
    with running(shots, "two-instances", programs):
        first = Program(executable, root, "first")
        programs.append(first)
        window = find_window(first)
        print(log.wait_for_stage(STAGE_READY, first))
        wait_until_drawn(before=(screen_pixels(),))
        screenshot(shots, "two-instances-1-first")

        log.mark()
        map_path = os.path.join(root, "Maps", "Handed Over.ym7")
        second = Program(executable, root, "second", [map_path])
        programs.append(second)
        code = second.wait_exit(STAGE_TIMEOUT)
        check(code == 0, f"the second instance ended with code {code}\n{tail(second.stderr(), 40)}")
        second.check_no_leak()

        # The path travels as the program's own path under the device root,
        # in UTF-16 with its terminating zero.
        log.wait_for(rf"instance message {MAP_PATH_COMMAND} ", first)
        received = [(int(command), int(size))
                    for command, size in re.findall(r"instance message (\d+) \((\d+) bytes\)", log.text())]
        inner_path = "\\" + os.path.relpath(map_path, root).replace("/", "\\")
        expected = [(RAISE_COMMAND, 0), (MAP_PATH_COMMAND, (len(inner_path) + 1) * 2)]
        check(received == expected, f"the running instance received {received}, not {expected}")
        check(first.running(), "the first instance ended after the hand-over")
        check(find_window(first) == window, "the first instance's window changed")
        screenshot(shots, "two-instances-2-after-hand-over")

        close_cleanly(first, window, "the first instance")
    shutil.rmtree(root, ignore_errors=True)


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def damage_in_place(path):
    """Flips bytes through the file, keeping its size; its time becomes now,
    newer than the source's."""
    data = bytearray(read_bytes(path))
    for offset in range(0, len(data), max(1, len(data) // 64)):
        data[offset] ^= 0x5A
    with open(path, "r+b") as target:
        target.write(data)


def case_damaged_skin(executable, shots):
    """A skin package damaged in place (same size, newer time) is replaced by the next start."""
    shipped = os.path.join(os.path.dirname(executable), SKIN_FILE)
    check(os.path.isfile(shipped), f"no {SKIN_FILE} beside {executable}")
    root = make_root(accepted_settings())
    print(f"device root {root}")
    installed = os.path.join(root, "Program", SKIN_FILE)
    log = Log(root)
    programs = []
    with running(shots, "damaged-skin", programs):
        first = Program(executable, root, "first")
        programs.append(first)
        print(log.wait_for_stage(STAGE_READY, first))
        end_by_sigterm(first, "the first run")
        check(read_bytes(installed) == read_bytes(shipped), "the first start did not install the skin")

        damage_in_place(installed)
        check(os.path.getsize(installed) == os.path.getsize(shipped), "the damage changed the size")
        check(read_bytes(installed) != read_bytes(shipped), "the damage changed nothing")

        log.mark()
        second = Program(executable, root, "second")
        programs.append(second)
        find_window(second)
        print(log.wait_for_stage(STAGE_READY, second))
        check(read_bytes(installed) == read_bytes(shipped),
              "the damaged skin package was not replaced by the second start")
        wait_until_drawn(before=(screen_pixels(),))
        screenshot(shots, "damaged-skin-after-restart")
        stop_cleanly(second, "the second run")
        check("Failed to open Skin" not in log.text(), "the second start could not open the skin")
    shutil.rmtree(root, ignore_errors=True)


def case_tap_redraws(executable, shots):
    """A tap on an answer shows at once: the window is not covered and
    uncovered to bring the new picture."""
    root = make_root(accepted_settings())
    print(f"device root {root}")
    log = Log(root)
    programs = []
    with running(shots, "tap-redraws", programs):
        program = Program(executable, root, "tap")
        programs.append(program)
        find_window(program)
        print(log.wait_for_stage(STAGE_READY, program))
        # Looked for again once the program is ready: the window found while
        # it started may be gone by then (a loaded machine once sent the key
        # to a window id that no longer existed).
        window = find_window(program)
        main = wait_until_drawn(before=(screen_pixels(),))
        # Escape on the main window asks whether to quit.
        press_key(window, "Escape")
        question = wait_until_drawn(before=(main,))
        screenshot(shots, "tap-redraws-1-question")
        click(window, QUIT_NO_BUTTON)
        # "No" closes the question and the program goes on.
        deadline = time.monotonic() + STAGE_TIMEOUT
        while not changed_near(question, screen_pixels(), QUIT_NO_BUTTON):
            check(time.monotonic() < deadline, "the question looks the same after the tap")
            time.sleep(0.1)
        screenshot(shots, "tap-redraws-2-answered")
        check(program.running(), "the program ended after No")

        stop_cleanly(program, "the program")
        # The question stores nothing.
        check(stored_value(root, "QuitPromptDontAsk") in (None, "0"), "the answer changed QuitPromptDontAsk")
    shutil.rmtree(root, ignore_errors=True)


def timing(executable, runs):
    """Median start-up times with the skin's index cache and without it."""
    root = make_root(accepted_settings())
    results = {}
    try:
        for cached in (True, False):
            measured = []
            # With the cache, a first run that is not counted writes it.
            for run in range(runs + (1 if cached else 0)):
                if not cached:
                    for path in cache_files(root):
                        os.remove(path)
                log = Log(root)
                program = Program(executable, root, "timing")
                try:
                    log.wait_for_stage(STAGE_READY, program)
                    program.process.send_signal(signal.SIGTERM)
                    program.wait_exit(EXIT_TIMEOUT)
                finally:
                    program.stop()
                if cached and run == 0:
                    check(cache_files(root), "the program wrote no skin index cache file")
                    continue
                measured.append(log.stages())
            results[cached] = measured
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for cached in (True, False):
        print("with the skin index cache:" if cached else "without the skin index cache:")
        for stage in TIMED_STAGES:
            values = [run[stage] for run in results[cached] if stage in run]
            if values:
                print(f"  {stage:12} median {statistics.median(values):7.0f} ms   runs {values}")


def expect_refused_start(program, what, expected, meaning):
    """Waits for a start that must end by itself: a non-zero code, the expected text on standard error and no
    leak.  What it said on standard error."""
    code = program.wait_exit(EXIT_TIMEOUT + STAGE_TIMEOUT)
    said = program.stderr()
    check(code != 0, f"{what} ended with code 0\n{tail(said, 40)}")
    check(expected in said, f"standard error does not {meaning}:\n{tail(said, 40)}")
    program.check_no_leak()
    return said


# The OK of the error box that says the agreement text is missing.
FAILED_START_OK = (400, 278)


def case_failed_start(executable, shots):
    """A start that cannot go on (no agreement text to show, no display) says why and ends non-zero: with a
    display the error box tells the user first, and the start ends once it is closed."""
    root = make_root(first_start_settings())
    print(f"device root {root}")
    agreement = os.path.join(root, "Program", "License Agreement (en).txt")
    # A folder in the agreement's place: the start's install, which replaces
    # any installed file that differs from the one shipped, cannot put the
    # text there.
    os.makedirs(agreement)
    programs = []
    log = Log(root)
    with running(shots, "failed-start", programs):
        program = Program(executable, root, "failed")
        programs.append(program)
        # The user is told first, in the error box; its OK lets the start end.
        window = find_window(program)
        answer_language_page(log, program, window)
        wait_until_drawn(before=(screen_pixels(),))
        screenshot(shots, "failed-start-1-error-box")
        click(window, FAILED_START_OK)
        said = expect_refused_start(program, "the failed start", f"the end-user agreement {agreement} is",
                                    "name the agreement file by its host path")
        check("\\Program\\" not in said and "errorcode:" not in said,
              f"standard error speaks of the program's inner paths or bare error codes:\n{tail(said, 40)}")

        # No display to open: before this ended silently with code 0, as if
        # the program had run.
        windowless = Program(executable, root, "windowless", environment={"DISPLAY": ":4093"})
        programs.append(windowless)
        expect_refused_start(windowless, "the start without a display", "orvalis: cannot open the main window: ",
                             "say the window could not be opened")
    shutil.rmtree(root, ignore_errors=True)


def case_unreadable_settings(executable, shots):
    """A settings file the user may not read: the start says which and why, ends non-zero and writes
    nothing over it."""
    settings = accepted_settings()
    settings["MapLanguage"] = 1031
    root = make_root(settings)
    print(f"device root {root}")
    path = settings_file(root)
    with open(path, "rb") as source:
        stored = source.read()
    folder_before = sorted(os.listdir(os.path.dirname(path)))
    os.chmod(path, 0)
    # Root reads a file of mode 000 all the same.  In a user namespace of its
    # own the process keeps its owner but not the right to pass over a
    # file's mode, as a user who is not root.
    prefix = ()
    if os.geteuid() == 0:
        check(shutil.which("unshare") is not None, "unshare is missing (util-linux)")
        prefix = ("unshare", "--user")
    programs = []
    try:
        with running(shots, "unreadable-settings", programs):
            # Headless, so that the message goes to standard error rather
            # than to a box that waits for a click.
            program = Program(executable, root, "unreadable", prefix=prefix, environment=HEADLESS)
            programs.append(program)
            expect_refused_start(program, "the start with an unreadable settings file", f'"{path}" cannot be read',
                                 "name the settings file and say it cannot be read")
    finally:
        os.chmod(path, 0o600)
    with open(path, "rb") as source:
        check(source.read() == stored, "the settings file that could not be read was changed")
    check(sorted(os.listdir(os.path.dirname(path))) == folder_before,
          f"files appeared beside the settings file: {sorted(os.listdir(os.path.dirname(path)))}")
    shutil.rmtree(root, ignore_errors=True)


def shows_town(pixels):
    """Whether the free map area holds more than the plain ground: the town, not the splash or a blank map."""
    left, top, right, bottom = MAP_FREE
    inside = [pixels[(y * SCREEN_WIDTH + x) * 3:(y * SCREEN_WIDTH + x) * 3 + 3]
              for y in range(top, bottom, 4) for x in range(left, right, 4)]
    ground = max(set(inside), key=inside.count)
    return len(set(inside)) > 8 and inside.count(ground) < len(inside) * 0.9


def check_town_whole(pixels):
    """The first view shows the whole town between the bars: the rows along the free area's top and bottom edge
    hold only the plain ground around it (but for the scale badge over the bottom edge), and the town is there."""
    left, top, right, bottom = MAP_FREE

    def at(x, y):
        i = (y * SCREEN_WIDTH + x) * 3
        return pixels[i:i + 3]

    inside = [at(x, y) for y in range(top, bottom, 4) for x in range(left, right, 4)]
    ground = max(set(inside), key=inside.count)
    check(shows_town(pixels), "the first view shows no town")
    for name, y in (("top", top + 2), ("bottom", bottom - 2)):
        row = [at(x, y) for x in range(left + 12, right - 12) if not SCALE_BADGE[0] <= x < SCALE_BADGE[1]]
        covered = sum(p != ground for p in row)
        check(covered <= len(row) // 100,
              f"the first view cuts the town at the free area's {name} edge: {covered} of the {len(row)} pixels "
              f"of row {y} are not the ground around it")


def case_demo_atlas(executable, shots):
    """As scripts/run.sh starts it (no ORVALIS_ROOT, a fresh data folder under XDG_DATA_HOME): the first start
    installs the demo atlas beside the executable, indexes it and opens it; the second opens the same index."""
    shipped = demo_atlas_beside(executable)
    # Only the answers to the first start's questions, so that nothing waits for a click.
    data, root = fresh_data_folder(accepted_settings())
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    maps = os.path.join(root, *INSTALLED_MAPS)
    index = os.path.join(root, *ATLAS_INDEX)
    log = Log(root)
    programs = []

    def start(name):
        program = Program(executable, root, name, environment=environment)
        programs.append(program)
        find_window(program)
        opened = log.wait_for(OPENED_DEMO_ATLAS.pattern, program)
        print(opened)
        print(log.wait_for_stage(STAGE_READY, program))
        return program, int(OPENED_DEMO_ATLAS.search(opened).group(1))

    with running(shots, "demo-atlas", programs):
        first, count = start("first")
        check(count > 0, "the demo atlas opened without maps")
        said = log.text()
        check(re.search(r"atlas: installed the demo atlas of .* into \\OrvalisContent\\Maps", said),
              f"the first start did not say it installed the demo atlas:\n{tail(said, 30)}")
        check("atlas: built the index \\OrvalisContent\\Index.078.yti" in said,
              f"the first start did not build the index:\n{tail(said, 30)}")
        installed = sorted(os.listdir(maps))
        check(installed == sorted(os.listdir(shipped)),
              f"{maps} holds {installed}, not the demo atlas's {sorted(os.listdir(shipped))}")
        for name in installed:
            check(read_bytes(os.path.join(maps, name)) == read_bytes(os.path.join(shipped, name)),
                  f"the installed {name} differs from the one beside the executable")
        check(os.path.isfile(index), f"no index {index} after the first start")
        # On a loaded machine the splash can hold still long enough to count as settled: the wait is for the
        # town.
        wait_until_drawn(before=(screen_pixels(),), looks_right=lambda _: shows_town(screen_rgb()))
        screenshot(shots, "demo-atlas-1-first-start")
        check_town_whole(screen_rgb())
        stop_cleanly(first)

    built = os.stat(index)
    built_bytes = read_bytes(index)
    log.mark()
    with running(shots, "demo-atlas-second", programs):
        second, again = start("second")
        check(again == count, f"the second start opened {again} maps, the first {count}")
        said = log.text()
        check(f"atlas: the index \\OrvalisContent\\Index.078.yti is up to date ({count} maps)" in said,
              f"the second start did not find the index up to date:\n{tail(said, 30)}")
        check("atlas: built the index" not in said and "atlas: installed" not in said,
              f"the second start installed or indexed again:\n{tail(said, 30)}")
        stop_cleanly(second)
    reused = os.stat(index)
    check((reused.st_ino, reused.st_mtime_ns) == (built.st_ino, built.st_mtime_ns) and
          read_bytes(index) == built_bytes, "the second start wrote the index again")
    shutil.rmtree(data, ignore_errors=True)


# Where the map case's drag starts and the vector it moves the pointer by:
# well above the bottom strip, whose sideways slides turn the map.
MAP_DRAG_START = (300, 180)
MAP_DRAG = (120, 80)
# The drag's intermediate pointer positions.
MAP_DRAG_STEPS = 12
# How long the pointer rests before the release: longer than the stretch a
# release's fling speed is measured over, shorter than a long press.
MAP_DRAG_REST = 0.4
# How far from the drag vector the picture's offset is looked for, and the
# spacing of the pixels compared.
MAP_OFFSET_SEARCH = 10
MAP_OFFSET_SAMPLE_STEP = 6
# What the status bar, the bottom bar and the button columns at either side
# leave of an 800x480 screen with the default skin: the first view shows the
# whole town between them, on much plain ground, and samples of the bars
# (which do not move) would weigh more than the town's.
MAP_FREE = (48, 48, SCREEN_WIDTH - 48, SCREEN_HEIGHT - 48)
# The columns of the scale badge that stands over the free area's bottom edge.
SCALE_BADGE = (376, 424)
# The most a map step may take to show on a sanitizer build on a loaded
# machine; a step that shows ends the wait at once.
MAP_STEP_TIMEOUT = 60
# The levels the case's wheel notches and arrow keys zoom in by, all told.
MAP_WHEEL_LEVELS = 2
MAP_KEY_LEVELS = 1
# The keys of the stored view with their defaults (settings/Settings.cpp),
# which the settings file leaves out.
MAP_VIEW_DEFAULTS = {"MapXc": "0", "MapYc": "0", "MapZoom": "10"}


def stored_view(root):
    view = {}
    for key, default in MAP_VIEW_DEFAULTS.items():
        value = stored_value(root, key)
        view[key] = default if value is None else value
    return view


def screen_rgb():
    """The screen as 8-bit RGB triples, row by row."""
    pixels = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True,
                            timeout=TOOL_TIMEOUT).stdout
    check(len(pixels) == SCREEN_WIDTH * SCREEN_HEIGHT * 3, f"a screen grab of {len(pixels)} bytes")
    return pixels


def settled_rgb(previous, timeout=MAP_STEP_TIMEOUT):
    """The screen once it holds still on a picture other than previous; the picture it holds when that does not
    come within timeout seconds, and whether it came."""
    deadline = time.monotonic() + timeout
    last = screen_rgb()
    while True:
        time.sleep(0.3)
        current = screen_rgb()
        if current == last and current != previous:
            return current, True
        if time.monotonic() > deadline:
            return current, False
        last = current


def shown_line(caption):
    """The log line of a window the program shows with that caption."""
    return r'window: "' + re.escape(caption) + r'" shown$'


class Player:
    """One run of the program on the root, played with real clicks: each step's screen is saved as
    <prefix>-<n>-<what> in the shots folder."""

    def __init__(self, executable, root, shots, programs, prefix):
        self.executable, self.root, self.shots, self.programs = executable, root, shots, programs
        self.prefix = prefix
        self.log = Log(root)
        self.shots_taken = 0
        self.program = self.window = self.shown = None
        # Where the current run's lines start in the log.
        self.started = 0

    def start(self, name, environment=None):
        self.log.mark()
        self.started = self.log.offset
        self.program = Program(self.executable, self.root, name, environment=environment)
        self.programs.append(self.program)
        self.window = find_window(self.program)

    def screenshot(self, what):
        self.shots_taken += 1
        screenshot(self.shots, f"{self.prefix}-{self.shots_taken}-{what}")

    def wait_shown(self, caption, what):
        """Waits for the window of the caption to be logged and drawn; the screen then."""
        print(self.log.wait_for(shown_line(caption), self.program))
        self.shown, changed = settled_rgb(self.shown, STAGE_TIMEOUT)
        check(changed, f"the screen did not change for {what}")
        self.screenshot(what)
        return self.shown

    def tap(self, point, what, opens=None):
        """Clicks at point and waits for what it shows: the window of the caption opens, or the screen
        changes."""
        self.log.mark()
        before = self.shown if self.shown is not None else screen_rgb()
        click(self.window, point)
        if opens is not None:
            print(self.log.wait_for(shown_line(opens), self.program))
        self.shown, changed = settled_rgb(before, STAGE_TIMEOUT)
        self.screenshot(what)
        check(changed, f"the screen did not change after {what}")
        return self.shown


def map_area_changed(before, after, share=0.02):
    """Whether more than share of a sparse grid of the free map area (MAP_FREE) differs between two screens:
    the map moved or was drawn anew, not a clock or a button in the bars."""
    left, top, right, bottom = MAP_FREE
    samples = [((y * SCREEN_WIDTH + x) * 3) for y in range(top, bottom, MAP_OFFSET_SAMPLE_STEP)
               for x in range(left, right, MAP_OFFSET_SAMPLE_STEP)]
    differing = sum(before[i:i + 3] != after[i:i + 3] for i in samples)
    return differing > len(samples) * share


def changed_rgb(previous, timeout):
    """The screen once its map area differs from previous, and True; the last screen and False when that does
    not come within timeout seconds.  For a map that keeps moving, whose screen never holds still."""
    deadline = time.monotonic() + timeout
    while True:
        current = screen_rgb()
        if map_area_changed(previous, current):
            return current, True
        if time.monotonic() > deadline:
            return current, False
        time.sleep(0.3)


def picture_offset(before, after, expected):
    """The shift of after against before near the expected one that matches best.

    Compares pixels on a sparse grid of the middle of the screen, clear of the
    bars and button columns that stay where they are (MAP_FREE), for every
    offset within MAP_OFFSET_SEARCH of expected; answers the best offset and the
    mismatching shares of the samples there and with no shift at all.
    """
    def colours(pixels):
        return [int.from_bytes(pixels[i:i + 3], "big") for i in range(0, len(pixels), 3)]

    old, new = colours(before), colours(after)
    reach_x = abs(expected[0]) + MAP_OFFSET_SEARCH + 1
    reach_y = abs(expected[1]) + MAP_OFFSET_SEARCH + 1
    left, top, right, bottom = MAP_FREE
    samples = [(x, y) for y in range(top + reach_y, bottom - reach_y, MAP_OFFSET_SAMPLE_STEP)
               for x in range(left + reach_x, right - reach_x, MAP_OFFSET_SAMPLE_STEP)]
    check(samples, "the drag leaves nothing of the picture to compare")

    def mismatch(dx, dy):
        return sum(new[y * SCREEN_WIDTH + x] != old[(y - dy) * SCREEN_WIDTH + x - dx] for x, y in samples)

    # Of offsets that match as well (flat areas match at many), the one
    # nearest the expected.
    best, fewest = expected, None
    for dy in range(expected[1] - MAP_OFFSET_SEARCH, expected[1] + MAP_OFFSET_SEARCH + 1):
        for dx in range(expected[0] - MAP_OFFSET_SEARCH, expected[0] + MAP_OFFSET_SEARCH + 1):
            score = (mismatch(dx, dy), (dx - expected[0]) ** 2 + (dy - expected[1]) ** 2)
            if fewest is None or score < fewest:
                best, fewest = (dx, dy), score
    return best, fewest[0] / len(samples), mismatch(0, 0) / len(samples)


def distinct_colours(pixels):
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3 * 97)})


def signed32(text):
    value = int(text)
    return value - (1 << 32) if value >= 1 << 31 else value


def case_map(executable, shots):
    """As scripts/run.sh starts it, on a fresh data folder: a first start whose agreement is accepted with a click
    installs and opens the demo atlas and is closed; the second start's map is dragged, zoomed by the wheel and
    the arrow keys and closed: the picture follows each step, and the settings keep the new view in place of the
    first start's."""
    # The top-down view, where a drag moves the whole picture by the drag
    # vector (the tilted view's perspective moves the far ground less).
    settings = first_start_settings()
    settings["MapView"] = 0
    data, root = fresh_data_folder(settings)
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = Log(root)
    programs = []

    # The view is saved with the settings as the program ends: what a first
    # start shows is in the file once it is closed.
    with running(shots, "map-first-start", programs):
        first = Program(executable, root, "first", environment=environment)
        programs.append(first)
        window = find_window(first)
        answer_language_page(log, first, window)
        print(log.wait_for_stage(STAGE_AGREEMENT, first))
        agreement = wait_until_drawn(looks_right=shows_title_bar)
        screenshot(shots, "map-1-agreement")
        click(window, ACCEPT_BUTTON_CENTRE)
        print(log.wait_for(OPENED_DEMO_ATLAS.pattern, first))
        print(log.wait_for_stage(STAGE_READY, first))
        splash = screen_pixels()
        # The splash changes as it goes ("Drawing map..."): the map is there
        # once its row of buttons shows across the top.
        wait_until_drawn(before=(agreement, splash), looks_right=shows_title_bar)
        screenshot(shots, "map-2-first-start")
        close_cleanly(first, window)
    first_view = stored_view(root)
    print(f"the first start's view {first_view}")
    check(stored_value(root, "ShowLicense") == "0", "the agreement was not accepted by the click")

    # What the picture did not do; the settings are still checked after the
    # close, so that one run says everything that is wrong.
    problems = []
    log.mark()
    with running(shots, "map", programs):
        program = Program(executable, root, "map", environment=environment)
        programs.append(program)
        window = find_window(program)
        print(log.wait_for(OPENED_DEMO_ATLAS.pattern, program))
        print(log.wait_for_stage(STAGE_READY, program))
        check(STAGE_AGREEMENT not in log.stages(), "the agreement showed again after it was accepted")
        wait_until_drawn(before=(screen_pixels(),), looks_right=shows_title_bar)
        shown = screen_rgb()
        screenshot(shots, "map-3-second-start")
        if distinct_colours(shown) < 8:
            problems.append("the map shows only its background: the demo town is not drawn")

        x0, y0 = window_origin(window)
        start = (x0 + MAP_DRAG_START[0], y0 + MAP_DRAG_START[1])
        run_tool(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"])
        for step in range(1, MAP_DRAG_STEPS + 1):
            run_tool(["xdotool", "mousemove", "--sync", str(start[0] + MAP_DRAG[0] * step // MAP_DRAG_STEPS),
                      str(start[1] + MAP_DRAG[1] * step // MAP_DRAG_STEPS)])
            time.sleep(0.05)
        time.sleep(MAP_DRAG_REST)
        run_tool(["xdotool", "mouseup", "1"])
        dragged, moved = settled_rgb(shown)
        screenshot(shots, "map-4-dragged")
        offset, matched, unmoved = picture_offset(shown, dragged, MAP_DRAG)
        if matched < unmoved:
            print(f"drag {MAP_DRAG}: the picture moved by {offset} ({matched:.1%} of the samples differ there, "
                  f"{unmoved:.1%} unmoved)")
        else:
            print(f"drag {MAP_DRAG}: no shift matches the picture better than none ({unmoved:.1%} differ unmoved)")
        if not moved:
            problems.append("the picture did not change after the drag")
        elif (abs(offset[0] - MAP_DRAG[0]) > 3 or abs(offset[1] - MAP_DRAG[1]) > 3 or unmoved < 0.02 or
              matched * 2 > unmoved):
            problems.append(f"the picture did not move with the drag {MAP_DRAG}: its best offset is {offset}, "
                            f"where {matched:.1%} of the samples differ, against {unmoved:.1%} unmoved")

        # The wheel two levels nearer in all, the arrow keys one more, each
        # step changing the picture: the level at the end tells which zoomed.
        picture = dragged
        x, y = start[0] + MAP_DRAG[0], start[1] + MAP_DRAG[1]
        # The pointer is already there from the drag: a synced move to where
        # it stands waits for a motion that never comes (15 s each time).  The
        # server takes the move before the click either way.
        wheel = ["xdotool", "mousemove", str(x), str(y), "click"]
        key = ["xdotool", "key", "--window", str(window)]
        steps = [("wheel-in", wheel + ["4"]), ("wheel-in-again", wheel + ["4"]), ("wheel-in-third", wheel + ["4"]),
                 ("wheel-out", wheel + ["5"]), ("key-up", key + ["Up"]), ("key-down", key + ["Down"]),
                 ("key-up-again", key + ["Up"])]
        done = "the drag"
        for number, (name, command) in enumerate(steps, start=5):
            check(program.running(), f"the program ended (code {program.process.returncode}) after {done}\n"
                                     f"{tail(program.stderr(), 40)}")
            done = name
            run_tool(command)
            picture, changed = settled_rgb(picture)
            screenshot(shots, f"map-{number}-{name}")
            if not changed:
                problems.append(f"the picture did not change after {name}")
        close_cleanly(program, window)

    view = stored_view(root)
    print(f"the view after the drag and the zooms {view}")
    nearer = int(first_view["MapZoom"]) - int(view["MapZoom"])
    if int(first_view["MapZoom"]) < MAP_WHEEL_LEVELS + MAP_KEY_LEVELS:
        why = ": the first start's level is too fine to zoom in from"
    else:
        why = {MAP_KEY_LEVELS: ": the wheel did not zoom", MAP_WHEEL_LEVELS: ": the arrow keys did not zoom",
               0: ": neither the wheel nor the arrow keys zoomed"}.get(nearer, "")
    check(nearer == MAP_WHEEL_LEVELS + MAP_KEY_LEVELS,
          f"MapZoom is {view['MapZoom']} after the wheel and the keys zoomed in by {MAP_WHEEL_LEVELS} and "
          f"{MAP_KEY_LEVELS} levels from the first start's {first_view['MapZoom']}{why}")
    # A drag to the right and down brings in what lies west and north of the
    # view: the centre moved that way (the settings keep it doubled).
    check(signed32(view["MapXc"]) < signed32(first_view["MapXc"]),
          f"MapXc went from {first_view['MapXc']} to {view['MapXc']} after a drag to the right")
    check(signed32(view["MapYc"]) > signed32(first_view["MapYc"]),
          f"MapYc went from {first_view['MapYc']} to {view['MapYc']} after a drag downwards")
    check(not problems, "; ".join(problems))
    shutil.rmtree(data, ignore_errors=True)


# --- Entry ----------------------------------------------------------------------------------


# The demo town's route of the demo tool's own read-back check (make_demo_atlas --seed 1 says it): from the
# town's centre to the road node a car may use farthest from it, in map units.
DEMO_ROUTE_FROM = (51897472, 298858112)
DEMO_ROUTE_TO = (52006016, 298780416)
# "DataRoute.bin" in the content root, as the route store writes it.
ROUTE_STORE = ("OrvalisContent", "DataRoute.bin")
ROUTE_STORE_START_TAG = 0x13  # the start: a position and a name follow
ROUTE_STORE_TARGET_TAG = 0x12


def route_store_bytes(points, written_at):
    """A CRC-framed route store of version "R5" written at written_at (seconds since 1970 UTC): the first of the
    (x, y, name) points is the start, the others the targets."""
    payload = bytearray(b"R5" + bytes([10, 0, 0]) + struct.pack("<QI", written_at, len(points)))
    for number, (x, y, name) in enumerate(points):
        units = name.encode("utf-16-le")
        payload += bytes([ROUTE_STORE_START_TAG if number == 0 else ROUTE_STORE_TARGET_TAG])
        # Positions go shifted left by one bit; no shape points.
        payload += struct.pack("<III", (x << 1) & 0xFFFFFFFF, (y << 1) & 0xFFFFFFFF, 0)
        payload += struct.pack("<I", len(units) // 2) + units + struct.pack("<HH", 0, 0xFFFF)
    framed = b"CRC2" + bytes(payload)
    return framed + struct.pack("<I", zlib.crc32(framed))


def case_route_restore(executable, shots):
    """A start with the demo atlas and a fresh "DataRoute.bin" naming two targets calculates the route again and
    installs it: the log says so and the route-calculated sound is queued."""
    settings = accepted_settings()
    settings["LoadActiveRoute"] = 1
    data, root = fresh_data_folder(settings)
    (x0, y0), (x1, y1) = DEMO_ROUTE_FROM, DEMO_ROUTE_TO
    middle = ((x0 + x1) // 2, (y0 + y1) // 2)
    store = os.path.join(root, *ROUTE_STORE)
    os.makedirs(os.path.dirname(store), exist_ok=True)
    with open(store, "wb") as out:
        out.write(route_store_bytes([(x0, y0, "Start"), (*middle, "Via"), (x1, y1, "Destination")],
                                    int(time.time())))
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = Log(root)
    programs = []
    with running(shots, "route-restore", programs):
        program = Program(executable, root, "restore", environment=environment)
        programs.append(program)
        find_window(program)
        print(log.wait_for(OPENED_DEMO_ATLAS.pattern, program))
        print(log.wait_for(r"route: restored 3 points from DataRoute\.bin", program))
        installed = log.wait_for(r"route: installed a route of \d+ m to 2 targets", program)
        print(installed)
        print(log.wait_for(r"sound: RouteCalculated$", program))
        print(log.wait_for_stage(STAGE_READY, program))
        wait_until_drawn(before=(screen_pixels(),))
        screenshot(shots, "route-restore")
        stop_cleanly(program, "the program")
    shutil.rmtree(data, ignore_errors=True)


# The cursor case's points on an 800x480 screen with the default skin: a tap on Market Road of the demo town as
# a fresh start shows it (tilted, the whole town between the bars); the Cursor button of the card's bottom bar; the "Go!" button of the point dialog; the
# Yes of the "Turn off GPS?" question; the map's menu button and the main menu's Route item.
CURSOR_TAP = (385, 178)
CURSOR_BUTTON = (320, 456)
GO_BUTTON = (22, 456)
# The route alternatives screen's "Go!", at the bottom left under the list of alternatives.
ALTERNATIVES_GO = (66, 456)
QUESTION_YES = (358, 253)
MENU_BUTTON = (24, 456)
ROUTE_ITEM = (400, 145)
# The Route menu's top row with the status panel of a route: the panel's progress bar runs across the menu there.
STATUS_PANEL_ROWS = (40, 140)
STATUS_PANEL_COLUMNS = (20, 741, 20)
ONE_TARGET_ROUTE = re.compile(r"route: installed a route of (\d+) m to 1 targets")
# The alternative the route alternatives screen's "Go!" handed to the route manager, of those it offered.
PLANNER_TAKEN = re.compile(r"route planner: variant (\d+) of (\d+) taken")


def has_bar(pixels, rows, columns):
    """Whether some row of the band is one colour at every sampled column (8-bit RGB pixels)."""
    for y in range(*rows):
        colours = {pixels[(y * SCREEN_WIDTH + x) * 3:(y * SCREEN_WIDTH + x) * 3 + 3] for x in range(*columns)}
        if len(colours) == 1:
            return True
    return False


def take_alternative(window, log, program, shots, name, timeout=STAGE_TIMEOUT):
    """The route alternatives screen that a planned "Go!" opens: once the planner's alternatives are there (the
    screen, which owns the route sounds while it is open, says "RouteCalculated") and drawn, its own "Go!" takes
    the selected one.  Saves the screen as name and returns it."""
    print(log.wait_for(r"sound: RouteCalculated$", program, timeout))
    shown, _ = settled_rgb(None)
    screenshot(shots, name)
    check(not ONE_TARGET_ROUTE.search(log.text()), "a route was installed before the alternatives' Go!")
    click(window, ALTERNATIVES_GO)
    taken = log.wait_for(PLANNER_TAKEN.pattern, program, timeout)
    print(taken)
    chosen, offered = (int(n) for n in PLANNER_TAKEN.search(taken).groups())
    check(1 <= chosen <= offered, f"the screen took no alternative it offered: {taken}")
    return shown


def case_cursor_go(executable, shots):
    """A tap on a street of the demo town opens the cursor card with its marker; its Cursor button opens the
    point's dialog, whose "Go!" asks whether to turn off the GPS and, on Yes, calculates the alternatives to the
    point on the route alternatives screen, whose "Go!" installs the chosen one; the main menu's Route item then shows the Route menu with the route's status panel."""
    settings = tapping_settings()
    # Where the GPS was last (the settings keep it doubled): the route after
    # "Yes" starts there, at the town's centre, and not at the middle of the
    # view, which the first view puts on open ground south of the town.
    settings["GPSLastX"] = 2 * DEMO_ROUTE_FROM[0]
    settings["GPSLastY"] = 2 * DEMO_ROUTE_FROM[1]
    data, root = fresh_data_folder(settings)
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    log = Log(root)
    programs = []
    began = time.monotonic()

    def step(point, before, name, what):
        return tap_and_settle(window, point, before, shots, name, what)

    with running(shots, "cursor-go", programs):
        program, window = start_on_map(executable, root, "cursor", log, programs, environment=environment)
        shown = screen_rgb()
        screenshot(shots, "cursor-go-1-map")

        card = step(CURSOR_TAP, shown, "cursor-go-2-card", "the tap on the street")
        check(changed_near(shown, card, CURSOR_TAP), "no cursor marker where the street was tapped")
        dialog = step(CURSOR_BUTTON, card, "cursor-go-3-point-dialog", "the Cursor button")
        check(changed_near(card, dialog, GO_BUTTON), "the point dialog shows no Go! button")
        log.mark()
        question = step(GO_BUTTON, dialog, "cursor-go-4-question", "Go!")
        check(changed_near(dialog, question, QUESTION_YES), "Go! asked nothing")
        check(not ONE_TARGET_ROUTE.search(log.text()), "Go! calculated a route before the GPS question was answered")
        click(window, QUESTION_YES)
        alternatives = take_alternative(window, log, program, shots, "cursor-go-5-alternatives")
        installed = log.wait_for(ONE_TARGET_ROUTE.pattern, program)
        print(installed)
        check(int(ONE_TARGET_ROUTE.search(installed).group(1)) > 0, "the route to the point has no length")
        routed, _ = settled_rgb(alternatives)
        screenshot(shots, "cursor-go-6-route")

        menu = step(MENU_BUTTON, routed, "cursor-go-7-main-menu", "the menu button")
        route_menu = step(ROUTE_ITEM, menu, "cursor-go-8-route-menu", "the Route item")
        check(has_bar(route_menu, STATUS_PANEL_ROWS, STATUS_PANEL_COLUMNS),
              "the Route menu shows no route status panel in its top row")

        stop_cleanly(program, "the program")
    print(f"the case took {time.monotonic() - began:.1f} s")
    shutil.rmtree(data, ignore_errors=True)


# The screens a new user opens first, on an 800x480 screen with the default skin: the main menu's first tiles
# (Find, Route, My Orvalis in the top row, Settings below) as (x0, y0, x1, y1); the title bar's right button
# (Exit on the main menu); the quit question's answers, each a face with its icon and its caption; the Settings
# menu's Interface tile; the map point that opens a card.  program/e2e/orvalis_menu_tiles_e2e.py taps the same
# tiles.
MENU_TILES = {"Find": (4, 36, 268, 256), "Route": (268, 36, 532, 256), "My Orvalis": (532, 36, 796, 256),
              "Settings": (4, 256, 268, 476)}
MENU_SETTINGS_TILE = (135, 365)
TITLE_RIGHT_BUTTON = (772, 18)
QUIT_ANSWERS = {"Yes": (205, 242, 300, 290), "No": (505, 242, 590, 290)}
QUIT_NO = (571, 265)
INTERFACE_TILE = (200, 200)
TITLE_CAPTION = (400, 18)
# A pixel differs from a face by more than this sum over its channels to count as drawn on it; a caption's
# pixels are near white, every channel above TEXT_LEVEL.
FACE_DIFFERENCE = 60
TEXT_LEVEL = 200


class ScreensWalk(typing.NamedTuple):
    """Where the walk of the screens taps and looks on one screen size with the default skin."""
    menu_button: tuple
    menu_tiles: dict
    menu_settings_tile: tuple
    title_right_button: tuple
    quit_answers: dict
    quit_no: tuple
    interface_tile: tuple
    title_caption: tuple
    # A point on a street of the demo town as a fresh start shows it, and one on the Cursor button of the card
    # that a tap there opens.
    street: tuple
    card_button: tuple


# The skin's small layout, on a 480x272 screen, as the program draws it there: three tiles of the main menu in a
# row of 157 pixels each and Settings below; the quit question over the menu; the Settings menu in two columns
# of four tiles, Interface the second of the left; the first view flat, the whole atlas in the middle with the
# town's main street upright at x 238 to 241, and the card's Cursor button across the bottom bar (x from 48,
# y from 204), its icon at the middle.  The title bar's band is that of the 800x480 screen (rows 0 to 35).
SMALL_SCREEN = (480, 272)
SCREENS_WALKS = {
    "screens": ScreensWalk(menu_button=MENU_BUTTON, menu_tiles=MENU_TILES, menu_settings_tile=MENU_SETTINGS_TILE,
                           title_right_button=TITLE_RIGHT_BUTTON, quit_answers=QUIT_ANSWERS, quit_no=QUIT_NO,
                           interface_tile=INTERFACE_TILE, title_caption=TITLE_CAPTION, street=CURSOR_TAP,
                           card_button=CURSOR_BUTTON),
    "screens-small": ScreensWalk(
        menu_button=(24, 228),
        menu_tiles={"Find": (4, 36, 161, 152), "Route": (161, 36, 318, 152), "My Orvalis": (318, 36, 476, 152),
                    "Settings": (4, 152, 161, 268)},
        menu_settings_tile=(82, 210), title_right_button=(453, 18),
        quit_answers={"Yes": (105, 138, 200, 186), "No": (285, 138, 370, 186)}, quit_no=(350, 160),
        interface_tile=(122, 123), title_caption=(240, 18), street=(240, 130), card_button=(235, 238)),
}
# The cases that play on a screen other than DEFAULT_SCREEN.
CASE_SCREENS = {"screens-small": SMALL_SCREEN}


def pixel_at(pixels, point):
    i = (point[1] * SCREEN_WIDTH + point[0]) * 3
    return pixels[i:i + 3]


# A point on the face of a one-answer message box of the main screen.
BOX_FACE = (150, 265)


def wait_for_box(program, timeout=STAGE_TIMEOUT):
    """The screen once it holds still with a one-answer box on it."""
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        pixels, settled = settled_rgb(previous)
        r, g, b = pixel_at(pixels, BOX_FACE)
        if settled and b > r + 60 and b > 120:
            return pixels
        check(program.running(), f"{program.name} ended before the box:\n{tail(program.stderr(), 40)}")
        check(time.monotonic() < deadline, f"no box within {timeout} s")
        previous = pixels


def drawn_bands(pixels, box, rows):
    """The runs of rows (rows true) or columns of box holding pixels other than its face, whose colour is the
    box's top-left pixel a few pixels in: [(first, last, whether the run holds caption-coloured pixels)]."""
    x0, y0, x1, y1 = box
    face = pixel_at(pixels, (x0 + 4, y0 + 4))
    outer, inner = ((y0 + 4, y1 - 4), (x0 + 4, x1 - 4)) if rows else ((x0 + 4, x1 - 4), (y0 + 4, y1 - 4))
    bands = []
    for a in range(*outer):
        drawn = text = False
        for b in range(*inner):
            pixel = pixel_at(pixels, (b, a) if rows else (a, b))
            if sum(abs(pixel[c] - face[c]) for c in range(3)) > FACE_DIFFERENCE:
                drawn = True
                text = text or min(pixel) > TEXT_LEVEL
        if not drawn:
            continue
        if bands and bands[-1][1] == a - 1:
            bands[-1] = (bands[-1][0], a, bands[-1][2] or text)
        else:
            bands.append((a, a, text))
    return bands


def check_caption_apart(pixels, name, box, rows):
    """The icon and then its caption in box, apart: below it (rows) or beside it, the caption's run with pixels
    of the caption's colour, and no run of the caption within the icon's."""
    bands = drawn_bands(pixels, box, rows)
    where = "below" if rows else "beside"
    check(len(bands) >= 2, f"{name}: the caption is not {where} its icon (runs {bands})")
    icon, caption = bands[0], bands[-1]
    check(caption[2], f"{name}: no caption-coloured pixels {where} the icon (runs {bands})")
    check(caption[0] > icon[1], f"{name}: the caption overlaps its icon (runs {bands})")


def walk_screens(executable, shots, case):
    """The screens as a new user opens them on the case's screen, each saved into SHOTS_DIR as <case>-<n>-...:
    the map with its controls, the main menu (each tile's caption below its icon), the quit question that the
    menu's Exit asks (each answer's caption beside its icon; No goes back to the map), the Settings menu's
    Interface page, and a tapped point's card."""
    walk = SCREENS_WALKS[case]
    screen = CASE_SCREENS.get(case, DEFAULT_SCREEN)
    check((SCREEN_WIDTH, SCREEN_HEIGHT) == screen,
          f"the {case} case plays on {screen[0]}x{screen[1]}, not on {SCREEN_WIDTH}x{SCREEN_HEIGHT}")
    data, root = fresh_data_folder(tapping_settings())
    print(f"data folder {data}")
    environment = {"ORVALIS_ROOT": None, "XDG_DATA_HOME": data}
    # The program lays itself out for 800x480 unless ORVALIS_SCREEN names another size: on the default screen it
    # starts as a user's does, on another it is told that screen's size.
    if screen != DEFAULT_SCREEN:
        environment["ORVALIS_SCREEN"] = f"{screen[0]}x{screen[1]}"
    log = Log(root)
    programs = []

    def step(point, before, name, what):
        return tap_and_settle(window, point, before, shots, f"{case}-{name}", what)

    with running(shots, case, programs):
        program, window = start_on_map(executable, root, case, log, programs, environment=environment)
        shown, _ = settled_rgb(None)
        screenshot(shots, f"{case}-1-map")
        check(shows_title_bar(screen_pixels()), "the map shows no status bar")

        menu = step(walk.menu_button, shown, "2-main-menu", "the menu button")
        for name, box in walk.menu_tiles.items():
            check_caption_apart(menu, f"the main menu's {name} tile", box, rows=True)

        question = step(walk.title_right_button, menu, "3-quit-question", "the main menu's Exit")
        for name, box in walk.quit_answers.items():
            check_caption_apart(question, f"the quit question's {name}", box, rows=False)
        back = step(walk.quit_no, question, "4-map-again", "the quit question's No")
        check(program.running(), "No ended the program")
        check(changed_near(menu, back, walk.menu_settings_tile), "No left the main menu open")

        menu = step(walk.menu_button, back, "5-main-menu-again", "the menu button")
        settings_menu = step(walk.menu_settings_tile, menu, "6-settings-menu", "the Settings tile")
        page = step(walk.interface_tile, settings_menu, "7-interface-page", "the Interface tile")
        check(changed_near(settings_menu, page, walk.title_caption), "the Interface tile opened no page")
        check(shows_title_bar(screen_pixels()), "the Interface page shows no title bar")
        on_map = step(walk.title_right_button, page, "8-map-again", "the page's Map button")

        card = step(walk.street, on_map, "9-card", "the tap on the street")
        check(changed_near(on_map, card, walk.street), "no cursor marker where the street was tapped")
        check(changed_near(on_map, card, walk.card_button), "the card shows no buttons")

        stop_cleanly(program, "the program")
    shutil.rmtree(data, ignore_errors=True)


def case_screens(executable, shots):
    walk_screens(executable, shots, "screens")


def case_screens_small(executable, shots):
    walk_screens(executable, shots, "screens-small")


# --- The drives ------------------------------------------------------------------------------


# The drives run headless, each with one program start; gpsd replays the simulator's NMEA log to the program.
# The simulator writes six sentences a second of driving (GGA, GSA, three GSV, RMC) and the replay waits
# this long after each, so a drive plays about 11 times as fast as it was driven; the program goes by the fixes'
# own times.  A sanitizer build sharing one core with other tests keeps up with that; at 16 times it fell
# behind, the GPS source skipped fixes, and a jump of three fixes over a junction left the vehicle matched on
# the road before it.
DRIVE_CASES = ("drive", "drive-detour", "drive-damaged-voice")
DRIVE_SPEED_KMH = 50
DRIVE_SENTENCE_DELAY = 0.015
# The most a replay may take.
DRIVE_REPLAY_SECONDS = 20
# Standing before the drive, and at the destination, where arrival is taken on a fix: gpsd finds out what the
# device sends from the first sentences, and with a detour calculated late the last fixes arrive on the new route.
DRIVE_SECONDS_BEFORE = 10
DRIVE_SECONDS_AFTER = 10
# How much longer than the replay the program may take to come to the end of the drive: it connects to gpsd
# again only once a second, and a sanitizer build on a loaded machine falls behind the fixes.  Once the replay is
# over no fix can bring the arrival, but the fixes it already holds can take long to follow.
DRIVE_LATE_SECONDS = 120
INSTALLED_ROUTE = re.compile(r"route: installed a route of (\d+) m to (\d+) targets")
VOICE_LINE = re.compile(r"sound: voice (-?\d+) stage (-?\d+) distance (-?\d+)")
ROUTE_OUT = re.compile(r"sound: RouteOut\b")
ROUTE_END = re.compile(r"sound: RouteEnd\b")
ROUTE_STORE_HEADER_BYTES = 2 + 3 + 8


def free_port():
    with contextlib.closing(socket.socket()) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def end_replay(replay):
    """Ends a replay that still runs (None: none was started)."""
    if replay is not None and replay.poll() is None:
        replay.terminate()
        try:
            replay.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            replay.kill()
            replay.wait()


def stored_route_points(path):
    """The number of points in a route store file; 0 for a header-only store."""
    data = read_bytes(path)
    check(data[:4] == b"CRC2" and len(data) >= 4 + ROUTE_STORE_HEADER_BYTES + 4, f"{path} is no route store")
    check(struct.unpack("<I", data[-4:])[0] == zlib.crc32(data[:-4]), f"{path}: the CRC does not match")
    payload = data[4:-4]
    check(payload[:2] == b"R5", f"{path}: not a store of version R5")
    if len(payload) == ROUTE_STORE_HEADER_BYTES:
        return 0
    return struct.unpack("<I", payload[ROUTE_STORE_HEADER_BYTES:ROUTE_STORE_HEADER_BYTES + 4])[0]


def write_drive_log(tool, town, lines, begin, stop, folder):
    """The simulator's NMEA log of a drive along the edges at 50 km/h from the stop begin on the first to the
    stop on the last; its path and its count of sentences."""
    path_file = os.path.join(folder, "drive.path")
    with open(path_file, "w", encoding="ascii") as out:
        for point in town.shape(lines, stop, begin):
            out.write("%.9f %.9f\n" % drive_route.degrees(point))
    log_path = os.path.join(folder, "drive.nmea")
    result = subprocess.run([tool, "--path", path_file, "--out", log_path, "--speed", str(DRIVE_SPEED_KMH),
                             "--before", str(DRIVE_SECONDS_BEFORE), "--after", str(DRIVE_SECONDS_AFTER)],
                            capture_output=True, text=True, timeout=TOOL_TIMEOUT)
    check(result.returncode == 0, f"{tool} failed ({result.returncode}): {result.stderr}")
    with open(log_path, encoding="ascii") as source:
        sentences = sum(1 for line in source if line.startswith("$"))
    return log_path, sentences


# --- The vehicle's marker -------------------------------------------------------------------------------------


# The vehicle stands inside a block of the town's centre, where no street's name is written over it: the view is
# stored centred on it, so that the vehicle, which the map follows, stands on the view's anchor, the middle of a
# north-up window.
MARKER_POINT = (DEMO_ROUTE_FROM[0] + 4176, DEMO_ROUTE_FROM[1] - 2684)
MARKER_AT = (SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
# The marker lies within this many pixels of its point, and shows at least so many pixels of its colours.
MARKER_REACH = 16
MARKER_PIXELS = 12
MARKER_FIXES = 600
MARKER_SENTENCE_DELAY = 0.2


def nmea(body):
    checksum = 0
    for character in body:
        checksum ^= ord(character)
    return f"${body}*{checksum:02X}\r\n"


def nmea_minutes(value, degree_digits):
    degrees = int(abs(value))
    return f"{degrees:0{degree_digits}d}{(abs(value) - degrees) * 60:07.4f}"


def nmea_fixes(path, points, knots=0.5, heading=45.0):
    """An RMC and a GGA a second at each (longitude, latitude) of points, north and east of the zero meridian."""
    lines = []
    for i, (longitude, latitude) in enumerate(points):
        clock = f"{12 + i // 3600:02d}{i // 60 % 60:02d}{i % 60:02d}.00"
        where = f"{nmea_minutes(latitude, 2)},N,{nmea_minutes(longitude, 3)},E"
        lines.append(nmea(f"GPRMC,{clock},A,{where},{knots:.1f},{heading:.1f},010526,,,A"))
        lines.append(nmea(f"GPGGA,{clock},{where},1,08,0.9,50.0,M,40.0,M,,"))
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write("".join(lines))


def skin_colours(executable, names):
    """The day skin's colours of the names (colours, and the colours of pens), as (red, green, blue)."""
    import zipfile  # only the marker case reads the package
    with zipfile.ZipFile(os.path.join(os.path.dirname(executable), SKIN_FILE)) as package:
        skin = next(name for name in package.namelist() if name.endswith("/day.skin"))
        text = package.read(skin).decode("utf-8")
    found = {}
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] in names and words[1].startswith("0x"):
            value = int(words[1], 16)
            found[words[0]] = ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
    check(set(found) == set(names), f"the day skin has no colour for {sorted(set(names) - set(found))}")
    return found


def marker_like(pixel, colours):
    """The pixel is one of the colours, or one darkened by the marker's light (each channel by the same
    factor)."""
    for colour in colours:
        if all(abs(p - c) <= 12 for p, c in zip(pixel, colour)):
            return True
        factors = [p / c for p, c in zip(pixel, colour) if c >= 32]
        if len(factors) == 3 and max(factors) - min(factors) <= 0.06 and 0.3 <= min(factors) <= 1.0:
            return True
    return False


def marker_pixels(pixels, colours, around, reach, area=MAP_FREE):
    """The marker-like pixels of the area within reach of around, and those further off."""
    near = far = 0
    x0, y0, x1, y1 = area
    for y in range(y0, y1):
        row = y * SCREEN_WIDTH * 3
        for x in range(x0, x1):
            i = row + x * 3
            if not marker_like(pixels[i:i + 3], colours):
                continue
            if abs(x - around[0]) <= reach and abs(y - around[1]) <= reach:
                near += 1
            else:
                far += 1
    return near, far


def case_vehicle_marker(executable, shots):
    """GPS fixes replayed through gpsd put the vehicle's marker, in the skin's colours, on the replayed position,
    and the map around it shows none of them."""
    missing = missing_tools(("gpsfake", "gpsd"))
    check(not missing, f"{', '.join(missing)} missing: run scripts/setup.sh")
    x, y = MARKER_POINT
    settings = accepted_settings()
    settings.update({"MapXc": 2 * x, "MapYc": 2 * y, "MapZoom": 4, "MapView": 0, "MapOrientation": 0})
    root = make_root(settings)
    # A vehicle creeping north-east from the point, a few centimetres a second.
    start = (x / drive_route.UNITS_PER_DEGREE, y / drive_route.UNITS_PER_DEGREE)
    log_path = os.path.join(root, "standing.nmea")
    nmea_fixes(log_path, [(start[0] + i * 1e-7, start[1] + i * 1e-7) for i in range(MARKER_FIXES)])
    colours = list(skin_colours(executable, ("PosCursor", "PosCursorNoGPSColor")).values())
    port = free_port()
    log = Log(root)
    programs = []
    replay = None
    around = (MARKER_AT[0] - MARKER_REACH, MARKER_AT[1] - MARKER_REACH, MARKER_AT[0] + MARKER_REACH + 1,
              MARKER_AT[1] + MARKER_REACH + 1)
    with running(shots, "vehicle-marker", programs):
        try:
            # The replay runs before the program starts, as scripts/run.sh starts it: a program that found
            # nobody on the port asks again ever more slowly.
            replay = start_replay(root, log_path, MARKER_SENTENCE_DELAY, port)
            program, _ = start_on_map(executable, root, "marker", log, programs,
                                      environment={"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"})
            deadline = time.monotonic() + STAGE_TIMEOUT
            while True:
                shown = screen_rgb()
                near, _ = marker_pixels(shown, colours, MARKER_AT, MARKER_REACH, around)
                if near >= MARKER_PIXELS:
                    break
                check(program.running(), f"the program ended\n{tail(program.stderr(), 40)}")
                check(replay.poll() is None, f"the replay ended with code {replay.returncode}")
                check(time.monotonic() < deadline,
                      f"no marker at {MARKER_AT} within {STAGE_TIMEOUT} s of the start ({near} pixels)")
                time.sleep(0.3)
            screenshot(shots, "vehicle-marker")
            near, far = marker_pixels(shown, colours, MARKER_AT, MARKER_REACH)
            print(f"the marker shows {near} pixels about {MARKER_AT}, {far} of its colours elsewhere on the map")
            check(far < MARKER_PIXELS, f"{far} pixels of the marker's colours away from the vehicle")
            stop_cleanly(program, "the program")
        finally:
            end_replay(replay)
    shutil.rmtree(root, ignore_errors=True)


# --- The lanes gauge ------------------------------------------------------------------------------------------

# The vehicle drives along the ring road (its two lanes each way, the one road of the demo town driven at 80 km/h:
# a time of 0.72 sixteenths of a second a metre) at 50 km/h towards a crossing where roads leave to the left and
# the right, and waits short of it: the lanes gauge shows the crossing's two lanes, each on its background picture.
# The crossing lies within the half kilometre the lanes are looked for ahead, so they show from the first matched
# fix on the road.  The vehicle keeps to its own side of the road, as a driver does: a fix on the road's middle line
# with the road's own bearing would match it perfectly, and a match of no cost at all is never handed on, which
# leaves the road's other way, heading back from the crossing, as the match.  The replay runs from before the
# program starts (2.5 times as fast as driven); the wait short of the crossing is long enough for a slow start.
LANES_CASES = ("lanes-gauge",)
RING_TIME_PER_METRE = (0.70, 0.74)
LANES_DRIVE_MS = 50 / 3.6
LANES_KEEP_RIGHT_METRES = 2.5
LANES_STANDING_FIXES = 15
# Where the drive stops short of the crossing, and how long it waits there.
LANES_SHORT_OF_METRES = 20
LANES_WAITING_FIXES = 600
LANES_SENTENCE_DELAY = 0.2
LANES_BACKGROUNDS = ("mb_lanes_bg_left", "mb_lanes_bg_right")
# The frame of a lane's background the lane's picture leaves free, in pixels; a colour within this much of the
# skin's, and the share of the frame that must show it.
LANES_FRAME = 6
LANES_TOLERANCE = 16
LANES_SHARE = 0.9
# The crossing's left lane leads left and straight on, its right lane straight on and right; without a route
# every lane shows its plain picture.  A picture's pixel at least this far from the background's colour is part
# of its arrow.
LANES_PICTURES = ("mb_lanes_leftstraight_noroute", "mb_lanes_straightright_noroute")
LANES_PICTURE_CONTRAST = 48


def decode_png(data):
    """(width, height, rows of (r, g, b, a)) of a non-interlaced 8-bit RGB or RGBA PNG."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    at, compressed, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data[at + 8:at + 8 + length])
        elif kind == b"IDAT":
            compressed += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, f"a PNG of depth {depth} and colour type {colour}")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                guess = a + b - c
                pa, pb, pc = abs(guess - a), abs(guess - b), abs(guess - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) + ((line[x * channels + 3],) if channels == 4
                                                                   else (255,)) for x in range(width)])
        previous = line
    return width, height, rows


def lane_backgrounds(executable):
    """The lanes gauge's left and right lanes as the screen shows them at its size: each lane's picture (of
    LANES_PICTURES) drawn on its background (of LANES_BACKGROUNDS).  Per lane its width and the [(dx, dy, (r, g,
    b))] of its arrow's pixels followed by those of its background's opaque frame."""
    import zipfile  # only the lanes case reads the package
    with zipfile.ZipFile(os.path.join(os.path.dirname(executable), SKIN_FILE)) as package:
        folder = f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x32/"
        lanes = []
        for background, picture in zip(LANES_BACKGROUNDS, LANES_PICTURES):
            width, height, rows = decode_png(package.read(folder + background + ".png"))
            check((width, height) == decode_png(package.read(folder + picture + ".png"))[:2],
                  f"{picture} is not of {background}'s size")
            arrow_rows = decode_png(package.read(folder + picture + ".png"))[2]
            frame = [(x, y, rows[y][x][:3]) for y in range(height) for x in range(width)
                     if rows[y][x][3] >= 250 and not (LANES_FRAME <= x < width - LANES_FRAME
                                                      and LANES_FRAME <= y < height - LANES_FRAME)]
            arrow = []
            for y in range(height):
                for x in range(width):
                    *colour, alpha = arrow_rows[y][x]
                    under = rows[y][x][:3]
                    shown = tuple(round((c * alpha + u * (255 - alpha)) / 255) for c, u in zip(colour, under))
                    if max(abs(a - b) for a, b in zip(shown, under)) > LANES_PICTURE_CONTRAST:
                        arrow.append((x, y, shown))
            check(frame, f"{background} has no opaque frame")
            check(arrow, f"{picture} shows nothing on {background}")
            lanes.append((width, arrow + frame))
    return lanes


def near_colour(pixels, x, y, colour):
    if not (0 <= x < SCREEN_WIDTH and 0 <= y < SCREEN_HEIGHT):
        return False
    i = (y * SCREEN_WIDTH + x) * 3
    return all(abs(pixels[i + k] - colour[k]) <= LANES_TOLERANCE for k in range(3))


def find_lanes_gauge(pixels, frames):
    """The screen position of the left lane with the right one beside it, each with its arrow on its framed
    background; None when there is none.  The plain backgrounds are of the map's own colour, so a frame alone is
    no gauge: the search starts from a pixel of the left lane's arrow."""
    (left_width, left), (_, right) = frames
    ax, ay, anchor = left[0]
    for y in range(SCREEN_HEIGHT):
        row = y * SCREEN_WIDTH * 3
        for x in range(SCREEN_WIDTH):
            i = row + x * 3
            if any(abs(pixels[i + k] - anchor[k]) > LANES_TOLERANCE for k in range(3)):
                continue
            ox, oy = x - ax, y - ay
            shown = 0
            for dx, dy, colour in left:
                shown += near_colour(pixels, ox + dx, oy + dy, colour)
            if shown < LANES_SHARE * len(left):
                continue
            shown = sum(near_colour(pixels, ox + left_width + dx, oy + dy, colour) for dx, dy, colour in right)
            if shown >= LANES_SHARE * len(right):
                return ox, oy
    return None


def ring_approach(town):
    """A directed edge of the ring road that ends at a crossing where the ring goes on and roads leave to both
    sides: the edge's line."""
    def ring(line):
        road = town.roads[line]
        return RING_TIME_PER_METRE[0] <= road[2] / max(road[6], 1) <= RING_TIME_PER_METRE[1]

    for line, road in enumerate(town.roads):
        if not ring(line) or road[6] < 10 * LANES_SHORT_OF_METRES:
            continue
        ways = [(next_line, drive_route.turn_angle(town, line, next_line)) for next_line, _ in town.continuing(line)]
        straight = any(ring(w) and abs(angle) < 20 for w, angle in ways)
        left = any(not ring(w) and angle < -60 for w, angle in ways)
        right = any(not ring(w) and angle > 60 for w, angle in ways)
        if straight and left and right:
            return line
    return None


def nmea_drive(path, fixes):
    """An RMC and a GGA a second at each (x, y, knots, course) of fixes, in map units north and east of zero."""
    lines = []
    for i, (x, y, knots, course) in enumerate(fixes):
        latitude, longitude = drive_route.degrees((x, y))
        clock = f"{12 + i // 3600:02d}{i // 60 % 60:02d}{i % 60:02d}.00"
        where = f"{nmea_minutes(latitude, 2)},N,{nmea_minutes(longitude, 3)},E"
        lines.append(nmea(f"GPRMC,{clock},A,{where},{knots:.1f},{course:.1f},010526,,,A"))
        lines.append(nmea(f"GPGGA,{clock},{where},1,08,0.9,50.0,M,40.0,M,,"))
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write("".join(lines))


def lanes_fixes(shape, stop_metres):
    """Fixes along the shape, LANES_KEEP_RIGHT_METRES to the right of its line: standing at its start, driving at
    LANES_DRIVE_MS up to stop_metres along it, then standing there."""
    north_metres = drive_route.metres_between((0, 0), (0, 1000)) / 1000

    def along(metres):
        for a, b in zip(shape, shape[1:]):
            step = drive_route.metres_between(a, b)
            if metres <= step or b == shape[-1]:
                t = min(metres / step, 1.0) if step > 0 else 0.0
                x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
                # A metre east is more map units than a metre north, by the latitude's cosine.
                cosine = math.cos(math.radians(drive_route.degrees((x, y))[0]))
                east, north = (b[0] - a[0]) * cosine, b[1] - a[1]
                length = math.hypot(east, north) or 1.0
                shift = LANES_KEEP_RIGHT_METRES / north_metres / length
                return (x + north * shift / cosine, y - east * shift), drive_route.bearing(a, b)
            metres -= step
        return shape[-1], 0.0

    knots = LANES_DRIVE_MS * 3600 / 1852
    point, course = along(0)
    fixes = [(point[0], point[1], 0.0, course)] * LANES_STANDING_FIXES
    metres = 0.0
    while metres < stop_metres:
        point, course = along(metres)
        fixes.append((point[0], point[1], knots, course))
        metres += LANES_DRIVE_MS
    point, course = along(stop_metres)
    fixes += [(point[0], point[1], 0.0, course)] * LANES_WAITING_FIXES
    return fixes


def case_lanes_gauge(executable, shots, exports):
    """GPS fixes replayed through gpsd drive the vehicle along the ring road towards a crossing with lanes: the
    lanes gauge shows the crossing's lanes, left and right, on the skin's lane backgrounds."""
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    line = ring_approach(town)
    check(line is not None, f"the demo town in {exports} has no crossing on its ring road")
    shape = town.shapes[line]
    stop_metres = town.roads[line][6] - LANES_SHORT_OF_METRES
    print(f"the drive runs along edge line {line} ({town.roads[line][6]} m) and stops {LANES_SHORT_OF_METRES} m "
          f"short of node {town.roads[line][1]}")
    frames = lane_backgrounds(executable)
    x, y = shape[0]
    settings = accepted_settings()
    settings.update({"MapXc": 2 * x, "MapYc": 2 * y, "MapZoom": 4, "MapView": 0, "ShowLanesGauge": 1})
    root = make_root(settings)
    log_path = os.path.join(root, "ring.nmea")
    nmea_drive(log_path, lanes_fixes(shape, stop_metres))
    port = free_port()
    log = Log(root)
    programs = []
    replay = None
    with running(shots, "lanes-gauge", programs):
        try:
            replay = start_replay(root, log_path, LANES_SENTENCE_DELAY, port)
            program, _ = start_on_map(executable, root, "lanes", log, programs,
                                      environment={"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"})
            deadline = time.monotonic() + STAGE_TIMEOUT
            while True:
                shown = screen_rgb()
                gauge = find_lanes_gauge(shown, frames)
                if gauge is not None:
                    break
                check(program.running(), f"the program ended\n{tail(program.stderr(), 40)}")
                check(replay.poll() is None, f"the replay ended with code {replay.returncode}")
                check(time.monotonic() < deadline, f"no lanes gauge within {STAGE_TIMEOUT} s of the start")
                time.sleep(0.3)
            screenshot(shots, "lanes-gauge")
            print(f"the lanes gauge shows two lanes at {gauge}")
            stop_cleanly(program, "the program")
        finally:
            end_replay(replay)
    shutil.rmtree(root, ignore_errors=True)


# --- A "geo:" link ------------------------------------------------------------------------------------------------


# The linked point lies in the town, away from the view a first start shows; the map point dialog's "Map" button,
# at the right of its title bar, takes its place to the map window.
GEO_LINK_POINT = MARKER_POINT
GEO_DIALOG_MAP_BUTTON = (SCREEN_WIDTH - 25, 19)
GEO_DIALOG_HOLD = 3.0


def held_rgb(hold, timeout=MAP_STEP_TIMEOUT):
    """The screen once it has held still for hold seconds."""
    deadline = time.monotonic() + timeout
    last, since = screen_rgb(), time.monotonic()
    while True:
        time.sleep(0.3)
        current = screen_rgb()
        if current != last:
            last, since = current, time.monotonic()
        elif time.monotonic() - since >= hold:
            return current
        check(time.monotonic() < deadline, f"the screen did not hold still for {hold} s within {timeout} s")


def case_geo_link(executable, shots):
    """A "geo:" link on the command line opens the map point dialog at the point once the program is ready; its
    "Map" button moves the map window there, and the view the program keeps for its next start is that point."""
    x, y = GEO_LINK_POINT
    settings = accepted_settings()
    settings["MapView"] = 0
    root = make_root(settings)
    link = f"geo:{y / drive_route.UNITS_PER_DEGREE:.7f},{x / drive_route.UNITS_PER_DEGREE:.7f}"
    log = Log(root)
    programs = []
    with running(shots, "geo-link", programs):
        program = Program(executable, root, "geo-link", [link])
        programs.append(program)
        window = find_window(program)
        print(log.wait_for(OPENED_DEMO_ATLAS.pattern, program))
        print(log.wait_for_stage(STAGE_READY, program))
        shown = log.wait_for(r"showing the map point (-?\d+),(-?\d+)", program)
        print(shown)
        point = tuple(int(v) for v in re.search(r"showing the map point (-?\d+),(-?\d+)", shown).groups())
        check(all(abs(a - b) <= 1 for a, b in zip(point, GEO_LINK_POINT)),
              f"the link {link} showed the map point {point}, not {GEO_LINK_POINT}")
        # The dialog comes up as the line is written; the map window may have drawn its first picture just
        # before, so the screen must hold still for a while on the dialog's.
        dialog = held_rgb(GEO_DIALOG_HOLD)
        screenshot(shots, "geo-link-1-point")
        check(distinct_colours(dialog) > 4, "the map point dialog shows no map")
        click(window, GEO_DIALOG_MAP_BUTTON)
        moved, changed = settled_rgb(dialog)
        screenshot(shots, "geo-link-2-map")
        check(changed, "the screen did not change after the dialog's Map button")
        check(shows_title_bar(screen_pixels()), "the map window's buttons are not back after the dialog")
        close_cleanly(program, window, "the program")
    view = stored_view(root)
    kept = (signed32(view["MapXc"]) // 2, signed32(view["MapYc"]) // 2)
    print(f"the view kept for the next start {kept}")
    check(all(abs(a - b) <= 1 for a, b in zip(kept, point)),
          f"the program kept the view at {kept}, not at the linked point {point}")
    shutil.rmtree(root, ignore_errors=True)


# The road nodes the drives' route runs between, in the demo town (make_demo_atlas --seed 1) in map units: the
# route takes three well spaced turns (right, left, right) and is clearly cheaper than any other, and from its
# second half a road leaves it whose cheapest way on to the route's last edge keeps off the route.  The drives
# start inside the route's first edge and end inside its last, as addresses along a street lie.
DRIVE_FROM = (52004352, 298880512)
DRIVE_TO = (51859840, 298825984)


class PlannedRoute(typing.NamedTuple):
    """A route worked out over the demo tool's edge lists: its edges, the stops inside its first and last edge
    where it begins and ends, and its length between them in metres."""
    lines: list
    begin: drive_route.Stop
    stop: drive_route.Stop
    metres: int


def plan_route(town, start, target, where):
    """The cheapest route from the road node start to the node target of the town (where: the folder its edge
    lists came from), begun and ended inside its end edges: standing on a junction the vehicle could be on any of
    its roads."""
    _, route = town.route(start, target)
    check(route, f"no route from node {start} to node {target} in {where}")
    begin, stop = town.stop_on(route[0]), town.stop_on(route[-1])
    metres = town.length(route[1:-1]) + town.roads[route[0]][6] - round(begin.metres) + round(stop.metres)
    return PlannedRoute(route, begin, stop, metres)


def write_route_store(root, planned):
    """The route store of the root names the planned route's start and destination, written now; its path."""
    store = os.path.join(root, *ROUTE_STORE)
    os.makedirs(os.path.dirname(store), exist_ok=True)
    (x0, y0), (x1, y1) = planned.begin.point, planned.stop.point
    with open(store, "wb") as out:
        out.write(route_store_bytes([(x0, y0, "Start"), (x1, y1, "Destination")], int(time.time())))
    return store


def wait_for_restored_route(log, program, planned):
    """Waits until the program has calculated the stored route again and installed it, and checks that it is the
    planned one: the trajectory is the route only when the program found the same one."""
    print(log.wait_for(r"route: restored 2 points from DataRoute\.bin", program))
    installed = log.wait_for(INSTALLED_ROUTE.pattern, program)
    print(installed)
    found = int(INSTALLED_ROUTE.search(installed).group(1))
    check(abs(found - planned.metres) <= max(20, planned.metres // 50),
          f"the program's route is {found} m long, the one worked out here {planned.metres} m")
    print(log.wait_for(r"sound: RouteCalculated\b", program))


@contextlib.contextmanager
def route_lines_on_failure(log):
    """On a failure in the block first prints the program's route and sound lines."""
    try:
        yield
    except Failure:
        said = [line for line in log.text().splitlines() if re.search(r"\]: (route|sound): ", line)]
        print("the program's route and sound lines:\n" + "\n".join(said), file=sys.stderr)
        raise


def drive_to_arrival(program, log, root, log_path, sentences, port):
    """Replays the drive's NMEA log once through gpsd on the port and waits until the program arrives at the
    destination; the program's log lines from the replay's start on.  The replay ends on every way out."""
    before = len(log.text())
    replay_started = time.monotonic()
    replay = start_replay(root, log_path, DRIVE_SENTENCE_DELAY, port, once=True)
    try:
        arrival = log.wait_for(ROUTE_END.pattern, program,
                               timeout=math.ceil(sentences * DRIVE_SENTENCE_DELAY) + DRIVE_LATE_SECONDS)
        print(arrival)
        print(log.wait_for(r"route: destination reached", program))
        print(f"the drive took {time.monotonic() - replay_started:.1f} s")
        return log.text()[before:].splitlines()
    finally:
        end_replay(replay)


def check_followed(drive_lines, turns, announcements=drive_route.announcement_problem):
    """The drive's log lines show the program following its route to the end: never off it, no other route
    installed, the route's turns (drive_route.turns) announced as announcements(turns, voice lines) accepts (what
    is wrong, or None)."""
    said = "\n".join(drive_lines)
    check(not ROUTE_OUT.search(said), f"RouteOut on the route:\n{tail(said, 40)}")
    check(not INSTALLED_ROUTE.search(said), f"another route installed on the route:\n{tail(said, 40)}")
    voices = [tuple(int(v) for v in m.groups()) for m in map(VOICE_LINE.search, drive_lines) if m]
    problem = announcements(turns, voices)
    check(problem is None, f"{problem}\nthe voice lines:\n" +
          "\n".join(line for line in drive_lines if VOICE_LINE.search(line)))


def check_ended(drive_lines):
    """No route is installed after the arrival."""
    end = next(i for i, line in enumerate(drive_lines) if ROUTE_END.search(line))
    check(not any(INSTALLED_ROUTE.search(line) for line in drive_lines[end:]),
          "a route was installed after the arrival:\n" + tail("\n".join(drive_lines), 20))


def check_route_store_empty(store):
    """The program, ended after the arrival, keeps no route in the route store."""
    points = stored_route_points(store)
    check(points == 0, f"DataRoute.bin still holds {points} points after the arrival")


SAYS_LINE = re.compile(r"sound: says (.*)$")
ENGLISH_PACK = os.path.join("Program", "wav", "0409~English (WAV)")
# A pack of the user's: the English sounds, a rule file broken after its header and one sound damaged.
DAMAGED_PACK = os.path.join("OrvalisContent", "Voices", "0409~Damaged (WAV)")
DAMAGED_RULES = ('header {\n  name = "Damaged";\n  voice_id = "damaged-0409";\n  version = "1";\n'
                 '  format = "wav";\n  langid = "0409";\n}\nmsg = left -> "Left" then;\n')
DAMAGED_SOUND = "Left"


def write_damaged_pack(executable, root):
    """The damaged pack, made the current one."""
    shipped = os.path.join(os.path.dirname(executable), "wav", "0409~English (WAV)")
    pack = os.path.join(root, DAMAGED_PACK)
    shutil.copytree(shipped, pack)
    with open(os.path.join(pack, "vmconfig.cfg"), "w", encoding="utf-8") as out:
        out.write(DAMAGED_RULES)
    with open(os.path.join(pack, DAMAGED_SOUND + ".wav"), "wb") as out:
        out.write(b"RIFF" + bytes(random.Random(5).randrange(256) for _ in range(4000)))


def wav_seconds(path):
    """The playing time of a PCM RIFF file, as soxi reads it."""
    result = subprocess.run(["soxi", "-D", path], capture_output=True, text=True)
    check(result.returncode == 0, f"soxi cannot read {path}: {result.stderr.strip()}")
    return float(result.stdout.strip())


def check_recording(root, recording, log_lines, pack=ENGLISH_PACK, skipped=()):
    """What ORVALIS_AUDIO_RECORD kept is as long as the sounds the log says were played, each turn's words among
    them: the program played the pack's sounds, nothing else and nothing less.  Only the chain taken last may be
    cut short, by the end of the run."""
    said = [m.group(1).split() for m in map(SAYS_LINE.search, log_lines) if m]
    check(said, "the log says no sound was played")
    pack = os.path.join(root, pack)
    check(os.path.isdir(pack), f"no voice pack in {pack}")
    durations = {}
    lengths = []
    for words in said:
        print("said: " + " ".join(words))
        for name in words:
            if name not in durations:
                # A damaged sound counts as there, and is skipped when played.
                durations[name] = 0.0 if name in skipped else wav_seconds(os.path.join(pack, name + ".wav"))
        lengths.append(sum(durations[name] for name in words))
    turns = [words for words in said if any(w in TURN_WORDS for w in words)]
    check(turns, "no chain the player took says a turn")
    check(os.path.isfile(recording), f"no recording {recording} after the program ended")
    recorded = wav_seconds(recording)
    whole = sum(lengths)
    print(f"recorded {recorded:.2f} s of speech; the sounds said last {whole:.2f} s, the last chain {lengths[-1]:.2f} s")
    check(whole - lengths[-1] - 0.05 <= recorded <= whole + 0.05,
          f"the recording lasts {recorded:.2f} s, the sounds said {whole:.2f} s (the last chain {lengths[-1]:.2f} s)")


TURN_WORDS = {"Left", "Right", "KeepLeft", "KeepRight", "LeftHi", "RightHi", "UTurnLeft", "UTurnRight",
              "Roundabout"}


def case_drive(executable, exports, tool, detour, damaged_voice=False):
    """The program drives a route across the demo town on replayed fixes: the route it calculates is the one
    worked out here, it announces the route's turns in order, and arrival at the destination ends the route.  With
    detour the drive leaves the route at one junction: the program says so, calculates a detour and still arrives."""
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    start = town.nearest_node(DRIVE_FROM)
    target = town.nearest_node(DRIVE_TO)
    check(town.positions[start] == DRIVE_FROM and town.positions[target] == DRIVE_TO,
          f"the demo town in {exports} has no road nodes at {DRIVE_FROM} and {DRIVE_TO}")
    planned = plan_route(town, start, target, exports)
    route, begin, stop, metres = planned
    driven = route
    if detour:
        leaving = drive_route.choose_detour(town, route)
        check(leaving is not None, "the route has no junction where a drive can leave it for good")
        at, driven = leaving
        print(f"the drive leaves the route at node {town.roads[route[at]][0]} for node {town.roads[driven[at]][1]}")
    turns = drive_route.turns(town, route, begin)
    print(f"route: {len(route)} edges, {metres} m, turns {turns}")

    settings = accepted_settings()
    settings["LoadActiveRoute"] = 1
    if damaged_voice:
        settings["VoicePack"] = "\\" + DAMAGED_PACK.replace(os.sep, "\\")
    root = make_root(settings)
    if damaged_voice:
        write_damaged_pack(executable, root)
    log_path, sentences = write_drive_log(tool, town, driven, begin, stop, root)
    check(sentences * DRIVE_SENTENCE_DELAY <= DRIVE_REPLAY_SECONDS,
          f"the drive's {sentences} sentences take more than {DRIVE_REPLAY_SECONDS} s to replay")
    store = write_route_store(root, planned)

    port = free_port()
    # Nothing listens on the port until the route is installed; the program keeps asking.  What it says goes
    # into a recording, which plays on no sound card.
    recording = os.path.join(root, "drive.wav")
    environment = {**HEADLESS, "ORVALIS_GPS": f"gpsd:127.0.0.1:{port}", "ORVALIS_AUDIO_RECORD": recording}
    log = Log(root)
    program = Program(executable, root, "drive", environment=environment)
    try:
        with route_lines_on_failure(log):
            print(log.wait_for(OPENED_DEMO_ATLAS.pattern, program))
            wait_for_restored_route(log, program, planned)
            print(log.wait_for_stage(STAGE_READY, program))
            drive_lines = drive_to_arrival(program, log, root, log_path, sentences, port)
            if detour:
                said = "\n".join(drive_lines)
                out = next((i for i, line in enumerate(drive_lines) if ROUTE_OUT.search(line)), None)
                check(out is not None, f"no RouteOut on leaving the route:\n{tail(said, 40)}")
                detours = [line for line in drive_lines[out + 1:] if INSTALLED_ROUTE.search(line)]
                check(detours, f"no detour installed after RouteOut:\n{tail(said, 40)}")
                print(f"detour: {detours[0]}")
            else:
                check_followed(drive_lines, turns)
            check_ended(drive_lines)
            stop_cleanly(program, "the program")
            check_route_store_empty(store)
            if damaged_voice:
                lines = log.text().splitlines()
                check(any(DAMAGED_SOUND in m.group(1).split() for m in map(SAYS_LINE.search, lines) if m),
                      "the built-in rules never said the damaged sound's name")
                check_recording(root, recording, lines, DAMAGED_PACK, skipped=(DAMAGED_SOUND,))
                current = stored_value(root, "VoicePack")
                check(current is not None and current.endswith("0409~Damaged (WAV)"),
                      f"the pack the drive spoke with is {current!r}, not the damaged one")
            else:
                check_recording(root, recording, log.text().splitlines())
    finally:
        program.stop()
    shutil.rmtree(root, ignore_errors=True)


def drive_main(executable, options):
    """The drives run headless: no virtual display, no X tools."""
    unready = setup_failure(executable, ("gpsfake", "gpsd", "soxi"), demo_atlas=True)
    if unready is not None:
        return unready
    if not options.exports or not options.path_drive:
        return fail("the drives need --exports and --path-drive", 2)
    exports = os.path.abspath(options.exports)
    missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(exports, name))]
    if missing:
        return fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
    return reported(lambda: case_drive(executable, exports, os.path.abspath(options.path_drive),
                                       options.case == "drive-detour", options.case == "drive-damaged-voice"))


def lanes_main(executable, options):
    """The lanes case plays on the virtual display with gpsd, over the demo tool's edge lists."""
    unready = setup_failure(executable, (*TOOLS, "gpsfake", "gpsd"), demo_atlas=True)
    if unready is not None:
        return unready
    if not options.exports:
        return fail("the lanes case needs --exports")
    exports = os.path.abspath(options.exports)
    missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(exports, name))]
    if missing:
        return fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
    if os.environ.get(IN_DISPLAY) != "1":
        return rerun_on_display()
    return reported(lambda: case_lanes_gauge(executable, os.path.abspath(options.shots), exports))


# --- What every script's main does ------------------------------------------------------


def missing_tools(tools):
    """The tools neither on the path nor in /usr/sbin (where gpsd lives, off a user's path)."""
    return [tool for tool in tools if shutil.which(tool) is None and not os.path.exists(f"/usr/sbin/{tool}")]


def demo_atlas_beside(executable):
    """The demo atlas every build places beside the executable."""
    return os.path.join(os.path.dirname(executable), DEMO_ATLAS_FOLDER)


def fail(message, code=1):
    """Says why the script cannot run; its exit code."""
    print(f"FAIL: {message}", file=sys.stderr)
    return code


def setup_failure(executable, tools=(), demo_atlas=False):
    """None when the executable, the tools and (with demo_atlas) the demo atlas beside the executable are
    there; else the exit code, once it is said what is missing."""
    if not os.access(executable, os.X_OK):
        return fail(f"no executable {executable}")
    missing = missing_tools(tools)
    if missing:
        return fail(f"{', '.join(missing)} missing: run scripts/setup.sh")
    if demo_atlas and not os.path.isdir(demo_atlas_beside(executable)):
        return fail(f"no {DEMO_ATLAS_FOLDER} folder beside {executable}: every build places the demo atlas there")
    return None


def rerun_on_display(screen=DEFAULT_SCREEN):
    """Runs the script again, with the same arguments, on a virtual X display of the screen's (width, height);
    its exit code."""
    width, height = screen
    env = dict(os.environ, **{IN_DISPLAY: "1", SCREEN_VARIABLE: f"{width}x{height}"})
    # -noreset: by default the server resets when its last client leaves,
    # and a program that connects during the reset finds no display ("x11
    # not available"); between two starts of a case, and on a loaded
    # machine, that happened.
    command = ["xvfb-run", "-a", "-s", f"-screen 0 {width}x{height}x24 -noreset", sys.executable,
               os.path.abspath(sys.argv[0]), *sys.argv[1:]]
    return subprocess.run(command, env=env).returncode


def reported(run):
    """Plays run(): PASS and 0, or FAIL with what failed and 1."""
    began = time.monotonic()
    try:
        run()
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print(f"PASS ({time.monotonic() - began:.1f} s)")
    return 0


def standalone_main(doc, run, shots=True, needs_display=True, tools=(), demo_atlas=False):
    """The main of a script of end-to-end cases: EXECUTABLE [SHOTS_DIR] [--case CASE].

    run is run(executable, shots) (run(executable) without shots), or a dict of them by case name, which adds
    the --case option.  needs_display is True, False or the case names that need one: those check the X tools
    and start the script again under xvfb-run.  tools are checked whatever the case; with demo_atlas the folder
    the build places beside the executable must be there."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    if shots:
        parser.add_argument("shots")
    if isinstance(run, dict):
        parser.add_argument("--case", choices=sorted(run), required=True)
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    arguments = (executable, os.path.abspath(options.shots)) if shots else (executable,)
    if isinstance(run, dict):
        run = run[options.case]
    display = needs_display if isinstance(needs_display, bool) else options.case in needs_display
    unready = setup_failure(executable, (*TOOLS, *tools) if display else tools, demo_atlas)
    if unready is not None:
        return unready
    if display and os.environ.get(IN_DISPLAY) != "1":
        return rerun_on_display()
    return reported(lambda: run(*arguments))


def peer_main(doc, case, run):
    """The main of a case played against the local services host: EXECUTABLE SHOTS_DIR --case CASE --peer PEER,
    where PEER is the orvalis_services_peer executable; run(executable, shots, peer) plays on a virtual X
    display."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=[case], required=True)
    parser.add_argument("--peer", required=True, help="the orvalis_services_peer executable")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    peer = os.path.abspath(options.peer)
    unready = setup_failure(executable, TOOLS)
    if unready is not None:
        return unready
    if not os.access(peer, os.X_OK):
        return fail(f"no services peer {peer}")
    if os.environ.get(IN_DISPLAY) != "1":
        return rerun_on_display()
    return reported(lambda: run(executable, os.path.abspath(options.shots), peer))


CASES = {"first-start": case_first_start, "two-instances": case_two_instances, "damaged-skin": case_damaged_skin,
         "failed-start": case_failed_start, "tap-redraws": case_tap_redraws,
         "unreadable-settings": case_unreadable_settings, "demo-atlas": case_demo_atlas, "map": case_map,
         "route-restore": case_route_restore, "cursor-go": case_cursor_go, "vehicle-marker": case_vehicle_marker,
         "geo-link": case_geo_link, "screens": case_screens, "screens-small": case_screens_small}
# The cases that play on the demo atlas.
ATLAS_CASES = ("demo-atlas", "map", "route-restore", "cursor-go", "vehicle-marker", "geo-link", "screens",
               "screens-small")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--case", choices=[*CASES, *DRIVE_CASES, *LANES_CASES])
    what.add_argument("--timing", type=int, metavar="RUNS")
    parser.add_argument("--exports", help="the drives: the folder the demo tool wrote the atlas and its exports to")
    parser.add_argument("--path-drive", help="the drives: the path_drive_nmea tool")
    options = parser.parse_args()

    executable = os.path.abspath(options.executable)
    if options.case in DRIVE_CASES:
        return drive_main(executable, options)
    if options.case in LANES_CASES:
        return lanes_main(executable, options)
    unready = setup_failure(executable, TOOLS, options.case in ATLAS_CASES)
    if unready is not None:
        return unready
    if os.environ.get(IN_DISPLAY) != "1":
        return rerun_on_display(CASE_SCREENS.get(options.case, DEFAULT_SCREEN))
    if options.timing is not None:
        return reported(lambda: timing(executable, options.timing))
    return reported(lambda: CASES[options.case](executable, os.path.abspath(options.shots)))


if __name__ == "__main__":
    sys.exit(main())
