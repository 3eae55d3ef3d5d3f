// Which road goes on from the end of an element: the geometric choice is the
// lane search's; here its links and shapes are read from the atlas the
// vehicle is matched on.
#include <memory>
#include <new>
#include <vector>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/system/Exception.h"
#include "guidance/guide/LanesAhead.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "map/formats/RoadPoint.h"

namespace guidance {

namespace {

// The shape in the record's own allocator, as the atlas fills records.
bool copyShape(const os::Vector<os::Point>& shape, map::RoadPoint& out) {
    // Returns false before out is touched when memory runs out, so the record keeps its former
    // points.
    const std::uint32_t n = shape.size();
    void* memory = os::Memory::allocate(n * sizeof(os::Point), true);
    if (memory == nullptr) return false;
    auto* points = static_cast<os::Point*>(memory);
    // The block is raw memory, so each point is constructed in place; assigning into it would
    // treat unbuilt bytes as points.
    for (std::uint32_t i = 0; i < n; ++i) new (points + i) os::Point(shape[i]);
    out.polyline = map::OwnedPoints<os::Point>(points);
    out.pointCount = n;
    return true;
}

}  // namespace

// On failure the result is null and out is -1. The record belongs to continuation_, which is
// replaced here only on success, so an earlier pointer outlives failed calls but not the next
// successful one.
const map::RoadPoint* RouteManager::continuationOf(std::int32_t element, std::int32_t& out) {
    out = -1;
    RoadMatcher* matcher = roadMatcher();
    RoadQueries* roads = matcher != nullptr ? matcher->atlas() : nullptr;
    LaneAtlas* shapes = laneAtlas();
    if (roads == nullptr || shapes == nullptr || element < 0) return nullptr;
    try {
        map::RoadPoint incoming;
        os::Vector<os::Point> shape;
        if (!roads->elementInfo(static_cast<std::uint32_t>(element), incoming) ||
            !shapes->elementShape(element, shape) || shape.size() < 2)
            return nullptr;
        // The last two points give the direction in which the element is left. The size check
        // above has to come first, since size() - 2 has no point to name in a shorter shape.
        const os::Point a = shape[shape.size() - 2];
        const os::Point b = shape[shape.size() - 1];
        std::vector<RoadLink> links;
        const std::uint32_t count = roads->elementLinks(static_cast<std::uint32_t>(element), incoming.endNode,
                                                        matcher->routeOptions(), links);
        const bool route = hasRoute();
        std::vector<ContinuationLink> candidates;
        for (std::uint32_t i = 0; i < count && i < links.size(); ++i) {
            const auto id = static_cast<std::int32_t>(links[i].element);
            map::RoadPoint linked;
            os::Vector<os::Point> linkedShape;
            // A road that cannot be read is no candidate.
            if (!roads->elementInfo(links[i].element, linked) || !shapes->elementShape(id, linkedShape) ||
                linkedShape.size() < 2)
                continue;
            ContinuationLink candidate;
            candidate.element = id;
            candidate.second = linkedShape[1];
            // hasRoute() is false during a calculation, so a route still held from before does not
            // mark its roads then.
            candidate.coveredByRoute = route && routeCoversElement(id);
            candidate.excluded = excludedForVehicle(linked);
            candidates.push_back(candidate);
        }
        // Qualified on purpose: inside the member the plain name would find the member itself. The
        // result is used as an element id, not as an index into candidates, and a negative one
        // means no road was chosen.
        const std::int32_t chosen =
            guidance::continuationOf(a, b, candidates.data(), static_cast<std::uint32_t>(candidates.size()),
                                     route);
        if (chosen < 0) return nullptr;
        // Elements are read again because the loop's records were locals. The new record is filled
        // completely before it replaces continuation_.
        auto record = std::make_unique<map::RoadPoint>();
        os::Vector<os::Point> chosenShape;
        if (!roads->elementInfo(static_cast<std::uint32_t>(chosen), *record) ||
            !shapes->elementShape(chosen, chosenShape) || !copyShape(chosenShape, *record))
            return nullptr;
        continuation_ = std::move(record);
        out = chosen;
        return continuation_.get();
    } catch (const os::Exception&) {
        // out still holds -1 here, because it is set only after the last step that can fail.
        return nullptr;
    }
}

}  // namespace guidance
