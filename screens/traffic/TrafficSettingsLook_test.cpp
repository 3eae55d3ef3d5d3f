// The "Traffic jams" page drawn with the default skin at 800 x 480, day and
// night (traffic_settings_day.png, traffic_settings_night.png), and run as
// the map's traffic menu opens it: through the program's page for its
// command, where a tap on an option writes the option's flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/settings/ProgramPages.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/SettingsPageLook.h"
#include "screens/traffic/TrafficSettingsDlg.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// Runs each picture test twice; the parameter is true for night colours and false for day.
class TrafficSettingsLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base fixture is set up first, as showNight() works on what it prepares.
        SettingsPageLook::SetUp();
        showNight(GetParam());
    }
};

TEST_P(TrafficSettingsLook, TheTwoOptionsStandInOneRowUnderTheTitle) {
    settings::Settings& s = settings::Settings::instance();
    // Vehicle 2 gets both options. One flag is off and the other on, so the picture holds an
    // unchecked and a checked box to compare.
    s.RoutingVehicle.set(2);
    s.UseJams.set(false);
    s.ShowJams.set(true);
    TrafficSettingsDlg page;
    const graphics::Painter picture =
        draw(page, GetParam() ? "traffic_settings_night" : "traffic_settings_day");
    TrafficOptionsList& list = *page.options();
    ui::Widget* useJams = list.optionAt(list.useJamsOption());
    ui::Widget* showJams = list.optionAt(list.showJamsOption());
    EXPECT_GT(drawnIn(picture, useJams), 0);
    EXPECT_GT(drawnIn(picture, showJams), 0);
    // The routing option ends at or above the line where the map option starts: it stands first
    // and the two don't overlap.
    EXPECT_LE(useJams->bounds().y1, showJams->bounds().y0);
    EXPECT_GT(drawnIn(picture, page.leftButton), 0);
    EXPECT_GT(drawnIn(picture, page.rightButton), 0);
    // The checked option and the unchecked one look different.
    const ui::Rect a = useJams->bounds(), b = showJams->bounds();
    // Compares the options pixel by pixel, each from its own top left corner. The loops stop at
    // the smaller width and height, so neither read leaves its option.
    std::int32_t differing = 0;
    for (std::int32_t x = 0; x < a.width() && x < b.width(); ++x)
        for (std::int32_t y = 0; y < a.height() && y < b.height(); ++y)
            if (pixelAt(picture, a.x0 + x, a.y0 + y) != pixelAt(picture, b.x0 + x, b.y0 + y)) ++differing;
    EXPECT_GT(differing, 0);
}

// Bool() supplies false and true, and the lambda turns them into the test name endings Day and
// Night.
INSTANTIATE_TEST_SUITE_P(DayAndNight, TrafficSettingsLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

// Drives a page that runs modally. The test posts numbered steps as application messages, and
// onStep() carries them out while the page's own loop is running.
class TrafficSettingsRun : public testing::SettingsPageRun {
protected:
    enum Step : std::int32_t { kProbe = 1, kTapShowJams, kBack, kCloseAll };

    TrafficSettingsRun() {
        addProgramPages(pages_);
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }

    void onStep(std::int32_t id) {
        // Looked up anew at each step, because the page is created only inside open() and is gone
        // after Back. It is null when another window or none is on top, so only the steps that
        // need the page assert it.
        auto* page = dynamic_cast<TrafficSettingsDlg*>(app_.topWindow());
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            break;
        case kTapShowJams: {
            ASSERT_NE(page, nullptr);
            // On the check mark, at the option's right end.
            const ui::Rect r = page->options()->optionAt(page->options()->showJamsOption())->bounds();
            ASSERT_LT(r.x0, r.x1) << "the page is laid out";
            // Down and up at the same point make a tap, 8 pixels inside the right edge and halfway
            // down: an option from y 100 to 140 is tapped at y 120.
            page->pointerDown(r.x1 - 8, (r.y0 + r.y1) / 2);
            page->pointerUp(r.x1 - 8, (r.y0 + r.y1) / 2);
            break;
        }
        case kBack:
            ASSERT_NE(page, nullptr);
            tap(page->leftButton);
            break;
        // Posted last, so that a page which an earlier failed step left open is still closed and
        // the test can end. What had to be closed is noted in left.
        case kCloseAll:
            closeLeftOpen(left);
            break;
        default:
            break;
        }
    }

    SettingsPageRegistry pages_;
    std::vector<std::string> probes;
    std::vector<std::string> left;
};

TEST_F(TrafficSettingsRun, TheTrafficMenusCommandOpensThePageAndATapWritesTheFlag) {
    settings::Settings& s = settings::Settings::instance();
    // On foot only the map option is offered, so it is found through showJamsOption() at place 0.
    s.RoutingVehicle.set(0);
    s.ShowJams.set(false);
    s.UseJams.set(false);
    ASSERT_TRUE(pages_.has(MenuCommand::kTrafficSettings));
    // Queued before open(), which doesn't return until the page is closed; steps posted after it
    // would come too late. The probes fall before the tap, after it and after Back.
    for (std::int32_t step : {kProbe, kTapShowJams, kProbe, kBack, kProbe}) app_.postMessage(step, 0);
    app_.postMessage(kCloseAll, 0);
    EXPECT_FALSE(pages_.open(MenuCommand::kTrafficSettings)) << "the menus read no completion";
    // Back ends the page's loop, so steps behind it may still be waiting; they are handled here
    // before the results are read.
    app::testing::pumpAll(app_.host().pump());
    EXPECT_EQ(probes, (std::vector<std::string>{"Traffic jams", "Traffic jams", "none"}));
    EXPECT_TRUE(s.ShowJams.get());
    EXPECT_FALSE(s.UseJams.get());
    // The message is built only when the check fails, so front() isn't called on an empty list.
    EXPECT_TRUE(left.empty()) << left.front() << " was left open";
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

}  // namespace
}  // namespace screens
