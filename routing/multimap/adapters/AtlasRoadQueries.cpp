/*
 * Turns the routing reader's records into road hits and links named by global directed ids. Such
 * an id packs a map number with a local id, which is twice the edge number plus 1 for travel
 * against the stored way. Every id handed out in a hit or link goes through globalDirectedId, and
 * records that yield no valid id are skipped. The searches reuse member buffers for the raw
 * records, so calls on one object must not overlap.
 */
#include "routing/multimap/adapters/AtlasRoadQueries.h"

#include <algorithm>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "map/formats/RoadPoint.h"

namespace routing::multimap {

namespace {

using app::RoutingGraph;

// Record words are unsigned but hold signed coordinates: 0xFFFFFFFF comes back as -1.
os::Point roadQueryPoint(std::uint32_t x, std::uint32_t y) {
    return os::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

}  // namespace

// Members are initialised in the order the class declares them, so source_ must be declared before
// routing_, which is built from it.
AtlasRoadQueries::AtlasRoadQueries(std::unique_ptr<AtlasRoutingSource> source)
    : source_(std::move(source)), routing_(*source_) {}

AtlasRoadQueries::~AtlasRoadQueries() = default;

// Null means either that the map gave no source or that building the reader threw an
// os::Exception; callers must check for it.
std::unique_ptr<AtlasRoadQueries> AtlasRoadQueries::forAtlas(map::Map& map) {
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(map);
    if (!source) return nullptr;
    try {
        return std::make_unique<AtlasRoadQueries>(std::move(source));
    } catch (const os::Exception&) {
        return nullptr;
    }
}

std::uint32_t AtlasRoadQueries::globalDirectedId(std::int32_t mapNumber, std::uint32_t localDirected) {
    if (mapNumber < 0 || mapNumber >= RoutingGraph::junctionMapNumber || localDirected == kNoElement)
        return kNoElement;
    const std::uint32_t id = RoutingGraph::makeElementId(mapNumber, localDirected);
    // A local id wider than the map's field would name another map.
    std::int32_t decodedMap = -1;
    if (RoutingGraph::decodeElementId(id, decodedMap) != localDirected || decodedMap != mapNumber)
        return kNoElement;
    return id;
}

// Hits are appended and out is not cleared, unlike in elementLinks.
void AtlasRoadQueries::findRoadElements(const os::Point& point, float radius,
                                        const app::RouteOptions& options,
                                        std::vector<guidance::RoadHit>& out) {
    nearby_.clear();
    if (!routing_.roadsNear(point, radius, nearby_, 0, &options)) return;
    for (const NearbyRoadRecord& r : nearby_) {
        std::int32_t mapNumber = -1;
        const std::uint32_t edge = RoutingGraph::decodeElementId(r.element, mapNumber);
        const std::uint32_t localDirected = r.words[2];
        // The directed id must belong to the edge the record names: edge 7 accepts 14 and 15,
        // while 16 belongs to edge 8 and is skipped.
        if (localDirected == kNoElement || (localDirected >> 1) != edge) continue;
        const std::uint32_t element = globalDirectedId(mapNumber, localDirected);
        if (element == kNoElement) continue;
        guidance::RoadHit hit;
        hit.element = element;
        hit.segment = r.words[3];
        hit.closest = roadQueryPoint(r.words[0], r.words[1]);
        hit.segmentStart = roadQueryPoint(r.words[4], r.words[5]);
        hit.segmentEnd = roadQueryPoint(r.words[6], r.words[7]);
        hit.distance = os::geo::distance(point, hit.closest);
        hit.oneWay = r.flag != 0;
        // Flipping the lowest bit gives the same edge driven the other way, 14 to 15 and back.
        hit.oppositeId = hit.oneWay ? kNoElement : globalDirectedId(mapNumber, localDirected ^ 1u);
        // A two-way road must be nameable in both directions, or the hit is left out.
        if (!hit.oneWay && hit.oppositeId == kNoElement) continue;
        out.push_back(hit);
    }
}

// Replaces the contents of out and returns how many links it holds. The check against turning back
// sets the lowest bit on both ids, so 14 and 15 compare equal and either direction of the arriving
// road is skipped.
std::uint32_t AtlasRoadQueries::elementLinks(std::uint32_t element, std::uint32_t node,
                                             const app::RouteOptions& options,
                                             std::vector<guidance::RoadLink>& out) {
    out.clear();
    if (element == kNoElement || node == kNoElement) return 0;
    AdjacencyHead head;
    routing_.adjacentEdges(element, node, head, adjacency_, 0, &options);
    for (const AdjacentEdgeRecord& r : adjacency_) {
        std::int32_t mapNumber = -1;
        const std::uint32_t edge = RoutingGraph::decodeElementId(r.edge, mapNumber);
        if (edge == kNoElement) continue;
        // Word 0 tells the way the edge leaves the node: 1 against its
        // stored way.
        const std::uint32_t next = globalDirectedId(mapNumber, edge * 2 + (r.word0 != 0 ? 1u : 0u));
        if (next == kNoElement) continue;
        // Turning back onto the same road is no way forward.
        if ((next | 1u) == (element | 1u)) continue;
        guidance::RoadLink link;
        link.element = next;
        link.farNode = r.farNode;
        // The length is capped before the shift, so a very long edge reads as kLongestLink instead
        // of losing its high bits.
        link.packedLength = std::min(r.word5, kLongestLink) << guidance::RoadLink::kLengthShift;
        out.push_back(link);
    }
    return static_cast<std::uint32_t>(out.size());
}

// Loads the summary part alone, so callers that need points must load the polyline themselves. A
// read that throws os::Exception counts as not found.
bool AtlasRoadQueries::elementInfo(std::uint32_t element, map::RoadPoint& out) {
    if (element == kNoElement) return false;
    try {
        return routing_.loadElementParts(element, out, map::RoadPoint::kSummary, nullptr);
    } catch (const os::Exception&) {
        return false;
    }
}

}  // namespace routing::multimap
