/*
 * Fills search edges, a common packed word layout, from four sources: an edge of a road graph, a
 * position on such an edge, a virtual link between two nodes, and a two-word packed form. Word 2
 * holds the reached node, word 3 the direction, passability, kind and slot bits, so a search can
 * read them alike whatever the source. The reference types turn map-local ids into global ones
 * unless they are virtual and carry global ids already. Seeding a search turns every given
 * position into two edges, one per direction.
 */
#include "routing/multimap/mapgraphs/SearchEdge.h"

#include "app/modules/RoutingGraph.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t edgeBit(std::uint32_t word, std::uint32_t n) { return (word >> n) & 1u; }

std::uint32_t edgeGlobalId(std::int32_t map, std::uint32_t local) {
    return app::RoutingGraph::makeElementId(map, local);
}

// Truncation toward zero; what lies outside the unsigned range is clamped
// rather than left undefined.
std::uint32_t edgeTruncate(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

MapRoadGraph::~MapRoadGraph() = default;

// The default reports no restrictions; clearing matters because the caller may pass a list still
// filled from an earlier node.
void MapRoadGraph::restrictionList(std::uint32_t, const NodeRecord&, std::vector<std::uint32_t>& out) {
    out.clear();
}
VirtualLinkSource::~VirtualLinkSource() = default;
PathSearch::~PathSearch() = default;

bool SearchEdge::passableOn(std::uint32_t side) const {
    if (side == 0) return (words[3] & kPassable0) != 0;
    if (side == 1) return (words[3] & kPassable1) != 0;
    return false;
}

// One 8-bit mask clears both 4-bit slots, which relies on the reach slot lying directly above the
// leave slot. Slot values above 15 lose their upper bits.
void SearchEdge::setSlots(std::uint32_t leave, std::uint32_t reach) {
    words[3] = (words[3] & ~(0xFFu << kLeaveSlotShift)) | (leave & 0xF) << kLeaveSlotShift |
               (reach & 0xF) << kReachSlotShift;
}

// A nonzero direction travels from the start node to the end node, zero the other way. Words 0 to
// 10 are all written and none is read first, so out needs no preparation.
void SearchEdge::fromGraphEdge(SearchEdge& out, const EdgeRecord& record, std::uint32_t direction,
                               std::uint32_t part) {
    const std::uint32_t d = direction != 0 ? 1 : 0;
    const std::uint32_t p = part != 0 ? 1 : 0;
    std::uint32_t flags = d;
    out.words[0] = record.id();
    // A compound edge keeps one cost per way through it: word 19 for
    // (d = 1, p = 0) and (d = 0, p = 1).
    out.words[1] = record.isCompound() ? record.cost(d != 0 ? 1 - p : p) : record.cost(0);
    flags |= edgeBit(record.attributes(), 6) << 3;
    out.words[6] = d != 0 ? record.forwardPair(0) : record.backwardPair(0);
    out.words[7] = d != 0 ? record.forwardPair(1) : record.backwardPair(1);
    out.words[4] = record.length();
    flags |= edgeBit(record.edgeFlags(), 31) << 14;
    flags |= kKindGraphEdge << kKindShift;
    const std::uint32_t passage = record.passage();
    std::uint32_t reached;
    if (d != 0) {
        reached = record.endNode();
        // Passage bits 26 and 27 trade places between the two branches, and so do the slots, so
        // flag bits 1 and 2 and the leave and reach slots are relative to the direction of travel.
        flags |= edgeBit(passage, 27) << 1 | edgeBit(passage, 26) << 2;
        flags |= (record.slotAtStart() & 0xF) << kLeaveSlotShift | (record.slotAtEnd() & 0xF)
                                                                       << kReachSlotShift;
        out.words[8] = record.forwardWord();
    } else {
        reached = record.startNode();
        flags |= edgeBit(passage, 26) << 1 | edgeBit(passage, 27) << 2;
        flags |= (record.slotAtEnd() & 0xF) << kLeaveSlotShift | (record.slotAtStart() & 0xF)
                                                                     << kReachSlotShift;
        out.words[8] = record.backwardWord();
    }
    out.words[2] = reached << kReachedShift | edgeBit(passage, 30) << 5;
    out.words[3] = flags;
    out.words[5] = 0;
    out.words[9] = kNone;
    // The low 24 bits of passage share the word with the road class: passage 0x0C000123 and class
    // 3 give 0x03000123.
    out.words[10] = (passage & 0xFFFFFF) | record.roadClass() << 24;
}

// Builds a seed edge that starts partway along a road. The caller's id goes in word 0 and the
// road's own id in word 9, so the road can still be found from the seed.
void SearchEdge::fromEdgePosition(SearchEdge& out, std::uint32_t id, MapRoadGraph& graph,
                                  const EdgePosition& position, bool f, std::uint32_t direction,
                                  std::uint32_t cost) {
    const EdgeRecord& record = position.record;
    const std::uint32_t passage = record.passage();
    const std::uint32_t d = direction != 0 ? 1 : 0;
    out.words[0] = id;
    out.words[1] = cost;
    out.words[6] = kNone;
    out.words[7] = kNone;
    out.words[8] = kNone;
    out.words[4] = record.length();
    out.words[9] = record.id();
    std::uint32_t flags = d | edgeBit(record.attributes(), 6) << 3 | kKindGraphEdge << kKindShift;

    NodeRecord start;
    // A start node without a record is no error here; the word is simply 0.
    out.words[5] = graph.nodeRecord(record.startNode(), nullptr, start) ? start.seedValue() : 0;

    const float further = static_cast<float>(position.further) * kMetresPerUnit;
    std::uint32_t value;
    std::uint32_t reached;
    if (d != 0) {
        // Travelling forward, the value grows with the offset, and its low 24 bits also select the
        // node reached along the edge.
        value = edgeTruncate(static_cast<float>(position.offset) + further);
        reached = graph.nodeAt(record, value & 0xFFFFFF);
        flags |= (record.slotAtEnd() & 0xF) << kReachSlotShift;
        // f selects which of the two passable bits may be set, so a seed carries at most one of
        // them, where a whole edge can carry both.
        flags |= f ? edgeBit(passage, 27) << 1 : edgeBit(passage, 26) << 2;
    } else {
        // Against the edge's direction the offset counts back from the low 26 bits of passage:
        // with 100 there, offset 30 and further 0, this gives 70 where the other branch gives 30.
        // A negative result becomes 0.
        value = edgeTruncate((further + static_cast<float>(passage & 0x3FFFFFF)) -
                             static_cast<float>(position.offset));
        reached = record.startNode();
        flags |= (record.slotAtStart() & 0xF) << kReachSlotShift;
        flags |= f ? edgeBit(passage, 26) << 1 : edgeBit(passage, 27) << 2;
    }
    out.words[2] = reached << kReachedShift | edgeBit(passage, 30) << 5 | kSeed;
    out.words[3] = flags;
    out.words[10] = (value & 0xFFFFFF) | record.roadClass() << 24;
}

void SearchEdge::fromVirtualLink(ExtendedSearchEdge& out, std::uint32_t id, std::uint32_t node,
                                 const VirtualLinkRecord& link, const VirtualLinkSource* source) {
    SearchEdge& e = out.edge;
    // The branches below only add bits, so the old ones must go first. Other bits of word 3 carry
    // over from the edge's earlier state, which therefore has to be initialised.
    e.words[3] &= ~(kPassable0 | kPassable1 | 1u << kKindShift);
    out.link = link;
    out.source = source;
    const std::uint32_t w1 = link.words[1];
    // The link is read from the end at which the search stands, swapping costs, slots and passable
    // bits 16 and 24 accordingly. If node is neither end, the cost, reached node and slots stay as
    // they were and both passable flags stay clear.
    if (node == link.firstNode()) {
        e.words[1] = link.costFromFirst();
        e.setReachedNode(link.secondNode());
        e.words[3] |= edgeBit(w1, 16) << 1 | edgeBit(w1, 24) << 2;
        e.setSlots(link.slotAtFirst(), link.slotAtSecond());
    } else if (node == link.secondNode()) {
        e.words[1] = link.costFromSecond();
        e.setReachedNode(link.firstNode());
        e.words[3] |= edgeBit(w1, 24) << 1 | edgeBit(w1, 16) << 2;
        e.setSlots(link.slotAtSecond(), link.slotAtFirst());
    }
    e.words[4] = 0;
    e.words[6] = kNone;
    e.words[7] = kNone;
    e.words[0] = id;
    // Replaces the low four bits and clears one flag; the reached node stored above is kept.
    e.words[2] = (e.words[2] & ~(0xFu | kPassageFlag)) | link.fourBitValue();
    e.words[3] = (e.words[3] & ~kSourceFlag) | kNotNeighbour;
    e.setKind(kKindVirtualLink);
    e.words[5] = link.extraCost();
}

// Unpacks w0 as an 18-bit id and w1 as a 19-bit node followed by flags and two slots. For example,
// w1 = 0x08900005 gives node 5, flag bit 1 set, and 1 in both slots.
void SearchEdge::fromPackedEdge(SearchEdge& out, std::uint32_t w0, std::uint32_t w1) {
    out.words[0] = w0 & 0x3FFFF;
    out.words[1] = 0;
    out.words[2] = (w1 & 0x7FFFF) << kReachedShift;
    // Bits 15 and up of word 3 survive, so out must hold a meaningful value before the call.
    std::uint32_t flags = out.words[3] & ~0x7FFFu;
    flags |= edgeBit(w1, 19) | edgeBit(w1, 20) << 1 | edgeBit(w1, 21) << 2 | edgeBit(w1, 22) << 3;
    flags |= 1u << kKindShift;  // kind edgeBit 4 set, edgeBit 5 clear
    flags |= ((w1 >> 23) & 0xF) << kLeaveSlotShift | ((w1 >> 27) & 0xF) << kReachSlotShift;
    flags |= edgeBit(w1, 31) << 14;
    out.words[3] = flags;
    for (std::size_t i = 4; i <= 8; ++i) out.words[i] = 0;
    out.words[9] = kNone;
    out.words[10] = 0;
}

void SearchEdge::fromPackedEdge(SearchEdge& out, const std::uint8_t (&bytes)[8]) {
    auto word = [&bytes](std::size_t at) {
        // Assembles the word low byte first on any host and at any alignment: 78 56 34 12 gives
        // 0x12345678. Widening before the shift keeps the top byte out of a signed int's sign bit.
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
               std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    };
    fromPackedEdge(out, word(0), word(4));
}

void SearchEdge::virtualLinkElements(const ExtendedSearchEdge& edge, std::vector<std::uint32_t>& out) {
    out.clear();
    // An edge without a source yields an empty list.
    if (edge.source) edge.source->linkElements(edge.link.key(), out);
}

std::uint32_t SearchEdgeRef::edgeId() const { return isVirtual ? firstId : edgeGlobalId(map, edge.edgeId()); }

std::uint32_t SearchEdgeRef::reachedNodeId() const {
    return isVirtual ? secondId : edgeGlobalId(map, edge.reachedNode());
}

// A virtual edge passes for every side value, even one above 1, for which passableOn returns
// false.
bool SearchEdgeRef::isPassable(std::uint32_t side) const { return isVirtual || edge.passableOn(side); }

std::uint32_t TGraphEdgeRef::firstId() const {
    return isVirtual ? firstGlobal : edgeGlobalId(map, record[1]);
}

std::uint32_t TGraphEdgeRef::secondId() const {
    return isVirtual ? secondGlobal : edgeGlobalId(map, record[2]);
}

TGraphEdgeRef TGraphEdgeRef::makeVirtual(std::uint32_t first, std::uint32_t second) {
    TGraphEdgeRef ref;
    ref.isVirtual = 1;
    ref.record[kRecordWords - 1] = 1;
    ref.firstGlobal = first;
    ref.secondGlobal = second;
    return ref;
}

// Sets the same last record word as makeVirtual, but assigns neither isVirtual nor the global ids.
TGraphEdgeRef TGraphEdgeRef::none() {
    TGraphEdgeRef ref;
    ref.record[kRecordWords - 1] = 1;
    return ref;
}

// Returns the first seed id. The seeds take consecutive ids in list order, so out[i] has id first
// + i: with a first id of 100, two positions give 100 and 101, then 102 and 103.
std::uint32_t PathSearch::seedEdges(const std::vector<EdgePosition>& positions, bool f,
                                    std::vector<SearchEdge>& out) {
    const std::uint32_t first = seedBaseId(positions);
    std::vector<SearchEdge> list;
    list.reserve(positions.size() * 2);
    bool anyPassable = false;
    std::uint32_t d = first;
    for (const EdgePosition& position : positions) {
        for (std::uint32_t direction : {1u, 0u}) {
            SearchEdge edge;
            SearchEdge::fromEdgePosition(edge, d + (direction == 0 ? 1 : 0), seedGraph(), position, f,
                                         direction, leaveCost(position, direction));
            // One seed with a real cost and a passable flag is enough to keep the whole list.
            // Unusable seeds stay in it too, so that positions in the list still match the ids.
            if (edge.cost() != SearchEdge::kNone &&
                (edge.flags() & (SearchEdge::kPassable0 | SearchEdge::kPassable1)) != 0) {
                anyPassable = true;
            }
            list.push_back(edge);
        }
        d += 2;
    }
    if (anyPassable) {
        out.swap(list);
    } else {
        // If no seed is usable, or there were no positions, the caller gets an empty list, though
        // the first id is still returned.
        out.clear();
    }
    return first;
}

}  // namespace routing::multimap
