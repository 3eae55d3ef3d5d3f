/*
 * Finds roads near a point in a routing map, for object lists, searches, nearest-road checks and
 * snapping a position. Apart from searchNear, which hands the work to an iterator, the queries
 * take candidates from the spatial index and then read edge records through the road section to
 * test them. A missing index or section ends a query with null or false. An edge number is either
 * stored or directed; a directed one is twice the stored one plus a direction bit, hence the
 * shifts by one.
 */
#include "map/formats/RoutingNearestRoad.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <utility>

#include "app/route/RouteOptions.h"
#include "base/geometry/FixedTrig.h"
#include "base/system/IntMath.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/RoadPoint.h"
#include "map/formats/RoadSearchIterator.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/sections/RoutingProfileSection.h"
#include "map/sections/RoutingQueryContext.h"

namespace map {

namespace {

constexpr std::uint32_t kRoadKind = 1;
constexpr std::uint32_t kFirstSearchVersion = 20;
// What the road search needs loaded: the graph header, its first table
// and its further tables.
constexpr std::uint32_t kSearchSections = 0x1C;
constexpr std::size_t kTextSearchWord = 24;
// Road types are 16-bit codes; class value c stands for type code c.
constexpr std::uint32_t kRoadClassCount = 0xFFFF;

// Takes bits 16 to 22, so the result lies between 0 and 127: 0x00850000 gives 5, as bit 23 is
// masked off.
std::uint16_t roadCategory(std::uint32_t classWord) {
    return static_cast<std::uint16_t>((classWord >> 16) & 0x7F);
}

bool admitsEverything(ObjectSelection* selection) { return selection == nullptr || selection->isAll(); }

bool admitsKind(ObjectSelection& selection, std::int32_t kind) {
    ObjectKey low, high;
    std::uint32_t first = 0, end = 0;
    for (bool more = selection.firstRange(low, high); more; more = selection.nextRange(low, high))
        if (codesOfKind(low, high, kind, first, end)) return true;
    return false;
}

// The end of a code range is exclusive: first 3 and end 6 admit 3, 4 and 5.
bool admitsType(ObjectSelection& selection, std::int32_t kind, std::uint32_t code) {
    ObjectKey low, high;
    std::uint32_t first = 0, end = 0;
    for (bool more = selection.firstRange(low, high); more; more = selection.nextRange(low, high))
        if (codesOfKind(low, high, kind, first, end) && first <= code && code < end) return true;
    return false;
}

std::uint32_t directoryWord(const RoutingVectorMap::Directory& bytes, std::size_t offset) {
    return bytes[offset] | std::uint32_t{bytes[offset + 1]} << 8 | std::uint32_t{bytes[offset + 2]} << 16 |
           std::uint32_t{bytes[offset + 3]} << 24;
}

// The roads findObjectsNear found: decoded when asked for, the nearest
// point of each measured from the list's reference point.
class FoundRoadList final : public MapObjectList {
public:
    // Both vectors are taken over and must have the same length, because get uses one index for
    // both. The map is held by reference and must outlive the list.
    FoundRoadList(RoutingVectorMap& map, std::vector<std::uint32_t>&& edges,
                  std::vector<std::uint64_t>&& offsets)
        : map_(map), edges_(std::move(edges)), offsets_(std::move(offsets)) {}

    std::uint32_t count() override { return static_cast<std::uint32_t>(edges_.size()); }

    // Decodes the road anew at each call and leaves out unchanged when it returns false.
    // objectRef[2] carries the stored edge that readPoints needs later. setReference must have run
    // before, as position is measured from its point.
    bool get(std::uint32_t index, ObjectInfo& out, std::uint32_t) override {
        if (index >= edges_.size()) return false;
        RoadGeometry road;
        if (!readRoadGeometry(map_, edges_[index], road)) return false;
        out.kind = kRoadKind;
        out.typeCode = road.category;
        out.read.firstPoint = road.polyline.empty() ? os::Point{} : road.polyline.front();
        out.read.pointCount = static_cast<std::uint32_t>(road.polyline.size());
        out.names = road.names;
        out.name = road.names.get(map_.languageId());
        out.objectRef[2] = edges_[index];
        out.objectRef[3] = 0;
        out.read.dataReference = static_cast<std::uint32_t>(offsets_[index]);
        out.read.coordinateBits = static_cast<std::uint8_t>(map_.getGraphLevel());
        nearestPointOnPolyline(road.polyline.data(), out.read.pointCount, point_, cosine_, out.position);
        return true;
    }

    void setReference(const os::Point& point) override {
        MapObjectList::setReference(point);
        point_ = point;
        cosine_ = os::fixedCos(point.y);
    }

    // Copies at most maximum points and returns how many: 10 points with a maximum of 4 give the
    // first 4. Compare with pointCount to notice a cut.
    std::uint32_t readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum) override {
        RoadGeometry road;
        if (out == nullptr || !readRoadGeometry(map_, item.objectRef[2], road)) return 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(maximum, road.polyline.size()));
        std::copy_n(road.polyline.begin(), n, out);
        return n;
    }

private:
    RoutingVectorMap& map_;
    std::vector<std::uint32_t> edges_;
    std::vector<std::uint64_t> offsets_;
    os::Point point_;
    // 0x8000 stands for a cosine of 1; isNearestRoad divides by the same scale.
    std::int32_t cosine_ = 0x8000;
};

}  // namespace

// Takes a stored edge and asks for its directed number, 2 * edge. The limit keeps the doubling
// within 32 bits: 0x7FFFFFFF gives 0xFFFFFFFE, while 0x80000000 would wrap to 0. On failure
// polyline and names are empty and category is unchanged.
bool readRoadGeometry(RoutingVectorMap& map, std::uint32_t edge, RoadGeometry& out) {
    out.polyline.clear();
    out.names = os::LocalizedNames();
    if (edge > 0x7FFFFFFFu) return false;
    RoadPoint road;
    if (!map.edgeAttributes(2 * edge, road, RoadPoint::kSummary | RoadPoint::kPolyline | RoadPoint::kNames,
                            nullptr))
        return false;
    out.category = road.roadCategory;
    if (road.polyline) out.polyline.assign(road.polyline.get(), road.polyline.get() + road.pointCount);
    out.names = road.names;
    return true;
}

// Reads the details of each road the index reports and keeps those with an admitted type and a
// bounding box that overlaps the search area. That test is on boxes, so a listed road may lie
// farther away than radius. The caller owns the list; null means nothing was found.
MapObjectList* RoutingVectorMap::findObjectsNear(const NearLevels&, std::int32_t x, std::int32_t y,
                                                 std::int32_t radius, ObjectSelection* selection) {
    if (selection != nullptr && !selection->isAll() && !admitsKind(*selection, kRoadKind)) return nullptr;
    if (header().version() < kFirstSearchVersion || mapWord() == 0) return nullptr;
    RoadGraphSection* section = roadSection();
    RoadSpatialIndex* index = spatialIndex();
    if (section == nullptr || index == nullptr) return nullptr;
    ScopedRawMode raw(*section);

    const os::Point center{x, y};
    os::Rect area;
    area.setAround(center, static_cast<float>(radius));
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> offsets;
    index->edgesIn(area, edges, offsets);
    // The loop fills and shrinks both vectors in step, so they need equal lengths. The values in
    // edges are overwritten with the first edge of each details record.
    edges.resize(offsets.size());

    EdgeDetails details;
    EdgeRecord record;
    std::vector<os::Point> line;
    const bool everything = admitsEverything(selection);
    // i advances only past a kept entry. With three entries and the first dropped, the third moves
    // to index 0 and is examined next, so the index's order is not preserved.
    for (std::size_t i = 0; i < offsets.size();) {
        details.clear();
        section->readEdgeDetails(offsets[i], details, kRoadDetailsPartMask);
        bool keep = (details.flags & kRoadClassValueMask) != 0 && !details.edges.empty() &&
                    (everything || admitsType(*selection, kRoadKind, roadCategory(details.classWords[0])));
        if (keep) {
            const std::uint32_t first = details.edges.front();
            keep = first < section->edgeCount();
            if (keep) {
                section->readEdge(first, record);
                line.clear();
                section->edgePolyline(record, line);
                os::Rect box;
                if (!line.empty())
                    os::Rect::boundsOfPoints(box, line.data(), static_cast<std::uint32_t>(line.size()));
                keep = !line.empty() && box.overlaps(area);
            }
            if (keep) {
                edges[i] = first;
                // Cleared only after the details were read through it. get passes the 0 on as
                // dataReference for a road without further names.
                if ((details.flags & kRoadFurtherNamesFlag) == 0) offsets[i] = 0;
                ++i;
                continue;
            }
        }
        // The last entry takes the place of the one dropped.
        edges[i] = edges.back();
        offsets[i] = offsets.back();
        edges.pop_back();
        offsets.pop_back();
    }
    if (edges.empty()) return nullptr;
    try {
        auto* list = new FoundRoadList(*this, std::move(edges), std::move(offsets));
        list->setReference(center);
        return list;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FoundObjectIterator* RoutingVectorMap::searchObjects(SearchRequest& request) { return searchNear(request); }

// Refuses what it can from the header, directory and selection before it loads anything. The
// caller owns the returned iterator.
RoadSearchIterator* RoutingVectorMap::searchNear(const SearchRequest& request) {
    if (header().version() < kFirstSearchVersion || mapWord() == 0) return nullptr;
    if (directoryWord(directory(), kTextSearchWord) == 0 && request.matcher.hasQuery()) return nullptr;

    // Without a type selection of the request every road class counts.
    os::BitSet classes;
    ObjectSelection* selection = request.types;
    if (!admitsEverything(selection)) {
        classes.resize(kRoadClassCount);
        ObjectKey low, high;
        std::uint32_t first = 0, end = 0;
        for (bool more = selection->firstRange(low, high); more; more = selection->nextRange(low, high)) {
            if (!codesOfKind(low, high, kRoadKind, first, end)) continue;
            // Bit b stands for type code b + 1, so code 0 has no bit and first - 1 must not wrap.
            // Codes 3 to 5 arrive as first 3, end 6 and set three bits from bit 2; a range holding
            // just code 0 becomes 1, 1 and is skipped.
            first = std::max(first, 1u);
            if (first < end) classes.setRange(first - 1, end - first, true);
        }
        if (classes.none()) return nullptr;
    }

    // A map that is merely opened has the word 12, which lacks bit 0x10 of 0x1C, so it is loaded
    // here. The section is fetched afterwards.
    if ((loadedSections() & kSearchSections) != kSearchSections && !load(kSearchSections)) return nullptr;
    RoadGraphSection* section = roadSection();
    if (section == nullptr) return nullptr;
    std::unique_ptr<RoadSearchIterator> iterator;
    try {
        iterator = std::make_unique<RoadSearchIterator>(std::move(classes), request.radius, request.center,
                                                        *this, *section);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Without a ring walker no road is ever found.
    return iterator->hasWalker() ? iterator.release() : nullptr;
}

namespace {

// The request bound to the section and the index for as long as a query
// runs.  Vehicle class 7 asks for the default request, as no parameters do.
class BoundRequest {
public:
    BoundRequest(RoadGraphSection* section, RoadSpatialIndex* index, const app::RouteOptions* parameters)
        : context_(RoutingQueryContext::create(
              section, index,
              parameters == nullptr || parameters->vehicleClass == 7 ? &defaults_ : parameters, nullptr)) {}

private:
    // Outlives the context, which points to it.
    const app::RouteOptions defaults_;
    // Must stay declared after defaults_: members are built in this order and destroyed in
    // reverse, so the context never points to a destroyed request.
    const RoutingQueryContextRef context_;
};

bool passable(const EdgeRecord& edge) {
    return (edge.flags & (EdgeRecord::kForward | EdgeRecord::kBackward)) != 0;
}

std::int32_t saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Measures the asked road first, then searches the box that reaches just that far for a passable
// road strictly nearer. The direction bit is dropped, and a road closed both ways is never the
// nearest.
bool RoutingVectorMap::isNearestRoad(const os::Point& point, std::uint32_t directedEdge,
                                     const app::RouteOptions* parameters) {
    RoadSpatialIndex* index = spatialIndex();
    RoadGraphSection* section = roadSection();
    if (index == nullptr || section == nullptr) return false;
    const BoundRequest bound(section, index, parameters);

    const std::uint32_t stored = directedEdge >> 1;
    if (stored >= section->edgeCount()) return false;
    EdgeRecord record;
    section->readEdge(stored, record);
    if (!passable(record)) return false;

    const std::int32_t cosine = os::fixedCos(point.y);
    std::vector<os::Point> line;
    section->edgePolyline(record, line);
    os::Point nearest;
    const std::uint64_t d2 =
        nearestPointOnPolyline(line.data(), static_cast<std::uint32_t>(line.size()), point, cosine, nearest);
    // The distance is in latitude units, and the box must be wider in longitude by 0x8000 /
    // cosine: a distance of 100 at cosine 0x4000 gives a half width of 200. The 64-bit type leaves
    // room for the product.
    const std::int64_t g = os::isqrt64(d2);
    // Near the poles the cosine vanishes: the longitudes then span the globe.
    const std::int64_t half = cosine > 0 ? g * 0x8000 / cosine : std::int64_t{INT32_MAX};
    const os::Rect area(saturated(point.x - half), saturated(point.y - g), saturated(point.x + half),
                        saturated(point.y + g));

    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> offsets;
    index->edgesIn(area, edges, offsets);
    if (edges.size() == 1) return true;
    for (const std::uint32_t other : edges) {
        if (other == stored || other >= section->edgeCount()) continue;
        section->readEdge(other, record);
        if (!passable(record)) continue;
        line.clear();
        section->edgePolyline(record, line);
        if (line.empty()) continue;
        os::Rect box;
        os::Rect::boundsOfPoints(box, line.data(), static_cast<std::uint32_t>(line.size()));
        if (!box.overlaps(area)) continue;
        // A tie does not displace the asked road: with d2 at 100, another road at 100 passes and
        // one at 99 makes the answer false.
        if (nearestPointOnPolyline(line.data(), static_cast<std::uint32_t>(line.size()), point, cosine,
                                   nearest) < d2)
            return false;
    }
    return true;
}

// The first candidate edge that can be projected on is used alone, and radius counts only when
// none can. Each open direction of a projected road adds one candidate to those already in result.
// True means a projection was found, even if the road is closed and adds no candidate.
bool RoutingVectorMap::snapPosition(const SnapRequest& request, std::int32_t radius,
                                    const app::RouteOptions* parameters, SnapResult& result) {
    RoadSpatialIndex* index = spatialIndex();
    RoadGraphSection* section = roadSection();
    if (index == nullptr || section == nullptr) return false;
    const BoundRequest bound(section, index, parameters);

    const os::Point position = request.position.xy();
    std::vector<RoadSpatialIndex::Projection> projections;
    for (const std::uint32_t edge : request.candidateEdges) {
        RoadSpatialIndex::Projection p;
        if (index->projectOnEdge(position, edge >> 1, p)) {
            projections.push_back(p);
            break;
        }
    }
    if (projections.empty()) index->projectWithin(position, radius, projections);

    EdgeRecord record;
    NodeRecord node;
    for (const RoadSpatialIndex::Projection& p : projections) {
        if (p.edge >= section->edgeCount()) continue;
        section->readEdge(p.edge, record);
        for (std::uint32_t j = 0; j < 2; ++j) {
            const std::uint32_t open = j == 0 ? EdgeRecord::kForward : EdgeRecord::kBackward;
            if ((record.flags & open) == 0) continue;
            auto candidate = std::make_unique<MatchCandidate>();
            const std::uint32_t start = section->edgeStartNode(record);
            const std::uint32_t end = record.nodeB;
            candidate->edge = static_cast<std::int32_t>(p.edge);
            candidate->edgeAgain = candidate->edge;
            candidate->fromNode = static_cast<std::int32_t>(j == 0 ? start : end);
            candidate->toNode = static_cast<std::int32_t>(j == 0 ? end : start);
            // Travel against the stored direction has a cost of its own only in newer composite
            // records; otherwise one cost serves both ways.
            const std::int32_t cost = j == 0 || !record.isNewerComposite() ? record.cost : record.reverseCost;
            // Keeps the candidate's top bit and stores the cost in the lower 31.
            candidate->cost =
                (candidate->cost & 0x80000000u) | (static_cast<std::uint32_t>(cost) & 0x7FFFFFFFu);
            // The bound is checked before readNode, and the node tested is the one reached in this
            // direction.
            const bool border =
                static_cast<std::uint32_t>(candidate->toNode) < section->nodeCount() &&
                section->readNode(static_cast<std::uint32_t>(candidate->toNode), node).isBorder();
            // Bits 1 to 8 keep their values, bit 0 is set, and the low 21 flags of the record fill
            // bits 11 to 31: record flags of 3 add 0x1800.
            candidate->flags = (candidate->flags & 0x1FEu) | 1u |
                               (border ? MatchCandidate::kBorderNode : 0u) | (record.flags & 0x1FFFFFu) << 11;
            DrawFlags::assign(candidate->drawFlags, record.classWords[0]);
            candidate->projected = p.point;
            candidate->measures = p.measures;
            candidate->distance = saturated(p.distance);
            result.candidates.push_back(std::move(candidate));
            // Overwritten for each candidate, so these fields describe the last one added.
            result.position = request.position;
            result.edge = static_cast<std::int32_t>(p.edge);
            result.edgeAgain = result.edge;
            const auto d = static_cast<float>(p.distance);
            result.squaredDistance = d * d;
        }
    }
    return !projections.empty();
}

// localId is a directed edge number, and the null parameters select the default request.
std::int32_t RoutingVectorMap::findElementNear(const os::Point& point, std::int32_t localId, std::int32_t) {
    if (localId < 0) return 0;
    return isNearestRoad(point, static_cast<std::uint32_t>(localId), nullptr) ? 1 : 0;
}

}  // namespace map
