// Edges of the older road graph layout as the tests write them.
#pragma once

#include <cstdint>

#include "mapwriter/LegacyGraphRecordWriter.h"

namespace map::testing {

// A simple edge stored from -> to.
inline writer::LegacyEdge simpleLegacyEdge(std::uint32_t from, std::uint32_t to, std::uint32_t length,
                                           std::uint32_t classIndex = 0) {
    writer::LegacyEdge e;
    e.from = from;
    e.nodeA = from;
    e.nodeB = to;
    e.length = length;
    e.classIndex = classIndex;
    return e;
}

// A composite edge from -> to through middle: its parts are the middle
// node's outgoing edges at the two offsets.
inline writer::LegacyEdge compositeLegacyEdge(std::uint32_t from, std::uint32_t middle, std::uint32_t to,
                                              std::uint32_t length, std::uint32_t firstPartOffset = 0,
                                              std::uint32_t secondPartOffset = 0) {
    writer::LegacyEdge e;
    e.from = from;
    e.composite = true;
    e.middleNode = middle;
    e.nodeB = to;
    e.length = length;
    e.firstPartOffset = firstPartOffset;
    e.secondPartOffset = secondPartOffset;
    return e;
}

}  // namespace map::testing
