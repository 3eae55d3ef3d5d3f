#!/usr/bin/env python3
"""Cheapest car costs between road nodes of the demo atlas, across its
routing maps, by networkx's Dijkstra over the fastest route's turn graph: the
outside judge of routes between nodes of different maps.

    node_costs.py CAR_ROADS CAR_TURNS QUERIES ANSWERS

CAR_ROADS and CAR_TURNS are car_roads.edges and car_turns.edges of the
region (their node numbers are the atlas's, so a node on a border is one node
of both towns, and the turns between two maps' edges there are free).
QUERIES holds one query a line: "u v", two node numbers.  ANSWERS gets the
cost of each, -1 when v cannot be reached from u.

A route starts at u without an arrival: it leaves along any directed edge
from u, paying that edge's cost and no turn; it then turns from edge to edge
(the turn graph's weights are the next edge's cost plus the turn's) and ends
with the first edge that reaches v.  A route from a node to itself costs 0.
"""

import sys

# The edge lists are read as the position judge reads them; it also makes
# sure networkx is there.
from position_costs import networkx, read_lines


def main(roads_path, turns_path, queries_path, answers_path):
    roads = read_lines(roads_path, 7)
    turns = read_lines(turns_path, 3)
    graph = networkx.DiGraph()
    graph.add_nodes_from(range(len(roads)))
    graph.add_weighted_edges_from(turns)
    leaving, arriving = {}, {}
    for i, road in enumerate(roads):
        leaving.setdefault(road[0], []).append(i)
        arriving.setdefault(road[1], []).append(i)

    with open(queries_path, encoding="ascii") as source:
        queries = [tuple(int(v) for v in line.split()) for line in source if line.strip()]
    answers = []
    for u, v in queries:
        if u == v:
            answers.append(0)
            continue
        graph.add_node("start")
        graph.add_node("target")
        for line in leaving.get(u, []):
            graph.add_edge("start", line, weight=roads[line][2])
        for line in arriving.get(v, []):
            graph.add_edge(line, "target", weight=0)
        try:
            answers.append(networkx.dijkstra_path_length(graph, "start", "target"))
        except networkx.NetworkXNoPath:
            answers.append(-1)
        graph.remove_node("start")
        graph.remove_node("target")
    with open(answers_path, "w", encoding="ascii") as out:
        out.write("".join("%d\n" % a for a in answers))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
