"""Routes over the demo town for the end-to-end drives, worked out outside the program: networkx's Dijkstra on
the demo tool's fastest-route turn graph (car_roads.edges, car_turns.edges), laid on the ground along the roads'
shapes (car_shapes.edges), so that the drive's trajectory is the route the program should compute itself."""

import math

# The demo tool's exports the drives read, beside the atlas it writes.
EXPORTS = ("car_roads.edges", "car_turns.edges", "car_shapes.edges")
UNITS_PER_DEGREE = 2 ** 31 / 360.0


def read_lines(path, columns=None):
    """The lines of numbers after the header and comment lines; columns None: any number of them."""
    with open(path, encoding="ascii") as source:
        header = source.readline().split()
        if header[:2] != ["#", "nodes"] or header[3] != "edges":
            raise ValueError(path + ": no header line")
        rows = [tuple(int(v) for v in line.split()) for line in source if not line.startswith("#")]
    if len(rows) != int(header[4]):
        raise ValueError(f"{path}: {len(rows)} lines, the header says {header[4]}")
    if columns is not None and any(len(row) != columns for row in rows):
        raise ValueError(f"{path}: a line without {columns} numbers")
    return rows


class Stop:
    """A point inside an edge: the edge's line, the shape segment it lies on, the point in map units and the
    metres along the edge from its first node to it."""

    def __init__(self, line, segment, point, metres):
        self.line, self.segment, self.point, self.metres = line, segment, point, metres


class Town:
    """The car's road graph of the demo town: directed edges (u, v, cost, town, edge, backward, length), the turns
    between them with their weights, and each edge's shape in map units."""

    def __init__(self, roads_path, turns_path, shapes_path):
        import networkx  # only the drives need it

        self.networkx = networkx
        self.roads = read_lines(roads_path, 7)
        self.turns = read_lines(turns_path, 3)
        shapes = read_lines(shapes_path)
        if len(shapes) != len(self.roads):
            raise ValueError(f"{shapes_path}: {len(shapes)} shapes for {len(self.roads)} edges")
        self.shapes = []
        for line, (road, shape) in enumerate(zip(self.roads, shapes)):
            if shape[:2] != road[:2] or len(shape) != 3 + 2 * shape[2]:
                raise ValueError(f"{shapes_path}: line {line} is not the shape of {road[:2]}")
            self.shapes.append([(shape[i], shape[i + 1]) for i in range(3, len(shape), 2)])
        self.positions = {}
        for road, shape in zip(self.roads, self.shapes):
            self.positions[road[0]] = shape[0]
            self.positions[road[1]] = shape[-1]
        self.graph = networkx.DiGraph()
        self.graph.add_nodes_from(range(len(self.roads)))
        self.graph.add_weighted_edges_from(self.turns)

    def leaving(self, node):
        return [i for i, road in enumerate(self.roads) if road[0] == node]

    def arriving(self, node):
        return [i for i, road in enumerate(self.roads) if road[1] == node]

    def route(self, start, target, first=None, last=None):
        """The cheapest way of directed edges from node start to node target: it leaves start along any edge
        (first: along that one), pays that edge's cost and then the turns' weights, and ends with the first edge
        that reaches target (last: with that one).  (cost, [edge lines]); networkx.NetworkXNoPath when there is
        none."""
        self.graph.add_node("start")
        self.graph.add_node("target")
        try:
            for line in [first] if first is not None else self.leaving(start):
                self.graph.add_edge("start", line, weight=self.roads[line][2])
            for line in [last] if last is not None else self.arriving(target):
                self.graph.add_edge(line, "target", weight=0)
            cost, path = self.networkx.single_source_dijkstra(self.graph, "start", "target")
        finally:
            self.graph.remove_node("start")
            self.graph.remove_node("target")
        return cost, path[1:-1]

    def continuing(self, line):
        """The turns a car may take at the end of the edge line: [(next line, weight)]."""
        return [(j, data["weight"]) for _, j, data in self.graph.out_edges(line, data=True)]

    def length(self, lines):
        return sum(self.roads[line][6] for line in lines)

    def shape(self, lines, end=None, begin=None):
        """The points in map units along the edges, each junction once; end (a Stop on the last edge) cuts the
        last edge there, begin (a Stop on the first) the first."""
        points = []
        for number, line in enumerate(lines):
            shape = self.shapes[line]
            if end is not None and number == len(lines) - 1:
                shape = shape[:end.segment + 1] + [end.point]
            if begin is not None and number == 0:
                shape = [begin.point] + shape[begin.segment + 1:]
            points.extend(shape if not points else shape[1:])
        return points

    def stop_on(self, line):
        """A destination inside the edge line, as an address along a street lies: halfway along its longest
        segment, away from every junction and shape point."""
        shape = self.shapes[line]
        segment = max(range(len(shape) - 1), key=lambda i: metres_between(shape[i], shape[i + 1]))
        (ax, ay), (bx, by) = shape[segment], shape[segment + 1]
        point = ((ax + bx) // 2, (ay + by) // 2)
        metres = sum(metres_between(shape[i], shape[i + 1]) for i in range(segment))
        metres += metres_between(shape[segment], point)
        return Stop(line, segment, point, metres)

    def nearest_node(self, position):
        return min(self.positions, key=lambda n: math.dist(self.positions[n], position))


def degrees(point):
    """(latitude, longitude) of a point (x east, y north) in map units."""
    return point[1] / UNITS_PER_DEGREE, point[0] / UNITS_PER_DEGREE


def metres_between(a, b):
    """The distance of two points in map units, on a sphere of the equator's circumference."""
    (lat_a, lon_a), (lat_b, lon_b) = degrees(a), degrees(b)
    east = (lon_b - lon_a) * math.cos(math.radians((lat_a + lat_b) / 2))
    return math.hypot(east, lat_b - lat_a) * 40075016.686 / 360.0


# A junction's turn is no maneuver up to this angle (the demo tool calls it straight).
STRAIGHT_DEGREES = 25


def bearing(a, b):
    """Degrees clockwise from north of the way from a to b (map units)."""
    (lat_a, lon_a), (lat_b, lon_b) = degrees(a), degrees(b)
    east = (lon_b - lon_a) * math.cos(math.radians((lat_a + lat_b) / 2))
    return math.degrees(math.atan2(east, lat_b - lat_a)) % 360


def turn_angle(town, into, out):
    """Degrees the way turns from the edge into onto the edge out at their node, right positive, in (-180, 180]."""
    a, b = town.shapes[into][-2:]
    c, d = town.shapes[out][:2]
    angle = (bearing(c, d) - bearing(a, b)) % 360
    return angle - 360 if angle > 180 else angle


def neighbours(town, node):
    return {road[1] for road in town.roads if road[0] == node} | {road[0] for road in town.roads if road[1] == node}


def turns(town, lines, begin=None):
    """The maneuvers of a route of edges: at every junction (a node of more than two neighbours) where the way
    turns by more than STRAIGHT_DEGREES, ("left" or "right", metres from the route's start to it); begin (a Stop
    on the first edge) starts the route there."""
    found = []
    along = -round(begin.metres) if begin is not None else 0
    for into, out in zip(lines, lines[1:]):
        along += town.roads[into][6]
        node = town.roads[into][1]
        angle = turn_angle(town, into, out)
        if len(neighbours(town, node)) > 2 and abs(angle) > STRAIGHT_DEGREES:
            found.append(("right" if angle > 0 else "left", along))
    return found


def choose_detour(town, route, first_from=0.4):
    """Where a drive leaves the route for good: at the first junction from first_from of the route's length on,
    the road other than the route's next edge (and no U-turn) from which the cheapest way on to the route's last
    edge uses none of the route's roads in between.  (index of the route's edge left, the edges driven, the last
    one the route's), or None."""
    total = town.length(route)
    along = 0
    stored = [(town.roads[line][3], town.roads[line][4]) for line in route]
    for index in range(1, len(route) - 1):
        along += town.roads[route[index - 1]][6]
        if along < first_from * total:
            continue
        node = town.roads[route[index]][0]
        between = set(stored[index:-1])
        for line, _ in sorted(town.continuing(route[index - 1]), key=lambda t: t[1]):
            if line == route[index] or stored[index - 1] == (town.roads[line][3], town.roads[line][4]):
                continue
            try:
                _, rest = town.route(node, None, first=line, last=route[-1])
            except town.networkx.NetworkXNoPath:
                continue
            if all((town.roads[r][3], town.roads[r][4]) not in between for r in rest[:-1]):
                return index, route[:index] + rest
    return None


# Announcement kinds (guidance/guide/ManeuverAnnouncer.cpp): the turns to each side, a "straight on", the
# distance notice and the marked road ahead, which no turn of the route stands for.
LEFT_KINDS = {1, 4, 16, 64}
RIGHT_KINDS = {2, 8, 32, 128}
STAGE_NOW, STAGE_NEAR, STAGE_FAR = 1, 2, 4
# At 50 km/h the near announcement falls between 250 m and about 25 s before the turn, the far one 80 to 150 s
# before it: a turn that far from the one before (or from the start) leaves the time for them.
NEAR_ROOM_METRES = 450
FAR_ROOM_METRES = 2200
# The "now" announcement comes below 4.5 s and the phrase before the turn; at 50 km/h within this distance.
NOW_METRES = 162


def maneuver_groups(voices):
    """The voice lines (kind, stage, distance), in the program's order, of the maneuvers to either side, a list for
    each maneuver: its lines are of one kind and come far, near, now.  Lines of other kinds are left out."""
    groups = []
    for kind, stage, distance in voices:
        if kind not in LEFT_KINDS and kind not in RIGHT_KINDS:
            continue
        if not groups or groups[-1][-1][1] <= stage or groups[-1][-1][0] != kind:
            groups.append([])
        groups[-1].append((kind, stage, distance))
    return groups


def side_of(kind):
    return "left" if kind in LEFT_KINDS else "right"


def announcement_problem(turns_ahead, voices):
    """What is wrong with the voice lines (kind, stage, distance), in the program's order, for the route's turns
    (side, metres from the start); None when nothing is.  A turn's lines come far, near, now, each at most once
    and each where the timing allows, and the turns come in the route's order.  Lines of other kinds are left
    out."""
    groups = maneuver_groups(voices)
    if len(groups) != len(turns_ahead):
        return f"{len(groups)} maneuvers announced, the route has {len(turns_ahead)} turns {turns_ahead}"
    previous = 0
    for number, (group, (side, along)) in enumerate(zip(groups, turns_ahead), 1):
        kind = group[0][0]
        said = side_of(kind)
        if said != side:
            return f"turn {number} is to the {side}, announced as kind {kind} ({said})"
        stages = [stage for _, stage, _ in group]
        if stages[-1] != STAGE_NOW:
            return f"turn {number} ({side}) was not announced at its stage now: stages {stages}"
        room = along - previous
        if room >= NEAR_ROOM_METRES and STAGE_NEAR not in stages:
            return f"turn {number} ({side}) lies {room} m from the one before and got no near stage: {stages}"
        if room >= FAR_ROOM_METRES and STAGE_FAR not in stages:
            return f"turn {number} ({side}) lies {room} m from the one before and got no far stage: {stages}"
        now_distance = group[-1][2]
        if not 0 <= now_distance < NOW_METRES:
            return f"turn {number} ({side}) was announced now {now_distance} m before it"
        previous = along
    return None
