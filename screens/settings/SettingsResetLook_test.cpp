// The "Reset settings" confirmation drawn with the default skin at 800 x 480
// and saved as a PNG to be looked at (reset_settings.png in the look
// folder): the warning picture and text, the ticked "Clear personal data"
// box and the question, with Cancel and Ok in the title bar.  The test
// checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/settings/SettingsReset.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class ResetSettingsLook : public skin::testing::DefaultSkinLook {
protected:
    ResetSettingsLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

TEST_F(ResetSettingsLook, TheWarningTheBoxAndTheQuestionAboveTheButtons) {
    ResetSettingsDlg dlg;
    dlg.clearBox()->setChecked(1);
    dlg.setScreenSize(kWidth, kHeight);
    dlg.show();

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    dlg.paint(page);
    graphics::testing::saveForLooking(page, "reset_settings");

    const ui::Widget* rows[] = {dlg.warningLabel(), dlg.clearBox(), dlg.questionLabel()};
    for (const ui::Widget* row : rows) {
        ASSERT_GT(row->height(), 0);
        EXPECT_GT(pixelsOtherThan(page, row->bounds(), blank), 0);
    }
    // Top to bottom under the title bar, which holds Cancel and Ok.
    EXPECT_LE(dlg.warningLabel()->bounds().y1, dlg.clearBox()->bounds().y0);
    EXPECT_LE(dlg.clearBox()->bounds().y1, dlg.questionLabel()->bounds().y0);
    for (const ui::Widget* button : {static_cast<const ui::Widget*>(dlg.cancelButton()),
                                     static_cast<const ui::Widget*>(dlg.okButton())}) {
        ASSERT_GT(button->width(), 0);
        EXPECT_GT(pixelsOtherThan(page, button->bounds(), blank), 0);
        EXPECT_LE(button->bounds().y1, dlg.warningLabel()->bounds().y0);
    }
    EXPECT_LT(dlg.cancelButton()->bounds().x0, dlg.okButton()->bounds().x0);
}

}  // namespace
}  // namespace screens
