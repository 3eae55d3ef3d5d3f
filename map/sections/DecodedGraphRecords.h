// The decoded nodes and plain edges of one road graph section, kept by id in
// pages of plain arrays.  A route search reads most records of a map many
// times over, and so does every later search of the same map; a look-up here
// is an index and a copy, where the entry-bounded record caches cost a hash
// look-up, a list move and, once they are full, an eviction on every miss.
//
// An edge keeps its varying words in 32 bytes; the rest of its record (access
// mask, class words, turn slots, rows and parts) is one of a table of
// distinct such tails, which the edges of a map share by the thousand.
// Pages are made as records come in, while the store stays within its
// budget; beyond it, or for an edge whose details lie past 32 bits or whose
// tail the table has no room for, nothing is kept and the caller caches the
// record as before.  Nothing here locks: the owning section serialises every
// call with the release.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "map/sections/GraphRecords.h"

namespace map {

class DecodedGraphRecords {
public:
    // budget: the bytes the pages and the tail table may take; 0 keeps
    // nothing.
    explicit DecodedGraphRecords(std::size_t budget);
    ~DecodedGraphRecords();
    DecodedGraphRecords(const DecodedGraphRecords&) = delete;
    DecodedGraphRecords& operator=(const DecodedGraphRecords&) = delete;

    // The bytes the cache profile gives the store: none for a device short of
    // memory (0), enough for the nodes and edges of a large map otherwise.
    static std::size_t budgetOf(std::uint32_t cacheProfile);

    // False, with out untouched, when the record is not kept.
    bool node(std::uint32_t id, NodeRecord& out) const;
    bool edge(std::uint32_t id, EdgeRecord& out) const;
    // Whether the edge's record is kept, without reading it.
    bool hasEdge(std::uint32_t id) const;
    // False when the record was not kept (budget spent, a tail that does not
    // fit); such a record is the caller's to cache.
    bool keepNode(std::uint32_t id, const NodeRecord& record);
    bool keepEdge(std::uint32_t id, const EdgeRecord& record);

    // Forget every node or every edge (and the tail table); the bytes freed.
    std::size_t releaseNodes();
    std::size_t releaseEdges();

    std::size_t budget() const { return budget_; }
    void setBudget(std::size_t bytes);
    std::size_t memoryUsage() const { return nodeBytes_ + edgeBytes_; }
    std::uint32_t nodeCount() const { return nodes_; }
    std::uint32_t edgeCount() const { return edges_; }

    // The fields of an edge record that the tail table holds.
    struct Tail {
        std::uint32_t partOffsets = 0;
        std::uint32_t accessMask = 0;
        std::array<std::uint32_t, 4> classWords{};
        std::array<std::uint8_t, 2> slots{};
        std::uint16_t unused = 0;
        std::uint32_t matrixRow = 0;
        std::array<std::uint32_t, 4> rowValues{};
        std::uint32_t firstPart = 0;
        std::uint32_t lastPart = 0;

        bool operator==(const Tail&) const = default;
    };

private:
    static constexpr std::uint32_t kPageBits = 10;
    static constexpr std::uint32_t kPageSize = 1u << kPageBits;
    // Tail numbers are 16 bits wide in a packed edge.
    static constexpr std::uint32_t kMaxTails = 1u << 16;

    struct PackedEdge {
        std::uint32_t nodeA;
        std::uint32_t nodeWord;
        std::uint32_t nodeB;
        std::uint32_t flags;
        std::int32_t cost;
        std::int32_t reverseCost;
        std::uint32_t detailPosition;
        // Bit 16: the entry holds a record; bits 0-15 its tail.
        std::uint32_t tailWord;
    };
    static_assert(sizeof(PackedEdge) == 32);

    struct NodePage {
        NodeRecord records[kPageSize];
        std::uint64_t kept[kPageSize / 64] = {};
    };
    struct EdgePage {
        PackedEdge records[kPageSize];
    };
    struct TailHash {
        std::size_t operator()(const Tail& t) const;
    };

    // Whether a page of the size fits the budget next to what is held.
    bool fits(std::size_t bytes) const { return memoryUsage() + bytes <= budget_; }
    // The tail's number, added when there is room; -1 otherwise.
    std::int32_t tailNumber(const Tail& tail);

    std::size_t budget_;
    std::vector<std::unique_ptr<NodePage>> nodePages_;
    std::vector<std::unique_ptr<EdgePage>> edgePages_;
    std::vector<Tail> tails_;
    std::unordered_map<Tail, std::uint32_t, TailHash> tailIndex_;
    std::size_t nodeBytes_ = 0;
    std::size_t edgeBytes_ = 0;
    std::uint32_t nodes_ = 0;
    std::uint32_t edges_ = 0;
};

}  // namespace map
