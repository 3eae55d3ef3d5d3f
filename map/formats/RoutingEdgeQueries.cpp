// The edge and node queries of the routing maps: what routing, guidance and
// the map screen ask of single edges and nodes of the road graph.
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/sections/GraphRecordBits.h"
#include "map/sections/RoutingQueryContext.h"
#include "map/sections/RoutingRules.h"

namespace map {

namespace {

namespace gb = graphbits;

// Answers questions about single edges and nodes by decoding records from the road section,
// usually through the directed view, where a directed id is twice the stored edge's index plus one
// when driven the other way. Request settings are applied to the shared section and stay in force,
// so a later query with null parameters is answered under the last request applied. Road chains
// are built on the edge query, one polyline per piece. Found objects get their points from a
// layout-specific reader and keep them behind a handle. Border nodes come from a list that each
// call shortens, so a walk has to begin with a restart.
constexpr std::uint32_t kCategoryShift = 16;
constexpr std::uint32_t kCategoryMask = 0x7Fu;

// The types of the conditional records that set the record's values; 11
// and 12 stand for 7 and 8 on an edge driven against its stored direction.
enum ConditionalValue : std::uint32_t {
    kRuleValue6 = 6,
    kValueA = 7,
    kValueB = 8,
    kRuleValue9 = 9,
    kValueAReversed = 11,
    kValueBReversed = 12,
};

// A zero-filled array of n points from the program's allocator, holding
// points; null when the allocator has no room.
template <class P>
OwnedPoints<P> copiedPoints(const std::vector<P>& points) {
    const std::size_t n = points.size();
    // An empty list gives null without allocating, so callers must look at the list itself to tell
    // this from a failed allocation.
    if (n == 0) return OwnedPoints<P>();
    void* memory = os::Memory::allocate(n * sizeof(P), true);
    if (memory == nullptr) return OwnedPoints<P>();
    std::memset(memory, 0, n * sizeof(P));
    P* array = static_cast<P*>(memory);
    // The memory holds no objects yet, so the points are constructed in place instead of being
    // assigned.
    std::uninitialized_copy(points.begin(), points.end(), array);
    return OwnedPoints<P>(array);
}

// Whether the graph's edge details can carry conditional records: the class
// entries of the newer graph versions, the via tables of the older ones.
bool carriesConditionalRecords(const RoadGraphHeader& h) {
    return h.version >= 29 ? h.hasClassEntries : h.hasViaTables;
}

// The points of a found object, in one part.
class ObjectGeometry final : public ObjectPoints {
public:
    // Takes the points over; the caller's vector is left empty.
    explicit ObjectGeometry(std::vector<os::Point>&& points) : points_(std::move(points)) {}

    std::uint32_t pointCount() const override { return static_cast<std::uint32_t>(points_.size()); }
    // Copies as many points as fit; partSizes (when given) becomes the one
    // number copied.
    std::uint32_t copyPoints(os::Point* destination, std::uint32_t maximum,
                             std::vector<std::uint16_t>* partSizes) const override;
    os::Point& pointAt(os::Point& out, std::uint32_t index) const override;

private:
    std::vector<os::Point> points_;
};

// What a found object holds of its geometry: the handle owns it.
class ObjectGeometryHandle final : public ObjectHandle {
public:
    explicit ObjectGeometryHandle(std::unique_ptr<ObjectGeometry> geometry)
        : geometry_(std::move(geometry)) {}

    // The handle keeps ownership; the pointer is valid only while the handle lives.
    ObjectPoints* pointData() const override { return geometry_.get(); }

private:
    std::unique_ptr<ObjectGeometry> geometry_;
};

std::uint32_t ObjectGeometry::copyPoints(os::Point* destination, std::uint32_t maximum,
                                         std::vector<std::uint16_t>* partSizes) const {
    // A null destination counts as room for nothing, so the copy below never touches it and the
    // result is 0.
    const std::uint32_t n = destination == nullptr ? 0 : std::min(maximum, pointCount());
    std::copy_n(points_.begin(), n, destination);
    if (partSizes != nullptr) partSizes->assign(1, static_cast<std::uint16_t>(n));
    return n;
}

// An index past the end gives (0, 0), which looks like a real point at the origin; compare with
// pointCount() where the difference matters.
os::Point& ObjectGeometry::pointAt(os::Point& out, std::uint32_t index) const {
    out = index < points_.size() ? points_[index] : os::Point{0, 0};
    return out;
}

}  // namespace

// Fills only the parts whose bits are set in what and leaves the other fields as the caller had
// them. Unknown ids and composite edges not asked for are refused before out is written, but a
// failed polyline allocation returns false with earlier parts already filled.
bool RoutingVectorMap::edgeAttributes(std::uint32_t e, RoadPoint& out, std::uint32_t what,
                                      const app::RouteOptions* params) {
    if (!roadSection_ || !directedView_ || e >= directedView_->edgeCount()) return false;
    // Must come before the edge is read: the record's flags and cost are evaluated under the
    // request in force.
    roadSection_->apply(params);

    EdgeRecord edge;
    directedView_->readEdge(e, edge);
    if (edge.isOlderComposite() && (what & RoadPoint::kOlderComposite) == 0) return false;
    if (edge.isNewerComposite() && (what & RoadPoint::kNewerComposite) == 0) return false;

    const std::uint32_t w = edge.classWords[0];
    if ((what & RoadPoint::kSummary) != 0) {
        out.roadCategory = static_cast<std::uint16_t>((w >> kCategoryShift) & kCategoryMask);
        DrawFlags::assign(out.drawFlags, w);
        out.startNode = directedView_->edgeStartNode(edge);
        out.endNode = edge.nodeB;
        out.cost = static_cast<std::uint32_t>(edge.cost);
        out.length = edge.length();
        // The index joins the low three bits with bits 28-29 as the higher digit: values 2 and 1
        // give 2 + 8 * 1 = 10. It stays within 0 to 31.
        out.classSpeed =
            static_cast<std::uint8_t>(defaultRoutingProfile().speeds[(w & 7u) + 8 * ((w >> 28) & 3u)]);
    }
    // The directed view has already turned the record, so the forward flag speaks of the way this
    // id is driven. An edge open only against its stored direction is closed under its even id and
    // passable under its odd one.
    const bool passable = (edge.flags & EdgeRecord::kForward) != 0;
    if ((what & (RoadPoint::kSummary | RoadPoint::kPolyline | RoadPoint::kPolyline3D)) != 0)
        out.passability = passable ? RoadPoint::kPassable : RoadPoint::kClosed;

    if ((what & RoadPoint::kPolyline3D) != 0) {
        std::vector<os::Point3> points;
        directedView_->edgePolyline3D(edge, points);
        out.polyline3D = copiedPoints(points);
        // Null is a failure only when there were points to copy; an edge without points succeeds
        // with a null array and a count of 0.
        if (!points.empty() && !out.polyline3D) return false;
        out.pointCount = static_cast<std::uint32_t>(points.size());
    }
    // Both polylines share pointCount, and this one writes it last when both are asked for.
    if ((what & RoadPoint::kPolyline) != 0) {
        std::vector<os::Point> points;
        directedView_->edgePolyline(edge, points);
        out.polyline = copiedPoints(points);
        if (!points.empty() && !out.polyline) return false;
        out.pointCount = static_cast<std::uint32_t>(points.size());
    }

    // kValueA is also among the conditional parts below: the edge's own attribute is stored here
    // first, and a matching record may then replace it.
    constexpr std::uint32_t kInformation =
        RoadPoint::kNames | RoadPoint::kText | RoadPoint::kValueA | RoadPoint::kValueC;
    if ((what & kInformation) != 0) {
        EdgeInfo info;
        directedView_->edgeInfo(edge, info);
        if ((what & RoadPoint::kNames) != 0) {
            // The edge's own names, not those of an earlier load.
            out.names.clear();
            localizedNames(info.nameA, out.names);
        }
        if ((what & RoadPoint::kText) != 0) out.text = info.nameAText;
        if ((what & RoadPoint::kValueA) != 0) out.valueA = info.attribute;
        // Bits 2-5 of the packed word: a value of 9 is stored there as 36, and 36 >> 2 gives 9
        // again.
        if ((what & RoadPoint::kValueC) != 0)
            out.valueC = static_cast<std::uint8_t>((info.packed >> 2) & 15u);
    }

    if ((what & RoadPoint::kBlockReason) != 0) {
        if (passable) {
            out.blockReason = RoadPoint::kNotBlocked;
        } else {
            // Closed by the request, or by the graph itself?
            ScopedRawMode raw(*roadSection_);
            EdgeRecord stored;
            // Read again in raw mode, so the flags are the graph's own and not the request's. If
            // the edge is open here, the request closed it. The guard ends with this block, and
            // the section evaluates requests again.
            directedView_->readEdge(e, stored);
            out.blockReason = (stored.flags & EdgeRecord::kForward) != 0 ? RoadPoint::kClosedByProfile
                                                                         : RoadPoint::kClosedInGraph;
        }
    }

    constexpr std::uint32_t kConditional =
        RoadPoint::kValueA | RoadPoint::kRuleValuesA | RoadPoint::kRuleValuesB;
    const RoadGraphHeader& h = roadSection_->data().header();
    if ((what & kConditional) != 0 && carriesConditionalRecords(h)) {
        bool storedAgainst = false;
        const std::uint64_t offset = roadSection_->edgeGeometryOffsetAndDirection(e >> 1, storedAgainst);
        EdgeDetails details;
        roadSection_->readEdgeDetails(offset, details, 4);
        // The id's direction bit and the storage direction cancel out. For an edge stored against
        // its direction, id 2 gives false != true, so it is reversed, while id 3 gives true !=
        // true and is not.
        const bool reversed = ((e & 1u) != 0) != storedAgainst;
        // Set before the records are walked, so that a matching record can still override it.
        if (h.storedBits85[0] && reversed) out.valueA = details.secondAttribute;
        std::uint32_t requestMask = 0;
        roadSection_->defaultValue(&requestMask);
        // Records apply in list order and a later match overwrites an earlier one. On a reversed
        // edge, kind 8 with 41, kind 12 with 52 and a timed kind 8 with 88 end at 88 while the
        // time matches, and at 52 otherwise.
        for (const ClassEntry& rule : details.classEntries) {
            // A record counts only if it shares at least one bit with the mask of the request in
            // force.
            if ((rule.value & requestMask) == 0) continue;
            // A record tied to a condition group needs a time to test. With null parameters it is
            // skipped, even though an earlier request is still applied to the section.
            if (rule.extra != 0 &&
                (params == nullptr || !roadSection_->conditionGroupMatches(rule.extra, params->time)))
                continue;
            switch (rule.kind) {
            case kValueA:
                out.valueA = static_cast<std::uint8_t>(rule.b);
                break;
            case kValueB:
                out.valueB = static_cast<std::uint8_t>(rule.b);
                break;
            case kRuleValue6:
                out.ruleValue6 = static_cast<std::uint16_t>(rule.b);
                break;
            case kRuleValue9:
                out.ruleValue9 = rule.b;
                break;
            // The reversed kinds refine the plain ones: after a plain 40, a reversed 51 gives 51
            // against the stored direction and leaves 40 along it. They take effect only if they
            // follow the plain record, which would otherwise overwrite them.
            case kValueAReversed:
                if (reversed) out.valueA = static_cast<std::uint8_t>(rule.b);
                break;
            case kValueBReversed:
                if (reversed) out.valueB = static_cast<std::uint8_t>(rule.b);
                break;
            default:
                break;
            }
        }
    }
    return true;
}

bool RoutingVectorMap::loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                                        std::int32_t) {
    if (data == nullptr) return false;
    // A negative id turns into a huge unsigned one and fails the range check in edgeAttributes.
    return edgeAttributes(static_cast<std::uint32_t>(localId), *data, parts, nullptr);
}

// Fills out for a known node and returns how many entries were written. Edges beyond capacity are
// dropped without a sign, and an unknown node returns 0 with out untouched.
std::uint32_t RoutingVectorMap::readNodeWithEdges(std::uint32_t node, RoutingNode& out, RouteEdgeEntry* edges,
                                                  std::uint32_t capacity, const app::RouteOptions* params) {
    if (!roadSection_ || !directedView_ || node >= roadSection_->nodeCount()) return 0;
    NodeRecord record;
    directedView_->readNode(node, record);
    os::Point3 point;
    roadSection_->nodePoint(node, point);
    out.border = record.isBorder() ? 1 : 0;
    out.reserved = 0;
    out.point = point.xy();
    // Leaves before a query context is made, so asking for the node alone does not disturb the
    // spatial index.
    if (edges == nullptr) return 0;

    const app::RouteOptions defaults;
    // Vehicle class 7 swaps the whole request for the defaults, its time and options included.
    const app::RouteOptions& request = (params == nullptr || params->vehicleClass == 7) ? defaults : *params;
    // Has to live until the edges are read: it sets the spatial index's cost model when made and
    // takes it back when released.
    const RoutingQueryContextRef context(
        RoutingQueryContext::create(roadSection_.get(), spatialIndex_.get(), &request, nullptr));
    if (params == nullptr) {
        // The shortest route for the default vehicle, with nothing of a
        // vehicle's measures or permits to test.
        app::RouteOptions shortest;
        shortest.optimization = 1;
        // Applied after the context, which was made with the default request, so that these
        // settings are the ones the edges are costed by. A slow road of length 90 then costs 90,
        // where the default request gives 864.
        roadSection_->apply(&shortest);
    }

    std::vector<EdgeRecord> leaving;
    directedView_->outgoingEdges(record, leaving);
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(leaving.size(), capacity));
    for (std::uint32_t i = 0; i < n; ++i) {
        const EdgeRecord& edge = leaving[i];
        RouteEdgeEntry& entry = edges[i];
        entry.edge = edge.edgeId;
        entry.node = node;
        entry.endNode = edge.nodeB;
        // The entry's old content is read here, so the caller must have initialised the array. An
        // entry holding 0x80000000 and an edge cost of 90 give 0x8000005A.
        entry.cost = (entry.cost & 0x80000000u) | (static_cast<std::uint32_t>(edge.cost) & 0x7FFFFFFFu);
        // The mask 0x1FE keeps bits 1-8, so an old value of 0x7FE loses bits 9 and 10. The edge's
        // low 21 flag bits, moved up by 11, fill the word exactly; its higher flags are dropped.
        entry.flags = 1u | (entry.flags & 0x1FEu) | ((edge.flags & 0x1FFFFFu) << 11);
        DrawFlags::assign(entry.drawFlags, edge.classWords[0]);
        entry.edgeAgain = edge.edgeId;
    }
    return n;
}

// An unknown node gives (0, 0) with no other sign, so callers that must detect damage check the id
// themselves.
void RoutingVectorMap::nodePosition(std::uint32_t node, os::Point& out) {
    if (!roadSection_ || node >= roadSection_->nodeCount()) {
        out = os::Point{0, 0};
        return;
    }
    os::Point3 point;
    roadSection_->nodePoint(node, point);
    out = point.xy();
}

// A restart of -1 refills the list; other values carry on with it. Nodes are taken from the back,
// so a list of 0 and 3 filled as 3, 0 yields 0 first. At the end it returns -1 and leaves out
// unchanged.
std::int32_t RoutingVectorMap::nextPendingNode(std::int32_t restart, os::Point& out) {
    if (!roadSection_) return -1;
    if (restart == -1) roadSection_->borderNodes(pendingNodes_);
    if (pendingNodes_.empty()) return -1;
    // Taken off first: a node the graph cannot place must not come back on
    // every later call.
    const std::uint32_t node = pendingNodes_.back();
    pendingNodes_.pop_back();
    os::Point3 point;
    roadSection_->nodePoint(node, point);
    out = point.xy();
    return static_cast<std::int32_t>(node);
}

// Draws on the same list as nextPendingNode, so a node handed out by one is not seen by the other.
std::int32_t RoutingVectorMap::nextGraphElement(std::int32_t element, std::int32_t&) {
    os::Point unused;
    return nextPendingNode(element, unused);
}

std::uint8_t RoutingVectorMap::edgeDirectionValue(std::uint32_t e) {
    // This count is of stored edges, not directed ids, so the direction bit is shifted off before
    // comparing.
    if (!roadSection_ || (e >> 1) >= roadSection_->edgeCount()) return 0;
    EdgeRecord edge;
    roadSection_->readEdge(e >> 1, edge);
    EdgeInfo info;
    roadSection_->edgeInfo(edge, info);
    // Two five-bit fields, one for each direction: bits 6-10 for even ids and 11-15 for odd ones.
    // Values 3 and 17 are packed as 192 + 34816 = 35008, from which id 0 reads 3 and id 1 reads
    // 17.
    return static_cast<std::uint8_t>((info.packed >> ((e & 1u) != 0 ? 11 : 6)) & 31u);
}

std::unique_ptr<ConditionIterator> RoutingVectorMap::createConditionIterator() {
    // Condition records are offered only when the graph header also announces conditions;
    // otherwise the caller gets null.
    if (!graph_ || !roadSection_ || !graph_->data().header().hasConditions) return nullptr;
    return std::make_unique<ConditionIterator>(roadSection_->conditionRecords());
}

void RoutingVectorMap::getStreetNames(std::uint32_t detailsOffset, std::vector<os::LocalizedNames>& names) {
    // Offset 0 stands for no details. Names are appended, so entries already in the list stay.
    if (detailsOffset == 0 || !roadSection_) return;
    EdgeDetails details;
    roadSection_->readEdgeDetails(detailsOffset, details, 3);
    for (const std::uint32_t textId : details.extra) {
        names.emplace_back();
        localizedNames(static_cast<std::int32_t>(textId), names.back());
    }
}

// Reads count edge ids of the given width and joins their polylines end to end, turning pieces
// round where needed. The chain stops at the first piece that cannot be read or does not connect,
// and what was joined up to there is kept.
void RoutingVectorMap::readRoadChain(std::uint32_t count, std::uint32_t bits, os::BitReader& reader,
                                     std::vector<os::Point>& out) {
    // Multiplied in 64 bits, since a damaged count could wrap in 32 and pass the test.
    if (bits > 32 || std::uint64_t{count} * bits > bitsLeft(reader)) throwMapFormat();
    // Ids of no bits cost the file nothing, so their count says nothing of
    // the data; a chain of more pieces than the graph has edges goes over
    // one again, and is not followed further.
    const std::uint32_t edges = roadSection_ ? roadSection_->edgeCount() : 0;
    // Built apart from out, so that the end comparisons never see points the caller already had.
    std::vector<os::Point> chain;
    std::uint32_t read = 0;
    std::uint32_t pieces = 0;
    while (read < count && pieces < edges) {
        const std::uint32_t id = reader.read(bits);
        // Counted before any exit from the loop, so that the skip afterwards passes exactly the
        // unread ids and leaves the reader behind the last one.
        ++read;
        RoadPoint piece;
        // Ids name stored edges, so doubling gives the stored direction; an id whose double does
        // not fit 32 bits would wrap onto another edge. Composite edges are not asked for and
        // therefore end the chain as well.
        if (std::uint64_t{id} * 2 > 0xFFFFFFFFu ||
            !edgeAttributes(id * 2, piece, RoadPoint::kPolyline, nullptr) || piece.pointCount == 0)
            break;
        const os::Point* first = piece.polyline.get();
        const os::Point* last = first + piece.pointCount;
        if (pieces == 0) {
            chain.assign(first, last);
            ++pieces;
            continue;
        }
        const os::Point& head = *first;
        const os::Point& tail = *(last - 1);
        // The first piece may have been read against the way the road goes.
        if (pieces == 1 && (head == chain.front() || tail == chain.front()) &&
            !(head == chain.back() || tail == chain.back())) {
            // Only the second piece can show which way the first one goes. With edge 1 from node 1
            // to 2, then edge 0 from node 0 to 1, the new piece touches the chain's front, so the
            // chain is turned to end at node 1. A piece touching both ends leaves it as it is.
            std::reverse(chain.begin(), chain.end());
        }
        if (head == chain.back()) {
            // Starts at the second point, because the first is already the chain's end.
            chain.insert(chain.end(), first + 1, last);
        } else if (tail == chain.back()) {
            // A reverse iterator yields the point before the one it is made from, so this begins
            // at the last but one point and leaves out the shared tail.
            chain.insert(chain.end(), std::make_reverse_iterator(last - 1),
                         std::make_reverse_iterator(first));
        } else {
            break;
        }
        ++pieces;
    }
    // The ids after the chain's end are passed over all the same.
    gb::skip(reader, std::uint64_t{count - read} * bits);
    out.insert(out.end(), chain.begin(), chain.end());
}

void RoutingVectorMap::readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                                        std::vector<os::Point>& out) {
    readRoadChain(count, width, reader, out);
}

// A first key of 0 means there is no object: 0 is returned and found stays unresolved. Otherwise
// the info is always set, and the points are read only when asked for.
std::int32_t RoutingVectorMap::completeFoundObject(FoundObject& found, os::InputStream* objects) {
    if (found.objectKey[0] == 0) return 0;
    ObjectInfo info;
    info.objectRef[2] = found.objectKey[0];
    info.objectRef[3] = found.objectKey[1];
    FoundObject::setInfo(found, info);
    if ((found.partsMask() & FoundObject::kWantNamedPoints) != 0) {
        // The first key is a bit offset within whichever stream is used, so a caller passing its
        // own stream must have a key that counts from that stream's start.
        os::InputStream* stream = objects != nullptr ? objects : this->stream();
        std::vector<os::Point> points;
        if (stream != nullptr) readObjectPolyline(*stream, found, points);
        // Made even without a stream or points, so a request for points that succeeds always gets
        // a handle, possibly with an empty list. If the reader throws, no handle is set.
        auto geometry = std::make_unique<ObjectGeometry>(std::move(points));
        FoundObject::setHandle(found, new ObjectGeometryHandle(std::move(geometry)));
    }
    return 1;
}

namespace {

// Offsets count bits from the start of the stream, so an object need not begin on a byte boundary.
os::BitReader objectReader(os::InputStream& objects, std::uint32_t bitOffset) {
    return gb::readerAt(objects, 0, bitOffset);
}

}  // namespace

// The layout is a point count followed by x and y pairs, each measured from the corner of the
// map's bounds.
void RoutingVectorMap::readObjectPolyline(os::InputStream& objects, const FoundObject& found,
                                          std::vector<os::Point>& out) {
    // The width of the count is in the low four bits: a word ending in 0xF3 gives 3, so an object
    // has at most 7 points.
    const std::uint32_t countBits = headerWord(96) & 15u;
    const std::uint32_t coordinateBits = header().coordinateBits();
    // Without this test the subtraction below would wrap and give a meaningless shift.
    if (coordinateBits > 31) throwDamaged(u"object coordinates wider than a map coordinate");
    const std::uint32_t shift = 31 - coordinateBits;
    os::BitReader bits = objectReader(objects, found.objectKey[0]);
    const std::uint32_t count = gb::take(bits, countBits);
    // Checked before the reservation, so that a damaged count cannot ask for memory or reads the
    // data does not back.
    if (std::uint64_t{count} * 2 * coordinateBits > bitsLeft(bits))
        throwDamaged(u"object points past the end");
    const os::Rect& corner = bounds();
    out.reserve(out.size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t x = bits.read(coordinateBits);
        const std::uint32_t y = bits.read(coordinateBits);
        // Scales up to map units, then adds the corner: with 24 bits the shift is 7, so a stored
        // 10 becomes 1280, and a corner of -1000 makes it 280. The sum is unsigned so that a
        // negative corner wraps correctly.
        out.push_back(
            os::Point{static_cast<std::int32_t>((x << shift) + static_cast<std::uint32_t>(corner.x0)),
                      static_cast<std::int32_t>((y << shift) + static_cast<std::uint32_t>(corner.y0))});
    }
}

// In this layout the points are graph nodes instead of coordinates, so the chain needs the road
// graph; without one, only the object's own position is given.
void RoutingVectorMapTmc::readObjectPolyline(os::InputStream& objects, const FoundObject& found,
                                             std::vector<os::Point>& out) {
    // A position of (0, 0) stands for none and is left out; otherwise it leads the chain.
    if (!(found.position == os::Point{0, 0})) out.push_back(found.position);
    RoadGraphData* data = graph();
    if (data == nullptr) return;
    const std::uint32_t nodeBits = data->header().nodeIdBits;
    os::BitReader bits = objectReader(objects, found.objectKey[0]);
    // Each node id is followed by a continuation bit; the stream's end
    // bounds the chain.
    for (;;) {
        const std::uint32_t node = gb::take(bits, nodeBits);
        // Tested here because nodePosition would quietly turn an unknown node into (0, 0).
        if (node >= data->header().nodeCount) throwMapFormat();
        os::Point point;
        nodePosition(node, point);
        out.push_back(point);
        // A clear bit ends the chain: nodes 2, 4, 0 are stored as 2, 1, 4, 1, 0, 0, so at least
        // one node is always read.
        if (!gb::takeBit(bits)) break;
    }
}

}  // namespace map
