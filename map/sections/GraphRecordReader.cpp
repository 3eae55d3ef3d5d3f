// Scaffolding: every operation throws until its body is written.
#include "map/sections/GraphRecordReader.h"

#include <stdexcept>

#include "map/sections/MapGraphSection.h"

namespace map {

std::unique_ptr<GraphRecordReaderBase> GraphRecordReaderBase::create(MapGraphSection& section) {
    if (section.data().header().version >= 27) return std::make_unique<GraphRecordReader>(section);
    return std::make_unique<LegacyGraphRecordReader>(section);
}

GraphRecordReaderBase::GraphRecordReaderBase(MapGraphSection& section)
    : section_(section), data_(section.data()), context_(section.context()), streams_(section.streams()) {}

GraphRecordReaderBase::~GraphRecordReaderBase() = default;

std::uint64_t GraphRecordReaderBase::edgeDetailPosition(const EdgeRecord&) { throw std::logic_error("edgeDetailPosition not built"); }
std::uint64_t GraphRecordReaderBase::edgeDetailPositionAndDirection(std::uint32_t, bool&) { throw std::logic_error("edgeDetailPositionAndDirection not built"); }

GraphRecordReader::GraphRecordReader(MapGraphSection& section) : GraphRecordReaderBase(section) {}
GraphRecordReader::~GraphRecordReader() = default;
NodeRecord& GraphRecordReader::readNode(std::uint32_t node, NodeRecord& out) { throw std::logic_error("readNode not built"); }
EdgeRecord& GraphRecordReader::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) { throw std::logic_error("readEdge not built"); }
std::uint64_t GraphRecordReader::readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) { throw std::logic_error("readEdgeDetails not built"); }
std::uint32_t GraphRecordReader::edgeSummaries(std::uint32_t first, std::uint32_t end, std::vector<EdgeSummary>& out) { throw std::logic_error("edgeSummaries not built"); }
std::uint32_t GraphRecordReader::edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out, const os::Point& reference) { throw std::logic_error("edgeShape3D not built"); }
std::uint32_t GraphRecordReader::edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out, const os::Point& reference) { throw std::logic_error("edgeShape not built"); }
void GraphRecordReader::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) { throw std::logic_error("edgeInfo not built"); }
std::int32_t GraphRecordReader::edgeCost(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) { throw std::logic_error("edgeCost not built"); }
std::uint32_t GraphRecordReader::edgeStartNode(const EdgeRecord& edge) { throw std::logic_error("edgeStartNode not built"); }
bool GraphRecordReader::splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) { throw std::logic_error("splitCompositeEdge not built"); }
void GraphRecordReader::enableEdgeIndexCache() { throw std::logic_error("enableEdgeIndexCache not built"); }
os::Point3& GraphRecordReader::nodePoint(std::uint32_t node, os::Point3& out) { throw std::logic_error("nodePoint not built"); }
std::uint32_t GraphRecordReader::compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) { throw std::logic_error("compositeParts not built"); }
void GraphRecordReader::edgeLocation(std::uint32_t edge, EdgeLocation& out) { throw std::logic_error("edgeLocation not built"); }
std::uint64_t GraphRecordReader::edgeDetailPosition(const EdgeRecord& edge) { throw std::logic_error("edgeDetailPosition not built"); }
std::uint64_t GraphRecordReader::edgeDetailPositionAndDirection(std::uint32_t edge, bool& reversed) { throw std::logic_error("edgeDetailPositionAndDirection not built"); }

}  // namespace map
