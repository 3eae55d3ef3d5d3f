// The hardware keys' "Buttons" page drawn with the default skin at 800 x
// 480, by day and by night, and saved as PNGs to be looked at
// (key_bindings_page.png and key_bindings_page_night.png in the look
// folder).  The test checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/settings/KeyBindingsPage.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

class KeyBindingsPageLook : public testing::SettingsSkinLook {
protected:
    static constexpr std::int32_t kLookWidth = 800;
    static constexpr std::int32_t kLookHeight = 480;
    static constexpr graphics::Color kLookBlank = 0xFF00FF00u;

    KeyBindingsPageLook() : SettingsSkinLook(kLookWidth, kLookHeight) {}

    // By night the holder shows the skin's night variant.
    void chooseVariant(bool night) {
        ASSERT_TRUE(skin_.has_value());
        if (night) {
            ASSERT_NE(skin_->holder().showVariant(false), ui::SkinVariants::kFailed);
        }
        ASSERT_EQ(skin_->holder().isNight(), night);
    }
    static graphics::Painter drawn(ui::BaseDlg& dialog, const std::string& name, bool night) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        dialog.show();
        graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, night ? name + "_night" : name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kLookWidth),
                               std::min(b.y1, kLookHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kLookBlank) : 0;
    }
};

TEST_F(KeyBindingsPageLook, TheButtonsPageListsTheActionsWithTheirKeys) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        chooseVariant(night);
        ui::KeyBindings::init();
        ui::keyList.pushBack(ui::KeyRecord(os::String(), 42, false, 0));
        ui::actionBindings[8].keyIndex = 6;
        KeyBindingsPage page;
        const graphics::Painter picture = drawn(page, "key_bindings_page", night);
        ui::ListView* list = page.listView();
        ASSERT_GT(list->height(), 0);
        EXPECT_GT(drawnIn(picture, list), list->width() * list->height() / 2) << "the rows fill the list";
        EXPECT_GE(list->heightsBelow().size(), 5u) << "several rows on the screen";
        EXPECT_GT(drawnIn(picture, page.rightButton()), 0);
        EXPECT_GT(drawnIn(picture, page.leftButton()), 0);
        ui::KeyBindings::init();
    }
}

}  // namespace
}  // namespace screens
