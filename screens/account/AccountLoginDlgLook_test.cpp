// The login dialog drawn with the default skin at 800 x 480, day and night,
// and saved to be looked at (account_login_day.png, account_login_night.png):
// the icons beside the login and the masked password, "Remember password",
// "Register" across the box, then Ok and Cancel.  The test checks what was
// drawn where, not the pixels.
#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "screens/account/AccountLoginDlg.h"
#include "screens/testing/SettingsPageLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/TitleBar.h"

namespace screens {
namespace {

class AccountLoginLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {};

TEST_P(AccountLoginLook, TheFieldsTheChoiceAndTheButtonsGoDownTheBox) {
    showNight(GetParam());
    services::AccountLoginForm form;
    form.credentials = {os::String(u"anna.lind"), os::String(u"secret"),
                        services::AccountCredentials::kPassword};
    AccountLoginDlg dialog(form, nullptr);
    const graphics::Painter picture = draw(dialog, GetParam() ? "account_login_night" : "account_login_day");
    const ui::Widget* rows[] = {dialog.loginBar(), dialog.passwordBar(), dialog.rememberCheck(),
                                dialog.registerButton(), dialog.okButton()};
    for (const ui::Widget* row : rows) EXPECT_GT(drawnIn(picture, row), 0);
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(rows[i - 1]->bounds().y1, rows[i]->bounds().y0);
    }
    EXPECT_EQ(dialog.okButton()->bounds().y0, dialog.cancelButton()->bounds().y0);
    EXPECT_LE(dialog.okButton()->bounds().x1, dialog.cancelButton()->bounds().x0);
    // The icons sit left of their fields.
    EXPECT_GT(dialog.loginBar()->bounds().x0, dialog.okButton()->bounds().x0);
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, AccountLoginLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
