/*
 * Supplies the default clock of the friends and road event services, both through one helper so
 * that their times count from the same epoch, and passes point icon drawing on to the current
 * skin.
 */
#include "screens/mapscreen/balloons/BalloonServices.h"

#include <chrono>

#include "graphics/skin/SkinServices.h"

namespace screens {

namespace {

std::int64_t secondsSince1970() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t FriendsAccess::nowSeconds() const { return secondsSince1970(); }

std::int64_t RoadEventAccess::nowSeconds() const { return secondsSince1970(); }

void MapObjectLooks::drawPointIcon(graphics::Canvas& canvas, const os::Rect& rect, std::int32_t icon) const {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // With no current skin, nothing is drawn.
    if (!skin) return;
    skin->drawPoiIcon(canvas, 0, icon, 0, 0, rect.x0, rect.y0, rect.width(), rect.height());
}

}  // namespace screens
