// What the application core needs of the routing graph before the routing
// engine exists: how a routing element id splits into its map and its id
// inside that map.  The engine's own graph uses the same rule.
#pragma once

#include <cstdint>

namespace app {

class RoutingGraph {
public:
    // A routing element id split into its map number and its id inside that
    // map.
    struct ElementIdParts {
        std::int32_t mapNumber;
        std::uint32_t localId;
    };

    // Top bit clear: map number in bits 26 to 30, local id in bits 0 to 25;
    // top bit set: map number 32 plus bits 24 to 30, local id in bits 0 to 23.
    static ElementIdParts decodeElementId(std::uint32_t id);
};

}  // namespace app
