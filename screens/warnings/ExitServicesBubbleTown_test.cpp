// The bubble's view of a real map frame: the demo town drawn top-down at
// the street level in the default skin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/DemoTownFrame.h"
#include "render/view/MapViewport.h"
#include "screens/testing/SettingsSkinLook.h"
#include "screens/warnings/ExitServicesBubble.h"

namespace screens {
namespace {

class BubbleTownView : public testing::SettingsSkinLook {
protected:
    // The size goes both to the skin fixture and to the demo frame below, so the screen size the
    // bubble's view reports can be checked against this one value.
    static constexpr os::Point kTownPage{320, 240};
    BubbleTownView() : SettingsSkinLook(kTownPage.x, kTownPage.y) {}
};

TEST_F(BubbleTownView, AnswersFromTheFramesRenderContext) {
    render::testing::DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true, kTownPage};
    const render::MapViewport view = town.view(render::testing::DemoTownFrame::kStreetLevel, 90);
    ASSERT_TRUE(town.frame(view));
    // The points themselves do not matter here. The view keeps a reference to this list, so the
    // test compares addresses, and the list has to stay alive as long as bubbleView.
    const std::vector<std::vector<os::Point>> lines{{os::Point{1, 2}, os::Point{3, 4}}};
    const ContextBubbleView bubbleView(town.context(), lines);

    EXPECT_EQ(bubbleView.screenWidth(), kTownPage.x);
    EXPECT_EQ(bubbleView.screenHeight(), kTownPage.y);
    EXPECT_EQ(&bubbleView.routeLines(), &lines);

    // Each pixel is turned into a map point by the viewport and back by the bubble's view. Both
    // ways end in whole numbers, hence the tolerance of one pixel.
    const struct Case { os::Point screen; } cases[] = {{{100, 80}}, {{20, 200}}, {{300, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        os::Point map;
        view.screenToMap(c.screen.x, c.screen.y, map);
        const os::Point3 at{map.x, map.y, 0};
        EXPECT_TRUE(bubbleView.isVisible(at));
        const os::Point back = bubbleView.toScreen(at);
        EXPECT_NEAR(back.x, c.screen.x, 1);
        EXPECT_NEAR(back.y, c.screen.y, 1);
    }
    os::Point middle;
    view.screenToMap(kTownPage.x / 2, kTownPage.y / 2, middle);
    // 1 << 26 is 67108864 map units. Adding it to x goes east and taking it from y goes south, as
    // map y grows to the north.
    EXPECT_FALSE(bubbleView.isVisible(os::Point3{middle.x + (1 << 26), middle.y, 0})) << "far to the east";
    EXPECT_FALSE(bubbleView.isVisible(os::Point3{middle.x, middle.y - (1 << 26), 0})) << "far to the south";
}

}  // namespace
}  // namespace screens
