#!/usr/bin/env python3
"""Speed-camera warnings of the real executable on a virtual X display, gpsd replaying drives past the demo town's
cameras.

    orvalis_speedcam_e2e.py EXECUTABLE SHOTS_DIR --exports DIR --path-drive TOOL --case speedcam

speedcam: a fresh root whose "Speedcams" folder already holds a damaged "broken.ysc".  The first start installs the
demo atlas and the demo town's speed cameras; its scan skips the damaged file, says so in the log and removes it,
and the program starts all the same.  The stored route across the town is calculated again and driven on replayed
fixes past the cameras on it (a fixed 30 km/h camera, an average-speed zone and a red light): the map shows the
notify gauge, the program hands a warning to its sound module, which plays it into the recording
(ORVALIS_AUDIO_RECORD), and the log says so.  Then the main menu, Settings, Alerts and its "Selecting SPEEDCAM
types" switch those three types off with real clicks, and the settings hold them off once the program ends.  A
second start drives the same route again, with no warning at all.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as speedcam-<n>-...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_route  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402

# The demo town's cameras on the drive's route, by type, and the settings that switch their warnings.
DRIVE_TYPES = {0: "SpeedCamEnabled_StaticCamera", 1: "SpeedCamEnabled_SpeedCamera", 8: "SpeedCamEnabled_wtRedLight"}

# The damaged file put into the Speedcams folder before the first start, and the demo town's file that start
# installs beside it.
SPEEDCAMS = ("OrvalisContent", "Speedcams")
DAMAGED_FILE = "broken.ysc"
DEMO_FILE = "demo.ysc"
INSTALLED = r"warnings: installed (\d+) speed-camera files of the demo town"
REMOVED_DAMAGED = r"warnings: removed the damaged speed-camera file .*\\" + re.escape(DAMAGED_FILE) + r"$"
LOADED = r"warnings: [1-9]\d* speed-camera files loaded"

# What the program logs of its warnings: the presenter each change of the warnings it shows, the sound module
# each warning handed to it.
ALERTS = re.compile(r"warnings: (\d+) alerts, the first of type (-?\d+) at (-?\d+) m")
NO_ALERTS = re.compile(r"warnings: no alerts$")
WARNING_SOUND = re.compile(r"sound: (warning -?\d+ distance -?\d+ speed -?\d+|warning_\w+)$")

# The sounds of warnings in the voice packs, and of their beeps.
WARNING_SOUND_PREFIX = "warning_"
BEEP_SOUND_PREFIX = "warning_beep_"

# What a recording may run longer for each chain of sounds played: the output of a chain may go on a little
# past its sounds.
CHAIN_SLACK = 0.05

# The notify gauge on the map while the fixed camera's alert is on, the drive being well over its limit: a block
# this many pixels square of the face of the skin's alert frame ("re_notify_gauge_alert", alike by day and by
# night), within this many of each channel, looked for every NOTIFY_SAMPLE pixels in the screen's right part
# below the top bar, where the route panels put the gauge.  No other picture on that part of the map is of that
# red over such a block: the road shields' red is of a few rows of text.
NOTIFY_ALERT_FRAME = "re_notify_gauge_alert"
NOTIFY_TOLERANCE = 8
NOTIFY_BLOCK = 24
NOTIFY_SAMPLE = 4
NOTIFY_AREA = (440, 40, 800, 440)

# The drives go at 50 km/h as the other drives do, six sentences a second of driving replayed about five times as
# fast as driven: a camera's alert, some 25 s of driving, stays on the screen for seconds even when a sanitized build
# on a loaded machine follows the fixes at once.
SENTENCE_DELAY = 0.03
DRIVE_REPLAY_SECONDS = 120

# Points on an 800x480 screen with the default skin: the Settings menu's Alerts tile (the right one of the third
# row), the Alerts page's "Selecting SPEEDCAM types" button, and in the types dialog the switch of each row as it
# shows first and, for the rows below, after the scroll bar's down button was clicked as often as given.
ALERTS_TILE = (600, 310)
TYPES_BUTTON = (400, 464)
TYPES_SCROLL_DOWN = (787, 467)
TYPE_SWITCHES = {0: (0, (750, 66)), 1: (0, (750, 120)), 8: (1, (750, 54))}
PAGE_BACK = (30, 18)


def write_damaged_file(root):
    """A junk "broken.ysc" in the Speedcams folder of the root; its path."""
    folder = os.path.join(root, *SPEEDCAMS)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, DAMAGED_FILE)
    with open(path, "wb") as out:
        out.write(b"YSC?" + bytes((i * 37 + 11) % 256 for i in range(3000)))
    return path


def alert_faces(executable):
    """The face colours of the notify gauge's alert frame in the skin beside the executable, by day and by
    night: the middle pixel of each picture."""
    faces = set()
    with zipfile.ZipFile(os.path.join(os.path.dirname(executable), e2e.SKIN_FILE)) as package:
        folder = f"{e2e.SCREEN_WIDTH}x{e2e.SCREEN_HEIGHT}x32/"
        for mode in ("", "night/"):
            width, height, rows = e2e.decode_png(package.read(f"{folder}{mode}{NOTIFY_ALERT_FRAME}.png"))
            faces.add(rows[height // 2][width // 2][:3])
    return tuple(sorted(faces))


def notify_gauge_at(pixels, faces):
    """Where the screen shows the notify gauge's alert frame: the top left corner of a block of NOTIFY_BLOCK
    pixels square of one of its faces inside NOTIFY_AREA; None when there is none."""
    left, top, right, bottom = NOTIFY_AREA
    offsets = [(dx, dy) for dy in range(0, NOTIFY_BLOCK, NOTIFY_SAMPLE) for dx in range(0, NOTIFY_BLOCK, NOTIFY_SAMPLE)]

    def near(x, y, face):
        i = (y * e2e.SCREEN_WIDTH + x) * 3
        return all(abs(pixels[i + k] - face[k]) <= NOTIFY_TOLERANCE for k in range(3))

    for y in range(top, bottom - NOTIFY_BLOCK, NOTIFY_SAMPLE):
        for x in range(left, right - NOTIFY_BLOCK, NOTIFY_SAMPLE):
            for face in faces:
                if near(x, y, face) and all(near(x + dx, y + dy, face) for dx, dy in offsets):
                    return x, y
    return None


def save_rgb(pixels, shots, name):
    """Keeps a screen grab of 8-bit RGB triples as SHOTS_DIR/name.png."""
    os.makedirs(shots, exist_ok=True)
    result = subprocess.run(["convert", "-size", f"{e2e.SCREEN_WIDTH}x{e2e.SCREEN_HEIGHT}", "-depth", "8", "rgb:-",
                             os.path.join(shots, name + ".png")], input=pixels, capture_output=True,
                            timeout=e2e.TOOL_TIMEOUT)
    e2e.check(result.returncode == 0, f"convert could not write {name}.png: {result.stderr.decode(errors='replace')}")


def alerting(lines):
    """Whether the presenter's last word in the lines is that it shows alerts."""
    for line in reversed(lines):
        if ALERTS.search(line):
            return True
        if NO_ALERTS.search(line):
            return False
    return False


def drive_past_cameras(program, log, root, log_path, sentences, port, shots, label, faces, warned):
    """Replays the drive once and waits until the program has arrived, looking at the screen on the way.  With
    warned the program must show the notify gauge while it alerts (the first screen that shows it is saved) and
    hand a warning sound on; without, it must log no alert, hand on no warning sound and never show the gauge.
    The program's log lines from the replay's start on."""
    before = len(log.text())
    started = time.monotonic()
    replay = e2e.start_replay(root, log_path, SENTENCE_DELAY, port, once=True)
    limit = sentences * SENTENCE_DELAY + e2e.DRIVE_LATE_SECONDS
    gauge = None
    try:
        while True:
            lines = log.text()[before:].splitlines()
            arrived = any(e2e.ROUTE_END.search(line) for line in lines)
            if gauge is None and (alerting(lines) or not warned):
                pixels = e2e.screen_rgb()
                gauge = notify_gauge_at(pixels, faces)
                if gauge is not None:
                    save_rgb(pixels, shots, f"speedcam-{label}-notify-gauge")
                    e2e.check(warned, f"the drive with its types switched off shows a notify gauge at {gauge}")
                    print(f"the notify gauge shows at {gauge}")
            if arrived:
                break
            e2e.check(program.running(), f"the program ended during the drive\n{e2e.tail(program.stderr(), 40)}")
            e2e.check(time.monotonic() - started < limit,
                      f"no arrival within {limit:.0f} s of the replay's start\n{e2e.tail(log.text()[before:], 40)}")
            time.sleep(0.1)
        print(log.wait_for(r"route: destination reached", program))
        print(f"the drive took {time.monotonic() - started:.1f} s")
    finally:
        e2e.end_replay(replay)
    lines = log.text()[before:].splitlines()
    alerts = [line for line in lines if ALERTS.search(line)]
    sounds = [line for line in lines if WARNING_SOUND.search(line)]
    if warned:
        types = sorted({int(ALERTS.search(line).group(2)) for line in alerts})
        print(f"the drive alerted of the types {types}")
        e2e.check(set(types) & set(DRIVE_TYPES),
                  f"the drive alerted of the types {types}, none of {sorted(DRIVE_TYPES)}:\n" + "\n".join(alerts))
        e2e.check(gauge is not None, "no notify gauge showed while the program alerted:\n" + "\n".join(alerts))
        e2e.check(sounds, "no warning sound was handed on during the drive:\n" + "\n".join(alerts))
        print("\n".join(sounds))
    else:
        e2e.check(not alerts and not sounds,
                  "the drive with its types switched off still warned:\n" + "\n".join(alerts + sounds))
    return lines


def check_recording(root, recording, lines):
    """What ORVALIS_AUDIO_RECORD kept is as long as the sounds the log says were played, warning sounds among
    them: up to CHAIN_SLACK longer for each chain played, and shorter by at most the chain taken last, which the
    end of the run may cut, and the beeps, which the next warning stops."""
    said = [m.group(1).split() for m in map(e2e.SAYS_LINE.search, lines) if m]
    warned = [words for words in said if any(word.startswith(WARNING_SOUND_PREFIX) for word in words)]
    e2e.check(warned, "the log says no warning sound was played:\n" + "\n".join(" ".join(w) for w in said))
    pack = os.path.join(root, e2e.ENGLISH_PACK)
    durations = {}
    lengths = []
    for words in said:
        for name in words:
            if name not in durations:
                durations[name] = e2e.wav_seconds(os.path.join(pack, name + ".wav"))
        lengths.append(sum(durations[name] for name in words))
    beeps = sum(length for words, length in zip(said, lengths)
                if all(word.startswith(BEEP_SOUND_PREFIX) for word in words))
    e2e.check(os.path.isfile(recording), f"no recording {recording} after the program ended")
    recorded = e2e.wav_seconds(recording)
    whole = sum(lengths)
    print(f"recorded {recorded:.2f} s; the sounds said last {whole:.2f} s, the beeps {beeps:.2f} s, the last chain "
          f"{lengths[-1]:.2f} s; warning chains: " + ", ".join(" ".join(words) for words in warned))
    e2e.check(whole - lengths[-1] - beeps - CHAIN_SLACK <= recorded <= whole + CHAIN_SLACK * len(said),
              f"the recording lasts {recorded:.2f} s, the sounds said {whole:.2f} s (the beeps {beeps:.2f} s, "
              f"the last chain {lengths[-1]:.2f} s)")


def switch_types_off(window, shown, shots):
    """From the map through the main menu, Settings and Alerts to the types dialog, where each of DRIVE_TYPES is
    switched off with a click; back on the map.  The screen then."""
    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, f"speedcam-{name}", what)

    main_menu = step(e2e.MENU_BUTTON, shown, "3a-main-menu", "the menu button")
    settings_menu = step(e2e.MENU_SETTINGS_TILE, main_menu, "3b-settings", "the Settings tile")
    page = step(ALERTS_TILE, settings_menu, "3c-alerts", "the Alerts tile")
    e2e.check(e2e.changed_near(settings_menu, page, e2e.TITLE_CAPTION), "the Alerts tile opened no page")
    types = step(TYPES_BUTTON, page, "3d-types", "the types button")
    e2e.check(e2e.changed_near(page, types, e2e.TITLE_CAPTION), "the types button opened no dialog")
    scrolled = 0
    for kind, (scrolls, point) in sorted(TYPE_SWITCHES.items(), key=lambda item: item[1][0]):
        while scrolled < scrolls:
            types = step(TYPES_SCROLL_DOWN, types, f"3e-scrolled-{scrolled + 1}", "the scroll bar's down button")
            scrolled += 1
        types = step(point, types, f"3f-type-{kind}-off", f"the switch of type {kind}")
    page = step(PAGE_BACK, types, "3g-alerts-again", "the types dialog's Back")
    return step(e2e.TITLE_RIGHT_BUTTON, page, "3h-map", "the Alerts page's map button")


def case_speedcam(executable, shots, exports, tool):
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    start, target = town.nearest_node(e2e.DRIVE_FROM), town.nearest_node(e2e.DRIVE_TO)
    e2e.check(town.positions[start] == e2e.DRIVE_FROM and town.positions[target] == e2e.DRIVE_TO,
              f"the demo town in {exports} has no road nodes at {e2e.DRIVE_FROM} and {e2e.DRIVE_TO}")
    planned = e2e.plan_route(town, start, target, exports)
    faces = alert_faces(executable)
    print(f"route: {len(planned.lines)} edges, {planned.metres} m")

    settings = e2e.tapping_settings()
    settings["LoadActiveRoute"] = 1
    root = e2e.make_root(settings)
    print(f"device root {root}")
    damaged = write_damaged_file(root)
    log_path, sentences = e2e.write_drive_log(tool, town, planned.lines, planned.begin, planned.stop, root)
    e2e.check(sentences * SENTENCE_DELAY <= DRIVE_REPLAY_SECONDS,
              f"the drive's {sentences} sentences take more than {DRIVE_REPLAY_SECONDS} s to replay")
    e2e.write_route_store(root, planned)
    port = e2e.free_port()
    log = e2e.Log(root)
    programs = []

    # The first start: the damaged file skipped and removed, the demo cameras installed and loaded, a drive that
    # warns, and the drive's types switched off.
    recording = os.path.join(root, "first.wav")
    environment = {"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}", "ORVALIS_AUDIO_RECORD": recording}
    with running_with_lines(shots, "speedcam-first", programs, log):
        program, window = e2e.start_on_map(executable, root, "first", log, programs, environment=environment)
        print(log.wait_for(INSTALLED, program))
        print(log.wait_for(REMOVED_DAMAGED, program))
        e2e.check(not os.path.exists(damaged), f"{damaged} is still there after the scan")
        e2e.check(os.path.isfile(os.path.join(root, *SPEEDCAMS, DEMO_FILE)), "the demo cameras were not installed")
        e2e.wait_for_restored_route(log, program, planned)
        print(log.wait_for(LOADED, program))
        e2e.screenshot(shots, "speedcam-1-map")
        lines = drive_past_cameras(program, log, root, log_path, sentences, port, shots, "2", faces, warned=True)
        shown, _ = e2e.settled_rgb(None)
        switch_types_off(window, shown, shots)
        e2e.stop_cleanly(program, "the first start")
    check_recording(root, recording, lines)
    for kind, key in DRIVE_TYPES.items():
        stored = e2e.stored_value(root, key)
        e2e.check(stored == "0", f"{key} (type {kind}) is stored as {stored!r}, not 0")

    # The second start: the same drive with the types off gives no warning.
    e2e.write_route_store(root, planned)
    log.mark()
    environment["ORVALIS_AUDIO_RECORD"] = os.path.join(root, "second.wav")
    with running_with_lines(shots, "speedcam-second", programs, log):
        program, window = e2e.start_on_map(executable, root, "second", log, programs, environment=environment)
        e2e.wait_for_restored_route(log, program, planned)
        e2e.screenshot(shots, "speedcam-4-map")
        drive_past_cameras(program, log, root, log_path, sentences, port, shots, "5", faces, warned=False)
        e2e.screenshot(shots, "speedcam-5-arrived")
        e2e.stop_cleanly(program, "the second start")
    shutil.rmtree(root, ignore_errors=True)


class running_with_lines:
    """e2e.running, which on a failure first prints the program's warnings, route and sound lines."""

    def __init__(self, shots, label, programs, log):
        self.inner = e2e.running(shots, label, programs)
        self.log = log

    def __enter__(self):
        return self.inner.__enter__()

    def __exit__(self, kind, value, trace):
        if kind is not None and issubclass(kind, e2e.Failure):
            said = [line for line in self.log.text().splitlines()
                    if re.search(r"\]: (route|sound|warnings): ", line)]
            print("the program's route, sound and warnings lines:\n" + "\n".join(said), file=sys.stderr)
        return self.inner.__exit__(kind, value, trace)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=["speedcam"], required=True)
    parser.add_argument("--exports", required=True, help="the folder the demo tool wrote the atlas and its exports to")
    parser.add_argument("--path-drive", required=True, help="the path_drive_nmea tool")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    unready = e2e.setup_failure(executable, (*e2e.TOOLS, "gpsfake", "gpsd", "soxi", "convert"), demo_atlas=True)
    if unready is not None:
        return unready
    exports = os.path.abspath(options.exports)
    missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(exports, name))]
    if missing:
        return e2e.fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
    if os.environ.get(e2e.IN_DISPLAY) != "1":
        return e2e.rerun_on_display()
    return e2e.reported(lambda: case_speedcam(executable, os.path.abspath(options.shots), exports,
                                              os.path.abspath(options.path_drive)))


if __name__ == "__main__":
    sys.exit(main())
