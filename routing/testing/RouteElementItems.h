// What an engine route's element iterator yields, one item per element,
// so that tests can compare a whole walk with the elements they expect.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "guidance/route/Route.h"
#include "routing/route/EngineRouteIterators.h"

namespace routing::testing {

struct RouteElementItem {
    std::int32_t ref;
    std::int32_t from;
    std::int32_t to;
    bool operator==(const RouteElementItem&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RouteElementItem& item) {
    return out << "{" << item.ref << ", " << item.from << " -> " << item.to << "}";
}

inline std::vector<RouteElementItem> routeElementItems(guidance::RouteIteratorHolder it) {
    std::vector<RouteElementItem> out;
    for (; it.isValid(); it->next()) {
        out.push_back({it->currentConst().elementId,
                       EngineRouteElementIterator::fromNodeOf(it->currentConst()),
                       EngineRouteElementIterator::toNodeOf(it->currentConst())});
    }
    return out;
}

}  // namespace routing::testing
