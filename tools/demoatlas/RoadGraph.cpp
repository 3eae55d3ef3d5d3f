/*
 * Turns a model's roads into one routable graph per town, in passes that build on each other.
 * buildRoadGraph has the model checked first, since the later steps index nodes and towns
 * unguarded, and then cuts the roads into pieces that become edges. Each town's nodes are numbered
 * before its edges, and its edges are sorted before the turn tables, which refer to edges by
 * position. Restrictions come last, because they overwrite codes in finished tables.
 */
#include "tools/demoatlas/RoadGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <unordered_map>

namespace map::demo {

namespace {

// Stands for "not set yet" in the town and atlas number tables, where 0 is a real value.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// The equator's circumference over the 2^31 map units of a full turn.
constexpr double kMetresPerUnit = 40075016.686 / 2147483648.0;
constexpr double kDegree = std::numbers::pi / 180.0;

struct Vector {
    double x = 0;
    double y = 0;
};

// From a to b in metres east and north.
Vector metresBetween(const Node& a, const Node& b) {
    // The mean latitude gives the same distance from a to b as from b to a. The sum is taken in
    // double, so two large coordinates cannot overflow.
    const double latitude = (static_cast<double>(a.y) + b.y) / 2.0 / kUnitsPerDegree * kDegree;
    return {(static_cast<double>(b.x) - a.x) * kMetresPerUnit * std::cos(latitude),
            (static_cast<double>(b.y) - a.y) * kMetresPerUnit};
}

// Restrictions are not checked here: one that does not fit is dropped later with a reason, while a
// bad road stops the build.
void checkModel(const Model& model) {
    for (std::size_t r = 0; r < model.roads.size(); ++r) {
        const Road& road = model.roads[r];
        const auto check = [r](bool ok, const char* what) {
            if (!ok) throw std::invalid_argument("demo model: road " + std::to_string(r) + " " + what);
        };
        check(road.nodes.size() >= 2, "has fewer than two nodes");
        check(road.town < model.towns.size(), "lies in no town of the model");
        for (std::size_t i = 0; i < road.nodes.size(); ++i) {
            check(road.nodes[i] < model.nodes.size(), "names a node the model does not have");
            // A repeated node would give a step without a direction, and splitRoads would cut that
            // closed stretch of one step into a piece with a single point.
            check(i == 0 || road.nodes[i] != road.nodes[i - 1], "repeats a node at once");
        }
    }
}

// A stretch of one road between two junctions.
struct Piece {
    std::uint32_t road;
    // Model nodes in the road's direction, both ends included, so neighbouring pieces of a road
    // share a node.
    std::vector<std::uint32_t> points;
};

// Pieces come out in road order and, within a road, from its start to its end. Each has at least
// two points and two different end nodes; leaving and buildTurns rely on that.
std::vector<Piece> splitRoads(const Model& model) {
    // Counted over the roads of all towns, so a node that two towns share is a junction in both.
    std::vector<std::uint32_t> uses(model.nodes.size(), 0);
    for (const Road& road : model.roads)
        for (std::uint32_t node : road.nodes) ++uses[node];
    std::vector<bool> junction(model.nodes.size(), false);
    for (std::size_t n = 0; n < uses.size(); ++n) junction[n] = uses[n] >= 2;
    for (const Road& road : model.roads) {
        // A dead end is used just once, so the count alone would miss it.
        junction[road.nodes.front()] = true;
        junction[road.nodes.back()] = true;
    }
    // The via number is still unchecked here, hence the bound. Making it a junction is what lets
    // applyRestriction find it among the town's nodes.
    for (const Restriction& r : model.restrictions)
        if (r.via < junction.size()) junction[r.via] = true;

    std::vector<Piece> pieces;
    for (std::uint32_t r = 0; r < model.roads.size(); ++r) {
        const std::vector<std::uint32_t>& nodes = model.roads[r].nodes;
        // Positions along the road, not nodes, so a node passed twice appears twice. The first and
        // last positions are always among them, and the pieces thus cover the whole road.
        std::vector<std::size_t> splits;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (junction[nodes[i]]) splits.push_back(i);
        for (std::size_t k = 0; k + 1 < splits.size(); ++k) {
            const std::size_t a = splits[k];
            const std::size_t b = splits[k + 1];
            // A stretch that comes back to where it started would be an edge
            // from a node to itself: it is split in the middle, at a node
            // that the road passes only once (else it were a junction).
            if (nodes[a] == nodes[b]) {
                // For nodes 3 6 7 8 3, a is 0, b is 4 and the middle 2, which gives 3 6 7 and 7 8
                // 3. As neighbours differ, b is at least a + 2 and the middle lies strictly
                // between them.
                const std::size_t middle = a + (b - a) / 2;
                pieces.push_back({r,
                                  {nodes.begin() + static_cast<std::ptrdiff_t>(a),
                                   nodes.begin() + static_cast<std::ptrdiff_t>(middle) + 1}});
                pieces.push_back({r,
                                  {nodes.begin() + static_cast<std::ptrdiff_t>(middle),
                                   nodes.begin() + static_cast<std::ptrdiff_t>(b) + 1}});
            } else {
                pieces.push_back({r,
                                  {nodes.begin() + static_cast<std::ptrdiff_t>(a),
                                   nodes.begin() + static_cast<std::ptrdiff_t>(b) + 1}});
            }
        }
    }
    return pieces;
}

std::uint32_t lengthOf(const Model& model, const std::vector<std::uint32_t>& points) {
    double metres = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        metres += distanceMetres(model.nodes[points[i - 1]], model.nodes[points[i]]);
    // Rounded once, after summing: three steps of 0.4 m make 1, where rounding each would make 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(metres)));
}

// The direction one leaves the node by along the end.
Vector leaving(const Model& model, const GraphEdge& edge, bool atTo) {
    const std::size_t last = edge.points.size() - 1;
    const std::uint32_t at = atTo ? edge.points[last] : edge.points[0];
    // The neighbouring shape point counts, not the edge's far end, so a bent road is judged by how
    // it meets the junction.
    const std::uint32_t next = atTo ? edge.points[last - 1] : edge.points[1];
    return metresBetween(model.nodes[at], model.nodes[next]);
}

// Both vectors point the way one drives. Arriving north (0, 1) and leaving east (1, 0) gives cross
// -1 and dot 0, so -90 degrees, a right turn.
TurnCode codeOf(const Vector& arriving, const Vector& leavingBy) {
    const double cross = arriving.x * leavingBy.y - arriving.y * leavingBy.x;
    const double dot = arriving.x * leavingBy.x + arriving.y * leavingBy.y;
    // Counter-clockwise, seen from above with north up, is a left turn.
    const double angle = std::atan2(cross, dot) / kDegree;
    const double size = std::abs(angle);
    if (size <= 25) return kTurnStraight;
    // Tested before the sides, so a near reversal is a U-turn whichever way it bends. Exactly 160
    // degrees is still a left or right turn.
    if (size > 160) return kTurnBack;
    if (size <= 60) return angle > 0 ? kTurnSlightLeft : kTurnSlightRight;
    return angle > 0 ? kTurnLeft : kTurnRight;
}

// One reaches an edge's `to` end by driving it forward and its `from` end by driving it backward;
// leaving is the reverse.
bool canArriveBy(const GraphEdge& e, bool atTo) { return atTo ? e.forward : e.backward; }
bool canLeaveBy(const GraphEdge& e, bool atTo) { return atTo ? e.backward : e.forward; }

// Needs the edges in their final order, as the ends store edge indices. It also writes each edge's
// slots.
void buildTurns(const Model& model, TownGraph& town) {
    town.turns.assign(town.modelNodes.size(), {});
    for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
        town.turns[town.edges[e].from].ends.push_back({e, false});
        town.turns[town.edges[e].to].ends.push_back({e, true});
    }
    for (std::uint32_t n = 0; n < town.turns.size(); ++n) {
        NodeTurns& node = town.turns[n];
        // Slots start at 1 and are stored in eight bits, so 255 is the highest that fits.
        if (node.ends.size() > 255)
            throw std::invalid_argument("demo model: more than 255 road ends at node " +
                                        std::to_string(town.modelNodes[n]));
        // Slots go round the node clockwise from north, so that junctions of
        // one shape get the same table.
        std::vector<Vector> directions;
        for (const EdgeEnd& end : node.ends)
            directions.push_back(leaving(model, town.edges[end.edge], end.atTo));
        std::vector<std::size_t> order(node.ends.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto bearing = [&directions](std::size_t i) {
            // With x before y the angle runs clockwise from north: east gives 90 degrees, and west
            // gives -90, which becomes 270.
            const double b = std::atan2(directions[i].x, directions[i].y);
            return b < 0 ? b + 2 * std::numbers::pi : b;
        };
        // Indices are sorted so that ends and directions stay paired. Ends with equal bearings
        // keep their edge order.
        std::stable_sort(order.begin(), order.end(),
                         [&bearing](std::size_t a, std::size_t b) { return bearing(a) < bearing(b); });
        std::vector<EdgeEnd> ends;
        std::vector<Vector> sorted;
        for (std::size_t i : order) {
            ends.push_back(node.ends[i]);
            sorted.push_back(directions[i]);
        }
        node.ends = ends;
        const std::size_t k = ends.size();
        node.codes.assign(k * k, kTurnStraight);
        for (std::size_t a = 0; a < k; ++a) {
            // The stored directions point away from the node, so the way in is the reverse.
            const Vector arriving{-sorted[a].x, -sorted[a].y};
            // Turns against a one-way edge get an ordinary code too; the edge's forward and
            // backward flags tell whether it can be driven.
            for (std::size_t b = 0; b < k; ++b)
                node.codes[a * k + b] = a == b ? kTurnBack : codeOf(arriving, sorted[b]);
        }
        for (std::size_t s = 0; s < k; ++s) {
            GraphEdge& edge = town.edges[ends[s].edge];
            edge.slots[ends[s].atTo ? 1 : 0] = static_cast<std::uint8_t>(s + 1);
        }
    }
}

// The reason the restriction does not fit, or empty when it was applied.
std::string applyRestriction(const Model& model, RoadGraph& graph,
                             const std::vector<std::unordered_map<std::uint32_t, std::uint32_t>>& local,
                             const Restriction& r) {
    if (r.from >= model.roads.size() || r.to >= model.roads.size())
        return "names a road the model does not have";
    if (r.via >= model.nodes.size()) return "names a via node the model does not have";
    const Road& from = model.roads[r.from];
    const Road& to = model.roads[r.to];
    const auto passes = [&r](const Road& road) {
        return std::find(road.nodes.begin(), road.nodes.end(), r.via) != road.nodes.end();
    };
    if (!passes(from)) return "the via node is not on the from road";
    if (!passes(to)) return "the via node is not on the to road";
    if (from.town != to.town) return "the from and to roads lie in different maps";
    TownGraph& town = graph.towns[from.town];
    // The lookup cannot fail: the via node lies on the from road and splitRoads made it a
    // junction, so it ends a piece in this town.
    NodeTurns& node = town.turns[local[from.town].at(r.via)];

    const std::size_t k = node.ends.size();
    std::vector<std::size_t> arrivals;
    // A road that runs through the via node has two ends there, and both may be arrivals.
    for (std::size_t a = 0; a < k; ++a) {
        const GraphEdge& e = town.edges[node.ends[a].edge];
        if (e.road == r.from && canArriveBy(e, node.ends[a].atTo)) arrivals.push_back(a);
    }
    if (arrivals.empty()) return "the from road cannot be driven into the via node";
    // Per arrival, the ends the restriction is about.
    std::vector<std::vector<bool>> targets(arrivals.size(), std::vector<bool>(k, false));
    // All targets are found before any code is changed, so a restriction that is dropped halfway
    // leaves the table as it was.
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        bool any = false;
        for (std::size_t b = 0; b < k; ++b) {
            const GraphEdge& e = town.edges[node.ends[b].edge];
            // When both roads are the same, going straight on along it is not a target, just the
            // turn back into the arrival's own end.
            const bool target = r.from == r.to ? b == arrivals[i] : e.road == r.to;
            targets[i][b] = target && canLeaveBy(e, node.ends[b].atTo);
            any = any || targets[i][b];
        }
        if (!any)
            return r.from == r.to ? "the road cannot be turned round on at the via node"
                                  : "the to road cannot be driven out of the via node";
    }
    // No forbids the targets, Only forbids everything else, turning back included. Where roads 0,
    // 1 and 2 meet, "only from 1 into 2" forbids 1 to 0 and 1 to 1. Codes are never reset, so
    // restrictions at one node add up in any order.
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        for (std::size_t b = 0; b < k; ++b)
            if (targets[i][b] == (r.kind == Restriction::Kind::No))
                node.codes[arrivals[i] * k + b] = kTurnForbidden;
    return {};
}

}  // namespace

double distanceMetres(const Node& a, const Node& b) {
    const Vector v = metresBetween(a, b);
    return std::hypot(v.x, v.y);
}

RoadGraph buildRoadGraph(const Model& model) {
    checkModel(model);
    const std::vector<Piece> pieces = splitRoads(model);

    // Which towns use a node: the first, and whether another does too.
    std::vector<std::uint32_t> firstTown(model.nodes.size(), kNone);
    std::vector<bool> shared(model.nodes.size(), false);
    for (const Road& road : model.roads) {
        for (std::uint32_t node : road.nodes) {
            if (firstTown[node] == kNone)
                firstTown[node] = road.town;
            else if (firstTown[node] != road.town)
                shared[node] = true;
        }
    }

    RoadGraph graph;
    graph.towns.resize(model.towns.size());
    std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> local(model.towns.size());
    // Kept across all towns, so a later town finds the number an earlier one gave a shared node.
    std::vector<std::uint32_t> atlasNumber(model.nodes.size(), kNone);
    // Each town's pieces in piece order, sorted out in one pass: a pass over
    // all pieces for every town would cost a large region more than the rest.
    std::vector<std::vector<const Piece*>> piecesOf(model.towns.size());
    // The pointers stay valid because pieces is not changed after this.
    for (const Piece& piece : pieces) piecesOf[model.roads[piece.road].town].push_back(&piece);
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        TownGraph& town = graph.towns[t];
        const std::vector<const Piece*>& own = piecesOf[t];
        for (const Piece* piece : own) {
            town.modelNodes.push_back(piece->points.front());
            town.modelNodes.push_back(piece->points.back());
        }
        std::sort(town.modelNodes.begin(), town.modelNodes.end());
        town.modelNodes.erase(std::unique(town.modelNodes.begin(), town.modelNodes.end()),
                              town.modelNodes.end());
        // Stable, so both groups stay sorted: nodes 0 1 2 3 with 2 shared become 2 0 1 3.
        std::stable_partition(town.modelNodes.begin(), town.modelNodes.end(),
                              [&shared](std::uint32_t node) { return shared[node]; });
        for (std::uint32_t n = 0; n < town.modelNodes.size(); ++n) {
            const std::uint32_t node = town.modelNodes[n];
            local[t][node] = n;
            // If the first town took 0 to 3 and gave 0 to a shared node, a second town with that
            // node and two of its own gets 0, 4, 5.
            if (atlasNumber[node] == kNone) atlasNumber[node] = graph.atlasNodeCount++;
            town.atlasNodes.push_back(atlasNumber[node]);
            town.border.push_back(shared[node]);
        }
        for (const Piece* piece : own) {
            const Road& road = model.roads[piece->road];
            GraphEdge e;
            e.road = piece->road;
            e.from = local[t].at(piece->points.front());
            e.to = local[t].at(piece->points.back());
            e.points = piece->points;
            e.length = lengthOf(model, piece->points);
            // A roundabout is driven one way, as OpenStreetMap has it.
            e.backward = !road.oneWay && !road.roundabout;
            town.edges.push_back(std::move(e));
        }
        // Must come before buildTurns, whose edge indices a later sort would make wrong. Being
        // stable, it leaves ties in piece order.
        std::stable_sort(town.edges.begin(), town.edges.end(),
                         [](const GraphEdge& a, const GraphEdge& b) { return a.from < b.from; });
        buildTurns(model, town);
    }

    for (std::uint32_t i = 0; i < model.restrictions.size(); ++i) {
        // Runs once all towns are built, as a restriction may concern any of them. The index i
        // lets the caller find a dropped one in the model.
        std::string reason = applyRestriction(model, graph, local, model.restrictions[i]);
        if (!reason.empty()) graph.dropped.push_back({i, std::move(reason)});
    }
    return graph;
}

}  // namespace map::demo
