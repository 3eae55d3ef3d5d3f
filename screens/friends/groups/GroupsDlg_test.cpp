// The groups screen over the program's groups part, fed as the server
// would feed it: the sections and their order, the invitation lines, the
// selection mode, the privacy icons and the ways to the other screens
// (recorded by the fake way between the groups screens).
#include "screens/friends/groups/GroupsDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/friends/testing/RecordingGroupsUi.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

// The tests push group records into the groups part with onGroups() and pump(), then look at the
// rows a GroupsDlg has built from them. A dialog that is already open gets later changes through
// its model's listener. Modal windows are steered by app_.script, which receives the window being
// run, so it has to be set before the call that opens the window. Requests to the server are read
// back through sent(), and visits to other screens through the fake groups_.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kAnna = 501;
// Stays out of the friends list that the fixture feeds, so an invitation from this id takes the
// "not in your list of friends" line.
constexpr std::int32_t kStranger = 777;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// A record states its values together with their presence flags, so the defaults count as
// delivered too: inviter -1 gives no invitation line. Owner 99 is not kOwnUser, so none of these
// groups is owned by the user.
services::GroupRecord group(std::int32_t id, const char16_t* name, std::int32_t membership,
                            std::int32_t inviter = -1, std::int32_t privacy = services::kLocationUndefined) {
    services::GroupRecord record;
    record.groupId = id;
    record.ownerId = 99;
    record.present[services::kGroupName] = 1;
    record.name = name;
    record.present[services::kGroupDescription] = 1;
    record.description = u"about";
    record.present[services::kGroupType] = 1;
    record.type = services::kGroupOpen;
    record.present[services::kGroupMembership] = 1;
    record.membership = membership;
    record.present[services::kGroupInviter] = 1;
    record.inviter = inviter;
    record.present[services::kGroupPrivacy] = 1;
    record.privacy = privacy;
    return record;
}

// The nickname travels as the text of the one profile change; inviterText() later shows it, as in
// "Invitation sent by Anna".
services::UserRecord friendRecord(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

class GroupsDlgTest : public testing::FriendsScreensFixture {
protected:
    // The own user and device are set before the friends arrive, and pump() delivers what that
    // queued, so a test body starts with Anna already a friend.
    GroupsDlgTest() {
        services::UserRecord own = friendRecord(kOwnUser, u"Me");
        service_->ownAccount()->setOwnUser(own, kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        service_->groups()->setOwnDeviceId(kOwnDevice);
        service_->friendsList()->onFriends(true, {friendRecord(kAnna, u"Anna")}, {});
        pump();
    }

    // An update, not a full list: groups named in neither argument stay as they were. The second
    // argument of onGroups() is left empty here; the notice test passes its group there instead.
    void feed(const std::vector<services::GroupRecord>& records,
              const std::vector<std::int32_t>& removed = {}) {
        service_->groups()->onGroups(false, {}, records, removed);
        pump();
    }
    // Alpha member, Beta invited by Anna, Gamma moderated, Delta asked to
    // join, Epsilon invited by a stranger; in table order.
    void fiveGroups() {
        // In normal mode the rows become Beta 0, epsilon 1, alpha 2, Gamma 3, Delta 4; in
        // selection mode alpha 0, Gamma 1. The pair alpha and Gamma is what proves the sorting
        // without case: by plain character codes "G" would come before "a". Gamma alone starts
        // with a privacy other than undefined.
        feed({group(11, u"alpha", services::kGroupMember), group(12, u"Beta", services::kGroupInvited, kAnna),
              group(13, u"Gamma", services::kGroupModerator, -1, services::kLocationExact),
              group(14, u"Delta", services::kGroupJoinRequested),
              group(15, u"epsilon", services::kGroupInvited, kStranger)});
    }
    // Taking the requests also empties the record, so a second call lists just what was sent
    // since. A bare sent() is used to drop earlier traffic.
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const auto& request : sent()) out.push_back(testing::describeGroupRequest(request));
        return out;
    }
    // The rows as "title|name|second line" ("" for no header).
    static std::vector<std::string> shown(GroupsListModel& model) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < model.count(); ++i) {
            const GroupListRow& row = *model.row(i);
            // The model tells only whether a header stands above the row; its text is worked out
            // here from the row's membership, the same way the sections are ranked.
            const std::string title =
                model.hasHeader(i) ? utf8(sectionTitle(sectionRank(row.membership))) : "";
            out.push_back(title + "|" + utf8(row.name) + "|" + utf8(row.secondLine()));
        }
        return out;
    }

    // Declared before groups_, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    FriendsUi friends_{*service_, nullptr};
    testing::RecordingGroupsUi groups_{friends_};
};

TEST_F(GroupsDlgTest, TheRowsStandInSectionsByMembershipThenByNameWithoutCase) {
    fiveGroups();
    GroupsDlg dialog(groups_, false);
    EXPECT_EQ(utf8(dialog.caption()), "Groups");
    EXPECT_EQ(shown(dialog.model()), (std::vector<std::string>{
                                         "Invited in:|Beta|about\nInvitation sent by Anna",
                                         "|epsilon|about\nThe inviting person is not in your list of friends",
                                         "Member in:|alpha|about",
                                         "|Gamma|about",
                                         "Pending requests in:|Delta|about",
                                     }));

    // A change on the server rebuilds the open list.
    feed({group(16, u"Zeta", services::kGroupMember)}, {12, 15, 14});
    // The update named 16 as new and 12, 14 and 15 as gone. Groups 11 and 13 were not mentioned
    // and remain, so three names are left, all in the member section.
    std::vector<std::string> names;
    for (const GroupListRow& row : dialog.model().rows()) names.push_back(utf8(row.name));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Gamma", "Zeta"}));
    EXPECT_TRUE(dialog.model().hasHeader(0));
    EXPECT_FALSE(dialog.model().hasHeader(1)) << "a moderator's group stands with the member groups";
}

TEST_F(GroupsDlgTest, SectionsTypesAndInvitersFollowTheirTables) {
    // Membership 7 stands for a value without a section of its own: it has to fall to rank 3 like
    // kNoMembership, with an empty title.
    const struct {
        std::int32_t membership;
        std::int32_t rank;
        const char* title;
    } ranks[] = {{services::kGroupInvited, 0, "Invited in:"},
                 {services::kGroupMember, 1, "Member in:"},
                 {services::kGroupModerator, 1, "Member in:"},
                 {services::kGroupJoinRequested, 2, "Pending requests in:"},
                 {services::kNoMembership, 3, ""},
                 {7, 3, ""}};
    for (const auto& c : ranks) {
        SCOPED_TRACE(c.membership);
        EXPECT_EQ(sectionRank(c.membership), c.rank);
        EXPECT_EQ(utf8(sectionTitle(c.rank)), c.title);
    }

    // The addresses are compared, since imageOf() hands out pointers to the skin's own image
    // constants.
    EXPECT_EQ(GroupTypeIcon::imageOf(services::kGroupClosed), &graphics::img::kDsGroupsTypeClosed);
    EXPECT_EQ(GroupTypeIcon::imageOf(services::kGroupOpen), &graphics::img::kDsGroupsTypeOpen);
    EXPECT_EQ(GroupTypeIcon::imageOf(services::kGroupHidden), &graphics::img::kDsGroupsTypeHidden);
    // Type 3 has no picture, so width() has to cope with the null that imageOf() returns.
    EXPECT_EQ(GroupTypeIcon::imageOf(3), nullptr);
    EXPECT_EQ(GroupTypeIcon(3).width(), 0) << "no picture, no room";

    EXPECT_EQ(utf8(inviterText(*service_, -1)), "");
    EXPECT_EQ(utf8(inviterText(*service_, kAnna)), "Invitation sent by Anna");
    EXPECT_EQ(utf8(inviterText(*service_, kStranger)), "The inviting person is not in your list of friends");
}

TEST_F(GroupsDlgTest, AnEmptyListSaysSoAndSelectingFromItChoosesNothing) {
    GroupsDlg dialog(groups_, false);
    EXPECT_EQ(dialog.model().count(), 0);
    EXPECT_EQ(utf8(dialog.model().emptyText()), "The list of groups is empty.");

    // The cast is to a reference, so a window of another class throws instead of passing
    // unnoticed. With no rows, "Ok" still closes the dialog but chooses nothing.
    app_.script = [](app::Window& window) { dynamic_cast<GroupsDlg&>(window).pressRight(); };
    // Both outputs start with values the dialog would not produce, so a write to them on the
    // failing path shows.
    os::String name = u"kept";
    std::int32_t groupId = -7;
    EXPECT_FALSE(groups_.selectGroup(name, groupId));
    // The dialog built above was never run modally, so the single entry belongs to the selection.
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Select group"});
    EXPECT_EQ(utf8(name), "kept");
    EXPECT_EQ(groupId, -7);
}

TEST_F(GroupsDlgTest, SelectionListsOnlyTheUsersGroupsAndAnswersWhileTheGroupLasts) {
    fiveGroups();
    {
        GroupsDlg dialog(groups_, true);
        std::vector<std::string> names;
        for (const GroupListRow& row : dialog.model().rows()) names.push_back(utf8(row.name));
        EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Gamma"})) << "no invitations, no requests";
    }
    // The case that removes a group comes last, because the groups part is shared by all cases:
    // once alpha is gone, row 1 would no longer be Gamma.
    const struct {
        const char* what;
        std::int32_t row;  // -1: "Back"
        bool removeMeanwhile;
        bool picked;
        std::string name;
        std::int32_t id;
    } cases[] = {
        {"a row", 1, false, true, "Gamma", 13},
        {"back", -1, false, false, "", 0},
        {"a group that went", 0, true, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_.script = [&](app::Window& window) {
            auto& dialog = dynamic_cast<GroupsDlg&>(window);
            if (c.row < 0) {
                dialog.back();
                return;
            }
            // No pump() follows, unlike in feed(), so the rows still hold alpha when it is
            // activated. Had they been rebuilt already, row 0 would be Gamma and the selection
            // would succeed. The dialog therefore closes as accepted, and it is selectGroup() that
            // finds the group gone and answers false.
            if (c.removeMeanwhile)
                service_->groups()->onGroups(false, {}, {}, {dialog.model().row(c.row)->groupId});
            dialog.activateRow(c.row);
            EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseAccepted);
        };
        os::String name;
        std::int32_t groupId = 0;
        EXPECT_EQ(groups_.selectGroup(name, groupId), c.picked);
        EXPECT_EQ(utf8(name), c.name);
        EXPECT_EQ(groupId, c.id);
    }
    EXPECT_TRUE(groups_.visits.empty()) << "a selection opens no info";
}

TEST_F(GroupsDlgTest, APickedPrivacyShowsAtOnceAndGoesToTheServer) {
    fiveGroups();
    GroupsDlg dialog(groups_, false);
    // Drops what was sent so far, so that requests() below lists the pick alone.
    sent();
    // alpha is row 2 (after the two invitations).
    ASSERT_EQ(utf8(dialog.model().row(2)->name), "alpha");
    std::string caption;
    // Captured by reference: changing it later steers the same script. 0 means that the menu gets
    // no command.
    std::uint16_t entry = PrivacyChoice::kRoughEntry;
    app_.script = [&](app::Window& window) {
        auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
        caption = utf8(menu.caption());
        if (entry != 0) menu.dispatchCommand(entry);
    };
    dialog.choosePrivacy(2);
    EXPECT_EQ(caption, "alpha");
    EXPECT_EQ(dialog.model().row(2)->privacy, services::kLocationRough);
    EXPECT_EQ(&privacyButtonImage(dialog.model().row(2)->privacy, false),
              &graphics::img::kPmFriendsListPrivacyRough)
        << "the rough icon before the server answers";
    // Group 11 with the picked mode, which the request writes as 3.
    EXPECT_EQ(requests(), std::vector<std::string>{"privacy 11=3"});

    // A dismissed menu and a row without the icon change nothing.
    entry = 0;
    dialog.choosePrivacy(2);
    // Cleared so that an empty caption afterwards proves the script did not run, that is, no menu
    // was opened for Beta's invitation in row 0.
    caption.clear();
    dialog.choosePrivacy(0);
    EXPECT_EQ(caption, "") << "an invitation has no privacy menu";
    EXPECT_EQ(dialog.model().row(2)->privacy, services::kLocationRough);
    EXPECT_TRUE(requests().empty());
}

TEST_F(GroupsDlgTest, GroupsThatChangeWhileThePrivacyMenuIsOpenLeaveThePickToItsGroup) {
    fiveGroups();
    GroupsDlg dialog(groups_, false);
    sent();
    ASSERT_EQ(utf8(dialog.model().row(2)->name), "alpha");
    // New invitations sort before alpha and outgrow the rows the menu was
    // opened over.
    app_.script = [&](app::Window& window) {
        std::vector<services::GroupRecord> more;
        for (std::int32_t i = 0; i < 40; ++i)
            more.push_back(group(100 + i, u"aaa", services::kGroupInvited, kAnna));
        // feed() pumps inside the menu's script, so the rows are rebuilt before the pick is made.
        // 42 invitations then stand before alpha, which moves from row 2 to row 42, and row 2 is
        // now one of the new groups. The pick has to find its row by group id, not by the old
        // index or a kept pointer.
        feed(more);
        dynamic_cast<ui::PopupMenuDlg&>(window).dispatchCommand(PrivacyChoice::kRoughEntry);
    };
    dialog.choosePrivacy(2);
    EXPECT_EQ(requests(), std::vector<std::string>{"privacy 11=3"});
    for (std::int32_t i = 0; i < dialog.model().count(); ++i) {
        const GroupListRow& row = *dialog.model().row(i);
        // An equality of two conditions, checked both ways: group 11 must be rough, and no other
        // row may be.
        EXPECT_EQ(row.privacy == services::kLocationRough, row.groupId == 11) << "group " << row.groupId;
    }
}

TEST_F(GroupsDlgTest, TheButtonsAndRowsLeadToTheOtherScreensAndMapClosesTheChain) {
    fiveGroups();
    // The close code decides, not the answer: {1, 0} from "create" leaves the dialog open, while
    // {1, -2} is passed on unchanged.
    const struct {
        const char* what;
        FriendsClose child;
        std::string visit;
        bool closed;
        FriendsClose close;
    } cases[] = {
        {"a row's info", {0, 0}, "info 11", false, {}},
        {"find", {0, 0}, "search", false, {}},
        {"create", {1, 0}, "create", false, {}},
        {"map in the info", {1, -2}, "info 11", true, {1, -2}},
        {"map in the search", {1, -2}, "search", true, {1, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case, since a closed one would carry its answer and code into
        // the next.
        GroupsDlg dialog(groups_, false);
        groups_.visits.clear();
        groups_.childClose = c.child;
        if (c.visit == "info 11") {
            dialog.activateRow(2);
        } else if (c.visit == "search") {
            dialog.find();
        } else {
            dialog.createNew();
        }
        EXPECT_EQ(groups_.visits, std::vector<std::string>{c.visit});
        EXPECT_EQ(dialog.closed != 0, c.closed);
        if (c.closed) {
            EXPECT_EQ(dialog.answer, c.close.answer);
            EXPECT_EQ(dialog.closeCode(), c.close.code);
        }
    }

    GroupsDlg dialog(groups_, false);
    dialog.pressRight();
    EXPECT_EQ(dialog.answer, 1);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseOrdinary);
}

TEST_F(GroupsDlgTest, LeavingTheScreenEmptiesTheNoticesNotYetSeen) {
    // The group goes in as the second argument, which queues it as a notice. suspend() has to
    // empty that queue, after which popNotice() returns null.
    service_->groups()->onGroups(false, {group(18, u"New", services::kGroupInvited, kAnna)}, {}, {});
    pump();
    GroupsDlg dialog(groups_, false);
    dialog.suspend();
    EXPECT_EQ(service_->groups()->popNotice(), nullptr);
}

}  // namespace
}  // namespace screens
