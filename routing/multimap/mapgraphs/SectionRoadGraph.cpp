#include "routing/multimap/mapgraphs/SectionRoadGraph.h"

#include <algorithm>
#include <new>

#include "base/system/Exception.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoutingProfile.h"
#include "map/sections/RoutingProfileSection.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kSectionForwardBit = map::EdgeRecord::kForward;
constexpr std::uint32_t kSectionBackwardBit = map::EdgeRecord::kBackward;
constexpr std::uint32_t kSectionLengthMask = map::EdgeRecord::kLengthMask;
constexpr std::uint32_t kNoSectionCost = 0xFFFFFFFFu;
// A node's record counts its edges in 16 bits: a longer run or list is
// damage, and taking it whole would let a file ask for any amount of memory.
constexpr std::uint32_t kMaxNodeEdges = 0xFFFFu;

bool plausibleNodeRun(std::uint32_t first, std::uint32_t end) {
    return first <= end && end - first <= kMaxNodeEdges;
}

bool isSectionComposite(const map::EdgeRecord& edge) {
    return edge.isNewerComposite() || edge.isOlderComposite();
}

// The passage bits the section allows: none for a composite or a closed
// edge.
std::uint32_t sectionPassage(const map::EdgeRecord& edge) {
    if (isSectionComposite(edge) || edge.cost < 0) return 0;
    return edge.flags & (kSectionForwardBit | kSectionBackwardBit);
}

}  // namespace

SectionRoadGraph::SectionRoadGraph(std::unique_ptr<map::MapGraphSection> section)
    : section_(std::move(section)) {
    auto* weighed = dynamic_cast<map::RoutingProfileSection*>(section_.get());
    profile_ = weighed != nullptr
                   ? std::make_unique<map::RoutingProfile>(weighed->profileState().activeProfile().profile)
                   : std::make_unique<map::RoutingProfile>();
}

SectionRoadGraph::~SectionRoadGraph() = default;

EdgeRecord SectionRoadGraph::recordOf(const map::EdgeRecord& edge, std::uint32_t startNode) {
    EdgeRecord r;
    const std::uint32_t length = edge.length();
    r.words[0] = edge.edgeId;
    // Turned round: this graph's end node is where the section's edge starts.
    r.words[1] = startNode;
    r.words[2] = 0;
    r.words[5] = 0;
    // Bits 0-7 the slot at this graph's end node (the section's start),
    // 8-15 at its start node.
    r.words[9] = std::uint32_t{edge.slots[0]} | std::uint32_t{edge.slots[1]} << 8;
    r.words[10] = length;
    for (std::size_t i = 11; i <= 14; ++i) r.words[i] = kNoSectionCost;
    r.words[15] = edge.nodeB;
    r.words[16] = kNoSectionCost;
    r.words[17] = kNoSectionCost;
    r.words[18] = edge.cost < 0 ? kNoSectionCost : static_cast<std::uint32_t>(edge.cost);
    r.words[19] = 0;
    // Bit 27 lets this graph's start-to-end travel through (the section's
    // way against its storage), bit 26 the other way: the section's own
    // bits, as it happens.
    r.words[20] = (length & kSectionLengthMask) | sectionPassage(edge);
    return r;
}

std::uint32_t SectionRoadGraph::nodeCount() const { return section_->nodeCount(); }

std::uint32_t SectionRoadGraph::edgeCount() const { return section_->edgeCount(); }

bool SectionRoadGraph::edgeRecord(std::uint32_t edge, RoadGraphWork*, EdgeRecord& out) {
    if (edge >= section_->edgeCount()) return false;
    try {
        map::EdgeRecord record;
        section_->readEdge(edge, record);
        const std::uint32_t start = section_->edgeStartNode(record);
        // An edge to a node the graph lacks is damage.  Taken as it stands,
        // the searches would read that node as one of the seed nodes they
        // number from nodeCount on, and join the edge to a request's ends.
        if (start >= section_->nodeCount() || record.nodeB >= section_->nodeCount()) return false;
        out = recordOf(record, start);
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

bool SectionRoadGraph::nodeRecord(std::uint32_t node, RoadGraphWork*, NodeRecord& out) {
    if (node >= section_->nodeCount()) return false;
    try {
        map::NodeRecord record;
        section_->readNode(node, record);
        if (!plausibleNodeRun(record.firstOutgoing, record.outgoingEnd) ||
            !plausibleNodeRun(record.firstIncoming, record.incomingEnd))
            return false;
        const std::uint32_t edges = section_->edgeCount();
        out = NodeRecord{};
        out.words[0] = std::min(record.firstOutgoing, edges);
        out.words[1] = std::clamp(record.outgoingEnd, out.words[0], edges);
        out.words[2] = record.dictionaryValue;
        out.words[3] = 0;
        // The arriving edges are the node's own list: selected by the node.
        out.words[4] = node;
        out.words[5] = record.incomingEnd - record.firstIncoming;
        out.words[6] = 0;
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

void SectionRoadGraph::extraEdges(std::uint32_t node, const NodeRecord&, std::vector<std::uint32_t>& out) {
    out.clear();
    if (node >= section_->nodeCount()) return;
    try {
        map::NodeRecord record;
        section_->readNode(node, record);
        if (!plausibleNodeRun(record.firstIncoming, record.incomingEnd)) return;
        section_->adjacency(record.firstIncoming, record.incomingEnd, out);
    } catch (const os::Exception&) {
        out.clear();
    }
}

bool SectionRoadGraph::classRecord(std::uint32_t id, ClassRecord& out) {
    if (id >= section_->edgeCount()) return false;
    try {
        map::EdgeRecord record;
        section_->readEdge(id, record);
        const std::uint32_t passage = sectionPassage(record);
        out = ClassRecord{};
        // Direction 1 is this graph's start-to-end travel: the section's
        // travel against its stored way.
        if ((passage & kSectionBackwardBit) != 0) out.words[5] |= ClassRecord::kPassableDirection1;
        if ((passage & kSectionForwardBit) != 0) out.words[5] |= ClassRecord::kPassableDirection0;
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

os::Point SectionRoadGraph::nodePoint(std::uint32_t node) {
    if (node >= section_->nodeCount()) return os::Point{};
    try {
        os::Point3 p;
        return section_->nodePoint(node, p).xy();
    } catch (const os::Exception&) {
        return os::Point{};
    }
}

bool SectionRoadGraph::turnTable(std::uint32_t id, RoadGraphWork*, map::TurnTable& out) {
    map::AttributeDictionary* dictionary = section_->data().attributeDictionary();
    if (dictionary == nullptr) return false;
    try {
        dictionary->turnTable(id, out);
        return out.rows != 0 && out.columns != 0 &&
               out.cells.size() >= std::uint32_t{out.rows} * std::uint32_t{out.columns};
    } catch (const os::Exception&) {
        return false;
    }
}

std::uint32_t SectionRoadGraph::turnEntryCost(std::uint32_t entry) {
    const std::int32_t cost = section_->profileValue(static_cast<std::int8_t>(entry & 0xFF));
    return cost < 0 ? kNoSectionCost : static_cast<std::uint32_t>(cost);
}

std::uint32_t SectionRoadGraph::nodeAt(const EdgeRecord& record, std::uint32_t) { return record.endNode(); }

void SectionRoadGraph::compoundElements(const EdgeRecord&, std::vector<std::uint32_t>& out) { out.clear(); }

void SectionRoadGraph::polyline(std::uint32_t edge, std::vector<os::Point3>& out) {
    out.clear();
    if (edge >= section_->edgeCount()) return;
    try {
        map::EdgeRecord record;
        section_->readEdge(edge, record);
        section_->edgePolyline3D(record, out);
        std::reverse(out.begin(), out.end());
    } catch (const os::Exception&) {
        out.clear();
    }
}

void SectionRoadGraph::roadData(std::uint32_t first, std::uint32_t end, std::vector<RoadDataRecord>& out) {
    out.clear();
    // The sections keep no access class in this form: every edge is an
    // ordinary road to the seed costs.
    end = std::min(end, section_->edgeCount());
    if (first < end) out.assign(end - first, RoadDataRecord{});
}

void SectionRoadGraph::adjacencyItems(const NodeRecord& record, const std::vector<std::uint32_t>& extra,
                                      std::vector<AdjacencyItem>& out) {
    out.clear();
    const std::uint32_t end =
        std::min({record.endEdge(), section_->edgeCount(), record.firstEdge() + kMaxNodeEdges});
    for (std::uint32_t e = record.firstEdge(); e < end; ++e) out.push_back(AdjacencyItem{e, 0, 0, 0});
    for (const std::uint32_t e : extra) {
        if (e < section_->edgeCount()) out.push_back(AdjacencyItem{e, 0, 0, 1});
    }
}

const map::RoutingProfile& SectionRoadGraph::profileRecord() const { return *profile_; }

}  // namespace routing::multimap
