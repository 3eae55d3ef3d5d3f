/*
 * Builds the turn lane records of one town by walking each node's edge ends, pairing an arriving
 * end with the ends a car may leave by. For each arrival the permitted ways out are gathered with
 * their turn angles, sorted from left to right and given lane masks, then written out one record
 * per way. The lane assignment relies on that sort, since it reads a way's side from its position
 * as well as its angle.
 */
#include "tools/demoatlas/TownLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "tools/demoatlas/RoutingMapOutput.h"

namespace map::demo {

namespace {

// Inclusive, and applied to the absolute angle, so a turn of exactly 45 degrees to either side
// still counts as straight.
constexpr double kStraightDegrees = 45.0;

struct Way {
    std::uint32_t edge = 0;
    bool along = true;
    std::uint8_t lanes = 0;
    double angle = 0.0;
};

// The model point next to the node along the edge's end: the second point
// from that end.
const Node& pointBeside(const Model& model, const GraphEdge& e, bool atTo) {
    // Needs at least two points. On an edge of exactly two, the result is the opposite end.
    return model.nodes[e.points[atTo ? e.points.size() - 2 : 1]];
}

// The turn from the direction a -> b into b -> c, in degrees, positive to
// the right (clockwise, the y axis pointing north).
double turnDegrees(const Node& a, const Node& b, const Node& c) {
    const double ix = static_cast<double>(b.x) - a.x;
    const double iy = static_cast<double>(b.y) - a.y;
    const double ox = static_cast<double>(c.x) - b.x;
    const double oy = static_cast<double>(c.y) - b.y;
    // Positive when the path bends left, hence the negation below: north (0, 1) then east (1, 0)
    // gives cross -1, dot 0 and so +90.
    const double cross = ix * oy - iy * ox;
    const double dot = ix * ox + iy * oy;
    return std::atan2(-cross, dot) * 180.0 / std::numbers::pi;
}

// Bits first up to but not including end: (1, 3) gives binary 110. An empty range gives 0, and the
// cast keeps only lanes 0 to 7.
std::uint8_t lanesBetween(std::uint32_t first, std::uint32_t end) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = first; i < end; ++i) mask |= 1u << i;
    return static_cast<std::uint8_t>(mask);
}

std::uint8_t allOf(std::uint8_t count) { return lanesBetween(0, count); }

// The lanes of an n-lane road each way out takes; ways ordered from the left.
std::vector<std::uint8_t> assignLanes(std::uint8_t n, const std::vector<Way>& ways) {
    std::vector<std::uint8_t> out(ways.size(), allOf(n));
    // With a single lane or a single way there is nothing to divide, so every way keeps all lanes.
    if (n < 2 || ways.size() < 2) return out;
    std::size_t straight = 0;
    for (std::size_t i = 1; i < ways.size(); ++i)
        if (std::abs(ways[i].angle) < std::abs(ways[straight].angle)) straight = i;
    // With three lanes and ways at -90, 0 and 90 degrees, the masks become 001, 010 and 100.
    if (std::abs(ways[straight].angle) <= kStraightDegrees) {
        const bool left = straight > 0;
        const bool right = straight + 1 < ways.size();
        for (std::size_t i = 0; i < ways.size(); ++i) {
            if (i < straight) out[i] = lanesBetween(0, 1);
            if (i > straight) out[i] = lanesBetween(n - 1u, n);
        }
        // With two lanes and turns on both sides, removing the outer lanes would leave the
        // straight way none, so it shares them.
        const bool narrow = n < 3;
        out[straight] = lanesBetween(left && !narrow ? 1 : 0, right && !narrow ? n - 1u : n);
        return out;
    }
    // Rounded up, so an odd middle lane serves both sides: three lanes give 011 to the left and
    // 110 to the right.
    const std::uint32_t half = (n + 1u) / 2;
    const bool anyLeft = ways.front().angle < 0;
    const bool anyRight = ways.back().angle > 0;
    // When all ways turn to the same side, each keeps every lane.
    if (!anyLeft || !anyRight) return out;
    for (std::size_t i = 0; i < ways.size(); ++i)
        out[i] = ways[i].angle < 0 ? lanesBetween(0, half) : lanesBetween(n - half, n);
    return out;
}

}  // namespace

std::uint8_t laneCount(RoadKind kind) {
    switch (kind) {
    case RoadKind::Motorway:
    case RoadKind::Primary:
    case RoadKind::Secondary:
        return 2;
    case RoadKind::MotorwayLink:
        return 1;
    default:
        return 0;
    }
}

std::vector<TurnLaneRecord> townTurnLanes(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    if (town >= graph.towns.size())
        throw std::invalid_argument("demo lanes: no town " + std::to_string(town));
    const TownGraph& g = graph.towns[town];
    std::vector<TurnLaneRecord> out;
    for (std::uint32_t node = 0; node < g.turns.size(); ++node) {
        const NodeTurns& turns = g.turns[node];
        const Node& here = model.nodes[g.modelNodes[node]];
        for (std::size_t arrive = 0; arrive < turns.ends.size(); ++arrive) {
            const EdgeEnd& in = turns.ends[arrive];
            const GraphEdge& from = g.edges[in.edge];
            const RoadKind fromKind = model.roads[from.road].kind;
            const std::uint8_t n = laneCount(fromKind);
            // One arrives along the edge at its `to` end, against it at its
            // `from` end.
            if (n == 0 || !carsMayUse(fromKind) || !(in.atTo ? from.forward : from.backward)) continue;
            // The approach direction runs from this point to the node, so it follows the last
            // stretch of the edge, not its overall course.
            const Node& before = pointBeside(model, from, in.atTo);
            std::vector<Way> ways;
            for (std::size_t leave = 0; leave < turns.ends.size(); ++leave) {
                const EdgeEnd& out_ = turns.ends[leave];
                const GraphEdge& to = g.edges[out_.edge];
                const RoadKind toKind = model.roads[to.road].kind;
                const TurnCode code = turns.code(arrive, leave);
                if (leave == arrive || code == kTurnForbidden || code == kTurnBack || !carsMayUse(toKind) ||
                    !(out_.atTo ? to.backward : to.forward))
                    continue;
                // Leaving from the edge's `to` end means travelling against it, so `along` is the
                // inverse of atTo. A road without lane data is still added, with a count and mask
                // of 0.
                ways.push_back({out_.edge, !out_.atTo, laneCount(toKind),
                                turnDegrees(before, here, pointBeside(model, to, out_.atTo))});
            }
            // Stable, so ways with equal angles stay in the order of the node's ends.
            std::stable_sort(ways.begin(), ways.end(),
                             [](const Way& a, const Way& b) { return a.angle < b.angle; });
            const std::vector<std::uint8_t> lanes = assignLanes(n, ways);
            for (std::size_t i = 0; i < ways.size(); ++i)
                out.push_back({in.edge, in.atTo, ways[i].edge, ways[i].along, lanes[i], allOf(ways[i].lanes),
                               n, ways[i].lanes, ways[i].angle});
        }
    }
    return out;
}

}  // namespace map::demo
