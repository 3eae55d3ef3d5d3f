#include "app/modules/RoutingGraph.h"

namespace app {

RoutingGraph::ElementIdParts RoutingGraph::decodeElementId(std::uint32_t id) {
    if ((id & 0x80000000u) == 0)
        return ElementIdParts{static_cast<std::int32_t>((id >> 26) & 0x1Fu), id & 0x03FFFFFFu};
    return ElementIdParts{32 + static_cast<std::int32_t>((id >> 24) & 0x7Fu), id & 0x00FFFFFFu};
}

std::int32_t RoutingGraph::mapOfElementId(ElementId id) {
    return decodeElementId(static_cast<std::uint32_t>(id)).mapNumber;
}

RoutingGraph::ElementId RoutingGraph::makeElementId(std::int32_t mapNumber, std::int32_t localId) {
    if (localId == kNoElement) return kNoElement;
    const auto local = static_cast<std::uint32_t>(localId);
    const auto map = static_cast<std::uint32_t>(mapNumber);
    if (mapNumber < 32) return static_cast<ElementId>(local | map << 26);
    return static_cast<ElementId>(local | (0x80u | (map - 32)) << 24);
}

}  // namespace app
