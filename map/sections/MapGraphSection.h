// The road graph of one routing map as the rest of the program sees it:
// nodes, edges, adjacency, geometry, names, junctions, conditions and class
// tables, decoded on demand from the map file.  The base class answers every
// operation over the shared RoadGraphData and a record reader of the graph's
// layout; the cached, profile-evaluating and directed sections override
// some of them.
//
// A section belongs to one thread at a time (its streams and record reader
// keep read positions); the RoadGraphData under it is shared read-only.
// Callers pass node and edge ids below nodeCount and edgeCount.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"

namespace os {
struct DateTime;
class String;
}  // namespace os

namespace map {

class GraphRecordReaderBase;

class MapGraphSection {
public:
    // Turn costs of this value forbid the turn.
    static constexpr std::int32_t kForbidden = -1;

    // Holds the three without owning them; the map keeps them alive.
    MapGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context);
    virtual ~MapGraphSection();
    MapGraphSection(const MapGraphSection&) = delete;
    MapGraphSection& operator=(const MapGraphSection&) = delete;

    virtual void setRawMode(bool raw);
    virtual bool isRawMode() const;
    virtual std::uint32_t nodeCount() const;
    virtual std::uint32_t edgeCount() const;
    virtual NodeRecord& readNode(std::uint32_t node, NodeRecord& out);
    // hint: the edge's location when the caller has it (edgeLocation).
    virtual EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint = nullptr);
    // Returns the position after the details.
    virtual std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask);
    virtual void bounds(os::Rect& out) const;
    virtual std::uint32_t outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out);
    virtual std::uint32_t readEdgeRange(std::uint32_t first, std::uint32_t end,
                                        std::vector<EdgeSummary>& out);
    virtual std::uint32_t incomingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out);
    virtual std::uint32_t adjacency(std::uint32_t first, std::uint32_t end, std::vector<std::uint32_t>& out);
    virtual bool splitCompositeEdge(const EdgeReference& edge, EdgeReference& first, EdgeReference& second);
    virtual std::uint32_t edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out);
    virtual std::uint32_t edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out);
    virtual void edgeInfo(const EdgeRecord& edge, EdgeInfo& out);
    virtual std::uint32_t expandCompositeEdges(const std::vector<EdgeReference>& edges,
                                               std::vector<EdgeReference>& out);
    // Each item: an edge id, travelled the stored way when direction is 1.
    virtual std::uint32_t chainPolyline(const std::vector<EdgeReference>& chain, std::vector<os::Point>& out);
    virtual std::uint32_t borderNodes(std::vector<std::uint32_t>& out);
    virtual std::int32_t edgeLayer(std::uint32_t edge, std::uint32_t direction, std::uint32_t requestMask);
    virtual std::uint32_t edgeStartNode(const EdgeRecord& edge);
    virtual bool junctionInfo(const EdgeReference& from, const EdgeReference& to, JunctionInfo& out);
    virtual void turnCost(std::uint32_t turnTableKey, std::uint32_t fromSlot, std::uint32_t toSlot,
                          os::Point3& out);
    virtual std::uint32_t turnCosts(std::uint32_t turnTableKey, std::uint32_t n, bool byRow,
                                    std::vector<os::Point3>& out);
    virtual std::int32_t profileValue(std::int8_t turnCode);
    virtual std::uint32_t* defaultValue(std::uint32_t* out);
    // directedEdge: edge id × 2 + direction.
    virtual std::uint32_t linkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out);
    virtual std::uint32_t collectLinkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out);
    virtual bool text(std::int32_t textId, std::uint16_t language, os::String& out);
    virtual std::uint32_t matrixBit(std::uint32_t row, std::uint32_t column);
    virtual void edgeLocation(std::uint32_t edge, EdgeLocation& out);
    virtual const LaneEntry* laneEntries(const LaneRequest& request, const std::vector<os::String>& texts,
                                         std::uint32_t textCount, std::vector<LaneEntry>& out,
                                         std::uint32_t& count);
    virtual std::uint32_t compositeParts(const EdgeRecord& edge, std::vector<std::uint32_t>& out);
    virtual os::Point3& nodePoint(std::uint32_t node, os::Point3& out);
    virtual std::uint64_t edgeGeometryOffset(const EdgeRecord& edge);
    virtual std::uint64_t edgeGeometryOffsetAndDirection(std::uint32_t edge, bool& reversed);
    // ruleIndex is 1-based; 0 means no rule and always matches.
    virtual bool conditionGroupMatches(std::uint32_t ruleIndex, const os::DateTime& when);
    virtual const std::vector<ConditionRecord>& conditionRecords();
    // Null when the group holds no entry of that kind.
    virtual const ClassEntry* classEntry(std::uint32_t kindBit, std::uint32_t group, std::uint32_t& count);
    virtual std::uint32_t classIndex(std::uint32_t row, std::uint32_t key);
    virtual std::uint32_t classMaskValue(std::uint32_t row, std::uint32_t key);
    // readEdge through the most derived section; the result may be the
    // caller's buffer or a record the section keeps.
    virtual const EdgeRecord& readEdgeVirtual(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint);
    virtual void visitOutgoingEdges(const NodeRecord& node, EdgeVisitor& visitor, EdgeRecord& buffer);
    virtual void flush(bool all);

    // Lets the record reader keep the edge index entries it has read.
    void enableEdgeIndexCache();
    // A text in the first of the current language, US English and the
    // map's own language that has it; empty for id -1 or when none has it.
    os::String localText(std::int32_t textId);
    // The vehicle and option bits a request sets; composite edges take the
    // cost of the first lane whose mask holds all of them.
    std::uint32_t sectionFlags() const { return sectionFlags_; }

    RoadGraphData& data() const { return data_; }
    GraphStreamSet& streams() const { return streams_; }
    MapSectionContext& context() const { return context_; }
    GraphRecordReaderBase& recordReader() const { return *reader_; }

protected:
    void setSectionFlags(std::uint32_t flags) { sectionFlags_ = flags; }
    // Gives the points of edge's polyline in out their heights: those of the
    // end nodes, spread between them by distance along the polyline.
    void spreadHeights(const EdgeRecord& edge, std::vector<os::Point3>& out);

private:
    // The polyline of edgePolyline in either kind of point.
    template <class P>
    std::uint32_t polyline(const EdgeRecord& edge, std::vector<P>& out);
    void readJunctionPayload(std::uint32_t payloadOffset, JunctionInfo& out);

    RoadGraphData& data_;
    GraphStreamSet& streams_;
    MapSectionContext& context_;
    std::unique_ptr<GraphRecordReaderBase> reader_;
    std::vector<ConditionRecord> conditions_;
    std::uint32_t sectionFlags_ = 0;
};

}  // namespace map
