// The group info screen over the program's groups part: which items and
// buttons show for each membership, ownership and type, the wait for a
// join and its refusal, the questions before leaving, and what each item
// sends or opens.
#include "screens/friends/groups/GroupInfoDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/friends/testing/RecordingGroupsUi.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

// The ids differ from each other on purpose: a group owned by 10 is the user's own, one owned by
// 99 is not, and 501 and 21 can't be mistaken for either when they turn up in a recorded request
// such as "invite 21 501".
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kOtherOwner = 99;
constexpr std::int32_t kAnna = 501;
constexpr std::int32_t kGroup = 21;

using Info = GroupInfoDlg;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Each optional value is set together with its present flag, so the record counts as carrying it.
// Privacy is exact here, which is why the tests expect "Your exact location is visible to Riders"
// without setting it. The default inviter of -1 is also the dialog's own starting value for no
// inviter.
services::GroupRecord group(std::int32_t membership, std::int32_t type, std::int32_t owner,
                            std::int32_t inviter = -1) {
    services::GroupRecord record;
    record.groupId = kGroup;
    record.ownerId = owner;
    record.present[services::kGroupName] = 1;
    record.name = u"Riders";
    record.present[services::kGroupDescription] = 1;
    record.description = u"we ride";
    record.present[services::kGroupType] = 1;
    record.type = type;
    record.present[services::kGroupMembership] = 1;
    record.membership = membership;
    record.present[services::kGroupInviter] = 1;
    record.inviter = inviter;
    record.present[services::kGroupPrivacy] = 1;
    record.privacy = services::kLocationExact;
    return record;
}

// The nickname is the record's one profile entry and hasProfile is set with it. It is the only
// source of a name such as "Anna" in the inviter line.
services::UserRecord userRecord(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// The inviter's details are recorded, not shown.
class DetailsFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    // The default result doesn't count as a return to the map, so the group screen that opened the
    // profile stays open. The caption is recorded along with the id because the dialog passes its
    // inviter line as the title.
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        visits.push_back("user " + os::toUtf8String(caption) + " " + std::to_string(userId));
        return {};
    }
    std::vector<std::string> visits;
};

// The hook takes a plain function, so the answers and the log are static and shared by all tests
// in the process. The fixture clears asked but leaves reply as the last test set it; a test that
// expects a question sets reply itself.
struct Questions {
    static inline std::vector<std::string> asked;
    static inline std::int32_t reply = 0;
    static std::int32_t ask(const ui::UnseenQuestion& question) {
        asked.push_back(os::toUtf8String(question.text));
        return reply;
    }
};

// Tests feed records into the real groups part, pump so that open screens hear of the change, then
// look at the dialog and at the requests it sent. Child screens are recorded by groups_ and
// friends_ instead of being opened.
class GroupInfoDlgTest : public testing::FriendsScreensFixture {
protected:
    GroupInfoDlgTest() {
        Questions::asked.clear();
        ui::setUnseenQuestions(&Questions::ask);
        // Ownership can be told only once the own user is known: a group with owner 10 is then the
        // user's. Anna comes in as the only friend, which gives the inviter line its name and the
        // invite list its single row.
        service_->ownAccount()->setOwnUser(userRecord(kOwnUser, u"Me"), kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        service_->groups()->setOwnDeviceId(kOwnDevice);
        service_->friendsList()->onFriends(true, {userRecord(kAnna, u"Anna")}, {});
        pump();
    }
    // The hook is global and would outlive the fixture, so later tests would have their questions
    // answered by this one's function.
    ~GroupInfoDlgTest() override { ui::setUnseenQuestions(nullptr); }

    // The feed is a change, not a full list: groups that are neither in records nor in removed
    // stay as they were. feed({}) therefore only announces a change, and feed({}, {kGroup}) takes
    // group 21 away. Open dialogs reload during the pump.
    void feed(const std::vector<services::GroupRecord>& records,
              const std::vector<std::int32_t>& removed = {}) {
        service_->groups()->onGroups(false, {}, records, removed);
        pump();
    }
    // Reading the requests also empties them, so each call returns what was sent since the last
    // one. Tests call sent() alone to drop what the setup or the opening of the screen sent.
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const auto& request : sent()) out.push_back(testing::describeGroupRequest(request));
        return out;
    }
    // The screen as a search opens it: the opener's values, state -1.
    std::unique_ptr<Info> fromSearch(std::int32_t type) {
        return std::make_unique<Info>(groups_, kGroup, u"Riders", u"we ride", os::String(), type,
                                      services::kNoMembership);
    }
    // Name, description and avatar are left empty, so whatever the header shows must have come
    // from the fed record. Feed the group first; otherwise the dialog has only these blanks and no
    // membership.
    std::unique_ptr<Info> known() {
        return std::make_unique<Info>(groups_, kGroup, os::String(), os::String(), os::String(),
                                      services::kGroupOpen, services::kNoMembership);
    }
    // The shown items and buttons by name; a disabled button ends in "-",
    // and "bar" closes the list when the bottom bar shows.
    static std::string visible(const Info& info) {
        // The names are matched to the enums by position: kItems[3] is "chat" because kChatItem is
        // 3. A new item or button needs its name at the same place here, since the loops run up to
        // kItemCount and kButtonCount.
        static const char* const kItems[] = {"upload",  "members", "inviter", "chat", "invite", "notice",
                                             "privacy", "edit",    "leave",   "bans", "delete", "waiting"};
        static const char* const kButtons[] = {"join", "cancel", "accept", "reject"};
        std::string out;
        for (std::int32_t i = 0; i < Info::kItemCount; ++i)
            if (info.isShown(static_cast<Info::Item>(i)))
                out += std::string(out.empty() ? "" : " ") + kItems[i];
        // Buttons follow the items, so a closed group whose join is waiting reads "waiting accept-
        // reject- bar": one item, two greyed buttons, then the bar.
        for (std::int32_t i = 0; i < Info::kButtonCount; ++i) {
            const auto which = static_cast<Info::Button>(i);
            if (!info.isShown(which)) continue;
            out += std::string(out.empty() ? "" : " ") + kButtons[i] + (info.isEnabled(which) ? "" : "-");
        }
        if (info.barShown()) out += out.empty() ? "bar" : " bar";
        return out;
    }

    // groups_ is built on friends_, so friends_ has to be declared first; it is then also
    // destroyed last.
    DetailsFriendsUi friends_{*service_, nullptr};
    testing::RecordingGroupsUi groups_{friends_};
};

TEST_F(GroupInfoDlgTest, WhatShowsFollowsMembershipOwnershipAndType) {
    // Shared start of the rows for plain members and moderators, who add only "leave". The owner's
    // row is written out, because "upload" comes before these items and "leave" is replaced by
    // edit, bans and delete.
    const char* const member = "members chat invite notice privacy";
    const struct {
        const char* what;
        std::int32_t state;  // -1: not among the user's groups
        std::int32_t type;
        bool owner;
        std::string shown;
    } cases[] = {
        {"stranger, open", -1, services::kGroupOpen, false, "join bar"},
        {"stranger, closed", -1, services::kGroupClosed, false, "accept- reject- bar"},
        {"stranger, hidden", -1, services::kGroupHidden, false, ""},
        {"member", services::kGroupMember, services::kGroupOpen, false, std::string(member) + " leave"},
        {"moderator of a closed group", services::kGroupModerator, services::kGroupClosed, false,
         std::string(member) + " leave"},
        {"owner", services::kGroupMember, services::kGroupHidden, true,
         "upload members chat invite notice privacy edit bans delete"},
        {"invited to a closed group", services::kGroupInvited, services::kGroupClosed, false,
         "inviter accept reject bar"},
        {"invited to an open group", services::kGroupInvited, services::kGroupOpen, false,
         "inviter accept reject bar"},
        {"asked to join a closed group", services::kGroupJoinRequested, services::kGroupClosed, false,
         "accept- reject- bar"},
        {"asked to join an open group", services::kGroupJoinRequested, services::kGroupOpen, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the group left by the previous row, so that every case starts with the group
        // unknown, whatever the order of the table.
        feed({}, {kGroup});
        // A stranger has no record to feed. Type and membership then come from the constructor's
        // arguments alone, and the screen must stay open although the groups part doesn't know the
        // group.
        if (c.state == -1) {
            EXPECT_EQ(visible(*fromSearch(c.type)), c.shown);
            continue;
        }
        feed({group(c.state, c.type, c.owner ? kOwnUser : kOtherOwner)});
        std::unique_ptr<Info> info = known();
        EXPECT_FALSE(info->closed);
        EXPECT_EQ(info->isOwner(), c.owner);
        EXPECT_EQ(visible(*info), c.shown);
    }
}

TEST_F(GroupInfoDlgTest, TheHeaderAndTheSecondLinesShowTheGroup) {
    // The record names the inviter only by id, 501. The line can say "Anna" because the fixture
    // has already put her among the friends.
    feed({group(services::kGroupInvited, services::kGroupClosed, kOtherOwner, kAnna)});
    std::unique_ptr<Info> info = known();
    EXPECT_EQ(utf8(info->caption()), "Group info");
    EXPECT_EQ(utf8(info->header()->name()), "Riders") << "the record replaces what the opener gave";
    EXPECT_EQ(utf8(info->header()->typeText()), "Closed");
    EXPECT_EQ(utf8(info->header()->idText()), "id: 21");
    EXPECT_EQ(utf8(info->header()->description()), "we ride");
    EXPECT_EQ(utf8(info->item(Info::kInviterItem)->secondText()), "Invitation sent by Anna");
    EXPECT_EQ(utf8(info->item(Info::kPrivacyItem)->secondText()), "Your exact location is visible to Riders");

    // 2 and 9 give the same text: a value outside the known modes falls back to the undefined
    // wording instead of an empty line.
    const struct {
        std::int32_t privacy;
        const char* text;
    } privacies[] = {{0, "Your location is hidden from Riders"},
                     {1, "Your exact location is visible to Riders"},
                     {2, "You haven't defined privacy mode for Riders yet"},
                     {3, "Your rough location is visible to Riders"},
                     {9, "You haven't defined privacy mode for Riders yet"}};
    for (const auto& c : privacies)
        EXPECT_EQ(utf8(groupPrivacyText(c.privacy, u"Riders")), c.text) << c.privacy;
    EXPECT_EQ(utf8(groupTypeText(services::kGroupOpen)), "Open");
    EXPECT_EQ(utf8(groupTypeText(services::kGroupHidden)), "Hidden");
}

TEST_F(GroupInfoDlgTest, AJoinWaitsWithItsItemUntilTheGroupsChange) {
    std::unique_ptr<Info> info = fromSearch(services::kGroupOpen);
    // Drops whatever opening the screen sent, so the list below holds the join and nothing else.
    sent();
    info->pressButton(Info::kJoinButton);
    EXPECT_EQ(requests(), std::vector<std::string>{"join 21"});
    // kJoining is -2, a state of the dialog itself that no fed record carries here. It tells a
    // waiting join from a plain stranger at -1, and the visibility rules show the waiting item for
    // it.
    EXPECT_EQ(info->state(), Info::kJoining);
    EXPECT_EQ(visible(*info), "waiting") << "the member items wait, the join button went";
    EXPECT_EQ(utf8(info->item(Info::kWaitingItem)->caption()), "Loading info, please wait...");

    // A change that does not bring the group yet keeps the wait.
    feed({});
    // The change made the dialog reload and the group was still not there. Outside a join, losing
    // the group closes the screen; here that would end it before the server had answered.
    EXPECT_FALSE(info->closed);
    EXPECT_EQ(visible(*info), "waiting");
    // The record's membership now replaces kJoining, which ends the wait and brings the member
    // items.
    feed({group(services::kGroupMember, services::kGroupOpen, kOtherOwner)});
    EXPECT_EQ(visible(*info), "members chat invite notice privacy leave");

    // A closed group keeps its answers, greyed, while the join waits.
    feed({group(services::kGroupInvited, services::kGroupClosed, kOtherOwner)});
    // Accepting an invitation goes into the same wait as the join button. The difference is the
    // type: the open group above showed "waiting" alone, while the closed one keeps its bar with
    // both buttons disabled.
    info->pressButton(Info::kAcceptButton);
    EXPECT_EQ(visible(*info), "waiting accept- reject- bar");
}

TEST_F(GroupInfoDlgTest, ARefusedJoinClosesTheScreenAsChanged) {
    std::unique_ptr<Info> info = fromSearch(services::kGroupOpen);
    info->pressButton(Info::kJoinButton);
    // joinRequestId() is -1 until a join is waiting, so the button has to be pressed first. The
    // request is taken out of the pending ones by that id and the join kind, then resolved by hand
    // in place of a server's refusal; the pump carries it to the dialog.
    services::PendingRequestRef request =
        service_->pending().take(static_cast<std::uint32_t>(info->joinRequestId()),
                                 services::GroupsManager::kJoinKind);
    ASSERT_TRUE(request);
    service_->pending().resolve(*request, 63);
    pump();
    // The opener reads changed() after the modal run, so the flag has to be set by the time the
    // screen closes.
    EXPECT_TRUE(info->changed());
    EXPECT_TRUE(info->closed);
    EXPECT_EQ(info->answer, 1);
    EXPECT_EQ(info->closeCode(), FriendsDlg::kCloseAccepted);
}

TEST_F(GroupInfoDlgTest, LeavingAsksFirstAndNoKeepsEverything) {
    const struct {
        const char* what;
        std::int32_t state;
        bool owner;
        // Tells which enum the next field belongs to. The numbers overlap: kRejectButton and
        // kChatItem are both 3, so without this flag the reject case could run the chat item.
        bool item;
        std::int32_t which;
        std::string question;
        std::string request;
    } cases[] = {
        {"leave", services::kGroupMember, false, true, Info::kLeaveItem,
         "You are going to leave the group. Are you sure?", "leave 21"},
        {"delete", services::kGroupMember, true, true, Info::kDeleteItem,
         "You are going to delete the group. This will affect all group members and can not be undone. Are "
         "you "
         "sure?",
         "delete 21"},
        {"reject", services::kGroupInvited, false, false, Info::kRejectButton,
         "You are going to reject invitation. Are you sure?", "leave 21"},
    };
    for (const auto& c : cases) {
        // Each reply gets a freshly fed group and a new dialog, because a yes closes the screen
        // and sends its request.
        for (const std::int32_t reply : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (reply != 0 ? " yes" : " no"));
            feed({group(c.state, services::kGroupOpen, c.owner ? kOwnUser : kOtherOwner)});
            std::unique_ptr<Info> info = known();
            sent();
            Questions::asked.clear();
            Questions::reply = reply;
            if (c.item) {
                info->runItem(static_cast<Info::Item>(c.which));
            } else {
                info->pressButton(static_cast<Info::Button>(c.which));
            }
            // Comparing the whole list also proves that the question was asked exactly once, for a
            // no as well as for a yes.
            EXPECT_EQ(Questions::asked, std::vector<std::string>{c.question});
            EXPECT_EQ(info->closed != 0, reply != 0);
            if (reply == 0) {
                EXPECT_TRUE(requests().empty());
                continue;
            }
            // A yes closes with answer 0, unlike a refused join, which closes with 1; the close
            // code is accepted in both.
            EXPECT_EQ(info->answer, 0);
            EXPECT_EQ(info->closeCode(), FriendsDlg::kCloseAccepted);
            // Rejecting an invitation sends the same "leave 21" as leaving does; only the question
            // differs.
            EXPECT_EQ(requests(), std::vector<std::string>{c.request});
        }
    }
}

TEST_F(GroupInfoDlgTest, TheItemsOpenTheirScreensAndSendTheirRequests) {
    // Owned by the user, so that members, bans, edit and upload are all offered on one screen. The
    // ownership is also handed on, as the word "owner" in the members visit shows.
    feed({group(services::kGroupMember, services::kGroupOpen, kOwnUser)});
    std::unique_ptr<Info> info = known();
    sent();
    info->runItem(Info::kMembersItem);
    info->runItem(Info::kBanListItem);
    info->runItem(Info::kEditItem);
    info->runItem(Info::kUploadItem);
    EXPECT_EQ(groups_.visits, (std::vector<std::string>{"members 21 Riders owner", "bans 21 Riders",
                                                        "edit 21", "upload 21"}));

    info->runItem(Info::kNoticeItem);
    // The fed record says nothing of notices, so they start off, and running the item asks for the
    // opposite value, 1.
    EXPECT_EQ(requests(), std::vector<std::string>{"notice 21 1"});

    // The one script serves both modal windows. The privacy menu is recognised by its type;
    // anything else must be the friends list, and the reference cast throws if it isn't.
    app_.script = [](app::Window& window) {
        if (auto* menu = dynamic_cast<ui::PopupMenuDlg*>(&window)) {
            menu->dispatchCommand(PrivacyChoice::kHiddenEntry);
            return;
        }
        auto& select = dynamic_cast<FriendsListDlg&>(window);
        // Row 0 is Anna, the only friend, and the right button confirms the choice, which gives
        // "invite 21 501".
        select.activateRow(0);
        select.pressRight();
    };
    info->runItem(Info::kPrivacyItem);
    info->runItem(Info::kInviteItem);
    EXPECT_EQ(requests(), (std::vector<std::string>{"privacy 21=0", "invite 21 501"}));
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"PrivacySelector", "Select friends"}));

    // A member screen that went back to the map closes this one the same way.
    groups_.childClose = {1, -2};
    info->runItem(Info::kMembersItem);
    EXPECT_TRUE(info->closed);
    EXPECT_EQ(info->closeCode(), FriendsDlg::kCloseToMap);
}

TEST_F(GroupInfoDlgTest, TheInvitersProfileAndTheMapButton) {
    feed({group(services::kGroupInvited, services::kGroupOpen, kOtherOwner, kAnna)});
    std::unique_ptr<Info> info = known();
    info->runItem(Info::kInviterItem);
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"user Invitation sent by Anna 501"});
    EXPECT_FALSE(info->closed);
    // The click is made by hand with the button as its sender, since no window is drawn here to
    // take a tap.
    ui::Command click(ui::ClickableImage::kClickCommand, info->rightButton());
    info->onWidgetCommand(info->rightButton(), click);
    EXPECT_EQ(info->answer, 1);
    EXPECT_EQ(info->closeCode(), FriendsDlg::kCloseToMap);
}

// Static for the same reason as Questions, but the fixture doesn't clear this log, so the test
// that uses it does so first.
struct Boxes {
    static inline std::vector<std::string> seen;
    static bool tell(const os::String&, const os::String& text) {
        seen.push_back(os::toUtf8String(text));
        return true;
    }
};

TEST_F(GroupInfoDlgTest, AGroupThatWentClosesTheScreenAndOnlyTheTopOneSaysSo) {
    Boxes::seen.clear();
    ui::setUnseenMessages(&Boxes::tell);
    feed({group(services::kGroupMember, services::kGroupOpen, kOtherOwner)});
    std::unique_ptr<Info> beneath = known();
    std::unique_ptr<Info> top = known();
    // The push order makes the second dialog the top one. Both listen to the groups part, so the
    // removal below reaches both: two screens close, but one message appears.
    app_.windowStack().push(beneath.get());
    app_.windowStack().push(top.get());
    feed({}, {kGroup});
    // The stack was given bare pointers while the test owns the dialogs, so it is emptied before
    // they are destroyed.
    app_.windowStack().clear();
    ui::setUnseenMessages(nullptr);
    for (const Info* info : {beneath.get(), top.get()}) {
        EXPECT_TRUE(info->closed);
        EXPECT_EQ(info->answer, 1);
        EXPECT_EQ(info->closeCode(), FriendsDlg::kCloseAccepted);
    }
    EXPECT_EQ(Boxes::seen,
              std::vector<std::string>{"Group doesn't exist or you're not a member of this group."});

    // Opened by id for a group the user has lost: closed before it runs.
    const FriendsClose shown = GroupInfoDlg::showGroupInfo(groups_, 404);
    EXPECT_EQ(shown.answer, 0) << "a group met by id only is shown, not closed";
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Group info"});
}

TEST_F(GroupInfoDlgTest, ChatOpensTheGroupsConversation) {
    feed({group(services::kGroupMember, services::kGroupOpen, kOtherOwner)});
    services::testing::FakeChatFriends chatFriends;
    services::ChatService chat{chatFriends, os::String(), services::ChatHooks()};
    // The fixture's groups_ has no chat service, so this test builds its own. Info is declared
    // after it and therefore destroyed before it, as the dialog's reference to it requires.
    testing::RecordingGroupsUi withChat{friends_, &chat};
    Info info(withChat, kGroup, os::String(), os::String(), os::String(), services::kGroupOpen,
              services::kNoMembership);
    std::string caption;
    // Set before the item is run, because the chat window exists only during that call and its
    // caption has to be read there.
    app_.script = [&](app::Window& window) { caption = utf8(window.caption()); };
    info.runItem(Info::kChatItem);
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Talk with"});
    EXPECT_EQ(caption, "Chat with Riders");

    // Without a chat service the item opens nothing.
    app_.runs.clear();
    std::unique_ptr<Info> without = known();
    without->runItem(Info::kChatItem);
    EXPECT_TRUE(app_.runs.empty());
}

}  // namespace
}  // namespace screens
