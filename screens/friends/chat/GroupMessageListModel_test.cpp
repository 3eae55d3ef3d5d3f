// The group model over the program's friends managers: runs that break on
// the sender, the senders' names from the friends list or from profiles
// asked for once, the list emptied when the group is gone, and the owner's
// ban decision on a sender.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/chat/MessageListModel.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

namespace t = services::testing;

constexpr std::int32_t kGroup = 3;
constexpr std::int32_t kOwnUser = 900;
constexpr std::int32_t kAnna = 501;
// Never put on the friends list in these tests, so his name has to come from a profile.
constexpr std::int32_t kBoris = 502;
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;

services::UserRecord userRecord(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// The group belongs to the test's own user, who is therefore the one to decide on bans. The name
// is marked as present besides being set.
services::GroupRecord groupRecord(std::int32_t id) {
    services::GroupRecord record;
    record.groupId = id;
    record.ownerId = kOwnUser;
    record.present[services::kGroupName] = 1;
    record.name = u"Riders";
    return record;
}

// Fetches nothing and reports its first page as loaded, so the model holds just the messages a
// test adds.
class NoHistory final : public services::MessageHistory {
public:
    void fetchMore() override {}
    bool isFirstPageLoaded() const override { return true; }
    void reset() override {}
};

// The open conversation screen listens; only then does the group keep its
// messages' senders.
class Watching final : public services::ConversationListener {
public:
    void onMessages(const std::vector<MessageRecord>&) override {}
};

// Sets up one group, owned by the user, with Anna as the only friend, and a model over its
// conversation. Tests feed server answers straight into the managers, pump, and then read the
// model and the requests that were sent.
class GroupMessageListModelTest : public testing::FriendsScreensFixture {
protected:
    // group_ refers to a conversation that chat_ owns. The cast holds because the key is a
    // group's.
    GroupMessageListModelTest()
        : chat_(chatFriends_, os::String(), services::ChatHooks()),
          group_(static_cast<services::GroupConversation&>(
              *chat_.getOrCreate(services::ChatKey::group(kGroup), u"Riders"))) {
        service_->ownAccount()->setOwnUser(userRecord(kOwnUser, u"Me"), kOwnDevice, u"Phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        service_->groups()->setOwnDeviceId(kOwnDevice);
        service_->friendsList()->onFriends(true, {userRecord(kAnna, u"Anna")}, {});
        service_->groups()->onGroups(true, {groupRecord(kGroup)}, {}, {});
        pump();
        // sent() hands over the requests gathered so far and starts afresh. Dropping them here
        // leaves each test with the requests it causes itself.
        sent();
        group_.addListener(&watching_);
        model_ = std::make_unique<GroupMessageListModel>(
            group_, os::RefPtr<services::MessageHistory>::adopt(new NoHistory), chat_, friends_);
    }

    // An incoming message of sender, or the user's own one (sender -1).
    void add(std::uint64_t id, std::int32_t sender, std::uint32_t seconds) {
        MessageRecord made;
        made.id = id;
        // The user's own message has no incoming flag, and no sender is remembered for it.
        made.flags = sender == -1 ? 0 : MessageRecord::kIncoming;
        made.time = os::DateTime::fromUnixTime(1700000000 + seconds);
        made.text = u"hello";
        // Remembered before the message is added, so that the model finds the sender when it takes
        // the message in. The key is the low part of the message id.
        if (sender != -1) group_.rememberSender(services::idLow(id), sender);
        model_->addMessage(made);
        model_->sortByDate();
    }
    // The users of each profile request; the last one's id goes to
    // lastProfileRequest_.
    std::vector<std::vector<std::uint32_t>> profileRequests() {
        std::vector<std::vector<std::uint32_t>> out;
        // This uses up all waiting requests, also those of other kinds, so a second call reports
        // just what was sent in between.
        for (const t::FriendsRequest& request : sent()) {
            if (const auto* info = std::get_if<t::GetUsersInfoRequest>(&request.body)) {
                out.push_back(info->userIds);
                lastProfileRequest_ = static_cast<std::int32_t>(request.requestId.value_or(0));
            }
        }
        return out;
    }
    std::vector<bool> runStarts() {
        std::vector<bool> out;
        for (std::int32_t row = 0; row < model_->count(); ++row) out.push_back(model_->startsRun(row));
        return out;
    }

    // Runs before any member is destroyed, while group_ still refers to a living conversation.
    ~GroupMessageListModelTest() override { group_.removeListener(&watching_); }

    // The order counts: chat_ is built from chatFriends_, group_ refers into chat_, and model_
    // comes after everything it is built on, so that it is destroyed before them.
    t::FakeChatFriends chatFriends_;
    Watching watching_;
    services::ChatService chat_;
    services::GroupConversation& group_;
    FriendsUi friends_{*service_, nullptr};
    std::unique_ptr<GroupMessageListModel> model_;
    std::int32_t lastProfileRequest_ = 0;
};

TEST_F(GroupMessageListModelTest, EachSenderStartsARunAndAnUnknownOneIsAskedForOnce) {
    add(1, kAnna, 0);
    add(2, kAnna, 10);
    add(3, kBoris, 20);
    add(4, kBoris, 30);
    add(5, -1, 40);
    // Rows 0 and 1 are Anna's, 2 and 3 Boris's, 4 the user's own, so a run starts at 0, 2 and 4.
    EXPECT_EQ(runStarts(), (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(os::toUtf8String(model_->senderName(kAnna)), "Anna");
    EXPECT_EQ(os::toUtf8String(model_->senderName(kOwnUser)), "Me");
    EXPECT_EQ(os::toUtf8String(model_->senderName(kBoris)), "<Unknown>");
    // Two messages and a look at his name still make one request, for Boris alone.
    EXPECT_EQ(profileRequests(), (std::vector<std::vector<std::uint32_t>>{{kBoris}}));
    EXPECT_EQ(model_->pendingUsers(), std::vector<std::int32_t>{kBoris});

    // A change of the friends list looks every sender up again, but asks
    // for no profile that is already on its way.
    service_->friendsList()->onFriends(true, {userRecord(kAnna, u"Anna K.")}, {});
    pump();
    EXPECT_EQ(os::toUtf8String(model_->senderName(kAnna)), "Anna K.");
    EXPECT_TRUE(profileRequests().empty());
    EXPECT_EQ(os::toUtf8String(model_->senderName(kBoris)), "<Unknown>");

    services::UserProfile boris;
    boris.setText(services::kNicknameField, u"Boris");
    // The answer carries the id of the first request. The later call of profileRequests found none
    // and so left lastProfileRequest_ as it was.
    service_->userDirectory()->onUsersInfo(lastProfileRequest_, {kBoris}, {boris});
    pump();
    EXPECT_EQ(os::toUtf8String(model_->senderName(kBoris)), "Boris");
    EXPECT_TRUE(model_->pendingUsers().empty());
}

TEST_F(GroupMessageListModelTest, AGroupThatLeftTheListEmptiesIt) {
    add(1, kAnna, 0);
    // A list that holds group 4 beside group 3 leaves the message in place. Only the next call,
    // which names group 3 in its last argument, empties the model.
    service_->groups()->onGroups(true, {groupRecord(kGroup), groupRecord(kGroup + 1)}, {}, {});
    pump();
    EXPECT_EQ(model_->count(), 1);
    service_->groups()->onGroups(false, {}, {}, {kGroup});
    pump();
    EXPECT_EQ(model_->count(), 0);
    EXPECT_EQ(os::toUtf8String(model_->emptyText()),
              "Group doesn't exist or you're not a member of this group.");
}

// Follows a decision from end to end: the tap sends a request for the member's flag, the answer
// opens the menu, and the chosen entry sends a second request.
TEST_F(GroupMessageListModelTest, ASenderTapAsksTheMembersFlagAndItsAnswerOpensTheBanMenu) {
    add(1, kBoris, 0);
    add(2, -1, 10);
    // Drops what adding the messages has sent, such as the request for Boris's profile, so that
    // the check after the first tap sees that tap alone.
    sent();
    // The user's own message offers no decision.
    model_->senderTap(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(model_->banCandidate(), -1);

    model_->senderTap(0);
    // The sender is held as the candidate while the answer is awaited.
    EXPECT_EQ(model_->banCandidate(), kBoris);
    std::uint32_t flagRequest = 0;
    std::string asked;
    for (const t::FriendsRequest& request : sent()) {
        if (const auto* user = std::get_if<t::GroupUserRequest>(&request.body)) {
            asked = std::to_string(user->groupId) + " " + std::to_string(user->userId);
            // Kept because the answer below has to name the request it belongs to.
            flagRequest = request.requestId.value_or(0);
        }
    }
    EXPECT_EQ(asked, "3 502");

    // Banned: the menu offers "Unban" (entry 2), which is carried out.
    std::string caption;
    // Plays the user's part when the menu runs, so it has to be in place before the answer is
    // pumped. The cast to a reference throws if some other window opens.
    app_.script = [&caption](app::Window& window) {
        auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
        caption = os::toUtf8String(menu.caption());
        menu.dispatchCommand(2);
    };
    service_->groups()->onGroupFlag(static_cast<std::int32_t>(flagRequest), true);
    pump();
    EXPECT_EQ(app_.runs, std::vector<std::string>{"BanDecisionHelper"});
    // Boris's profile was never answered in this test, so the menu has no better name for him.
    EXPECT_EQ(caption, "<Unknown>");
    EXPECT_EQ(model_->banCandidate(), -1);
    std::string unban;
    for (const t::FriendsRequest& request : sent())
        if (const auto* user = std::get_if<t::GroupUserRequest>(&request.body))
            unban = std::to_string(request.type) + " " + std::to_string(user->groupId) + " " +
                    std::to_string(user->userId);
    // The type is compared too, because the flag request from the tap has the same kind of body
    // with the same group and user.
    EXPECT_EQ(unban, "79 3 502");
}

}  // namespace
}  // namespace screens
