/*
 * Turns the records of a map's graph section into the nodes, elements and turn entries that the
 * search works on. Single elements, ranges and incoming edges all pass through convert(), so they
 * agree on closures and flags. Reads go through member buffers that later calls overwrite, so one
 * source must not serve two threads at once; results are copied out before a method returns.
 * Directed edges are keyed as edge * 2 + direction, with the low bit 0 along the stored way.
 */
#include "routing/search/MapGraphSource.h"

#include "map/sections/MapGraphSection.h"

namespace routing {

namespace {

constexpr std::uint32_t kNoWeight = 0xFFFFFFFFu;

// Only x and z of the section's triple are carried over; y is dropped and the first field stays 0.
ManeuverEntry entryOf(const os::Point3& turn) {
    return ManeuverEntry{0, static_cast<std::uint32_t>(turn.x), static_cast<std::uint32_t>(turn.z)};
}

}  // namespace

MapGraphSource::MapGraphSource(map::MapGraphSection& section) : section_(section) {}

std::uint32_t MapGraphSource::nodeCount() { return section_.nodeCount(); }

std::uint32_t MapGraphSource::elementCount() { return section_.edgeCount(); }

void MapGraphSource::readNode(std::uint32_t id, GraphNode& out) {
    section_.readNode(id, node_);
    out.id = id;
    out.firstElement = node_.firstOutgoing;
    out.countWord = node_.countWord;
    out.junction = node_.dictionaryValue;
    out.firstIncoming = node_.firstIncoming;
    out.incomingEnd = node_.incomingEnd;
}

// Touches no member, so the record may come from edge_ or from the edges_ list alike.
void MapGraphSource::convert(std::uint32_t index, const map::EdgeRecord& edge, GraphElement& out) {
    out.index = index;
    // A negative stored cost marks a closed edge. It must not reach the cast, which would make it
    // an ordinary large weight instead of kNoWeight.
    out.closed = edge.cost < 0;
    out.cost = edge.cost < 0 ? kNoWeight : static_cast<std::uint32_t>(edge.cost);
    out.startNode = edge.nodeA;
    out.endNode = edge.nodeB;
    // Record bits outside this mask are dropped; kModeOneOnly is not copied but derived from the
    // two composite tests.
    constexpr std::uint32_t kKept = GraphElement::kLengthMask | GraphElement::kAlong |
                                    GraphElement::kAgainst | GraphElement::kCopiedFlag |
                                    GraphElement::kConditional;
    out.lengthFlags = edge.flags & kKept;
    if (edge.isOlderComposite() || edge.isNewerComposite()) out.lengthFlags |= GraphElement::kModeOneOnly;
    out.attribute = 0;
    out.startClass = edge.slots[0];
    out.endClass = edge.slots[1];
}

void MapGraphSource::element(std::uint32_t index, GraphElement& out) {
    convert(index, section_.readEdge(index, edge_), out);
}

// The end is cut to the edge count: with 6 edges, a range from 4 to 9 yields 4 and 5. A first at
// or past the end gives an empty range.
void MapGraphSource::readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) {
    const std::uint32_t count = section_.edgeCount();
    state.next = first;
    state.end = end < count ? end : count;
    state.more = state.next < state.end ? 1 : 0;
}

// After a true return, more tells whether another call will succeed; on false, out is left as it
// was.
bool MapGraphSource::nextInRange(ElementRange& state, GraphElement& out) {
    if (state.next >= state.end) {
        state.more = 0;
        return false;
    }
    element(state.next++, out);
    state.more = state.next < state.end ? 1 : 0;
    return true;
}

// Appends to out without clearing it. The node is read again because the section needs its own
// record, and each index comes from the edge's id, as the list position says nothing about it.
void MapGraphSource::incomingElements(const GraphNode& node, std::vector<GraphElement>& out) {
    section_.readNode(node.id, node_);
    edges_.clear();
    section_.incomingEdges(node_, edges_);
    for (const map::EdgeRecord& edge : edges_) {
        GraphElement e;
        convert(edge.edgeId, edge, e);
        out.push_back(e);
    }
}

// The count is announced before the first visit. The range and the element are locals, so a
// visitor may read other elements through this source without disturbing the walk.
void MapGraphSource::forEachElement(const GraphNode& node, ElementVisitor& visitor) {
    visitor.count(node.countWord & 0xFFFFu);
    ElementRange range;
    readElementRange(node.firstElement, node.firstElement + node.elementCount(), range);
    GraphElement e;
    while (nextInRange(range, e)) visitor.visit(e);
}

std::uint32_t MapGraphSource::startNode(const GraphElement& element) { return element.startNode; }

std::uint32_t MapGraphSource::maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass,
                                            std::uint32_t direction, std::vector<ManeuverEntry>& out) {
    out.clear();
    turns_.clear();
    // The section's column form fixes the class turned into, its row form
    // the class arrived in.
    section_.turnCosts(junction, arrivalClass, direction != 0, turns_);
    for (const os::Point3& turn : turns_) out.push_back(entryOf(turn));
    return static_cast<std::uint32_t>(out.size());
}

ManeuverEntry MapGraphSource::turnEntry(std::uint32_t junction, std::uint32_t fromClass,
                                        std::uint32_t toClass) {
    os::Point3 turn;
    section_.turnCost(junction, fromClass, toClass, turn);
    return entryOf(turn);
}

os::Point MapGraphSource::nodePosition(std::uint32_t node) {
    os::Point3 p;
    return section_.nodePoint(node, p).xy();
}

// The edge must be loaded into edge_ first, since the polyline is built from that record.
void MapGraphSource::readShape(const GraphElement& element, std::vector<os::Point3>& out) {
    out.clear();
    section_.readEdge(element.index, edge_);
    section_.edgePolyline3D(edge_, out);
}

// Asks with the even key and halves the answers to drop their direction: links 4 and 11 of key 0
// add elements 2 and 5. The element itself is not repeated, but two links to the same other
// element would both be added.
void MapGraphSource::relatedElements(std::uint32_t element, std::vector<std::uint32_t>& out) {
    out.push_back(element);
    linked_.clear();
    section_.linkedEdges(element * 2, linked_);
    for (std::uint32_t directed : linked_) {
        if (directed / 2 != element) out.push_back(directed / 2);
    }
}

// Appends after what out already holds; the result tells whether this call added a key, not
// whether out is filled.
bool MapGraphSource::relatedKeys(std::uint32_t key, std::vector<std::uint32_t>& out) {
    linked_.clear();
    section_.linkedEdges(key, linked_);
    bool any = false;
    for (std::uint32_t directed : linked_) {
        if (directed == key) continue;
        out.push_back(directed);
        any = true;
    }
    return any;
}

// The section's references travel the stored way with direction 1, where a
// key does with its low bit 0.
bool MapGraphSource::splitShortcut(std::uint32_t key, std::uint32_t& first, std::uint32_t& second) {
    const map::EdgeReference whole{static_cast<std::uint8_t>((key & 1) == 0 ? 1 : 0), key / 2};
    map::EdgeReference a;
    map::EdgeReference b;
    if (!section_.splitCompositeEdge(whole, a, b)) return false;
    // The direction is turned back into a low bit: edge 1 with direction 1 becomes key 2, edge 4
    // with direction 0 becomes key 9. A failed split returns earlier and leaves both outputs
    // unchanged.
    first = a.edge * 2 + (a.direction == 1 ? 0u : 1u);
    second = b.edge * 2 + (b.direction == 1 ? 0u : 1u);
    return true;
}

}  // namespace routing
