#!/usr/bin/env python3
"""Cheapest costs between nodes of the demo atlas's edge lists, by networkx's
Dijkstra over the turn graph: the test's outside judge of the routing map.

    turn_costs.py ROADS TURNS QUERIES ANSWERS

ROADS and TURNS are roads.edges and turns.edges; QUERIES holds one "s t"
(node numbers) a line, and ANSWERS gets the cost from s to t for each, -1
when t cannot be reached.  A route from s starts on one of the directed
edges that leave s (paying its length) and goes on by turns (paying their
weights) until an edge that ends at t; from s to s costs 0.
"""

import sys

try:
    import networkx
except ImportError:
    sys.stderr.write("python3-networkx is not installed; scripts/setup.sh installs it\n")
    sys.exit(3)


def read_lines(path):
    """The header's two counts and the lines of three numbers."""
    with open(path, encoding="ascii") as source:
        header = source.readline().split()
        if header[:2] != ["#", "nodes"] or header[3] != "edges":
            raise ValueError(path + ": no header line")
        rows = [tuple(int(v) for v in line.split()) for line in source if not line.startswith("#")]
    nodes, edges = int(header[2]), int(header[4])
    if len(rows) != edges:
        raise ValueError("%s: %d lines, the header says %d" % (path, len(rows), edges))
    return nodes, rows


def main(roads_path, turns_path, queries_path, answers_path):
    _, roads = read_lines(roads_path)
    edge_count, turns = read_lines(turns_path)
    if edge_count != len(roads):
        raise ValueError("turns.edges counts %d directed edges, roads.edges has %d" % (edge_count, len(roads)))
    graph = networkx.DiGraph()
    graph.add_nodes_from(range(len(roads)))
    graph.add_weighted_edges_from(turns)
    leaving, arriving = {}, {}
    for index, (u, v, _) in enumerate(roads):
        leaving.setdefault(u, []).append(index)
        arriving.setdefault(v, []).append(index)

    with open(queries_path, encoding="ascii") as source:
        queries = [tuple(int(v) for v in line.split()) for line in source if line.strip()]
    start = "start"
    known = {}
    answers = []
    for s, t in queries:
        if s == t:
            answers.append(0)
            continue
        if s not in known:
            graph.add_node(start)
            graph.add_weighted_edges_from((start, e, roads[e][2]) for e in leaving.get(s, []))
            known[s] = networkx.single_source_dijkstra_path_length(graph, start)
            graph.remove_node(start)
        reached = [known[s][e] for e in arriving.get(t, []) if e in known[s]]
        answers.append(min(reached) if reached else -1)
    with open(answers_path, "w", encoding="ascii") as out:
        out.write("".join("%d\n" % a for a in answers))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
