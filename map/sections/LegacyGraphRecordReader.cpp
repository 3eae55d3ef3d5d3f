// Scaffolding: every operation throws until its body is written.
#include "map/sections/GraphRecordReader.h"

#include <stdexcept>

#include "map/sections/MapGraphSection.h"

namespace map {

LegacyGraphRecordReader::LegacyGraphRecordReader(MapGraphSection& section) : GraphRecordReaderBase(section) {}
LegacyGraphRecordReader::~LegacyGraphRecordReader() = default;
NodeRecord& LegacyGraphRecordReader::readNode(std::uint32_t node, NodeRecord& out) { throw std::logic_error("readNode not built"); }
EdgeRecord& LegacyGraphRecordReader::readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) { throw std::logic_error("readEdge not built"); }
std::uint64_t LegacyGraphRecordReader::readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) { throw std::logic_error("readEdgeDetails not built"); }
std::uint32_t LegacyGraphRecordReader::edgeSummaries(std::uint32_t first, std::uint32_t end, std::vector<EdgeSummary>& out) { throw std::logic_error("edgeSummaries not built"); }
std::uint32_t LegacyGraphRecordReader::edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out, const os::Point& reference) { throw std::logic_error("edgeShape3D not built"); }
std::uint32_t LegacyGraphRecordReader::edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out, const os::Point& reference) { throw std::logic_error("edgeShape not built"); }
void LegacyGraphRecordReader::edgeInfo(const EdgeRecord& edge, EdgeInfo& out) { throw std::logic_error("edgeInfo not built"); }
std::int32_t LegacyGraphRecordReader::edgeCost(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) { throw std::logic_error("edgeCost not built"); }
std::uint32_t LegacyGraphRecordReader::edgeStartNode(const EdgeRecord& edge) { throw std::logic_error("edgeStartNode not built"); }
bool LegacyGraphRecordReader::splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) { throw std::logic_error("splitCompositeEdge not built"); }
void LegacyGraphRecordReader::enableEdgeIndexCache() { throw std::logic_error("enableEdgeIndexCache not built"); }
os::Point3& LegacyGraphRecordReader::nodePoint(std::uint32_t node, os::Point3& out) { throw std::logic_error("nodePoint not built"); }
std::uint32_t LegacyGraphRecordReader::compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) { throw std::logic_error("compositeParts not built"); }
void LegacyGraphRecordReader::edgeLocation(std::uint32_t edge, EdgeLocation& out) { throw std::logic_error("edgeLocation not built"); }

}  // namespace map
