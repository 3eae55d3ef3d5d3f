// The "Map buttons" list drawn with the default skin at 800 x 480 and saved
// as a PNG to be looked at (map_button_list_look.png in the look folder):
// the GPS group expanded with a partial choice under it, the other groups
// collapsed.  The test checks that the rows were drawn, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/ListSettings.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "screens/settings/MapButtonListAdapter.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/Widget.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class Everything final : public app::MapButtonAvailability {
public:
    bool chatAvailable() const override { return true; }
    bool batteryLevelKnown() const override { return true; }
    bool hasFeedSource() const override { return true; }
};

class MapButtonListLook : public skin::testing::DefaultSkinLook {
protected:
    MapButtonListLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::MapButtons::setAvailability(&everything_);
    }
    void TearDown() override {
        app::MapButtons::setAvailability(nullptr);
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

private:
    Everything everything_;
};

TEST_F(MapButtonListLook, TheGpsGroupIsExpandedWithAPartialChoice) {
    // GPS shown only while off or while the connection is unstable.
    auto& gps = dynamic_cast<os::BoolListSetting&>(app::MapButtons::settingOf(*app::mapButtonGroups[3]));
    const bool shown[] = {true, false, true, false, false};
    for (std::uint32_t i = 0; i < 5; ++i) gps.setAt(i, shown[i]);

    MapButtonListAdapter adapter;
    ui::Widget root(nullptr, 0);
    root.setSize(ui::Size{kWidth, kHeight});
    auto* list = new ui::SimpleListView(&root, &adapter);
    list->setSize(ui::Size{kWidth, kHeight});
    const std::int32_t gpsRow = 3;
    ASSERT_EQ(3, adapter.nodeAt(gpsRow)->id);
    adapter.setCurrent(gpsRow);
    adapter.toggleExpanded();
    adapter.endIteration();
    list->layout();

    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    const graphics::Color blank = 0xFF00FF00u;
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, "map_button_list_look");

    EXPECT_EQ(3, adapter.selection(3)->mode);
    EXPECT_EQ(16 + 5, adapter.count());
    ASSERT_GT(list->height(), 0);
    EXPECT_GT(pixelsOtherThan(page, list->bounds(), blank), 0);
    // Every row on the screen was drawn: none of the measured rows is left blank.
    std::int32_t y = list->y();
    for (std::uint32_t i = 0; i < list->heightsBelow().size() && y < kHeight; ++i) {
        const std::int32_t h = list->heightsBelow()[i];
        ASSERT_GT(h, 0) << "row " << i;
        const graphics::Rect row(0, y, kWidth, std::min(kHeight, y + h));
        EXPECT_GT(pixelsOtherThan(page, row, blank), 0) << "row " << i;
        y += h;
    }
}

}  // namespace
}  // namespace screens
