// The Alerts page and its types dialog over the real settings and the
// program's warning types: the speed penalty in the three unit systems,
// the sound switches that show "on" for a mute setting that is off and hide
// their section's sound type, the option rows, and the 42 type rows with
// their icons and switches writing the type settings.
#include "screens/warnings/AlertsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "app/window/Window.h"
#include "base/testing/Printers.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/WarningTypeFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Adds settings access and slider helpers to PageFixture. The tests change a setting or a control,
// call takeCommands() where a change has to travel back to the page, and then read the other side.
class AlertsPageTest : public testing::PageFixture {
protected:
    settings::Settings& s() { return settings::Settings::instance(); }
    // Takes the raw setting value: 0 is metric, 1 nautical and 2 statute. Call it before building
    // a page whose first state should be in that unit.
    void useUnits(std::int32_t distanceUnit) { s().OptionDistanceUnit.set(distanceUnit); }

    // The user drags the slider to position and lets go.
    static void slide(SpeedPenaltySlider& slider, std::int32_t position) {
        // The old position is read before the move, because valueChanged() is told what the value
        // was. Setting the position and reporting it are separate calls here, and the report
        // stands for the user letting go.
        ui::TrackBar* bar = slider.trackBar();
        const std::int32_t before = bar->lowValue();
        bar->setValue(position, 0);
        bar->valueChanged(0, before);
    }
    static std::string caption(SpeedPenaltySlider& slider) { return toUtf8(slider.captionLabel()->text()); }
};

TEST_F(AlertsPageTest, TheSpeedPenaltyIsShownInTheUserUnitAndStoredInKmh) {
    // The stored numbers are whole km/h: 10 mph is 16.09 and becomes 16, 10 kt is 18.52 and
    // becomes 19, 30 kt is 55.56 and becomes 56. The slider's range stays 0 to 30 in each unit;
    // only the unit's name changes.
    const struct Case {
        const char* what;
        std::int32_t unit;
        std::int32_t position;
        std::int32_t stored;
        const char* caption;
        const char* ends;
    } cases[] = {
        {"metric", 0, 10, 10, "Speed penalty (+10 km/h)", "+0 km/h .. +30 km/h"},
        {"statute: 10 mph is 16 km/h", 2, 10, 16, "Speed penalty (+10 mph)", "+0 mph .. +30 mph"},
        {"nautical: 10 kt is 19 km/h", 1, 10, 19, "Speed penalty (+10 kt)", "+0 kt .. +30 kt"},
        {"statute at the top", 2, 30, 48, "Speed penalty (+30 mph)", "+0 mph .. +30 mph"},
        {"nautical at the top", 1, 30, 56, "Speed penalty (+30 kt)", "+0 kt .. +30 kt"},
        {"zero passes in any unit", 2, 0, 0, "Speed penalty (+0 mph)", "+0 mph .. +30 mph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useUnits(c.unit);
        // None of the cases expects 5, so a slide that stored nothing fails, the one to zero
        // included.
        s().SpeedometerVisualOverspeed.set(5);
        AlertsPageDlg page(speedcamTypeCatalog());
        SpeedPenaltySlider& slider = *page.speedPenaltySlider();
        slide(slider, c.position);
        EXPECT_EQ(s().SpeedometerVisualOverspeed.get(), c.stored);
        EXPECT_EQ(caption(slider), c.caption);
        EXPECT_EQ(toUtf8(slider.selector()->lowLabel()->text()) + " .. " +
                      toUtf8(slider.selector()->highLabel()->text()),
                  c.ends);
        // The stored value comes back as the same position.
        AlertsPageDlg again(speedcamTypeCatalog());
        // Rounding to whole km/h must not move the slider on reopening: 48 km/h is 29.8 mph and 56
        // km/h is 30.2 kt, and both come back as 30.
        EXPECT_EQ(again.speedPenaltySlider()->trackBar()->lowValue(), c.position);
    }
}

TEST_F(AlertsPageTest, TheConversionsPassValuesOfZeroOrLessAndRoundHalfUp) {
    // From km/h to the shown unit: 1 km/h is 0.62 mph and shows as 1, while 10 km/h is 6.2 mph and
    // shows as 6. Values of zero or less pass unconverted, so -7 stays -7 and does not become -4.
    // A unit outside the three, here 7, leaves the value as it is.
    const struct Case {
        std::int32_t unit, kmh, shown;
    } shown[] = {{0, 13, 13}, {2, 16, 10}, {2, 1, 1},   {2, 10, 6},  {1, 19, 10}, {1, 1, 1},
                 {1, 10, 5},  {2, 0, 0},   {2, -7, -7}, {1, -1, -1}, {7, 12, 12}};
    for (const Case& c : shown)
        EXPECT_EQ(SpeedPenaltyBinding::shownFor(c.kmh, c.unit), c.shown) << c.unit << " " << c.kmh;
    // The way back: 3 mph is 4.83 km/h and is stored as 5, 3 kt is 5.56 and is stored as 6. The
    // two directions have separate tables because each rounds for itself.
    const struct Back {
        std::int32_t unit, position, kmh;
    } stored[] = {{0, 13, 13}, {2, 10, 16}, {2, 1, 2}, {2, 3, 5},  {1, 10, 19},
                  {1, 1, 2},   {1, 3, 6},   {2, 0, 0}, {1, -4, -4}};
    for (const Back& c : stored)
        EXPECT_EQ(SpeedPenaltyBinding::storedFor(c.position, c.unit), c.kmh) << c.unit << " " << c.position;
}

TEST_F(AlertsPageTest, ASpeedPenaltyChangedElsewhereMovesTheSlider) {
    useUnits(2);
    s().SpeedometerVisualOverspeed.set(16);
    AlertsPageDlg page(speedcamTypeCatalog());
    SpeedPenaltySlider& slider = *page.speedPenaltySlider();
    EXPECT_EQ(slider.trackBar()->lowValue(), 10);
    s().SpeedometerVisualOverspeed.set(32);
    // The page learns of the new value from a queued notice, so the slider is read only after the
    // queue is handled. 32 km/h is 19.9 mph, which rounds to 20.
    takeCommands();
    EXPECT_EQ(slider.trackBar()->lowValue(), 20);
    EXPECT_EQ(caption(slider), "Speed penalty (+20 mph)");
}

// The two sections' sound switches: "on" while the mute setting is off.
TEST_F(AlertsPageTest, SoundSwitchesAreOnWhileTheirMuteIsOffAndHideOnlyTheirOwnSoundType) {
    // One row for each section: a pointer to its mute setting, and a flag that picks its block on
    // the page, so both sections go through the same steps with the roles of own and other
    // swapped.
    struct Section {
        const char* what;
        os::BoolSetting settings::Settings::*mute;
        bool speedLimits;
    };
    const Section sections[] = {
        {"Speed limits", &settings::Settings::SpeedLimitsSoundMute, true},
        {"SPEEDCAM", &settings::Settings::SpeedCamSoundMute, false},
    };
    for (const Section& section : sections) {
        SCOPED_TRACE(section.what);
        os::BoolSetting& mute = s().*section.mute;
        // Both mutes are cleared before the page is built, so each round starts with two sounding
        // sections whatever the round before left.
        s().SpeedLimitsSoundMute.set(false);
        s().SpeedCamSoundMute.set(false);
        AlertsPageDlg page(speedcamTypeCatalog());
        page.setScreenSize(800, 480);
        // The two blocks have different types, and the conditional needs one type for both
        // branches, hence the casts to their common base.
        AlertSoundBlock* own = section.speedLimits ? static_cast<AlertSoundBlock*>(page.speedLimitBlock())
                                                   : static_cast<AlertSoundBlock*>(page.speedcamBlock());
        AlertSoundBlock* other = section.speedLimits ? static_cast<AlertSoundBlock*>(page.speedcamBlock())
                                                     : static_cast<AlertSoundBlock*>(page.speedLimitBlock());
        EXPECT_TRUE(own->soundSwitch()->isChecked());
        EXPECT_FALSE(own->soundTypeRow()->isHidden());

        own->soundSwitch()->setChecked(0);
        // The setting is written at once, before any command is handled. Hiding the row is checked
        // only after takeCommands(), since the page reacts to the notice of the change.
        EXPECT_TRUE(mute.get()) << "switching the sound off mutes it";
        takeCommands();
        EXPECT_TRUE(own->soundTypeRow()->isHidden());
        EXPECT_FALSE(other->soundTypeRow()->isHidden());
        EXPECT_TRUE(other->soundSwitch()->isChecked());

        // Unmuted elsewhere: the switch and the sound type come back.
        mute.set(false);
        takeCommands();
        EXPECT_TRUE(own->soundSwitch()->isChecked());
        EXPECT_FALSE(own->soundTypeRow()->isHidden());

        // The switch is already on here, so this checks that setting it on again does not turn the
        // mute back on.
        own->soundSwitch()->setChecked(1);
        EXPECT_FALSE(mute.get());
    }
    // A page opened over a muted sound shows the switch off and no sound type.
    s().SpeedCamSoundMute.set(true);
    AlertsPageDlg page(speedcamTypeCatalog());
    page.setScreenSize(800, 480);
    EXPECT_FALSE(page.speedcamBlock()->soundSwitch()->isChecked());
    EXPECT_TRUE(page.speedcamBlock()->soundTypeRow()->isHidden());
    // The speed limit section was left unmuted, so its row has to stay even on a page that opens
    // with the other section muted.
    EXPECT_FALSE(page.speedLimitBlock()->soundTypeRow()->isHidden());
}

TEST_F(AlertsPageTest, TheOptionRowsWriteTheirSettings) {
    // Known values go in before the page is built, so that every write below is a real change from
    // 0 to 1, or from true to false.
    s().SpeedLimitAlertOn.set(0);
    s().SpeedLimitsSoundType.set(0);
    s().WarnsSoundType.set(0);
    s().ShowLanesGauge.set(true);
    AlertsPageDlg page(speedcamTypeCatalog());
    EXPECT_EQ(page.speedLimitBlock()->notifyRow()->currentIndex(), 0);

    page.speedLimitBlock()->notifyRow()->setChecked(1, true);
    EXPECT_EQ(s().SpeedLimitAlertOn.get(), 1);
    page.speedLimitBlock()->soundTypeRow()->setChecked(1, true);
    EXPECT_EQ(s().SpeedLimitsSoundType.get(), 1u);
    // Would fail if both rows were bound to one setting. The SPEEDCAM row is then moved to 1 and
    // back to 0, so both directions of its write are seen.
    EXPECT_EQ(s().WarnsSoundType.get(), 0u) << "each section has its own sound type";
    page.speedcamBlock()->soundTypeRow()->setChecked(1, true);
    EXPECT_EQ(s().WarnsSoundType.get(), 1u);
    page.speedcamBlock()->soundTypeRow()->setChecked(0, true);
    EXPECT_EQ(s().WarnsSoundType.get(), 0u);
    page.showLanesRow()->setChecked(0);
    EXPECT_FALSE(s().ShowLanesGauge.get());

    // Stored elsewhere, shown after the notice.
    s().SpeedLimitAlertOn.set(0);
    s().WarnsSoundType.set(1);
    // One call handles the notices of both changes. Each value differs from what its row showed,
    // so a row that ignored its notice is caught.
    takeCommands();
    EXPECT_EQ(page.speedLimitBlock()->notifyRow()->currentIndex(), 0);
    EXPECT_EQ(page.speedcamBlock()->soundTypeRow()->currentIndex(), 1);
}

TEST_F(AlertsPageTest, TheTypesButtonShowsTheIconOfTypeZero) {
    AlertsPageDlg page(speedcamTypeCatalog());
    const graphics::ImageSpec expected = testing::fixtureTypeIcon(0);
    EXPECT_TRUE(graphics::ImageSpec::equals(page.speedcamTypesIcon(), expected));
    // The page hands out the button by a more general type, and the icon can be read only through
    // OverlayButton. The ASSERT below stops the test before a null pointer is used.
    auto* button = dynamic_cast<ui::OverlayButton*>(page.speedcamTypesButton());
    ASSERT_NE(button, nullptr) << "the icon is drawn on the dialog button's face";
    EXPECT_TRUE(graphics::ImageSpec::equals(button->icon(), expected));
}

TEST_F(AlertsPageTest, TheTypesDialogHasFortyTwoRowsWhoseSwitchesWriteTheirTypeSettings) {
    SpeedcamTypesDlg dialog(speedcamTypeCatalog());
    // An ASSERT, because the loop below indexes 42 rows and must not run on a shorter list.
    ASSERT_EQ(dialog.rowCount(), 42);
    // Equal names fall together in the set, so 42 entries prove that no two rows share one. A
    // single empty name would still count as an entry, which is why it is looked for separately.
    std::set<std::string> names;
    for (std::int32_t type = 0; type < 42; ++type) {
        SCOPED_TRACE(type);
        names.insert(toUtf8(dialog.switchAt(type)->caption()));
        EXPECT_TRUE(
            graphics::ImageSpec::equals(dialog.iconAt(type)->image(), testing::fixtureTypeIcon(type)));
    }
    EXPECT_EQ(names.size(), 42u) << "every row is named after its own type";
    EXPECT_EQ(names.count(""), 0u);
    // Fixed points in the list, first and last row included, so that a shifted order is noticed.
    // The texts are compared letter by letter.
    const struct Named {
        std::int32_t type;
        const char* name;
    } named[] = {{0, "Speed"},
                 {15, "Endangering a pedesterian"},
                 {20, "Pedestrian crossing"},
                 {41, "E-toll/transponder"}};
    for (const Named& n : named) EXPECT_EQ(toUtf8(dialog.switchAt(n.type)->caption()), n.name);
    // Every type starts on; switching one off writes its setting and no other.
    for (std::int32_t type = 0; type < 43; ++type) testing::fixtureTypeSetting(type)->set(true);
    // Built after all the type settings were switched on, so its switches start on whatever the
    // earlier state was.
    SpeedcamTypesDlg fresh(speedcamTypeCatalog());
    for (std::int32_t type : {0, 15, 20, 41}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(fresh.switchAt(type)->isChecked());
        fresh.switchAt(type)->setChecked(0);
        // Goes over 43 settings although there are 42 rows, so a switch that also wrote the
        // setting without a row would be found.
        for (std::int32_t t = 0; t < 43; ++t)
            EXPECT_EQ(testing::fixtureTypeSetting(t)->get(), t != type) << "type " << t;
        // Switched back on, because the next round expects every setting but its own to be on.
        fresh.switchAt(type)->setChecked(1);
        EXPECT_TRUE(testing::fixtureTypeSetting(type)->get());
    }
    // A type switched elsewhere shows after the notice; jams (42) has no row.
    testing::fixtureTypeSetting(8)->set(false);
    takeCommands();
    EXPECT_FALSE(fresh.switchAt(8)->isChecked());
}

TEST_F(AlertsPageTest, BackAndMapBothKeepTheChangesMapClosesTheWindowsBeneath) {
    s().SpeedCamEnabled_wtRedLight.set(true);
    {
        // The inner scope destroys this dialog before the second one is built, so the second
        // starts from the stored setting alone.
        SpeedcamTypesDlg dialog(speedcamTypeCatalog());
        dialog.switchAt(8)->setChecked(0);
        clickOn(dialog, dialog.leftButton());
        EXPECT_TRUE(dialog.closed);
        // Back answers "rejected" and the change still stays, because a switch writes its setting
        // when it is moved and not when the dialog is accepted.
        EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
        EXPECT_NE(dialog.result, app::Window::kCloseAll);
    }
    EXPECT_FALSE(s().SpeedCamEnabled_wtRedLight.get());
    SpeedcamTypesDlg dialog(speedcamTypeCatalog());
    // Moves the setting the other way, from off to on, so the final check cannot pass on what the
    // first dialog left.
    dialog.switchAt(8)->setChecked(1);
    clickOn(dialog, dialog.rightButton());
    EXPECT_TRUE(dialog.closed);
    // Only the map button gives kCloseAll; the Back case above checks that its result is something
    // else.
    EXPECT_EQ(dialog.result, app::Window::kCloseAll);
    EXPECT_TRUE(s().SpeedCamEnabled_wtRedLight.get());
}

}  // namespace
}  // namespace screens
