// The start-up's safety warning drawn with the default skin at 800 x 480,
// by day and by night, and saved as PNGs to be looked at
// (safety_warning.png and safety_warning_night.png in the look folder); the
// test checks what was drawn where, not the pixels.  And the warning run
// modally, closed by each of its ways out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "screens/settings/SafetyWarningDlg.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

class SafetyWarningDlgLook : public testing::SettingsPageLook {};

TEST_F(SafetyWarningDlgLook, TheSafetyWarningShowsItsPictureTextsAndCheckBox) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        SafetyWarningDlg dialog;
        // Switched while the dialog is open: its texts follow the skin.
        showNight(night);
        dialog.onSkinChanged();
        const graphics::Painter picture = draw(dialog, night ? "safety_warning_night" : "safety_warning");
        ui::Widget* image = dialog.picture();
        ASSERT_GT(image->width(), 0) << "the default skin has ds_warning.png";
        EXPECT_GT(drawnIn(picture, image), image->width() * image->height() / 8);
        for (ui::TextLabel* text : {dialog.heading(), dialog.responsibilityText(), dialog.controlsText()}) {
            ASSERT_GT(text->height(), 0);
            EXPECT_GT(drawnIn(picture, text), 0);
        }
        EXPECT_EQ(dialog.heading()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        EXPECT_EQ(dialog.responsibilityText()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        EXPECT_EQ(dialog.controlsText()->colour(), ui::skinColour(SafetyWarningDlg::kTextColour));
        // The texts stand apart, in their order, and the box below them.
        EXPECT_LE(dialog.heading()->bounds().y1, dialog.responsibilityText()->bounds().y0);
        EXPECT_LE(image->bounds().x1, dialog.responsibilityText()->bounds().x0);
        EXPECT_LE(dialog.responsibilityText()->bounds().y1, dialog.controlsText()->bounds().y0);
        EXPECT_LE(dialog.controlsText()->bounds().y1, dialog.dontShow()->bounds().y0);
        EXPECT_GT(drawnIn(picture, dialog.dontShow()), 0);
        EXPECT_LT(dialog.dontShow()->bounds().y1, kHeight);
    }
}

// The warning run modally as the start-up runs it: whichever way it is
// closed the runner answers true, and only Ok stores "Don't show".
class SafetyWarningDlgRun : public testing::SettingsPageRun {
protected:
    // Messages posted to be handled inside the modal run.
    enum Step : std::int32_t { kTick = 1, kTapOk, kTapBack, kBackKey, kCloseLeft };

    SafetyWarningDlgRun() {
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }

    void onStep(std::int32_t id) {
        auto* dialog = dynamic_cast<SafetyWarningDlg*>(app_.topWindow());
        if (id == kCloseLeft) {
            // Closes what the steps left open, so that a failing case ends.
            if (dialog != nullptr && !dialog->closed) {
                leftOpen = true;
                dialog->closed = true;
            }
            return;
        }
        ASSERT_NE(dialog, nullptr) << "the warning is on top";
        switch (id) {
        case kTick:
            dialog->dontShow()->setChecked(1);
            break;
        case kTapOk:
            tap(dialog->rightButton());
            break;
        case kTapBack:
            tap(dialog->leftButton());
            stillOpenAfterBack = !dialog->closed;
            break;
        case kBackKey: {
            const auto key = static_cast<std::uint16_t>(ui::StdDlg::kBackKey << 8 | 1);
            dialog->keyDown(key);
            dialog->keyUp(key);
            break;
        }
        default:
            break;
        }
    }

    bool leftOpen = false;
    bool stillOpenAfterBack = false;
};

TEST_F(SafetyWarningDlgRun, TheRunnerAnswersTrueHoweverTheWarningIsClosed) {
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        bool shownNextTime;
    } cases[] = {
        {"Ok with Don't show ticked", {kTick, kTapOk}, false},
        {"Ok alone", {kTapOk}, true},
        {"Back is refused, the back key closes", {kTick, kTapBack, kBackKey}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings::instance().ShowSafetyWarning.set(true);
        leftOpen = false;
        stillOpenAfterBack = true;
        for (std::int32_t step : c.steps) app_.postMessage(step, 0);
        app_.postMessage(kCloseLeft, 0);
        EXPECT_TRUE(SafetyWarningDlg::run());
        app::testing::pumpAll(app_.host().pump());
        EXPECT_FALSE(leftOpen) << "the steps closed the warning";
        EXPECT_TRUE(stillOpenAfterBack);
        EXPECT_TRUE(app_.windowStack().isEmpty());
        EXPECT_EQ(settings::Settings::instance().ShowSafetyWarning.get(), c.shownNextTime);
    }
}

}  // namespace
}  // namespace screens
