#!/usr/bin/env python3
"""The friends login of the real executable against the local services host, played by a user on a virtual X
display.

    orvalis_friends_e2e.py EXECUTABLE SHOTS_DIR --case friends-login --peer PEER

friends-login: PEER (orvalis_services_peer) serves the talk protocol, with the friends service on its services 2,
3 and 5, on 127.0.0.1 with a CA it makes at start; the program reads the endpoint table it writes through
ORVALIS_ENDPOINTS and trusts its CA through the setting TrustedCAFile.  The root's settings leave only the friends
offer new.  The first start asks "Turn on Orvalis.Friends?"; Yes is clicked and the login dialog comes.  A wrong
password, typed on the X keyboard, is refused: the program shows "Authentication failed: wrong login/password" and,
once that box is closed, the login dialog again.  The right password logs in: the log tells the state
"Authorized", and the main menu's Find menu offers "Friends" (greyed while the service is not online).

Then the peer goes silent: it answers nothing and drops the session, so the program's new login waits for an
answer while the Find menu's "Friends" is greyed; when the peer answers again (the login it held back first) the
state is "Authorized" again.  Neither the password nor a token stands in the settings file, its profiles or the
log.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as friends-<n>-...
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_cloud_e2e as cloud  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402

# --- What the program and the peer log and show -----------------------------------------------------------------

# The line the program logs on each change of the friends service's state.
STATE_LINE = re.compile(r'friends: state "(.*)"$')
AUTHORIZED = "Authorized"
STARTING = "Starting"

# The captions of the offer's question box (the program's name), the login dialog and the menus; what the
# program logs of a failure it tells.
OFFER = "Orvalis Navigator"
LOGIN_DIALOG = "Orvalis.Friends/Cloud"
TOLD_WRONG_PASSWORD = r'friends: told "Authentication failed: wrong login/password"$'
MAIN_MENU = "Main menu"
FIND_MENU = "Find"

# The account the peer knows; the wrong password the user types first.
LOGIN = "e2e.friends"
PASSWORD = "Fz4-qPass-61wd"
WRONG = "Wrong-Pass-0"

# The peer's lines: a login it answered, and one it let go unanswered while silent.
PEER_ACCEPTED = r"^friends login e2e\.friends accepted$"
PEER_REFUSED = r"^friends login e2e\.friends refused with 23$"
PEER_SILENT = r"^friends silent$"
PEER_IGNORED = r"^friends login ignored$"
PEER_ANSWERING = r"^friends answering$"

PEER_FOLDER = "peer"
PEER_CA = "\\peer\\ca.pem"

# --- Where the user taps ----------------------------------------------------------------------------------------

# Points on an 800x480 screen with the default skin.  The question box's Yes (its left button) and the warning
# box's one OK; the login dialog's fields and Ok are the cloud case's.
OFFER_YES = (252, 266)
BOX_OK = (400, 266)
# The Find tile of the main menu, and in the Find menu (two tiles a row) the insides of the tiles of "Friends"
# (the second row's left) and of "Waypoints" (beside it), which is never greyed.
FIND_TILE = (136, 146)
FRIENDS_TILE = (8, 150, 396, 252)
WAYPOINTS_TILE = (404, 150, 792, 252)


class Peer(e2e.ServicesPeer):
    """orvalis_services_peer serving one account; told to go silent and to answer again on its input."""

    def __init__(self, executable, folder):
        super().__init__(executable, folder, ["--account", f"{LOGIN}:{PASSWORD}"], cloud.PEER_START_TIMEOUT)


class Player(cloud.Player):
    """The friends case's run; it reads the states the whole run's log told."""

    def __init__(self, executable, root, shots, programs):
        e2e.Player.__init__(self, executable, root, shots, programs, "friends")
        self.run_log = None

    def type_anew(self, field, caption, text, what):
        """As type_into, after taking away what the entry held."""
        self.tap(field, f"{what}-entry", caption)
        e2e.run_tool(["xdotool", "key", "--repeat", "40", "--delay", "20", "BackSpace"])
        e2e.run_tool(["xdotool", "type", "--delay", "80", text])
        self.shown, _ = e2e.settled_rgb(self.shown, e2e.STAGE_TIMEOUT)
        self.screenshot(f"{what}-typed")
        self.tap(cloud.TITLE_RIGHT, f"{what}-entered")

    def states(self):
        return [m.group(1) for m in map(STATE_LINE.search, self.run_log.text().splitlines()) if m]

    def wait_state(self, wanted, since=0, timeout=e2e.STAGE_TIMEOUT):
        """Waits until the last state logged is wanted, with more than since states told before it."""
        deadline = time.monotonic() + timeout
        while True:
            told = self.states()
            if len(told) > since and told[-1] == wanted:
                return told
            e2e.check(self.program.running(), f"the program ended:\n{e2e.tail(self.program.stderr(), 40)}")
            e2e.check(time.monotonic() < deadline,
                      f"the friends state is not {wanted!r} within {timeout} s; the log told {told}")
            time.sleep(0.1)


def saturation(pixels, box):
    """The mean spread between the strongest and the weakest colour channel over the box: a greyed tile is drawn
    in greys."""
    x0, y0, x1, y1 = box
    total = count = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            offset = (y * e2e.SCREEN_WIDTH + x) * 3
            r, g, b = pixels[offset:offset + 3]
            total += max(r, g, b) - min(r, g, b)
            count += 1
    return total / count


def find_menu(player, what):
    """Opens the Find menu from the map and gives its picture; the menu is closed again."""
    player.tap(e2e.MENU_BUTTON, f"{what}-main-menu", MAIN_MENU)
    shown = player.tap(FIND_TILE, f"{what}-find-menu", FIND_MENU)
    player.tap(cloud.TITLE_RIGHT, f"{what}-map")
    return shown


def case_friends_login(executable, shots, peer_executable):
    settings = e2e.tapping_settings()
    settings.update({"EnableOrvalisFriends": 0, "TrustedCAFile": PEER_CA})
    root = e2e.make_root(settings)
    print(f"device root {root}")
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if re.fullmatch(r"friends-\d+-.*\.png", name):
                os.remove(os.path.join(shots, name))
    programs = []
    peer = Peer(peer_executable, os.path.join(root, PEER_FOLDER))
    player = Player(executable, root, shots, programs)
    try:
        with e2e.running(shots, "friends", programs):
            player.run_log = e2e.Log(root)
            player.start("friends", {"ORVALIS_ENDPOINTS": peer.endpoints})
            player.wait_shown(OFFER, "offer")
            player.tap(OFFER_YES, "offer-yes", LOGIN_DIALOG)
            e2e.check(e2e.stored_value(root, "FriendsServiceEnabled") == "1",
                      "the offer's Yes did not switch FriendsServiceEnabled on")

            # A wrong password: refused, told, and asked again.
            player.type_into(cloud.LOGIN_FIELD, "Login", LOGIN, "login")
            player.type_into(cloud.PASSWORD_FIELD, "Password", WRONG, "wrong-password")
            player.tap(cloud.LOGIN_OK, "refused", OFFER)
            print(player.log.wait_for(TOLD_WRONG_PASSWORD, player.program))
            peer.wait_lines(PEER_REFUSED, player.program)
            e2e.check(AUTHORIZED not in player.states(), f"a refused login told {player.states()}")
            player.tap(BOX_OK, "asked-again", LOGIN_DIALOG)

            # The right one.
            player.type_anew(cloud.PASSWORD_FIELD, "Password", PASSWORD, "password")
            player.tap(cloud.LOGIN_OK, "logged-in")
            told = player.wait_state(AUTHORIZED)
            print(f"states: {told}")
            peer.wait_lines(PEER_ACCEPTED, player.program)
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            player.screenshot("online")
            online = find_menu(player, "online")
            friends, waypoints = saturation(online, FRIENDS_TILE), saturation(online, WAYPOINTS_TILE)
            print(f"the Find menu's Friends tile has colour {friends:.1f}, its Waypoints tile {waypoints:.1f}")
            e2e.check(friends > 8, "the Find menu's Friends entry is greyed while the service is online")

            # The peer goes silent and drops the session: the new login waits, and the peer that answers again
            # lets it in.
            since = len(player.states())
            peer.command("friends silent")
            peer.wait_lines(PEER_SILENT, player.program)
            player.wait_state(STARTING, since)
            peer.wait_lines(PEER_IGNORED, player.program)
            starting = find_menu(player, "starting")
            greyed = saturation(starting, FRIENDS_TILE)
            print(f"while starting the Friends tile has colour {greyed:.1f}")
            e2e.check(greyed < friends / 2, "the Find menu's Friends entry is not greyed while the service starts")
            since = len(player.states())
            peer.command("friends answer")
            peer.wait_lines(PEER_ANSWERING, player.program)
            told = player.wait_state(AUTHORIZED, since)
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            player.screenshot("online-again")
            print(f"states: {told}")
            peer.wait_lines(PEER_ACCEPTED, player.program, count=2)

            e2e.close_cleanly(player.program, player.window, "the friends run")
            check_no_password(root)
        peer.stop()
    finally:
        for program in programs:
            program.stop()
        peer.stop()
    shutil.rmtree(root, ignore_errors=True)


def check_no_password(root):
    """Neither password in the settings file, its profiles and copies, the credentials file or the log."""
    files = [os.path.join(root, "Program", "log.txt")]
    for folder, _, names in os.walk(os.path.join(root, "Settings")):
        files.extend(os.path.join(folder, name) for name in names)
    for path in files:
        data = e2e.read_bytes(path)
        for secret in (PASSWORD, WRONG):
            e2e.check(not cloud.holds_text(data, secret), f"{path} holds a password")


def main():
    return e2e.peer_main(__doc__, "friends-login", case_friends_login)


if __name__ == "__main__":
    sys.exit(main())
