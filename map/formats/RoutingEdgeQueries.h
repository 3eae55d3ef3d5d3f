// What the edge and node queries of a routing map hand out: a node with its
// outgoing edges for the path search and an iterator over the graph's
// condition records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/sections/DrawFlags.h"
#include "map/sections/GraphRecords.h"

namespace map {

// A node as the path search starts from it.
struct RoutingNode {
    std::uint8_t border = 0;
    std::uint32_t reserved = 0;
    os::Point point;
};

// One outgoing edge of a node, written into the caller's array.  Cost bit
// 31 and flag bits 1-8 belong to the caller and are kept.
struct RouteEdgeEntry {
    std::uint32_t edge = 0;
    std::uint32_t node = 0;
    std::uint32_t endNode = 0;
    std::uint32_t cost = 0;
    // Bit 0 set, bits 9 and 10 clear, bits 11-31 the edge's flag bits 0-20.
    std::uint32_t flags = 0;
    DrawFlags drawFlags;
    std::uint32_t edgeAgain = 0;
};

// Walks the graph's condition records.  It reads the section's list, so it
// must not outlive the map that made it.
class ConditionIterator {
public:
    explicit ConditionIterator(const std::vector<ConditionRecord>& records) : records_(records) {}

    // Null past the end.
    const ConditionRecord* current() const { return index_ < records_.size() ? &records_[index_] : nullptr; }
    const ConditionRecord* next() {
        if (index_ < records_.size()) ++index_;
        return current();
    }
    std::uint32_t index() const { return index_; }

private:
    const std::vector<ConditionRecord>& records_;
    std::uint32_t index_ = 0;
};

// One name of a road as the map's name lists carry it.
struct RoadNameItem {
    std::uint32_t textId = 0;
    std::uint16_t valueA = 0;
    std::uint16_t valueB = 0;
    os::String text;
};

}  // namespace map
