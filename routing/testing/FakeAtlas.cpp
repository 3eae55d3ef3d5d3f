/*
 * Holds a whole atlas in memory and answers the routing code's questions from plain descriptions.
 * The FakeAtlas constructor copies each map description into a FakeRoutingMap, builds its view
 * record and packs its coverage polygons into one shared bit stream. A caller then gets a map
 * through openMap and asks it for adjacency, turns or routes, with edges named by local ids; the
 * atlas and the junction table work with global ids that carry a map number. Within a map, edgeOf
 * turns a local id back into an edge index, and stepOf checks and describes one travelled edge for
 * building, reading and joining routes. Several operations also record their arguments, before any
 * check that may refuse the call, so that a test can look at them afterwards.
 */
#include "routing/testing/FakeAtlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <queue>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/threads/Progress.h"
#include "map/formats/RoadPoint.h"
#include "routing/multimap/mapgraphs/InMapCost.h"

namespace routing::testing {

namespace {

using app::RoutingGraph;
using multimap::AdjacencyHead;
using multimap::AdjacentEdgeRecord;
using multimap::kNoElement;

// Values packed least significant bit first into little-endian 32-bit
// words, as the atlas index keeps its bit streams.
class FakeAtlasBitPacker {
public:
    // Bit positions count from the size the vector has now, so a packer appends behind earlier
    // data. Nothing else may append to the vector until finish() has run.
    explicit FakeAtlasBitPacker(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}
    // Takes the low width bits of value, lowest first; higher bits are dropped, and width must not
    // exceed 32. For example put(3, 5) and then put(2, 2) set bits 0, 2 and 4 of the first byte,
    // which gives 21.
    void put(std::uint32_t width, std::uint32_t value) {
        for (std::uint32_t i = 0; i < width; ++i, ++bit_) {
            const std::size_t byte = start_ + bit_ / 8;
            // New bytes start as zero, so only the one bits have to be written below.
            if (byte >= out_.size()) out_.resize(byte + 1, 0);
            if ((value >> i) & 1u) out_[byte] = static_cast<std::uint8_t>(out_[byte] | (1u << (bit_ % 8)));
        }
    }
    // Pads to whole words.
    void finish() { out_.resize(start_ + (bit_ + 31) / 32 * 4, 0); }

private:
    // A reference, so the vector has to outlive the packer.
    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::uint64_t bit_ = 0;
};

// The number of bits needed to store value: 0 needs 0, 5 needs 3, and 0xFFFFFFFF needs 32. The w <
// 32 test has to come first, because shifting a 32-bit value by 32 is undefined.
std::uint8_t widthOf(std::uint32_t value) {
    std::uint8_t w = 0;
    while (w < 32 && (value >> w) != 0) ++w;
    return w;
}

// A named record cursor over a list of names.
class FakeAtlasNameCursor final : public multimap::NamedRecordCursor {
public:
    // The cursor stands on the first record from the start, so current() is meaningful before any
    // next(). The records are not changed afterwards, and the pointers handed out stay valid as
    // long as the cursor lives.
    explicit FakeAtlasNameCursor(const std::vector<os::String>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            multimap::NamedRecord r;
            r.word0 = static_cast<std::uint32_t>(i);
            r.name = names[i];
            records_.push_back(r);
        }
    }
    const multimap::NamedRecord* current() override {
        return at_ < records_.size() ? &records_[at_] : nullptr;
    }
    const multimap::NamedRecord* next() override {
        // Stops one past the last record, so further calls keep answering null.
        if (at_ < records_.size()) ++at_;
        return current();
    }

private:
    std::vector<multimap::NamedRecord> records_;
    std::size_t at_ = 0;
};

bool listed(const std::vector<std::uint32_t>& nodes, std::uint32_t node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// Converts to double before subtracting, since the difference of two 32-bit coordinates may not
// fit in 32 bits. The root is never taken; callers compare squared values with each other.
double fakeAtlasSquaredDistance(const os::Point& a, const os::Point& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The squared distance from p to the segment ab, and in at the nearest
// point of the segment.
double fakeAtlasSegmentDistance(const os::Point& p, const os::Point& a, const os::Point& b, os::Point& at) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the position of p's projection along the segment, 0 at a and 1 at b. A segment of no
    // length would divide by zero, so it counts as the point a.
    double t = len2 == 0
                   ? 0
                   : ((static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy) / len2;
    // A projection beyond either end is moved to that end, which keeps the nearest point on the
    // segment.
    t = std::clamp(t, 0.0, 1.0);
    at = os::Point{static_cast<std::int32_t>(std::lround(a.x + t * dx)),
                   static_cast<std::int32_t>(std::lround(a.y + t * dy))};
    // Measured to the rounded point, so the result always agrees with at. For p (4, 3) and the
    // segment (0, 0) to (10, 0), t is 40 / 100 = 0.4, at becomes (4, 0) and the result is 9.
    return fakeAtlasSquaredDistance(p, at);
}

std::vector<std::uint32_t> fakeAtlasElementList(const app::RoutePlanPoint& point) {
    std::vector<std::uint32_t> out;
    for (const std::int32_t id : point.elementIds) out.push_back(static_cast<std::uint32_t>(id));
    return out;
}

}  // namespace

// --- the junction table -------------------------------------------------------------

FakeJunctionTable::FakeJunctionTable(std::vector<FakeJunction> junctions, std::uint32_t flags)
    : junctions_(std::move(junctions)), flags_(flags) {
    // Builds the reverse lookup for junctionOf. An element listed in two junctions ends up with
    // the later one, as the assignment overwrites.
    for (std::size_t k = 0; k < junctions_.size(); ++k)
        for (std::uint32_t member : junctions_[k].members) junctionOf_[member] = static_cast<std::int32_t>(k);
}

std::int32_t FakeJunctionTable::junctionOf(std::uint32_t elementId) const {
    const auto it = junctionOf_.find(elementId);
    return it == junctionOf_.end() ? -1 : it->second;
}

// Finds the first member, in table order, whose global id carries the map number. An unknown
// junction and a junction without a member in that map both answer kNoElement.
std::uint32_t FakeJunctionTable::memberIn(std::int32_t junction, std::int32_t mapNumber) const {
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return kNoElement;
    for (std::uint32_t member : junctions_[static_cast<std::size_t>(junction)].members)
        if (RoutingGraph::mapOfElementId(member) == mapNumber) return member;
    return kNoElement;
}

void FakeJunctionTable::members(std::int32_t junction, std::vector<Member>& out) const {
    // Cleared before the range check, so an unknown junction leaves an empty list and not the
    // caller's old one.
    out.clear();
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return;
    for (std::uint32_t member : junctions_[static_cast<std::size_t>(junction)].members)
        out.push_back(Member{member, false});
}

os::Point FakeJunctionTable::point(std::int32_t junction) const {
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return os::Point{0, 0};
    return junctions_[static_cast<std::size_t>(junction)].point;
}

// --- one map --------------------------------------------------------------------------

FakeRoutingMap::FakeRoutingMap(const FakeAtlasMap& description, std::int32_t mapNumber)
    : description_(description), mapNumber_(mapNumber) {}

// When edgeIds is given it must have an entry for every edge, because the index is not checked
// here.
std::uint32_t FakeRoutingMap::edgeId(std::uint32_t i) const {
    return description_.edgeIds.empty() ? i : description_.edgeIds[i];
}

// The reverse of edgeId. Callers use the result as an index into edges after testing only for
// kNoElement, so edgeIds must not be longer than edges. Its ids should be unique too, because the
// first match wins.
std::uint32_t FakeRoutingMap::edgeOf(std::uint32_t localId) const {
    if (description_.edgeIds.empty()) return localId < description_.edges.size() ? localId : kNoElement;
    const auto it = std::find(description_.edgeIds.begin(), description_.edgeIds.end(), localId);
    return it == description_.edgeIds.end() ? kNoElement
                                            : static_cast<std::uint32_t>(it - description_.edgeIds.begin());
}

multimap::MapRoadGraph* FakeRoutingMap::routingGraph(const app::RouteOptions*) { return graph_; }

std::int32_t FakeRoutingMap::entryCost(const multimap::MapCostEntry& from, const multimap::MapCostEntry& to,
                                       const multimap::MapEndPlace& place, const app::RouteOptions*,
                                       multimap::RoutingJamData* jams) {
    // Counted before the graph check, so a call answered with -1 for want of a graph counts as
    // well.
    ++entryCostCalls_;
    if (graph_ == nullptr) return -1;
    return multimap::inMapEntryCost(*graph_, mapNumber_, from, to, place, jams);
}

std::uint32_t FakeRoutingMap::routingFeatureMask(const app::RouteOptions*) {
    return description_.featureValue;
}

// The point plays no part: the answer is the one stored with the edge, or 0 for an id the map does
// not have.
std::int32_t FakeRoutingMap::pointEdgeTest(const os::Point&, std::uint32_t edge, std::int32_t) {
    const std::uint32_t e = edgeOf(edge);
    return e == kNoElement ? 0 : description_.edges[e].pointTest;
}

std::unique_ptr<multimap::NamedRecordCursor> FakeRoutingMap::namedRecordCursor() {
    // An empty list gives no cursor at all, not a cursor that is already at its end.
    if (description_.namedRecords.empty()) return nullptr;
    return std::make_unique<FakeAtlasNameCursor>(description_.namedRecords);
}

std::int32_t FakeRoutingMap::nearestRoadEx(std::uint32_t& extra, const os::Point&, std::int32_t, std::int32_t,
                                           multimap::NearestRoadRecord& out) {
    // Both extra and out keep the caller's values when nothing is found.
    if (!description_.nearestFound) return 0;
    out = description_.nearest;
    extra = description_.nearestExtra;
    return 1;
}

std::int32_t FakeRoutingMap::nearestRoad(const os::Point&, const app::RouteOptions*,
                                         multimap::NearestRoadRecord& out) {
    if (!description_.nearestFound) return 0;
    out = description_.nearest;
    return 1;
}

std::int32_t FakeRoutingMap::roadsNear(const os::Point&, float, std::vector<multimap::NearbyRoadRecord>& out,
                                       std::int32_t, const app::RouteOptions*) {
    // Appends to what the caller already has, and gives the whole stored list whatever the point
    // and radius are.
    out.insert(out.end(), description_.nearby.begin(), description_.nearby.end());
    return description_.nearby.empty() ? 0 : 1;
}

void FakeRoutingMap::nodePoint(std::uint32_t node, os::Point& out) {
    if (node < description_.nodes.size()) out = description_.nodes[node];
}

// Checks each edge in both directions and appends a record for every way of leaving node. The
// arriving edge is only recorded, not filtered out, so the way straight back is listed too if it
// may be travelled.
std::uint32_t FakeRoutingMap::adjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                            std::vector<AdjacentEdgeRecord>& out, std::int32_t,
                                            const app::RouteOptions*) {
    lastFrom_ = from;
    // An unknown node returns before head is touched, so the caller must not read head after an
    // answer of 0 for such a node.
    if (node >= description_.nodes.size()) return 0;
    head.junction = false;
    head.node = node;
    head.point = description_.nodes[node];
    const std::size_t before = out.size();
    const auto kindOf = [&](std::uint32_t far) {
        // The border list is asked first, so a node in both lists is reported as a border node.
        if (listed(description_.borderNodes, far)) return AdjacentEdgeRecord::kBorderNode;
        if (listed(description_.junctionNodes, far)) return AdjacentEdgeRecord::kJunction;
        return AdjacentEdgeRecord::kPlainNode;
    };
    for (std::uint32_t i = 0; i < description_.edges.size(); ++i) {
        const FakeAtlasEdge& e = description_.edges[i];
        for (std::uint32_t direction = 0; direction < 2; ++direction) {
            // A loop edge, with from equal to to, can pass for both directions and then yields two
            // records.
            const bool usable = direction == 0 ? e.along && e.from == node : e.against && e.to == node;
            if (!usable) continue;
            AdjacentEdgeRecord r;
            // Here 0 means along, while the directions of route steps use 1 for along. With an
            // edge from 0 to 1, cost 5 and backCost 7, asking for node 1 gives word0 1, farNode 0
            // and word3 7.
            r.word0 = direction;
            r.edge = edgeId(i);
            r.farNode = direction == 0 ? e.to : e.from;
            r.word3 = direction == 0 ? e.cost : e.backCost;
            r.setNodeKind(kindOf(r.farNode));
            r.word5 = e.length;
            r.third = e.third;
            out.push_back(r);
        }
    }
    // Counts only the records added by this call, since out may have held others before.
    return static_cast<std::uint32_t>(out.size() - before);
}

bool FakeRoutingMap::loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                                      const app::RouteOptions*) {
    const std::uint32_t e = edgeOf(element);
    if (e == kNoElement) return false;
    // Without the summary bit nothing is written, yet the answer is still true for an existing
    // element.
    if ((parts & map::RoadPoint::kSummary) != 0) {
        const FakeAtlasEdge& edge = description_.edges[e];
        out.objectId[0] = element;
        out.objectId[1] = element;
        out.startNode = edge.from;
        out.endNode = edge.to;
        out.cost = edge.cost;
        out.length = edge.length;
    }
    return true;
}

std::int32_t FakeRoutingMap::elementAttribute(std::uint32_t element) {
    const std::uint32_t e = edgeOf(element);
    return e == kNoElement ? 0 : description_.edges[e].attribute;
}

std::int32_t FakeRoutingMap::directionClass(std::uint32_t element) {
    const std::uint32_t e = edgeOf(element);
    return e == kNoElement ? 0 : description_.edges[e].directionClass;
}

std::int32_t FakeRoutingMap::turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first,
                                      std::uint8_t& second, std::int32_t) {
    // The pair is ordered: a turn from a to b says nothing about b to a. For an unlisted pair,
    // first and second keep the caller's values.
    const auto it = description_.turns.find({from, to});
    if (it == description_.turns.end()) return 0;
    first = it->second.first;
    second = it->second.second;
    return it->second.answer;
}

std::int32_t FakeRoutingMap::turnNames(std::uint32_t from, std::uint32_t to, std::int32_t) {
    const auto it = description_.turns.find({from, to});
    return it == description_.turns.end() ? 0 : it->second.names;
}

bool FakeRoutingMap::turnLanes(std::uint32_t from, std::uint32_t to, multimap::TurnLanes& out) {
    // Emptied first, so lanes of an earlier query cannot remain when the turn is unknown or has
    // none.
    out = {};
    const auto it = description_.turns.find({from, to});
    if (it == description_.turns.end() || !it->second.lanes) return false;
    out = *it->second.lanes;
    return true;
}

// --- one map's routes -----------------------------------------------------------------

std::uint32_t FakeRoutingMap::nearestNode(const os::Point& p) const {
    std::uint32_t best = kNoElement;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < description_.nodes.size(); ++i) {
        const double d = fakeAtlasSquaredDistance(p, description_.nodes[i]);
        // Strictly less, so that a tie keeps the node found first.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Direction 1 travels from -> to at cost, direction 0 travels to -> from at backCost; other values
// are refused. out is written only on success.
bool FakeRoutingMap::stepOf(std::uint32_t element, std::uint8_t direction, FakeRouteStep& out) const {
    const std::uint32_t i = edgeOf(element);
    if (i == kNoElement || direction > 1) return false;
    const FakeAtlasEdge& e = description_.edges[i];
    if (!(direction == 1 ? e.along : e.against)) return false;
    out.element = element;
    out.direction = direction;
    out.cost = direction == 1 ? e.cost : e.backCost;
    out.length = e.length;
    out.from = description_.nodes[direction == 1 ? e.from : e.to];
    out.to = description_.nodes[direction == 1 ? e.to : e.from];
    return true;
}

std::unique_ptr<guidance::Route> FakeRoutingMap::buildRoute(
    const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, const app::RouteOptions* options,
    multimap::RoutingJamData* jams, os::ProgressBase* progress,
    std::vector<std::unique_ptr<guidance::Route>>* alternatives) {
    ++routeCall_.count;
    routeCall_.jams = jams;
    routeCall_.progress = progress;
    routeCall_.fromElements = fakeAtlasElementList(from);
    routeCall_.toElements = fakeAtlasElementList(to);
    // Cancellation is looked at once, before the search; the loop below does not ask again.
    if (progress != nullptr && progress->isCancelled()) return nullptr;
    const std::uint32_t start = nearestNode(from.position());
    const std::uint32_t target = nearestNode(to.position());
    // The same node at both ends would give a route without steps, so it counts as no route.
    if (start == kNoElement || target == kNoElement || start == target) return nullptr;

    // Dijkstra over the nodes; a node's way in is (edge index, direction).
    const std::size_t n = description_.nodes.size();
    // The maximum marks a node not reached yet. The sums are 64 bits wide, so adding up 32-bit
    // edge costs does not wrap.
    std::vector<std::uint64_t> cost(n, std::numeric_limits<std::uint64_t>::max());
    std::vector<std::pair<std::uint32_t, std::uint8_t>> wayIn(n, {kNoElement, 0});
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    // std::greater puts the lowest cost on top, and the lower node number on equal costs.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    cost[start] = 0;
    queue.push({0, start});
    while (!queue.empty()) {
        const auto [c, node] = queue.top();
        queue.pop();
        // A node is pushed again when a cheaper way turns up, and the older entry stays queued. If
        // a node was pushed at 9 and then at 6, the 6 is handled first and the 9 is skipped here.
        if (c != cost[node]) continue;
        // Costs are never negative, so the target's cost is final once it is taken from the queue.
        if (node == target) break;
        for (std::uint32_t i = 0; i < description_.edges.size(); ++i) {
            const FakeAtlasEdge& e = description_.edges[i];
            const bool out = e.from == node && e.along;
            const bool back = e.to == node && e.against;
            for (const std::uint8_t direction : {std::uint8_t{1}, std::uint8_t{0}}) {
                if (!(direction == 1 ? out : back)) continue;
                const std::uint32_t far = direction == 1 ? e.to : e.from;
                const std::uint64_t next = c + (direction == 1 ? e.cost : e.backCost);
                // Strict, so the first of equally cheap ways stays and a loop edge is never taken.
                // It also keeps the start's way in unset, as nothing is below 0.
                if (next < cost[far]) {
                    cost[far] = next;
                    wayIn[far] = {i, direction};
                    queue.push({next, far});
                }
            }
        }
    }
    if (cost[target] == std::numeric_limits<std::uint64_t>::max()) return nullptr;
    std::vector<FakeRouteStep> steps;
    // Follows the ways in from the target back to the start, which yields the steps in reverse
    // order.
    for (std::uint32_t node = target; node != start;) {
        const auto [i, direction] = wayIn[node];
        FakeRouteStep step;
        // The answer needs no check: the search only took directions the edge allows. This relies
        // on unique edge ids, because stepOf looks the edge up again by its id.
        stepOf(edgeId(i), direction, step);
        steps.push_back(step);
        const FakeAtlasEdge& e = description_.edges[i];
        node = direction == 1 ? e.from : e.to;
    }
    std::reverse(steps.begin(), steps.end());
    auto route = std::make_unique<FakeMapRoute>(std::move(steps));
    if (alternatives != nullptr && options != nullptr && options->extra > 0) {
        // The cast is sound only because extra was tested to be above 0. With extra 3 and 2
        // alternatives described, two copies are appended.
        const auto wanted = std::min(static_cast<std::uint32_t>(options->extra), description_.alternatives);
        for (std::uint32_t k = 0; k < wanted; ++k) {
            std::unique_ptr<guidance::Route> copy = route->clone();
            if (!copy) throw std::bad_alloc();
            alternatives->push_back(std::move(copy));
        }
    }
    return route;
}

std::unique_ptr<guidance::Route> FakeRoutingMap::readRoute(os::InputStream& stream) {
    // Each step is rebuilt from the map by its element and direction, and must equal the one read
    // in full. A matching id with another cost, length or end point is refused.
    return FakeMapRoute::read(stream, [this](const FakeRouteStep& s) {
        FakeRouteStep expected;
        return stepOf(s.element, s.direction, expected) && expected == s;
    });
}

std::int32_t FakeRoutingMap::routeEndCandidates(const app::RoutePlanPoint& point, bool, std::int32_t,
                                                const app::RouteOptions*, multimap::EndCandidates& out,
                                                std::int32_t radius) {
    const std::vector<std::uint32_t> own = fakeAtlasElementList(point);
    // Squared, because the distances below are squared, and computed in double since the square of
    // a radius of 65536 no longer fits in 32 bits.
    const double limit = static_cast<double>(radius) * radius;
    struct Near {
        double distance;
        std::uint32_t edge;
        os::Point at;
    };
    std::vector<Near> near;
    for (std::uint32_t i = 0; i < description_.edges.size(); ++i) {
        // With an element list in the plan point, other edges are passed over even if they lie
        // nearer.
        if (!own.empty() && !listed(own, edgeId(i))) continue;
        const FakeAtlasEdge& e = description_.edges[i];
        os::Point at;
        const double d = fakeAtlasSegmentDistance(point.position(), description_.nodes[e.from],
                                                  description_.nodes[e.to], at);
        if (d <= limit) near.push_back(Near{d, i, at});
    }
    // out is left as it was when no edge qualifies.
    if (near.empty()) return 0;
    // Stable, so edges at equal distance stay in the order of the map's list and the head is
    // predictable.
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    out.element = edgeId(near.front().edge);
    out.point = near.front().at;
    // This is the squared distance: an edge 3 units away gives 9.
    out.distance = static_cast<float>(near.front().distance);
    out.candidates.clear();
    for (const Near& n : near) {
        const FakeAtlasEdge& e = description_.edges[n.edge];
        multimap::EndCandidate c;
        c.element = edgeId(n.edge);
        c.nodes[0] = e.from;
        c.nodes[1] = e.to;
        const bool fromNearer = fakeAtlasSquaredDistance(point.position(), description_.nodes[e.from]) <=
                                fakeAtlasSquaredDistance(point.position(), description_.nodes[e.to]);
        // On equal distances the edge's from node is chosen.
        c.nodes[2] = fromNearer ? e.from : e.to;
        out.candidates.push_back(c);
    }
    return 1;
}

bool FakeRoutingMap::elementPosition(std::uint32_t element, os::Point& out) {
    const std::uint32_t i = edgeOf(element);
    if (i == kNoElement) return false;
    out = description_.nodes[description_.edges[i].from];
    return true;
}

std::uint8_t FakeRoutingMap::routingAttributeByte(bool first) {
    attributeFlag_ = first;
    return description_.attributeByte;
}

std::unique_ptr<guidance::Route> FakeRoutingMap::routePart(
    multimap::MapRoadGraph* graph, const app::RouteOptions*, const multimap::EdgePosition&,
    const multimap::EdgePosition&, const std::vector<multimap::RoutePartElement>& elements,
    std::uint8_t attributeByte, bool firstPart, std::int32_t cost) {
    ++partCall_.count;
    partCall_.graph = graph;
    partCall_.attributeByte = attributeByte;
    partCall_.firstPart = firstPart;
    partCall_.cost = cost;
    partCall_.elements = elements;
    // Comes after the recording above, so a refused call is visible in lastPartCall as well.
    if (elements.empty()) return nullptr;
    std::vector<FakeRouteStep> steps;
    for (const multimap::RoutePartElement& e : elements) {
        FakeRouteStep step;
        if (!stepOf(e.element, e.direction, step)) return nullptr;
        // Compares points, not node numbers, so two different nodes at the same place count as
        // joined.
        if (!steps.empty() && !(steps.back().to == step.from)) return nullptr;
        steps.push_back(step);
    }
    return std::make_unique<FakeMapRoute>(std::move(steps));
}

// --- the atlas ----------------------------------------------------------------------------

FakeAtlas::FakeAtlas(FakeAtlasDescription description) : description_(std::move(description)) {
    // Position 0 means "no polygons": the stream starts with a word of its
    // own.
    coverageData_.assign(4, 0);
    const std::size_t count = description_.maps.size();
    throws_.assign(count, false);
    missing_.assign(count, false);
    for (std::uint32_t n = 0; n < count; ++n) {
        const FakeAtlasMap& m = description_.maps[n];
        // The size before the push equals n, so each map's number is its index in the description.
        // The map keeps its own copy of the description.
        maps_.push_back(std::make_unique<FakeRoutingMap>(m, static_cast<std::int32_t>(maps_.size())));
        multimap::MapViewRecord record;
        record.routing = m.routing;
        record.precision = m.precision;
        if (m.explicitBounds) {
            record.bounds = m.bounds;
        } else {
            os::Rect bounds;
            for (const os::Point& p : m.nodes) bounds.extendByPoint(p);
            for (const std::vector<os::Point>& polygon : m.coverage)
                for (const os::Point& p : polygon) bounds.extendByPoint(p);
            // A map with neither nodes nor polygon points gets a zero rectangle in place of a null
            // one.
            record.bounds = bounds.isNull() ? os::Rect{0, 0, 0, 0} : bounds;
        }
        records_.push_back(record);
        // Must follow the push, because it fills the coverage fields of records_[n].
        storeCoverage(n);
    }
}

FakeAtlas::~FakeAtlas() = default;

// Stores the polygons as a point count followed by x and y offsets from the smallest values. The
// first pass finds the origin and the second the widths. At precision 26 the points (320, 64) and
// (384, 96) become (10, 2) and (12, 3): origin (10, 2), x width 2, y width 1, count width 2. That
// makes 8 bits, padded to one word.
void FakeAtlas::storeCoverage(std::uint32_t n) {
    const FakeAtlasMap& m = description_.maps[n];
    if (m.coverage.empty()) return;
    multimap::CoveragePolygons& c = records_[n].coverage;
    const std::uint32_t shift = 31u - m.precision;
    const auto stored = [shift](std::int32_t v) {
        // A precision above 31 wraps the shift to a huge number. The test keeps such a shift,
        // which would be undefined, from being carried out.
        return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) >> shift);
    };
    std::int32_t minX = INT32_MAX, minY = INT32_MAX;
    std::uint32_t maxCount = 0;
    for (const std::vector<os::Point>& polygon : m.coverage) {
        maxCount = std::max<std::uint32_t>(maxCount, static_cast<std::uint32_t>(polygon.size()));
        for (const os::Point& p : polygon) {
            minX = std::min(minX, stored(p.x));
            minY = std::min(minY, stored(p.y));
        }
    }
    // No point was seen, as the polygons are all empty. The origin falls back to 0, and the widths
    // below come out as 0.
    if (minX == INT32_MAX) minX = minY = 0;
    std::uint32_t maxDx = 0, maxDy = 0;
    for (const std::vector<os::Point>& polygon : m.coverage) {
        for (const os::Point& p : polygon) {
            maxDx = std::max(maxDx, static_cast<std::uint32_t>(stored(p.x) - minX));
            maxDy = std::max(maxDy, static_cast<std::uint32_t>(stored(p.y) - minY));
        }
    }
    // Taken before the packer is made, so it is the byte where this map's bits begin. It is a
    // multiple of 4, because every earlier map was padded to whole words.
    c.position = static_cast<std::uint32_t>(coverageData_.size());
    c.count = static_cast<std::uint32_t>(m.coverage.size());
    c.countWidth = widthOf(maxCount);
    c.xWidth = widthOf(maxDx);
    c.yWidth = widthOf(maxDy);
    c.xOrigin = minX;
    c.yOrigin = minY;
    FakeAtlasBitPacker bits(coverageData_);
    for (const std::vector<os::Point>& polygon : m.coverage) {
        bits.put(c.countWidth, static_cast<std::uint32_t>(polygon.size()));
        for (const os::Point& p : polygon) {
            bits.put(c.xWidth, static_cast<std::uint32_t>(stored(p.x) - minX));
            bits.put(c.yWidth, static_cast<std::uint32_t>(stored(p.y) - minY));
        }
    }
    bits.finish();
}

// Neither setter checks n, so it must be below the number of maps.
void FakeAtlas::setOpenThrows(std::uint32_t n, bool throws) { throws_[n] = throws; }
void FakeAtlas::setMissing(std::uint32_t n, bool missing) { missing_[n] = missing; }

std::uint32_t FakeAtlas::nodeId(std::uint32_t n, std::uint32_t node) const {
    return RoutingGraph::makeElementId(static_cast<std::int32_t>(n), node);
}

std::uint32_t FakeAtlas::edgeId(std::uint32_t n, std::uint32_t edge) const {
    // Goes through the map's own edgeId, so the global id holds the local id from edgeIds where
    // the map has such a list.
    return RoutingGraph::makeElementId(static_cast<std::int32_t>(n), maps_[n]->edgeId(edge));
}

std::uint32_t FakeAtlas::junctionId(std::uint32_t k) { return RoutingGraph::junctionId(k); }

std::uint32_t FakeAtlas::featureValue(std::uint32_t n, const app::RouteOptions&) {
    return description_.maps[n].featureValue;
}

multimap::RoutingMapOperations* FakeAtlas::openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                                   std::uint32_t loadMode) {
    // Recorded first, so calls that find nothing or throw are listed too.
    openCalls_.push_back(OpenCall{n, flags, kind, loadMode});
    if (n >= maps_.size()) return nullptr;
    // A map without the routing flag opens only for kAnyMap. This comes before the next check, so
    // such a map gives null even when it is set to throw.
    if (kind != kAnyMap && !records_[n].routing) return nullptr;
    // Wins over missing_ when both are set for a map.
    if (throws_[n]) throw os::Exception(u"The atlas index is out of date");
    if (missing_[n]) return nullptr;
    // The atlas keeps ownership. Every successful opening gives the same object, so its counters
    // and recorded calls carry on from one opening to the next.
    return maps_[n].get();
}

os::String FakeAtlas::mapFilePath(std::uint32_t n) {
    return n < description_.maps.size() ? description_.maps[n].filePath : os::String();
}

std::unique_ptr<map::JunctionTable> FakeAtlas::createJunctionTable() {
    if (!description_.hasJunctionTable) return nullptr;
    // A new table on every call, built from a copy of the junctions, so the caller may keep it
    // apart from the atlas.
    return std::make_unique<FakeJunctionTable>(description_.junctions, description_.junctionTableFlags);
}

std::unique_ptr<os::InputStream> FakeAtlas::openCoverageData() {
    // The stream covers all maps, and a map's polygons begin at the position in its view record.
    // The bytes are written only in the constructor, so these positions hold for every stream
    // opened.
    return std::make_unique<os::CMemoryInputStream>(coverageData_.data(),
                                                    static_cast<std::uint32_t>(coverageData_.size()));
}

}  // namespace routing::testing
