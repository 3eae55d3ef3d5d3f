// The hardware keys' "Buttons" page drawn with the default skin at 800 x
// 480, by day and by night, and saved as PNGs to be looked at
// (key_bindings_page.png and key_bindings_page_night.png in the look
// folder).  The test checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "screens/settings/KeyBindingsPage.h"
#include "screens/testing/SettingsPageLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

class KeyBindingsPageLook : public testing::SettingsPageLook {};

TEST_F(KeyBindingsPageLook, TheButtonsPageListsTheActionsWithTheirKeys) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        ui::KeyBindings::init();
        ui::keyList.pushBack(ui::KeyRecord(os::String(), 42, false, 0));
        ui::actionBindings[8].keyIndex = 6;
        KeyBindingsPage page;
        const graphics::Painter picture = draw(page, night ? "key_bindings_page_night" : "key_bindings_page");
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
