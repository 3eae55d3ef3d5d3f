#!/usr/bin/env python3
"""The traffic of the real executable against the local services host, played by a user on a virtual X display.

    orvalis_traffic_e2e.py EXECUTABLE SHOTS_DIR --case traffic --peer PEER --exports DIR

traffic: PEER (orvalis_services_peer) serves the talk protocol on 127.0.0.1 with a CA it makes at start; the
program reads the endpoint table it writes through ORVALIS_ENDPOINTS and trusts its CA through the setting
TrustedCAFile.  The peer's jams close one directed edge of the route worked out from the demo tool's edge lists
(DIR, beside the demo atlas) between two road nodes of the town, and it serves one road event on the route's
second edge.  The program starts with that route stored, the jams not used and the demo town's broadcast replayed
(TMCDataPath naming the demo tool's town_tmc.rds) but shown: it installs the route of the edge lists, and the
jams client asks the peer for the jams at once.  Once they are in, the traffic button's menu opens the "Traffic
jams" page, whose "Use jams for automatic routing" is clicked on; the setting is stored and the route is checked
against the jams: the program takes the way round the closed edge, as long as the edge lists say.  A level nearer
(by the map's key) the broadcast's closure on the ring road is drawn beside the peer's road event; a tap on it
shows its card, and its "Event info" offers no "Confirm" or "Reject" (a read-only item).  The peer's road event
is drawn on the map; a tap on it shows its card, the card's balloon its "Event info" dialog, and that dialog's
"Confirm" reaches the peer, which prints action 0 at the event's position.

Then the last good jams outlive spoilt answers, one kind a start: the peer is told on its standard input to break
off its next answer, to send a packet of an unknown type after the result, or to drop the connection mid-transfer;
the program starts again over the jams it stored, the peer prints that it spoilt the start's answer, and with the
jams switched off on their page the route is the shortest one, switched on again it goes round the closed edge
once more.  The program stays up through each and ends cleanly.

Each stage is waited for as logged or drawn and saved into SHOTS_DIR as traffic-<n>-...
"""

import argparse
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_route  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402

# --- What the program and the peer log and print ---------------------------------------------------------------

INSTALLED_ROUTE = e2e.INSTALLED_ROUTE
# The peer's line for each road event action it receives (0 confirms).
PEER_ACTION = re.compile(r"^road event action (\d+) at (-?\d+),(-?\d+)$", re.MULTILINE)
CONFIRMED = 0
# The jams client's line once an answer of the peer was applied.
JAMS_UPDATED = r"traffic: jams updated \(\d+\)"
# The peer's line once it gave a spoilt jams answer of each kind its standard input asks for: the levels'
# transfer broken off, a packet of an unknown type after the result, the connection dropped after the levels.
SPOILT_ANSWERS = (
    ("break", r"^jams answer broken off for request (\d+)$"),
    ("bad", r"^jams answer bad for request (\d+)$"),
    ("close", r"^jams connection closed in request (\d+)$"),
)
# The replay receiver's line once it took the file.
TMC_REPLAYING = r"TMC: replaying \d+ RDS groups from "

# The captions of the traffic button's menu, the page and the road event dialog.
TRAFFIC_MENU = "Traffic jams"
TRAFFIC_PAGE = "Traffic jams"
EVENT_INFO = "Event info"

# The peer's files, in a folder of the device root so that TrustedCAFile can name its CA as a device path, and
# the replay file beside them.
PEER_FOLDER = "peer"
PEER_CA = "\\peer\\ca.pem"
REPLAY_FILE = "town_tmc.rds"
REPLAY_SETTING = "\\peer\\town_tmc.rds"

# The route's end nodes: the drives' route of the demo town, clearly cheaper than any other.
ROUTE_FROM = e2e.DRIVE_FROM
ROUTE_TO = e2e.DRIVE_TO
# The way round the closed edge is at least this much longer than the route, well over the tolerance of the
# route lengths compared.
DETOUR_LONGER = 200
# The jams' layer of the town's routing map (the first and only map of the client's list) and the level that
# closes a road.
TOWN_LAYER = 0
CLOSED_LEVEL = 0
# The road event the peer serves: a "road works" (type 5) halfway along the route's first edge after the start.
EVENT_TYPE = 5

# --- Where the user taps ---------------------------------------------------------------------------------------

# Points on an 800x480 screen with the default skin.
TITLE_RIGHT = e2e.TITLE_RIGHT_BUTTON
# The map's traffic button and, in its menu, "Settings" (the third item).
TRAFFIC_BUTTON = (649, 24)
TRAFFIC_MENU_SETTINGS = (400, 254)
# The check box of the page's first option, "Use jams for automatic routing".
USE_JAMS_OPTION = (767, 63)
# The restored route's view, north up and the route's start on the right, a level nearer: there the broadcast's
# closure on the ring road, east of the route's start by the river, and the road event the peer serves on the
# route's second edge lie far enough apart for both to be drawn (a level farther out the peer's hides the other).
TMC_AT = (550, 143)
EVENT_AT = (594, 158)
# The middle of the TMC item's card balloon, which opens its "Event info".
TMC_BALLOON_TEXT = (340, 114)
# Where the "Event info" dialog of a road event of the peer shows its "Reject" (right of "Confirm", right under
# the type: the peer's event carries no time, so the dialog has no age line); a read-only item's dialog shows
# nothing there (its text stands on the left).
EVENT_BUTTONS = (404, 78, 796, 138)
# How far a position sent to the road events server may lie from the event: its grid steps are 256 map units
# across and 128 up, and positions are rounded down to them.
GRID_REACH = 256
# The middle of the card's balloon, which opens the event's "Event info".
EVENT_BALLOON_TEXT = (380, 131)
# The "Event info" dialog's "Confirm".
EVENT_CONFIRM = (200, 107)


class Peer(e2e.ServicesPeer):
    """orvalis_services_peer with the jams of a file and one road event."""

    def __init__(self, executable, folder, jams, event):
        os.makedirs(folder, exist_ok=True)
        jams_file = os.path.join(folder, "jams.txt")
        with open(jams_file, "w", encoding="ascii") as out:
            out.write("# layer element level\n")
            for layer, element, level in jams:
                out.write(f"{layer} {element} {level}\n")
        x, y, kind = event
        super().__init__(executable, folder,
                         ["--account", "e2e.traffic:unused", "--jams", jams_file, "--event", f"{x},{y},{kind}"])

    def actions(self):
        return [(int(a), int(x), int(y)) for a, x, y in PEER_ACTION.findall(self.said())]

    def wait_action(self, program, wanted, timeout=e2e.STAGE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            actions = self.actions()
            if any(action == wanted for action, _, _ in actions):
                return actions
            e2e.check(program.running(), f"the program ended:\n{e2e.tail(program.stderr(), 40)}")
            e2e.check(time.monotonic() < deadline,
                      f"the peer received no road event action {wanted} within {timeout} s: {actions}")
            time.sleep(0.1)


def route_length(town, lines, begin, stop):
    """The metres of a route along the edges, begun and ended at the stops inside its first and last edge."""
    return town.length(lines[1:-1]) + town.roads[lines[0]][6] - round(begin.metres) + round(stop.metres)


def detour_round(town, planned, line):
    """The cheapest route round the edge line from the planned route's first to its last edge: (lines, metres)."""
    kept = town.graph.copy()
    kept.remove_node(line)
    saved, town.graph = town.graph, kept
    try:
        _, detour = town.route(None, None, first=planned.lines[0], last=planned.lines[-1])
    finally:
        town.graph = saved
    return detour, route_length(town, detour, planned.begin, planned.stop)


def closed_edge(town, planned):
    """The edge of the planned route to close (a line of car_roads.edges) and the cheapest route round it: the
    inner edge nearest to the route's middle whose way round is clearly longer, so that the log's route length
    tells the two apart.  (line, detour lines, detour metres)."""
    inner = planned.lines[1:-1]
    middle = len(inner) // 2
    for line in sorted(inner, key=lambda candidate: abs(inner.index(candidate) - middle)):
        detour, metres = detour_round(town, planned, line)
        if metres >= planned.metres + DETOUR_LONGER:
            return line, detour, metres
    raise e2e.Failure(f"no edge of the route has a way round it {DETOUR_LONGER} m longer")


def element_key(town, line):
    """Routing's directed element key of an edge: the stored edge's id twice, plus one against its direction."""
    _, _, _, _, edge, backward, _ = town.roads[line]
    return edge * 2 + backward


def button_pixels(pixels, box):
    """The pixels in box that differ from the colour at its top left corner."""
    left, top, right, bottom = box
    face = e2e.pixel_at(pixels, (left, top))
    return sum(1 for y in range(top, bottom) for x in range(left, right) if e2e.pixel_at(pixels, (x, y)) != face)


def installed_lengths(player):
    return [int(m.group(1)) for m in map(INSTALLED_ROUTE.search, player.run_log.text().splitlines()) if m]


class Player(e2e.Player):
    """The traffic case's run; it also reads the routes the whole run's log told."""

    def __init__(self, executable, root, shots, programs):
        super().__init__(executable, root, shots, programs, "traffic")
        self.run_log = None

    def start(self, name, environment=None):
        self.run_log = e2e.Log(self.root)
        super().start(name, environment)

    def wait_route(self, metres, what, timeout=e2e.STAGE_TIMEOUT, after=0):
        """Waits until the last route installed (beyond the first after of the run) is metres long, give or
        take the rounding of its ends."""
        deadline = time.monotonic() + timeout
        while True:
            told = installed_lengths(self)
            if len(told) > after and abs(told[-1] - metres) <= max(20, metres // 50):
                return told
            e2e.check(self.program.running(), f"the program ended:\n{e2e.tail(self.program.stderr(), 40)}")
            e2e.check(time.monotonic() < deadline,
                      f"no route of {metres} m ({what}) within {timeout} s; the log told routes of {told} m")
            time.sleep(0.1)

    def switch_use_jams(self, value):
        """Clicks "Use jams for automatic routing" on the traffic page to value and goes back to the map."""
        self.tap(TRAFFIC_BUTTON, "traffic-menu", TRAFFIC_MENU)
        self.tap(TRAFFIC_MENU_SETTINGS, "traffic-page", TRAFFIC_PAGE)
        self.tap(USE_JAMS_OPTION, "use-jams" if value else "no-jams")
        self.tap(TITLE_RIGHT, "map")
        # A value back at its default is not written.
        stored = e2e.stored_value(self.root, "UseJams") or "0"
        e2e.check(stored == str(value), f"the page left UseJams = {stored!r}, not {value}")

    def zoom_in(self, what):
        """The map a level nearer, by its key."""
        before = self.shown
        e2e.run_tool(["xdotool", "key", "--window", str(self.window), "Up"])
        self.shown, changed = e2e.settled_rgb(before, e2e.STAGE_TIMEOUT)
        self.screenshot(what)
        e2e.check(changed, f"the map did not change for {what}")

    def wait_map(self):
        print(self.log.wait_for(e2e.OPENED_DEMO_ATLAS.pattern, self.program))
        print(self.log.wait_for_stage(e2e.STAGE_READY, self.program))
        self.window = e2e.find_window(self.program)
        e2e.wait_until_drawn(looks_right=e2e.shows_title_bar)
        self.shown = e2e.screen_rgb()


def case_traffic(executable, shots, peer_executable, exports):
    town = drive_route.Town(*(os.path.join(exports, name) for name in drive_route.EXPORTS))
    start, target = town.nearest_node(ROUTE_FROM), town.nearest_node(ROUTE_TO)
    e2e.check(town.positions[start] == ROUTE_FROM and town.positions[target] == ROUTE_TO,
              f"the demo town in {exports} has no road nodes at {ROUTE_FROM} and {ROUTE_TO}")
    planned = e2e.plan_route(town, start, target, exports)
    line, detour, detour_metres = closed_edge(town, planned)
    key = element_key(town, line)
    print(f"route: {len(planned.lines)} edges, {planned.metres} m; closed: line {line} (element key {key}); "
          f"round it: {len(detour)} edges, {detour_metres} m")
    event_point = town.stop_on(planned.lines[1]).point

    settings = e2e.tapping_settings()
    settings.update({"LoadActiveRoute": 1, "TrustedCAFile": PEER_CA, "UseJams": 0, "ShowJams": 1,
                     "EnableEvents": 1, "TMCDataPath": REPLAY_SETTING,
                     # A north-up plan view, which the restored route fills.
                     "MapView": 0, "MapOrientation": 0})
    root = e2e.make_root(settings)
    print(f"device root {root}")
    if os.path.isdir(shots):
        for name in os.listdir(shots):
            if re.fullmatch(r"traffic-\d+-.*\.png", name):
                os.remove(os.path.join(shots, name))
    e2e.write_route_store(root, planned)
    folder = os.path.join(root, PEER_FOLDER)
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(os.path.join(exports, REPLAY_FILE), os.path.join(folder, REPLAY_FILE))
    programs = []
    peer = Peer(peer_executable, folder, [(TOWN_LAYER, key, CLOSED_LEVEL)], (*event_point, EVENT_TYPE))
    player = Player(executable, root, shots, programs)
    try:
        with e2e.running(shots, "traffic", programs), e2e.route_lines_on_failure(player.log):
            player.start("traffic", {"ORVALIS_ENDPOINTS": peer.endpoints})
            player.wait_map()
            print(player.log.wait_for(TMC_REPLAYING, player.program))
            print(f"routes: {player.wait_route(planned.metres, 'the stored one')}")
            player.screenshot("route")

            # The jams are shown from the start, so the client asks the peer at once; its closure is in
            # before they are used for routing.
            print(player.log.wait_for(JAMS_UPDATED, player.program))

            # The jams switched on for routing on their page: the route is checked against them at once.
            player.tap(TRAFFIC_BUTTON, "traffic-menu", TRAFFIC_MENU)
            player.tap(TRAFFIC_MENU_SETTINGS, "traffic-page", TRAFFIC_PAGE)
            player.tap(USE_JAMS_OPTION, "use-jams")
            player.tap(TITLE_RIGHT, "map")
            e2e.check(e2e.stored_value(root, "UseJams") == "1",
                      f"the page left UseJams = {e2e.stored_value(root, 'UseJams')!r}")
            print(f"routes: {player.wait_route(detour_metres, 'round the closed edge')}")
            player.screenshot("detour")

            # The replayed TMC closure: its card and its "Event info", which offers no vote on it.
            player.zoom_in("nearer")
            player.tap(TMC_AT, "tmc-card")
            shown = player.tap(TMC_BALLOON_TEXT, "tmc-info", EVENT_INFO)
            drawn = button_pixels(shown, EVENT_BUTTONS)
            e2e.check(drawn == 0, f"the TMC item's \"Event info\" draws {drawn} pixels where the buttons would be")
            player.tap(TITLE_RIGHT, "tmc-map")

            # The road event the peer serves, on the route's second edge: its card, its "Event info" and
            # the confirmation, which reaches the peer as action 0.
            player.tap(EVENT_AT, "event-card")
            shown = player.tap(EVENT_BALLOON_TEXT, "event-info", EVENT_INFO)
            e2e.check(button_pixels(shown, EVENT_BUTTONS) > 0, "the road event's \"Event info\" draws no buttons")
            player.tap(EVENT_CONFIRM, "event-confirmed")
            actions = peer.wait_action(player.program, CONFIRMED)
            print(f"the peer received the road event actions {actions}")
            at = [(x, y) for action, x, y in actions if action == CONFIRMED]
            e2e.check(all(abs(x - event_point[0]) <= GRID_REACH and abs(y - event_point[1]) <= GRID_REACH
                          for x, y in at),
                      f"the confirmation is not of the event at {event_point}: {at}")

            # Each spoilt answer in a run of its own, asked for by the start's request: the client waits out an
            # answer it never had whole for three minutes before it asks again, "Update now" included.  The
            # program starts with the jams it stored; the peer answers its request with the spoilt answer
            # (after the entry list a new connection is asked for).
            for kind, said in SPOILT_ANSWERS:
                e2e.close_cleanly(player.program, player.window, "the traffic run")
                peer.command(f"jams {kind}")
                player.start(f"traffic-{kind}", {"ORVALIS_ENDPOINTS": peer.endpoints})
                player.wait_map()
                # The jams it stored steer the restored route.
                print(f"routes: {player.wait_route(detour_metres, f'over the stored jams before {kind}')}")
                print(f"peer: {peer.wait_lines(said, player.program)[0]}")
                player.screenshot(f"after-{kind}")
                # The closure is still held: without the jams the route is the shortest one again, and with
                # them, worked out anew, it goes round the closed edge once more.
                routes = len(installed_lengths(player))
                player.switch_use_jams(0)
                told = player.wait_route(planned.metres, f"without the jams after {kind}", after=routes)
                player.switch_use_jams(1)
                told = player.wait_route(detour_metres, f"round the closure kept after {kind}", after=len(told))
                print(f"routes: {told}")
                player.screenshot(f"kept-after-{kind}")

            e2e.close_cleanly(player.program, player.window, "the traffic run")
        peer.stop()
    finally:
        for program in programs:
            program.stop()
        peer.stop()
    shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--case", choices=["traffic"], required=True)
    parser.add_argument("--peer", required=True, help="the orvalis_services_peer executable")
    parser.add_argument("--exports", required=True, help="the demo atlas's folder with the demo tool's edge lists")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    peer = os.path.abspath(options.peer)
    exports = os.path.abspath(options.exports)
    unready = e2e.setup_failure(executable, e2e.TOOLS, demo_atlas=True)
    if unready is not None:
        return unready
    if not os.access(peer, os.X_OK):
        return e2e.fail(f"no services peer {peer}")
    missing = [name for name in (*drive_route.EXPORTS, REPLAY_FILE) if not os.path.isfile(os.path.join(exports, name))]
    if missing:
        return e2e.fail(f"no {', '.join(missing)} in {exports}: the demo tool writes them beside the atlas")
    if os.environ.get(e2e.IN_DISPLAY) != "1":
        return e2e.rerun_on_display()
    return e2e.reported(lambda: case_traffic(executable, os.path.abspath(options.shots), peer, exports))


if __name__ == "__main__":
    sys.exit(main())
