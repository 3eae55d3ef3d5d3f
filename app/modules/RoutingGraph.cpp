#include "app/modules/RoutingGraph.h"

namespace app {

// The rule is inline at every use; these hold for every build.
static_assert(RoutingGraph::makeElementId(5, 100) == 0x14000064u);
static_assert(RoutingGraph::makeElementId(40, 100) == 0x88000064u);
static_assert(RoutingGraph::junctionId(3) == 0xFE000003u);

}  // namespace app
