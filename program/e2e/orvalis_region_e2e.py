#!/usr/bin/env python3
"""A route across a region of towns, on a virtual X display:

    orvalis_region_e2e.py EXECUTABLE SHOTS_DIR --region DIR --path-drive TOOL

DIR is a region the demo tool wrote (make_demo_atlas --size N): its maps become the content folder's maps of a
fresh device root (ORVALIS_ROOT), in place of the demo town a first start installs.  The route store names a
start in the region's first town and a destination in its last, at the opposite corner: the program calculates
the route across the towns between them, the same that networkx finds over the tool's edge lists
(program/e2e/drive_route.py), and draws it over the first view of the whole region in the skin's route colours;
then gpsd replays the trajectory simulator's NMEA log (--path-drive, tools/path_drive_nmea) along it, and the
program announces the route's turns in order, never leaves the route and arrives.
"""

import argparse
import os
import shutil
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_route  # noqa: E402
import orvalis_e2e as e2e  # noqa: E402

# What the program reads as maps among the files the tool writes (program/PlaceDemoAtlas.cmake places the same
# beside the executable): the index it builds itself, and the exports are for other programs.
MAP_EXTENSIONS = (".ym2", ".ym3", ".ym7", ".ytx", ".y3d", ".ysm")
# The tool writes per town a classic, a routing, a drawing and a model map, and the earth texture.
MAPS_PER_TOWN = 4
# A region, not a town: the route runs through a town between the two at its ends.
LEAST_TOWNS = 4
LEAST_TOWNS_CROSSED = 3

# The skin's line style of the active route's line (screens/mapscreen/route/RouteLineLayer.h).
ROUTE_STYLE = 273
ROUTE_COLOUR_TOLERANCE = 16
# The first view shows the whole region between the bars; the route from one corner town to the opposite one
# crosses about two thirds of it both ways: its line shows at least so many pixels of its colours, spread each way
# over at least this share of the free map area's height.  A town alone spans less than a quarter of it.
ROUTE_PIXELS = 300
ROUTE_SPREAD = 0.25


def route_colours(executable):
    """The day skin's colours of the route line at the screen's size: its pen's and its outline's, (r, g, b)."""
    with zipfile.ZipFile(os.path.join(os.path.dirname(executable), e2e.SKIN_FILE)) as package:
        text = package.read(f"{e2e.SCREEN_WIDTH}x{e2e.SCREEN_HEIGHT}x32/day.skin").decode("utf-8")
    found = set()
    for line in text.splitlines():
        words = line.split()
        # A line style: its type twice, its subtypes, the pen, its width, the pen's colours, the outline's width
        # and colour.
        if len(words) > 8 and words[0] == f"0x{ROUTE_STYLE:04X}" and words[5] != "none":
            for colour in (words[6].split("/")[0], words[8]):
                if colour.startswith("0x"):
                    value = int(colour, 16)
                    found.add(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
    e2e.check(found, f"the day skin has no line style {ROUTE_STYLE} for the route")
    return sorted(found)


def route_pixels(pixels, colours):
    """The (x, y) of the free map area's pixels of the route's colours."""
    found = []
    left, top, right, bottom = e2e.MAP_FREE
    for y in range(top, bottom):
        row = y * e2e.SCREEN_WIDTH * 3
        for x in range(left, right):
            pixel = pixels[row + x * 3:row + x * 3 + 3]
            if any(all(abs(p - c) <= ROUTE_COLOUR_TOLERANCE for p, c in zip(pixel, colour)) for colour in colours):
                found.append((x, y))
    return found


def route_drawn(points):
    """None when the route's pixels show a line across the region, else what is missing."""
    if len(points) < ROUTE_PIXELS:
        return f"{len(points)} pixels of the route's colours, fewer than {ROUTE_PIXELS}"
    xs, ys = [x for x, _ in points], [y for _, y in points]
    least = ROUTE_SPREAD * (e2e.MAP_FREE[3] - e2e.MAP_FREE[1])
    width, height = max(xs) - min(xs), max(ys) - min(ys)
    if width < least or height < least:
        return f"the route's pixels span only {width} x {height} pixels, not {least:.0f} each way"
    return None


def announcement_problem(turns_ahead, voices):
    """What is wrong with the voice lines (kind, stage, distance) for the route's turns (side, metres from the
    start); None when nothing is.  Every maneuver announced was announced "now" at last, as the vehicle came to it
    on the route, and the route's turns are among them in the route's order, each to its side.  Where the route
    leaves a road between the towns the program announces maneuvers that drive_route.turns does not count (the
    way bends less than a turn there), and on the roads between the towns it says no far stage: neither is asked
    about."""
    groups = drive_route.maneuver_groups(voices)
    matched = 0
    for number, group in enumerate(groups, 1):
        kind, stage, distance = group[-1]
        stages = [s for _, s, _ in group]
        if stage != drive_route.STAGE_NOW:
            return f"maneuver {number} (kind {kind}) was not announced at its stage now: stages {stages}"
        if not 0 <= distance < drive_route.NOW_METRES:
            return f"maneuver {number} (kind {kind}) was announced now {distance} m before it"
        if matched < len(turns_ahead) and drive_route.side_of(kind) == turns_ahead[matched][0]:
            matched += 1
    if matched < len(turns_ahead):
        said = [drive_route.side_of(group[0][0]) for group in groups]
        return f"the route's turns {turns_ahead} are not among the maneuvers announced, in order: {said}"
    return None


def centre_node(town, number):
    """The road node nearest the middle of the town's nodes."""
    nodes = {road[0] for road in town.roads if road[3] == number}
    x = sum(town.positions[n][0] for n in nodes) // len(nodes)
    y = sum(town.positions[n][1] for n in nodes) // len(nodes)
    return town.nearest_node((x, y))


def install_region(region, root):
    """Copies the region's maps into the root's content folder of maps; their number."""
    maps = os.path.join(root, *e2e.INSTALLED_MAPS)
    os.makedirs(maps)
    names = [name for name in sorted(os.listdir(region)) if os.path.splitext(name)[1].lower() in MAP_EXTENSIONS]
    for name in names:
        shutil.copyfile(os.path.join(region, name), os.path.join(maps, name))
    return len(names)


def case_region_route(executable, shots, region, tool):
    """The region's maps in place of the demo town: the route from its first town to its last is calculated as
    networkx finds it, drawn across the region, and followed on the replayed drive to its end."""
    began = time.monotonic()
    town = drive_route.Town(*(os.path.join(region, name) for name in drive_route.EXPORTS))
    towns = sorted({road[3] for road in town.roads})
    e2e.check(len(towns) >= LEAST_TOWNS, f"{region} holds {len(towns)} towns, not a region")
    planned = e2e.plan_route(town, centre_node(town, towns[0]), centre_node(town, towns[-1]), region)
    crossed = [town.roads[line][3] for line in planned.lines]
    crossed = [t for i, t in enumerate(crossed) if i == 0 or crossed[i - 1] != t]
    e2e.check(len(set(crossed)) >= LEAST_TOWNS_CROSSED,
              f"the route from town {towns[0]} to town {towns[-1]} runs through the towns {crossed} only")
    turns = drive_route.turns(town, planned.lines, planned.begin)
    print(f"route: {len(planned.lines)} edges, {planned.metres} m through the towns {crossed}, turns {turns}")

    settings = e2e.accepted_settings()
    # Top-down and north up: the first view, which shows the open maps whole, shows the route's line flat.
    settings.update({"LoadActiveRoute": 1, "MapView": 0, "MapOrientation": 0})
    root = e2e.make_root(settings)
    installed = install_region(region, root)
    e2e.check(installed == MAPS_PER_TOWN * len(towns) + 1,
              f"{region} holds {installed} maps, not {MAPS_PER_TOWN} per town and the earth")
    store = e2e.write_route_store(root, planned)
    log_path, sentences = e2e.write_drive_log(tool, town, planned.lines, planned.begin, planned.stop, root)
    colours = route_colours(executable)

    port = e2e.free_port()
    log = e2e.Log(root)
    programs = []
    with e2e.running(shots, "region-route", programs), e2e.route_lines_on_failure(log):
        # Nothing listens on the port until the route is drawn; the program keeps asking.
        program, _ = e2e.start_on_map(executable, root, "region", log, programs,
                                      environment={"ORVALIS_GPS": f"gpsd:127.0.0.1:{port}"})
        said = log.text()
        opened = int(e2e.OPENED_DEMO_ATLAS.search(said).group(1))
        e2e.check(opened == installed, f"the program opened {opened} maps of the {installed} installed")
        e2e.check("atlas: installed the demo atlas" not in said,
                  f"the demo town was installed beside the region:\n{e2e.tail(said, 30)}")
        e2e.wait_for_restored_route(log, program, planned)

        deadline = time.monotonic() + e2e.STAGE_TIMEOUT
        while True:
            points = route_pixels(e2e.screen_rgb(), colours)
            missing = route_drawn(points)
            if missing is None:
                break
            e2e.check(time.monotonic() < deadline, f"no route across the region within {e2e.STAGE_TIMEOUT} s: "
                                                   f"{missing}")
            time.sleep(0.3)
        e2e.screenshot(shots, "region-route-1-drawn")
        xs, ys = [x for x, _ in points], [y for _, y in points]
        print(f"the route shows {len(points)} pixels from {min(xs)},{min(ys)} to {max(xs)},{max(ys)}")

        drive_lines = e2e.drive_to_arrival(program, log, root, log_path, sentences, port)
        e2e.screenshot(shots, "region-route-2-arrived")
        e2e.check_followed(drive_lines, turns, announcement_problem)
        e2e.check_ended(drive_lines)
        e2e.stop_cleanly(program, "the program")
        e2e.check_route_store_empty(store)
    print(f"the case took {time.monotonic() - began:.1f} s")
    shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("shots")
    parser.add_argument("--region", required=True, help="the folder the demo tool wrote the region to")
    parser.add_argument("--path-drive", required=True, help="the path_drive_nmea tool")
    options = parser.parse_args()
    executable = os.path.abspath(options.executable)
    unready = e2e.setup_failure(executable, (*e2e.TOOLS, "gpsfake", "gpsd"))
    if unready is not None:
        return unready
    region = os.path.abspath(options.region)
    missing = [name for name in drive_route.EXPORTS if not os.path.isfile(os.path.join(region, name))]
    if missing:
        return e2e.fail(f"no {', '.join(missing)} in {region}: the demo tool writes them beside the maps")
    if os.environ.get(e2e.IN_DISPLAY) != "1":
        return e2e.rerun_on_display()
    return e2e.reported(lambda: case_region_route(executable, os.path.abspath(options.shots), region,
                                                  os.path.abspath(options.path_drive)))


if __name__ == "__main__":
    sys.exit(main())
