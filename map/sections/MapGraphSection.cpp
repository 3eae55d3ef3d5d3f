// Scaffolding: every operation throws until its body is written.
#include "map/sections/MapGraphSection.h"

#include <stdexcept>

#include "base/datetime/DateTime.h"
#include "map/sections/GraphRecordReader.h"

namespace map {

MapGraphSection::MapGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context)
    : data_(data), streams_(streams), context_(context) {
    reader_ = GraphRecordReaderBase::create(*this);
}

MapGraphSection::~MapGraphSection() = default;

void MapGraphSection::setRawMode(bool raw) { throw std::logic_error("setRawMode not built"); }
NodeRecord& MapGraphSection::readNode(std::uint32_t node, NodeRecord& out) { throw std::logic_error("readNode not built"); }
EdgeRecord& MapGraphSection::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) { throw std::logic_error("readEdge not built"); }
std::uint64_t MapGraphSection::readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) { throw std::logic_error("readEdgeDetails not built"); }
std::uint32_t MapGraphSection::outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) { throw std::logic_error("outgoingEdges not built"); }
std::uint32_t MapGraphSection::readEdgeRange(std::uint32_t first, std::uint32_t end, std::vector<EdgeSummary>& out) { throw std::logic_error("readEdgeRange not built"); }
std::uint32_t MapGraphSection::incomingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) { throw std::logic_error("incomingEdges not built"); }
std::uint32_t MapGraphSection::adjacency(std::uint32_t first, std::uint32_t end, std::vector<std::uint32_t>& out) { throw std::logic_error("adjacency not built"); }
bool MapGraphSection::splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) { throw std::logic_error("splitCompositeEdge not built"); }
std::uint32_t MapGraphSection::edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) { throw std::logic_error("edgePolyline3D not built"); }
std::uint32_t MapGraphSection::edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) { throw std::logic_error("edgePolyline not built"); }
void MapGraphSection::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) { throw std::logic_error("edgeInfo not built"); }
std::uint32_t MapGraphSection::expandCompositeEdges(const std::vector<EdgeReference>& edges, std::vector<EdgeReference>& out) { throw std::logic_error("expandCompositeEdges not built"); }
std::uint32_t MapGraphSection::chainPolyline(const std::vector<EdgeReference>& chain, std::vector<os::Point>& out) { throw std::logic_error("chainPolyline not built"); }
std::uint32_t MapGraphSection::borderNodes(std::vector<std::uint32_t>& out) { throw std::logic_error("borderNodes not built"); }
std::int32_t MapGraphSection::edgeLayer(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) { throw std::logic_error("edgeLayer not built"); }
std::uint32_t MapGraphSection::edgeStartNode(const EdgeRecord& edge) { throw std::logic_error("edgeStartNode not built"); }
bool MapGraphSection::junctionInfo(const EdgeReference& from, const EdgeReference& to, JunctionInfo& out) { throw std::logic_error("junctionInfo not built"); }
void MapGraphSection::turnCost(std::uint32_t turnTableKey, std::uint32_t fromSlot, std::uint32_t toSlot, os::Point3& out) { throw std::logic_error("turnCost not built"); }
std::uint32_t MapGraphSection::turnCosts(std::uint32_t turnTableKey, std::uint32_t n, bool byRow, std::vector<os::Point3>& out) { throw std::logic_error("turnCosts not built"); }
std::int32_t MapGraphSection::profileValue(std::int8_t turnCode) { throw std::logic_error("profileValue not built"); }
std::uint32_t* MapGraphSection::defaultValue(std::uint32_t* out) { throw std::logic_error("defaultValue not built"); }
std::uint32_t MapGraphSection::linkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out) { throw std::logic_error("linkedEdges not built"); }
std::uint32_t MapGraphSection::collectLinkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out) { throw std::logic_error("collectLinkedEdges not built"); }
bool MapGraphSection::text(std::int32_t textId, std::uint16_t language, os::String& out) { throw std::logic_error("text not built"); }
std::uint32_t MapGraphSection::matrixBit(std::uint32_t row, std::uint32_t column) { throw std::logic_error("matrixBit not built"); }
void MapGraphSection::edgeLocation(std::uint32_t edge, EdgeLocation& out) { throw std::logic_error("edgeLocation not built"); }
const LaneEntry* MapGraphSection::laneEntries(const LaneRequest& request, const std::vector<os::String>& texts, std::uint32_t textCount, std::vector<LaneEntry>& out, std::uint32_t& count) { throw std::logic_error("laneEntries not built"); }
std::uint32_t MapGraphSection::compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) { throw std::logic_error("compositeParts not built"); }
os::Point3& MapGraphSection::nodePoint(std::uint32_t node, os::Point3& out) { throw std::logic_error("nodePoint not built"); }
std::uint64_t MapGraphSection::edgeGeometryOffset(const EdgeRecord& edge) { throw std::logic_error("edgeGeometryOffset not built"); }
std::uint64_t MapGraphSection::edgeGeometryOffsetAndDirection(std::uint32_t edge, bool& reversed) { throw std::logic_error("edgeGeometryOffsetAndDirection not built"); }
bool MapGraphSection::conditionGroupMatches(std::uint32_t ruleIndex, const os::DateTime& when) { throw std::logic_error("conditionGroupMatches not built"); }
const std::vector<ConditionRecord>& MapGraphSection::conditionRecords() { throw std::logic_error("conditionRecords not built"); }
const ClassEntry* MapGraphSection::classEntry(std::uint32_t kindBit, std::uint32_t group, std::uint32_t& count) { throw std::logic_error("classEntry not built"); }
std::uint32_t MapGraphSection::classIndex(std::uint32_t row, std::uint32_t key) { throw std::logic_error("classIndex not built"); }
std::uint32_t MapGraphSection::classMaskValue(std::uint32_t row, std::uint32_t key) { throw std::logic_error("classMaskValue not built"); }
const EdgeRecord& MapGraphSection::readEdgeVirtual(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) { throw std::logic_error("readEdgeVirtual not built"); }
void MapGraphSection::visitOutgoingEdges(const NodeRecord& node, EdgeVisitor& visitor, EdgeRecord& buffer) { throw std::logic_error("visitOutgoingEdges not built"); }
void MapGraphSection::flush(bool all) { throw std::logic_error("flush not built"); }
void MapGraphSection::enableEdgeIndexCache() { reader_->enableEdgeIndexCache(); }
os::String MapGraphSection::localText(std::int32_t) { throw std::logic_error("localText not built"); }

}  // namespace map
