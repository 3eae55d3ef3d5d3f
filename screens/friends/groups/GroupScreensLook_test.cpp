// The create dialog and the groupmates list of the group's owner drawn with
// the default skin at 800 x 480 and saved for looking (group_create.png,
// groupmates.png): the form's three captions at one width beside the intro
// text and its picture, and the members' rows with their ban markers, where
// a tap on a marker opens the ban menu for that member.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/groups/GroupEditDlgs.h"
#include "screens/friends/groups/GroupmatesDlg.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;

// Only the groupmates test uses these two; the create form has no id yet.
constexpr std::int32_t kGroupId = 4100;
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;

services::UserRecord userRecord(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// Every screen a group dialog could open is stubbed to return at once with an empty result, so the
// create form can be built and drawn alone.
class NoGroupsScreens final : public GroupsUi {
public:
    using GroupsUi::GroupsUi;
    FriendsClose showGroups() override { return {}; }
    bool selectGroup(os::String&, std::int32_t&) override { return false; }
    FriendsClose showGroupInfo(std::int32_t) override { return {}; }
    FriendsClose showGroupSearch() override { return {}; }
    FriendsClose createGroupScreen() override { return {}; }
    FriendsClose editGroupScreen(std::int32_t) override { return {}; }
    FriendsClose showGroupmates(std::int32_t, const os::String&, bool) override { return {}; }
    FriendsClose showBannedUsers(std::int32_t, const os::String&) override { return {}; }
    void uploadGroupAvatar(std::int32_t) override {}
};

class GroupScreensLook : public testing::FriendsScreensLook {};

TEST_F(GroupScreensLook, TheCreateFormLinesUpItsCaptions) {
    NoGroupsScreens groups(*friends_);
    CreateGroupDlg dialog(groups);
    // The fields are filled before the form is sized and drawn, so the saved picture shows it in
    // use, not blank.
    dialog.setNameText(u"Harbour walkers");
    dialog.selectType(services::kGroupOpen);
    dialog.setDescriptionText(u"Saturday walks along the harbour");
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.show();
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.show();
    const std::unique_ptr<graphics::Painter> picture = draw(dialog, "group_create");

    // The caption width belongs to the row, not to the field, so the row is reached through the
    // field's parent. The cast gives null if the field sits in another kind of widget, hence the
    // checks before the first use.
    auto* nameRow = dynamic_cast<ui::TitleBar*>(dialog.nameField()->parent());
    auto* descriptionRow = dynamic_cast<ui::TitleBar*>(dialog.descriptionField()->parent());
    ASSERT_NE(nameRow, nullptr);
    ASSERT_NE(descriptionRow, nullptr);
    const std::int32_t width = nameRow->captionWidth();
    EXPECT_GT(width, 0);
    EXPECT_EQ(descriptionRow->captionWidth(), width);
    EXPECT_EQ(dialog.typeCaptionWidth(), width);
    // The shared width may not pass the middle of the content, counted from the row's left edge.
    // With content 800 wide and a row at x 10, the limit would be 390.
    EXPECT_LE(width, dialog.contentWidget()->width() / 2 - nameRow->x());
    // The widest caption sets the width: "Description" needs more than "Name".
    EXPECT_GT(width, dialog.nameCaption()->textRect().width() + 4);
    EXPECT_GT(dialog.typeCaption()->width(), 0);
    EXPECT_EQ(dialog.typeChoice()->x(), dialog.nameField()->x());
    // The fields start after the captions, one below the other.
    EXPECT_GT(dialog.nameField()->x(), dialog.nameCaption()->x());
    EXPECT_LT(dialog.nameField()->y(), dialog.typeChoice()->y());
    EXPECT_LT(dialog.typeChoice()->y(), dialog.descriptionField()->y());
    EXPECT_EQ(os::toUtf8String(dialog.typeChoice()->currentText()), "Open");
    // The intro text and its picture above the fields.
    const graphics::Rect image = dialog.intro()->imageRect();
    EXPECT_GT(image.width(), 0);
    // More than a quarter of the area must differ from the blank colour, which leaves room for
    // transparent parts: a picture of 100 by 80 needs over 2000 such pixels.
    EXPECT_GT(pixelsOtherThan(*picture, image, kLookBlank), image.width() * image.height() / 4);
    EXPECT_LT(dialog.intro()->y(), dialog.nameField()->y());
}

TEST_F(GroupScreensLook, TheOwnersGroupmatesCarryBanMarkers) {
    services::FriendsService& service = rig_->service();
    // The own user is 700, which is how row 0 is known as the user's own. The three friends supply
    // the names for the other rows, as the member records below carry only ids.
    service.ownAccount()->setOwnUser(userRecord(700, u"Me"), kOwnDevice, u"Phone");
    services::FriendsListManager& list = *service.friendsList();
    list.setOwnDeviceId(kOwnDevice);
    list.onFriends(true, {userRecord(701, u"Anna"), userRecord(702, u"Boris"), userRecord(703, u"Carla")},
                   {});
    app::testing::pumpAll(app_.host().pump());

    GroupmatesDlg dialog(*friends_, kGroupId, u"Hikers", true);
    constexpr std::uint32_t now = 1800000000;
    // A fixed clock keeps the ban ends in the same relation to now on every run. Boris's ban ends
    // 7 * 86400 = 604800 seconds later, at 1800604800.
    dialog.model().setClock([] { return os::DateTime::fromUnixTime(now); });
    std::uint32_t requestId = 0;
    // Ends with the id of the last request sent, or 0 if that one has none. The dialog has to
    // exist by now, since the answer below must carry the id of its own members request.
    for (const auto& request : rig_->sent()) requestId = request.requestId.value_or(0);
    services::GroupMember me, anna, boris, carla;
    me.userId = 700;
    anna.userId = 701;
    boris.userId = 702;
    boris.banned = true;
    boris.banEnd = os::DateTime::fromUnixTime(now + 7 * 86400);
    carla.userId = 703;
    carla.banned = true;
    carla.banEnd = os::DateTime::epoch;
    // Answers the dialog's request. The rows keep this order: 0 is the user, 1 Anna, 2 Boris and 3
    // Carla, and the checks below count on it.
    service.groups()->onGroupMembers(static_cast<std::int32_t>(requestId), {me, anna, boris, carla});
    app::testing::pumpAll(app_.host().pump());
    ASSERT_EQ(dialog.model().visibleCount(), 4);

    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.list()->showListPage(false);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    const std::unique_ptr<graphics::Painter> picture = draw(dialog, "groupmates");
    const graphics::Rect rows = dialog.list()->listView()->bounds();
    ASSERT_GT(rows.width(), 0) << "the list is laid out";
    EXPECT_GT(pixelsOtherThan(*picture, rows, kLookBlank), rows.width() * rows.height() / 2);

    EXPECT_EQ(dialog.markerOf(0).width(), 0) << "no marker on the own row";
    // Loaded from the skin to learn the size a marker should have, so the test holds no fixed
    // pixel width.
    const graphics::Picture marker = ui::loadPicture(graphics::img::kNpGroupsMemberBlocked);
    ASSERT_GT(marker.naturalWidth, 0) << "the skin has the markers";
    // Anna isn't banned, yet her row carries a marker of the same width: the owner gets one for
    // each member but himself. Carla's, too, shows although her ban end, the epoch, lies before
    // now.
    for (std::int32_t row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        const graphics::Rect at = dialog.markerOf(row);
        ASSERT_EQ(at.width(), marker.naturalWidth);
        // x1 and y1 lie just past the rectangle, so its last pixel is one less: a marker from 10
        // with width 20 has x1 = 30 and ends at pixel 29.
        EXPECT_TRUE(rows.containsPixel(at.x0, at.y0) && rows.containsPixel(at.x1 - 1, at.y1 - 1));
        EXPECT_GT(pixelsOtherThan(*picture, at, kLookBlank), 0);
    }

    // A tap on Boris's marker: the menu for a banned member offers Unban.
    const graphics::Rect boris_ = dialog.markerOf(2);
    // The middle of the marker is used, well away from its edges, because a tap elsewhere on the
    // row is meant for the member's details. The place is known only after the layout above.
    const std::int32_t x = (boris_.x0 + boris_.x1) / 2;
    const std::int32_t y = (boris_.y0 + boris_.y1) / 2;
    std::string caption;
    // Must be set before the tap, which opens the menu and runs it to its end. The cast throws if
    // the tap opened any other window, and the caption is copied out because the menu is gone
    // afterwards.
    app_.script = [&](app::Window& window) {
        auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
        caption = os::toUtf8String(menu.caption());
        menu.dispatchCommand(BanDecision::kUnbanEntry);
    };
    // A tap is a press and a release at the same point, sent to the dialog so that it finds the
    // row and the marker itself.
    dialog.pointerDown(x, y);
    dialog.pointerUp(x, y);
    EXPECT_EQ(caption, "Boris");
    EXPECT_EQ(os::toUtf8String(dialog.model().rowText(2)), "");
    EXPECT_FALSE(dialog.closed) << "the tap on the marker opened no details";
}

}  // namespace
}  // namespace screens
