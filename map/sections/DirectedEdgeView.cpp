/*
 * Translates between directed ids and the stored ids of the wrapped section: the id halved is the
 * stored edge, and its lowest bit set means against the stored direction. Reads fetch the stored
 * record and makeDirected turns it round where needed; queries on a directed record read the
 * stored one again, because its end node and direction bits may have been changed. The vectors and
 * stored_ are scratch space shared between calls, so a view serves one call at a time.
 */
#include "map/sections/DirectedEdgeView.h"

#include <algorithm>

namespace map {

namespace {

constexpr std::uint32_t kDirections = EdgeRecord::kForward | EdgeRecord::kBackward;

// Composite edges stand for their parts, which the view lists themselves.
bool isComposite(const EdgeRecord& edge) { return edge.isOlderComposite() || edge.isNewerComposite(); }

}  // namespace

// The base is built on the same data, streams and context as the wrapped section; only the edge
// count is doubled.
DirectedEdgeView::DirectedEdgeView(MapGraphSection& wrapped)
    : MapGraphSection(wrapped.data(), wrapped.streams(), wrapped.context()),
      wrapped_(wrapped),
      edgeCount_(wrapped.edgeCount() * 2) {}

NodeRecord& DirectedEdgeView::readNode(std::uint32_t node, NodeRecord& out) {
    wrapped_.readNode(node, out);
    // A stored range from 3 to 5 becomes 6 to 10, two directed ids for each stored edge. The
    // incoming fields keep their stored values.
    out.firstOutgoing *= 2;
    out.outgoingEnd *= 2;
    return out;
}

void DirectedEdgeView::makeDirected(EdgeRecord& record, std::uint32_t storedEdge, bool forward) {
    if (!forward) {
        // Must come before edgeId is changed below, as the wrapped section is asked about a stored
        // record.
        record.nodeB = wrapped_.edgeStartNode(record);
        const std::uint32_t directions = record.flags & kDirections;
        // The two direction bits change places and the other flags stay. The shifts rely on
        // kBackward being the bit right above kForward. A one-way edge seen from its far end thus
        // carries only kBackward.
        record.flags = (record.flags & ~kDirections) | ((directions & EdgeRecord::kForward) << 1) |
                       ((directions & EdgeRecord::kBackward) >> 1);
    }
    record.edgeId = storedEdge * 2 + (forward ? 0u : 1u);
}

EdgeRecord& DirectedEdgeView::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) {
    // Edge 7 reads stored edge 3 and, being odd, is turned round.
    wrapped_.readEdge(edge >> 1, out, hint);
    makeDirected(out, edge >> 1, (edge & 1u) == 0);
    return out;
}

const EdgeRecord& DirectedEdgeView::storedEdge(const EdgeRecord& directed) {
    // The result lies in stored_, which the next call overwrites, so it must be used before then.
    return wrapped_.readEdge(directed.edgeId >> 1, stored_);
}

std::uint32_t DirectedEdgeView::neighbours(const NodeRecord& node, std::vector<EdgeRecord>& out,
                                           bool outgoing) {
    NodeRecord stored;
    // Only the id of the given node is used: its outgoing range may be in directed ids, while the
    // wrapped section needs stored ones.
    wrapped_.readNode(node.id, stored);
    endingHere_.clear();
    wrapped_.incomingEdges(stored, endingHere_);
    summaries_.clear();
    wrapped_.readEdgeRange(stored.firstOutgoing, stored.outgoingEnd, summaries_);
    startingHere_.clear();
    for (std::size_t i = 0; i < summaries_.size(); ++i) {
        // Entries whose first class word is 0 are skipped before their full record is read. The
        // index i must still count them, since it gives the edge id.
        if (summaries_[i].classWords[0] == 0) continue;
        startingHere_.emplace_back();
        wrapped_.readEdge(stored.firstOutgoing + static_cast<std::uint32_t>(i), startingHere_.back());
    }
    out.reserve(out.size() + endingHere_.size() + startingHere_.size());

    // An edge that ends here leaves it against its stored direction.
    for (const EdgeRecord& edge : endingHere_) {
        if (isComposite(edge)) continue;
        const bool use =
            outgoing ? (edge.flags & EdgeRecord::kBackward) != 0 : (edge.flags & EdgeRecord::kForward) != 0;
        if (!use) continue;
        out.push_back(edge);
        // Leaving along an edge that ends here gives 2e + 1, arriving along it 2e. The copy in out
        // is changed, not the scratch record.
        makeDirected(out.back(), edge.edgeId, !outgoing);
    }
    for (const EdgeRecord& edge : startingHere_) {
        if (isComposite(edge)) continue;
        const bool use =
            outgoing ? (edge.flags & EdgeRecord::kForward) != 0 : (edge.flags & EdgeRecord::kBackward) != 0;
        if (!use) continue;
        out.push_back(edge);
        // The other way about: an edge that starts here is left as 2e and arrived at as 2e + 1.
        makeDirected(out.back(), edge.edgeId, outgoing);
    }
    return static_cast<std::uint32_t>(out.size());
}

std::uint32_t DirectedEdgeView::outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) {
    return neighbours(node, out, true);
}

std::uint32_t DirectedEdgeView::incomingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) {
    return neighbours(node, out, false);
}

std::uint32_t DirectedEdgeView::edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) {
    const std::uint32_t n = wrapped_.edgePolyline3D(storedEdge(edge), out);
    // Reverses all of out, not just the last n points.
    if ((edge.edgeId & 1u) != 0) std::reverse(out.begin(), out.end());
    return n;
}

std::uint32_t DirectedEdgeView::edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) {
    const std::uint32_t n = wrapped_.edgePolyline(storedEdge(edge), out);
    if ((edge.edgeId & 1u) != 0) std::reverse(out.begin(), out.end());
    return n;
}

void DirectedEdgeView::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) {
    wrapped_.edgeInfo(storedEdge(edge), out);
}

std::uint32_t DirectedEdgeView::edgeStartNode(const EdgeRecord& edge) {
    const EdgeRecord& stored = storedEdge(edge);
    // Against the stored direction the edge starts where the stored one ends.
    return (edge.edgeId & 1u) != 0 ? stored.nodeB : wrapped_.edgeStartNode(stored);
}

bool DirectedEdgeView::junctionInfo(const EdgeReference& from, const EdgeReference& to, JunctionInfo& out) {
    EdgeReference storedFrom = from;
    EdgeReference storedTo = to;
    // Works on copies, so the caller's references keep their directed ids; their other fields are
    // passed on as given.
    storedFrom.edge >>= 1;
    storedTo.edge >>= 1;
    return wrapped_.junctionInfo(storedFrom, storedTo, out);
}

std::uint32_t* DirectedEdgeView::defaultValue(std::uint32_t* out) {
    wrapped_.defaultValue(out);
    return out;
}

}  // namespace map
