// The names of the lanes gauge's pictures read back into the arrows and the
// variant they stand for, as the skin's index places the files.
#include "app/route/LaneImages.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(LaneImageNames, EveryNameReadsBackIntoItsArrowsAndVariant) {
    for (int arrows = 1; arrows < 256; ++arrows) {
        for (const bool withRoute : {false, true}) {
            if (withRoute && arrows >= 0x80) continue;
            SCOPED_TRACE(arrows);
            RouteLanes::Lane lane;
            lane.arrows = static_cast<std::uint8_t>(arrows);
            lane.route = static_cast<std::uint8_t>(arrows);
            std::uint8_t read = 0;
            bool readRoute = !withRoute;
            ASSERT_TRUE(parseLaneImageName(laneImageName(lane, withRoute), read, readRoute));
            EXPECT_EQ(read, arrows);
            EXPECT_EQ(readRoute, withRoute);
        }
    }
    // Two places per mask, the route's second: no two pictures share one.
    EXPECT_EQ(laneImageSlot(0x14, false), 40);
    EXPECT_EQ(laneImageSlot(0x14, true), 41);
}

TEST(LaneImageNames, NamesThatAreNoLanePictureAreRefused) {
    for (const char16_t* name :
         {u"mb_lanes_our.png", u"mb_lanes_noroute.png", u"mb_lanes_left_left_our.png",
          u"mb_lanes_straight_left_noroute.png", u"mb_lanes_sharp_right_our.png", u"mb_lanes_leftx_our.png",
          u"mb_lanes_left_our.PNG", u"mb_lanes_left", u"mb_lanes_bg_left.png", u"mb_lanes_progress.png",
          u"mb_lanes__left_our.png"}) {
        std::uint8_t arrows = 0;
        bool withRoute = false;
        EXPECT_FALSE(parseLaneImageName(os::String(name), arrows, withRoute)) << os::String(name).length();
    }
    std::uint8_t arrows = 0;
    bool withRoute = false;
    ASSERT_TRUE(
        parseLaneImageName(os::String(u"mb_lanes_sharp_left_slight_left_our.png"), arrows, withRoute));
    EXPECT_EQ(arrows, 0x0A) << "a part that ends like another is read whole";
}

}  // namespace
}  // namespace app
