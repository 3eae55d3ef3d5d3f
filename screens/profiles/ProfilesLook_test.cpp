// The Profiles screen in edit mode, drawn with the default skin at 800 x 480
// and saved as a PNG to be looked at (profiles_look.png in the look folder).
// The test checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/profiles/ProfileTransaction.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/profiles/ProfilesDlg.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

// The page, the skin and the dialog share this size, so the picture saved is the whole screen.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

// Stands in for the program the dialog needs a reference to. Nothing is loaded in this test, so
// its answers do not matter.
class NoHost : public app::profile::ProfileHost {
public:
    bool isGpsSwitchedOff() override { return false; }
    void switchGpsOnOrHold(std::int32_t) override {}
    void clearRouteHolderFlag() override {}
    void clearRoute() override {}
    void reopenMaps() override {}
};

class ProfilesLook : public skin::testing::DefaultSkinLook {
protected:
    ProfilesLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

// Checks the renderer's records of the rows it drew as well as the painted page, since the picture
// itself is meant for the eye.
TEST_F(ProfilesLook, TheCurrentProfileHasNoMarkerInEditMode) {
    root_.makeFolder("Settings");
    os::SettingsRegistry registry;
    settings::Settings settings(registry);
    settings.openStore();
    for (const char16_t* name : {u"Walk", u"Bicycle", u"By car"}) {
        // The name is made current before each save, so the last one, "By car", stays current.
        // Sorted it lands in the middle, which leaves an ordinary row above it to compare with.
        settings.CurrentProfile.set(os::String(name));
        ASSERT_TRUE(registry.saveProfile(os::String(name)));
    }
    NoHost host;
    // No dialogs are given: nothing here opens one, and a missing hook counts as a refusal.
    ProfilesDlg dlg(settings, host, {});
    dlg.setEditMode(true);
    dlg.setScreenSize(kWidth, kHeight);
    dlg.show();

    // An opaque green that marks pixels nobody has painted, so counting the others tells whether a
    // widget drew anything within its bounds.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "profiles_look");

    // Sorted: Bicycle, By car (current), Walk.
    ASSERT_EQ(dlg.model().count(), 3);
    EXPECT_EQ(dlg.model().markedRow(), 1);
    const ui::ListView* list = dlg.list();
    ASSERT_GT(list->height(), 0);
    EXPECT_GT(pixelsOtherThan(page, list->bounds(), blank), 0);
    // The records are read after paint, when the rows have been drawn; a null one would mean the
    // row never was.
    const auto* first = dlg.renderer().record(0);
    const auto* current = dlg.renderer().record(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_GT(first->icon.width(), 0) << "other rows show the marker";
    EXPECT_EQ(current->icon.width(), 0) << "the current profile's row shows none";
    EXPECT_GT(current->action.width(), 0) << "but its action button";
    for (const ui::Widget* button : {static_cast<const ui::Widget*>(dlg.addButton()),
                                     static_cast<const ui::Widget*>(dlg.resetButton())}) {
        ASSERT_GT(button->width(), 0);
        EXPECT_GT(pixelsOtherThan(page, button->bounds(), blank), 0);
    }
}

}  // namespace
}  // namespace screens
