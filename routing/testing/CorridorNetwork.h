// A small road network held in memory with objects beside its roads, for
// the corridor walk's tests and bench: two-way and one-way roads with bent
// shapes, every road one directed element each way (road id doubled, plus
// 1 against its drawn way), the objects found by area through a bucket
// grid, and the reference answer worked out the plain way: the route
// distance from the start to every object.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/MapUnits.h"
#include "map/atlas/CorridorObjects.h"
#include "map/atlas/CorridorWalk.h"
#include "map/formats/objects/FoundObject.h"

namespace routing::testing {

// Keeps plain lists of nodes, roads and objects and derives lookup tables from them when a query
// first needs one. addNode, addRoad and addObject fill the lists. A walk then gets its first
// element from nearestRoad, an element's shape and end from road, the elements after it from next,
// and the objects in an area from enumerate. reference runs its own Dijkstra search over the
// nodes, sharing the snapping in nearestFoot and the incidence lists but not next. Queries write
// the tables and pieceOf_ too, so one network must not be queried from two threads at once.
inline std::int32_t corridorUnits(double metres) {
    return os::geo::metresToUnits(static_cast<float>(metres));
}
inline os::Point corridorAt(double east, double north) { return {corridorUnits(east), corridorUnits(north)}; }
// The coordinates become double before the subtraction, so points far apart cannot overflow 32
// bits.
inline double corridorMetres(os::Point a, os::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) * os::geo::metresPerUnit;
}

// The point of a-b nearest p and how far along a-b it lies (0..1).
inline double corridorFoot(os::Point a, os::Point b, os::Point p, os::Point& foot) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len = dx * dx + dy * dy;
    // Projects p onto the line through a and b. A piece of no length would divide by zero, so it
    // takes t = 0 and its foot is a.
    double t = len > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len : 0;
    // Keeps the foot on the piece itself: for a = (0,0), b = (100,0) and p = (130,40), t is 1.3
    // before the clamp and the foot becomes (100,0).
    t = std::clamp(t, 0.0, 1.0);
    foot = {static_cast<std::int32_t>(std::lround(a.x + t * dx)),
            static_cast<std::int32_t>(std::lround(a.y + t * dy))};
    return t;
}

// Nodes, roads and objects are known by their index in these vectors, so entries may be added but
// not removed or reordered once an id is in use.
class CorridorNetwork final : public map::CorridorRoadNetwork, public map::CorridorObjectFinder {
public:
    struct Road {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        std::vector<os::Point> shape;
        // Whole metres, summed by addRoad from pieces each cut down to a whole number: two pieces
        // of 10.7 m make 20.
        std::uint32_t length = 0;
        bool oneWay = false;
    };
    // An object's foot on its nearest road, and the route distance to it.
    struct Reference {
        std::uint32_t object = 0;
        // The way along the roads plus the straight stretch from the foot to the object.
        double metres = 0;
    };

    // Side of a grid cell in metres, for objects and road pieces alike. Filling and looking up
    // must use the same value.
    static constexpr double kCell = 250.0;

    std::vector<os::Point> nodes;
    std::vector<Road> roads;
    std::vector<os::Point> objects;
    // Goes up by one with each call of enumerate; nothing in the class sets it back.
    std::int32_t enumerations = 0;

    std::uint32_t addNode(double east, double north) {
        nodes.push_back(corridorAt(east, north));
        return static_cast<std::uint32_t>(nodes.size() - 1);
    }
    // Answers the forward element's id; bends lie between the two nodes.
    std::uint32_t addRoad(std::uint32_t from, std::uint32_t to, bool oneWay = false,
                          const std::vector<os::Point>& bends = {}) {
        Road road;
        road.from = from;
        road.to = to;
        road.oneWay = oneWay;
        road.shape.push_back(nodes[from]);
        road.shape.insert(road.shape.end(), bends.begin(), bends.end());
        road.shape.push_back(nodes[to]);
        for (std::size_t i = 0; i + 1 < road.shape.size(); ++i)
            road.length +=
                static_cast<std::uint32_t>(std::hypot(double(road.shape[i + 1].x) - road.shape[i].x,
                                                      double(road.shape[i + 1].y) - road.shape[i].y) *
                                           os::geo::metresPerUnit);
        roads.push_back(std::move(road));
        return static_cast<std::uint32_t>(roads.size() - 1) * 2;
    }
    std::uint32_t addObject(os::Point p) {
        objects.push_back(p);
        // Emptying the buckets is what makes the next enumerate rebuild them, so a new object has
        // to come in through here to be found.
        buckets_.clear();
        return static_cast<std::uint32_t>(objects.size() - 1);
    }

    // --- the roads ---------------------------------------------------------------

    bool nearestRoad(const os::Point& point, float radius, const app::RouteOptions&,
                     map::CorridorRoadHit& out) override {
        RoadFoot foot;
        if (!nearestFoot(point, radius, foot)) return false;
        // The hit names the element along the drawn way, even where the road can be travelled both
        // ways; the other one goes in opposite.
        out.element = foot.road * 2;
        out.opposite = roads[foot.road].oneWay ? kNoRoad : out.element + 1;
        out.foot = foot.point;
        out.metres = static_cast<float>(foot.metres);
        return true;
    }
    bool road(std::uint32_t element, map::CorridorRoad& out) override {
        if (element / 2 >= roads.size()) return false;
        const Road& road = roads[element / 2];
        // A one-way road has no element against its drawn way, so its odd id is refused just like
        // an id past the last road.
        if ((element & 1) != 0 && road.oneWay) return false;
        out.shape = road.shape;
        if ((element & 1) != 0) std::reverse(out.shape.begin(), out.shape.end());
        out.length = road.length;
        out.classWord = 1;
        // The node reached at the end of travel: against the drawn way that is where the road
        // starts.
        out.endNode = (element & 1) != 0 ? road.from : road.to;
        return true;
    }
    void next(std::uint32_t element, std::uint32_t node, const app::RouteOptions&,
              std::vector<map::CorridorNext>& out) override {
        out.clear();
        if (!ensureIncidence()) return;
        for (std::uint32_t r : incident_[node]) {
            // Leaves out the road just travelled in both directions, so a walk does not turn back
            // at a node; a dead end gives an empty list.
            if (r == element / 2) continue;
            const Road& road = roads[r];
            // With road 2 starting at the node and two-way road 4 ending there, the answer holds
            // elements 4 and 9.
            if (road.from == node) out.push_back({r * 2, road.to});
            if (road.to == node && !road.oneWay) out.push_back({r * 2 + 1, road.from});
        }
    }

    // --- the objects -------------------------------------------------------------

    class Record final : public map::CorridorObjectRecord {
    public:
        // Holds a reference to the network and reads the position only in fetch, so the network
        // must outlive the record.
        Record(const CorridorNetwork& network, std::uint32_t index) : network_(network), index_(index) {}
        map::FoundObject* fetch() override {
            map::FoundObject* object = map::SharedObjectList::instance().acquire();
            object->position = network_.objects[index_];
            object->objectKey[0] = index_;
            return object;
        }
        std::vector<os::Point> shape() override { return {}; }

    private:
        const CorridorNetwork& network_;
        std::uint32_t index_;
    };

    std::uint64_t enumerate(const os::Rect& area, const map::SearchRequest&,
                            map::CorridorObjectListener& listener) override {
        ++enumerations;
        fillBuckets();
        const std::int32_t cell = corridorUnits(kCell);
        // Visits the cells the area touches, column by column, so objects arrive in cell order and
        // not by distance.
        for (std::int32_t cx = floorDiv(area.x0, cell); cx <= floorDiv(area.x1, cell); ++cx) {
            for (std::int32_t cy = floorDiv(area.y0, cell); cy <= floorDiv(area.y1, cell); ++cy) {
                const auto bucket = buckets_.find({cx, cy});
                if (bucket == buckets_.end()) continue;
                for (std::uint32_t i : bucket->second) {
                    const os::Point p = objects[i];
                    // A cell may reach beyond the area, so each object is tested itself; points on
                    // the area's edge count as inside.
                    if (p.x < area.x0 || p.x > area.x1 || p.y < area.y0 || p.y > area.y1) continue;
                    // The record lives on the stack for this one call, so a listener must not keep
                    // it. Nor may it add objects, since addObject clears the buckets being walked
                    // here.
                    Record record(*this, i);
                    listener.onObject(7, i, record);
                }
            }
        }
        // Objects lie all over the network: one is always near enough.
        return objects.empty() ? kNone : 0;
    }

    // --- the reference -----------------------------------------------------------

    // Metres along the roads from start (on its nearest road) to every
    // object within 100 m of its nearest road, nearest first.
    std::vector<Reference> reference(os::Point start) {
        RoadFoot at;
        if (!nearestFoot(start, static_cast<float>(map::CorridorWalk::kSnapRadius), at)) return {};
        // Infinity marks a node not reached; a node gets its distance when it is first taken from
        // the queue.
        std::vector<double> dist(nodes.size(), std::numeric_limits<double>::infinity());
        using Item = std::pair<double, std::uint32_t>;
        // std::greater puts the smallest distance on top, which the search needs for the first
        // visit to a node to be the final one.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        const Road& first = roads[at.road];
        // The start lies part way along its road, so both ends are seeded with what is left to
        // them; on a one-way road only the end ahead can be reached.
        open.push({first.length - at.along, first.to});
        if (!first.oneWay) open.push({at.along, first.from});
        ensureIncidence();
        while (!open.empty()) {
            const auto [d, n] = open.top();
            open.pop();
            // A node may be queued several times; later entries are no shorter and are dropped
            // here.
            if (d >= dist[n]) continue;
            dist[n] = d;
            for (std::uint32_t r : incident_[n]) {
                const Road& road = roads[r];
                if (road.from == n) open.push({d + road.length, road.to});
                if (road.to == n && !road.oneWay) open.push({d + road.length, road.from});
            }
        }
        std::vector<Reference> out;
        for (std::uint32_t o = 0; o < objects.size(); ++o) {
            RoadFoot foot;
            if (!nearestFoot(objects[o], 100.0f, foot)) continue;
            const Road& road = roads[foot.road];
            // An object's foot is reached from the road's start, or on a two-way road from its end
            // as well, whichever is shorter.
            double via = dist[road.from] + foot.along;
            if (!road.oneWay) via = std::min(via, dist[road.to] + (road.length - foot.along));
            // On the start's own road the direct way need not pass a node. On a two-way road of
            // 100 m with the start at 30 and the foot at 80, the ways over the ends give 110 and
            // 90, the direct one 50; an object 5 m off the road then gets 55.
            if (foot.road == at.road && foot.along >= at.along) via = std::min(via, foot.along - at.along);
            if (foot.road == at.road && foot.along < at.along && !road.oneWay)
                via = std::min(via, at.along - foot.along);
            // Objects the roads do not lead to stay infinite and are left out.
            if (std::isfinite(via)) out.push_back({o, via + foot.metres});
        }
        // Stable, so objects at equal distances keep the order of their numbers.
        std::stable_sort(out.begin(), out.end(),
                         [](const Reference& a, const Reference& b) { return a.metres < b.metres; });
        return out;
    }

private:
    struct RoadFoot {
        std::uint32_t road = 0;
        os::Point point;
        double metres = 0;
        // Metres along the road's drawn way to the foot.
        double along = 0;
    };
    // The road piece nearest p within radius metres, from the bucket grid.
    bool nearestFoot(os::Point p, float radius, RoadFoot& out) {
        fillRoadBuckets();
        const std::int32_t cell = corridorUnits(kCell);
        const std::int32_t reach = corridorUnits(radius);
        double best = std::numeric_limits<double>::max();
        for (std::int32_t cx = floorDiv(p.x - reach, cell); cx <= floorDiv(p.x + reach, cell); ++cx) {
            for (std::int32_t cy = floorDiv(p.y - reach, cell); cy <= floorDiv(p.y + reach, cell); ++cy) {
                const auto bucket = roadBuckets_.find({cx, cy});
                if (bucket == roadBuckets_.end()) continue;
                for (const auto& [r, i] : bucket->second) {
                    const Road& road = roads[r];
                    os::Point foot;
                    corridorFoot(road.shape[i], road.shape[i + 1], p, foot);
                    const double d = corridorMetres(foot, p);
                    // Ties go to the lower road and piece, whatever the
                    // order of the buckets.
                    if (d < best || (d == best && (r < out.road || (r == out.road && i < pieceOf_)))) {
                        best = d;
                        out.road = r;
                        out.point = foot;
                        out.metres = d;
                        pieceOf_ = i;
                    }
                }
            }
        }
        // The cells reach beyond the radius, so the best piece may still be too far; with no piece
        // at all, best is still the largest double and fails here too.
        if (best > radius) return false;
        out.along = 0;
        const Road& road = roads[out.road];
        // Whole pieces before the foot's piece, then the part up to the foot: after pieces of 10 m
        // and 20 m, a foot 5 m into the third lies at 35.
        for (std::size_t i = 0; i < pieceOf_; ++i)
            out.along += corridorMetres(road.shape[i], road.shape[i + 1]);
        out.along += corridorMetres(road.shape[pieceOf_], out.point);
        return true;
    }
    void fillRoadBuckets() {
        // Only a changed number of roads is noticed; a road altered in place keeps its old cells.
        if (roadBucketRoads_ == roads.size()) return;
        roadBuckets_.clear();
        const std::int32_t cell = corridorUnits(kCell);
        for (std::uint32_t r = 0; r < roads.size(); ++r) {
            for (std::size_t i = 0; i + 1 < roads[r].shape.size(); ++i) {
                const os::Point a = roads[r].shape[i], b = roads[r].shape[i + 1];
                // Enters the piece in every cell of its bounding box, so a slanted one also lands
                // in cells it does not cross. That costs some extra measuring but misses no piece:
                // one spanning three columns and two rows gets six entries.
                for (std::int32_t cx = floorDiv(std::min(a.x, b.x), cell);
                     cx <= floorDiv(std::max(a.x, b.x), cell); ++cx)
                    for (std::int32_t cy = floorDiv(std::min(a.y, b.y), cell);
                         cy <= floorDiv(std::max(a.y, b.y), cell); ++cy)
                        roadBuckets_[{cx, cy}].push_back({r, i});
            }
        }
        roadBucketRoads_ = roads.size();
    }

    static std::int32_t floorDiv(std::int32_t v, std::int32_t d) {
        // Rounds down also below zero: with cells of 250, -1 falls in cell -1, where integer
        // division would give 0 and make cell 0 twice as wide.
        return static_cast<std::int32_t>(std::floor(static_cast<double>(v) / d));
    }
    void fillBuckets() {
        if (!buckets_.empty() || objects.empty()) return;
        const std::int32_t cell = corridorUnits(kCell);
        for (std::uint32_t i = 0; i < objects.size(); ++i)
            buckets_[{floorDiv(objects[i].x, cell), floorDiv(objects[i].y, cell)}].push_back(i);
    }
    bool ensureIncidence() {
        // The node count matters as well as the road count: a node added without roads still needs
        // its own empty list before next looks it up.
        if (incident_.size() != nodes.size() || incidentRoads_ != roads.size()) {
            incident_.assign(nodes.size(), {});
            for (std::uint32_t r = 0; r < roads.size(); ++r) {
                // Each road is listed at both its ends, one-way or not; the direction is checked
                // by those who read the lists.
                incident_[roads[r].from].push_back(r);
                incident_[roads[r].to].push_back(r);
            }
            incidentRoads_ = roads.size();
        }
        return true;
    }

    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint32_t>> buckets_;
    std::vector<std::vector<std::uint32_t>> incident_;
    std::size_t incidentRoads_ = 0;
    // Road index and piece index by cell; piece i runs from shape point i to i + 1.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::pair<std::uint32_t, std::size_t>>>
        roadBuckets_;
    std::size_t roadBucketRoads_ = 0;
    // The piece belonging to the road nearestFoot has chosen, kept beside its out value; each
    // search that finds a piece overwrites it.
    std::size_t pieceOf_ = 0;
};

}  // namespace routing::testing
