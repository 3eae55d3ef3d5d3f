// The conversations' own rules: what may still be typed, the summary, the
// user cache and its read marks, the group's notice subscription.
#include "services/friends/chat/Conversation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace services {
namespace {

constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

MessageRecord message(std::uint64_t id, std::uint32_t flags, const std::u16string& text,
                      std::uint32_t seconds) {
    MessageRecord made;
    made.id = id;
    made.flags = flags;
    made.text = os::String(text.c_str());
    made.time = os::DateTime::fromUnixTime(seconds);
    return made;
}

class Silent final : public ConversationListener {
public:
    void onMessages(const std::vector<MessageRecord>& messages) override {
        counts.push_back(messages.size());
    }
    std::vector<std::size_t> counts;
};

class ConversationTest : public ::testing::Test {
protected:
    testing::FakeChatFriends friends;
    ChatContext context{friends, ChatHooks()};
    SmsConversation sms{ChatKey::sms(u"555"), context};
    UserConversation user{ChatKey::user(7), context};
    GroupConversation group{ChatKey::group(3), context};
};

TEST_F(ConversationTest, CharsLeftCountTheWholeSmsTextAndTheMessageTextElsewhere) {
    const std::u16string seventy(70, u'a');
    struct Case {
        Conversation* conversation;
        std::u16string text;
        bool located;
        std::int32_t left;
    };
    // "<OrvalisLoc>" 12, "<N>" 3; a position adds its text.
    const Case cases[] = {
        {&sms, seventy, false, 70 - 12 - 3 - 70},
        {&sms, u"", false, 70 - 12},
        {&sms, u"hi", false, 70 - 12 - 3 - 2},
        {&user, seventy, true, 1000 - 70},
        {&group, u"", false, 1000},
    };
    for (const Case& c : cases) {
        MessageRecord typed = message(0, 0, c.text, 0);
        typed.hasLocation = c.located ? 1 : 0;
        EXPECT_EQ(c.conversation->charsLeft(typed), c.left) << c.text.size() << " " << c.located;
    }
    MessageRecord located = message(0, 0, u"hi", 0);
    located.hasLocation = 1;
    located.location = os::Point{100000, 200000};
    EXPECT_LT(sms.charsLeft(located), 70 - 12 - 3 - 2) << "the position's text counts too";
    EXPECT_EQ(sms.charsLeft(located),
              70 - static_cast<std::int32_t>(SmsConversation::smsText(located).length()));
}

TEST_F(ConversationTest, TheSummaryKeepsTheNewestMessageAndFollowsItsEditsAndDeletion) {
    for (Conversation* c : {static_cast<Conversation*>(&sms), static_cast<Conversation*>(&group)}) {
        c->addMessages(
            {message(2, kIncomingUnread, u"newer", 2000), message(1, kIncomingUnread, u"older", 1000)});
        EXPECT_EQ(utf8(c->lastMessageText()), "newer");
    }
    group.addMessages({message(1, MessageRecord::kEdited, u"older, edited", 1000)});
    EXPECT_EQ(utf8(group.lastMessageText()), "newer");
    group.addMessages({message(2, MessageRecord::kEdited, u"newer, edited", 2000)});
    EXPECT_EQ(utf8(group.lastMessageText()), "newer, edited");
    group.addMessages({message(1, MessageRecord::kDeleted, u"", 1000)});
    EXPECT_EQ(utf8(group.lastMessageText()), "newer, edited");
    group.addMessages({message(2, MessageRecord::kDeleted, u"", 2000)});
    EXPECT_TRUE(group.lastMessageText().isEmpty());
    EXPECT_FALSE(group.lastMessageDate().isValid());
    // A cleared summary takes the next message whatever its time.
    group.addMessages({message(9, 0, u"old but only", 10)});
    EXPECT_EQ(utf8(group.lastMessageText()), "old but only");
}

TEST_F(ConversationTest, SmsNumbersTheirMessagesAndCountsUnreadIncomingOnly) {
    Silent screen;
    sms.addListener(&screen);
    sms.addListener(nullptr);
    sms.addMessages({message(0, kIncomingUnread, u"a", 1), message(0, MessageRecord::kUnread, u"b", 2),
                     message(0, MessageRecord::kIncoming, u"c", 3)});
    EXPECT_EQ(screen.counts, (std::vector<std::size_t>{3}));
    ASSERT_EQ(sms.history().size(), 3u);
    EXPECT_EQ(sms.history()[0].id, 1u);
    EXPECT_EQ(sms.history()[2].id, 3u);
    EXPECT_EQ(sms.unreadCount(), 1);
    EXPECT_EQ(utf8(sms.title()), "555");
    sms.markRead({1});
    sms.markRead({1, 2});
    EXPECT_EQ(sms.unreadCount(), 0);
    EXPECT_EQ(sms.history()[1].flags & MessageRecord::kUnread, 0u);
    sms.removeListener(&screen);
}

TEST_F(ConversationTest, TheUserCacheMergesKnownIdsAndTellsTheServerOfReadMessagesAgain) {
    Silent screen;
    user.addListener(&screen);
    user.addMessages({message(5, kIncomingUnread, u"five", 500), message(3, kIncomingUnread, u"three", 300)});
    ASSERT_NE(user.cache(), nullptr);
    EXPECT_EQ(user.cache()->front().id, 3u);
    EXPECT_EQ(user.unreadCount(), 2);

    user.markRead({3});
    user.markRead({3});
    EXPECT_EQ(user.unreadCount(), 1);
    // The server still says 3 is unread: the cache keeps it read, no copy is
    // added and the server hears again.
    user.addMessages({message(3, kIncomingUnread, u"three", 301)});
    EXPECT_EQ(user.cache()->size(), 2u);
    EXPECT_EQ(user.unreadCount(), 1);
    EXPECT_EQ(friends.sender.lines(), (std::vector<std::string>{"read 0 3", "read 0 3", "read 0 3"}));
    EXPECT_EQ(screen.counts, (std::vector<std::size_t>{2, 1}));

    friends.currentState = 0;
    EXPECT_EQ(user.unreadCount(), 0);
    EXPECT_FALSE(user.hasUnread());
    user.removeListener(&screen);
}

TEST_F(ConversationTest, EveryGroupScreenAsksForNoticesAndTheLastOneRestoresTheSavedSetting) {
    ChatGroupFacts facts;
    facts.notice = false;
    facts.membership = GroupConversation::kModerator;
    friends.groups[3] = facts;
    Silent first, second;
    group.addListener(&first);
    group.addListener(&second);
    EXPECT_TRUE(group.isSubscribed());
    group.rememberSender(40, 9);
    group.removeListener(&first);
    EXPECT_EQ(group.senderOf(40), 9);
    group.removeListener(&second);
    group.removeListener(&second);
    EXPECT_EQ(friends.lines, (std::vector<std::string>{"notice 3 1", "notice 3 1", "notice 3 0"}));
    EXPECT_FALSE(group.isSubscribed());
    EXPECT_EQ(group.senderOf(40), -1);
    group.rememberSender(41, 9);
    EXPECT_EQ(group.senderOf(41), -1) << "senders are kept only while a screen shows the group";
    EXPECT_TRUE(group.canModerate());
}

TEST_F(ConversationTest, GroupUnreadIsTheSetOfUnreadIdsAndModerationGoesToTheChannel) {
    group.addMessages({message(1, kIncomingUnread, u"a", 1), message(1, kIncomingUnread, u"a", 1),
                       message(2, MessageRecord::kIncoming, u"b", 2)});
    group.takeQuietly({message(3, kIncomingUnread, u"c", 3)});
    EXPECT_EQ(group.unreadCount(), 2);
    group.markRead({1, 3});
    EXPECT_EQ(group.unreadCount(), 0);
    EXPECT_FALSE(group.canModerate());
    EXPECT_NE(group.editMessage(2, u"new", false, os::Point{}), 0u);
    EXPECT_NE(group.deleteMessage(2), 0u);
    EXPECT_EQ(user.editMessage(2, u"new", false, os::Point{}), 0u);
    EXPECT_EQ(friends.sender.lines(),
              (std::vector<std::string>{"read 1 1 3", "edit 1 2 new - 28/180", "delete 1 2 27/180"}));
    EXPECT_EQ(utf8(group.title()), "[group#3]");
}

TEST_F(ConversationTest, DraftsAreKeptPerConversation) {
    user.setDraftText(u"half a");
    user.setDraftLocation(os::Point{5, 6}, u"Home");
    os::Point point;
    EXPECT_TRUE(user.draftLocation(point));
    EXPECT_EQ(point, (os::Point{5, 6}));
    EXPECT_EQ(utf8(user.draftLocationName()), "Home");
    user.clearDraftLocation();
    EXPECT_FALSE(user.draftLocation(point));
    EXPECT_EQ(utf8(user.draftText()), "half a");
    EXPECT_TRUE(group.draftText().isEmpty());
}

}  // namespace
}  // namespace services
