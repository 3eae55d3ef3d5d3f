/*
 * Builds a small set of demonstration cameras for the first town of a demo road model, and the
 * header of the database that holds them. The cheapest car route between the drive's two ends is
 * found first; three cameras are then placed along it, each search starting beyond the lines of
 * the one before, and five more go on roads away from it. Throughout, a "line" is an index into
 * the town's list of directed edges, and Town turns a line and a distance into a point, a heading
 * and link positions. Edges already taken are remembered, so the cameras off the route share no
 * edge with it or with each other. Input too small for the whole set ends in an exception, not a
 * shorter list.
 */
#include "tools/speedcamdb/DemoCameras.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <set>
#include <stdexcept>
#include <utility>

#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace warnings::speedcamdb {

namespace {

namespace demo = map::demo;

// A constant rather than the clock, so the header doesn't change from one run to the next.
constexpr std::uint32_t kCreated = 1767225600;  // 2026-01-01 00:00:00 UTC

// A place along a directed edge: the point, the heading of travel there
// and the metres from the edge's entry.
struct Along {
    MapPoint point;
    // Whole degrees from 0 to 359, clockwise from north.
    std::int32_t heading = 0;
    std::uint32_t metres = 0;
};

// Answers questions about the graph's first town by line number. It keeps references to the model
// and the graph, so both must outlive it, and only the edge lists are its own.
class Town {
public:
    Town(const demo::Model& model, const demo::RoadGraph& graph)
        : model_(model), graph_(graph), lists_(demo::edgeLists(model, graph, demo::ListedRoute::Fastest)) {
        // The other methods index towns[0] without checking, and rely on this test.
        if (graph.towns.empty()) throw std::runtime_error("demo speed cameras: the model has no town");
    }

    const demo::EdgeLists& lists() const { return lists_; }
    // The two directions of a road are separate lines that share one edge, so both lead to the
    // same GraphEdge here.
    const demo::GraphEdge& edge(std::uint32_t line) const {
        return graph_.towns[0].edges[lists_.edges[line].edge];
    }
    demo::RoadKind kind(std::uint32_t line) const { return model_.roads[edge(line).road].kind; }

    // The node of the town's graph at the point.
    std::uint32_t nodeAt(MapPoint p) const {
        const demo::TownGraph& town = graph_.towns[0];
        // The coordinates must match exactly; there is no search for the nearest node, so a point
        // beside a junction throws.
        for (std::uint32_t n = 0; n < town.modelNodes.size(); ++n) {
            const demo::Node& node = model_.nodes[town.modelNodes[n]];
            // modelNodes and atlasNodes run in parallel. The atlas number is returned because the
            // directed edges' from and to, which route compares it with, use that numbering.
            if (node.x == p.x && node.y == p.y) return town.atlasNodes[n];
        }
        throw std::runtime_error("demo speed cameras: no road node at " + std::to_string(p.x) + ", " +
                                 std::to_string(p.y));
    }

    // The cheapest way from node to node: it leaves `from` along any edge,
    // pays that edge's cost and the turns' weights after it, and ends with
    // the first edge that reaches `to`.
    std::vector<std::uint32_t> route(std::uint32_t from, std::uint32_t to) const {
        // This is Dijkstra's search with directed edges as its states instead of nodes, because a
        // turn's weight depends on both the edge left and the edge entered. Only the first edge
        // adds its own cost: a first edge of 50 followed by turns of 30 and 20 comes to 100.
        const std::size_t n = lists_.edges.size();
        std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> out(n);
        for (const demo::Turn& t : lists_.turns) out[t.from].emplace_back(t.to, t.weight);
        constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max();
        std::vector<std::uint64_t> cost(n, kFar);
        // The maximum value marks a line with no predecessor, which is how the walk back
        // recognises the route's first line.
        std::vector<std::uint32_t> previous(n, std::numeric_limits<std::uint32_t>::max());
        using Item = std::pair<std::uint64_t, std::uint32_t>;
        // std::greater puts the cheapest item on top; equal costs come out by lower line number,
        // which keeps the result repeatable.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        for (std::uint32_t d = 0; d < n; ++d)
            if (lists_.edges[d].from == from) {
                cost[d] = lists_.edges[d].cost;
                open.emplace(cost[d], d);
            }
        while (!open.empty()) {
            const auto [c, d] = open.top();
            open.pop();
            // A line whose cost drops is pushed again and its old item stays in the queue. That
            // item no longer matches cost[d] and is skipped.
            if (c != cost[d]) continue;
            // The test is made when a line is taken out, not when it is pushed, since only then is
            // its cost known to be the lowest.
            if (lists_.edges[d].to == to) {
                std::vector<std::uint32_t> way{d};
                while (previous[way.back()] != std::numeric_limits<std::uint32_t>::max())
                    way.push_back(previous[way.back()]);
                std::reverse(way.begin(), way.end());
                return way;
            }
            for (const auto& [next, weight] : out[d])
                if (c + weight < cost[next]) {
                    cost[next] = c + weight;
                    previous[next] = d;
                    open.emplace(cost[next], next);
                }
        }
        throw std::runtime_error("demo speed cameras: no car route between the drive's ends");
    }

    // The place metres along the directed edge of the line, measured along
    // its shape as edge lengths are.
    Along along(std::uint32_t line, double metres) const {
        const demo::DirectedEdge& d = lists_.edges[line];
        std::vector<std::uint32_t> points = edge(line).points;
        // An edge stores its points in one direction; a backward line has to be walked from the
        // other end so that metres count from its own entry.
        if (d.backward) std::reverse(points.begin(), points.end());
        double walked = 0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const demo::Node& a = model_.nodes[points[i]];
            const demo::Node& b = model_.nodes[points[i + 1]];
            const double step = demo::distanceMetres(a, b);
            // The last segment is accepted whatever the distance, so a length slightly longer than
            // the summed shape still gives a place, at the shape's end.
            if (walked + step >= metres || i + 2 == points.size()) {
                // With segments of 60 m and 40 m, 80 m falls in the second with a share of (80 -
                // 60) / 40 = 0.5. Two points at the same place give a step of 0, which must not be
                // divided by.
                const double share = step > 0 ? std::clamp((metres - walked) / step, 0.0, 1.0) : 0.0;
                Along out;
                out.point = {static_cast<std::int32_t>(std::lround(a.x + share * (double(b.x) - a.x))),
                             static_cast<std::int32_t>(std::lround(a.y + share * (double(b.y) - a.y)))};
                const double latitude = (a.y + double(b.y)) / 2 / demo::kUnitsPerDegree;
                // A degree of longitude shrinks with the cosine of the latitude, to half at 60
                // degrees, so the x difference is scaled before the angle is taken.
                const double east = (double(b.x) - a.x) * std::cos(latitude * std::numbers::pi / 180);
                const double north = double(b.y) - a.y;
                const double degrees = std::atan2(east, north) * 180 / std::numbers::pi;
                // atan2 gives -180 to 180, and adding 360 before the remainder makes it positive:
                // -90 becomes 270. Rounding comes first, so -0.3 becomes 360 and then 0.
                out.heading = static_cast<std::int32_t>(std::lround(degrees + 360)) % 360;
                // Capped at the listed length, which keeps the subtraction in links from going
                // below zero.
                out.metres = static_cast<std::uint32_t>(std::lround(std::min(metres, double(d.length))));
                return out;
            }
            walked += step;
        }
        // Reached only when the edge has fewer than two points.
        throw std::logic_error("demo speed cameras: an edge without a shape");
    }

    // The line of the other way along the same edge, or none.
    std::optional<std::uint32_t> reverse(std::uint32_t line) const {
        const demo::DirectedEdge& d = lists_.edges[line];
        for (std::uint32_t other = 0; other < lists_.edges.size(); ++other)
            if (lists_.edges[other].edge == d.edge && lists_.edges[other].backward != d.backward)
                return other;
        // Nothing is found when the list holds the edge in one direction only.
        return std::nullopt;
    }

    // The link positions of a place: on the line's link and, for both
    // ways, on the reverse link with the metres from its own entry.
    std::vector<LinkPosition> links(std::uint32_t line, const Along& at, bool bothWays) const {
        const demo::DirectedEdge& d = lists_.edges[line];
        std::vector<LinkPosition> out{{linkOf(d.edge, d.backward), at.metres}};
        // On a 200 m edge, a place 50 m from this line's entry is 150 m from the reverse line's.
        // An edge listed one way only keeps its single position even when both ways are asked for.
        if (bothWays)
            if (const std::optional<std::uint32_t> other = reverse(line))
                out.push_back({linkOf(d.edge, !d.backward), d.length - at.metres});
        return out;
    }

    std::uint32_t link(std::uint32_t line) const {
        return linkOf(lists_.edges[line].edge, lists_.edges[line].backward);
    }

private:
    const demo::Model& model_;
    const demo::RoadGraph& graph_;
    demo::EdgeLists lists_;
};

// Fills in what every controller here has in common; limits, periods and scopes are added by the
// caller. The callers pass directions 1 for a place on one link, 2 where there is a scope and 3
// for a place given both ways.
Controller controllerAt(const Along& at, std::uint32_t directions, std::uint32_t type) {
    Controller c;
    c.heading = at.heading;
    c.directions = directions;
    c.types = {type};
    return c;
}

// Picks a line for a camera away from the route: among the lines of the
// kinds preferred (in that order), of at least minLength metres and on no
// edge used before, the longest (the first of equals).
class Picker {
public:
    // The set is taken by value, so the picks add to the picker's own copy and the caller's set
    // stays as it was.
    Picker(const Town& town, std::set<std::uint32_t> used) : town_(town), used_(std::move(used)) {}

    std::uint32_t pick(std::initializer_list<demo::RoadKind> kinds, std::uint32_t minLength) {
        // The order of kinds outranks length: with a minimum of 150 m, a 160 m primary road is
        // chosen before a 900 m secondary one.
        for (demo::RoadKind kind : kinds) {
            std::optional<std::uint32_t> best;
            for (std::uint32_t line = 0; line < town_.lists().edges.size(); ++line) {
                const demo::DirectedEdge& d = town_.lists().edges[line];
                // used_ holds edges, not lines, so taking one direction rules out the other as
                // well.
                if (town_.kind(line) != kind || d.length < minLength || used_.count(d.edge) != 0) continue;
                if (!best || d.length > town_.lists().edges[*best].length) best = line;
            }
            if (best) {
                used_.insert(town_.lists().edges[*best].edge);
                return *best;
            }
        }
        throw std::runtime_error("demo speed cameras: no road left for a camera");
    }

private:
    const Town& town_;
    std::set<std::uint32_t> used_;
};

}  // namespace

std::vector<DemoCamera> demoTownCameras(const demo::Model& model, const demo::RoadGraph& graph,
                                        MapPoint driveFrom, MapPoint driveTo) {
    const Town town(model, graph);
    const std::vector<std::uint32_t> route = town.route(town.nodeAt(driveFrom), town.nodeAt(driveTo));
    std::vector<DemoCamera> out;
    std::set<std::uint32_t> used;
    // Edges are stored instead of lines so that no later camera lands on the opposite direction of
    // the drive's own roads.
    for (std::uint32_t line : route) used.insert(town.lists().edges[line].edge);

    // Along the route: the metres from its start to each line's entry.  The
    // drive starts inside the first line and ends inside the last, so the
    // cameras keep to the lines between.
    std::vector<std::uint32_t> entry{0};
    // entry ends up one longer than route, its last value being the total length, so entry[i + 1]
    // is valid for each line i. Lengths 120, 300, 90 and 200 give 0, 120, 420, 510 and 710.
    for (std::uint32_t line : route) entry.push_back(entry.back() + town.lists().edges[line].length);
    const auto lineFrom = [&](std::size_t first, std::uint32_t metres, std::uint32_t minLength) {
        for (std::size_t i = std::max<std::size_t>(first, 1); i + 1 < route.size(); ++i)
            if (entry[i] >= metres && town.lists().edges[route[i]].length >= minLength) return i;
        throw std::runtime_error("demo speed cameras: the drive's route is too short for its cameras");
    };

    // A fixed speed camera, one way, 400 m or more into the drive.
    const std::size_t fixedAt = lineFrom(1, 400, 80);
    {
        const std::uint32_t line = route[fixedAt];
        const Along at = town.along(line, town.lists().edges[line].length / 2.0);
        Camera c;
        c.position = {at.point, town.links(line, at, false)};
        Controller speed = controllerAt(at, 1, codes::kSpeed);
        speed.speedLimit = 30;
        c.controllers.push_back(speed);
        // The last value tells cameras on the drive, true, from those away from it, false.
        out.push_back({std::move(c), "fixed speed camera, 30 km/h, on the drive", true});
    }
    // An average-speed zone over two lines, 500 m or more after it.
    const std::size_t zoneAt = lineFrom(fixedAt + 1, entry[fixedAt + 1] + 500, 60);
    // Moves on if the zone takes in a second line, so that the red-light camera is searched for
    // beyond the whole zone.
    std::size_t zoneEndAt = zoneAt;
    {
        const std::uint32_t first = route[zoneAt];
        const Along start = town.along(first, 20);
        Camera c;
        c.position = {start.point, town.links(first, start, false)};
        Controller zone = controllerAt(start, 2, codes::kAverageSpeed);
        zone.speedLimit = 40;
        // The end is left empty for now. A zone on one line fills it in below; a zone on two lines
        // leaves it empty and goes on with a second entry from metre 0 of the next link.
        zone.scope.push_back({town.link(first), start.metres, std::nullopt});
        std::uint32_t last = first;
        // The next line is used only if it isn't the route's last and is at least 40 m long, so an
        // end 20 m before its far node still lies 20 m or more inside it.
        if (zoneAt + 2 < route.size() && town.lists().edges[route[zoneAt + 1]].length >= 40) {
            zoneEndAt = zoneAt + 1;
            last = route[zoneEndAt];
        }
        const std::uint32_t lastLength = town.lists().edges[last].length;
        // On a single line of at least 60 m the zone runs from 20 m to 10 m before the end, so it
        // covers 30 m or more.
        const Along end = town.along(last, last == first ? lastLength - 10.0 : lastLength - 20.0);
        if (last == first) {
            zone.scope.back().to = end.metres;
        } else {
            zone.scope.push_back({town.link(last), 0, end.metres});
        }
        c.end = Position{end.point, town.links(last, end, false)};
        c.controllers.push_back(zone);
        out.push_back({std::move(c), "average-speed zone, 40 km/h, on the drive", true});
    }
    // A red-light camera 15 m before the junction at the end of a later line.
    {
        const std::size_t at = lineFrom(zoneEndAt + 1, entry[zoneEndAt + 1] + 200, 40);
        const std::uint32_t line = route[at];
        // The line is at least 40 m long, so the camera stands 25 m or more after its entry.
        const Along place = town.along(line, town.lists().edges[line].length - 15.0);
        Camera c;
        c.position = {place.point, town.links(line, place, false)};
        c.controllers.push_back(controllerAt(place, 1, codes::kRedLight));
        out.push_back({std::move(c), "red-light camera, on the drive", true});
    }

    using K = demo::RoadKind;
    // From here each pick also marks its edge as used, so the order of the blocks below decides
    // which road each camera gets.
    Picker picker(town, used);
    {
        const std::uint32_t line = picker.pick({K::Primary, K::Secondary, K::Tertiary}, 150);
        const Along at = town.along(line, town.lists().edges[line].length / 2.0);
        Camera c;
        c.position = {at.point, town.links(line, at, true)};
        Controller speed = controllerAt(at, 3, codes::kSpeed);
        // The limit follows the road: it is the demo's car speed for the kind of road that was
        // picked.
        speed.speedLimit = static_cast<std::uint32_t>(demo::kCarSpeeds[static_cast<int>(town.kind(line))]);
        // The subtraction is unsigned, so the car speed of each kind offered to this pick must be
        // at least 20.
        speed.vehicleLimits.push_back({vehicles::kTruck, *speed.speedLimit - 20});
        c.controllers.push_back(speed);
        out.push_back({std::move(c), "fixed speed camera with a truck limit 20 km/h lower", false});
    }
    {
        const std::uint32_t line = picker.pick({K::Secondary, K::Tertiary, K::Primary, K::Residential}, 120);
        const Along at = town.along(line, town.lists().edges[line].length / 3.0);
        Camera c;
        c.position = {at.point, town.links(line, at, false)};
        Controller mobile = controllerAt(at, 1, codes::kMobileCamera);
        mobile.speedLimit = static_cast<std::uint32_t>(demo::kCarSpeeds[static_cast<int>(town.kind(line))]);
        mobile.period = Period{TimeOfDay{7, 0}, TimeOfDay{19, 0}, kWorkingDays};
        c.controllers.push_back(mobile);
        out.push_back({std::move(c), "mobile camera, Monday to Friday 07:00 to 19:00", false});
    }
    {
        const std::uint32_t line = picker.pick({K::Residential, K::Tertiary}, 80);
        const Along at = town.along(line, town.lists().edges[line].length / 2.0);
        Camera c;
        // Both directions are listed, so the crossing has a position on each link where the road
        // is two-way.
        c.position = {at.point, town.links(line, at, true)};
        c.controllers.push_back(controllerAt(at, 3, codes::kPedestrianCrossing));
        out.push_back({std::move(c), "pedestrian crossing", false});
    }
    {
        const std::uint32_t line = picker.pick({K::Residential, K::Service, K::Tertiary}, 60);
        const Along at = town.along(line, town.lists().edges[line].length / 2.0);
        Camera c;
        c.position = {at.point, town.links(line, at, true)};
        c.controllers.push_back(controllerAt(at, 3, codes::kSpeedBump));
        out.push_back({std::move(c), "speed bump", false});
    }
    {
        const std::uint32_t line = picker.pick({K::Primary, K::Secondary, K::Tertiary}, 150);
        const std::uint32_t length = town.lists().edges[line].length;
        const Along start = town.along(line, 10);
        // With at least 150 m of road, the stretch from 10 m after the entry to 10 m before the
        // end is 130 m or longer.
        const Along end = town.along(line, length - 10.0);
        Camera c;
        c.position = {start.point, town.links(line, start, false)};
        c.end = Position{end.point, town.links(line, end, false)};
        Controller ban = controllerAt(start, 2, codes::kNoOvertaking);
        // Both ends lie on the same link, so one scope entry with both distances is enough.
        ban.scope.push_back({town.link(line), start.metres, end.metres});
        c.controllers.push_back(ban);
        out.push_back({std::move(c), "no overtaking", false});
    }
    return out;
}

DatabaseHeader demoTownHeader(const demo::Model& model) {
    if (model.towns.empty()) throw std::runtime_error("demo speed cameras: the model has no town");
    const demo::Town& t = model.towns[0];
    DatabaseHeader header;
    header.created = kCreated;
    header.bounds = Bounds{{t.min.x, t.min.y}, {t.max.x, t.max.y}};
    // The area is the town's bounding box as a ring of four corners, clockwise from the
    // south-west; the first corner isn't repeated at the end.
    header.areas.push_back(
        Area{{Ring{{t.min.x, t.min.y}, {t.min.x, t.max.y}, {t.max.x, t.max.y}, {t.max.x, t.min.y}}}, {}});
    return header;
}

}  // namespace warnings::speedcamdb
