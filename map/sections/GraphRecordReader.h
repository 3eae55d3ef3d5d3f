// Turns bit positions in the road graph tables into node, edge, geometry and
// detail records.  Two layouts: GraphRecordReader for graph versions 27 on,
// LegacyGraphRecordReader for 25 and 26.  Every read goes through the stream
// of its table kind, so readers of different kinds never move each other's
// cursors; reads that must see a derived section's view of an edge (its
// cache, its evaluated costs) go back through the owning section.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/SectionBlockCache.h"

namespace map {

class MapGraphSection;
class MapSectionContext;

class GraphRecordReaderBase {
public:
    // The layout that the section's graph version uses.
    static std::unique_ptr<GraphRecordReaderBase> create(MapGraphSection& section);

    explicit GraphRecordReaderBase(MapGraphSection& section);
    virtual ~GraphRecordReaderBase();
    GraphRecordReaderBase(const GraphRecordReaderBase&) = delete;
    GraphRecordReaderBase& operator=(const GraphRecordReaderBase&) = delete;

    virtual NodeRecord& readNode(std::uint32_t node, NodeRecord& out) = 0;
    // location: the edge's edge index entry when the caller has it.
    virtual EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) = 0;
    virtual std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out,
                                          std::uint32_t partMask) = 0;
    virtual std::uint32_t edgeSummaries(std::uint32_t first, std::uint32_t end,
                                        std::vector<EdgeSummary>& out) = 0;
    // Shape points relative to reference; returns how many were appended.
    virtual std::uint32_t edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out,
                                      const os::Point& reference) = 0;
    virtual std::uint32_t edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out,
                                    const os::Point& reference) = 0;
    virtual void edgeInfo(const EdgeRecord& edge, EdgeInfo& out) = 0;
    virtual std::int32_t edgeCost(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) = 0;
    virtual std::uint32_t edgeStartNode(const EdgeRecord& edge) = 0;
    virtual bool splitCompositeEdge(const EdgeReference& edge, EdgeReference& first,
                                    EdgeReference& second) = 0;
    virtual void enableEdgeIndexCache() = 0;
    virtual os::Point3& nodePoint(std::uint32_t node, os::Point3& out) = 0;
    virtual std::uint32_t compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) = 0;
    virtual void edgeLocation(std::uint32_t edge, EdgeLocation& out) = 0;
    // Where the edge's details lie: here, the detail position of the record
    // the section reads.
    virtual std::uint64_t edgeDetailPosition(const EdgeRecord& edge);
    virtual std::uint64_t edgeDetailPositionAndDirection(std::uint32_t edge, bool& reversed);

protected:
    MapGraphSection& section_;
    RoadGraphData& data_;
    MapSectionContext& context_;
    GraphStreamSet& streams_;
};

// Graph versions 27 to 31.
class GraphRecordReader : public GraphRecordReaderBase {
public:
    explicit GraphRecordReader(MapGraphSection& section);
    ~GraphRecordReader() override;

    NodeRecord& readNode(std::uint32_t node, NodeRecord& out) override;
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) override;
    std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) override;
    std::uint32_t edgeSummaries(std::uint32_t first, std::uint32_t end,
                                std::vector<EdgeSummary>& out) override;
    std::uint32_t edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out,
                              const os::Point& reference) override;
    std::uint32_t edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out,
                            const os::Point& reference) override;
    void edgeInfo(const EdgeRecord& edge, EdgeInfo& out) override;
    std::int32_t edgeCost(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) override;
    std::uint32_t edgeStartNode(const EdgeRecord& edge) override;
    bool splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) override;
    void enableEdgeIndexCache() override;
    os::Point3& nodePoint(std::uint32_t node, os::Point3& out) override;
    std::uint32_t compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) override;
    void edgeLocation(std::uint32_t edge, EdgeLocation& out) override;
    std::uint64_t edgeDetailPosition(const EdgeRecord& edge) override;
    std::uint64_t edgeDetailPositionAndDirection(std::uint32_t edge, bool& reversed) override;

private:
    // An edge as readEdge decoded it from the file into a fresh record.
    // Only simple edges are served again: a composite edge's record depends
    // on the section's flags and on what the caller's record held.  Row
    // values reach the caller's record only when the edge's record has them.
    struct KeptEdge {
        EdgeRecord record;
        bool simple = false;
        bool rowValues = false;
    };

    // The output of a readEdge without a location, from the kept records;
    // false when the edge is not among them.
    bool readKeptEdge(std::uint32_t edge, EdgeRecord& out);

    std::unique_ptr<SectionBlockCache> edgeIndexCache_;
    // A search reads a node's outgoing range through edgeSummaries and then
    // most of its edges again through readEdge: the edges of the last short
    // range are kept so that each is decoded once.  They depend on the
    // read-only graph data alone, so they never go stale.
    std::uint32_t keptFirst_ = 0;
    std::vector<KeptEdge> kept_;
    std::vector<KeptEdge> spareKept_;
    // Whether the simple edge readEdge produced last had row values.
    bool lastRowValues_ = false;
};

// Graph versions 25 and 26: composite edges name a middle node and the
// offsets of their two parts among its outgoing edges.
class LegacyGraphRecordReader : public GraphRecordReaderBase {
public:
    explicit LegacyGraphRecordReader(MapGraphSection& section);
    ~LegacyGraphRecordReader() override;

    NodeRecord& readNode(std::uint32_t node, NodeRecord& out) override;
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* location) override;
    std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) override;
    std::uint32_t edgeSummaries(std::uint32_t first, std::uint32_t end,
                                std::vector<EdgeSummary>& out) override;
    std::uint32_t edgeShape3D(const EdgeRecord& edge, std::vector<os::Point3>& out,
                              const os::Point& reference) override;
    std::uint32_t edgeShape(const EdgeRecord& edge, std::vector<os::Point>& out,
                            const os::Point& reference) override;
    void edgeInfo(const EdgeRecord& edge, EdgeInfo& out) override;
    std::int32_t edgeCost(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask) override;
    std::uint32_t edgeStartNode(const EdgeRecord& edge) override;
    bool splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second) override;
    void enableEdgeIndexCache() override;
    os::Point3& nodePoint(std::uint32_t node, os::Point3& out) override;
    std::uint32_t compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out) override;
    void edgeLocation(std::uint32_t edge, EdgeLocation& out) override;
    // Gives the location cache's memory back, as the memory-pressure
    // registry's release does (0 bytes frees nothing, any other amount
    // empties it); the bytes freed, 0 without a cache.
    std::uint32_t releaseEdgeIndexCache(std::uint32_t bytes);

private:
    // An edge index entry expanded: the composite flag, the class data
    // (access mask and class words, or for a composite edge its first
    // class word) and the bit position of the record.
    struct Location {
        std::uint32_t composite = 0;
        std::array<std::uint32_t, 5> classData{};
        std::uint32_t bitPosition = 0;
        std::uint32_t zero = 0;
    };
    Location location(std::uint32_t edge);

    std::unique_ptr<SectionBlockCache> locationCache_;
    // The cache's entry in the memory-pressure registry, which owns it.
    os::MemoryPressure::Handle registration_ = nullptr;
};

}  // namespace map
