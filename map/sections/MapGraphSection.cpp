/*
 * Answers queries on a road graph: nodes, edges, shapes, junctions, turn costs, linked edges,
 * lanes and texts. Decoding of node and edge records is left to reader_, which the constructor
 * creates for this section, while the remaining tables are read here as packed bits from streams_
 * at positions given by the header in data_. Shapes build on both: polyline joins node points and
 * shape points, and spreadHeights then lays heights over the result. Ranges and counts that come
 * from the map are checked before several of the tables are read, and a bad one ends in
 * throwMapFormat.
 */
#include "map/sections/MapGraphSection.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "base/datetime/DateTime.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/GraphRecordBits.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/GraphSectionUtilities.h"
#include "map/sections/RoutePartWalker.h"

namespace map {
namespace {

// Asking text() for this language succeeds at once and leaves the output string as it was.
constexpr std::uint16_t kTextNoLanguage = 0xFFFF;
// The second choice in localText, after the context's current language and before the map's own.
constexpr std::uint16_t kTextUsEnglish = 1033;
// Node heights are stored in units of 1/512 of what polylines carry.
constexpr std::int32_t kNodeHeightScale = 512;

// Brings a coordinate stored in coordinateBits bits up to a common 31 bit scale. With 24 bits the
// shift is 7, so 3 becomes 384 and -3 becomes -384.
std::int32_t scaledBound(std::int32_t value, std::uint32_t coordinateBits) {
    // More than 31 coordinate bits cannot be scaled up: no bounds.
    if (coordinateBits > 31) return 0;
    // Shifting the unsigned form keeps the bits of a negative value well defined; the cast back
    // restores the sign.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << (31 - coordinateBits));
}

// The second parameter only selects the overload by point type, so polyline can pass a null
// pointer; it is never read.
os::Point3 nodePointAs(const os::Point3& p, os::Point3*) { return p; }
os::Point nodePointAs(const os::Point3& p, os::Point*) { return p.xy(); }

}  // namespace

// The reader is created in the body, when the three members it may reach through *this are already
// set. Parts of a derived section do not exist yet at that moment, so creation must not depend on
// them.
MapGraphSection::MapGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context)
    : data_(data), streams_(streams), context_(context) {
    reader_ = GraphRecordReaderBase::create(*this);
}

MapGraphSection::~MapGraphSection() = default;

// This class has no raw mode: the request is ignored and isRawMode stays false.
void MapGraphSection::setRawMode(bool) {}
bool MapGraphSection::isRawMode() const { return false; }
std::uint32_t MapGraphSection::nodeCount() const { return data_.header().nodeCount; }
std::uint32_t MapGraphSection::edgeCount() const { return data_.header().edgeCount; }

NodeRecord& MapGraphSection::readNode(std::uint32_t node, NodeRecord& out) {
    return reader_->readNode(node, out);
}

EdgeRecord& MapGraphSection::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) {
    return reader_->readEdge(edge, out, hint);
}

std::uint64_t MapGraphSection::readEdgeDetails(std::uint64_t position, EdgeDetails& out,
                                               std::uint32_t partMask) {
    return reader_->readEdgeDetails(position, out, partMask);
}

// All four values are scaled by the same shift, so they stay comparable. With more than 31
// coordinate bits the rectangle is all zero, which means no bounds rather than a point at the
// origin.
void MapGraphSection::bounds(os::Rect& out) const {
    const RoadGraphHeader& h = data_.header();
    out.x0 = scaledBound(h.minimum[0], h.coordinateBits);
    out.y0 = scaledBound(h.minimum[1], h.coordinateBits);
    out.x1 = scaledBound(h.maximum[0], h.coordinateBits);
    out.y1 = scaledBound(h.maximum[1], h.coordinateBits);
}

// The edges leaving a node have consecutive ids, so the node's range is walked directly without a
// table. Records are appended, and the result is the size of out, including whatever the caller
// already had in it.
std::uint32_t MapGraphSection::outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) {
    // A range that reaches past the last edge is cut short here, whereas adjacency rejects one.
    const std::uint32_t end = std::min(node.outgoingEnd, edgeCount());
    for (std::uint32_t id = node.firstOutgoing; id < end; ++id) {
        EdgeRecord record;
        out.push_back(readEdge(id, record, nullptr));
    }
    return static_cast<std::uint32_t>(out.size());
}

std::uint32_t MapGraphSection::readEdgeRange(std::uint32_t first, std::uint32_t end,
                                             std::vector<EdgeSummary>& out) {
    return reader_->edgeSummaries(first, end, out);
}

// Edges arriving at a node are scattered over the graph, so their ids come from the adjacency
// table first and each record is read after that. Like outgoingEdges it appends and returns the
// whole size of out.
std::uint32_t MapGraphSection::incomingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) {
    // A search asks this of every node it settles: the ids' buffer is kept
    // for the thread's next call instead of being allocated each time.  A
    // call nested in readEdge finds the spare taken and uses its own.
    thread_local std::vector<std::uint32_t> spare;
    // The moved buffer still holds the ids of an earlier call; adjacency clears or overwrites
    // them.
    std::vector<std::uint32_t> ids = std::move(spare);
    adjacency(node.firstIncoming, node.incomingEnd, ids);
    for (std::uint32_t id : ids) {
        EdgeRecord record;
        out.push_back(readEdge(id, record, nullptr));
    }
    // Reached only when nothing threw. After an exception the spare stays empty and the next call
    // allocates afresh.
    spare = std::move(ids);
    return static_cast<std::uint32_t>(out.size());
}

// Replaces out with the edge ids in entries first to end - 1 of the table. Entries are edgeIdBits
// wide with no padding: at 20 bits, entry 5 starts at bit 100.
std::uint32_t MapGraphSection::adjacency(std::uint32_t first, std::uint32_t end,
                                         std::vector<std::uint32_t>& out) {
    const RoadGraphHeader& h = data_.header();
    // The table holds one entry per edge; a range beyond it is damage of
    // the node record that gave it.
    if (first > end || end > h.edgeCount) throwMapFormat();
    // An empty range is answered before the stream is touched, so a node without incoming edges
    // needs no table data.
    if (first == end) {
        out.clear();
        return 0;
    }
    os::BitReader bits = graphbits::readerAt(streams_.stream(GraphStreamSet::Adjacency), h.adjacencyTable,
                                             std::uint64_t{first} * h.edgeIdBits);
    // The edge count is the file's word too: the entries must be there
    // before the vector grows for them.
    if (std::uint64_t{end - first} * h.edgeIdBits > bitsLeft(bits)) throwMapFormat();
    out.resize(end - first);
    for (std::uint32_t& id : out) id = graphbits::take(bits, h.edgeIdBits);
    return static_cast<std::uint32_t>(out.size());
}

bool MapGraphSection::splitCompositeEdge(const EdgeReference& edge, EdgeReference& first,
                                         EdgeReference& second) {
    return reader_->splitCompositeEdge(edge, first, second);
}

// Builds the points of an edge from its start node to nodeB, replacing out. A simple edge gives
// its two node points with the stored shape points between them. A newer composite without a
// detail position gives no points, and an older one is put together from its simple parts.
template <class P>
std::uint32_t MapGraphSection::polyline(const EdgeRecord& edge, std::vector<P>& out) {
    out.clear();
    if (edge.detailPosition == 0 && edge.isNewerComposite()) return 0;
    if (edge.detailPosition == 0 && edge.isOlderComposite()) {
        // The whole edge as a chain of one, travelled the stored way (direction 1), for the walker
        // to break down.
        const std::vector<EdgeReference> whole{{1, edge.edgeId}};
        RoutePartWalker walker(*this);
        std::vector<P> part;
        EdgeRecord record;
        for (walker.start(whole); !walker.empty(); walker.advance()) {
            const EdgeReference& simple = walker.next(true);
            const EdgeRecord& simpleRecord = readEdge(simple.edge, record, nullptr);
            if constexpr (std::is_same_v<P, os::Point3>)
                edgePolyline3D(simpleRecord, part);
            else
                edgePolyline(simpleRecord, part);
            // A part is always built the stored way, so one travelled against it (direction 0) has
            // to be turned before it is joined on. Each part keeps both of its end points; none is
            // dropped where two parts meet.
            if (simple.direction == 0) std::reverse(part.begin(), part.end());
            out.insert(out.end(), part.begin(), part.end());
        }
        return static_cast<std::uint32_t>(out.size());
    }
    os::Point3 start;
    os::Point3 end;
    nodePoint(edgeStartNode(edge), start);
    nodePoint(edge.nodeB, end);
    // The shape of a reversed edge is stored from nodeB's side, and decoding starts from the point
    // passed to the reader. The ends are therefore swapped for building and the list is turned at
    // the end: E, p, q, S becomes S, q, p, E.
    const os::Point3& first = edge.isReversed() ? end : start;
    const os::Point3& last = edge.isReversed() ? start : end;
    out.push_back(nodePointAs(first, static_cast<P*>(nullptr)));
    if constexpr (std::is_same_v<P, os::Point3>)
        reader_->edgeShape3D(edge, out, first.xy());
    else
        reader_->edgeShape(edge, out, first.xy());
    out.push_back(nodePointAs(last, static_cast<P*>(nullptr)));
    // Must come after both end points are in, so that they change places along with the shape
    // points.
    if (edge.isReversed()) std::reverse(out.begin(), out.end());
    return static_cast<std::uint32_t>(out.size());
}

// The heights polyline leaves in the points are provisional: spreadHeights overwrites z in every
// one of them.
std::uint32_t MapGraphSection::edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) {
    polyline(edge, out);
    spreadHeights(edge, out);
    return static_cast<std::uint32_t>(out.size());
}

// Gives each point a height derived from the edge's two end nodes alone. It relies on out running
// from the start node to nodeB, as polyline leaves it.
void MapGraphSection::spreadHeights(const EdgeRecord& edge, std::vector<os::Point3>& out) {
    const std::size_t n = out.size();
    if (n == 0) return;
    os::Point3 a;
    os::Point3 b;
    nodePoint(edgeStartNode(edge), a);
    nodePoint(edge.nodeB, b);
    // Heights far beyond any terrain wrap rather than overflow.
    const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.z) * kNodeHeightScale);
    const auto second = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.z) * kNodeHeightScale);
    // With equal ends or no inner points there is nothing to interpolate. This also keeps n - 1
    // from being zero in the division below; a differing far end is still set by the last
    // statement.
    if (first == second || n < 3) {
        for (os::Point3& p : out) p.z = first;
    } else if (edge.isOlderComposite()) {
        // Wrapped heights may lie more than 2^31 apart.
        const std::int64_t rise = std::int64_t{second} - first;
        for (std::size_t i = 0; i < n; ++i)
            out[i].z = static_cast<std::int32_t>(first + rise * static_cast<std::int64_t>(i) /
                                                             static_cast<std::int64_t>(n - 1));
    } else {
        // A simple edge rises with the distance travelled, not with the point's index as a
        // composite does. The ends are sorted here because the road may fall, and the clamp needs
        // its lower limit first.
        const std::int32_t low = std::min(first, second);
        const std::int32_t high = std::max(first, second);
        const std::int64_t rise = std::int64_t{second} - first;
        const auto length = static_cast<std::int32_t>(edge.length());
        float along = 0;
        out[0].z = first;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // Distances add up from point to point, so the points must be visited in order. Only x
            // and y count; the z of the points is being rewritten meanwhile.
            along += os::geo::distance(out[i - 1].xy(), out[i].xy());
            // Beyond the edge's length the height is the far end's.
            const float capped = std::min(along, static_cast<float>(length));
            // The distance is cut to a whole number before scaling. With a length of 200, a rise
            // of 1000 and 50.7 travelled, the height is first + 1000 * 50 / 200, that is first +
            // 250. A zero length would divide by zero, so such an edge keeps the start's height.
            const std::int64_t z =
                length == 0 ? first : first + rise * static_cast<std::int64_t>(capped) / length;
            // The clamp keeps inner points between the two end heights, which also makes the cast
            // back to 32 bits lossless.
            out[i].z = static_cast<std::int32_t>(std::clamp<std::int64_t>(z, low, high));
        }
    }
    // Set directly in every case, so the last point has exactly the node's height whatever
    // rounding did before it.
    out[n - 1].z = second;
}

std::uint32_t MapGraphSection::edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) {
    return polyline(edge, out);
}

void MapGraphSection::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) { reader_->edgeInfo(edge, out); }

// Appends the parts of all the edges in travel order; the result is the size of out, not the
// number added.
std::uint32_t MapGraphSection::expandCompositeEdges(const std::vector<EdgeReference>& edges,
                                                    std::vector<EdgeReference>& out) {
    RoutePartWalker walker(*this);
    for (walker.start(edges); !walker.empty(); walker.advance()) out.push_back(walker.next(true));
    return static_cast<std::uint32_t>(out.size());
}

// Joins the shapes of a chain in travel order and appends them to out. edgePolyline replaces part
// on each round, so one buffer serves all items. An edge for which polyline gives no points adds
// nothing.
std::uint32_t MapGraphSection::chainPolyline(const std::vector<EdgeReference>& chain,
                                             std::vector<os::Point>& out) {
    EdgeRecord record;
    std::vector<os::Point> part;
    for (const EdgeReference& item : chain) {
        edgePolyline(readEdge(item.edge, record, nullptr), part);
        if (item.direction == 0) std::reverse(part.begin(), part.end());
        out.insert(out.end(), part.begin(), part.end());
    }
    return static_cast<std::uint32_t>(out.size());
}

// Replaces out with the node ids of the border list, packed nodeIdBits apiece. A map with no
// border nodes is answered without opening the stream.
std::uint32_t MapGraphSection::borderNodes(std::vector<std::uint32_t>& out) {
    const RoadGraphHeader& h = data_.header();
    if (h.borderNodeCount == 0) {
        out.clear();
        return 0;
    }
    os::BitReader bits = graphbits::readerAt(streams_.stream(GraphStreamSet::Nodes), h.borderNodeList, 0);
    // Checked before the vector grows: the count is the file's word.
    if (std::uint64_t{h.borderNodeCount} * h.nodeIdBits > bitsLeft(bits)) throwMapFormat();
    out.resize(h.borderNodeCount);
    for (std::uint32_t& id : out) id = graphbits::take(bits, h.nodeIdBits);
    return h.borderNodeCount;
}

// The value is what the reader's edgeCost gives for this direction and request mask.
std::int32_t MapGraphSection::edgeLayer(std::uint32_t edge, std::uint32_t direction,
                                        std::uint32_t requestMask) {
    return reader_->edgeCost(edge, direction, requestMask);
}

std::uint32_t MapGraphSection::edgeStartNode(const EdgeRecord& edge) { return reader_->edgeStartNode(edge); }

// Looks up what is known about passing from one edge to the next. True means out was filled,
// either from a forbidding turn table cell or from a junction record; false means neither was
// found. A map without junction records returns before out is reset, so the caller must not read
// out after false.
bool MapGraphSection::junctionInfo(const EdgeReference& from, const EdgeReference& to, JunctionInfo& out) {
    const RoadGraphHeader& h = data_.header();
    if (h.junctionCount == 0) return false;
    out.flag = 0;
    out.values = {0, 0};
    out.groups.clear();

    // From version 31 on, the turn table of the node between the edges is asked first.
    if (h.version >= 31) {
        EdgeRecord a;
        EdgeRecord b;
        readEdge(from.edge, a, nullptr);
        readEdge(to.edge, b, nullptr);
        NodeRecord node;
        // The node where the from edge arrives: its nodeB when travelled the stored way, otherwise
        // its nodeA.
        readNode(from.direction != 0 ? a.nodeB : a.nodeA, node);
        // Travelled the stored way, the from edge arrives at its end B and
        // the to edge leaves from its end A.
        const std::uint32_t fromSlot = a.slots[from.direction != 0 ? 1 : 0];
        const std::uint32_t toSlot = b.slots[to.direction != 0 ? 0 : 1];
        os::Point3 cost;
        turnCost(node.dictionaryValue, fromSlot, toSlot, cost);
        // A forbidden turn settles the question, so the records are not searched; values stay zero
        // and groups empty.
        if (cost.z == kForbidden) {
            out.flag = 1;
            return true;
        }
    }

    // Keys: from edge, from direction, to edge, to direction, then the
    // payload offset; sorted by the four in that order.
    const std::uint32_t edgeWidth = h.edgeOffsetWidth;
    const std::uint32_t extraWidth = h.junctionKeyExtraWidth;
    // The payload offset is taken into 32 bits, so a wider field cannot be read.
    if (extraWidth > 32) throwMapFormat();
    // Record size in bits, without padding: an edge width of 20 and an extra width of 24 give 24 +
    // 40 + 2 = 66.
    const std::uint64_t recordBits = std::uint64_t{extraWidth} + 2 * edgeWidth + 2;
    os::InputStream& stream = streams_.stream(GraphStreamSet::Junctions);
    // The start is tested before the subtraction, which would otherwise wrap round to a huge size.
    // Once this holds, every record the search can probe lies inside the stream.
    if (h.junctionKeys > stream.size() ||
        std::uint64_t{h.junctionCount} * recordBits > (stream.size() - h.junctionKeys) * 8)
        throwMapFormat();
    // Directions are reduced to 0 or 1 because the records hold a single bit for each.
    const std::uint64_t key[4] = {from.edge, from.direction != 0 ? 1u : 0u, to.edge,
                                  to.direction != 0 ? 1u : 0u};
    const std::uint32_t widths[4] = {edgeWidth, 1, edgeWidth, 1};
    std::uint32_t payloadOffset = 0;
    // <0: the key lies before record i, >0 after it, 0: found.
    const auto compare = [&](std::uint32_t i) {
        // Fields are compared in stored order and the first difference decides. Only a full match
        // reads on to the offset, so payloadOffset is set exactly when the result is 0.
        os::BitReader bits = graphbits::readerAt(stream, h.junctionKeys, i * recordBits);
        for (int f = 0; f < 4; ++f) {
            const std::uint64_t field = graphbits::take(bits, widths[f]);
            if (key[f] != field) return key[f] < field ? -1 : 1;
        }
        payloadOffset = graphbits::take(bits, extraWidth);
        return 0;
    };
    // junctionCount is at least 1 here, so high cannot wrap.
    std::uint32_t low = 0;
    std::uint32_t high = h.junctionCount - 1;
    // Both ends are probed first. From then on the key lies strictly between low and high, so the
    // search can stop when no record is left between them. With low 0 and high 5 the next probe is
    // 2; if the key lies after it, low becomes 2.
    int c = compare(low);
    if (c < 0) return false;
    if (c > 0) {
        c = compare(high);
        if (c > 0) return false;
        while (c != 0) {
            if (high - low < 2) return false;
            const std::uint32_t middle = low + (high - low) / 2;
            c = compare(middle);
            if (c < 0)
                high = middle;
            else if (c > 0)
                low = middle;
        }
    }
    readJunctionPayload(payloadOffset, out);
    return true;
}

// Decodes one payload, found at a bit offset from junctionPayloads. A leading bit tells whether
// the flag and two coded values follow; then come the groups, each with its texts and then its
// lanes. Every list puts a 1 bit before an entry and a 0 bit after the last. Groups are appended,
// so the caller clears out first.
void MapGraphSection::readJunctionPayload(std::uint32_t payloadOffset, JunctionInfo& out) {
    const RoadGraphHeader& h = data_.header();
    os::BitReader bits =
        graphbits::readerAt(streams_.stream(GraphStreamSet::Junctions), h.junctionPayloads, payloadOffset);
    const std::uint32_t idWidth = context_.textIdWidth();
    // A 0 bit stands for an entry without text. It still yields an empty string, so the entry
    // keeps its place in the list.
    const auto optionalText = [&]() {
        if (!graphbits::takeBit(bits)) return os::String();
        return localText(static_cast<std::int32_t>(graphbits::take(bits, idWidth)));
    };
    if (graphbits::takeBit(bits)) {
        out.flag = 1;
        out.values[0] = static_cast<std::uint8_t>(graphbits::decode(data_, RoadGraphData::Junction, bits));
        out.values[1] = static_cast<std::uint8_t>(graphbits::decode(data_, RoadGraphData::Junction, bits));
    }
    // Every entry takes at least one bit and takeBit stops at the end of
    // the stream, so the loops end on any data.
    while (graphbits::takeBit(bits)) {
        // The reference holds because groups does not grow again until this group is complete.
        SignpostGroup& group = out.groups.emplace_back();
        while (graphbits::takeBit(bits)) group.texts.push_back(optionalText());
        while (graphbits::takeBit(bits)) {
            LaneItem& lane = group.lanes.emplace_back();
            lane.text = optionalText();
            // Before version 30 lanes have fixed widths, and the distance is stored in thousands:
            // 12 reads as 12000. Later versions code each of the three fields with a table of its
            // own, so the order of the reads must match the layout.
            if (h.version < 30) {
                lane.kind = static_cast<std::uint16_t>(graphbits::take(bits, 3));
                lane.value = static_cast<std::uint16_t>(graphbits::take(bits, 16));
                lane.distance = graphbits::take(bits, 16) * 1000;
            } else {
                lane.kind = static_cast<std::uint16_t>(graphbits::decode(data_, RoadGraphData::Lane1, bits));
                lane.value = static_cast<std::uint16_t>(graphbits::decode(data_, RoadGraphData::Lane2, bits));
                lane.distance = graphbits::takeIndexCoded(bits, data_.indexTableC());
            }
        }
    }
}

// Finds the cost of turning from one slot of a node to another. Slots count from 1 and 0 means
// none; cells are stored row by row with the from slot as the row. With 3 columns, from slot 2 to
// slot 1 is cell 3. Whatever cannot be looked up leaves out all zero.
void MapGraphSection::turnCost(std::uint32_t turnTableKey, std::uint32_t fromSlot, std::uint32_t toSlot,
                               os::Point3& out) {
    out = os::Point3{};
    if (fromSlot == 0 || toSlot == 0) return;
    AttributeDictionary* dictionary = data_.attributeDictionary();
    if (dictionary == nullptr) return;
    TurnTable table;
    dictionary->turnTable(turnTableKey, table);
    // Slots the node's table does not have make no turn cost.
    if (fromSlot > table.rows || toSlot > table.columns) return;
    // x keeps the cell's extra above the code: the class entry group whose
    // rules the evaluating sections apply to the turn.
    const std::uint32_t cell = table.cells[(fromSlot - 1) * table.columns + (toSlot - 1)];
    // The low byte is a signed code and the whole cell goes to x: cell 0x0105 gives x 261 and the
    // cost of code 5. A low byte of 0xFF is code -1, which costs 0.
    out = os::Point3{static_cast<std::int32_t>(cell), 0, profileValue(static_cast<std::int8_t>(cell & 0xFF))};
}

// Reads all turns that share slot n. With byRow set, entry i is the turn from slot i to slot n;
// otherwise it is the turn from slot n to slot i. An n of 0 or beyond the table gives an empty
// list.
std::uint32_t MapGraphSection::turnCosts(std::uint32_t turnTableKey, std::uint32_t n, bool byRow,
                                         std::vector<os::Point3>& out) {
    out.clear();
    if (n == 0) return 0;
    AttributeDictionary* dictionary = data_.attributeDictionary();
    if (dictionary == nullptr) return 0;
    TurnTable table;
    dictionary->turnTable(turnTableKey, table);
    if (n > (byRow ? table.columns : table.rows)) return 0;
    const std::uint32_t count = byRow ? table.rows : table.columns;
    out.reserve(count + 1);
    // A zero entry stands in for slot 0, so that slot numbers index the list directly. The
    // returned size counts it: three slots give 4.
    out.push_back(os::Point3{});
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t cell =
            byRow ? table.cells[i * table.columns + (n - 1)] : table.cells[(n - 1) * table.columns + i];
        out.push_back(os::Point3{static_cast<std::int32_t>(cell), 0,
                                 profileValue(static_cast<std::int8_t>(cell & 0xFF))});
    }
    return static_cast<std::uint32_t>(out.size());
}

// Costs come from the first profile. A negative code or one past its list costs 0; the sign is
// tested before the code is used as an index.
std::int32_t MapGraphSection::profileValue(std::int8_t turnCode) {
    const RoutingProfiles* profiles = data_.profiles();
    if (profiles == nullptr || turnCode < 0 ||
        turnCode >= static_cast<std::int32_t>((*profiles)[0].turnCosts.size()))
        return 0;
    return (*profiles)[0].turnCosts[static_cast<std::size_t>(turnCode)];
}

std::uint32_t* MapGraphSection::defaultValue(std::uint32_t* out) {
    *out = 0;
    return out;
}

// Appends the edges linked to a directed edge, whose number is the edge id times two plus a
// direction bit. Links are stored once per edge, and the opposite direction gets them with their
// direction bits flipped. For 13 the entry is 6, and a stored link 40 comes out as 41. Unlike most
// queries here it returns the number added.
std::uint32_t MapGraphSection::linkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out) {
    const RoadGraphHeader& h = data_.header();
    if (h.nodeLinkDirectory == 0) return 0;
    const NodeLinkDirectory& links = data_.nodeLinks();
    const std::uint32_t width = links.width;
    const std::uint32_t entry = directedEdge / 2;
    if (width > 32 || links.indexPosition < 0 || links.listPosition < 0 || links.totalLinks < 0)
        throwMapFormat();
    os::InputStream& stream = streams_.stream(GraphStreamSet::Matrix);
    os::BitReader index = graphbits::readerAt(stream, static_cast<std::uint64_t>(links.indexPosition),
                                              std::uint64_t{entry} * width);
    const std::uint32_t start = graphbits::take(index, width);
    // The index holds starts only, so an entry ends where the next begins. The last edge has no
    // next entry and ends at the total.
    const std::uint32_t end = entry + 1 < edgeCount() ? graphbits::take(index, width)
                                                      : static_cast<std::uint32_t>(links.totalLinks);
    if (start == end) return 0;
    // One bit more than an edge id, for the direction.
    const std::uint32_t linkBits = h.edgeIdBits + 1;
    if (start > end || end > static_cast<std::uint32_t>(links.totalLinks)) throwMapFormat();
    os::BitReader list = graphbits::readerAt(stream, static_cast<std::uint64_t>(links.listPosition),
                                             std::uint64_t{start} * linkBits);
    if (std::uint64_t{end - start} * linkBits > bitsLeft(list)) throwMapFormat();
    const std::uint32_t flip = directedEdge & 1;
    for (std::uint32_t i = start; i < end; ++i) out.push_back(graphbits::take(list, linkBits) ^ flip);
    return end - start;
}

// Follows links from edge to edge until no new one turns up, and returns how many edges were
// appended, the starting one included. The new part of out is itself the work list, so the loop
// reads its size afresh on each round.
std::uint32_t MapGraphSection::collectLinkedEdges(std::uint32_t directedEdge,
                                                  std::vector<std::uint32_t>& out) {
    const std::size_t first = out.size();
    out.push_back(directedEdge);
    // Links that lead back to an edge already collected would otherwise
    // make the chain endless.
    std::unordered_set<std::uint32_t> seen{directedEdge};
    std::vector<std::uint32_t> linked;
    for (std::size_t i = first; i < out.size(); ++i) {
        linked.clear();
        linkedEdges(out[i], linked);
        for (std::uint32_t link : linked)
            if (seen.insert(link).second) out.push_back(link);
    }
    // The starting edge changes places with the last one found, so it ends the list: 10, 14, 18
    // becomes 18, 14, 10.
    if (out.size() - first >= 2) std::swap(out[first], out.back());
    return static_cast<std::uint32_t>(out.size() - first);
}

// False means that no text was obtained, which is also the answer when the context has no texts.
bool MapGraphSection::text(std::int32_t textId, std::uint16_t language, os::String& out) {
    if (language == kTextNoLanguage) return true;
    MapStrings* texts = context_.texts();
    if (texts == nullptr) return false;
    return texts->readText(textId, language, out);
}

// Tries the current language, then US English, then the map's own, and returns the first text that
// is not empty. The id -1 stands for no text.
os::String MapGraphSection::localText(std::int32_t textId) {
    os::String result;
    if (textId == -1) return result;
    const std::uint16_t languages[3] = {context_.currentLanguage(), kTextUsEnglish, data_.header().language};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && languages[i] == languages[i - 1]) continue;
        // Starts clean for each language, so nothing from an unsuccessful attempt is carried into
        // the next.
        result = os::String();
        if (text(textId, languages[i], result) && !result.isEmpty()) return result;
    }
    return os::String();
}

// Rows past the matrix read as 0. The column must stay below matrixRowWidth, since rows follow
// each other without a gap: with a width of 10, row 2 and column 3 are bit 23.
std::uint32_t MapGraphSection::matrixBit(std::uint32_t row, std::uint32_t column) {
    const RoadGraphHeader& h = data_.header();
    if (row >= h.matrixRowCount) return 0;
    os::BitReader bits = graphbits::readerAt(streams_.stream(GraphStreamSet::Matrix), h.flagMatrix,
                                             std::uint64_t{row} * h.matrixRowWidth + column);
    return graphbits::take(bits, 1);
}

void MapGraphSection::edgeLocation(std::uint32_t edge, EdgeLocation& out) {
    reader_->edgeLocation(edge, out);
}

// Lays two runs of lanes out over groups. A class mask is a row of fields, unit bits wide, each
// telling how many lanes its group takes, lowest field first: unit 4 and mask 0x201 put three
// lanes in groups 0, 2 and 2. Entries point into texts and the result points into out, so both
// must outlive its use unchanged.
const LaneEntry* MapGraphSection::laneEntries(const LaneRequest& request,
                                              const std::vector<os::String>& texts, std::uint32_t textCount,
                                              std::vector<LaneEntry>& out, std::uint32_t& count) {
    const std::uint32_t unit = data_.header().matrixUnit;
    const std::vector<std::uint32_t>& masks = data_.classMasks();
    // The lanes a mask spreads over its groups: the sum of its fields.
    const auto capacity = [&](std::uint32_t mask) {
        std::uint64_t lanes = 0;
        // Shifting a 32 bit value by 32 is undefined, so a full-width field ends the loop
        // explicitly. The sum is 64 bits wide to hold any total.
        for (; mask != 0; mask = unit >= 32 ? 0 : mask >> unit) lanes += mask & ((1ull << unit) - 1);
        return lanes;
    };
    const auto maskOf = [&](std::uint32_t classIndex) {
        if (classIndex >= masks.size()) throwMapFormat();
        return masks[classIndex];
    };
    // A range whose end is not past its start counts as empty rather than wrapping.
    const std::uint32_t lengthA = request.endA > request.firstA ? request.endA - request.firstA : 0;
    const std::uint32_t lengthB = request.endB > request.startB ? request.endB - request.startB : 0;
    // The mask is fetched for a run with lanes only, so the class index of an empty run is not
    // checked.
    const std::uint32_t maskA = lengthA > 0 ? maskOf(request.classIndexA) : 0;
    const std::uint32_t maskB = lengthB > 0 ? maskOf(request.classIndexB) : 0;
    // A run longer than its mask has lanes for would shift the mask empty
    // and search for a group forever; so would a unit that shifts nothing.
    if (lengthA > 0 || lengthB > 0) {
        // Has to come before capacity is called, whose loop would not end with a unit of 0.
        if (unit == 0 || unit > 32) throwMapFormat();
        if (lengthA > capacity(maskA) || lengthB > capacity(maskB)) throwMapFormat();
    }
    out.clear();
    out.reserve(std::size_t{lengthA} + lengthB);
    const std::uint32_t fieldMask = unit >= 32 ? ~0u : (1u << unit) - 1;
    const auto run = [&](std::uint32_t first, std::uint32_t length, std::uint32_t mask,
                         std::uint32_t marker) {
        std::uint32_t group = 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            // Passes over groups that take no lanes or are already full. The capacity check
            // guarantees that a non-zero field is still ahead.
            while ((mask & fieldMask) == 0) {
                mask = unit >= 32 ? 0 : mask >> unit;
                ++group;
            }
            // Takes one lane from the lowest field, which is not zero here, so nothing is borrowed
            // from the next group.
            mask -= 1;
            LaneEntry& entry = out.emplace_back();
            entry.group = group;
            entry.value = request.value;
            entry.run = marker;
            if (marker == 0)
                entry.laneId = first + i;
            else if (i < textCount && i < texts.size())
                entry.text = &texts[i];
        }
    };
    run(request.firstA, lengthA, maskA, 0);
    run(request.startB, lengthB, maskB, 1);
    count = static_cast<std::uint32_t>(out.size());
    return out.data();
}

std::uint32_t MapGraphSection::compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) {
    return reader_->compositeParts(edge, out);
}

os::Point3& MapGraphSection::nodePoint(std::uint32_t node, os::Point3& out) {
    return reader_->nodePoint(node, out);
}

std::uint64_t MapGraphSection::edgeGeometryOffset(const EdgeRecord& edge) {
    return reader_->edgeDetailPosition(edge);
}

std::uint64_t MapGraphSection::edgeGeometryOffsetAndDirection(std::uint32_t edge, bool& reversed) {
    return reader_->edgeDetailPositionAndDirection(edge, reversed);
}

// Tells whether a time meets a group of rules; one matching rule is enough. Indexes count from 1,
// so 3 starts at rules[2], and 0 means no condition. The group runs to the first rule marked
// lastInGroup or to the end of the list. An invalid time fails before the rules are looked at.
bool MapGraphSection::conditionGroupMatches(std::uint32_t ruleIndex, const os::DateTime& when) {
    if (ruleIndex == 0) return true;
    if (!when.isValid()) return false;
    const std::vector<os::TimeRule>& rules = data_.conditionRules();
    if (rules.empty()) return true;
    for (std::size_t i = ruleIndex - 1; i < rules.size(); ++i) {
        if (os::DateTime::matchesRule(rules[i], when, false, false)) return true;
        if (rules[i].lastInGroup != 0) break;
    }
    return false;
}

const std::vector<ConditionRecord>& MapGraphSection::conditionRecords() {
    // An empty list reads as not loaded, so a list of no records is read
    // again on every call; it costs three fields.
    if (conditions_.empty() && data_.header().conditionRecordList != 0) {
        // Read into a local list first: if reading throws, conditions_ stays empty and the next
        // call tries again.
        std::vector<ConditionRecord> records;
        readConditionRecords(*this, records);
        conditions_ = std::move(records);
    }
    return conditions_;
}

// Finds the entries of one kind in a group. The group's word holds kind bits in 0 to 7, the first
// entry in 8 to 23 and the number of entries above: 0x03001205 has kinds 0 and 2, first entry 18
// and 3 entries. count is written only when a pointer is returned.
const ClassEntry* MapGraphSection::classEntry(std::uint32_t kindBit, std::uint32_t group,
                                              std::uint32_t& count) {
    if (!data_.header().hasClassEntries) return nullptr;
    const std::vector<std::uint32_t>& groups = data_.classEntryGroups();
    if (group >= groups.size() || kindBit >= 8) return nullptr;
    const std::uint32_t word = groups[group];
    if (((word >> kindBit) & 1) == 0) return nullptr;
    const std::uint32_t first = (word >> 8) & 0xFFFF;
    const std::uint32_t n = word >> 24;
    const std::vector<ClassEntry>& entries = data_.classEntries();
    // The second test matters when the number is 0: first could then equal the list's size, and
    // there would be no entry to point to.
    if (std::size_t{first} + n > entries.size() || first >= entries.size()) throwMapFormat();
    count = n;
    return &entries[first];
}

// Here every row and key falls in column 0, which classMaskValue uses as its column.
std::uint32_t MapGraphSection::classIndex(std::uint32_t, std::uint32_t) { return 0; }

// Reads from the table of byte values if there is one, row by row. Otherwise the column alone
// selects a class mask, and the row counts only through classIndex.
std::uint32_t MapGraphSection::classMaskValue(std::uint32_t row, std::uint32_t key) {
    const std::uint32_t column = classIndex(row, key);
    const std::vector<std::uint8_t>& values = data_.classMaskValues();
    if (values.empty()) {
        const std::vector<std::uint32_t>& masks = data_.classMasks();
        if (column >= masks.size()) throwMapFormat();
        return masks[column];
    }
    const std::uint64_t at = std::uint64_t{row} * data_.classMaskColumns() + column;
    if (at >= values.size()) throwMapFormat();
    return values[at];
}

// visitOutgoingEdges reads its records through this method, while outgoingEdges calls readEdge
// directly.
const EdgeRecord& MapGraphSection::readEdgeVirtual(std::uint32_t edge, EdgeRecord& out,
                                                   const EdgeLocation* hint) {
    return readEdge(edge, out, hint);
}

// Walks the same range as outgoingEdges without building a list. All reads share the one buffer,
// so a visitor that wants to keep a record must copy it before the next visit.
void MapGraphSection::visitOutgoingEdges(const NodeRecord& node, EdgeVisitor& visitor, EdgeRecord& buffer) {
    // Announced before the first visit and taken from the node record, not from the clipped range
    // below.
    visitor.count(node.outgoingCount());
    const std::uint32_t end = std::min(node.outgoingEnd, edgeCount());
    for (std::uint32_t id = node.firstOutgoing; id < end; ++id)
        visitor.visit(readEdgeVirtual(id, buffer, nullptr));
}

// This class holds nothing back, so there is nothing to do.
void MapGraphSection::flush(bool) {}

void MapGraphSection::enableEdgeIndexCache() { reader_->enableEdgeIndexCache(); }

}  // namespace map
