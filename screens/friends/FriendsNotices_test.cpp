// The balloons' ways into the friends and chat screens: a message balloon's
// "Open" runs the sender's conversation, a friendship balloon's "View" the
// user's details and a group balloon's "View" the group's info, once the
// screens are given; before that nothing opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/friends/FriendsMapAccess.h"
#include "screens/friends/chat/ChatNotices.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace screens {
namespace {

class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        visits.push_back("user " + os::toUtf8String(caption) + " " + std::to_string(userId));
        return {};
    }
    std::vector<std::string> visits;
};

class RecordingGroups final : public GroupsUi {
public:
    using GroupsUi::GroupsUi;
    FriendsClose showGroups() override { return {}; }
    bool selectGroup(os::String&, std::int32_t&) override { return false; }
    FriendsClose showGroupInfo(std::int32_t groupId) override {
        shown.push_back(groupId);
        return {};
    }
    FriendsClose showGroupSearch() override { return {}; }
    FriendsClose createGroupScreen() override { return {}; }
    FriendsClose editGroupScreen(std::int32_t) override { return {}; }
    FriendsClose showGroupmates(std::int32_t, const os::String&, bool) override { return {}; }
    FriendsClose showBannedUsers(std::int32_t, const os::String&) override { return {}; }
    void uploadGroupAvatar(std::int32_t) override {}
    std::vector<std::int32_t> shown;
};

class FriendsNoticesTest : public testing::FriendsScreensFixture {
protected:
    services::FriendsOnMap onMap_{*service_->friendsList(), *service_->devicesAround(),
                                  *service_->ownAccount(), *service_->userDirectory()};
    RecordingFriendsUi friends_{*service_, nullptr};
    RecordingGroups groups_{friends_};
    services::testing::FakeChatFriends chatFriends_;
    services::ChatService chat_{chatFriends_, os::String(), services::ChatHooks()};
};

TEST_F(FriendsNoticesTest, TheFriendsBalloonsOpenTheUserAndTheGroupOnceTheScreensAreGiven) {
    FriendsMapAccess access(*service_, onMap_, nullptr);
    NoticeServices& notices = NoticeServices::current();
    ASSERT_EQ(&notices, &access);
    notices.showUserInfo(u"Anna", 501);
    notices.showGroupInfo(7);
    EXPECT_TRUE(friends_.visits.empty());

    friends_.setGroups(&groups_);
    access.setScreens(&friends_);
    notices.showUserInfo(u"Anna", 501);
    notices.showGroupInfo(7);
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"user Anna 501"});
    EXPECT_EQ(groups_.shown, std::vector<std::int32_t>{7});
    access.setScreens(nullptr);
}

TEST_F(FriendsNoticesTest, AMessageBalloonsOpenRunsTheSendersConversation) {
    const struct {
        const char* what;
        std::int32_t kind;
        std::int32_t id;
        const char16_t* phone;
        services::ChatKey key;
    } senders[] = {
        {"a friend", ChatMessage::kFromFriend, 501, u"", services::ChatKey::user(501)},
        {"a phone", ChatMessage::kFromPhone, 0, u"+15550100", services::ChatKey::sms(u"+15550100")},
        {"a group", 3, 12, u"", services::ChatKey::group(12)},
    };
    {
        ChatNotices withoutScreens(chat_);
        ChatMessage message;
        message.senderKind = ChatMessage::kFromFriend;
        message.senderId = 501;
        NoticeServices::current().talkWith(u"Anna", message);
        EXPECT_TRUE(app_.runs.empty()) << "no friends screens, no conversation";
    }
    ChatNotices notices(chat_, &friends_);
    for (const auto& c : senders) {
        SCOPED_TRACE(c.what);
        ChatMessage message;
        message.senderKind = c.kind;
        message.senderId = c.id;
        message.senderPhone = c.phone;
        app_.runs.clear();
        NoticeServices::current().talkWith(u"Anna", message);
        EXPECT_EQ(app_.runs, std::vector<std::string>{"Talk with"});
        const services::Conversation* opened = chat_.find(c.key);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(os::toUtf8String(opened->title()), "Anna");
    }
}

}  // namespace
}  // namespace screens
