// What the application core needs of the routing graph before the routing
// engine exists: how a routing element id is made from its map and its id
// inside that map, and split again.  The engine's own graph uses the same
// rule.
#pragma once

#include <cstdint>

namespace app {

class RoutingGraph {
public:
    // A routing element id; -1 is none.
    using ElementId = std::int32_t;
    static constexpr ElementId kNoElement = -1;

    // The highest map number a routing map may take: the long form of the
    // id ends at map 159, which stays free.
    static constexpr std::int32_t maxRoutingMapNumber() { return 158; }

    // A routing element id split into its map number and its id inside that
    // map.
    struct ElementIdParts {
        std::int32_t mapNumber;
        std::uint32_t localId;
    };

    // Top bit clear: map number in bits 26 to 30, local id in bits 0 to 25;
    // top bit set: map number 32 plus bits 24 to 30, local id in bits 0 to 23.
    static ElementIdParts decodeElementId(std::uint32_t id);
    static std::int32_t mapOfElementId(ElementId id);
    // kNoElement for local id -1.  The local id must fit its field: 26 bits
    // below map 32, 24 bits from there to maxRoutingMapNumber().
    static ElementId makeElementId(std::int32_t mapNumber, std::int32_t localId);
};

}  // namespace app
