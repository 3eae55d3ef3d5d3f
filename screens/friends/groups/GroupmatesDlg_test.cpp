// The groupmates and banned users lists over the screens' friends service:
// the growing pages and where the list ends, members completed through the
// user directory, the rows' ban texts at a fixed time, the local updates of
// the ban menu and the banned users' menu, and the resets after a refused
// ban.
#include "screens/friends/groups/GroupmatesDlg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/CharIndex.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

namespace t = services::testing;

// The numbers given to these type constants are also written out in the expected strings, where
// "57:50/0" is a groupmates page and "79:701" an unban, so the two must be changed together.
constexpr std::uint8_t kGroupmatesType = 57;
constexpr std::uint8_t kBannedType = 77;
constexpr std::uint8_t kUsersInfoType = 71;
constexpr std::uint8_t kBanType = 78;
constexpr std::uint8_t kUnbanType = 79;
constexpr std::int32_t kGroupId = 4100;
constexpr std::int32_t kOwnId = 700;
constexpr std::int32_t kFriendId = 701;
// Ban ends are written relative to this time and fixClock() hands it to the model, so a text such
// as "expire in one day" does not depend on the day the test runs.
constexpr std::uint32_t kNow = 1800000000;
constexpr std::uint32_t kDay = 86400;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

services::GroupMember member(std::int32_t userId) {
    services::GroupMember entry;
    entry.userId = userId;
    return entry;
}

// An end of 0 is the ban without a limit: the rows built with it are expected to read "Banned
// forever". Any other end is compared with the model's clock.
services::GroupMember bannedUntil(std::int32_t userId, std::uint32_t end) {
    services::GroupMember entry = member(userId);
    entry.banned = true;
    entry.banEnd = os::DateTime::fromUnixTime(end);
    return entry;
}

// The ids run from first up to but not including first + count, so membersFrom(1100, 20) gives
// 1100 to 1119 and joins on to a page that ended at 1099.
std::vector<services::GroupMember> membersFrom(std::int32_t first, std::int32_t count) {
    std::vector<services::GroupMember> out;
    for (std::int32_t id = first; id < first + count; ++id) out.push_back(member(id));
    return out;
}

services::UserRecord userRecord(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// Records the details it is asked to show instead of showing them.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    // The default result carries no wish to close, so a dialog that opens the details stays open
    // afterwards and the test can go on using it.
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        shown.push_back(utf8(caption) + " " + std::to_string(userId));
        return {};
    }
    std::vector<std::string> shown;
};

class GroupmatesTest : public testing::FriendsScreensFixture {
protected:
    services::GroupsManager& manager() { return *service_->groups(); }

    // The requests queued since the last look, by type: a page as "size/page",
    // users info as the ids' count, a ban as "user days remove", an unban as
    // the user.
    std::vector<std::string> requests() {
        // Calling this is a step of its own, even where the result is dropped: it notes the id of
        // the latest request of each type, which page() and answerUsers() need for their answers.
        // It must therefore run after a request is made and before that request is answered.
        std::vector<std::string> out;
        for (const t::FriendsRequest& request : sent()) {
            lastId_[request.type] = request.requestId.value_or(0);
            std::string text = std::to_string(request.type) + ":";
            // A body of none of the four kinds adds nothing after the colon, so an unexpected
            // request still shows up in the comparison by its type alone.
            if (const auto* page = std::get_if<t::GroupPageRequest>(&request.body)) {
                EXPECT_EQ(page->groupId, static_cast<std::uint32_t>(kGroupId));
                text += std::to_string(page->pageSize) + "/" + std::to_string(page->pageNumber);
            } else if (const auto* info = std::get_if<t::GetUsersInfoRequest>(&request.body)) {
                text += std::to_string(info->userIds.size());
                // The ids are replaced, not added to, so answerUsers() completes just the latest
                // users info request.
                askedUsers_.assign(info->userIds.begin(), info->userIds.end());
            } else if (const auto* ban = std::get_if<t::BanUserRequest>(&request.body)) {
                text += std::to_string(ban->userId) + " " + std::to_string(ban->days) + " " +
                        std::to_string(ban->removeFromGroup);
            } else if (const auto* user = std::get_if<t::GroupUserRequest>(&request.body)) {
                text += std::to_string(user->userId);
            }
            out.push_back(text);
        }
        return out;
    }
    std::uint32_t lastId(std::uint8_t type) { return lastId_[type]; }

    void page(std::uint8_t type, const std::vector<services::GroupMember>& members) {
        // The answer is matched by request id, so this reaches the model whose request was seen
        // last. With two dialogs alive, requests() has to be called after the second one is made.
        manager().onGroupMembers(static_cast<std::int32_t>(lastId(type)), members);
        pump();
    }
    // The profiles of the users last asked for, named "user<id>".
    void answerUsers() {
        std::vector<std::int32_t> ids(askedUsers_.begin(), askedUsers_.end());
        // Ids and profiles are parallel lists: profiles[i] belongs to ids[i], and both must have
        // the same length.
        std::vector<services::UserProfile> profiles(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string name = "user" + std::to_string(ids[i]);
            profiles[i].setText(services::kNicknameField, os::fromUtf8(name.data(), name.size()));
        }
        service_->userDirectory()->onUsersInfo(static_cast<std::int32_t>(lastId(kUsersInfoType)), ids,
                                               profiles);
        pump();
    }
    void knowOwnUserAndAFriend() {
        // With the own user and the friend known, members 700 and 701 need no users info request,
        // so a page made of them alone shows its rows without answerUsers().
        service_->ownAccount()->setOwnUser(userRecord(kOwnId, u"Me"), 0x0000000100000002ull, u"Phone");
        services::FriendsListManager& list = *service_->friendsList();
        list.setOwnDeviceId(0x0000000100000002ull);
        services::UserRecord anna = userRecord(kFriendId, u"Anna");
        services::DeviceRecord device;
        device.id = 0x0000000700000009ull;
        device.hasListed = 1;
        device.listed = 1;
        anna.hasDevices = 1;
        anna.devices = {device};
        // The presence names the device and the user by id, so the friend's record with that
        // device is delivered first. Together they make Anna the online row.
        list.onFriends(true, {anna}, {});
        list.onPresence({}, {device.id}, {}, {kFriendId});
        pump();
    }
    static void fixClock(GroupMembersModel& model) {
        model.setClock([] { return os::DateTime::fromUnixTime(kNow); });
    }
    static std::vector<std::string> texts(GroupMembersModel& model) {
        std::vector<std::string> out;
        // Rows come out in the order shown, as "nickname: text". A row without a ban text ends in
        // ": ", with the trailing space kept.
        for (std::int32_t i = 0; i < model.visibleCount(); ++i)
            out.push_back(utf8(model.visibleRow(i)->nickname) + ": " + utf8(model.rowText(i)));
        return out;
    }
    // Moves off the last visible row as the list's drawing does.
    static bool moveOffTheEnd(GroupMembersModel& model) {
        model.setCurrent(model.visibleCount() - 1);
        // Stepping past the last visible row is what makes the model ask for the next page. The
        // result tells whether a Loading... row followed, so it is false once the list has ended.
        const bool moved = model.moveNext();
        model.endIteration();
        return moved;
    }

    RecordingFriendsUi friends_{*service_, nullptr};
    std::map<std::uint8_t, std::uint32_t> lastId_;
    std::vector<std::uint32_t> askedUsers_;
};

TEST_F(GroupmatesTest, PagesGrowWhileTheyFillAndTheListEndsOnAShortPage) {
    GroupmatesModel model(friends_, kGroupId, false);
    EXPECT_TRUE(requests().empty()) << "nothing before start";
    model.start();
    EXPECT_EQ(requests(), std::vector<std::string>{"57:50/0"});
    EXPECT_EQ(model.count(), 1) << "the Loading... row";

    // A group of 120 unknown members.
    page(kGroupmatesType, membersFrom(1000, 50));
    // One request asks for all 50 unknown members of the page together, and the rows appear when
    // its answer arrives.
    EXPECT_EQ(requests(), std::vector<std::string>{"71:50"});
    EXPECT_EQ(model.visibleCount(), 0) << "unknown members stay hidden";
    EXPECT_TRUE(model.isLoading());
    answerUsers();
    EXPECT_EQ(model.visibleCount(), 50);
    EXPECT_EQ(utf8(model.visibleRow(0)->nickname), "user1000");
    EXPECT_FALSE(model.isLoading());
    // The Loading... row counts only while a page is under way: 50 here although more may follow,
    // then 51 as soon as the next page is requested.
    EXPECT_EQ(model.count(), 50);

    EXPECT_TRUE(moveOffTheEnd(model)) << "onto the Loading... row";
    // The page number counts in units of the page size, so 50/1 starts at member 50, just after
    // the first page.
    EXPECT_EQ(requests(), std::vector<std::string>{"57:50/1"});
    EXPECT_EQ(model.count(), 51);
    moveOffTheEnd(model);
    EXPECT_TRUE(requests().empty()) << "no second request while one is pending";
    page(kGroupmatesType, membersFrom(1050, 50));
    requests();
    answerUsers();
    EXPECT_EQ(model.visibleCount(), 100);

    moveOffTheEnd(model);
    EXPECT_EQ(requests(), std::vector<std::string>{"57:100/1"}) << "offset 100";
    // Twenty members for a page of 100 is a short page, which is how the model learns that nothing
    // follows. No further request is needed to find the end.
    page(kGroupmatesType, membersFrom(1100, 20));
    requests();
    answerUsers();
    EXPECT_EQ(model.visibleCount(), 120);
    EXPECT_FALSE(model.hasMore());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.count(), 120) << "no Loading... row at the end";
    EXPECT_FALSE(moveOffTheEnd(model));
    EXPECT_TRUE(requests().empty());
}

TEST_F(GroupmatesTest, PagesGrowUpTo400AndThenMoveOn) {
    GroupmatesModel model(friends_, kGroupId, false);
    knowOwnUserAndAFriend();
    model.start();
    std::vector<std::string> asked = requests();
    std::int32_t next = 0;
    // Every member is the friend: the rows show at once.
    for (int step = 0; step < 6; ++step) {
        // The size is read while the request is pending, so the page is exactly full and the list
        // never ends. The same friend repeated still makes one row per entry.
        std::vector<services::GroupMember> full(model.pageSize(), member(kFriendId));
        page(kGroupmatesType, full);
        next += static_cast<std::int32_t>(full.size());
        moveOffTheEnd(model);
        for (const std::string& request : requests()) asked.push_back(request);
    }
    // The size may grow only when the members already loaded are a whole number of larger pages.
    // After 50 the next is 50/1, after 100 it is 100/1, after 200 it is 200/1 and after 400 it is
    // 400/1. From there the size stays at 400 and 800 loaded members give 400/2.
    EXPECT_EQ(asked, (std::vector<std::string>{"57:50/0", "57:50/1", "57:100/1", "57:200/1", "57:400/1",
                                               "57:400/2", "57:400/3"}));
    // The sum is 1200, which equals the offset of the last request, 400 times 3: no member was
    // skipped or asked for twice.
    EXPECT_EQ(next, 50 + 50 + 100 + 200 + 400 + 400);
}

TEST_F(GroupmatesTest, BannedUsersComeInPagesOfFifty) {
    BannedUsersModel model(friends_, kGroupId);
    knowOwnUserAndAFriend();
    model.start();
    std::vector<std::string> asked = requests();
    for (int step = 0; step < 2; ++step) {
        // The banned list keeps its page size, so after 50 and 100 loaded users the page number
        // alone moves on, to 1 and then 2.
        page(kBannedType, std::vector<services::GroupMember>(50, bannedUntil(kFriendId, 0)));
        moveOffTheEnd(model);
        for (const std::string& request : requests()) asked.push_back(request);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"77:50/0", "77:50/1", "77:50/2"}));
    EXPECT_EQ(model.visibleCount(), 100);
    EXPECT_EQ(utf8(model.emptyText()), "The list of banned users is empty.");
}

TEST_F(GroupmatesTest, RowsTellTheBanAtTheCurrentTime) {
    knowOwnUserAndAFriend();
    GroupmatesModel model(friends_, kGroupId, false);
    fixClock(model);
    model.start();
    requests();
    // The six members cover the own row, an online friend, a member with no ban, a running ban, an
    // expired one and one without end. Four of them are unknown to the client, hence the "71:4"
    // below.
    page(kGroupmatesType,
         {bannedUntil(kOwnId, 0), bannedUntil(kFriendId, kNow - kDay), member(1001),
          bannedUntil(1002, kNow + kDay), bannedUntil(1003, kNow - kDay), bannedUntil(1004, 0)});
    // The page waits for its unknown members.
    EXPECT_EQ(model.visibleCount(), 0);
    EXPECT_EQ(requests(), std::vector<std::string>{"71:4"});
    answerUsers();
    EXPECT_TRUE(model.visibleRow(0)->isMe);
    EXPECT_TRUE(model.visibleRow(1)->online);
    EXPECT_FALSE(model.visibleRow(1)->isMe);
    EXPECT_FALSE(model.visibleRow(2)->online);
    // The own row keeps its ban text in brackets after "it's you". Rows stay in the order of the
    // page, although the four unknown members were completed later than the others.
    EXPECT_EQ(texts(model), (std::vector<std::string>{"Me: it's you (Banned forever)", "Anna: ", "user1001: ",
                                                      "user1002: Banned, expire in one day",
                                                      "user1003: ", "user1004: Banned forever"}))
        << "completed members appear in place; banned until yesterday shows no ban";
    EXPECT_FALSE(model.visibleRow(4)->banned) << "completed rows keep the ban only while it lasts";
    std::int32_t userId = 0;
    os::String nickname;
    bool bannedNow = false;
    bool isMe = false;
    // Row 3 is user 1002, whose ban ends a day after the fixed clock. The rows are 0 to 5, so
    // index 6 below is refused.
    ASSERT_TRUE(model.rowInfo(3, userId, nickname, bannedNow, isMe));
    EXPECT_EQ(userId, 1002);
    EXPECT_TRUE(bannedNow);
    EXPECT_FALSE(isMe);
    EXPECT_FALSE(model.rowInfo(6, userId, nickname, bannedNow, isMe));

    // The text filter of the friends lists: only matching names show.
    ui::CharIndex letters;
    model.filter(os::SearchPattern(u"user100", true), letters);
    EXPECT_EQ(model.visibleCount(), 4);
    // A new pattern replaces the former one instead of narrowing it: Anna was hidden by "user100"
    // and shows again for "an", which matches without regard to case.
    model.filter(os::SearchPattern(u"an", true), letters);
    EXPECT_EQ(texts(model), std::vector<std::string>{"Anna: "});
}

TEST_F(GroupmatesTest, FailuresEndTheListAndChangesStartItOver) {
    GroupmatesModel model(friends_, kGroupId, false);
    model.start();
    requests();
    // "Failed to retrieve list of groupmates." is the manager's to tell.
    service_->onRequestResult(static_cast<std::int32_t>(lastId(kGroupmatesType)), 62);
    pump();
    EXPECT_FALSE(model.hasMore());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(utf8(model.emptyText()), "The list of groupmates is empty.");
    // Asking again by hand does not revive an ended list. It takes a change reported by the
    // manager, as the next step shows.
    model.loadMore();
    EXPECT_TRUE(requests().empty());

    // A refused ban resets the list; the late answer of a dropped request is ignored.
    manager().setOwnDeviceId(0x0000000100000002ull);
    // A new set of groups starts the ended list over from page 0.
    manager().onGroups(true, {}, {}, {});
    pump();
    EXPECT_EQ(requests(), std::vector<std::string>{"57:50/0"});
    // The id is kept here because the next call of requests() overwrites it with the id of the
    // request that follows the reset.
    const std::uint32_t first = lastId(kGroupmatesType);
    // banUser() returns the id of its request, so the refusal can be delivered straight away. Both
    // requests are then read together: first the ban, then the page asked for by the reset.
    service_->onRequestResult(static_cast<std::int32_t>(manager().banUser(kGroupId, 5, 1, false)), 61);
    pump();
    std::vector<std::string> again = requests();
    EXPECT_EQ(again, (std::vector<std::string>{"78:5 1 0", "57:50/0"}));
    manager().onGroupMembers(static_cast<std::int32_t>(first), membersFrom(1, 3));
    pump();
    // Had the late page been taken, its three unknown members would have queued "71:3", and as a
    // short page it would have ended the list, which the next check rules out as well.
    EXPECT_TRUE(requests().empty()) << "the dropped page completes no users";
    EXPECT_TRUE(model.hasMore());
}

TEST_F(GroupmatesTest, TheOwnerBansAndUnbansThroughTheMarkersOfOtherRows) {
    knowOwnUserAndAFriend();
    // The dialog starts its model itself: the first page request is already queued here, and
    // requests() below picks up its id for page().
    GroupmatesDlg owner(friends_, kGroupId, u"Hikers", true);
    fixClock(owner.model());
    EXPECT_EQ(utf8(owner.caption()), "Groupmates - Hikers");
    requests();
    page(kGroupmatesType, {member(kOwnId), member(kFriendId)});
    ASSERT_EQ(owner.model().visibleCount(), 2);
    EXPECT_EQ(owner.model().markerOf(0, false), nullptr) << "no marker on the own row";
    EXPECT_EQ(owner.model().markerOf(1, false), &graphics::img::kNpGroupsMemberUnblocked);
    EXPECT_EQ(owner.model().markerOf(1, true), &graphics::img::kNpGroupsMemberUnblockedP);

    // The picks run in order and each starts from the state the one before left. The entry 0
    // dismisses the menu, so the one-day ban stays. A null text means that row 1 is gone and there
    // is nothing to read.
    const struct {
        std::uint16_t entry;
        const char* request;
        const char* text;
        std::int32_t rows;
    } picks[] = {
        {BanDecision::kBanWeekEntry, "78:701 7 0", "Banned, expire in one week", 2},
        {BanDecision::kUnbanEntry, "79:701", "", 2},
        {BanDecision::kBanDayEntry, "78:701 1 0", "Banned, expire in one day", 2},
        {0, nullptr, "Banned, expire in one day", 2},
        {BanDecision::kUnbanEntry, "79:701", "", 2},
        {BanDecision::kBanRemoveEntry, "78:701 0 1", nullptr, 1},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.entry);
        std::string caption;
        std::uint32_t items = 0;
        // The script acts on the menu while tapMarker() is running it, so it has to be set before
        // the tap. A window of another type makes the cast throw.
        app_.script = [&](app::Window& window) {
            auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
            caption = utf8(menu.caption());
            items = menu.menu()->itemCount();
            menu.dispatchCommand(pick.entry);
        };
        // This is read before the tap, since the picked entry changes the ban and the menu was
        // built from the earlier state.
        const bool bannedBefore = owner.model().visibleRow(1)->bannedAt(os::DateTime::fromUnixTime(kNow));
        owner.tapMarker(1);
        EXPECT_EQ(caption, "Anna");
        EXPECT_EQ(items, bannedBefore ? 1u : 3u) << "no Show profile; Unban alone for a banned member";
        // Each ban or unban is queued once and its row is checked without any answer being
        // delivered: the list is updated locally.
        EXPECT_EQ(requests(),
                  pick.request ? std::vector<std::string>{pick.request} : std::vector<std::string>{});
        ASSERT_EQ(owner.model().visibleCount(), pick.rows);
        if (pick.text != nullptr) {
            EXPECT_EQ(utf8(owner.model().rowText(1)), pick.text);
        }
    }
    EXPECT_EQ(owner.model().markerOf(1, false), nullptr);
    owner.tapMarker(0);
    EXPECT_TRUE(requests().empty()) << "the own row has no menu";

    // A member that is not the owner sees no markers at all.
    GroupmatesDlg mate(friends_, kGroupId, u"Hikers", false);
    requests();
    page(kGroupmatesType, {member(kOwnId), member(kFriendId)});
    ASSERT_EQ(mate.model().visibleCount(), 2);
    EXPECT_EQ(mate.model().markerOf(1, false), nullptr);
}

TEST_F(GroupmatesTest, ARowShowsTheUserAndMapClosesTheChain) {
    knowOwnUserAndAFriend();
    GroupmatesDlg dialog(friends_, kGroupId, u"Hikers", false);
    requests();
    page(kGroupmatesType, {member(kFriendId)});
    dialog.activateRow(0);
    // The list has one row, so index 1 is out of range and must show nothing. That is why a single
    // entry is expected below.
    dialog.activateRow(1);
    EXPECT_EQ(friends_.shown, std::vector<std::string>{"Anna 701"});
    EXPECT_FALSE(dialog.closed);
    ui::Command click(ui::ClickableImage::kClickCommand, std::intptr_t{0});
    dialog.onWidgetCommand(dialog.mapButton(), click);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, 1);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
}

TEST_F(GroupmatesTest, TheBannedUsersMenuShowsTheProfileOrLiftsTheBan) {
    knowOwnUserAndAFriend();
    BlockedUsersDlg dialog(friends_, kGroupId, u"Hikers");
    EXPECT_EQ(utf8(dialog.caption()), "Banned users - Hikers");
    requests();
    page(kBannedType, {bannedUntil(kFriendId, 0)});
    ASSERT_EQ(dialog.model().visibleCount(), 1);
    EXPECT_EQ(utf8(dialog.model().rowText(0)), "Banned forever");

    std::vector<std::string> menus;
    // The script holds this variable by reference, so assigning it later changes the next choice
    // without a new script.
    std::uint16_t pick = BlockedUsersDlg::kProfileEntry;
    app_.script = [&](app::Window& window) {
        auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
        std::string entries = utf8(menu.sourceCaption()) + " " + utf8(menu.caption()) + ":";
        for (std::uint32_t i = 0; i < menu.menu()->itemCount(); ++i)
            entries += " " + utf8(menu.menu()->item(i).caption);
        menus.push_back(entries);
        menu.dispatchCommand(pick);
    };
    dialog.activateRow(0);
    EXPECT_EQ(menus, std::vector<std::string>{"BlockedUsersDlg Anna: Show profile Unban"});
    EXPECT_EQ(friends_.shown, std::vector<std::string>{"Anna 701"});
    EXPECT_TRUE(requests().empty());

    pick = 0;
    dialog.activateRow(0);
    EXPECT_TRUE(requests().empty()) << "a dismissed menu does nothing";
    EXPECT_EQ(dialog.model().visibleCount(), 1);

    pick = BlockedUsersDlg::kUnbanEntry;
    dialog.activateRow(0);
    EXPECT_EQ(requests(), std::vector<std::string>{"79:701"});
    // No answer to the unban has been delivered yet, so the row is removed by the local update
    // alone.
    EXPECT_EQ(dialog.model().visibleCount(), 0) << "the lifted ban leaves the list at once";
    EXPECT_EQ(friends_.shown.size(), 1u);
}

}  // namespace
}  // namespace screens
