#include "app/modules/RoutingGraph.h"

namespace app {

RoutingGraph::ElementIdParts RoutingGraph::decodeElementId(std::uint32_t id) {
    if ((id & 0x80000000u) == 0)
        return ElementIdParts{static_cast<std::int32_t>((id >> 26) & 0x1Fu), id & 0x03FFFFFFu};
    return ElementIdParts{32 + static_cast<std::int32_t>((id >> 24) & 0x7Fu), id & 0x00FFFFFFu};
}

}  // namespace app
