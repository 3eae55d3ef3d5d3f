// What position snapping on a routing map takes and gives: the position
// with the edges it is thought to lie on, and the directed edges it may lie
// on, as routing and road matching start from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/DrawFlags.h"

namespace map {

struct SnapRequest {
    // x, y in map units and a third word carried along.
    os::Point3 position;
    // Stored edge ids to try first, in order.
    std::vector<std::uint32_t> candidateEdges;
};

// One direction of travel on one projection of the position.
struct MatchCandidate {
    // Flag bits: 0 always; 9 the to node is a border node; 10 set while the
    // candidate is not filled; 11-31 the edge's flag bits 0-20.
    static constexpr std::uint32_t kBorderNode = 1u << 9;
    static constexpr std::uint32_t kUnfilled = 1u << 10;

    // The projection's stored edge id, twice (-1 when unset).
    std::int32_t edge = -1;
    std::int32_t edgeAgain = -1;
    // In the direction of travel.
    std::int32_t fromNode = -1;
    std::int32_t toNode = -1;
    // Bits 0-30 the edge's cost; bit 31 is the candidate's own.
    std::uint32_t cost = 0;
    std::uint32_t flags = 1u | kUnfilled;
    DrawFlags drawFlags;
    // The projected point, the projection's three further measures and its
    // distance; -1 where unset.
    os::Point projected;
    std::array<std::int32_t, 3> measures{-1, -1, -1};
    std::int32_t distance = -1;
};

struct SnapResult {
    // Copied from the request.
    os::Point3 position;
    // The edge of the last projection that gave a candidate, twice.
    std::int32_t edge = -1;
    std::int32_t edgeAgain = -1;
    // That projection's distance, squared.
    float squaredDistance = 0.0f;
    std::vector<std::unique_ptr<MatchCandidate>> candidates;
};

}  // namespace map
