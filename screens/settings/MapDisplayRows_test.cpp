// The Map page's rows over a settings file: what each slider shows for the
// stored value and stores for the user's position (the tilt counted down
// from 65, the follow time in steps of five or never, the model distance
// steps), a change made elsewhere moving an open row without a write, the
// option rows, and the automatic zoom block that hides its scale sliders
// while it is off and names the preferred zoom's ends after the used
// scales.
#include "screens/settings/MapDisplayRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "render/view/MapViewport.h"
#include "screens/settings/MapPage.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using testing::settingsSaves;
using testing::writeElsewhere;

// The page and its rows bind to this same shared instance, so a value set here is what they read.
settings::Settings& s() { return settings::Settings::instance(); }

// The user drags a thumb to position and lets go.
void slide(ui::SliderRow& row, std::int32_t position, std::int32_t thumb = 0) {
    // The old position has to be read before setValue, because afterwards the bar holds the new
    // one. valueChanged is then called by hand with that old value, standing for the end of the
    // drag.
    ui::TrackBar* bar = row.trackBar();
    const std::int32_t before = thumb == 0 ? bar->lowValue() : bar->highValue();
    bar->setValue(position, thumb);
    bar->valueChanged(thumb, before);
}

std::string caption(ui::LabeledRow& row) { return toUtf8(row.captionLabel()->text()); }
// Joins the two end labels into one string, so that a test compares both ends at once, as in "Min
// .. Max".
std::string ends(ui::SliderRow& row) {
    return toUtf8(row.selector()->lowLabel()->text()) + " .. " + toUtf8(row.selector()->highLabel()->text());
}

class MapDisplayRowsTest : public testing::PageFixture {
protected:
    // Members are constructed before this body runs, so root_ already exists when the settings are
    // opened.
    MapDisplayRowsTest() { testing::openSavedSettings(); }
    // This body runs before root_ is destroyed, so the settings are replaced while the temporary
    // root is still there.
    ~MapDisplayRowsTest() override { app::testing::freshSettings(); }

    os::testing::TempDeviceRoot root_;
};

// Each case takes one slider through its whole life: built over a stored value, moved by the user,
// then changed from elsewhere. The save count is followed along the way, so a row that saves twice
// or writes back what it was told fails here.
TEST_F(MapDisplayRowsTest, SlidersShowTheStoredValueAndStoreTheUsersPosition) {
    // The numbers come in pairs of stored value and slider position. For the tilt the position is
    // 65 minus the value: 35 shows 30, position 0 stores 65, and 45 from elsewhere shows 20. For
    // the follow time, position p stands for 5 * (p + 1) seconds, so 15 shows 2 and position 3
    // stores 20. Position 4 means never and stores 0, and both 0 and -5 are shown there.
    const struct Case {
        const char* what;
        ui::SliderRow* (*row)(MapPageDlg&);
        void (*store)(std::int32_t);
        std::int32_t (*stored)();
        std::int32_t before, shown;
        const char* caption;
        std::int32_t position, after;
        std::int32_t elsewhere, elsewhereShown;
    } cases[] = {
        {"the default tilt 35 shows 30", [](MapPageDlg& p) -> ui::SliderRow* { return p.tiltSlider(); },
         [](std::int32_t v) { s().MapTilt.set(static_cast<std::uint32_t>(v)); },
         [] { return static_cast<std::int32_t>(s().MapTilt.get()); }, 35, 30, "Map tilt", 0, 65, 45, 20},
        {"the flattest tilt", [](MapPageDlg& p) -> ui::SliderRow* { return p.tiltSlider(); },
         [](std::int32_t v) { s().MapTilt.set(static_cast<std::uint32_t>(v)); },
         [] { return static_cast<std::int32_t>(s().MapTilt.get()); }, 25, 40, "Map tilt", 10, 55, 65, 0},
        {"follow after 5 s", [](MapPageDlg& p) -> ui::SliderRow* { return p.followTimeSlider(); },
         [](std::int32_t v) { s().FollowObjectTime.set(v); }, [] { return s().FollowObjectTime.get(); }, 5, 0,
         "Reset position (5 s)", 4, 0, 20, 3},
        {"follow never", [](MapPageDlg& p) -> ui::SliderRow* { return p.followTimeSlider(); },
         [](std::int32_t v) { s().FollowObjectTime.set(v); }, [] { return s().FollowObjectTime.get(); }, 0, 4,
         "Reset position (never)", 1, 10, -5, 4},
        {"follow after 15 s", [](MapPageDlg& p) -> ui::SliderRow* { return p.followTimeSlider(); },
         [](std::int32_t v) { s().FollowObjectTime.set(v); }, [] { return s().FollowObjectTime.get(); }, 15,
         2, "Reset position (15 s)", 3, 20, 0, 4},
        {"models from step 3", [](MapPageDlg& p) -> ui::SliderRow* { return p.modelDistanceSlider(); },
         [](std::int32_t v) { s().glDraw3DSceneDistance.set(static_cast<std::uint32_t>(v)); },
         [] { return static_cast<std::int32_t>(s().glDraw3DSceneDistance.get()); }, 3, 3,
         "Draw models from: 12 m", 0, 0, 6, 6},
        {"no models", [](MapPageDlg& p) -> ui::SliderRow* { return p.modelDistanceSlider(); },
         [](std::int32_t v) { s().glDraw3DSceneDistance.set(static_cast<std::uint32_t>(v)); },
         [] { return static_cast<std::int32_t>(s().glDraw3DSceneDistance.get()); }, 0, 0,
         "Do not draw models", 6, 6, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value is stored before the page is built because a row reads its setting while it is
        // being built. Draining the commands first keeps notices of this store from mixing with
        // those the case waits for.
        c.store(c.before);
        takeCommands();
        MapPageDlg page;
        ui::SliderRow& row = *c.row(page);
        EXPECT_EQ(row.trackBar()->lowValue(), c.shown);
        EXPECT_EQ(caption(row), c.caption);

        // Counted after the page is built, so the differences below come from the slide and the
        // later change alone.
        const std::uint32_t saves = settingsSaves();
        slide(row, c.position);
        EXPECT_EQ(c.stored(), c.after);
        EXPECT_EQ(settingsSaves(), saves + 1) << "the change is saved once, at once";

        // The setting changes at once, but the row learns of it through a posted notice. Until
        // takeCommands delivers that, the thumb stays where the user left it.
        writeElsewhere([&] { c.store(c.elsewhere); });
        EXPECT_EQ(row.trackBar()->lowValue(), c.position) << "the row waits for the notice";
        takeCommands();
        EXPECT_EQ(row.trackBar()->lowValue(), c.elsewhereShown);
        // The case with -5 makes this strict: its row shows position 4, which stands for 0, so
        // writing the position back would turn the stored -5 into 0.
        EXPECT_EQ(c.stored(), c.elsewhere) << "the row wrote nothing back";
        EXPECT_EQ(settingsSaves(), saves + 2) << "only the other page's batch saved";
    }
}

TEST_F(MapDisplayRowsTest, SliderEndsNameTheirRange) {
    MapPageDlg page;
    EXPECT_EQ(ends(*page.tiltSlider()), "Min .. Max");
    EXPECT_EQ(ends(*page.followTimeSlider()), "after 5 seconds .. never");
    EXPECT_EQ(ends(*page.modelDistanceSlider()), "Do not draw models .. 50 m");
    // In feet the short distances are rounded to fives below 40 and tens above.
    s().OptionDistanceUnit.set(2);
    // The unit is read at each call, so no new page is needed. 15 is a multiple of five but not of
    // ten, which shows the finer rounding at work.
    EXPECT_EQ(toUtf8(ModelDistanceSteps::text(1)), "15 ft");
    // Step 3 is 12 m, about 39.4 ft. That is below 40, so it goes to the nearest five, which is
    // 40.
    EXPECT_EQ(toUtf8(ModelDistanceSteps::text(3)), "40 ft");
    // Step 6 reads 50 m in metric, about 164 ft, and rounding to tens gives 160.
    EXPECT_EQ(toUtf8(ModelDistanceSteps::text(6)), "160 ft");
    // Step 0 means no models and 7 is one past the last step, so neither end of the range has a
    // distance.
    EXPECT_FALSE(ModelDistanceSteps::hasDistance(0));
    EXPECT_FALSE(ModelDistanceSteps::hasDistance(7));
}

TEST_F(MapDisplayRowsTest, OptionRowsWriteTheirOwnSettings) {
    MapPageDlg page;
    // The option's index is also the stored value: 0 keeps north on top and 1 rotates the map.
    EXPECT_EQ(page.orientationRow()->currentIndex(), 1) << "track up by default";
    page.orientationRow()->setChecked(0, true);
    EXPECT_EQ(s().MapOrientation.get(), 0);

    // Both options of a row are checked after one is changed, so an index bound to the wrong
    // setting would be noticed.
    page.smoothingRow()->setChecked(1, false);
    EXPECT_FALSE(s().SmoothZoom.get());
    EXPECT_TRUE(s().GpsEnableExtrapolation.get());
    page.routeDrawingRow()->setChecked(0, false);
    EXPECT_FALSE(s().DrawPassedRoute.get());
    EXPECT_TRUE(s().DrawSecondManeuverGauge.get());

    // Three settings change in one batch, and a single takeCommands must bring all three rows up
    // to date.
    writeElsewhere([] {
        s().MapOrientation.set(1);
        s().GpsEnableExtrapolation.set(false);
        s().DrawSecondManeuverGauge.set(false);
    });
    takeCommands();
    EXPECT_EQ(page.orientationRow()->currentIndex(), 1);
    EXPECT_FALSE(page.smoothingRow()->isChecked(0));
    EXPECT_FALSE(page.routeDrawingRow()->isChecked(1));
}

TEST_F(MapDisplayRowsTest, TheScaleSlidersAreHiddenWhileAutomaticZoomIsOff) {
    // Set before the page is built, so this covers the block's initial state; the switch and the
    // notice are tested further down.
    s().AutoZoom.set(false);
    MapPageDlg page;
    page.setScreenSize(800, 480);
    AutoZoomBlock& block = *page.autoZoomBlock();
    EXPECT_TRUE(block.innerGrid()->isHidden());
    EXPECT_TRUE(block.innerGrid()->isDisabled());

    // The switch writes the setting at once, while the grid follows with the settings notice. That
    // is why the visibility is checked after takeCommands.
    block.autoZoomSwitch()->setChecked(1);
    EXPECT_TRUE(s().AutoZoom.get());
    takeCommands();
    EXPECT_FALSE(block.innerGrid()->isHidden()) << "shown with the notice";
    EXPECT_FALSE(block.innerGrid()->isDisabled());

    writeElsewhere([] { s().AutoZoom.set(false); });
    takeCommands();
    EXPECT_TRUE(block.innerGrid()->isHidden());
}

TEST_F(MapDisplayRowsTest, UsedScaleThumbsMoveThePreferredZoomsLabels) {
    const std::vector<os::String> labels = AutoZoomBlock::scaleLabels();
    // Labels are looked up by index below, up to 11, so a shorter list has to stop the test here.
    ASSERT_GT(labels.size(), 12u);
    s().AutoZoomMin.set(3);
    s().AutoZoomMax.set(11);
    s().AutoZoomAverage.set(50);
    MapPageDlg page;
    AutoZoomBlock& block = *page.autoZoomBlock();
    UsedScalesSlider& used = *block.usedScalesSlider();
    PreferredZoomSlider& preferred = *block.preferredZoomSlider();
    const auto label = [&](std::int32_t i) { return toUtf8(labels[static_cast<std::size_t>(i)]); };
    // The ends name the full list of levels and do not depend on the thumbs; the caption names the
    // chosen range.
    EXPECT_EQ(ends(used), label(0) + " .. " + label(static_cast<std::int32_t>(labels.size()) - 1));
    EXPECT_EQ(caption(used), "Used scales: " + label(3) + "-" + label(11));
    EXPECT_EQ(ends(preferred), label(3) + " .. " + label(11));
    // Half of the range 3 to 11 is 3 + 8 * 50 / 100 = 7.
    EXPECT_EQ(caption(preferred), "Preferred zoom (" + label(7) + ")");

    // With the low thumb at 1 the same 50 percent lands on 1 + 10 * 50 / 100 = 6. The label moves
    // although the stored percentage does not.
    slide(used, 1, 0);
    EXPECT_EQ(s().AutoZoomMin.get(), 1);
    takeCommands();
    EXPECT_EQ(ends(preferred), label(1) + " .. " + label(11));
    EXPECT_EQ(caption(preferred), "Preferred zoom (" + label(6) + ")");
    EXPECT_EQ(s().AutoZoomAverage.get(), 50) << "the percentage stays";

    // The thumbs stay a level apart; the thumb pushed along is stored with
    // the one moved, in one save.
    const std::uint32_t saves = settingsSaves();
    // The high thumb is dropped on level 1, where the low one stands, so the low thumb gives way
    // to 0.
    slide(used, 1, 1);
    EXPECT_EQ(used.trackBar()->lowValue(), 0);
    EXPECT_EQ(used.trackBar()->highValue(), 1);
    EXPECT_EQ(s().AutoZoomMin.get(), 0);
    EXPECT_EQ(s().AutoZoomMax.get(), 1);
    EXPECT_EQ(settingsSaves(), saves + 1);
    // The high thumb first goes to 5 to make room. Dropping the low thumb on 5 as well then pushes
    // the high one on to 6.
    slide(used, 5, 1);
    slide(used, 5, 0);
    EXPECT_EQ(s().AutoZoomMin.get(), 5);
    EXPECT_EQ(s().AutoZoomMax.get(), 6) << "pushed up by the low thumb";

    writeElsewhere([] {
        s().AutoZoomMin.set(1);
        s().AutoZoomMax.set(9);
    });
    takeCommands();
    EXPECT_EQ(ends(preferred), label(1) + " .. " + label(9));
    // 100 percent is the upper end of the used scales, now 9.
    slide(preferred, 100);
    EXPECT_EQ(s().AutoZoomAverage.get(), 100);
    EXPECT_EQ(caption(preferred), "Preferred zoom (" + label(9) + ")");

    // The index is rounded to the nearest level, with halves going up: 41 percent of 3 to 11 is
    // 6.28 and gives 6, while in 0 to 1, 49 percent gives 0 and 50 percent gives 1.
    const struct Index {
        std::int32_t low, high, percent, index;
    } indexes[] = {{3, 11, 0, 3},    {3, 11, 41, 6}, {3, 11, 50, 7},
                   {3, 11, 100, 11}, {0, 1, 49, 0},  {0, 1, 50, 1}};
    for (const Index& i : indexes)
        EXPECT_EQ(PreferredZoomSlider::preferredIndex(i.low, i.high, i.percent), i.index)
            << i.low << "-" << i.high << " at " << i.percent;
}

// The labels are made anew at each call, so the unit changes their text but not their number: the
// levels they stand for are the same.
TEST_F(MapDisplayRowsTest, ScaleLabelsFollowTheUnitsInForceWhenTheBlockIsBuilt) {
    const std::vector<os::String> metric = AutoZoomBlock::scaleLabels();
    s().OptionDistanceUnit.set(2);
    const std::vector<os::String> statute = AutoZoomBlock::scaleLabels();
    ASSERT_EQ(metric.size(), statute.size());
    EXPECT_NE(toUtf8(metric[5]), toUtf8(statute[5]));
    for (std::size_t i = 0; i < metric.size(); ++i)
        EXPECT_FALSE(render::MapViewport::isFarLevel(static_cast<std::uint32_t>(i)));
    // The list ends just before the first far level. If no level is far it covers all of them, and
    // since levels count from 0 its size is then the highest level plus one.
    EXPECT_TRUE(render::MapViewport::isFarLevel(static_cast<std::uint32_t>(metric.size())) ||
                metric.size() == render::MapViewport::maxScaleLevel() + 1);
}

}  // namespace
}  // namespace screens
