// The shut-down countdown drawn with the default skin on the two screen
// shapes that size its buttons differently, saved as
// shutdown_countdown_<width>x<height>.png in the look folder.  The test
// checks where things were drawn, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/device/ShutdownCountdownDlg.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

// One case of the suite: a screen shape and the button size expected on it.
struct Screen {
    std::int32_t width, height;
    // The buttons' size: 1/5.33 of the shorter way at 18:7.
    std::int32_t buttonWidth, buttonHeight;
};

class ShutdownCountdownLook : public skin::testing::DefaultSkinLook,
                              public ::testing::WithParamInterface<Screen> {
protected:
    ShutdownCountdownLook()
        : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, GetParam().width, GetParam().height),
          window_(GetParam().width, GetParam().height),
          display_(window_, {GetParam().width, GetParam().height, 160}, app::Display::kFormat32),
          platform_(&display_) {}

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app_.host().start();
        app::testing::bringUp(window_, app_.host().pump(), GetParam().width, GetParam().height);
    }

private:
    // The order of these members matters: display_ is built from window_ and platform_ from
    // display_, and C++ builds members in the order they are declared.
    app::testing::FakeNativeWindow window_;
    app::testing::FakeDisplay display_;
    app::testing::FakePlatformWindow platform_;
    app::testing::TestApplication app_;
};

TEST_P(ShutdownCountdownLook, TheTextStandsOverTheTwoButtons) {
    const Screen screen = GetParam();
    ShutdownCountdownDlg dlg(nullptr, nullptr);
    dlg.setScreenSize(screen.width, screen.height);
    dlg.show();

    // Opaque green serves as a marker: a pixel that still has this colour after paint counts as
    // not drawn.
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, screen.width, screen.height);
    page.fillRect(graphics::Rect(0, 0, screen.width, screen.height), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "shutdown_countdown_" + std::to_string(screen.width) + "x" +
                                                std::to_string(screen.height));

    const ui::Rect text = dlg.text()->bounds();
    const ui::Rect sleep = dlg.sleepButton()->bounds();
    const ui::Rect powerOff = dlg.powerOffButton()->bounds();
    // Both buttons must have the same size. They may touch the lower edge of the text (y0 equal to
    // y1) but not overlap it.
    for (const ui::Rect& button : {sleep, powerOff}) {
        EXPECT_EQ(button.width(), screen.buttonWidth);
        EXPECT_EQ(button.height(), screen.buttonHeight);
        EXPECT_GE(button.y0, text.y1);
        EXPECT_GT(pixelsOtherThan(page, button, blank), 0);
    }
    EXPECT_LE(sleep.x1, powerOff.x0);
    // An empty label at the top could pass the position checks above, so the text must also have a
    // width.
    EXPECT_GT(text.width(), 0);
}

// At 480 x 272 the width decides: 480 / 5.33 gives 90, and 90 * 7 / 18 gives 35. At 800 x 240 the
// height decides: 240 / 5.33 gives 45, and 45 * 18 / 7 gives 116 after rounding. With one shape
// alone, the other way of sizing would go untested.
INSTANTIATE_TEST_SUITE_P(Screens, ShutdownCountdownLook,
                         ::testing::Values(Screen{480, 272, 90, 35}, Screen{800, 240, 116, 45}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             // Google Test accepts only letters, digits and underscores in a case
                             // name, hence a plain x between the numbers, as in 480x272.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace screens
