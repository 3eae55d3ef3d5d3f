#include "screens/mapscreen/balloons/BalloonServices.h"

#include <chrono>

#include "graphics/skin/SkinServices.h"

namespace screens {

namespace {

FriendsAccess* gFriends = nullptr;
DispatchAccess* gDispatch = nullptr;
RoadEventAccess* gRoadEvents = nullptr;
MapObjectLooks* gLooks = nullptr;

std::int64_t secondsSince1970() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t FriendsAccess::nowSeconds() const { return secondsSince1970(); }

FriendsAccess& FriendsAccess::current() {
    static FriendsAccess none;
    return gFriends ? *gFriends : none;
}

void FriendsAccess::install(FriendsAccess* access) { gFriends = access; }

DispatchAccess& DispatchAccess::current() {
    static DispatchAccess none;
    return gDispatch ? *gDispatch : none;
}

void DispatchAccess::install(DispatchAccess* access) { gDispatch = access; }

std::int64_t RoadEventAccess::nowSeconds() const { return secondsSince1970(); }

RoadEventAccess& RoadEventAccess::current() {
    static RoadEventAccess none;
    return gRoadEvents ? *gRoadEvents : none;
}

void RoadEventAccess::install(RoadEventAccess* access) { gRoadEvents = access; }

void MapObjectLooks::drawPointIcon(graphics::Canvas& canvas, const os::Rect& rect, std::int32_t icon) const {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    skin->drawPoiIcon(canvas, 0, icon, 0, 0, rect.x0, rect.y0, rect.width(), rect.height());
}

MapObjectLooks& MapObjectLooks::current() {
    static MapObjectLooks plain;
    return gLooks ? *gLooks : plain;
}

void MapObjectLooks::install(MapObjectLooks* looks) { gLooks = looks; }

}  // namespace screens
