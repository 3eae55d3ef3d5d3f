#!/usr/bin/env python3
"""The cloud synchronisation of the real executable against the local services host, played by a user on a
virtual X display.

    orvalis_cloud_e2e.py EXECUTABLE SHOTS_DIR --case cloud --peer PEER

cloud: PEER (orvalis_services_peer) serves the transport and talk protocols on 127.0.0.1 with a CA it makes at
start; the program reads the endpoint table it writes through ORVALIS_ENDPOINTS and trusts its CA through the
setting TrustedCAFile.  The root's settings leave only the cloud offer new.  The first start offers the
synchronisation; "Synchronize" is clicked, the login dialog comes, its Login and Password fields are clicked and
typed into on the X keyboard ("Remember password" stays as the program proposes it, on) and its Ok taken.  The
log then tells the status "Synchronized", the map's cloud menu opens the cloud page with its kinds, and the
peer's store (its --dump file) holds the profile's settings: the one seeded here among them, no device-local
key and no secret.  Neither the password nor a token stands in the settings file, the profile or the log.

A second start on the same root, whose endpoint table names a port nobody listens on: the status tells the
connection's error (in the log and in the cloud button's balloon), the map still answers a tap (the main menu opens
and closes), and the desktop's close ends the program without waiting on the network, well within the harness's
limit.  A third start against a server that takes the connection and never answers closes as quickly.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as cloud-<n>-...
"""

import os
import re
import select
import shutil
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvalis_e2e as e2e  # noqa: E402

# --- What the program and the peer log, write and store ------------------------------------------------------

# The line it logs on each change of the synchronisation's status as the map's cloud button tells it.
STATUS_LINE = re.compile(r'cloud: status "(.*)"$')
SYNCHRONIZED = "Synchronized"
IN_PROGRESS = "Synchronization in progress"
# What the status says while the transport's server cannot be reached.
CONNECTION_FAILED = "Connection failed"

# The captions of the first-start offer, the login dialog and the cloud page (the offer's and the page's are the
# same), and of the main menu.
OFFER = "Orvalis.Cloud"
LOGIN_DIALOG = "Orvalis.Friends/Cloud"
CLOUD_PAGE = "Orvalis.Cloud"
MAIN_MENU = "Main menu"

# The account the peer knows and the user types.  The password is long and odd enough that finding it anywhere
# is no accident.
LOGIN = "e2e.cloud"
PASSWORD = "Qv7-wPass-83kz"

# A setting of the profile that travels, seeded with a value other than its default (the statute length unit),
# and settings that must never travel: device-local keys and the secrets.
SEEDED_KEY, SEEDED_VALUE = "OptionDistanceUnit", "2"
LOCAL_KEYS = ("InetPermission", "TrustedCAFile")
SECRET_KEYS = ("FriendsToken", "TCPSessionID")

# The peer's files, in a folder of the device root so that TrustedCAFile can name its CA as a device path.
PEER_FOLDER = "peer"
PEER_CA = "\\peer\\ca.pem"

# --- Where the user taps ---------------------------------------------------------------------------------------

# Points on an 800x480 screen with the default skin.  The offer's "Synchronize" (the landscape box's left
# button); the login dialog's Login and Password fields and its Ok; the title bar's right button (the entry
# dialog's Ok, the page's Map).
SYNCHRONIZE = (250, 325)
LOGIN_FIELD = (450, 157)
PASSWORD_FIELD = (470, 195)
LOGIN_OK = (250, 333)
TITLE_RIGHT = e2e.TITLE_RIGHT_BUTTON
# The map's cloud button (left of the traffic jams button) and, in its menu (captioned as the page is),
# "Settings" and "Information" (the third and fourth items), which shows the status in the button's balloon.
CLOUD_BUTTON = (524, 24)
CLOUD_MENU_SETTINGS = (400, 254)
CLOUD_MENU_INFORMATION = (400, 306)
# The cloud page's check boxes: the service's switch, then Waypoints, History/Favorites and Settings.
PAGE_BOXES = {"Turn on Orvalis.Cloud": (771, 84), "Waypoints": (767, 152), "History/Favorites": (767, 188),
              "Settings": (767, 224)}
# Half the side of a check box.
BOX_HALF = 9

# --- Limits ----------------------------------------------------------------------------------------------------

# The peer makes its CA and listens within this.
PEER_START_TIMEOUT = 60
# From the desktop's close to the exit on the unreachable server, the sanitizer build's leak check included:
# generous for a loaded machine (the close takes about a second on an idle one), yet below a transaction's
# 30 s time-out, so that a close that waited one out fails, and far under the harness's EXIT_TIMEOUT.
QUIT_LIMIT = 20


class Peer(e2e.ServicesPeer):
    """orvalis_services_peer serving one account, its store dumped into the folder."""

    def __init__(self, executable, folder):
        self.dump = os.path.join(folder, "store.txt")
        super().__init__(executable, folder, ["--account", f"{LOGIN}:{PASSWORD}", "--dump", self.dump],
                         PEER_START_TIMEOUT)

    def store(self):
        try:
            with open(self.dump, encoding="utf-8", errors="replace") as source:
                return source.read()
        except OSError:
            return ""


def stored_settings(store):
    """The settings lines of a store dump: [(profile, key, value)]."""
    found = []
    for line in store.splitlines():
        if line.startswith("setting "):
            fields = line[len("setting "):].split("\t")
            if len(fields) == 3:
                found.append(tuple(fields))
    return found


class Player(e2e.Player):
    """The cloud case's run; it also reads the statuses the whole run's log told."""

    def __init__(self, executable, root, shots, programs):
        super().__init__(executable, root, shots, programs, "cloud")
        self.run_log = None

    def start(self, name, environment=None):
        self.run_log = e2e.Log(self.root)
        super().start(name, environment)

    def type_into(self, field, caption, text, what):
        """Clicks the field, which opens its entry dialog of the caption, types text on the X keyboard and takes
        the entry's Ok."""
        self.tap(field, f"{what}-entry", caption)
        e2e.run_tool(["xdotool", "type", "--delay", "80", text])
        self.shown, _ = e2e.settled_rgb(self.shown, e2e.STAGE_TIMEOUT)
        self.screenshot(f"{what}-typed")
        self.tap(TITLE_RIGHT, f"{what}-entered")

    def statuses(self):
        """The statuses logged since the start, in order."""
        return [m.group(1) for m in map(STATUS_LINE.search, self.run_log.text().splitlines()) if m]

    def wait_status(self, wanted, after=None, timeout=e2e.STAGE_TIMEOUT):
        """Waits until the last status logged since the start is wanted (and, with after, follows that
        status)."""
        deadline = time.monotonic() + timeout
        while True:
            told = self.statuses()
            if told and told[-1] == wanted and (after is None or after in told[:-1]):
                return told
            e2e.check(self.program.running(), f"the program ended:\n{e2e.tail(self.program.stderr(), 40)}")
            e2e.check(time.monotonic() < deadline,
                      f"the status is not {wanted!r} within {timeout} s; the log told {told}")
            time.sleep(0.1)

    def wait_map(self):
        print(self.log.wait_for_stage(e2e.STAGE_READY, self.program))
        print(self.log.wait_for(e2e.shown_line("Map"), self.program))
        e2e.wait_until_drawn(looks_right=e2e.shows_title_bar)
        self.shown = e2e.screen_rgb()


def ticked(pixels, centre):
    """Whether the check box at centre is ticked: a ticked box is filled with the skin's blue, an empty one is
    white inside its outline."""
    x0, y0 = centre
    blue = 0
    for y in range(y0 - BOX_HALF, y0 + BOX_HALF + 1):
        for x in range(x0 - BOX_HALF, x0 + BOX_HALF + 1):
            offset = (y * e2e.SCREEN_WIDTH + x) * 3
            r, g, b = pixels[offset:offset + 3]
            blue += b > 140 and r < 100 and b > g + 40
    return blue * 2 > (2 * BOX_HALF + 1) ** 2


def wait_for_store(peer, program, accept, what, timeout=e2e.STAGE_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        store = peer.store()
        if accept(store):
            return store
        e2e.check(program.running(), f"the program ended:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"the peer's store does not hold {what} within {timeout} s:\n{store}")
        time.sleep(0.2)


def holds_seeded(store):
    return any(key == SEEDED_KEY and value == SEEDED_VALUE for _, key, value in stored_settings(store))


def holds_text(data, text):
    """Whether the bytes hold text in UTF-8 or in UTF-16 (the settings file's profiles of old versions)."""
    return text.encode("utf-8") in data or text.encode("utf-16-le") in data


def decoded(data):
    """The text of a settings file, UTF-16 with its byte order mark or UTF-8."""
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16", errors="replace")
    return data.decode("utf-8", errors="replace")


def check_no_secret(root, store):
    """Neither the password nor the login token in the settings file, its profiles and copies, the log or the
    synchronised settings; a remembered login's token only in the credentials file, for the owner alone."""
    settings_folder = os.path.join(root, "Settings")
    credentials = os.path.join(settings_folder, "credentials.ini")
    e2e.check(os.path.isfile(credentials), "the remembered login left no credentials file")
    e2e.check(os.stat(credentials).st_mode & 0o077 == 0, "the credentials file is readable by others")
    remembered = re.search(r"^FriendsToken\s*=\s*(\S.*?)\s*$", decoded(e2e.read_bytes(credentials)), re.MULTILINE)
    e2e.check(remembered is not None and len(remembered.group(1)) >= 8,
              "the credentials file holds no login token after a remembered login")
    # The services host answers a login with the account's id, which is the login name unless it is given
    # another: then the name is all the token is, and no secret.
    token = remembered.group(1)
    secrets = (PASSWORD,) if token == LOGIN else (PASSWORD, token)

    travelled = {key for _, key, _ in stored_settings(store)}
    for key in (*LOCAL_KEYS, *SECRET_KEYS):
        e2e.check(key not in travelled, f"the peer's store holds {key}")
    files = [os.path.join(root, "Program", "log.txt")]
    for folder, _, names in os.walk(settings_folder):
        files.extend(os.path.join(folder, name) for name in names if os.path.join(folder, name) != credentials)
    for what, data in [("the peer's store", store.encode("utf-8")), *((p, e2e.read_bytes(p)) for p in files)]:
        for key in SECRET_KEYS:
            e2e.check(re.search(r"^\s*" + key + r"\s*=", decoded(data), re.MULTILINE) is None, f"{what} holds {key}")
        for secret in secrets:
            e2e.check(not holds_text(data, secret), f"{what} holds the {'password' if secret == PASSWORD else 'token'}")
    e2e.check(not holds_text(e2e.read_bytes(credentials), PASSWORD), "the credentials file holds the password")


def endpoint_table(root, name, port):
    """An endpoint table whose services are all on the port of 127.0.0.1."""
    path = os.path.join(root, name)
    with open(path, "w", encoding="utf-8") as table:
        table.write(f"transport tls localhost {port}\ntalk tls localhost {port}\n")
    return path


def close_in_time(player, what):
    """The desktop's close ends the program with code 0 and no leak, within QUIT_LIMIT seconds."""
    asked = time.monotonic()
    e2e.request_close(player.window)
    code = player.program.wait_exit(e2e.EXIT_TIMEOUT)
    took = time.monotonic() - asked
    print(f"the close {what} took {took:.1f} s")
    e2e.check(code == 0, f"the close {what} ended the program with code {code}\n"
                         f"{e2e.tail(player.program.stderr(), 40)}")
    e2e.check(took < QUIT_LIMIT, f"the close {what} took {took:.1f} s, not under {QUIT_LIMIT} s")
    player.program.check_no_leak()


def wait_connected(listener, program, timeout=e2e.STAGE_TIMEOUT):
    """Waits until the program's connection stands in the listener's queue, never accepted."""
    deadline = time.monotonic() + timeout
    while not select.select([listener], [], [], 0.1)[0]:
        e2e.check(program.running(), f"the program ended:\n{e2e.tail(program.stderr(), 40)}")
        e2e.check(time.monotonic() < deadline, f"the program did not connect to the silent server in {timeout} s")


def case_cloud(executable, shots, peer_executable):
    settings = e2e.tapping_settings()
    settings.update({"EnableOrvalisCloud": 0, "TrustedCAFile": PEER_CA, SEEDED_KEY: SEEDED_VALUE})
    root = e2e.make_root(settings)
    print(f"device root {root}")
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if re.fullmatch(r"cloud-\d+-.*\.png", name):
                os.remove(os.path.join(shots, name))
    programs = []
    peer = Peer(peer_executable, os.path.join(root, PEER_FOLDER))
    player = Player(executable, root, shots, programs)
    try:
        with e2e.running(shots, "cloud", programs):
            player.start("cloud", {"ORVALIS_ENDPOINTS": peer.endpoints})
            player.wait_shown(OFFER, "offer")
            player.tap(SYNCHRONIZE, "synchronize", LOGIN_DIALOG)
            player.type_into(LOGIN_FIELD, "Login", LOGIN, "login")
            player.type_into(PASSWORD_FIELD, "Password", PASSWORD, "password")
            player.tap(LOGIN_OK, "logged-in")
            told = player.wait_status(SYNCHRONIZED, after=IN_PROGRESS)
            print(f"statuses: {told}")
            store = wait_for_store(peer, player.program, holds_seeded, f"{SEEDED_KEY} = {SEEDED_VALUE}")
            player.shown = e2e.screen_rgb()
            player.screenshot("synchronized")
            player.tap(CLOUD_BUTTON, "information-menu", OFFER)
            player.tap(CLOUD_MENU_INFORMATION, "information-synchronized")
            player.tap(CLOUD_BUTTON, "cloud-menu", OFFER)
            player.tap(CLOUD_MENU_SETTINGS, "cloud-page", CLOUD_PAGE)
            unticked = [kind for kind, centre in PAGE_BOXES.items() if not ticked(player.shown, centre)]
            e2e.check(not unticked, f"the cloud page does not show {unticked} on")
            player.tap(TITLE_RIGHT, "map")
            stored = stored_settings(store)
            print(f"the peer's store holds {len(stored)} settings of the profiles {sorted({p for p, _, _ in stored})}")
            settings_of = {key: value for _, key, value in stored}
            e2e.check(settings_of.get(SEEDED_KEY) == SEEDED_VALUE,
                      f"the peer's store holds {SEEDED_KEY} = {settings_of.get(SEEDED_KEY)!r}")
            e2e.check(settings_of.get("SystemLanguage") == "1033",
                      f"the peer's store holds SystemLanguage = {settings_of.get('SystemLanguage')!r}")
            e2e.close_cleanly(player.program, player.window, "the synchronised run")
            check_no_secret(root, peer.store())
        peer.stop()

        # The same root against ports nobody listens on.
        with e2e.running(shots, "cloud-closed-port", programs):
            player.start("closed-port", {"ORVALIS_ENDPOINTS": endpoint_table(root, "closed.txt", e2e.free_port())})
            player.wait_map()
            told = player.wait_status(CONNECTION_FAILED)
            print(f"statuses: {told}")
            e2e.check(SYNCHRONIZED not in told, f"the status told {SYNCHRONIZED!r} with no server: {told}")
            player.shown, _ = e2e.settled_rgb(None, e2e.STAGE_TIMEOUT)
            player.screenshot("connection-failed")
            player.tap(CLOUD_BUTTON, "closed-port-information-menu", OFFER)
            player.tap(CLOUD_MENU_INFORMATION, "closed-port-information")
            player.tap(e2e.MENU_BUTTON, "closed-port-main-menu", MAIN_MENU)
            player.tap(TITLE_RIGHT, "closed-port-map")
            e2e.check(player.statuses()[-1] == CONNECTION_FAILED,
                      f"the status changed to {player.statuses()[-1]!r} with no server")
            close_in_time(player, "with the port closed")

        # A server that takes the connection and never answers: the close does not wait for its handshake.
        with socket.socket() as silent, e2e.running(shots, "cloud-silent-server", programs):
            silent.bind(("127.0.0.1", 0))
            silent.listen(8)
            player.start("silent-server", {"ORVALIS_ENDPOINTS": endpoint_table(root, "silent.txt",
                                                                                silent.getsockname()[1])})
            player.wait_map()
            wait_connected(silent, player.program)
            player.screenshot("silent-server")
            close_in_time(player, "with the server silent")
    finally:
        for program in programs:
            program.stop()
        peer.stop()
    shutil.rmtree(root, ignore_errors=True)


def main():
    return e2e.peer_main(__doc__, "cloud", case_cloud)


if __name__ == "__main__":
    sys.exit(main())
