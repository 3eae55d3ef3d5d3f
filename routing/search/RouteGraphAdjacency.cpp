/*
 * Lists a node's edges for one search side and closes those whose restriction refuses that side's
 * value. prepare copies the constructor's settings into two expanders, one per side, and has to
 * run before edgesOf, which picks an expander and lets it refill one shared buffer. Closed edges
 * stay in the list with their open flags cleared.
 */
#include "routing/search/RouteGraphAdjacency.h"

namespace routing {

RouteGraphAdjacency::RouteGraphAdjacency(RouteBuildGraph& graph, const os::Point& point,
                                         std::uint32_t forwardValue, std::uint32_t backwardValue, bool exempt,
                                         std::uint32_t exemption)
    : graph_(graph),
      point_(point),
      values_{forwardValue, backwardValue},
      exempt_(exempt),
      exemption_(exemption) {}

void RouteGraphAdjacency::prepare() {
    for (Expander& e : expanders_) {
        e.point = point_;
        e.exempt = exempt_;
        e.exemption = exemption_;
    }
    // The sides are crossed: side 0 checks restrictions[1] against the backward value, side 1
    // restrictions[0] against the forward one.
    expanders_[0].direction = 1;
    expanders_[0].value = values_[1];
    expanders_[1].direction = 0;
    expanders_[1].value = values_[0];
}

const std::vector<RouteBuildItem>& RouteGraphAdjacency::edgesOf(std::uint32_t direction, std::uint32_t node,
                                                                std::uint32_t labelWeight) {
    // The next call, for either side, overwrites the buffer behind the returned reference.
    expanders_[direction & 1].expand(graph_, node, labelWeight, buffer_);
    return buffer_;
}

void RouteGraphAdjacency::Expander::expand(RouteBuildGraph& graph, std::uint32_t node,
                                           std::uint32_t labelWeight,
                                           std::vector<RouteBuildItem>& out) const {
    out.clear();
    if (graph.version() > 28) {
        graph.edgesOfNode(node, out);
    } else {
        graph.edgesOfNodeOlder(node, out);
    }
    const std::uint32_t elements = graph.elementCount();
    // Signed bytes let the bound go negative, and then no class is skipped: 3 and 1 give 2, so
    // classes 0 and 1 stay unchecked, while 0xFF and 0 give -1.
    const std::int32_t bound = static_cast<std::int32_t>(static_cast<std::int8_t>(graph.parameterByte(0))) -
                               static_cast<std::int32_t>(static_cast<std::int8_t>(graph.parameterByte(1)));
    for (RouteBuildItem& item : out) {
        if (item.element >= elements || (item.flags & RouteBuildItem::kExempt) != 0) continue;
        if (exempt && labelWeight < kExemptWeight) continue;
        if (static_cast<std::int32_t>(item.classByte & 0xFu) < bound) continue;
        if (!graph.restrictionAllows(item.restrictions[direction & 1], value)) {
            item.flags &= ~(RouteBuildItem::kOpenAlong | RouteBuildItem::kOpenAgainst);
        }
    }
}

}  // namespace routing
