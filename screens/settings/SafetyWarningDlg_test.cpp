// The start-up's safety warning: "Don't show" stored only when ticked and
// confirmed, the disabled Back that cannot close it, the hardware back key
// that can, its texts, and the focus on the check box.
#include "screens/settings/SafetyWarningDlg.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/testing/Printers.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using SafetyWarningDlgTest = testing::PageFixture;

settings::Settings& s() { return settings::Settings::instance(); }

// Ticking and confirming are checked apart: the setting is read once after the tick and once after
// the click on Ok.
TEST_F(SafetyWarningDlgTest, OkStoresDontShowOnlyWhenItIsTicked) {
    const struct Case {
        const char* what;
        bool ticked;
        bool shownNextTime;
    } cases[] = {
        {"not ticked: the warning comes again", false, true},
        {"ticked: not again", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from true. The ticked case leaves false behind, so without this line
        // the result would depend on the order of the cases.
        s().ShowSafetyWarning.set(true);
        SafetyWarningDlg dialog;
        dialog.dontShow()->setChecked(c.ticked ? 1 : 0);
        EXPECT_TRUE(s().ShowSafetyWarning.get()) << "ticking alone stores nothing";
        clickOn(dialog, dialog.rightButton());
        EXPECT_TRUE(dialog.closed);
        // The answer is the same in both cases; the tick changes what is stored, not how the
        // dialog ends.
        EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
        EXPECT_EQ(s().ShowSafetyWarning.get(), c.shownNextTime);
    }
}

TEST_F(SafetyWarningDlgTest, BackIsDisabledAndOnlyTheHardwareKeyClosesWithoutConfirming) {
    SafetyWarningDlg dialog;
    // Ticked on purpose: if the back key went through confirm(), the setting would turn false and
    // the last check would catch it. With the box empty that check would prove nothing.
    dialog.dontShow()->setChecked(1);
    ASSERT_NE(dialog.leftButton(), nullptr);
    EXPECT_TRUE(dialog.leftButton()->isDisabled());
    clickOn(dialog, dialog.leftButton());
    EXPECT_FALSE(dialog.closed) << "a tap on the disabled Back";

    // The key goes in the high byte and 1 in the low byte; the shift binds tighter than the |, so
    // no brackets are needed.
    const auto back = static_cast<std::uint16_t>(ui::StdDlg::kBackKey << 8 | 1);
    dialog.keyDown(back);
    dialog.keyUp(back);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
    // Nothing in this test sets the value beforehand, so the check counts on the setting being
    // true when the test begins.
    EXPECT_TRUE(s().ShowSafetyWarning.get()) << "the key is no confirmation: nothing is stored";
}

TEST_F(SafetyWarningDlgTest, ItShowsTheWarningTextsAndStartsOnTheCheckBox) {
    SafetyWarningDlg dialog;
    EXPECT_EQ(dialog.sourceCaption(), os::String(u"WARNING"));
    // Label texts are compared with the English source strings, so the test needs os::tr() to give
    // those back unchanged.
    EXPECT_EQ(dialog.heading()->text(), os::String(u"Attention!"));
    EXPECT_EQ(dialog.responsibilityText()->text(),
              os::String(
                  u"When used in a vehicle, it is the sole responsibility of the driver to operate the "
                  u"vehicle in a safe manner."));
    EXPECT_EQ(dialog.controlsText()->text(),
              os::String(u"It is unsafe to operate the controls of the application while you are driving."));
    EXPECT_EQ(dialog.dontShow()->text(), os::String(u"Don't show"));
    EXPECT_FALSE(dialog.dontShow()->isChecked());
    EXPECT_EQ(dialog.rightButton()->text(), os::String(u"Ok"));
    EXPECT_EQ(dialog.leftButton()->text(), os::String(u"Back"));
    EXPECT_EQ(dialog.focusedWidget(), dialog.dontShow());
}

}  // namespace
}  // namespace screens
