/*
 * Hands out the roads around a centre one at a time, nearest first. A walker reads the spatial
 * index in rings, step() turns a ring's entries into candidates with distances, and a tree keeps
 * these sorted. drive() walks on until the covered radius reaches the nearest candidate, since a
 * later ring could otherwise hold a nearer road. The constructor finds the first result; next()
 * drops the previous candidate and walks further when the radius requires it. The iterator holds
 * the current object until it moves on or is destroyed.
 */
#include "map/formats/RoadSearchIterator.h"

#include <cmath>
#include <utility>

#include "base/geometry/FixedTrig.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Geo.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"

namespace map {

// --- geometry ---

std::uint64_t nearestPointOnPolyline(const os::Point* points, std::uint32_t count, const os::Point& reference,
                                     std::int32_t cosine, os::Point& out) {
    // An empty polyline yields the reference and 0, just like a road running through the
    // reference, so callers must check for emptiness themselves.
    out = reference;
    if (count == 0) return 0;
    const double scale = static_cast<double>(cosine) / 32768.0;
    // Relative to the reference, longitudes scaled: the reference is the
    // origin of the plane the distances are measured in.
    auto sx = [&](const os::Point& p) {
        return static_cast<double>(std::int64_t{p.x} - reference.x) * scale;
    };
    auto sy = [&](const os::Point& p) { return static_cast<double>(std::int64_t{p.y} - reference.y); };
    double best = -1.0;
    // A single point is treated as a segment from itself to itself; its length2 of 0 keeps t at 0
    // and avoids the division.
    const std::uint32_t segments = count == 1 ? 1 : count - 1;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const os::Point& a = points[i];
        const os::Point& b = points[count == 1 ? 0 : i + 1];
        const double ax = sx(a), ay = sy(a);
        const double dx = sx(b) - ax, dy = sy(b) - ay;
        const double length2 = dx * dx + dy * dy;
        double t = 0.0;
        if (length2 > 0.0) {
            // Projects the origin onto the segment. With the reference at (0, 0) and cosine 16384,
            // the segment (200, -50) to (200, 50) has ax 100, ay -50 and dy 100, so t = 5000 /
            // 10000 = 0.5: out is (200, 0) and the result 100 * 100 = 10000.
            t = -(ax * dx + ay * dy) / length2;
            if (t < 0.0) t = 0.0;
            if (t > 1.0) t = 1.0;
        }
        const double px = ax + t * dx, py = ay + t * dy;
        const double d2 = px * px + py * py;
        if (best >= 0.0 && d2 >= best) continue;
        best = d2;
        // The point itself on the stored, unscaled segment.
        const double ux = static_cast<double>(a.x) + t * (static_cast<double>(b.x) - a.x);
        const double uy = static_cast<double>(a.y) + t * (static_cast<double>(b.y) - a.y);
        out =
            os::Point{static_cast<std::int32_t>(std::lround(ux)), static_cast<std::int32_t>(std::lround(uy))};
    }
    return static_cast<std::uint64_t>(std::llround(best));
}

// --- the iterator ---

namespace {

// Null when the graph, the streams, the walker factory or the index stream is absent; step() then
// ends at once and the search finds nothing.
std::unique_ptr<RoadRingWalker> makeWalker(RoutingVectorMap& map, const os::Point& center) {
    RoadGraphData* data = map.graph();
    GraphStreamSet* streams = map.streamSet();
    if (data == nullptr || streams == nullptr || RoadRingWalker::factory() == nullptr) return nullptr;
    std::unique_ptr<os::InputStream> stream(
        streams->provider().openStream(data->header().roadSpatialIndex, 0));
    if (!stream) return nullptr;
    return RoadRingWalker::create(*data, std::move(stream), center);
}

}  // namespace

RoadSearchIterator::RoadSearchIterator(os::BitSet classes, float maxDistance, const os::Point& center,
                                       RoutingVectorMap& map, MapGraphSection& section)
    : classes_(std::move(classes)),
      maxDistance_(maxDistance),
      center_(center),
      cosine_(os::fixedCos(center.y)),
      map_(map),
      section_(section),
      walker_(makeWalker(map, center)) {
    if (drive(true)) setCurrent(result(*tree_.smallest()));
}

RoadSearchIterator::~RoadSearchIterator() { setCurrent(nullptr); }

// Takes over the caller's hold on object and gives up the one on the previous object, so a pointer
// from next() must not be relied on after the following call.
void RoadSearchIterator::setCurrent(FoundObject* object) {
    if (current_ != nullptr) FoundObject::release(current_);
    current_ = object;
}

FoundObject* RoadSearchIterator::next() {
    // The candidate handed out last is still the smallest in the tree and must go first, or it
    // would be returned again.
    tree_.removeSmallest();
    if (tree_.empty() || tree_.smallest()->distance > nextRadius_) {
        // When the rings run out, the candidates left in the tree are still handed out in order;
        // the search ends once it is empty.
        if (!drive(false) && tree_.empty()) {
            setCurrent(nullptr);
            return nullptr;
        }
    }
    setCurrent(result(*tree_.smallest()));
    return current_;
}

bool RoadSearchIterator::step(bool first) {
    if (!walker_) return false;
    ring_.clear();
    walker_->nextRing(first, ring_);
    // An empty ring alone is no end, as roads may lie farther out; it ends the walk only once the
    // walker has reached its unit span.
    if (ring_.empty() && walker_->isUnitSpan()) return false;
    EdgeDetails details;
    RoadGeometry road;
    for (const std::uint64_t offset : ring_) {
        details.clear();
        section_.readEdgeDetails(offset, details, kRoadDetailsPartMask);
        const std::uint32_t c = details.flags & kRoadClassValueMask;
        if (c == 0 || details.edges.empty()) continue;
        // Class values start at 1, so class 1 is bit 0. A null set admits every class, and the
        // size check keeps test() within the set.
        if (!classes_.isNull() && (c - 1 >= classes_.size() || !classes_.test(c - 1))) continue;
        const std::uint32_t edge = details.edges.front();
        if (!readRoadGeometry(map_, edge, road) || road.polyline.empty()) continue;
        RoadCandidate candidate;
        candidate.edge = edge;
        // Only the projected point is used. The squared result is dropped, because mustGoOn()
        // compares a plain distance with the radius.
        nearestPointOnPolyline(road.polyline.data(), static_cast<std::uint32_t>(road.polyline.size()),
                               center_, cosine_, candidate.projected);
        candidate.distance = os::geo::distance(center_, candidate.projected);
        candidate.detailsOffset = offset;
        candidate.detailsFlag = (details.flags & kRoadFurtherNamesFlag) != 0;
        tree_.insert(candidate);
    }
    ring_.clear();
    return true;
}

bool RoadSearchIterator::mustGoOn() {
    if (!walker_ || walker_->isUnitSpan() || tree_.empty()) {
        foundDistance_ = -1.0f;
        return false;
    }
    const std::uint32_t bits = map_.graph() ? map_.graph()->header().coordinateBits : 31;
    // Scales the walker's radius up to 31-bit coordinates: with 24 bits the shift is 7, and a
    // radius of 10 becomes 1280.
    const int shift = bits >= 31 ? 0 : static_cast<int>(31 - bits);
    const float r = std::ldexp(1.0f, shift) * walker_->radius();
    const float d = tree_.smallest()->distance;
    // The nearest candidate lies beyond the covered radius, so an unread road could still be
    // nearer.
    if (r < d) {
        if (foundDistance_ == -1.0f) foundDistance_ = d;
        return true;
    }
    // Up to this distance next() can serve candidates without reading another ring.
    nextRadius_ = r + 1.0f;
    foundDistance_ = -1.0f;
    return false;
}

bool RoadSearchIterator::drive(bool first) {
    bool firstStep = first;
    // Only the very first ring of a search is requested with the first flag. Once no ring is left,
    // any remaining candidate counts as success.
    while (step(firstStep)) {
        firstStep = false;
        if (!tree_.empty() && !mustGoOn()) return true;
    }
    return !tree_.empty();
}

FoundObject* RoadSearchIterator::result(const RoadCandidate& candidate) {
    RoadGeometry road;
    // The tree keeps just the edge and its projection, so the geometry and names are read again
    // for the one candidate handed out.
    readRoadGeometry(map_, candidate.edge, road);
    ObjectInfo item;
    item.kind = 1;
    item.typeCode = road.category;
    if (!road.polyline.empty()) item.read.firstPoint = road.polyline.front();
    item.read.pointCount = static_cast<std::uint32_t>(road.polyline.size());
    item.names = road.names;
    item.name = road.names.get(map_.languageId());
    item.objectRef[2] = candidate.edge;
    item.read.dataReference = candidate.detailsFlag ? static_cast<std::uint32_t>(candidate.detailsOffset) : 0;
    item.position = candidate.projected;
    item.read.coordinateBits = static_cast<std::uint8_t>(map_.getGraphLevel());

    auto extras = std::make_unique<ObjectInfoExtras>();
    // The size must be taken before the next line moves the polyline away.
    std::vector<std::uint16_t> parts{static_cast<std::uint16_t>(road.polyline.size())};
    extras->setPointData(std::make_unique<ObjectPointList>(std::move(road.polyline), std::move(parts)));

    FoundObject* found = FoundObject::acquire();
    found->center = center_;
    found->position = candidate.projected;
    found->kind = 1;
    found->typeCode = road.category;
    found->objectKey[0] = candidate.edge;
    found->dataReference = item.read.dataReference;
    found->setPriority(candidate.distance);
    // found is a raw pointer, so a throw from setInfo has to release it here; extras still belongs
    // to its unique_ptr and frees itself.
    try {
        FoundObject::setInfo(*found, item);
    } catch (...) {
        FoundObject::release(found);
        throw;
    }
    FoundObject::setHandle(*found, extras.release());
    return found;
}

}  // namespace map
