// The friends settings page drawn with the default skin at 800 x 480 and
// saved for looking (friends_settings.png, and friends_settings_end.png
// scrolled to the end): the switch, the buttons of an authorized service,
// and the rows below them in page order.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/friends/account/FriendsSettingsDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/account/AccountSession.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;

class RememberingAccount final : public services::AccountSession {
public:
    void requestCredentials(services::AccountSessionClient*, std::int32_t) override {}
    void rejectCredentials(const services::AccountCredentials&) override {}
    void removeClient(services::AccountSessionClient*) override {}
    bool hasRememberedCredentials() override { return true; }
    bool hasRememberedPassword() override { return true; }
    void storeSecret(const os::String&, std::int32_t) override {}
    void forget() override {}
};

class FriendsSettingsLook : public testing::FriendsScreensLook {};

TEST_F(FriendsSettingsLook, ThePageShowsItsRowsInOrder) {
    settings::Settings& s = settings::Settings::instance();
    s.FriendsServiceEnabled.set(true);
    s.PositionsExchangeFrequency.set(30);
    RememberingAccount account;
    FriendsSettingsDlg page(*friends_, account, MapPositionPicker());
    page.onStateChanged(services::FriendsService::kAuthorized);
    page.setScreenSize(kLookWidth, kLookHeight);
    const std::unique_ptr<graphics::Painter> picture = draw(page, "friends_settings");

    const ui::Widget* rows[] = {page.serviceSwitch(),        page.profileButton(),
                                page.devicesButton(),        page.forgetPasswordButton(),
                                page.hideOwnDevicesSwitch(), page.offlineUsersList(),
                                page.intervalRow(),          page.newFriendsPrivacyList(),
                                page.positionSourceList(),   page.positionButton()};
    std::int32_t above = 0;
    for (const ui::Widget* row : rows) {
        const ui::Rect b = row->bounds();
        EXPECT_GE(b.y0, above) << "below the row before";
        above = b.y1;
        if (b.y1 <= kLookHeight) {
            EXPECT_GT(pixelsOtherThan(*picture, b, kLookBlank), 0);
        }
    }
    EXPECT_FALSE(page.profileButton()->isDisabled());
    EXPECT_FALSE(page.forgetPasswordButton()->isDisabled());
    EXPECT_TRUE(page.positionButton()->isDisabled());

    // Scrolled to the end: the position rows are on the screen.
    ui::ScrollView& scroll = *page.scrollView();
    scroll.scrollTo(scroll.contentHeight() - scroll.viewportHeight());
    const std::unique_ptr<graphics::Painter> end = draw(page, "friends_settings_end");
    for (const ui::Widget* row : {static_cast<const ui::Widget*>(page.positionSourceList()),
                                  static_cast<const ui::Widget*>(page.positionButton())}) {
        const ui::Rect b = row->bounds();
        EXPECT_GE(b.y0, 0);
        EXPECT_LE(b.y1, kLookHeight);
        EXPECT_GT(pixelsOtherThan(*end, b, kLookBlank), 0);
    }
}

}  // namespace
}  // namespace screens
