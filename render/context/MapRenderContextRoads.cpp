// The road side of the render context: road lines registered by height
// row, drawn row list by row list with the skin's styles, the lines drawn
// after the map sections, and the one-way arrows queued until every row is
// drawn (joined into chains of moving chevrons while the jams want them).
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/geometry/PolygonGeometry.h"
#include "graphics/raster/core/Painter.h"
#include "map/decode/RoadLines.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadEnumeration.h"
#include "map/sections/RoadGraphData.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/context/SlopeOrder.h"
#include "render/context/TrafficSideVisitor.h"
#include "render/draw/ChevronStrip.h"
#include "render/draw/MapPolyline.h"
#include "render/draw/PooledPolyline.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStores.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// This code lies outside both the overlay range 272 to 287 and the track range 288 to 303, so
// neither predicate below catches it and the styling and drawing code tests for it by name.
constexpr std::uint16_t kManeuverArrowType = 304;
// Stands in for overlay types 278 to 287 when the skin has no style of their own for them; 272 to
// 277 get no such second try.
constexpr std::uint16_t kOverlayFallbackType = 273;
// Lines narrower than this many pixels end in wrapped caps.
constexpr std::int32_t kNarrowRoadPixels = 6;
// Half a level: the maneuver arrow floats over the road it lies on.
constexpr std::int32_t kManeuverHeightOffset = 256;
// The painter's line pattern of lines with a width factor, by LogPixel.
constexpr std::uint32_t kStippleMask1 = 0x3C0;
constexpr std::int32_t kStipplePeriod1 = 16;
constexpr std::uint32_t kStippleMask2 = 0xFF800;
constexpr std::int32_t kStipplePeriod2 = 32;
// Dashes of dashed roads (pattern, period), by LogPixel.
constexpr std::uint32_t kDashPattern1 = 7;
constexpr std::int32_t kDashPeriod1 = 6;
constexpr std::uint32_t kDashPattern2 = 63;
constexpr std::int32_t kDashPeriod2 = 12;

// Overlay (junction) roads: the full 16 bits compare.
bool isOverlayRoadType(std::uint16_t type) { return type >= 272 && type <= 287; }
bool isTrackLineType(std::uint16_t type) { return type >= 288 && type <= 303; }
// Only the low 12 bits count here, unlike the overlay and track tests. A type of 0x1110 masks to
// 272 and passes as a road code, yet it is no overlay road, because 4368 is outside 272 to 287.
bool isRoadTypeCode(std::uint16_t type) {
    const std::uint16_t code = type & 0xFFF;
    return code >= 256 && code <= 329;
}
// A subset of the road codes. These lines, like all non-road types, are painted in painter mode 1.
bool isMinorRoadTypeCode(std::uint16_t type) {
    const std::uint16_t code = type & 0xFFF;
    return code >= 256 && code <= 271;
}

// The point (0, 0) means that no end is known. Lines drawn through drawStyledRoad pass it for both
// ends, and such pieces never join a chain of chevrons.
bool isAbsentRoadEnd(const os::Point& p) { return p.x == 0 && p.y == 0; }

// The index goes to the pool as it stands. Code that receives an index from its caller asks
// isRoadRecord first; the row lists and node groups hold only handles that passed that test on
// registration.
PolylineRecord& roadRecord(std::int32_t index) { return PolylineRecordPool::instance().record(index); }

bool isRoadRecord(std::int32_t index) {
    return index >= 0 && static_cast<std::uint32_t>(index) < PolylineRecordPool::instance().count();
}

// Saturated to 32 bits: the chord of a line far off the screen.
std::int32_t roadSaturated(std::int64_t v) {
    // The clamp happens in 64 bits, before the narrowing, so a difference of 3,000,000,000 becomes
    // 2,147,483,647 and does not wrap to a negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The slope key of a line's chord (its last point minus its first point).
void chordSlope(const PolylineRecord& line, RowSortItem& item) {
    // A line without points keeps the key 0/0, so the sort always has defined values to compare.
    item.numerator = item.denominator = 0;
    if (line.count <= 0 || !line.hasPoints()) return;
    const os::Point3 first = pointAt(line, 0);
    const os::Point3 last = pointAt(line, line.count - 1);
    // Widened before subtracting: ends at -2,000,000,000 and 2,000,000,000 differ by more than 32
    // bits can hold.
    const std::int64_t dx = std::int64_t{last.x} - first.x;
    const std::int64_t dy = std::int64_t{last.y} - first.y;
    item.numerator = roadSaturated(std::llabs(dy));
    item.denominator = roadSaturated(std::llabs(dx));
    // The sign of the slope is carried by the denominator. A chord with dx 4 and dy 2 gives 2/-4,
    // one with dx 4 and dy -2 gives 2/4. Reversing a line flips both differences, so its key stays
    // the same. The negation cannot overflow, since the saturated absolute value is at most the
    // largest positive number.
    if ((dx > 0 && dy > 0) || (dx < 0 && dy < 0)) item.denominator = -item.denominator;
}

// The handle reading the same record the other way.
PolylineHandle otherDirection(const PolylineHandle& ref) {
    // Only the accessor changes; both handles share the one record and its points, so a change to
    // the record's flags through one is seen through the other.
    return PolylineHandle{ref.record, ref.accessor == &pointAtReversed ? &pointAt : &pointAtReversed};
}

// A record over a queued segment's points.
PolylineRecord segmentRecord(const QueuedArrowSegment& segment) {
    // A local record outside the pool. It borrows the segment's buffer indexes and copies no
    // points, so it is good only as long as the point buffers still hold them.
    PolylineRecord line;
    line.points2d = segment.flatIndex;
    line.points3d = segment.heightIndex;
    line.count = segment.count;
    return line;
}

// The segment's first and last directions (x and y of its points); false
// for fewer than two points.
bool segmentDirections(const QueuedArrowSegment& segment, os::Point& first, os::Point& last) {
    if (segment.count < 2) return false;
    const PolylineRecord line = segmentRecord(segment);
    // With exactly two points n - 2 is 0, so both directions come from the same pair and are
    // equal.
    const std::int32_t n = segment.count;
    const os::Point3 a = pointAt(line, 0), b = pointAt(line, 1);
    const os::Point3 c = pointAt(line, n - 2), d = pointAt(line, n - 1);
    first = os::Point{b.x - a.x, b.y - a.y};
    last = os::Point{d.x - c.x, d.y - c.y};
    return true;
}

// The earlier segment goes on into the later one: the same road type, and
// the directions at the joint continue.
bool queuedSegmentsContinue(const QueuedArrowSegment& earlier, const QueuedArrowSegment& later) {
    // A joined chain is drawn with the colours, width and chevron parameters of its first segment,
    // so pieces of different road types must not share one.
    if (earlier.roadType != later.roadType) return false;
    os::Point earlierFirst, earlierLast, laterFirst, laterLast;
    if (!segmentDirections(earlier, earlierFirst, earlierLast) ||
        !segmentDirections(later, laterFirst, laterLast))
        return false;
    // The joint is judged by the way the earlier piece arrives and the way the later one leaves;
    // the outer directions play no part.
    return directionsContinue(earlierLast, laterFirst);
}

os::Point chainMidpoint(const os::Point& a, const os::Point& b) {
    // The sum is taken in 64 bits so that two large coordinates cannot overflow. The division
    // rounds toward zero: -3 and 0 give -1.
    return os::Point{static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                     static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
}

// Appends a segment's points to a merged chain: whole into a list of fewer
// than two points; else from the second point on, the list's last point
// moved to where its last segment meets the segment's first one, or to the
// middle of the joint.
void appendJoined(os::Vector<os::Point>& list, const os::Point* points, std::int32_t count) {
    // The count before appending, so n - 2 and n - 1 name the last segment of the chain so far.
    const std::uint32_t n = list.size();
    if (n < 2) {
        list.append(points, static_cast<std::uint32_t>(count));
        return;
    }
    // From here on points[1] must exist. It does, because segments are chained only after
    // segmentDirections has found two or more points in each; a segment of a single point can only
    // be a chain by itself.
    os::Point crossing;
    if (os::geom::segmentsIntersect(list[n - 2], list[n - 1], points[0], points[1], crossing))
        list[n - 1] = crossing;
    else
        list[n - 1] = chainMidpoint(list[n - 1], points[0]);
    // The first point is skipped because the moved joint replaces it: a list of 3 points and a
    // segment of 4 make 6, not 7.
    list.append(points + 1, static_cast<std::uint32_t>(count - 1));
}

// The same joining for points with heights. The crossing is looked for in x and y only.
void appendJoined(os::Vector<os::Point3>& list, const os::Point3* points, std::int32_t count) {
    const std::uint32_t n = list.size();
    if (n < 2) {
        list.append(points, static_cast<std::uint32_t>(count));
        return;
    }
    os::Point3 crossing;
    if (os::geom::segmentsIntersect3(list[n - 2], list[n - 1], points[0].xy(), points[1].xy(), crossing)) {
        list[n - 1] = crossing;
    } else {
        // The middle is taken in x and y alone; the joint keeps the height of the earlier piece's
        // end.
        const os::Point mid = chainMidpoint(list[n - 1].xy(), points[0].xy());
        list[n - 1] = os::Point3{mid.x, mid.y, list[n - 1].z};
    }
    list.append(points + 1, static_cast<std::uint32_t>(count - 1));
}

// The road drawing visitor of the routing maps: each edge the walk hands
// over becomes a line with heights of the frame's pool, of the edge's road
// category as its line type, registered by row.  The walk hands a one-way
// edge over once, its points in the direction of travel, and the line is
// marked for its arrows.
class RoutingRoadVisitor final : public map::RoadVisitor {
public:
    explicit RoutingRoadVisitor(MapRenderContext& ctx) : ctx_(ctx) {}

    // Has to be called before a walk, since one visitor serves section after section. The section
    // is only borrowed, and isOneWay reads its edge records while the walk runs.
    void setSection(map::MapGraphSection& section, std::uint8_t shift) {
        section_ = &section;
        shift_ = shift;
    }

    void visit3D(const map::EdgeVisit& edge, const os::Point3* points) override {
        const std::uint32_t n = edge.pointCount;
        if (n == 0 || points == nullptr) return;
        // The point space is taken before the record, and nothing else is appended in between, so
        // shrinkBy below can give back exactly these n points if the record pool is full.
        const std::int32_t first = PointBuffer::append(n);
        if (first < 0) return;
        std::copy(points, points + n, PointBuffer::data() + first);
        const std::int32_t record = PolylineRecordPool::instance().allocate();
        // With no record left the edge is dropped for this frame, and the points just appended
        // must go too, or they would take up buffer space that no line refers to.
        if (record < 0) {
            PointBuffer::shrinkBy(n);
            return;
        }
        PolylineRecord& line = roadRecord(record);
        line.points3d = first;
        line.count = static_cast<std::int32_t>(n);
        // Reduced to the 12 bits of the type code, because the overlay and track tests compare all
        // 16 bits and would miss a category with higher bits set.
        line.roadType = static_cast<std::uint16_t>(edge.roadCategory & 0xFFF);
        // The shift sits in the low bits of the draw flags, where registerRoadPolyline reads it
        // back through kShiftMask. It is assigned first and the one-way mark added after, as the
        // other order would wipe the mark.
        line.drawFlags = shift_;
        if (isOneWay(edge)) line.drawFlags |= PolylineRecord::kOneWayMarks;
        line.secondFlags = PolylineRecord::kKeepEndCaps;
        ctx_.registerRoadPolyline(PolylineHandle{record, &pointAt});
    }
    bool accepts(const os::Rect& area) override { return ctx_.isRectVisible(area, false); }
    std::uint32_t walkFlags() const override { return 0; }
    map::RoadWalkScratch* walkScratch() override { return &scratch_; }

private:
    // Without a section, or with a negative id, the direction cannot be looked up and the edge
    // counts as two-way, so it gets no arrows.
    bool isOneWay(const map::EdgeVisit& edge) {
        if (section_ == nullptr || edge.directedId < 0) return false;
        map::EdgeRecord record;
        // The lowest bit of the directed id tells the direction and the rest is the edge's index:
        // ids 14 and 15 both read edge 7.
        section_->readEdge(static_cast<std::uint32_t>(edge.directedId) >> 1, record);
        const bool forward = (record.flags & map::EdgeRecord::kForward) != 0;
        const bool backward = (record.flags & map::EdgeRecord::kBackward) != 0;
        // One-way means exactly one of the two flags. An edge with both, or with neither, is left
        // unmarked.
        return forward != backward;
    }

    MapRenderContext& ctx_;
    map::MapGraphSection* section_ = nullptr;
    std::uint8_t shift_ = 0;
    map::RoadWalkScratch scratch_;
};

// The routing maps' roads in the label pass: where they are the streets of
// the view, their names are the street labels.  Each named details entry
// once, on the points the drawing draws; the name's text id keys the pieces
// of one street.  The street name is the details' name A, as the route
// sections and the road point texts read it; the walk reports it as the
// second id.
class RoutingRoadLabelVisitor final : public map::RoadVisitor {
public:
    explicit RoutingRoadLabelVisitor(MapRenderContext& ctx) : ctx_(ctx) {}

    void setSection(map::MapGraphSection& section) { section_ = &section; }

    void visit3D(const map::EdgeVisit& edge, const os::Point3* points) override {
        const std::int32_t street = edge.secondNameId;
        // An entry without a name, or with fewer than two points to run a label along, is skipped;
        // localText is therefore asked only for ids of zero and up.
        if (section_ == nullptr || points == nullptr || edge.pointCount < 2 || street < 0) return;
        ctx_.queueLineLabel3D(static_cast<std::uint16_t>(edge.roadCategory & 0xFFF), 0,
                              section_->localText(street), street, points, edge.pointCount, edge.directedId,
                              0);
    }
    bool accepts(const os::Rect& area) override { return ctx_.isRectVisible(area, false); }
    // Differs from the drawing visitor, which passes no flags: names are wanted once for each
    // details entry, while lines are wanted for each edge.
    std::uint32_t walkFlags() const override { return kFirstEdgeOnly; }
    map::RoadWalkScratch* walkScratch() override { return &scratch_; }

private:
    MapRenderContext& ctx_;
    map::MapGraphSection* section_ = nullptr;
    map::RoadWalkScratch scratch_;
};

}  // namespace

// --- Lines handed over by the map decoding ---------------------------------------------------

std::int32_t MapRenderContext::pooledLineRecord(const map::QueuedLine& line) {
    // Checked before anything is taken from the shared buffers, so a missing or empty run leaves
    // them untouched and gives -1.
    const os::Point* run = roadPoints_.points(line.first);
    if (run == nullptr || line.count == 0) return -1;
    const std::int32_t first = FlatPointBuffer::append(line.count);
    if (first < 0) return -1;
    // The points are copied into the frame's flat buffer, so the pooled line reads nothing from
    // roadPoints_ afterwards.
    std::copy(run, run + line.count, FlatPointBuffer::data() + first);
    const std::int32_t record = PolylineRecordPool::instance().allocate();
    if (record < 0) {
        // Gives back the points appended above; this works because they are still the last ones in
        // the buffer.
        FlatPointBuffer::shrinkBy(line.count);
        return -1;
    }
    PolylineRecord& pooled = roadRecord(record);
    pooled.points2d = first;
    pooled.count = static_cast<std::int32_t>(line.count);
    pooled.roadType = line.typeCode;
    // The row decides which list registerRoadPolyline puts the line in, and the skin is asked for
    // a style with it as well.
    pooled.row = line.zRow;
    // Only the kOneWayOrSide bits are carried over; any other flag of the queued line is dropped.
    pooled.drawFlags = line.flags & map::QueuedLine::kOneWayOrSide;
    pooled.secondFlags = PolylineRecord::kKeepEndCaps;
    return record;
}

// A line that finds no room in the point buffer or the record pool is left out without any report.
void MapRenderContext::queueRoadLine(const map::QueuedLine& line) {
    const std::int32_t record = pooledLineRecord(line);
    if (record >= 0) registerRoadPolyline(PolylineHandle{record, &pointAt});
}

// Side lines skip the row lists and wait for drawDeferredPolylines. Their anchors travel with
// them, because the arrow chains are later joined by comparing these end points.
void MapRenderContext::queueSideLine(const map::QueuedLine& line, const os::Point& firstAnchor,
                                     const os::Point& lastAnchor) {
    const std::int32_t record = pooledLineRecord(line);
    if (record < 0) return;
    // Row lines are projected by registerRoadPolyline. This path does not pass through there, so
    // it has to project the points itself.
    PooledPolyline::projectPoints(roadRecord(record), view_);
    deferPolyline(firstAnchor, PolylineHandle{record, &pointAt}, lastAnchor);
}

map::RoadVisitor* MapRenderContext::roadDrawingVisitor(map::MapGraphSection& section) {
    const std::uint32_t bits = section.data().header().coordinateBits;
    // Coordinates of fewer than 31 bits are shifted by the difference: 28 bits give a shift of 3,
    // while 31 or more give 0.
    const auto shift = static_cast<std::uint8_t>(bits >= 31 ? 0 : std::min<std::uint32_t>(31 - bits, 31));
    // The label pass returns before the traffic is asked for, so side lines come up only in the
    // drawing pass.
    if (labelMode()) {
        // Built on first use and kept, with only the section changed on later calls. The cast
        // below relies on this slot holding nothing but this visitor type.
        if (!roadLabelVisitor_) roadLabelVisitor_ = std::make_unique<RoutingRoadLabelVisitor>(*this);
        auto& visitor = static_cast<RoutingRoadLabelVisitor&>(*roadLabelVisitor_);
        visitor.setSection(section);
        return &visitor;
    }
    if (!roadVisitor_) roadVisitor_ = std::make_unique<RoutingRoadVisitor>(*this);
    auto& visitor = static_cast<RoutingRoadVisitor&>(*roadVisitor_);
    // Set before the traffic is looked at, since the drawing visitor is needed on both ways out:
    // returned by itself, or wrapped by the side visitor.
    visitor.setSection(section, shift);
    map::TrafficProvider* traffic =
        jamOverlay_ != nullptr && jamsVisible() ? jamOverlay_->sideLines(currentMap(), clipRect()) : nullptr;
    if (traffic == nullptr) return &visitor;
    // The side visitor is built once around the drawing visitor, so roadVisitor_ must not be
    // replaced while this one is in use.
    if (!roadSideVisitor_) roadSideVisitor_ = std::make_unique<TrafficSideVisitor>(*this, visitor);
    auto& sides = static_cast<TrafficSideVisitor&>(*roadSideVisitor_);
    sides.setTraffic(*traffic, section);
    return &sides;
}

// --- Row lists ---------------------------------------------------------------------------------

void MapRenderContext::registerRoadPolyline(const PolylineHandle& ref) {
    // This is the gate for all handles in the row lists and node groups; the later steps use their
    // records without asking again.
    if (!isRoadRecord(ref.record)) return;
    // Projection comes first because the end points compared further down are read from the
    // projected line.
    PooledPolyline::projectPoints(roadRecord(ref.record), view_);
    const PolylineRecord& line = roadRecord(ref.record);
    // Rows 1 to 13 count back from the end, so row 2 goes one list before row 1. The lists are
    // drawn in rising order, which paints smaller rows later and over larger ones. Any other row
    // goes to list 0 and is drawn first.
    const std::int32_t list = line.row >= 1 && line.row <= 13 ? RoadFrameState::kRowLists - line.row : 0;
    // A line that does not fit in its list will not be drawn, so it must not take part in the
    // junctions either.
    if (!roads_.rowLists[list].pushBack(ref)) return;
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    // The end groups are used only by the tilted view's cap handling; coarse levels go without
    // them and keep their caps.
    if (!tilted || MapViewport::isCoarseLevel(view_.level) || line.count <= 0) return;
    // Ends are compared on a coarser grid, so that small differences do not part a junction. With
    // a shift of 5, x values 1000 and 1010 both become 31. The limit of 31 keeps the shift defined
    // for 32-bit values.
    const std::int32_t shift = std::min<std::int32_t>(line.drawFlags & PolylineRecord::kShiftMask, 31);
    const auto endPoint = [&](std::int32_t i) {
        return os::Point{PooledPolyline::pointX(line, i) >> shift, PooledPolyline::pointY(line, i) >> shift};
    };
    const os::Point first = endPoint(0);
    const os::Point last = endPoint(line.count - 1);
    // Both ends are filed, the last one with the reversed handle, so that each handle in a group
    // reads its line starting at the shared point. A closed loop appears twice in the same group.
    EndPointGroups& groups = roads_.roadNodeBuckets;
    const std::int32_t a = groups.findOrAdd(first);
    if (a >= 0) groups.addRef(a, ref);
    const std::int32_t b = groups.findOrAdd(last);
    if (b >= 0) groups.addRef(b, otherDirection(ref));
}

// The list keeps the order of the calls, and drawDeferredPolylines draws in that order.
void MapRenderContext::deferPolyline(const os::Point& start, const PolylineHandle& ref,
                                     const os::Point& end) {
    DeferredPolyline item;
    item.ref = ref;
    item.start = start;
    item.end = end;
    roads_.deferredPolylines.pushBack(item);
}

void MapRenderContext::finishRowLists() {
    if (view_.tiltInUse != view_.topDownTilt()) {
        const EndPointGroups& groups = roads_.roadNodeBuckets;
        groups.forEachGroup([&](std::int32_t group) {
            // A single end is no junction, so there is no neighbour to run on into.
            if (groups.refCount(group) <= 1) return;
            bool allLevel = true;
            bool anyBelow = false;
            groups.forEachRef(group, [&](const PolylineHandle& ref) {
                const PolylineRecord& line = roadRecord(ref.record);
                // One sloping line is enough to mark the junction as a meeting of levels. If all
                // lines have their ends at the same height, the group is left alone, whatever
                // their heights are.
                if (!PooledPolyline::endsAtSameHeight(line)) allLevel = false;
                if (PooledPolyline::goesBelowGround(line)) anyBelow = true;
            });
            if (allLevel) return;
            // Where levels meet, the raised (or all, next to a tunnel) ends
            // run on into each other without caps.
            groups.forEachRef(group, [&](const PolylineHandle& ref) {
                // The flag belongs to the whole record, so a line that loses it here loses the cap
                // at its far end too. With a raised ramp and two ground streets only the ramp
                // changes; with a line below ground in the group, all of them do.
                PolylineRecord& line = roadRecord(ref.record);
                if (anyBelow || !PooledPolyline::isGroundLevel(line))
                    line.secondFlags &= static_cast<std::uint8_t>(~PolylineRecord::kKeepEndCaps);
            });
        });
    }
    // Drawing comes last because buildRoadStyle reads the cap flags that were just changed.
    drawRowLists();
}

void MapRenderContext::drawRowLists() {
    for (os::Vector<PolylineHandle>& list : roads_.rowLists) {
        const std::uint32_t n = list.size();
        os::Vector<RowSortItem>& scratch = roads_.rowSortScratch;
        // The items, then the merge buffer.
        if (n >= 3 && scratch.resize(2 * n)) {
            // For 5 lines the scratch has 10 places: 0 to 4 take the items and 5 to 9 are working
            // space for the sort.
            for (std::uint32_t i = 0; i < n; ++i) {
                scratch[i].ref = list[i];
                chordSlope(roadRecord(list[i].record), scratch[i]);
            }
            sortBySlope(scratch.data(), n, scratch.data() + n);
            // The handles are drawn from the sorted copies; the list itself keeps its order of
            // registration.
            for (std::uint32_t i = 0; i < n; ++i) drawRoadPolyline(scratch[i].ref);
            scratch.resize(0);
        } else {
            // Taken for lists of one or two lines, and also when the scratch cannot grow: the
            // roads are then still drawn, only in the order they were registered.
            for (std::uint32_t i = 0; i < n; ++i) drawRoadPolyline(list[i]);
        }
    }
    resetRowLists();
}

void MapRenderContext::resetRowLists() {
    for (os::Vector<PolylineHandle>& list : roads_.rowLists) list.resize(0);
    // The groups hold handles of lines that have now been drawn, so they are emptied together with
    // the lists.
    roads_.roadNodeBuckets.clear();
}

// --- Styles ------------------------------------------------------------------------------------

bool MapRenderContext::buildRoadStyle(const PolylineRecord& line, const std::uint8_t* caps,
                                      PolylineStyle& style) {
    if (!skin_) return false;
    const std::uint16_t type = line.roadType;
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    std::uint8_t startCap = PolylineStyle::kCapRound;
    std::uint8_t endCap = PolylineStyle::kCapRound;
    // Caps handed in by the caller go before the rules by type, though the swap and the
    // narrow-line rule below still apply to them.
    if (caps != nullptr) {
        startCap = caps[0];
        endCap = caps[1];
    } else if (type == kManeuverArrowType) {
        startCap = PolylineStyle::kCapWrapped;
        endCap = PolylineStyle::kCapArrowHead;
    } else if (!isOverlayRoadType(type) && tilted && (line.secondFlags & PolylineRecord::kKeepEndCaps) == 0) {
        startCap = endCap = PolylineStyle::kCapExtendedButt;
    }
    // drawStyledRoad reverses the points under this same condition. Swapping the caps keeps each
    // one at its own place, so an arrow head stays on the end it was meant for. The two conditions
    // must be changed together.
    if ((line.drawFlags & PolylineRecord::kDrawnReversed) != 0 || type == 274) std::swap(startCap, endCap);

    // No band, or a main pen of width 0, means that the skin does not show this line, and the
    // caller then draws nothing.
    const LineStyleBand* band = skin_->objectStyle(view_, type, line.row);
    if (band == nullptr && type >= 278 && type <= 287)
        band = skin_->objectStyle(view_, kOverlayFallbackType, line.row);
    if (band == nullptr || band->pen1.width == 0) return false;

    const std::int32_t factor = displayScale();
    style = PolylineStyle{};
    style.color = band->pen1.color;
    // A width factor other than 0 also switches on the painter's line pattern in the flat drawing.
    style.stipple = line.widthFactor;
    style.arrowColor = band->color0;
    style.arrowOutlineColor = band->color0;
    style.startCap = startCap;
    style.endCap = endCap;
    style.oneSided = (line.drawFlags & PolylineRecord::kOneWayMarks) != 0 && !view_.isBetweenLevels() &&
                             line.widthFactor != 0
                         ? 1
                         : 0;
    style.heightOffset = 0;
    const bool hasBorder = band->pen2.style != kPenNone;
    if (line.widthFactor != 0) {
        // The band's own pen width is ignored for these lines: a halo width of 3 and a factor of 2
        // give a width of 6.
        style.width = skin_->haloWidth(view_) * line.widthFactor;
        if (hasBorder) {
            style.outlineWidth = skin_->logPixel() & 0xFF;
            style.outlineColor = band->pen2.color;
        }
        // The line pattern shows the outline colour, or the line's own
        // colour made opaque where there is no outline.
        style.stippleColor = style.outlineWidth > 0 ? style.outlineColor : (style.color | 0xFF000000u);
    } else {
        const std::int16_t kind = band->pen1.style;
        // Pen styles 1 and 2 turn into the dashed marker in place of a width. Zero was turned away
        // above, so the lower limit of 1 only catches negative widths.
        style.width = kind == 1 || kind == 2 ? PolylineStyle::kDashed : std::max(1, band->pen1.width);
        if (hasBorder) {
            const std::int16_t borderKind = band->pen2.style;
            style.outlineWidth = borderKind == 1 || borderKind == 2 ? PolylineStyle::kDashed
                                 : band->pen2.width <= 0            ? 1
                                                                    : band->pen2.width;
            style.outlineColor = band->pen2.color;
        }
        // Only overlay roads get a texture, and a textured line is kept out of the simple flat
        // drawing.
        if (isOverlayRoadType(type)) style.texture = skin_->roadTexture(type);
    }
    // The arrow is exempt from the narrow-line rule, which would take its head away. For the
    // others the scaled width counts: width 2 at scale 2 is 4 pixels and gets wrapped caps, while
    // width 3 gives 6 and keeps its own.
    if (type == kManeuverArrowType) {
        style.heightOffset = kManeuverHeightOffset;
    } else if (!isOverlayRoadType(type) && style.width * factor < kNarrowRoadPixels) {
        style.startCap = style.endCap = PolylineStyle::kCapWrapped;
    }
    return true;
}

void MapRenderContext::drawStyledRoad(std::int32_t record, const std::uint8_t* caps) {
    if (!isRoadRecord(record)) return;
    // Counted before the style is looked up, so lines the skin leaves out are in the number too.
    RenderCounters::add(RenderCounters::kPolylinesRendered);
    PolylineStyle style;
    if (!buildRoadStyle(roadRecord(record), caps, style)) return;
    PolylineRecord& line = roadRecord(record);
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    if (tilted && !MapViewport::isCoarseLevel(view_.level)) PooledPolyline::spreadHeights(line);
    // The style was built with its caps already swapped for this case, so the points have to be
    // turned round before the line is drawn.
    if ((line.drawFlags & PolylineRecord::kDrawnReversed) != 0 || line.roadType == 274)
        PooledPolyline::reverse(line);
    const bool arrows = (line.drawFlags & PolylineRecord::kOneWayMarks) != 0 && !view_.isBetweenLevels();
    // Absent ends: the arrows of these lines may be queued, but they are entered in neither end
    // index and so are not joined to neighbours.
    drawPolylineWithStyle(record, style, line.roadType, arrows, os::Point{0, 0}, os::Point{0, 0});
}

// --- Drawing one styled line -------------------------------------------------------------------

void MapRenderContext::drawPolylineWithStyle(std::int32_t record, PolylineStyle& style,
                                             std::uint16_t roadType, bool arrowsAllowed,
                                             const os::Point& start, const os::Point& end) {
    if (!isRoadRecord(record)) return;
    const bool globe = view_.isGlobe();
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    const bool coarse = MapViewport::isCoarseLevel(view_.level);
    const bool overlay = isOverlayRoadType(roadType);
    const std::uint8_t flag = arrowsAllowed ? 1 : 0;
    // Off the globe these types belong to the mesh alone. The result is ignored and the function
    // returns, so there is no flat fallback for them, unlike the case further down.
    if (!globe && (overlay || roadType == kManeuverArrowType)) {
        addRoad3D(record, flag, roadType, style, start, end);
        return;
    }
    const bool road = isRoadTypeCode(roadType);
    // Mode 1 is set around each such run and put back to 0 after it, so it does not leak into the
    // next line.
    const bool plainMode = !road || isMinorRoadTypeCode(roadType);
    // Here a result of 0 means that the mesh did not take the line, and it goes on to the painter.
    // Tracks and coarse levels never try the mesh; non-road types try it even in the view from
    // above.
    if (!isTrackLineType(roadType) && (tilted || !road) && !coarse &&
        addRoad3D(record, flag, roadType, style, start, end) != 0)
        return;
    if (painter_ == nullptr) return;

    const std::int32_t factor = displayScale();
    const bool onePixel = style.width == PolylineStyle::kThin && style.outlineWidth == 0;
    const bool simpleFlat = coarse && !tilted && style.texture == nullptr;
    const bool labelsWanted = !interactive() || quality_.level() == RenderQualityGovernor::kFullDetail;
    // These cases paint from the projected run in points_. The others hand the record's own points
    // to MapPolyline and need no run.
    const bool screenPoints = onePixel || simpleFlat || globe || (arrowsAllowed && overlay && labelsWanted);
    // The pixel factor widens the lines; the points are the surface's pixels
    // whatever it is (16.16 only for the globe's band entry).
    const bool q16 = !simpleFlat && globe;
    const bool logPixel1 = (skin_ ? skin_->logPixel() & 0xFF : 1) == 1;
    // An arrow colour whose top byte is 0 is fully transparent, so nothing is queued or drawn for
    // it.
    const bool arrowsDrawn = arrowsAllowed && (style.arrowColor >> 24) != 0;

    // With screen points each pass draws one run and puts what the projection left over back in
    // the record, until nothing remains. Without them the whole line is drawn in a single pass.
    while (roadRecord(record).hasPoints() && roadRecord(record).count > 0) {
        PolylineRecord& line = roadRecord(record);
        PolylineRecord rest = line;
        // The remainder starts out empty, so the loop ends after this pass unless the projection
        // puts something there.
        rest.points2d = rest.points3d = -1;
        rest.count = 0;
        std::uint32_t n = 0;
        if (screenPoints)
            n = view_.projectPointRunPublic(line, rest, points_, q16, arrowsAllowed && overlay && globe);
        else
            n = static_cast<std::uint32_t>(line.count);
        // A run of fewer than two points makes no line and is skipped, but the remainder is still
        // taken up below.
        if (n >= 2) {
            graphics::Painter& painter = *painter_;
            if (plainMode) painter.setMode(1);
            if (onePixel) {
                painter.drawPolylineWidth(points_.data(), n, style.color, style.width * factor);
            } else if (!simpleFlat) {
                // The globe paints the projected run. Otherwise points with heights are preferred,
                // and flat points are used only where there are none.
                if (globe)
                    MapPolyline::drawScreen(view_, painter, points_.data(), n, style);
                else if (line.points3d != -1)
                    MapPolyline::drawWithHeight(view_, painter, PointBuffer::data() + line.points3d,
                                                static_cast<std::uint32_t>(line.count), style);
                else if (line.points2d != -1)
                    MapPolyline::drawFlat(view_, painter, FlatPointBuffer::data() + line.points2d,
                                          static_cast<std::uint32_t>(line.count), style);
            } else {
                // The pattern stays set in the painter until it is cleared after the line, so both
                // ends of this block test the same value.
                if (style.stipple != 0)
                    painter.setOutline(style.stipple, style.stippleColor,
                                       logPixel1 ? kStippleMask1 : kStippleMask2,
                                       logPixel1 ? kStipplePeriod1 : kStipplePeriod2, style.oneSided);
                const bool round =
                    style.startCap == PolylineStyle::kCapRound || style.endCap == PolylineStyle::kCapRound;
                if (round) painter.setMaskActive(1);
                if (style.width != PolylineStyle::kDashed && style.outlineWidth < 1)
                    painter.drawPolylineWidth(points_.data(), n, style.color, style.width * factor);
                // A dashed outline is tested first and wins: the line then shows dashes in the
                // outline colour, even if it is dashed itself.
                if (style.outlineWidth == PolylineStyle::kDashed) {
                    painter.drawPatternPolyline(points_.data(), n, style.outlineColor,
                                                logPixel1 ? kDashPattern1 : kDashPattern2,
                                                logPixel1 ? kDashPeriod1 : kDashPeriod2);
                } else if (style.width == PolylineStyle::kDashed) {
                    painter.drawPatternPolyline(points_.data(), n, style.color,
                                                logPixel1 ? kDashPattern1 : kDashPattern2,
                                                logPixel1 ? kDashPeriod1 : kDashPeriod2);
                } else if (style.outlineWidth != 0) {
                    if (factor == 1) {
                        painter.drawPolylineBordered(points_.data(), n, style.color, style.outlineColor,
                                                     style.width, style.outlineWidth);
                    } else {
                        // The border is made by painting twice, the full width in the outline
                        // colour and a narrower line over it. Width 10 with outline 1 at scale 2
                        // gives 20 pixels under 16, leaving 2 on each side. The mode is restored
                        // afterwards because plain lines still need their mode 1.
                        const std::int32_t savedMode = painter.mode;
                        painter.setMode(6);
                        painter.drawPolylineWidth(points_.data(), n, style.outlineColor,
                                                  style.width * factor);
                        painter.setMode(5);
                        painter.drawPolylineWidth(points_.data(), n, style.color,
                                                  (style.width - 2 * style.outlineWidth) * factor);
                        painter.setMode(savedMode);
                    }
                }
                if (round) painter.setMaskActive(0);
                if (style.stipple != 0) painter.setOutline(0, 0, 0, 0, 0);
            }
            if (plainMode) painter.setMode(0);

            if (arrowsDrawn) {
                const std::int32_t width = style.width * factor;
                // Overlay lines get this far only on the globe, since the flat view has already
                // returned with them. Their arrows are drawn at once and not queued.
                if (overlay) {
                    if (labelsWanted && labels_)
                        labels_->addLineObstacle(points_.data(), n, style.width, globe ? 1 : 0);
                    PooledPolyline::drawOneWayArrows(line, view_, painter, style.arrowColor,
                                                     style.arrowOutlineColor,
                                                     static_cast<std::uint32_t>(width / 2), 0);
                } else {
                    // The segment keeps indexes into the shared point buffers and no copies, so
                    // the buffers must keep these points until the queue has been drawn.
                    QueuedArrowSegment segment;
                    segment.flatIndex = line.points2d;
                    segment.heightIndex = line.points3d;
                    segment.count = line.count;
                    segment.roadType = roadType;
                    // Whole pixels, rounded down: a width of 7 gives 3.
                    segment.halfWidth = static_cast<std::uint16_t>(static_cast<std::uint16_t>(width) >> 1);
                    segment.arrowColor = style.arrowColor;
                    segment.arrowOutlineColor = style.arrowOutlineColor;
                    segment.start = start;
                    segment.end = end;
                    // Read before the push, when the queue's size is the index the new segment
                    // will get. The ends are entered only if the push succeeds, so no index points
                    // at a segment that is not there.
                    const auto position = static_cast<std::int32_t>(roads_.queuedSegments.size());
                    if (roads_.queuedSegments.pushBack(segment)) registerSegmentEnds(start, end, position);
                }
            }
        }
        // Comes after the arrows, because the line variable refers to this very record and the
        // arrow code still reads its points.
        roadRecord(record) = rest;
        if (!screenPoints) break;
    }
    // A drawn line is left empty, so drawing the same record again does nothing. Queued arrows are
    // not affected, as they hold their own indexes.
    PolylineRecord& consumed = roadRecord(record);
    consumed.points2d = consumed.points3d = -1;
    consumed.count = 0;
}

void MapRenderContext::registerSegmentEnds(const os::Point& start, const os::Point& end, std::int32_t value) {
    PointHashMap& starts = roads_.segmentStartIndex;
    PointHashMap& ends = roads_.segmentEndIndex;
    // With both ends known, the piece goes into both indexes or into neither, so a chain can reach
    // it from either side. It can still start a chain itself.
    if (!isAbsentRoadEnd(start) && !isAbsentRoadEnd(end)) {
        // A piece whose ends another one has taken is reached by no chain.
        if (starts.contains(start) || ends.contains(end)) return;
        starts.insert(start, value);
        ends.insert(end, value);
    } else if (!isAbsentRoadEnd(start)) {
        starts.insert(start, value);
    } else if (!isAbsentRoadEnd(end)) {
        ends.insert(end, value);
    }
}

// --- The arrow queue ---------------------------------------------------------------------------

std::uint32_t MapRenderContext::chevronPhase(const JamOverlay* jams) const {
    // Zero stands for arrows that do not move. An animation clock that reads exactly 0 therefore
    // gives standing arrows as well.
    return jams != nullptr && jams->animatesChevrons() ? accumulatedMs_ : 0;
}

void MapRenderContext::drawQueuedRoadSegments(const JamOverlay* jams) {
    drawQueuedSegmentsAt(chevronPhase(jams));
}

void MapRenderContext::drawQueuedSegmentsAt(std::uint32_t phase) {
    os::Vector<QueuedArrowSegment>& queue = roads_.queuedSegments;
    if (!queue.isEmpty() && painter_ != nullptr) {
        for (QueuedArrowSegment& segment : queue) {
            // A count of 0 marks a segment as dealt with; the chain building relies on the same
            // mark.
            if (segment.count == 0) continue;
            // While the chevrons move, types with a period wait to be joined into chains. Types
            // whose period is 0 keep their standing arrows and are drawn here in either case.
            if (phase != 0 && roadTypeScales(segment.roadType).period != 0) continue;
            PooledPolyline::drawOneWayArrows(segmentRecord(segment), view_, *painter_, segment.arrowColor,
                                             segment.arrowOutlineColor, segment.halfWidth, 0);
            segment.count = 0;
        }
        // Only after the loop, when the segments still holding points are exactly those that want
        // chevrons.
        if (phase != 0) joinQueuedSegments(phase);
    }
    // Done even without a painter. The two indexes store positions in this queue, so they have to
    // be emptied with it, or they would point into the next one.
    queue.resize(0);
    roads_.segmentStartIndex.clear();
    roads_.segmentEndIndex.clear();
}

bool MapRenderContext::collectQueuedChain(std::uint32_t seed) {
    os::Vector<QueuedArrowSegment>& queue = roads_.queuedSegments;
    os::Vector<QueuedArrowSegment>& chain = roads_.chain;
    chain.resize(0);
    if (seed >= queue.size() || queue[seed].count == 0 || !chain.pushBack(queue[seed])) return false;
    // The chain holds a copy with its count intact, while the queue's entry is marked as used.
    // That also ends the walk round a closed ring, which would otherwise come back to the seed for
    // ever.
    queue[seed].count = 0;
    // Turns away positions outside the queue and segments that are already used, so the callers
    // need only test for null.
    const auto filledSlot = [&](std::int32_t index) -> QueuedArrowSegment* {
        if (index < 0 || static_cast<std::uint32_t>(index) >= queue.size()) return nullptr;
        QueuedArrowSegment& slot = queue[static_cast<std::uint32_t>(index)];
        return slot.count == 0 ? nullptr : &slot;
    };
    // Backwards from the seed's start, then the chain turned round.
    for (;;) {
        const QueuedArrowSegment last = chain[chain.size() - 1];
        if (isAbsentRoadEnd(last.start)) break;
        // Looking up this start among the ends finds the piece that leads into it.
        QueuedArrowSegment* candidate = filledSlot(roads_.segmentEndIndex.find(last.start));
        // The indexes also hold the road mesh's pieces of the frame: only a
        // segment that really ends there is taken.
        if (candidate == nullptr || !(candidate->end == last.start) ||
            !queuedSegmentsContinue(*candidate, last) || !chain.pushBack(*candidate))
            break;
        // Marked only after the copy is in the chain. If the push fails, the segment stays in the
        // queue and can become a seed later.
        candidate->count = 0;
    }
    // For A, B, C, D in the direction of travel and the seed C, the first loop collects C, B, A.
    // Turned round this is A, B, C, with the seed last, so the second loop goes on from it and
    // adds D.
    chain.reverse();
    for (;;) {
        const QueuedArrowSegment last = chain[chain.size() - 1];
        if (isAbsentRoadEnd(last.end)) break;
        QueuedArrowSegment* candidate = filledSlot(roads_.segmentStartIndex.find(last.end));
        if (candidate == nullptr || !(candidate->start == last.end) ||
            !queuedSegmentsContinue(last, *candidate) || !chain.pushBack(*candidate))
            break;
        candidate->count = 0;
    }
    // A seed without neighbours is a chain of one and is drawn like any other.
    return true;
}

void MapRenderContext::mergeQueuedChain() {
    os::Vector<os::Point>& flat = roads_.chainPoints;
    os::Vector<os::Point3>& raised = roads_.chainPoints3;
    // The lists are reused from chain to chain; left unemptied, the next chain would be joined to
    // the points of the last.
    flat.resize(0);
    raised.resize(0);
    for (const QueuedArrowSegment& segment : roads_.chain) {
        if (segment.count <= 0) continue;
        // An index of -1 means that the segment has no points of that kind. Flat points and points
        // with heights are gathered in separate lists.
        if (segment.flatIndex != -1)
            appendJoined(flat, FlatPointBuffer::data() + segment.flatIndex, segment.count);
        else if (segment.heightIndex != -1)
            appendJoined(raised, PointBuffer::data() + segment.heightIndex, segment.count);
    }
}

void MapRenderContext::joinQueuedSegments(std::uint32_t phase) {
    if (painter_ == nullptr) return;
    for (std::uint32_t seed = 0; seed < roads_.queuedSegments.size(); ++seed) {
        // False for segments that were drawn as standing arrows or have already gone into an
        // earlier chain, so each one is drawn once.
        if (!collectQueuedChain(seed)) continue;
        mergeQueuedChain();
        // Element 0 is the earliest piece in the direction of travel, not necessarily the seed,
        // and it lends its look to the whole chain.
        const QueuedArrowSegment first = roads_.chain[0];
        const ChevronParams params = roadTypeScales(first.roadType);
        const os::Vector<os::Point>& flat = roads_.chainPoints;
        const os::Vector<os::Point3>& raised = roads_.chainPoints3;
        if (!flat.isEmpty())
            ChevronStrip::draw(view_, *painter_, flat.data(), flat.size(), first.arrowColor,
                               first.arrowOutlineColor, first.halfWidth, params, phase, roads_.stripPair);
        else if (!raised.isEmpty())
            ChevronStrip::drawWithHeight(view_, *painter_, raised.data(), raised.size(), first.arrowColor,
                                         first.arrowOutlineColor, first.halfWidth, params, phase,
                                         roads_.stripPair);
    }
}

// --- Lines drawn after the map sections --------------------------------------------------------

void MapRenderContext::drawDeferredPolylines() {
    if (painter_) clearCoverage();
    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    const bool coarse = MapViewport::isCoarseLevel(view_.level);
    const std::int32_t factor = displayScale();
    os::Vector<DeferredPolyline>& items = roads_.deferredPolylines;
    // Without a skin the loop does not run, but the list is still emptied below.
    for (std::uint32_t i = 0; i < items.size() && skin_; ++i) {
        const DeferredPolyline item = items[i];
        if (!isRoadRecord(item.ref.record)) continue;
        const PolylineRecord& line = roadRecord(item.ref.record);
        const std::uint16_t type = line.roadType;
        const LineStyleBand* band = skin_->objectStyle(view_, type, line.row);
        if (band == nullptr || band->pen1.width == 0) continue;
        // The style is put together here without buildRoadStyle, so these lines have no fallback
        // type, no width factor, no texture and no reversal.
        PolylineStyle style;
        const std::int16_t kind = band->pen1.style;
        style.width = kind == 1 || kind == 2 ? PolylineStyle::kDashed : std::max(1, band->pen1.width);
        style.color = band->pen1.color;
        if (band->pen2.style != kPenNone) {
            const std::int16_t borderKind = band->pen2.style;
            style.outlineWidth = borderKind == 1 || borderKind == 2 ? PolylineStyle::kDashed
                                 : band->pen2.width <= 0            ? 1
                                                                    : band->pen2.width;
            style.outlineColor = band->pen2.color;
        } else {
            style.outlineColor = band->pen1.color;
        }
        style.arrowColor = band->color0;
        style.arrowOutlineColor = band->color0;
        // Raised or sunken lines in the tilted view run on into each other with extended butt
        // ends; round ends are for the view from above and for ground level.
        const std::uint8_t cap = !tilted || PooledPolyline::isGroundLevel(line)
                                     ? PolylineStyle::kCapRound
                                     : PolylineStyle::kCapExtendedButt;
        style.startCap = style.endCap = cap;
        // Comes after the choice by height and overrides it for lines under 6 scaled pixels.
        if (style.width * factor < kNarrowRoadPixels)
            style.startCap = style.endCap = PolylineStyle::kCapWrapped;
        if (tilted && !coarse) PooledPolyline::spreadHeights(roadRecord(item.ref.record));
        // These lines bring their real ends, which is what lets their arrows be joined. One-way
        // marks are not asked for: arrows are allowed on all of them except between levels, and
        // the arrow colour decides the rest.
        drawPolylineWithStyle(item.ref.record, style, type, !view_.isBetweenLevels(), item.start, item.end);
    }
    items.resize(0);
}

// --- The road steps of a frame -----------------------------------------------------------------

void MapRenderContext::drawRoads(const JamOverlay* jams) {
    // Read once, so that the rows and the arrow queue work with the same phase.
    const std::uint32_t phase = chevronPhase(jams);
    if (skin_) skin_->drawRoadRows(*this, phase);
    // After the rows, so that a road drawn later does not cover the arrows of an earlier one.
    drawQueuedSegmentsAt(phase);
    if (skin_) skin_->clearOverlays();
}

void MapRenderContext::drawRoads3D(const JamOverlay* jams) {
    const std::uint32_t phase = chevronPhase(jams);
    // Only the view from above draws the rows before the deferred lines as well; the tilted view
    // draws them once, further down.
    if (view_.tiltInUse == view_.topDownTilt() && skin_) skin_->drawRoadRows(*this, phase);
    // Empties the queue now, so that the arrows of this first pass lie under the deferred lines.
    drawQueuedSegmentsAt(phase);
    drawDeferredPolylines();
    if (skin_) skin_->drawRoadRows(*this, phase);
    // Draws the arrows queued by the deferred lines together with those of the rows just drawn,
    // all at the same phase as the first pass.
    drawQueuedSegmentsAt(phase);
    if (skin_) skin_->clearOverlays();
}

void MapRenderContext::flushSkinOverlays() {
    if (!skin_) return;
    // The overlays are drawn before they are cleared; both steps need the skin, and without one
    // there is nothing to do.
    skin_->drawGroundRowOverlays(*this);
    skin_->clearOverlays();
}

}  // namespace render
