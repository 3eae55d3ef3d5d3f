// A road graph section that keeps what it has decoded: routing and drawing
// read the same nodes, edges, polylines and texts many times over, and a
// second read of a record costs a lookup instead of a bit-stream decode.
//
// The caches (SectionCaches) are bounded by the cache profile of the
// section context and give memory back when the memory-pressure registry
// asks; while the section is pinned, the edge and turn cost caches are
// spared.  Plain nodes and evaluated plain edges go to the decoded store
// first, which keeps them by id within its budget; the record caches take
// what it does not keep.  Every cached operation holds the section lock, which is the lock
// of that registration, so that a release running on another thread never
// frees an entry in the middle of a read.  The lock is recursive: nested
// reads (a visitor that reads edges, a derived section that calls back)
// are fine.
//
// Records handed out by address (readEdgeVirtual, the visitor of
// visitOutgoingEdges) live in the cache: they stay valid until the next
// read through the section.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/SectionCaches.h"

namespace map {

class CachedGraphSection : public MapGraphSection {
public:
    CachedGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context);
    ~CachedGraphSection() override;

    // While the pin count is not 0, a memory release keeps the edge and turn
    // cost caches.  Unpinning an unpinned section leaves the count at 0.
    void pin();
    void unpin();
    std::uint32_t pinCount();

    NodeRecord& readNode(std::uint32_t node, NodeRecord& out) override;
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint = nullptr) override;
    // partMask bit 0 or 1 asks for the extra list, bits 2 and 3 each force a
    // fresh read, bit 4 lets a read without name B stop early (such a read
    // is not kept).
    std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) override;
    std::uint32_t outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) override;
    std::uint32_t readEdgeRange(std::uint32_t first, std::uint32_t end,
                                std::vector<EdgeSummary>& out) override;
    std::uint32_t edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) override;
    std::uint32_t edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) override;
    void edgeInfo(const EdgeRecord& edge, EdgeInfo& out) override;
    std::uint32_t turnCosts(std::uint32_t turnTableKey, std::uint32_t n, bool byRow,
                            std::vector<os::Point3>& out) override;
    std::uint32_t linkedEdges(std::uint32_t directedEdge, std::vector<std::uint32_t>& out) override;
    bool text(std::int32_t textId, std::uint16_t language, os::String& out) override;
    const EdgeRecord& readEdgeVirtual(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) override;
    void visitOutgoingEdges(const NodeRecord& node, EdgeVisitor& visitor, EdgeRecord& buffer) override;
    // all: forgets every edge, adjacency and turn cost.  Otherwise forgets
    // only the non-raw entries of composite edges, whose costs depend on the
    // request.
    void flush(bool all) override;

    // What the memory-pressure registry calls: frees at least bytes when
    // the caches hold that much; returns the bytes freed.
    std::uint32_t releaseCaches(std::uint32_t bytes);

    // For inspection; a caller on another thread than the section's holds
    // a SectionLock.
    SectionCaches& caches() { return caches_; }

    // Holds the section lock (recursive) for its lifetime.
    class SectionLock {
    public:
        explicit SectionLock(CachedGraphSection& section) : work_(*section.holder_) {}

    private:
        os::CacheWork work_;
    };

private:
    // Scratch vectors for one call: the section's own, or fresh ones when a
    // call further up the stack is already using those (a visitor that
    // visits).
    class Scratch;

    // The first of the current language, US English and the graph's
    // language that has a non-empty text; empty for id -1.
    void resolveText(std::int32_t textId, os::String& out);
    // Keeps an evaluated read of a plain edge in the decoded store; false
    // when the record is the record caches' to keep.
    bool keepDecoded(std::uint32_t edge, const EdgeRecord& record);
    // 3D points from cached 2D ones.
    void liftPolyline(const EdgeRecord& edge, const os::Point* points, std::uint32_t count,
                      std::vector<os::Point3>& out);

    SectionCaches caches_;
    os::MemoryPressure::Handle registration_ = nullptr;
    os::CacheBase* holder_ = nullptr;
    std::vector<std::uint32_t> scratchIds_;
    std::vector<EdgeRecord> scratchEdges_;
    bool scratchInUse_ = false;
    std::uint32_t pinCount_ = 0;
};

}  // namespace map
