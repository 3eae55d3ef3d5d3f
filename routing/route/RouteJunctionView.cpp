/*
 * Answers the junction analysis from two sources: the graph gives elements, nodes, shapes and
 * names, the section gives what is attached to elements and to transitions between them. Both are
 * held by reference and must outlive the view, and the geometry cursors it hands out refer back to
 * the view and the graph. Elements travel through the interface as keys, twice the element id plus
 * one when driven against the stored direction. Failed lookups are reported as false, null, zero
 * or an untouched list.
 */
#include "routing/route/RouteJunctionView.h"

#include <algorithm>
#include <utility>

#include "map/sections/MapGraphSection.h"
#include "routing/graph/ElementAttributes.h"
#include "routing/route/RouteSection.h"

namespace routing {

namespace {

bool isShortcut(const map::EdgeRecord& edge) { return edge.isNewerComposite() || edge.isOlderComposite(); }

// The flags are relative to the stored direction, nodeA to nodeB; a two-way road has both set.
bool passableAlong(const map::EdgeRecord& edge) { return (edge.flags & map::EdgeRecord::kForward) != 0; }
bool passableAgainst(const map::EdgeRecord& edge) { return (edge.flags & map::EdgeRecord::kBackward) != 0; }

// The section's reference has the direction bit the other way round from the key: key 14 gives {1,
// 7}, key 15 gives {0, 7}. Callers must refuse negative keys first, as -1 / 2 is 0 and would name
// element 0.
RouteElementRef referenceOf(std::int32_t key) {
    return RouteElementRef{static_cast<std::uint8_t>((key & 1) == 0 ? 1 : 0), key / 2};
}

// The points of one element in one direction, and the element that follows
// on where the road goes on without a choice.
class ElementGeometryCursor final : public GeometryCursor {
public:
    ElementGeometryCursor(RouteJunctionView& view, map::MapGraphSection& graph, const map::EdgeRecord& edge,
                          bool forward)
        : view_(view), graph_(graph), edge_(edge), forward_(forward) {
        graph_.edgePolyline(edge_, points_);
        // Points come in stored order; reversing them once here lets nextPoint simply walk forward
        // in travel direction.
        if (!forward_) std::reverse(points_.begin(), points_.end());
        map::EdgeInfo info;
        graph_.edgeInfo(edge_, info);
        name_ = info.nameAText;
    }

    os::String name() const override { return name_; }
    std::uint16_t roadClass() const override { return RouteJunctionView::roadClassOf(edge_); }
    bool nextPoint(os::Point& point) override {
        if (next_ >= points_.size()) return false;
        point = points_[next_++];
        return true;
    }
    // Looks at what leaves the far end and goes on only if exactly one way remains besides the way
    // back. Driving from node 10 to 20, with elements leaving 20 for 10 and 30, it continues to
    // 30; a third leaving element ends it. Round a closed ring without side roads it never gives
    // null, so the caller has to set the limit.
    std::unique_ptr<GeometryCursor> continuation() override {
        const std::uint32_t startNode = forward_ ? edge_.nodeA : edge_.nodeB;
        const std::uint32_t endNode = forward_ ? edge_.nodeB : edge_.nodeA;
        NodeEdge buffer[RouteGraphView::kMaxNodeEdges];
        const std::int32_t count = view_.nodeEdges(static_cast<std::int32_t>(endNode), buffer);
        if (count <= 0 || count > 2) return nullptr;
        const NodeEdge* onward = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            // The way back is no continuation.
            if (static_cast<std::uint32_t>(buffer[i].toNode) == startNode) continue;
            if (onward != nullptr) return nullptr;
            onward = &buffer[i];
        }
        if (onward == nullptr) return nullptr;
        map::EdgeRecord next;
        graph_.readEdge(static_cast<std::uint32_t>(onward->elementId), next);
        return std::make_unique<ElementGeometryCursor>(view_, graph_, next,
                                                       !onward->againstStoredDirection());
    }

private:
    RouteJunctionView& view_;
    map::MapGraphSection& graph_;
    map::EdgeRecord edge_;
    bool forward_;
    std::vector<os::Point> points_;
    std::size_t next_ = 0;
    os::String name_;
};

}  // namespace

RouteJunctionView::RouteJunctionView(map::MapGraphSection& graph, RouteSection& section,
                                     std::uint32_t profile)
    : graph_(graph), section_(section), profile_(profile) {}

NodeEdge RouteJunctionView::nodeEdgeOf(const map::EdgeRecord& edge, bool against) {
    NodeEdge out;
    out.elementId = static_cast<std::int32_t>(edge.edgeId);
    out.fromNode = static_cast<std::int32_t>(against ? edge.nodeB : edge.nodeA);
    out.toNode = static_cast<std::int32_t>(against ? edge.nodeA : edge.nodeB);
    // The length takes the upper 21 bits and leaves the low 11 for flags: a length of 100 adds
    // 204800. Anything from 2097152 up loses its high bits.
    out.flags = (against ? NodeEdge::kAgainstStoredDirection : 0u) | ((edge.length() & 0x1FFFFFu) << 11);
    const std::uint32_t classWord = edge.classWords[0];
    out.speed = static_cast<std::uint8_t>(classWord);
    out.extra[0] = static_cast<std::uint8_t>(classWord >> 8);
    out.extra[1] = static_cast<std::uint8_t>(classWord >> 16);
    out.extra[2] = static_cast<std::uint8_t>(classWord >> 24);
    // Element 7 gets key 14 along and 15 against. Ids must stay below 2^30 for the key not to turn
    // negative, which the lookups refuse.
    out.key = static_cast<std::int32_t>(edge.edgeId * 2 + (against ? 1 : 0));
    return out;
}

std::uint16_t RouteJunctionView::roadClassOf(const map::EdgeRecord& edge) {
    // Bits 16 to 22 of the word, the low seven bits of what nodeEdgeOf puts in extra[1]:
    // 0x00850000 gives 5.
    return static_cast<std::uint16_t>((edge.classWords[0] >> 16) & 0x7Fu);
}

bool RouteJunctionView::readEdge(std::int32_t id, map::EdgeRecord& out) {
    // The sign is tested before the cast, which would turn a negative id into a huge one. On false
    // the record is left as it was.
    if (id < 0 || static_cast<std::uint32_t>(id) >= graph_.edgeCount()) return false;
    graph_.readEdge(static_cast<std::uint32_t>(id), out);
    return true;
}

bool RouteJunctionView::isNode(std::int32_t node) const {
    return node >= 0 && static_cast<std::uint32_t>(node) < graph_.nodeCount();
}

void RouteJunctionView::elementsAt(std::int32_t node, std::vector<NodeEdge>& leaving,
                                   std::vector<NodeEdge>& arriving) {
    if (!isNode(node)) return;
    map::NodeRecord record;
    graph_.readNode(static_cast<std::uint32_t>(node), record);
    std::vector<map::EdgeRecord> edges;
    graph_.outgoingEdges(record, edges);
    const std::size_t outgoing = edges.size();
    // The loop relies on this call adding behind the outgoing elements: an index below the earlier
    // size means the element starts here.
    graph_.incomingEdges(record, edges);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const map::EdgeRecord& e = edges[i];
        if (isShortcut(e)) continue;
        // Outgoing elements start here, incoming ones end here.
        const bool startsHere = i < outgoing;
        // A two-way element yields both a leaving and an arriving record, with opposite
        // directions. A one-way element from A to B only leaves at A and only arrives at B. An
        // element ending here is left against its stored direction, hence the negated flag.
        if (startsHere ? passableAlong(e) : passableAgainst(e)) leaving.push_back(nodeEdgeOf(e, !startsHere));
        if (startsHere ? passableAgainst(e) : passableAlong(e)) arriving.push_back(nodeEdgeOf(e, startsHere));
    }
}

std::unique_ptr<GeometryCursor> RouteJunctionView::openGeometry(std::int32_t element, bool forward,
                                                                std::int32_t, std::int32_t) {
    map::EdgeRecord edge;
    if (!readEdge(element, edge)) return nullptr;
    // Direction comes from the forward flag alone; the two node arguments are ignored.
    return std::make_unique<ElementGeometryCursor>(*this, graph_, edge, forward);
}

void RouteJunctionView::edgesAtNode(std::int32_t node, os::Vector<NodeEdge>& leaving,
                                    os::Vector<NodeEdge>& arriving, std::int32_t element) {
    if (!isNode(node)) return;
    const os::Point here = nodePosition(node);
    // Nodes of neighbouring ids at the same place are one junction; a
    // graph that piles up more than a node's worth of them is damaged.
    std::vector<std::int32_t> nodes{node};
    // Each run stops at the first id that lies elsewhere, so with 50 and 51 in one place and 52
    // apart, 53 is not looked at. isNode has to come before the position test, because
    // nodePosition answers (0, 0) for ids outside the graph and could match a junction there.
    for (std::int32_t i = node - 1; i >= node - kMaxNodeEdges && isNode(i) && nodePosition(i) == here; --i)
        nodes.push_back(i);
    for (std::int32_t i = node + 1; i <= node + kMaxNodeEdges && isNode(i) && nodePosition(i) == here; ++i)
        nodes.push_back(i);

    std::vector<NodeEdge> out;
    std::vector<NodeEdge> in;
    for (std::int32_t n : nodes) elementsAt(n, out, in);
    // Leaving elements are told apart by where they lead.
    std::vector<os::Point> farEnds;
    // Indexes into leaving rather than farEnds, since the caller's list may already hold entries.
    std::vector<std::uint32_t> slots;
    for (const NodeEdge& e : out) {
        const os::Point far = nodePosition(e.toNode);
        const auto seen = std::find(farEnds.begin(), farEnds.end(), far);
        if (seen == farEnds.end()) {
            farEnds.push_back(far);
            slots.push_back(leaving.size());
            leaving.pushBack(e);
        } else if (e.elementId == element) {
            leaving[slots[static_cast<std::size_t>(seen - farEnds.begin())]] = e;
        }
    }
    for (const NodeEdge& e : in) arriving.pushBack(e);
}

// Works on the single node, without the neighbours edgesAtNode joins. The buffer needs room for
// kMaxNodeEdges records; any beyond that are dropped, and the count returned is the number
// written.
std::int32_t RouteJunctionView::nodeEdges(std::int32_t node, NodeEdge* buffer) {
    std::vector<NodeEdge> leaving;
    std::vector<NodeEdge> arriving;
    elementsAt(node, leaving, arriving);
    const std::size_t count = std::min<std::size_t>(leaving.size(), kMaxNodeEdges);
    std::copy_n(leaving.begin(), count, buffer);
    return static_cast<std::int32_t>(count);
}

os::Point RouteJunctionView::nodePosition(std::int32_t node) {
    if (!isNode(node)) return os::Point{0, 0};
    os::Point3 p;
    return graph_.nodePoint(static_cast<std::uint32_t>(node), p).xy();
}

bool RouteJunctionView::transitionDirection(std::int32_t fromNode, std::int32_t toNode, std::int32_t element,
                                            bool& forward) {
    map::EdgeRecord edge;
    if (!readEdge(element, edge)) return false;
    const auto a = static_cast<std::int32_t>(edge.nodeA);
    const auto b = static_cast<std::int32_t>(edge.nodeB);
    // For an element whose two nodes are the same this test wins, so it is reported as forward.
    if (a == fromNode && b == toNode) {
        forward = true;
        return true;
    }
    if (b == fromNode && a == toNode) {
        forward = false;
        return true;
    }
    return false;
}

bool RouteJunctionView::elementInfo(std::int32_t key, bool start, ElementInfo& info) {
    map::EdgeRecord edge;
    if (key < 0 || !readEdge(key / 2, edge)) return false;
    info.edge = nodeEdgeOf(edge, (key & 1) != 0);
    info.roadClass = roadClassOf(edge);
    // Start and end follow the travel direction: for key 15 the start is nodeB of element 7.
    const os::Point p = nodePosition(start ? info.edge.fromNode : info.edge.toNode);
    info.junction = os::Point3{p.x, p.y, 0};
    map::EdgeInfo names;
    graph_.edgeInfo(edge, names);
    info.name = names.nameAText;
    info.secondName = names.nameBText;
    return true;
}

std::int32_t RouteJunctionView::transitionCode(std::int32_t arrivingKey, std::int32_t leavingKey) {
    if (arrivingKey < 0 || leavingKey < 0) return 0;
    ElementAttributeList attributes;
    // No attributes and no maneuver type both come back as 0, so a stored type of 0 looks the same
    // as none.
    if (!section_.transitionAttributes(referenceOf(arrivingKey), referenceOf(leavingKey), attributes))
        return 0;
    const ElementAttribute* type = ElementAttributes::findAttribute(attributes, kManeuverTypeKey);
    return type != nullptr ? type->word : 0;
}

bool RouteJunctionView::transitionText(std::int32_t arrivingKey, std::int32_t leavingKey, os::String& text) {
    if (arrivingKey < 0 || leavingKey < 0) return false;
    ElementAttributeList attributes;
    if (!section_.transitionAttributes(referenceOf(arrivingKey), referenceOf(leavingKey), attributes))
        return false;
    return ElementAttributes::attributeText(attributes, text);
}

// Halving the key drops the direction, so both directions of an element share one answer. The
// first zone attribute wins and only its low byte counts: 0x0109 gives 9.
bool RouteJunctionView::zoneValue(std::int32_t key, std::uint32_t& value) {
    RouteElementRecord record;
    if (key < 0 || !section_.readElement(key / 2, record) || record.attributeList() == 0) return false;
    std::vector<RouteAttribute> attributes;
    section_.attributes(profile_, record.attributeList(), attributes);
    for (const RouteAttribute& a : attributes) {
        if (a.kind == kZoneKind) {
            value = a.value & 0xFFu;
            return true;
        }
    }
    return false;
}

bool RouteJunctionView::transitionExtra(std::int32_t arrivingKey, std::int32_t leavingKey,
                                        TransitionExtra& extra) {
    std::uint32_t value = 0;
    std::uint32_t before = 0;
    // Going from one zone straight into another is no entry, even if their values differ. An
    // arriving element that cannot be read counts as having no zone.
    if (zoneValue(arrivingKey, before) || !zoneValue(leavingKey, value)) return false;
    extra.kind = static_cast<std::int32_t>(kZoneKind);
    extra.value = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace routing
