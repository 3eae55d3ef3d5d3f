// The two ends of an engine route as the search between positions found
// them: the start and target candidates (the projected points on their
// elements), the nodes at which the path enters and leaves the road network
// and the path's weight.  Routes keep it and write it at the head of their
// stream in a fixed form of 332 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "routing/search/SeedNodes.h"

namespace routing {

struct RouteEnds {
    static constexpr std::uint32_t kStreamSize = 332;
    // Where the fixed form keeps its fields.
    static constexpr std::uint32_t kStartNodeAt = 136;
    static constexpr std::uint32_t kTargetNodeAt = 176;
    static constexpr std::uint32_t kTargetAt = 204;
    static constexpr std::uint32_t kWeightAt = 328;
    static constexpr std::int32_t kNoNode = -1;

    SeedCandidate start;
    // The node records where the path enters and leaves the network; both
    // ids -1 when start and target lie on one element.
    GraphNode startNode;
    GraphNode targetNode;
    SeedCandidate target;
    std::uint32_t weight = 0xFFFFFFFFu;

    RouteEnds() = default;
    explicit RouteEnds(const PositionRoute& route)
        : start(route.startCandidate),
          startNode(route.startNode),
          targetNode(route.targetNode),
          target(route.targetCandidate),
          weight(route.weight) {}

    std::int32_t startNodeId() const { return static_cast<std::int32_t>(startNode.id); }
    std::int32_t targetNodeId() const { return static_cast<std::int32_t>(targetNode.id); }
    bool onOneElement() const { return startNodeId() == kNoNode && targetNodeId() == kNoNode; }

    std::array<std::uint8_t, kStreamSize> encode() const;
    // From the fixed form; any bytes give some ends, which the reader then
    // checks against its section.
    static RouteEnds decode(const std::uint8_t* bytes);
};

}  // namespace routing
