// The Interface page runs modally in the default skin at 800 x 480: its
// "Map buttons" button opens the map buttons dialog over it, Back there
// comes back to the page, and the dialog's map button closes the page too on
// its way to the map.  Over a settings file: the hide sliders' steps of five
// seconds or never, a change made elsewhere moving them without a write, and
// the page's focus order, which leaves the "Map buttons" button in place.
#include "screens/settings/InterfacePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/Painter.h"
#include "screens/settings/MapButtonsDlg.h"
#include "screens/settings/SkinRows.h"
#include "screens/settings/SwitchRows.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

// Messages the test posts to be handled inside the modal runs.
constexpr std::int32_t kTapMapButtons = 1;
constexpr std::int32_t kTapLeft = 2;
constexpr std::int32_t kTapRight = 3;
constexpr std::int32_t kProbe = 4;
constexpr std::int32_t kDraw = 5;
// Closes whatever is still open, so that a run that went wrong ends; after
// a run that went right it finds nothing to close.
constexpr std::int32_t kCloseLeft = 6;

// Drives the page from inside its own modal run. A test queues its steps before
// showInterfacePage(), which does not return until the page closes; each message then lands in
// onCommand while some window is on top, and the results are kept in the members for checking
// after the run.
class InterfacePageRun : public testing::SettingsPageRun {
protected:
    InterfacePageRun() {
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onCommand(id); };
    }

    void post(std::int32_t id) { app_.postMessage(id, 0); }

    // Works on whichever window is on top when the message arrives, so the same step can act on
    // the page or on the dialog. A failed ASSERT leaves just this handler: the modal run goes on,
    // and the kCloseLeft posted last has to end it.
    void onCommand(std::int32_t id) {
        auto* page = dynamic_cast<InterfacePageDlg*>(app_.topWindow());
        auto* buttons = dynamic_cast<MapButtonsDlg*>(app_.topWindow());
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            break;
        case kTapMapButtons:
            ASSERT_NE(page, nullptr);
            tap(page->mapButtonsButton());
            break;
        // At most one of the two pointers is set, as both come from the same top window. The first
        // tap therefore cannot lead to a second one in the same step.
        case kTapLeft:
            if (page != nullptr) tap(page->leftButton);
            if (buttons != nullptr) tap(buttons->leftButton());
            break;
        case kTapRight:
            ASSERT_NE(buttons, nullptr);
            tap(buttons->rightButton());
            break;
        case kDraw: {
            ASSERT_NE(page, nullptr);
            const graphics::Painter picture = drawAsLaidOut(*page, "");
            buttonDrawn = drawnIn(picture, page->mapButtonsButton());
            break;
        }
        case kCloseLeft:
            closeLeftOpen(left);
            break;
        default:
            break;
        }
    }

    // Captions seen by kProbe, in the order of the probes.
    std::vector<std::string> probes;
    // Windows that kCloseLeft still found open; empty after a good run.
    std::vector<std::string> left;
    std::int32_t buttonDrawn = 0;
};

// In the first case the probes read "Interface", then "Map buttons", and the right button ends
// both runs. In the second, the left button ends the dialog alone, the third probe reads
// "Interface" again, and another left tap closes the page.
TEST_F(InterfacePageRun, MapButtonsOpensItsDialogOverThePage) {
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        std::vector<std::string> probes;
    } cases[] = {
        {"the dialog's map button closes the page as well",
         {kProbe, kTapMapButtons, kProbe, kTapRight},
         {"Interface", "Map buttons"}},
        {"Back in the dialog comes back to the page",
         {kProbe, kTapMapButtons, kProbe, kTapLeft, kProbe, kTapLeft},
         {"Interface", "Map buttons", "Interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture serves both cases, so what the first one recorded must go before the second
        // starts.
        probes.clear();
        left.clear();
        for (std::int32_t step : c.steps) post(step);
        post(kCloseLeft);
        showInterfacePage();
        // Handles what is still queued after the page has closed, so that no step leaks into the
        // next case.
        app::testing::pumpAll(app_.host().pump());
        EXPECT_EQ(probes, c.probes);
        // The message is built on failure alone, so front() is not reached while the vector is
        // empty.
        EXPECT_TRUE(left.empty()) << left.front() << " was left open";
        EXPECT_TRUE(app_.windowStack().isEmpty());
    }
}

// The drawing has to happen inside the run, while the page is laid out and on top; the count is
// checked once the run is over.
TEST_F(InterfacePageRun, ThePageShowsTheMapButtonsButton) {
    post(kDraw);
    post(kTapLeft);
    post(kCloseLeft);
    showInterfacePage();
    EXPECT_GT(buttonDrawn, 0) << "the button is drawn where it takes taps";
    EXPECT_TRUE(left.empty());
}

// Builds pages without running them, over settings kept in a file, so that the number of saves can
// be counted.
class InterfacePageTest : public testing::PageFixture {
protected:
    // root_ is a member, so the temporary folder is there before this body opens the settings and
    // is still there when the destructor body puts fresh ones in place.
    InterfacePageTest() { testing::openSavedSettings(); }
    ~InterfacePageTest() override { app::testing::freshSettings(); }

    // Moves a slider as a user would: the bar takes the new position, then valueChanged is raised
    // by hand with the position it had before, which must be read first.
    static void slide(ui::SliderRow& row, std::int32_t position) {
        ui::TrackBar* bar = row.trackBar();
        const std::int32_t before = bar->lowValue();
        bar->setValue(position, 0);
        bar->valueChanged(0, before);
    }
    static std::string caption(ui::SliderRow& row) { return os::testing::toUtf8(row.captionLabel()->text()); }

    os::testing::TempDeviceRoot root_;
};

TEST_F(InterfacePageTest, HideSlidersStoreFiveToThirtySecondsOrNever) {
    struct Slider {
        const char* name;
        // A function and a member pointer let one table cover both sliders; the page and the
        // setting are looked up anew for each case.
        ui::SliderRow* (*row)(InterfacePageDlg&);
        os::EnumSetting settings::Settings::*setting;
    };
    const Slider sliders[] = {
        {"Hide buttons", [](InterfacePageDlg& p) -> ui::SliderRow* { return p.hideButtonsSlider(); },
         &settings::Settings::HideButtonsTime},
        {"Hide menu", [](InterfacePageDlg& p) -> ui::SliderRow* { return p.hideMenuSlider(); },
         &settings::Settings::HideMenuTime},
    };
    // The page opens with "stored" and must show position "shown"; moving to "position" must then
    // store "after". Storing 25 shows position 4, and moving to 5 stores (5 + 1) * 5 = 30. Both 0
    // and the negative -4 show as never.
    const struct Case {
        std::int32_t stored, shown;
        const char* value;
        std::int32_t position, after;
    } cases[] = {
        {5, 0, "5 s", 6, 0},    {10, 1, "10 s", 0, 5},  {25, 4, "25 s", 5, 30},
        {30, 5, "30 s", 2, 15}, {0, 6, "never", 3, 20}, {-4, 6, "never", 1, 10},
    };
    for (const Slider& slider : sliders)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(slider.name) + " " + std::to_string(c.stored));
            os::EnumSetting& setting = settings::Settings::instance().*slider.setting;
            // The value is set before the page is built, so this checks what a new slider reads.
            setting.set(c.stored);
            InterfacePageDlg page;
            ui::SliderRow& row = *slider.row(page);
            EXPECT_EQ(row.trackBar()->lowValue(), c.shown);
            EXPECT_EQ(caption(row), std::string(slider.name) + " (" + c.value + ")");
            // Counted after the page is built, so the difference is the slide's own write.
            const std::uint32_t saves = testing::settingsSaves();
            slide(row, c.position);
            EXPECT_EQ(setting.get(), c.after);
            EXPECT_EQ(testing::settingsSaves(), saves + 1);

            // Written elsewhere: the slider follows after the notice and writes nothing.
            testing::writeElsewhere([&] { setting.set(c.stored); });
            // The notice waits as a command; until it is taken the slider still stands where it
            // was slid.
            takeCommands();
            EXPECT_EQ(row.trackBar()->lowValue(), c.shown);
            EXPECT_EQ(setting.get(), c.stored);
            // One save for the slide and one for the write elsewhere; a third would mean the
            // slider wrote back what it was told.
            EXPECT_EQ(testing::settingsSaves(), saves + 2);
        }
    // The temporary page lives to the end of the full expression, long enough for its label to be
    // read.
    EXPECT_EQ(os::testing::toUtf8(InterfacePageDlg().hideMenuSlider()->selector()->lowLabel()->text()),
              "after 5 seconds");
}

// The "never" position is a parameter and also sets the longest time: with 4 the steps are 5, 10,
// 15 and 20 seconds, with 6 they reach 30.
TEST_F(InterfacePageTest, TheStepsOfFiveSecondsAndNeverBothWays) {
    const struct Case {
        // A value between two steps goes to the lower one: 14 / 5 = 2 in whole numbers, less 1
        // gives position 1. Zero and below give the "never" position.
        std::int32_t never, stored, position;
    } read[] = {{4, 5, 0}, {4, 20, 3}, {4, 0, 4}, {4, -1, 4}, {6, 30, 5}, {6, 0, 6}, {6, 7, 0}, {6, 14, 1}};
    for (const Case& c : read)
        EXPECT_EQ(SecondsStepBinding::positionFor(c.stored, c.never), c.position)
            << c.never << " " << c.stored;
    // Exact steps and 0 alone: 7 reads as position 0, which writes 5, so such values do not
    // survive the way back.
    const Case written[] = {{4, 5, 0}, {4, 20, 3}, {4, 0, 4}, {6, 30, 5}, {6, 0, 6}, {6, 25, 4}};
    for (const Case& c : written)
        EXPECT_EQ(SecondsStepBinding::storedFor(c.position, c.never), c.stored)
            << c.never << " " << c.position;
}

// Each skin type option is a stop of its own, so the seven stops take places 0 to 6 and the left
// button takes 7.
TEST_F(InterfacePageTest, TheFocusTakesTheSkinRowsThenTheSlidersAndTheSwitch) {
    InterfacePageDlg page;
    SkinBlock& skin = *page.skinBlock();
    const ui::Widget* order[] = {skin.skinRow(),
                                 skin.skinTypeRow()->optionAt(0),
                                 skin.skinTypeRow()->optionAt(1),
                                 skin.skinTypeRow()->optionAt(2),
                                 page.hideButtonsSlider()->trackBar(),
                                 page.hideMenuSlider()->trackBar(),
                                 page.scrollBarSwitch()};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(order)); ++i)
        EXPECT_EQ(page.root()->focusListIndexOf(order[i]), i) << i;
    // Back and Map follow; the button keeps a place of its own after them.
    EXPECT_EQ(page.root()->focusListIndexOf(page.leftButton), static_cast<std::int32_t>(std::size(order)));
    // Just "after the rows" is required here; the exact place depends on how many buttons come
    // between.
    EXPECT_GT(page.root()->focusListIndexOf(page.mapButtonsButton()),
              static_cast<std::int32_t>(std::size(order)));

    // Unchecking reaches the setting at once, with no closing of the page needed.
    page.scrollBarSwitch()->setChecked(0);
    EXPECT_FALSE(settings::Settings::instance().ShowScrollBar.get());
}

}  // namespace
}  // namespace screens
