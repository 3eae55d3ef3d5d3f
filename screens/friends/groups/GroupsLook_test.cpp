// The groups screens drawn with the default skin at 800 x 480 and saved for
// looking: the groups list under its sections (groups_list.png), the group
// info of an owner, a member and a stranger (group_info_owner.png,
// group_info_member.png, group_info_stranger.png) and the group search with
// its "Loading..." row (group_search.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/groups/GroupInfoDlg.h"
#include "screens/friends/groups/GroupSearchDlg.h"
#include "screens/friends/groups/GroupsDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "screens/friends/testing/RecordingGroupsUi.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;
// The dialogs are drawn for real and checked loosely: shot() lays one out, draws it and returns
// the picture, and the tests then count the pixels inside a widget's bounds that differ from the
// blank colour. No picture is compared with a stored one. SetUp() feeds four groups that give the
// user a different standing in each: owner of 21, moderator of 22, invited to 23, waiting to join
// 24. Bounds and icon places are read after shot(), because layout and drawing are what set them.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;

// The owner is a parameter here, since the info screen differs for the user's own group; the
// default 99 is somebody else. Each value is set with its presence flag.
services::GroupRecord group(std::int32_t id, const char16_t* name, const char16_t* description,
                            std::int32_t type, std::int32_t membership, std::int32_t privacy,
                            std::int32_t owner = 99, std::int32_t inviter = -1) {
    services::GroupRecord record;
    record.groupId = id;
    record.ownerId = owner;
    record.present[services::kGroupName] = 1;
    record.name = name;
    record.present[services::kGroupDescription] = 1;
    record.description = description;
    record.present[services::kGroupType] = 1;
    record.type = type;
    record.present[services::kGroupMembership] = 1;
    record.membership = membership;
    record.present[services::kGroupPrivacy] = 1;
    record.privacy = privacy;
    record.present[services::kGroupInviter] = 1;
    record.inviter = inviter;
    return record;
}

class GroupsLook : public testing::FriendsScreensLook {
protected:
    void SetUp() override {
        // The base goes first, as the lines below already use rig_ and *friends_.
        FriendsScreensLook::SetUp();
        services::FriendsService& service = rig_->service();
        services::UserRecord own;
        own.id = kOwnUser;
        service.ownAccount()->setOwnUser(own, kOwnDevice, u"this phone");
        service.groups()->setOwnDeviceId(kOwnDevice);
        service.friendsList()->setOwnDeviceId(kOwnDevice);
        groups_ = std::make_unique<testing::RecordingGroupsUi>(*friends_);
        using services::kGroupClosed;
        using services::kGroupHidden;
        using services::kGroupOpen;
        // The list sorts these by section and name into 23, 21, 22, 24. Inviter 555 was never fed
        // as a friend, so the invitation reads as coming from a person not in the list.
        service.groups()->onGroups(false, {},
                                   {group(21, u"Harbour riders", u"Sunday rides along the coast", kGroupOpen,
                                          services::kGroupMember, services::kLocationRough, kOwnUser),
                                    group(22, u"Night shift", u"Drivers of the late buses", kGroupClosed,
                                          services::kGroupModerator, services::kLocationExact),
                                    group(23, u"Old town walkers", u"Guided walks", kGroupHidden,
                                          services::kGroupInvited, services::kLocationUndefined, 99, 555),
                                    group(24, u"Cyclists", u"Cycle paths and repairs", kGroupOpen,
                                          services::kGroupJoinRequested, services::kLocationUndefined)},
                                   {});
        pump();
    }
    void TearDown() override {
        // Reset before the base is torn down, because groups_ was built over *friends_.
        groups_.reset();
        FriendsScreensLook::TearDown();
    }
    void pump() { app::testing::pumpAll(app_.host().pump()); }

    // Lays the dialog out at the look's size and draws it.
    static std::unique_ptr<graphics::Painter> shot(FriendsDlg& dialog, const std::string& name) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        dialog.show();
        // Drawn as while signed in, without the service-unavailable bar.
        dialog.onStateChanged(services::FriendsService::kAuthorized);
        // Set again after the state change, so that the layout being drawn is one made without the
        // bar.
        dialog.setScreenSize(kLookWidth, kLookHeight);
        std::unique_ptr<graphics::Painter> picture = draw(dialog, name);
        // The dialog is shown but never run, so its timers are stopped here. It stays alive with
        // the caller, who goes on reading its bounds.
        dialog.killTimers();
        return picture;
    }

    std::unique_ptr<testing::RecordingGroupsUi> groups_;
};

TEST_F(GroupsLook, TheListShowsItsSectionsAndTheMembersPrivacyIcons) {
    GroupsDlg dialog(*groups_, false);
    const std::unique_ptr<graphics::Painter> picture = shot(dialog, "groups_list");
    ASSERT_EQ(dialog.model().count(), 4);
    const graphics::Rect rows = dialog.list()->bounds();
    ASSERT_GT(rows.width(), 0) << "the list is laid out";
    // At least a third of the list's area must be painted, which an empty or unpainted list would
    // not reach.
    EXPECT_GT(pixelsOtherThan(*picture, rows, kLookBlank), rows.width() * rows.height() / 3);
    // Invited, then the two member groups, then the request: the member
    // rows carry the icon, the others none.
    EXPECT_EQ(dialog.privacyButtonOf(0).width(), 0);
    // Rows 1 and 2 are Harbour riders and Night shift. The rectangles come from the last drawing,
    // so they mean something only once shot() has run.
    EXPECT_GT(dialog.privacyButtonOf(1).width(), 0);
    EXPECT_GT(dialog.privacyButtonOf(2).width(), 0);
    EXPECT_EQ(dialog.privacyButtonOf(3).width(), 0);
    EXPECT_GT(pixelsOtherThan(*picture, dialog.privacyButtonOf(1), kLookBlank), 0);
    for (ui::ImageButton* button : {dialog.findButton(), dialog.createButton()}) {
        ASSERT_FALSE(button->isHidden());
        EXPECT_GT(button->bounds().width(), 0);
    }
}

TEST_F(GroupsLook, TheInfoOfAnOwnerAMemberAndAStranger) {
    // Group 31 is not among those fed in SetUp(), so its texts can come only from the
    // constructor's arguments. firstItem -1 skips the item check, and bar tells whether the bar
    // with "Join" is expected.
    const struct {
        const char* name;
        std::int32_t groupId;
        bool fromSearch;
        std::int32_t firstItem;
        bool bar;
    } cases[] = {
        {"group_info_owner", 21, false, GroupInfoDlg::kUploadItem, false},
        {"group_info_member", 22, false, GroupInfoDlg::kMembersItem, false},
        {"group_info_stranger", 31, true, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three cases pass the same type and kNoMembership. For 21 and 22 the names are empty
        // too, so what makes the owner's and the moderator's screens differ has to come from the
        // groups part.
        GroupInfoDlg dialog(*groups_, c.groupId, c.fromSearch ? u"Bay sailors" : u"",
                            c.fromSearch ? u"Weekend sailing in the bay" : u"", u"", services::kGroupOpen,
                            services::kNoMembership);
        const std::unique_ptr<graphics::Painter> picture = shot(dialog, c.name);
        const graphics::Rect header = dialog.header()->bounds();
        ASSERT_GT(header.height(), 0);
        EXPECT_GT(pixelsOtherThan(*picture, header, kLookBlank), 0);
        if (c.firstItem >= 0) {
            // The table keeps the item as a plain number so that -1 fits; the cast is reached for
            // real items only.
            const graphics::Rect item = dialog.item(static_cast<GroupInfoDlg::Item>(c.firstItem))->bounds();
            ASSERT_GT(item.height(), 0);
            // y grows downwards, so the item's top must not lie above the header's bottom edge.
            EXPECT_GE(item.y0, header.y1) << "the items stand under the header";
            EXPECT_GT(pixelsOtherThan(*picture, item, kLookBlank), item.width() * item.height() / 2);
        }
        EXPECT_EQ(dialog.barShown(), c.bar);
        if (c.bar) {
            const graphics::Rect join = dialog.button(GroupInfoDlg::kJoinButton)->bounds();
            ASSERT_GT(join.width(), 0);
            EXPECT_GT(pixelsOtherThan(*picture, join, kLookBlank), 0);
        }
    }
}

TEST_F(GroupsLook, TheSearchShowsItsBarTheRowsAndTheLoadingRow) {
    GroupSearchDlg dialog(*groups_);
    // Three named groups and the 17 added below make the 20 rows expected later. The ids 50 to 66
    // keep the equally named runners distinct.
    std::vector<services::GroupRecord> found = {
        group(21, u"Harbour riders", u"Sunday rides along the coast", services::kGroupOpen,
              services::kNoMembership, services::kLocationUndefined),
        group(41, u"Bay sailors", u"Weekend sailing in the bay", services::kGroupOpen,
              services::kNoMembership, services::kLocationUndefined),
        group(42, u"Chess club", u"Moves by the fountain", services::kGroupClosed, services::kNoMembership,
              services::kLocationUndefined)};
    for (std::int32_t i = 0; i < 17; ++i)
        found.push_back(group(50 + i, u"Runners", u"Morning runs", services::kGroupHidden,
                              services::kNoMembership, services::kLocationUndefined));
    // The dialog has already asked for results when it was constructed, so a pending request
    // exists for back() to return. The answer is given under that request's id, and pump()
    // delivers it before the rows are counted.
    rig_->service().groups()->onGroupsFound(dialog.model().pendingRequests().back(), found);
    pump();
    ASSERT_EQ(dialog.model().loadedRows(), 20);
    // The found record itself says kNoMembership, so the mark has to come from the groups part,
    // where SetUp() put group 21.
    EXPECT_TRUE(dialog.model().row(0)->known) << "the user's own group stands out";
    const std::unique_ptr<graphics::Painter> picture = shot(dialog, "group_search");
    const graphics::Rect rows = dialog.list()->bounds();
    ASSERT_GT(rows.height(), 0);
    EXPECT_GT(pixelsOtherThan(*picture, rows, kLookBlank), rows.width() * rows.height() / 3);
    const graphics::Rect key = dialog.keyButton()->bounds();
    ASSERT_GT(key.width(), 0);
    // The key's bottom edge may touch the top of the list but not reach into it.
    EXPECT_LE(key.y1, rows.y0) << "the search bar stands over the list";
}

}  // namespace
}  // namespace screens
