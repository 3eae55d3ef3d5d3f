/*
 * Walks the roads that the spatial index finds for an area and hands the wanted directed edges to
 * a visitor, each with its polyline. The filter scales index cells to map units, so that the index
 * can ask the visitor which areas matter; the index answers with offsets of edge-details entries.
 * The walk reads each entry, drops it by name, skip, passability or bounds, in that order, and
 * reports the edges of those that remain. One template serves the flat and the 3D walk. The lists
 * are refilled in place, so a visitor that keeps its scratch must not start another walk with it
 * from inside a visit.
 */
#include "map/sections/RoadEnumeration.h"

#include <vector>

#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"

namespace map {

RoadVisitor::~RoadVisitor() = default;

void RoadVisitor::visit(const EdgeVisit&, const os::Point*) {}

void RoadVisitor::visit3D(const EdgeVisit&, const os::Point3*) {}

bool RoadVisitor::skip(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }

// With 24 coordinate bits the shift is 7, so cell 3 becomes 384 map units. From 31 bits on there
// is no shift, since the unsigned difference would otherwise wrap.
RoadAreaFilter::RoadAreaFilter(RoadVisitor& visitor, std::uint32_t coordinateBits)
    : visitor_(visitor), shift_(coordinateBits >= 31 ? 0 : 31 - coordinateBits) {}

bool RoadVisitor::fixedArea(os::Rect&) const { return false; }

os::Rect RoadAreaFilter::toMapUnits(const os::Rect& cells) const {
    // Done unsigned: cells left of or below the origin are negative.
    const auto up = [this](std::int32_t v) {
        // Cell -2 with a shift of 7: 0xFFFFFFFE becomes 0xFFFFFF00, which reads as -256 after the
        // cast back.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift_);
    };
    return os::Rect(up(cells.x0), up(cells.y0), up(cells.x1), up(cells.y1));
}

bool RoadAreaFilter::accepts(const os::Rect& cells) { return visitor_.accepts(toMapUnits(cells)); }

bool RoadAreaFilter::area(os::Rect& mapUnits) const { return visitor_.fixedArea(mapUnits); }

// The same test as the visitors that give a fixed area make.
bool RoadAreaFilter::acceptsFor(const os::Rect& cells, const os::Rect& mapUnits) const {
    return toMapUnits(cells).overlaps(mapUnits);
}

namespace {

// The two forms differ only in the kind of point.
template <class P>
struct RoadWalkForm;

template <>
struct RoadWalkForm<os::Point> {
    static std::vector<os::Point>& points(RoadWalkScratch& scratch) { return scratch.points; }
    static std::vector<os::Point>& reversed(RoadWalkScratch& scratch) { return scratch.reversedPoints; }
    static void polyline(MapGraphSection& section, const EdgeRecord& edge, std::vector<os::Point>& out) {
        section.edgePolyline(edge, out);
    }
    static os::Rect bounds(const std::vector<os::Point>& points) {
        os::Rect r;
        return r.extendPoints(points.data(), static_cast<std::uint32_t>(points.size()));
    }
    static void visit(RoadVisitor& visitor, const EdgeVisit& record, const os::Point* points) {
        visitor.visit(record, points);
    }
};

template <>
struct RoadWalkForm<os::Point3> {
    static std::vector<os::Point3>& points(RoadWalkScratch& scratch) { return scratch.points3; }
    static std::vector<os::Point3>& reversed(RoadWalkScratch& scratch) { return scratch.reversedPoints3; }
    static void polyline(MapGraphSection& section, const EdgeRecord& edge, std::vector<os::Point3>& out) {
        section.edgePolyline3D(edge, out);
    }
    static os::Rect bounds(const std::vector<os::Point3>& points) {
        os::Rect r;
        return r.extendPoints3(points.data(), static_cast<std::uint32_t>(points.size()));
    }
    static void visit(RoadVisitor& visitor, const EdgeVisit& record, const os::Point3* points) {
        visitor.visit3D(record, points);
    }
};

bool passableForward(const EdgeRecord& e) { return (e.flags & EdgeRecord::kForward) != 0; }
bool passableBackward(const EdgeRecord& e) { return (e.flags & EdgeRecord::kBackward) != 0; }

// The directed id of the edge of details that carries the other direction
// of edge (id, travelled in direction), or -1.  A two-way edge is its own
// opposite.
std::int32_t oppositeCarriageway(MapGraphSection& section, const EdgeDetails& details, const EdgeRecord& edge,
                                 std::uint32_t id, std::uint32_t direction, EdgeRecord& scratch) {
    // Edge 5 travelled as 10 has 11 as its opposite, and the other way round.
    if (passableForward(edge) && passableBackward(edge))
        return static_cast<std::int32_t>(2 * id + (1 - direction));
    const std::uint32_t edgeCount = section.edgeCount();
    for (const std::uint32_t other : details.edges) {
        if (other == id || other >= edgeCount) continue;
        // The caller's edge may live in either of the walk's two other records, so candidates are
        // read into a third one.
        const EdgeRecord& a = section.readEdge(other, scratch);
        // Edges with different reversal run against each other along the road, so the same
        // passable direction in both makes a pair. With edge 5 open forward, edge 8 answers with
        // 16 if it is open forward and differs in reversal, or with 17 if it is open backward and
        // agrees.
        if (a.isReversed() != edge.isReversed()) {
            if (passableForward(a) && passableForward(edge)) return static_cast<std::int32_t>(2 * other);
            if (passableBackward(a) && passableBackward(edge))
                return static_cast<std::int32_t>(2 * other + 1);
        } else {
            if (passableForward(a) && passableBackward(edge)) return static_cast<std::int32_t>(2 * other);
            if (passableBackward(a) && passableForward(edge)) return static_cast<std::int32_t>(2 * other + 1);
        }
    }
    return -1;
}

template <class P>
void walkRoads(RoadVisitor& visitor, MapGraphSection& section, RoadSpatialIndex& index) {
    using Form = RoadWalkForm<P>;
    const std::uint32_t flags = visitor.walkFlags();
    RoadWalkScratch ownScratch;
    RoadWalkScratch* kept = visitor.walkScratch();
    RoadWalkScratch& lists = kept != nullptr ? *kept : ownScratch;
    std::vector<std::uint64_t>& offsets = lists.offsets;
    offsets.clear();
    RoadAreaFilter filter(visitor, section.data().header().coordinateBits);
    index.detailOffsets(filter, offsets);

    const std::uint32_t partMask = (flags & RoadVisitor::kNamedOnly) != 0 ? 17 : 1;
    const std::uint32_t edgeCount = section.edgeCount();
    EdgeDetails& details = lists.details;
    EdgeRecord first;
    EdgeRecord other;
    EdgeRecord scratch;
    std::vector<P>& points = Form::points(lists);
    std::vector<P>& reversedPoints = Form::reversed(lists);
    for (const std::uint64_t offset : offsets) {
        points.clear();
        reversedPoints.clear();
        details.clear();
        section.readEdgeDetails(offset, details, partMask);
        if ((flags & RoadVisitor::kNamedOnly) != 0 && details.nameB == -1) continue;
        const std::uint32_t category = (details.classWords[0] >> 16) & 0x7F;
        const std::uint32_t packed = details.packed;
        // Asked before any edge is read, so a skipped entry costs no polyline. A packed value of
        // 0x2B gives class 5 and detail bits 0x15.
        if ((flags & RoadVisitor::kAskSkip) != 0 &&
            visitor.skip(category, (packed >> 1) & 0xF, (packed >> 1) & 0xFF))
            continue;
        // Ids beyond the graph come only from damaged details.
        if (details.edges.empty() || details.edges[0] >= edgeCount) continue;
        // The first edge stands for the whole entry: its passability and its polyline decide
        // whether anything of the entry is reported.
        section.readEdge(details.edges[0], first);
        if ((flags & RoadVisitor::kClosedEdges) == 0 && !passableForward(first) && !passableBackward(first))
            continue;
        Form::polyline(section, first, points);
        const os::Rect bounds = Form::bounds(points);
        // The second question to the visitor: the index asked about whole cells, this asks about
        // the road's own box.
        if (!visitor.accepts(bounds)) continue;

        EdgeVisit record;
        record.nameId = details.nameB;
        record.secondNameId = details.nameA;
        record.roadCategory = category;
        record.detailsClass = (packed >> 1) & 0xF;
        record.detailsFlag = (packed & 1) != 0;
        record.pointCount = static_cast<std::uint32_t>(points.size());
        record.bounds = bounds;
        bool reportedAny = false;
        for (std::size_t i = 0; i < details.edges.size(); ++i) {
            const std::uint32_t id = details.edges[i];
            if (id >= edgeCount) continue;
            const EdgeRecord& edge = i == 0 ? first : section.readEdge(id, other);
            const bool forward = passableForward(edge);
            const bool backward = passableBackward(edge);
            bool reported = false;
            // An edge open only backward gives 2 * id + 1. A two-way edge gives 2 * id, and with
            // kBothDirections 2 * id + 1 too. One open in neither direction passes both tests and
            // gives both ids.
            for (std::uint32_t j = 0; j < 2; ++j) {
                if (j == 0 && backward && !forward) continue;
                if (j == 1 &&
                    ((forward && !backward) || ((flags & RoadVisitor::kBothDirections) == 0 && forward)))
                    continue;
                record.directedId = static_cast<std::int32_t>(2 * id + j);
                // The points belong to the first edge, so each difference from it turns the order
                // once and two turns cancel. Direction 1 of an edge whose reversal differs from
                // the first edge's gets the points unturned.
                record.reversed = (j ^ (edge.isReversed() ? 1u : 0u) ^ (first.isReversed() ? 1u : 0u)) != 0;
                record.opposite = -1;
                if ((flags & RoadVisitor::kOppositeCarriageway) != 0 && !record.detailsFlag)
                    record.opposite = oppositeCarriageway(section, details, edge, id, j, scratch);
                record.noOpposite = record.opposite == -1;
                record.first = !reportedAny;
                const P* handed = points.data();
                if (record.reversed && (flags & RoadVisitor::kStoredOrder) == 0) {
                    // Turned at the first need and reused for the rest of the entry; the clear at
                    // the top of the loop marks it as not yet made. The next entry refills both
                    // lists, so a visitor must copy points it wants to keep.
                    if (reversedPoints.empty()) reversedPoints.assign(points.rbegin(), points.rend());
                    handed = reversedPoints.data();
                }
                Form::visit(visitor, record, handed);
                reported = true;
                reportedAny = true;
            }
            // Tested behind the direction loop, so with kBothDirections a two-way edge still gives
            // both its directions before the entry ends.
            if ((flags & RoadVisitor::kFirstEdgeOnly) != 0 && reported) break;
        }
    }
}

}  // namespace

void enumerateRoads(RoadVisitor& visitor, MapGraphSection& section, RoadSpatialIndex& index) {
    walkRoads<os::Point>(visitor, section, index);
}

void enumerateRoads3D(RoadVisitor& visitor, MapGraphSection& section, RoadSpatialIndex& index) {
    walkRoads<os::Point3>(visitor, section, index);
}

}  // namespace map
