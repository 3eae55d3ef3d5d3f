/*
 * Answers two questions about a directed element: which points it runs through, and which lanes
 * lead into which links at its end. readJunction takes the element's end node and shape, asks the
 * road queries for the links there, keeps those with stored lanes, then measures each turn and
 * settles its lane masks in a second pass. Both passes run over links in the same order. No state
 * is held here beyond the reference to the road queries, and an os::Exception ends as an empty
 * record or false.
 */
#include "routing/multimap/adapters/AtlasLaneQueries.h"

#include <algorithm>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "map/formats/RoadPoint.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"
#include "routing/multimap/data/AtlasRouting.h"

namespace routing::multimap {

namespace {

// How far along a linked road its turn is measured.
constexpr float kTurnReachMetres = 50.0f;
constexpr std::uint32_t kMostLanes = 8;

// One bit per lane, lowest first: 2 gives 3 and 0 gives 0. The cap at 8 keeps the result within a
// byte, so 8 or more gives 255.
std::uint8_t allLanes(std::uint32_t count) {
    return static_cast<std::uint8_t>((1u << std::min(count, kMostLanes)) - 1u);
}

struct KeptLink {
    guidance::RoadLink link;
    TurnLanes lanes;
};

}  // namespace

guidance::JunctionLanes AtlasLaneQueries::readJunction(std::int32_t element) {
    guidance::JunctionLanes junction;
    junction.element = element;
    if (element < 0) return junction;
    const auto id = static_cast<std::uint32_t>(element);
    try {
        map::RoadPoint incoming;
        os::Vector<os::Point> approach;
        if (!roads_.elementInfo(id, incoming) || !elementShape(element, approach) || approach.size() < 2)
            return junction;

        // The links whose turns carry lanes; the lane count is the one those
        // turns give the incoming road.  The maps know no U-turn side:
        // their traffic keeps to the right.
        std::vector<guidance::RoadLink> links;
        roads_.elementLinks(id, incoming.endNode, app::RouteOptions::fromSettings(), links);
        std::vector<KeptLink> kept;
        std::uint32_t laneCount = 0;
        for (const guidance::RoadLink& link : links) {
            TurnLanes lanes;
            // A link whose turn has no lanes stored is dropped here and never reaches the record.
            if (!roads_.routing().turnLanes(id, link.element, lanes)) continue;
            laneCount = std::max<std::uint32_t>(laneCount, lanes.fromCount);
            kept.push_back({link, lanes});
        }
        // The lane masks are bytes, so lanes past the eighth could not be shown in them.
        laneCount = std::min(laneCount, kMostLanes);
        if (laneCount == 0) return junction;

        junction.laneCount = static_cast<std::uint8_t>(laneCount);
        junction.roadClass = static_cast<std::int16_t>(incoming.roadCategory);
        // The last segment of the approach gives the heading the turns are measured from; the size
        // check above guarantees both points.
        const os::Point& from = approach[approach.size() - 2];
        const os::Point& at = approach[approach.size() - 1];
        bool anyFromLanes = false;
        std::uint32_t withLaneData = 0;
        for (const KeptLink& k : kept) {
            guidance::LaneLink lane;
            lane.element = static_cast<std::int32_t>(k.link.element);
            lane.length = static_cast<std::int32_t>(k.link.length());
            map::RoadPoint linked;
            if (roads_.elementInfo(k.link.element, linked))
                lane.roadClass = static_cast<std::int16_t>(linked.roadCategory);
            os::Vector<os::Point> shape;
            if (elementShape(lane.element, shape) && shape.size() >= 2) {
                os::geo::TurnAccumulator turn(kTurnReachMetres, junction.drivingSide != 0, false);
                turn.start(from, at);
                for (const os::Point& p : shape)
                    if (!turn.addPoint(p)) break;
                lane.angle = turn.result();
            }
            // Bits beyond the lane count are cut off: with 2 lanes, a stored 6 becomes 2.
            lane.fromLanes = k.lanes.fromLanes & allLanes(laneCount);
            // What a turn's lanes reach on the next road is worked out from
            // the lanes taken, not read.
            lane.toLanes = 0;
            anyFromLanes = anyFromLanes || lane.fromLanes != 0;
            if (k.lanes.toCount != 0) ++withLaneData;
            junction.links.push_back(lane);
        }
        // When no turn marks its lanes, the record stands only if exactly one link has a lane
        // count for its next road. Counts of 2, 0 and 0 pass, and every link then gets all lanes
        // below; 2, 1 and 0 empty the record.
        if (!anyFromLanes && withLaneData != 1) {
            junction.laneCount = 0;
            junction.links.clear();
            return junction;
        }
        for (std::size_t i = 0; i < junction.links.size(); ++i) {
            guidance::LaneLink& lane = junction.links[i];
            if (lane.fromLanes == 0) lane.fromLanes = allLanes(laneCount);
            // kept[i] belongs to links[i] because the loop above adds one link per kept entry. A
            // count of 3 gives 7, and 0 leaves the mask empty.
            if (lane.toLanes == 0) lane.toLanes = allLanes(kept[i].lanes.toCount);
        }
        junction.count = static_cast<std::int32_t>(junction.links.size());
    } catch (const os::Exception&) {
        // The exception may come when junction is half filled, so a fresh record with just the
        // element goes back.
        guidance::JunctionLanes unread;
        unread.element = element;
        return unread;
    }
    return junction;
}

// Loads just the polyline and copies it out. A shape with no points still returns true with out
// empty, which is why readJunction checks the size too. When loading fails, out keeps what it had.
bool AtlasLaneQueries::elementShape(std::int32_t element, os::Vector<os::Point>& out) {
    if (element == -1) return false;
    map::RoadPoint shape;
    try {
        if (!roads_.routing().loadElementParts(static_cast<std::uint32_t>(element), shape,
                                               map::RoadPoint::kPolyline, nullptr))
            return false;
    } catch (const os::Exception&) {
        return false;
    }
    if (shape.pointCount > 0 && shape.polyline == nullptr) return false;
    out.resize(0);
    for (std::uint32_t i = 0; i < shape.pointCount; ++i)
        if (!out.pushBack(shape.polyline[i])) return false;
    return true;
}

}  // namespace routing::multimap
