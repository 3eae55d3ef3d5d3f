// A settings page of choices drawn with the default skin at 800 x 480 and
// saved as a PNG to be looked at (option_lists_look.png in the look folder):
// a radio group with its knob, a two-column list of check buttons with its
// divider, and a panel of menu buttons.  The test checks that each part was
// drawn where it was laid out, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ButtonPanel.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/Widget.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class OptionListLook : public testing::DefaultSkinLook {
protected:
    OptionListLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

TEST_F(OptionListLook, GroupsListsAndButtonPanelsAreDrawn) {
    ui::Widget root(nullptr, 0);
    root.setSize(ui::Size{kWidth, kHeight});
    auto* route = new ui::OptionList(&root, u"Route", true, true);
    route->addOption(u"Fastest", 0, 0);
    route->addOption(u"Shortest", 1, 0);
    route->addOption(u"Economical", 2, 0);

    auto* avoid = new ui::OptionList(&root, u"Avoid", false, true);
    avoid->addOption(u"Motorways", 1, 0);
    avoid->addOption(u"Toll roads", 2, 0);
    avoid->addOption(u"Ferries", 3, 1);
    avoid->addColumnDivider();
    avoid->setChecked(0, true);
    avoid->setChecked(2, true);

    auto* panel = new ui::ButtonPanel(&root, ui::Widget::kFillWidth, true, 11);
    panel->addNewButton(u"Save", graphics::img::kDsFolder, nullptr, 1);
    panel->addNewButton(u"Load", graphics::img::kDsFolder, nullptr, 2);

    // As a settings page places them: two boxes side by side, the buttons below.
    const struct {
        ui::Widget* widget;
        ui::Point at;
        ui::Size size;
    } places[] = {{route, {20, 20}, {360, 0}}, {avoid, {420, 20}, {360, 0}}, {panel, {20, 300}, {760, 0}}};
    for (const auto& p : places) {
        p.widget->setPosition(p.at);
        p.widget->setSize(p.size);
        p.widget->layout();
    }
    route->setChecked(1, true);

    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    const graphics::Color blank = 0xFF00FF00u;
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, "option_lists_look");

    ui::RadioGroup* group = route->group();
    ASSERT_EQ(group->itemCount(), 3u);
    EXPECT_EQ(group->currentIndex(), 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ui::RadioItem* item = group->itemAt(i);
        ASSERT_GT(item->height(), 0);
        EXPECT_GT(pixelsOtherThan(page, item->bounds(), blank), 0) << "option " << i;
    }
    // The knob stands beside the selected option and was drawn there.
    EXPECT_GT(group->knobWidth(), 0);
    const graphics::Rect knob(group->knobX(), group->knobY(), group->knobX() + group->knobWidth(),
                              group->knobY() + group->knobHeight());
    const ui::RadioItem* chosen = group->itemAt(1);
    EXPECT_LE(std::abs(2 * group->knobY() + group->knobHeight() - (2 * chosen->y() + chosen->height())), 1);
    EXPECT_GT(pixelsOtherThan(page, knob, blank), 0);

    ASSERT_GT(avoid->width(), 0);
    EXPECT_GT(avoid->optionAt(2)->x(), avoid->optionAt(0)->x());
    EXPECT_GT(pixelsOtherThan(page, avoid->bounds(), blank), 0);
    ASSERT_EQ(panel->buttonCount(), 2u);
    EXPECT_GT(panel->buttonAt(1)->y(), panel->buttonAt(0)->y());
    EXPECT_GT(pixelsOtherThan(page, panel->buttonAt(1)->bounds(), blank), 0);
}

}  // namespace
}  // namespace skin
