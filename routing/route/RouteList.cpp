/*
 * Owns the main route, at index 0, and its alternatives in the order they were appended.
 */
#include "routing/route/RouteList.h"

#include <utility>

#include "guidance/route/Route.h"

namespace routing {

RouteList::RouteList(std::unique_ptr<guidance::Route> main) { routes_.push_back(std::move(main)); }

RouteList::~RouteList() = default;

void RouteList::append(std::unique_ptr<guidance::Route> alternative) {
    routes_.push_back(std::move(alternative));
}

std::unique_ptr<guidance::Route> RouteList::take(std::size_t i) {
    if (i >= routes_.size()) return nullptr;
    // The emptied slot stays, so other indexes hold and taking it again gives null.
    return std::move(routes_[i]);
}

}  // namespace routing
