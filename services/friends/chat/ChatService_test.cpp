// The chat service over a fake friends side with real message channels
// and a recording sender: conversations by key, incoming runs, answers to
// sends, titles, unread counts, application messages and sounds.
#include "services/friends/chat/ChatService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/testing/SoundFakes.h"
#include "base/text/Encoding.h"
#include "services/friends/service/UserProfile.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace services {
namespace {

// Both flags together make a message count as unread and raise a notice; the tests below show that
// kIncoming alone does neither.
constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Id 0 stands for a message without a server id: the tests use it for received SMS and for
// messages about to be sent.
MessageRecord message(std::uint64_t id, std::uint32_t flags, const char16_t* text, std::uint32_t seconds) {
    MessageRecord made;
    made.id = id;
    made.flags = flags;
    made.text = text;
    made.time = os::DateTime::fromUnixTime(seconds);
    return made;
}

IncomingMessage fromUser(std::int32_t userId, std::uint64_t id, std::uint32_t flags = kIncomingUnread) {
    IncomingMessage made;
    // The id also moves the time, so a higher id is a later message: id 10 gives 1700000010 and id
    // 13 gives 1700000013.
    made.message = message(id, flags, u"hi", 1700000000 + static_cast<std::uint32_t>(id));
    made.userId = userId;
    return made;
}

// In a group entry userId is the sender, and groupId picks the conversation. The 1 here belongs to
// the incoming entry and is not ChatKey's kind, which is 3 for a group.
IncomingMessage inGroup(std::int32_t groupId, std::int32_t senderId, std::uint64_t id) {
    IncomingMessage made = fromUser(senderId, id);
    made.groupId = groupId;
    made.conversationKind = 1;
    return made;
}

// Writes "conversation count" for each delivery.
class Deliveries final : public ConversationListener {
public:
    // The log is shared by reference, so several listeners writing to one log show the order of
    // deliveries across conversations, not just within one.
    Deliveries(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void onMessages(const std::vector<MessageRecord>& messages) override {
        log_.push_back(name_ + " " + std::to_string(messages.size()));
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class ChatJournal final : public ChatListener {
public:
    // Written after the service has updated the record, so the line shows the server id and the
    // send state that the answer left in it.
    void onMessageSent(bool ok, std::int32_t requestId, const MessageRecord& sent) override {
        lines.push_back(std::string("sent ") + (ok ? "ok " : "failed ") + std::to_string(requestId) + " id " +
                        std::to_string(sent.id) + " state " + std::to_string(sent.sendState()) + " " +
                        utf8(sent.text));
    }
    // The high half of the id is left out of the line: the ids used here fit in the low 32 bits.
    void onGroupMessageDeleted(bool ok, std::int32_t groupId, std::uint32_t low, std::uint32_t) override {
        lines.push_back("deleted " + std::to_string(ok) + " " + std::to_string(groupId) + " " +
                        std::to_string(low));
    }
    void onGroupMessageEdited(bool ok, std::int32_t groupId, std::uint32_t low, std::uint32_t) override {
        lines.push_back("edited " + std::to_string(ok) + " " + std::to_string(groupId) + " " +
                        std::to_string(low));
    }
    void onGroupUnavailable() override { lines.push_back("unavailable"); }
    void onBannedFromGroup() override { lines.push_back("banned"); }
    std::vector<std::string> lines;
};

class ChatServiceTest : public ::testing::Test {
protected:
    // The hooks are filled before the service is built from them. The fixed clock makes send times
    // checkable, and the empty content root keeps the tests off the disk.
    ChatServiceTest() {
        hooks.post = [this](std::int32_t id, std::intptr_t) { posted.push_back(id); };
        hooks.sound = &sounds;
        hooks.clock = [] { return os::DateTime::fromUnixTime(1800000000); };
        chat = std::make_unique<ChatService>(friends, os::String(), hooks);
        chat->addListener(&journal);
    }
    ~ChatServiceTest() override {
        // The test of the service's lifetime resets chat itself, so it may be null here.
        if (chat) chat->removeListener(&journal);
    }

    // Gives "kind/value" for each queued sound, with -1 as the value when the item is not an
    // EventSoundItem. Friends messages give "9/1" and an SMS gives "8/0".
    std::vector<std::string> soundKinds() {
        std::vector<std::string> kinds;
        for (const auto& queued : sounds.queued) {
            const auto* event = dynamic_cast<const app::EventSoundItem*>(queued.item.get());
            kinds.push_back(std::to_string(queued.item->kind) + "/" +
                            std::to_string(event ? event->value : -1));
        }
        return kinds;
    }

    testing::FakeChatFriends friends;
    app::testing::RecordingSounds sounds;
    ChatHooks hooks;
    std::vector<std::int32_t> posted;
    ChatJournal journal;
    // Last member, so destroyed first: the fake friends side, the sounds and the journal it refers
    // to are still alive then.
    std::unique_ptr<ChatService> chat;
};

TEST(ChatKeyTest, PhoneNumbersKindsAndIdsOrderAndMatch) {
    struct Case {
        ChatKey a, b;
        bool equal, less;
    };
    // A key of kind none matches nothing, not even itself, and is not less than itself either.
    ChatKey none;
    // A leading "+7" and a leading "8" are one number, so those spellings are equal and sort alike
    // against other numbers. For "380..." the plus does count: with and without it are two keys,
    // the plus first. Across kinds, SMS come before users and users before groups, whatever the
    // ids: user 9 is less than group 1.
    const Case cases[] = {
        {ChatKey::sms(u"+79161234567"), ChatKey::sms(u"89161234567"), true, false},
        {ChatKey::sms(u"+380501234567"), ChatKey::sms(u"380501234567"), false, true},
        // One order for "+7" and "8" numbers, so that a search by halves finds both.
        {ChatKey::sms(u"380501234567"), ChatKey::sms(u"+79161234567"), false, true},
        {ChatKey::sms(u"380501234567"), ChatKey::sms(u"89161234567"), false, true},
        {ChatKey::sms(u"555"), ChatKey::user(1), false, true},
        {ChatKey::user(9), ChatKey::group(1), false, true},
        {ChatKey::user(3), ChatKey::user(3), true, false},
        {ChatKey::group(5), ChatKey::group(4), false, false},
        {none, none, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << utf8(c.a.phone) << " " << c.a.id;
        EXPECT_EQ(c.a < c.b, c.less) << utf8(c.a.phone) << " " << c.a.id;
    }
    ChatKey changed = ChatKey::sms(u"123");
    // Changing the kind must clear the phone as well, or a stale number would remain in a user
    // key.
    changed.setUser(4);
    EXPECT_TRUE(changed.phone.isEmpty());
    EXPECT_EQ(changed, ChatKey::user(4));
}

TEST_F(ChatServiceTest, ConversationsAreFoundByKeyInKeyOrder) {
    Conversation* seven = chat->getOrCreate(ChatKey::sms(u"+79161234567"), u"Ann");
    // The other spelling finds the same conversation, and the title offered with it is dropped
    // because one is already set.
    EXPECT_EQ(chat->getOrCreate(ChatKey::sms(u"89161234567"), u"Other"), seven);
    EXPECT_EQ(utf8(seven->title()), "Ann");
    EXPECT_NE(chat->getOrCreate(ChatKey::sms(u"+380501234567"), os::String()), nullptr);
    EXPECT_NE(chat->getOrCreate(ChatKey::sms(u"380501234567"), os::String()), nullptr);
    chat->getOrCreate(ChatKey::group(2), os::String());
    chat->getOrCreate(ChatKey::user(5), u"Bob");
    // Kind none gives null and adds nothing, so the count is 5: Ann, the two "380" numbers, the
    // group and Bob.
    EXPECT_EQ(chat->getOrCreate(ChatKey(), u"x"), nullptr);
    ASSERT_EQ(chat->count(), 5u);

    std::vector<std::string> order;
    // The null past the end stops the loop. Ann was created first but comes third, and the group
    // was created before Bob but comes last, so the order is that of the keys. Without a title an
    // SMS conversation shows its number and an unknown group a placeholder.
    for (std::size_t i = 0; Conversation* c = chat->conversationAt(i); ++i)
        order.push_back(std::to_string(c->key().kind) + ":" + utf8(c->title()));
    EXPECT_EQ(order, (std::vector<std::string>{"0:+380501234567", "0:380501234567", "0:Ann", "2:Bob",
                                               "3:[group#2]"}));

    // Removal goes by key equality too, so the "8" spelling removes what "+7" created.
    chat->remove(ChatKey::sms(u"89161234567"));
    EXPECT_EQ(chat->find(ChatKey::sms(u"+79161234567")), nullptr);
    // An absent key is passed over: the count has gone from 5 to 4 through the first removal
    // alone.
    chat->remove(ChatKey::user(99));
    EXPECT_EQ(chat->count(), 4u);
    chat->removeAll();
    EXPECT_EQ(chat->count(), 0u);
}

TEST_F(ChatServiceTest, RunsOfOnePeerReachTheirConversationsInOrder) {
    std::vector<std::string> log;
    Deliveries a(log, "A"), b(log, "B");
    chat->getOrCreate(ChatKey::user(1), u"A")->addListener(&a);
    chat->getOrCreate(ChatKey::user(2), u"B")->addListener(&b);

    // Neighbouring entries of one user are handed over in one call, without gathering later ones:
    // users 1, 1, 2, 1 make runs of 2, 1 and 1. Gathering them all would give "A 3" and lose the
    // order of arrival.
    chat->receiveUserMessages({fromUser(1, 10), fromUser(1, 11), fromUser(2, 12), fromUser(1, 13)});

    EXPECT_EQ(log, (std::vector<std::string>{"A 2", "B 1", "A 1"}));
    EXPECT_EQ(chat->totalUnread(), 4);
    // The notice is raised per batch, not per run: three runs, yet one 51, one 58 and one sound.
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51, 58}));
    EXPECT_EQ(soundKinds(), (std::vector<std::string>{"9/1"}));
    ASSERT_TRUE(chat->latestNotification());
    EXPECT_EQ(chat->latestNotification()->key, ChatKey::user(1));
    EXPECT_EQ(utf8(chat->latestNotification()->title), "A");
    // The listeners are locals and the chat outlives them, so they must be taken off before the
    // test returns.
    chat->find(ChatKey::user(1))->removeListener(&a);
    chat->find(ChatKey::user(2))->removeListener(&b);
}

TEST_F(ChatServiceTest, MessagesAlreadyReadAndEmptyBatchesRaiseNoNotice) {
    chat->receiveUserMessages({});
    EXPECT_TRUE(posted.empty());
    // The first message is incoming but already read, the second not incoming at all. The
    // conversation changes, hence 51, but there is nothing new to announce, so no 58, sound or
    // notification.
    chat->receiveUserMessages({fromUser(3, 1, MessageRecord::kIncoming), fromUser(3, 2, 0)});
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51}));
    EXPECT_TRUE(sounds.queued.empty());
    EXPECT_FALSE(chat->latestNotification());
}

TEST_F(ChatServiceTest, GroupMessagesRememberTheirSendersAndNotify) {
    // The cast is unchecked: it holds because a key of kind group makes a GroupConversation.
    auto* group = static_cast<GroupConversation*>(chat->getOrCreate(ChatKey::group(4), u"G"));
    std::vector<std::string> log;
    Deliveries screen(log, "G");
    group->addListener(&screen);

    // Runs are cut by group, not by sender: users 70 and 71 in group 4 arrive as one delivery of
    // 2. The entry for group 8 opens a conversation that nobody had asked for.
    chat->receiveGroupMessages({inGroup(4, 70, 5), inGroup(4, 71, 6), inGroup(8, 72, 7)});

    EXPECT_EQ(log, (std::vector<std::string>{"G 2"}));
    EXPECT_EQ(group->senderOf(5), 70);
    EXPECT_EQ(group->senderOf(6), 71);
    EXPECT_EQ(group->unreadCount(), 2);
    EXPECT_NE(chat->find(ChatKey::group(8)), nullptr);
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51, 58}));
    EXPECT_EQ(soundKinds(), (std::vector<std::string>{"9/1"}));
    group->removeListener(&screen);
}

TEST_F(ChatServiceTest, AReceivedSmsOpensItsConversationUnderTheContactsName) {
    // The two spellings are one number, so the second SMS joins the conversation of the first and
    // its contact name does not replace "Mum".
    chat->addSmsMessage(u"+79160000001", u"Mum", message(0, kIncomingUnread, u"call me", 1700000000));
    chat->addSmsMessage(u"89160000001", u"ignored", message(0, MessageRecord::kIncoming, u"now", 1700000100));
    ASSERT_EQ(chat->count(), 1u);
    Conversation* sms = chat->conversationAt(0);
    EXPECT_EQ(utf8(sms->title()), "Mum");
    EXPECT_EQ(chat->totalUnread(), 1);
    // The unread SMS gives 51 and 58, the one already read only a further 51 and no sound.
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51, 58, 51}));
    EXPECT_EQ(soundKinds(), (std::vector<std::string>{"8/0"}));
    os::DateTime time;
    os::String text;
    std::int32_t unread = 0;
    // The summary takes its text from the later message, though that one is already read, and its
    // count from the earlier one.
    ASSERT_TRUE(chat->getSummary(ChatKey::sms(u"89160000001"), time, text, unread));
    EXPECT_EQ(utf8(text), "now");
    EXPECT_EQ(unread, 1);
    EXPECT_FALSE(chat->getSummary(ChatKey::sms(u"1"), time, text, unread));
}

TEST_F(ChatServiceTest, AnUnknownUsersTitleComesWithTheProfile) {
    friends.friends[5] = u"Friend";
    // A friend's name is at hand in the friends list, so no profile is asked for: the only request
    // recorded below is for user 6.
    EXPECT_EQ(utf8(chat->getOrCreate(ChatKey::user(5), os::String())->title()), "Friend");
    Conversation* stranger = chat->getOrCreate(ChatKey::user(6), os::String());
    EXPECT_EQ(utf8(stranger->title()), "[user#6]");
    EXPECT_EQ(friends.lines, (std::vector<std::string>{"profiles 6"}));

    UserProfile profile;
    profile.setText(0, u"Nick");
    // The answer is applied by user id, whatever its request id. User 77 has no conversation and
    // is passed over without one being made.
    friends.listeners.directory->onUsersInfo(40, {6, 77}, {profile, profile});
    EXPECT_EQ(utf8(stranger->title()), "Nick");
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51}));

    // A changed name in the fake does nothing by itself; titles are read again when the list's
    // onChanged arrives. The friends list then wins over the profile's "Nick".
    friends.friends[6] = u"Renamed";
    friends.groups[3].name = u"Hikers";
    Conversation* group = chat->getOrCreate(ChatKey::group(3), os::String());
    EXPECT_EQ(utf8(group->title()), "Hikers");
    friends.groups[3].name = u"Walkers";
    friends.listeners.friendsList->onChanged();
    friends.listeners.groups->onChanged();
    EXPECT_EQ(utf8(stranger->title()), "Renamed");
    EXPECT_EQ(utf8(group->title()), "Walkers");
}

TEST_F(ChatServiceTest, WhileNotAuthorizedOnlySmsCountAsUnread) {
    chat->addSmsMessage(u"555", u"", message(0, kIncomingUnread, u"s", 1));
    chat->receiveUserMessages({fromUser(1, 1), fromUser(1, 2)});
    chat->receiveGroupMessages({inGroup(2, 9, 3)});
    // One SMS, two user messages and one group message.
    EXPECT_EQ(chat->totalUnread(), 4);

    for (std::int32_t state : {0, 2}) {
        // The fake's state is set before the event is raised, so that the event and a question to
        // the friends side give the same answer.
        friends.currentState = state;
        friends.listeners.service->onStateChanged(state);
        EXPECT_EQ(chat->totalUnread(), 1) << state;
        EXPECT_FALSE(chat->find(ChatKey::user(1))->hasUnread());
    }
    friends.currentState = 1;
    friends.listeners.service->onStateChanged(1);
    // Back from 1 to 4: losing authorization hid the unread messages from the count but did not
    // mark them read.
    EXPECT_EQ(chat->totalUnread(), 4);

    chat->markRead(ChatKey::user(1), {1});
    // Marking the same message again takes nothing more off: the total goes from 4 to 3, not to 2.
    chat->markRead(ChatKey::user(1), {1});
    EXPECT_EQ(chat->totalUnread(), 3);
}

TEST_F(ChatServiceTest, AUserSendIsAnsweredThroughItsRequestId) {
    Conversation* user = chat->getOrCreate(ChatKey::user(7), u"U");
    MessageRecord first = message(0, 0, u"hello", 0);
    // send() writes the request id and the sending state into the caller's record; the id is the
    // sole link between the message and its later answer.
    user->send(first);
    MessageRecord second = message(0, 0, u"again", 0);
    user->send(second);
    EXPECT_EQ(friends.sender.lines(),
              (std::vector<std::string>{"message 0 7 hello - 3/180", "message 0 7 again - 3/180"}));
    EXPECT_EQ(first.sendState(), MessageRecord::kStateSending);
    EXPECT_EQ(user->pendingMessages().size(), 2u);

    // Code 0 gives the first message its server id 900; code 12 fails the second. The last two
    // answers match nothing, one naming the wrong user and one an unknown request, and leave no
    // line in the journal.
    chat->userSendResult(7, static_cast<std::uint32_t>(first.requestId), 0, 900, 1750000000);
    chat->userSendResult(7, static_cast<std::uint32_t>(second.requestId), 12, 0, 0);
    chat->userSendResult(8, static_cast<std::uint32_t>(second.requestId), 0, 1, 1);
    chat->userSendResult(7, 555, 0, 1, 1);

    EXPECT_EQ(journal.lines, (std::vector<std::string>{
                                 "sent ok " + std::to_string(first.requestId) + " id 900 state 2 hello",
                                 "sent failed " + std::to_string(second.requestId) + " id 0 state 4 again",
                             }));
    // A failed message stays pending so that it can be sent again, and does not reach the summary,
    // which still shows "hello".
    ASSERT_EQ(user->pendingMessages().size(), 1u);
    EXPECT_EQ(utf8(user->lastMessageText()), "hello");

    MessageRecord resent;
    // Sending again goes under a new request id. That message is now on its way, so a further
    // resend is refused until it fails.
    EXPECT_TRUE(user->resend(second.requestId, resent));
    EXPECT_EQ(resent.sendState(), MessageRecord::kStateSending);
    EXPECT_NE(resent.requestId, second.requestId);
    EXPECT_FALSE(user->resend(resent.requestId, resent)) << "only a failed message goes again";
}

TEST_F(ChatServiceTest, GroupCodes62And64DropThePendingMessage) {
    struct Case {
        std::int32_t code;
        std::string event;
        std::size_t pendingLeft;
    };
    // Codes 62 and 64 mean the group cannot take the message: it is dropped and its own event
    // replaces onMessageSent. Any other failure, such as 9, keeps it pending for another try. Code
    // 0 also empties the list, because the message has been sent.
    const Case cases[] = {{62, "unavailable", 0},
                          {64, "banned", 0},
                          {9, "sent failed", 1},
                          {0, "sent ok", 0}};
    for (const Case& c : cases) {
        // Clears what the row before left, since a failed message stays pending and would be
        // counted again.
        chat->removeAll();
        journal.lines.clear();
        Conversation* group = chat->getOrCreate(ChatKey::group(3), u"G");
        MessageRecord sent = message(0, 0, u"to all", 0);
        group->send(sent);
        chat->groupSendResult(3, static_cast<std::uint32_t>(sent.requestId), c.code, 44, 1750000000);
        ASSERT_EQ(journal.lines.size(), 1u) << c.code;
        // Only the start is compared, as the rest of a "sent" line holds a request id that differs
        // from row to row.
        EXPECT_EQ(journal.lines[0].substr(0, c.event.size()), c.event) << c.code;
        EXPECT_EQ(group->pendingMessages().size(), c.pendingLeft) << c.code;
    }
    // Rests on the order of the rows: the success row is last, so the surviving conversation is
    // the one whose message went out.
    EXPECT_EQ(utf8(chat->find(ChatKey::group(3))->lastMessageText()), "to all");
}

TEST_F(ChatServiceTest, GroupDeleteAndEditAnswersTouchTheSummaryOnlyOnSuccess) {
    Conversation* group = chat->getOrCreate(ChatKey::group(3), u"G");
    chat->receiveGroupMessages({inGroup(3, 8, 20)});
    // A refusal for the right message and a success for another id both leave the summary at "hi",
    // though the listener hears of both.
    chat->groupEditResult(5, 3, 20, u"refused");
    chat->groupEditResult(0, 3, 21, u"other");
    EXPECT_EQ(utf8(group->lastMessageText()), "hi");
    chat->groupEditResult(0, 3, 20, u"fixed");
    EXPECT_EQ(utf8(group->lastMessageText()), "fixed");
    // Here too 64 and 62 are told as their own events in place of a failed delete, and the message
    // is left as it was.
    chat->groupDeleteResult(64, 3, 20);
    EXPECT_EQ(utf8(group->lastMessageText()), "fixed");
    chat->groupDeleteResult(0, 3, 20);
    // The deleted message was the only one, so the summary has nothing to fall back on.
    EXPECT_TRUE(group->lastMessageText().isEmpty());
    chat->groupDeleteResult(62, 3, 20);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"edited 0 3 20", "edited 1 3 21", "edited 1 3 20",
                                                       "banned", "deleted 1 3 20", "unavailable"}));
}

TEST_F(ChatServiceTest, SmsSendsFailIntoTheOutboxWithIdsNoOtherSendUses) {
    Conversation* one = chat->getOrCreate(ChatKey::sms(u"+7 916 000-00-01"), os::String());
    Conversation* two = chat->getOrCreate(ChatKey::sms(u"555"), os::String());
    MessageRecord a = message(0, 0, u"a", 0), b = message(0, 0, u"b", 0);
    // The fixture's hooks have no sendSms, so an SMS fails at once, inside send().
    one->send(a);
    two->send(b);
    EXPECT_EQ(a.sendState(), MessageRecord::kStateFailed);
    EXPECT_EQ(os::DateTime::compare(a.time, os::DateTime::fromUnixTime(1800000000)), 0);
    // An SMS that did go out has request id -1, so failed ones are numbered below it. The numbers
    // differ across conversations as well, not just within one.
    EXPECT_LT(a.requestId, -1);
    EXPECT_LT(b.requestId, -1);
    EXPECT_NE(a.requestId, b.requestId);
    // A reference, so the check at the end sees the outbox as it is after the discard.
    const auto& outbox = static_cast<SmsConversation*>(one)->outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_TRUE(static_cast<SmsConversation*>(one)->history().empty());
    EXPECT_TRUE(one->lastMessageText().isEmpty());

    MessageRecord again;
    // True says that the message was found and tried again, not that it went out: it has failed
    // once more, under a new id. The old id is gone, so the next call finds nothing and leaves
    // again untouched for the discard.
    EXPECT_TRUE(one->resend(a.requestId, again));
    EXPECT_EQ(again.sendState(), MessageRecord::kStateFailed);
    EXPECT_FALSE(one->resend(a.requestId, again));
    one->discard(again.requestId);
    EXPECT_TRUE(outbox.empty());
    EXPECT_FALSE(chat->canSend(0));
    EXPECT_FALSE(chat->isChannelSupported(0));
}

TEST_F(ChatServiceTest, ARadioThatSendsPutsTheSmsInTheHistoryWithTheNormalisedNumber) {
    std::vector<std::string> handed;
    hooks.sendSms = [&handed](const os::String& number, const os::String& text) {
        handed.push_back(utf8(number) + " " + utf8(text));
        return true;
    };
    hooks.smsAvailable = [] { return true; };
    // The journal has to leave the old service before that one is replaced; it joins the new one
    // at the end because the fixture's destructor takes it off there.
    chat->removeListener(&journal);
    chat = std::make_unique<ChatService>(friends, os::String(), hooks);
    Conversation* sms = chat->getOrCreate(ChatKey::sms(u"+7 (916) 000-01"), os::String());
    MessageRecord sent = message(0, 0, u"on my way", 0);
    sms->send(sent);
    // Spaces, brackets and dashes are stripped from the number, and the text gets a prefix for the
    // air; the summary below keeps the plain text.
    EXPECT_EQ(handed, (std::vector<std::string>{"+791600001 <OrvalisLoc><N>on my way"}));
    EXPECT_EQ(sent.sendState(), MessageRecord::kStateSent);
    // No answer will come for an SMS, so the sent one needs no number of its own.
    EXPECT_EQ(sent.requestId, -1);
    EXPECT_EQ(static_cast<SmsConversation*>(sms)->history().size(), 1u);
    EXPECT_EQ(utf8(sms->lastMessageText()), "on my way");
    EXPECT_TRUE(chat->canSend(0));
    chat->addListener(&journal);
}

TEST_F(ChatServiceTest, SendingAvailabilityFollowsTheFriendsState) {
    struct Case {
        std::int32_t state, kind;
        bool canSend, supported;
    };
    // Kind -1 asks about any channel. State 0 stops sending but leaves the channels supported, and
    // state 2 takes away the group channel. Kind 1 is supported yet cannot send, kind 0 lacks the
    // radio hook, and 7 is no kind at all.
    const Case cases[] = {
        {1, -1, true, true}, {0, -1, false, true}, {1, 2, true, true},   {2, 3, false, false},
        {1, 1, false, true}, {1, 0, false, false}, {1, 7, false, false},
    };
    for (const Case& c : cases) {
        friends.currentState = c.state;
        EXPECT_EQ(chat->canSend(c.kind), c.canSend) << c.state << " " << c.kind;
        EXPECT_EQ(chat->isChannelSupported(c.kind), c.supported) << c.state << " " << c.kind;
    }
    friends.currentState = 2;
    // Holds in any state, because isAnyChannelSupported() is a constant true.
    EXPECT_TRUE(chat->isChatAvailable());
}

TEST_F(ChatServiceTest, NotificationsAreDroppedByConversationOrAll) {
    // Three runs leave three notifications, the newest for user 1. Dropping both of that user's
    // uncovers the one for user 2.
    chat->receiveUserMessages({fromUser(1, 1), fromUser(2, 2), fromUser(1, 3)});
    chat->removeNotificationsOf(ChatKey::user(1));
    ASSERT_TRUE(chat->latestNotification());
    EXPECT_EQ(chat->latestNotification()->key, ChatKey::user(2));
    chat->clearNotifications();
    EXPECT_FALSE(chat->latestNotification());
}

TEST_F(ChatServiceTest, TheStoppedSessionForgetsTheUserHistoryFlags) {
    auto* user = static_cast<UserConversation*>(chat->getOrCreate(ChatKey::user(1), u"U"));
    user->setFirstPageLoaded(true);
    user->setHistoryExhausted(true);
    friends.listeners.service->onStateChanged(0);
    // State 0 keeps the flags; it takes state 2 to clear them, so that the history is asked for
    // afresh.
    EXPECT_TRUE(user->firstPageLoaded());
    friends.listeners.service->onStateChanged(2);
    EXPECT_FALSE(user->firstPageLoaded());
    EXPECT_FALSE(user->historyExhausted());
}

TEST_F(ChatServiceTest, TheListenerPartsAreRegisteredForTheServicesLife) {
    EXPECT_EQ(friends.connects, 1);
    ASSERT_NE(friends.listeners.privateMessages, nullptr);
    // Done by hand because the fixture's destructor skips it once chat is null.
    chat->removeListener(&journal);
    chat.reset();
    EXPECT_EQ(friends.disconnects, 1);
}

}  // namespace
}  // namespace services
