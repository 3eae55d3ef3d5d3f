// The friends list, the friend locator, the privacy menu and the ban menu
// drawn with the default skin at 800 x 480 and saved for looking
// (friends_list.png, friends_locator.png, friends_privacy_menu.png,
// friends_ban_menu.png): the rows with their
// avatars, names and privacy buttons, and a tap on a row's privacy button
// opening the privacy menu for that friend.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/PagedMenuGrid.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;
// Differs from the four friends' device ids used below, so none of them is the own device.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;

// Makes one friend with a single device, built by hand in the form onFriends takes. Each has-flag
// is set to 1 beside the value it goes with, so a new field that has such a flag needs both lines.
// The nickname is what the rows and the menu caption show later.
services::UserRecord friendRecord(std::int32_t id, const char16_t* nickname, std::int32_t privacy,
                                  std::uint64_t deviceId) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    record.hasPrivacy = 1;
    record.privacy = privacy;
    services::DeviceRecord device;
    device.id = deviceId;
    device.hasListed = 1;
    device.listed = 1;
    record.hasDevices = 1;
    record.devices = {device};
    return record;
}

class FriendsListLook : public testing::FriendsScreensLook {
protected:
    // Draws nothing itself: it only sizes, creates and resumes a menu that is not run modally, so
    // that draw() can take its picture. Caption and entries are set by the tests before this call,
    // and the timers are stopped by them afterwards.
    static void drawMenu(ui::PopupMenuDlg& menu) {
        menu.setScreenSize(kLookWidth, kLookHeight);
        menu.create();
        menu.resume();
    }
};

TEST_F(FriendsListLook, TheRowsShowTheirPrivacyButtonsAndATapOnOneOpensThePrivacyMenu) {
    services::FriendsListManager& list = *rig_->service().friendsList();
    list.setOwnDeviceId(kOwnDevice);
    // One friend for each privacy mode, so that all four go through privacyButtonImage. The names
    // are given in alphabetical order, the order the adapter sorts by, which is why row 1 is Boris
    // further down.
    list.onFriends(true,
                   {friendRecord(501, u"Anna", services::kLocationExact, 0x0000000700000009ull),
                    friendRecord(502, u"Boris", services::kLocationRough, 0x0000000800000003ull),
                    friendRecord(503, u"Carla", services::kLocationUndefined, 0x0000000900000004ull),
                    friendRecord(504, u"Dmitri", services::kLocationHidden, 0x0000000A00000005ull)},
                   {});
    // Names only Anna's device and Anna's user id.
    list.onPresence({}, {0x0000000700000009ull}, {}, {501});
    FriendsListDlg dialog(*friends_, FriendsListDlg::Mode::kBrowse);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.list()->showListPage(false);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    const std::unique_ptr<graphics::Painter> picture = draw(dialog, "friends_list");
    // Must be fatal: row(1) is dereferenced below, and row() gives null for an index outside the
    // rows.
    ASSERT_EQ(dialog.adapter().count(), 4);

    ui::ListView* view = dialog.list()->listView();
    const graphics::Rect rows = view->bounds();
    ASSERT_GT(rows.width(), 0) << "the list is laid out";
    // More than half of the list area has to be painted: an area of 800 x 300 would need over
    // 120000 changed pixels, which a few lines of text alone would hardly reach.
    EXPECT_GT(pixelsOtherThan(*picture, rows, kLookBlank), rows.width() * rows.height() / 2);

    // The second row (Boris) and the middle of its privacy button, where
    // the drawing put it.
    const graphics::Picture button = ui::loadPicture(privacyButtonImage(services::kLocationRough, false));
    // With a picture of width 0 the next width check would also pass for a button that was never
    // drawn, since its rectangle is empty.
    ASSERT_GT(button.naturalWidth, 0) << "the skin has the privacy buttons";
    const graphics::Rect boris = dialog.privacyButtonOf(1);
    ASSERT_EQ(boris.width(), button.naturalWidth);
    // x1 and y1 lie just past the button, so its last pixel is at x1 - 1, y1 - 1.
    ASSERT_TRUE(rows.containsPixel(boris.x0, boris.y0) && rows.containsPixel(boris.x1 - 1, boris.y1 - 1))
        << "drawn inside the list";
    const std::int32_t x = (boris.x0 + boris.x1) / 2;
    const std::int32_t y = (boris.y0 + boris.y1) / 2;
    std::string caption;
    // Has to be in place before the tap, because choosePrivacy runs the menu inside the pointer
    // calls below. The caption is copied out here as the menu is gone once they return. The cast
    // to a reference throws if some other window is run.
    app_.script = [&](app::Window& window) {
        auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
        caption = os::toUtf8String(menu.caption());
        // Boris starts as rough, so picking hidden gives a change that can be seen in the row.
        menu.dispatchCommand(PrivacyChoice::kHiddenEntry);
    };
    // Read before the press, to have something to compare with after it.
    const std::int32_t selected = dialog.adapter().selectedRow();
    dialog.pointerDown(x, y);
    EXPECT_EQ(dialog.adapter().selectedRow(), selected) << "the press is the button's, not the row's";
    dialog.pointerUp(x, y);
    // Still empty if the script never ran, so this also proves that the menu was opened.
    EXPECT_EQ(caption, "Boris");
    // The row is looked up again, not kept from before the tap, because a refill replaces the row
    // objects.
    EXPECT_EQ(dialog.adapter().row(1)->privacy, services::kLocationHidden);
    EXPECT_FALSE(dialog.closed) << "the tap on the button opened no details";

    // The locator's rows have no privacy buttons.
    FriendsListDlg locator(*friends_, FriendsListDlg::Mode::kLocate);
    locator.setScreenSize(kLookWidth, kLookHeight);
    locator.list()->showListPage(false);
    locator.setScreenSize(kLookWidth, kLookHeight);
    draw(locator, "friends_locator");
    // The locator gets its caption from the default case of captionOf, which it shares with pick
    // mode.
    EXPECT_EQ(os::toUtf8String(locator.caption()), "Select a friend");
}

TEST_F(FriendsListLook, ThePrivacyAndBanMenusShowTheirEntries) {
    // The dialog is given the address of choice. Declared first, choice is destroyed last and
    // outlives the dialog.
    PrivacyChoice choice(u"Anna");
    ui::PopupMenuDlg privacy(&choice, {PrivacySelector::kName, PrivacySelector::kName}, std::uint16_t{0},
                             false);
    privacy.setCaption(choice.caption());
    PrivacySelector::addEntries(*privacy.menu());
    drawMenu(privacy);
    const std::unique_ptr<graphics::Painter> privacyPicture = draw(privacy, "friends_privacy_menu");
    // An unchecked cast: it holds only while menu() of these dialogs really is a PagedMenuGrid.
    auto* grid = static_cast<ui::PagedMenuGrid*>(privacy.menu());
    EXPECT_EQ(grid->pageButtons().count(), 3u);
    EXPECT_GT(pixelsOtherThan(*privacyPicture, grid->body()->bounds(), kLookBlank), 0);
    // The menu was resumed by hand and not run, so its timers are stopped here before the dialog
    // is destroyed.
    privacy.killTimers();

    BanDecision decision(u"Boris", false, true);
    ui::PopupMenuDlg ban(&decision, {BanDecisionHelper::kName, BanDecisionHelper::kName}, std::uint16_t{0},
                         false);
    ban.setCaption(decision.caption());
    // Unlike the privacy entries these are added with the decision at hand; the count of 4 below
    // is for the flags false and true given above.
    BanDecisionHelper::addEntries(*ban.menu(), decision);
    drawMenu(ban);
    const std::unique_ptr<graphics::Painter> banPicture = draw(ban, "friends_ban_menu");
    auto* banGrid = static_cast<ui::PagedMenuGrid*>(ban.menu());
    EXPECT_EQ(banGrid->itemCount(), 4u);
    EXPECT_GT(pixelsOtherThan(*banPicture, banGrid->body()->bounds(), kLookBlank), 0);
    ban.killTimers();
}

}  // namespace
}  // namespace screens
