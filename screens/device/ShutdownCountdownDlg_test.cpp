// The shut-down countdown dialog on an 800 x 480 screen: how it is built,
// the text and the end of the count on a tick source of the test's own,
// and the two buttons' clicks.  Saved as shutdown_countdown.png in
// the look folder.
#include "screens/device/ShutdownCountdownDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/system/Clock.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

// Puts the dialog on a fake host and skin, with a tick source the tests move by hand, so the count
// does not wait for real time. The callbacks of make() write into calls, which shows both which
// choice ran and how often.
class ShutdownCountdownDlgTest : public app::testing::HostTest {
protected:
    ShutdownCountdownDlgTest() : frames_(cache_) {
        // These are global pointers to members of the fixture, so they are set before bringUp()
        // and cleared in the destructor, before the members themselves are destroyed.
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        graphics::testing::FakeSkin& skin = skin_.skin();
        // The dialog asks for its font by this number, so the fake skin must have a font under it.
        skin.setFont(ShutdownCountdownDlg::kTextFont, skin.getFont(24, 0, 1, 0));
        bringUp();
    }
    ~ShutdownCountdownDlgTest() override {
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    std::unique_ptr<ShutdownCountdownDlg> make() {
        return std::make_unique<ShutdownCountdownDlg>([this] { calls.push_back("sleep"); },
                                                      [this] { calls.push_back("power off"); });
    }
    static std::string shown(const ShutdownCountdownDlg& dlg) { return os::toUtf8String(dlg.text()->text()); }
    // What a button's click posts to the dialog.
    static void click(ShutdownCountdownDlg& dlg, ui::Widget* button) {
        ui::Command command(ui::ClickableImage::kClickCommand, button);
        dlg.onWidgetCommand(button, command);
    }

    // Declared before installed, which is built on it: the clock must exist first and go last.
    os::ManualTickSource clock{1000};
    os::ScopedTickSource installed{clock};
    std::vector<std::string> calls;

private:
    graphics::testing::ScopedSkin skin_;
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
};

TEST_F(ShutdownCountdownDlgTest, ItCountsDownAndPowersOffWhenNobodyChooses) {
    auto dlg = make();
    EXPECT_EQ(shown(*dlg), "Shut down in 5 seconds");
    // The skin's two button pictures at 1/5.33 of the width, as the screen
    // is not wider than 18:7.
    const struct {
        ui::ClickableImage* button;
        const graphics::ImageSpec& picture;
    } buttons[] = {{dlg->sleepButton(), graphics::img::kDialogButtonSleepVgpb},
                   {dlg->powerOffButton(), graphics::img::kDialogButtonPowerOffVgpb}};
    for (const auto& b : buttons) {
        const graphics::ImageSpec& image = b.button->image();
        ASSERT_EQ(image.kind, 12);
        EXPECT_EQ(image.vector.contentId, b.picture.named.id);
        EXPECT_EQ(image.vector.width, 150);
        EXPECT_EQ(image.vector.height, 58);
    }
    EXPECT_EQ(dlg->focusedWidget(), dlg->powerOffButton());
    ASSERT_GE(dlg->countdownTimer(), 0);

    // The count covers 5000 ticks of the clock and rounds up: after 1200 there are 3.8 seconds
    // left, shown as 4; after 4200 it is 0.8, shown as 1.
    clock.advance(1200);
    dlg->invoke(dlg->countdownTimer(), 0);
    EXPECT_EQ(shown(*dlg), "Shut down in 4 seconds");
    // Another of the dialog's timers does not move the count.
    clock.advance(3000);
    // The clock has moved on, yet the text must stay, since invoke() first compares the id with
    // that of the countdown's timer.
    dlg->invoke(dlg->countdownTimer() + 1000, 0);
    EXPECT_EQ(shown(*dlg), "Shut down in 4 seconds");
    // One tick jumps from 4 to 1, because the count comes from the clock and not from the number
    // of ticks.
    dlg->invoke(dlg->countdownTimer(), 0);
    EXPECT_EQ(shown(*dlg), "Shut down in 1 seconds");
    EXPECT_FALSE(dlg->closed);

    dlg->setScreenSize(800, 480);
    graphics::Painter page(graphics::Argb32, 800, 480);
    page.fillRect(graphics::Rect(0, 0, 800, 480), 0xFF000000u);
    dlg->paint(page);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "shutdown_countdown").empty());

    // 1200 + 3000 + 800 = 5000, exactly the end of the five seconds, so the next tick makes the
    // choice.
    clock.advance(800);
    dlg->invoke(dlg->countdownTimer(), 0);
    EXPECT_TRUE(dlg->closed);
    EXPECT_EQ(dlg->result, 0);
    EXPECT_EQ(dlg->countdown().choice(), device::ShutdownCountdown::kPowerOff);
    EXPECT_EQ(calls, std::vector<std::string>{"power off"});
    // A late tick on the closed dialog must not run the callback a second time.
    dlg->invoke(dlg->countdownTimer(), 0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ShutdownCountdownDlgTest, EitherButtonRunsItsChoiceAndClosesTheDialog) {
    struct Case {
        bool sleep;
        const char* call;
        std::int32_t choice;
    };
    const Case cases[] = {{true, "sleep", device::ShutdownCountdown::kSleep},
                          {false, "power off", device::ShutdownCountdown::kPowerOff}};
    for (const Case& c : cases) {
        calls.clear();
        // Each case needs a dialog of its own, as the click closes the one it is sent to.
        auto dlg = make();
        // 2 of the 5 seconds, so the click comes before the time runs out by itself.
        clock.advance(2000);
        click(*dlg, c.sleep ? dlg->sleepButton() : dlg->powerOffButton());
        EXPECT_TRUE(dlg->closed) << c.call;
        EXPECT_EQ(dlg->result, 0) << c.call;
        EXPECT_EQ(dlg->countdown().choice(), c.choice) << c.call;
        // The end of the time, should a tick still come, runs nothing more.
        clock.advance(5000);
        dlg->invoke(dlg->countdownTimer(), 0);
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
}

}  // namespace
}  // namespace screens
