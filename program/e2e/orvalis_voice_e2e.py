#!/usr/bin/env python3
"""The voice of the real executable: its packs and its Sound page.

    orvalis_voice_e2e.py EXECUTABLE SHOTS_DIR --case voice

voice: a fresh root on a virtual X display: the first start installs the English and German packs the build made
into the program folder's built-in "wav" folder; the map's sound button shows the sound menu, whose "Settings"
opens the Sound page; a tap on its mute row mutes the program, and the setting is stored when it ends.

The drives of orvalis_e2e.py hear what the program says: drive records it, drive-damaged-voice speaks with a
damaged pack.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as voice-<n>-...
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# Points on an 800x480 screen with the default skin: the map's sound button (second of the top row), the sound
# menu's "Settings" item, the Sound page's mute row and its Back.
SOUND_BUTTON = (174, 24)
SOUND_MENU_SETTINGS = (400, 240)
MUTE_ROW = (771, 83)
PAGE_BACK = (30, 18)
PACKS = ("0409~English (WAV)", "0407~Deutsch (WAV)")
INSTALLED = r"voice: installed (\d+) files of the built-in voice packs"


def case_voice(executable, shots):
    root = e2e.make_root(e2e.tapping_settings())
    print(f"device root {root}")
    # No sound card: what is said goes into a recording.
    environment = {"ORVALIS_AUDIO_RECORD": os.path.join(root, "voice.wav")}
    log = e2e.Log(root)
    programs = []

    def step(point, before, name, what):
        return e2e.tap_and_settle(window, point, before, shots, f"voice-{name}", what)

    with e2e.running(shots, "voice", programs):
        program, window = e2e.start_on_map(executable, root, "voice", log, programs, environment=environment)
        print(log.wait_for(INSTALLED, program))
        for pack in PACKS:
            folder = os.path.join(root, "Program", "wav", pack)
            e2e.check(os.path.isfile(os.path.join(folder, "vmconfig.cfg")), f"no pack {pack} was installed")
        shown, _ = e2e.settled_rgb(None)
        e2e.screenshot(shots, "voice-1-map")
        menu = step(SOUND_BUTTON, shown, "2-sound-menu", "the sound button")
        page = step(SOUND_MENU_SETTINGS, menu, "3-sound-page", "the sound menu's Settings")
        e2e.check(e2e.changed_near(menu, page, e2e.TITLE_CAPTION), "Settings opened no page")
        muted = step(MUTE_ROW, page, "4-muted", "the mute row")
        step(PAGE_BACK, muted, "5-map", "the page's Back")
        e2e.stop_cleanly(program, "the program")
    stored = e2e.stored_value(root, "SoundMute")
    e2e.check(stored == "1", f"SoundMute is stored as {stored!r}, not 1")
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.standalone_main(__doc__, {"voice": case_voice},
                                 tools=("soxi",), demo_atlas=True))
