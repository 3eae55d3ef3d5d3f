/*
 * Serves a road graph from vectors: the elements sorted by start node, and an offset table that
 * gives each node its consecutive run. The constructor builds the offsets and the incoming lists
 * once and the reads rely on both, so element indexes mean the sorted order throughout. One method
 * translates an element into the search's form for all the reads that return elements, and the
 * same data can be handed out as a reference graph.
 */
#include "routing/testing/FakeRoadGraph.h"

#include <algorithm>

namespace routing::testing {

FakeRoadGraph::FakeRoadGraph(std::vector<os::Point> positions, std::vector<FakeElement> elements, Turn turn,
                             bool zoneSwitch)
    : positions_(std::move(positions)),
      elements_(std::move(elements)),
      turn_(std::move(turn)),
      zoneSwitch_(zoneSwitch) {
    std::stable_sort(elements_.begin(), elements_.end(),
                     [](const FakeElement& a, const FakeElement& b) { return a.from < b.from; });
    // first_[n] and first_[n + 1] bound the elements of node n. Counts go one slot ahead so that
    // the running sum turns them into starts: three nodes with elements from 0, 0 and 2 give 0, 2,
    // 0, 1 and then 0, 2, 2, 3. Every from and to must be below the node count.
    first_.assign(positions_.size() + 1, 0);
    for (const FakeElement& e : elements_) {
        ++first_[e.from + 1];
        classes_ = std::max<std::uint8_t>(classes_,
                                          static_cast<std::uint8_t>(std::max(e.startClass, e.endClass) + 1));
    }
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    incoming_.resize(positions_.size());
    for (std::uint32_t i = 0; i < elements_.size(); ++i) incoming_[elements_[i].to].push_back(i);
}

ReferenceGraph FakeRoadGraph::reference() const {
    ReferenceGraph g;
    g.nodeCount = static_cast<std::uint32_t>(positions_.size());
    for (const FakeElement& e : elements_) {
        ReferenceElement r;
        r.from = e.from;
        r.to = e.to;
        r.cost = e.closed ? kNoWeight : e.cost;
        r.along = e.along;
        r.against = e.against;
        r.startClass = e.startClass;
        r.endClass = e.endClass;
        r.shortcut = e.shortcut;
        g.elements.push_back(r);
    }
    for (std::uint32_t n = 0; n < g.nodeCount; ++n) g.junctions.push_back(n);
    // The lambda holds its own copy of the function, so the reference graph does not depend on
    // this object's lifetime.
    Turn turn = turn_;
    g.turn = [turn](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
        return turn ? turn(node, from, to) : 0u;
    };
    return g;
}

void FakeRoadGraph::readNode(std::uint32_t id, GraphNode& out) {
    ++nodeReads_;
    out = GraphNode{};
    out.id = id;
    out.firstElement = first_[id];
    out.countWord = first_[id + 1] - first_[id];
    out.junction = id;
}

void FakeRoadGraph::element(std::uint32_t index, GraphElement& out) {
    const FakeElement& e = elements_[index];
    out = GraphElement{};
    out.index = index;
    out.cost = e.closed ? kNoWeight : e.cost;
    out.closed = e.closed;
    out.startNode = e.from;
    out.endNode = e.to;
    out.lengthFlags = (e.length & GraphElement::kLengthMask) | (e.along ? GraphElement::kAlong : 0u) |
                      (e.against ? GraphElement::kAgainst : 0u) |
                      (e.shortcut ? GraphElement::kModeOneOnly : 0u) |
                      (e.conditional ? GraphElement::kConditional : 0u);
    out.attribute = e.zone ? GraphElement::kZoneAttribute : 0u;
    out.startClass = e.startClass;
    out.endClass = e.endClass;
}

void FakeRoadGraph::readElementRange(std::uint32_t first, std::uint32_t end, ElementRange& state) {
    state.next = first;
    // The limit caps the count before first is added, since its default 0xFFFFFFFF would make the
    // sum wrap. With first 10, end 20 and limit 4 the range stops at 14, and state.end is what
    // shows that it was cut. end must not be below first.
    state.end = std::min(end, first + std::min<std::uint32_t>(rangeLimit_, end - first));
    state.more = state.next < state.end ? 1 : 0;
}

bool FakeRoadGraph::nextInRange(ElementRange& state, GraphElement& out) {
    if (state.next >= state.end) {
        state.more = 0;
        return false;
    }
    element(state.next++, out);
    // more turns 0 together with the last element, while the return value is still true for it.
    state.more = state.next < state.end ? 1 : 0;
    return true;
}

void FakeRoadGraph::incomingElements(const GraphNode& node, std::vector<GraphElement>& out) {
    for (const std::uint32_t i : incoming_[node.id]) {
        GraphElement e;
        element(i, e);
        out.push_back(e);
    }
}

void FakeRoadGraph::forEachElement(const GraphNode& node, ElementVisitor& visitor) {
    visitor.count(node.countWord);
    for (std::uint32_t i = first_[node.id]; i < first_[node.id + 1]; ++i) {
        GraphElement e;
        element(i, e);
        visitor.visit(e);
    }
}

std::uint32_t FakeRoadGraph::maneuverTable(std::uint32_t junction, std::uint32_t arrivalClass,
                                           std::uint32_t direction, std::vector<ManeuverEntry>& out) {
    out.clear();
    // The default entry takes index 0, which keeps the entry of class c at index c. Keys are from
    // class * 16 + to class: for arrival class 2 and c = 1, direction 0 gives 33 and another
    // direction 18.
    out.push_back(ManeuverEntry{});
    for (std::uint32_t c = 1; c < classes_; ++c) {
        const std::uint32_t cost =
            direction == 0 ? turn(junction, arrivalClass, c) : turn(junction, c, arrivalClass);
        out.push_back(ManeuverEntry{0, direction == 0 ? arrivalClass * 16 + c : c * 16 + arrivalClass, cost});
    }
    return static_cast<std::uint32_t>(out.size());
}

ManeuverEntry FakeRoadGraph::turnEntry(std::uint32_t junction, std::uint32_t fromClass,
                                       std::uint32_t toClass) {
    return ManeuverEntry{0, fromClass * 16 + toClass, turn(junction, fromClass, toClass)};
}

void FakeRoadGraph::readShape(const GraphElement& element, std::vector<os::Point3>& out) {
    out.clear();
    const os::Point a = positions_[element.startNode];
    const os::Point b = positions_[element.endNode];
    out.push_back(os::Point3{a.x, a.y, 0});
    out.push_back(os::Point3{b.x, b.y, 0});
}

bool FakeRoadGraph::relatedKeys(std::uint32_t key, std::vector<std::uint32_t>& out) {
    if (!related_) return false;
    const std::vector<std::uint32_t> keys = related_(key);
    // Keys are appended, so what out already held stays.
    out.insert(out.end(), keys.begin(), keys.end());
    return !keys.empty();
}

void FakeRoadGraph::setShortcutParts(std::uint32_t element, std::uint32_t firstKey, std::uint32_t secondKey) {
    shortcutParts_.push_back({element, {firstKey, secondKey}});
}

bool FakeRoadGraph::splitShortcut(std::uint32_t key, std::uint32_t& first, std::uint32_t& second) {
    for (const auto& [element, parts] : shortcutParts_) {
        // A key is twice the element index, plus 1 when travelled against. For the odd key the
        // parts swap places and each has its direction bit flipped: parts 10 and 14 come back as
        // 15 and 11. If an element was set twice, the first entry answers.
        if (element != key / 2) continue;
        if ((key & 1) == 0) {
            first = parts.first;
            second = parts.second;
        } else {
            first = parts.second ^ 1u;
            second = parts.first ^ 1u;
        }
        return true;
    }
    return false;
}

}  // namespace routing::testing
