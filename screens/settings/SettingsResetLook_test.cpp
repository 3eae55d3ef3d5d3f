// The "Reset settings" confirmation drawn with the default skin at 800 x 480,
// day and night, and saved as PNGs to be looked at (reset_settings_day.png,
// reset_settings_night.png in the look folder): the warning picture and
// text, the ticked "Clear personal data" box and the question, with Cancel
// and Ok in the title bar.  The test checks what was drawn where, not the
// pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "screens/settings/SettingsReset.h"
#include "screens/testing/SettingsPageLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

class ResetSettingsLook : public testing::SettingsPageLook {
protected:
    static graphics::Color skinColour(std::int32_t index) {
        return graphics::SkinServices::current()->colour(index);
    }
};

TEST_F(ResetSettingsLook, TheWarningTheBoxAndTheQuestionUnderTheTitleBarDayAndNight) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        ResetSettingsDlg dlg;
        dlg.clearBox()->setChecked(1);
        const graphics::Painter page = draw(dlg, night ? "reset_settings_night" : "reset_settings_day");

        const ui::Widget* rows[] = {dlg.warningLabel(), dlg.clearBox(), dlg.questionLabel()};
        for (const ui::Widget* row : rows) {
            ASSERT_GT(row->height(), 0);
            EXPECT_GT(pixelsOtherThan(page, row->bounds(), kBlank), 0);
        }
        EXPECT_LE(dlg.warningLabel()->bounds().y1, dlg.clearBox()->bounds().y0);
        EXPECT_LE(dlg.clearBox()->bounds().y1, dlg.questionLabel()->bounds().y0);
        for (const ui::Widget* button : {static_cast<const ui::Widget*>(dlg.cancelButton()),
                                         static_cast<const ui::Widget*>(dlg.okButton())}) {
            ASSERT_GT(button->width(), 0);
            EXPECT_GT(pixelsOtherThan(page, button->bounds(), kBlank), 0);
            EXPECT_LE(button->bounds().y1, dlg.warningLabel()->bounds().y0);
        }
        EXPECT_LT(dlg.cancelButton()->bounds().x0, dlg.okButton()->bounds().x0);
        EXPECT_EQ(dlg.warningLabel()->colour(), skinColour(ResetSettingsDlg::kWarningColour));
        EXPECT_EQ(dlg.questionLabel()->colour(), skinColour(ResetSettingsDlg::kTextColour));
    }
}

// Night falls while the dialog is under another window: back on top, its
// texts take the night skin's colours.
TEST_F(ResetSettingsLook, BackOnTopTheTextsTakeTheNightColours) {
    showNight(false);
    const graphics::Color dayText = skinColour(ResetSettingsDlg::kTextColour);
    ResetSettingsDlg dlg;
    showNight(true);
    const graphics::Color nightText = skinColour(ResetSettingsDlg::kTextColour);
    ASSERT_NE(dayText, nightText) << "the default skin's night text colour is its own";
    EXPECT_EQ(dlg.questionLabel()->colour(), dayText);
    dlg.resume();
    EXPECT_EQ(dlg.questionLabel()->colour(), nightText);
    EXPECT_EQ(dlg.warningLabel()->colour(), skinColour(ResetSettingsDlg::kWarningColour));
}

}  // namespace
}  // namespace screens
