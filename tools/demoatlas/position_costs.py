#!/usr/bin/env python3
"""Cheapest car costs between positions on the demo atlas's roads, by
networkx's Dijkstra over the fastest route's turn graph: the outside judge of
routes between positions.

    position_costs.py CAR_ROADS CAR_TURNS QUERIES ANSWERS

CAR_ROADS and CAR_TURNS are car_roads.edges and car_turns.edges.  QUERIES
holds one query a line: "town edge along town edge along", the start's and
the target's stored edge of a town's map and the metres from the edge's
first node to the position on it.  ANSWERS gets the cost of each, -1 when the
target cannot be reached.

A position splits its edge: the start leaves it towards either end the car
may drive to, paying the part of the edge's cost that the part of its length
takes (cost x part // length); the route then turns from edge to edge
(paying the turn graph's weights) and enters the target's edge from either
end the car may drive it from, paying the turn into it and the part of its
cost up to the target.  When both lie on one edge, the car may also drive
straight along it from one to the other.
"""

import sys

try:
    import networkx
except ImportError:
    sys.stderr.write("python3-networkx is not installed; scripts/setup.sh installs it\n")
    sys.exit(3)


def read_lines(path, columns):
    """The header's two counts and the lines of numbers."""
    with open(path, encoding="ascii") as source:
        header = source.readline().split()
        if header[:2] != ["#", "nodes"] or header[3] != "edges":
            raise ValueError(path + ": no header line")
        rows = [tuple(int(v) for v in line.split()) for line in source if not line.startswith("#")]
    if len(rows) != int(header[4]):
        raise ValueError("%s: %d lines, the header says %s" % (path, len(rows), header[4]))
    if any(len(row) != columns for row in rows):
        raise ValueError("%s: a line without %d numbers" % (path, columns))
    return rows


def share(cost, part, length):
    return cost * part // length if length > 0 else 0


def main(roads_path, turns_path, queries_path, answers_path):
    roads = read_lines(roads_path, 7)
    turns = read_lines(turns_path, 3)
    graph = networkx.DiGraph()
    graph.add_nodes_from(range(len(roads)))
    graph.add_weighted_edges_from(turns)
    # (town, edge, backward) -> the line of the directed edge.
    directed = {(r[3], r[4], r[5]): i for i, r in enumerate(roads)}
    # The turns into each directed edge, with the turn's own cost.
    into = {}
    for i, j, weight in turns:
        into.setdefault(j, []).append((i, weight - roads[j][2]))

    with open(queries_path, encoding="ascii") as source:
        queries = [tuple(int(v) for v in line.split()) for line in source if line.strip()]
    answers = []
    for s_town, s_edge, s_along, t_town, t_edge, t_along in queries:
        start, target = "start", "target"
        graph.add_node(start)
        graph.add_node(target)
        best = None
        for backward in (0, 1):
            line = directed.get((s_town, s_edge, backward))
            if line is None:
                continue
            cost, length = roads[line][2], roads[line][6]
            # Along the edge the rest of it lies ahead, against it the part
            # behind.
            part = s_along if backward else length - s_along
            graph.add_edge(start, line, weight=share(cost, part, length))
        for backward in (0, 1):
            line = directed.get((t_town, t_edge, backward))
            if line is None:
                continue
            cost, length = roads[line][2], roads[line][6]
            part = length - t_along if backward else t_along
            for previous, turn in into.get(line, []):
                weight = turn + share(cost, part, length)
                if not graph.has_edge(previous, target) or graph[previous][target]["weight"] > weight:
                    graph.add_edge(previous, target, weight=weight)
        try:
            best = networkx.dijkstra_path_length(graph, start, target)
        except networkx.NetworkXNoPath:
            best = None
        graph.remove_node(start)
        graph.remove_node(target)
        if (s_town, s_edge) == (t_town, t_edge):
            forward = s_along <= t_along
            line = directed.get((s_town, s_edge, 0 if forward else 1))
            if line is not None:
                direct = share(roads[line][2], abs(t_along - s_along), roads[line][6])
                best = direct if best is None else min(best, direct)
        answers.append(-1 if best is None else best)
    with open(answers_path, "w", encoding="ascii") as out:
        out.write("".join("%d\n" % a for a in answers))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
