/*
 * Defines the holder's members where Route is a complete type, as deleting it needs; a second
 * takeRoute returns null.
 */
#include "routing/multimap/building/RouteLegs.h"

#include <utility>

#include "guidance/route/Route.h"

namespace routing::multimap {

LegHolder::LegHolder(std::unique_ptr<guidance::Route> route) : route_(std::move(route)) {}

LegHolder::~LegHolder() = default;

std::unique_ptr<guidance::Route> LegHolder::takeRoute() { return std::move(route_); }

}  // namespace routing::multimap
