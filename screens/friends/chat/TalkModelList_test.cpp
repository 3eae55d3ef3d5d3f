// The dialog's send, resend and edit paths over the real list model and
// the chat service's conversations: what the model holds after each.
#include "screens/friends/chat/TalkModelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/text/Encoding.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/MessageHistory.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace screens {
namespace {

using services::ChatKey;

// Lets the model's text be compared with plain string literals.
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Drops history callbacks, so the models in these tests change only through the composer, the
// events and direct calls.
class IgnoredHistory final : public services::MessageHistoryListener {
public:
    void onHistoryMessages(bool, const std::vector<MessageRecord>&) override {}
    void onHistoryError(const os::String&) override {}
};

// One conversation's model, composer and events.
struct Talk {
    Talk(services::Conversation& conversation, services::ChatService& chat)
        : model(conversation, services::openHistory(conversation, history), chat),
          list(model),
          composer(conversation, list),
          events(conversation, list) {}

    // Members are built in declaration order: the listener before the model whose history is
    // opened with it, the model before the list that refers to it, and the list before the
    // composer and events that share it. Reordering these fields would hand out references to
    // members not yet constructed.
    IgnoredHistory history;
    MessageListModel model;
    TalkModelList list;
    TalkComposer composer;
    TalkListEvents events;
};

class TalkModelListTest : public ::testing::Test {
protected:
    TalkModelListTest() {
        app::testing::freshSettings();
        // The edit test opens group 3 and needs startEdit to succeed there, so the group is
        // entered with the moderator role before a conversation is created.
        friends.groups[3] =
            services::ChatGroupFacts{os::String(u"G"), false, services::GroupConversation::kModerator};
    }

    // Feeds one UTF-16 unit at a time through insert, the same entry the dialog uses for typed
    // characters, and stops at the terminating zero.
    void type(TalkComposer& composer, const char16_t* text) {
        for (const char16_t* c = text; *c != 0; ++c) composer.insert(*c);
    }

    ~TalkModelListTest() override { app::testing::dropSettings(); }

    services::testing::FakeChatFriends friends;
    // Built from friends, so it must stay declared after it.
    services::ChatService chat{friends, os::String(), services::ChatHooks()};
};

TEST_F(TalkModelListTest, EachOpenConversationTakesOnlyItsOwnSendResult) {
    Talk seven(*chat.getOrCreate(ChatKey::user(7), u"Seven"), chat);
    Talk eight(*chat.getOrCreate(ChatKey::user(8), u"Eight"), chat);
    type(seven.composer, u"to seven");
    seven.composer.send();
    type(eight.composer, u"to eight");
    eight.composer.send();
    ASSERT_EQ(seven.model.count(), 1);
    ASSERT_EQ(eight.model.count(), 1);
    // A copy, because the record at index 0 is replaced further down while its old request id is
    // still needed.
    const MessageRecord waiting = *seven.model.messageAt(0);
    EXPECT_EQ(waiting.sendState(), MessageRecord::kStateSending);
    // Results are matched by request id, so the test means something only if the two conversations
    // got different ones.
    ASSERT_NE(waiting.requestId, eight.model.messageAt(0)->requestId);

    // Stands for the service's answer: the same message, now with id 900, no pending request (-1)
    // and the sent state. The old request id travels separately, as the key for finding the
    // waiting row.
    MessageRecord confirmed = waiting;
    confirmed.id = 900;
    confirmed.requestId = -1;
    confirmed.setSendState(MessageRecord::kStateSent);
    // The wrong conversation is offered the result first. It must return false and leave its own
    // waiting message as it was.
    EXPECT_FALSE(eight.events.messageSent(waiting.requestId, confirmed));
    EXPECT_EQ(utf8(eight.model.messageAt(0)->text), "to eight");
    EXPECT_EQ(eight.model.messageAt(0)->sendState(), MessageRecord::kStateSending);

    // The waiting row is replaced, not joined by a second one, so the count stays 1.
    EXPECT_TRUE(seven.events.messageSent(waiting.requestId, confirmed));
    ASSERT_EQ(seven.model.count(), 1);
    EXPECT_EQ(seven.model.messageAt(0)->id, 900u);
    EXPECT_EQ(seven.model.messageAt(0)->sendState(), MessageRecord::kStateSent);
}

TEST_F(TalkModelListTest, AFailedSmsIsSentAgainOrDeletedInTheModel) {
    services::Conversation& sms = *chat.getOrCreate(ChatKey::sms(u"555"), u"555");
    Talk talk(sms, chat);
    type(talk.composer, u"no radio");
    talk.composer.send();
    ASSERT_EQ(talk.model.count(), 1);
    const MessageRecord failed = *talk.model.messageAt(0);
    ASSERT_EQ(failed.sendState(), MessageRecord::kStateFailed);

    // Answer 0 sends the failed message again under a new request id; answer 2, used below,
    // deletes it from the model.
    talk.composer.answerResend(0, failed);
    ASSERT_EQ(talk.model.count(), 1) << "the resent message replaces the failed one";
    const MessageRecord again = *talk.model.messageAt(0);
    EXPECT_NE(again.requestId, failed.requestId);
    talk.composer.answerResend(2, again);
    EXPECT_EQ(talk.model.count(), 0);
}

TEST_F(TalkModelListTest, ARefusedEditBringsTheUneditedTextBack) {
    services::Conversation& group = *chat.getOrCreate(ChatKey::group(3), u"G");
    Talk talk(group, chat);
    MessageRecord original(MessageRecord::kUnread);
    original.id = 61;
    original.text = os::String(u"before");
    original.time = os::DateTime::fromUnixTime(1750000000);
    original.setSendState(MessageRecord::kStateSent);
    // Put straight into the model, so the test starts from a message already sent, with the id 61
    // that the edit results below refer to.
    talk.model.addMessage(original);

    ASSERT_TRUE(talk.composer.startEdit(original));
    // The edit starts with the caret behind the old text, so typing "!" after "before" gives
    // "before!".
    type(talk.composer, u"!");
    EXPECT_EQ(talk.composer.send(), TalkComposer::Sent::Edit);
    ASSERT_EQ(talk.model.count(), 1);
    EXPECT_EQ(utf8(talk.model.messageAt(0)->text), "before!");
    EXPECT_EQ(talk.model.messageAt(0)->sendState(), MessageRecord::kStateSending);

    // A refusal for group 3, message 61 puts the unedited record back: the text, the sent state
    // and the cleared edited flag all come from before the edit.
    talk.events.groupMessageEdited(false, 3, 61);
    ASSERT_EQ(talk.model.count(), 1);
    EXPECT_EQ(utf8(talk.model.messageAt(0)->text), "before");
    EXPECT_EQ(talk.model.messageAt(0)->sendState(), MessageRecord::kStateSent);
    EXPECT_EQ(talk.model.messageAt(0)->flags & MessageRecord::kEdited, 0u);

    // Starts from the restored record, so "?" gives "before?" and not "before!?". This time the
    // edit is accepted, and the text stays with the edited flag set.
    ASSERT_TRUE(talk.composer.startEdit(*talk.model.messageAt(0)));
    type(talk.composer, u"?");
    talk.composer.send();
    talk.events.groupMessageEdited(true, 3, 61);
    EXPECT_EQ(utf8(talk.model.messageAt(0)->text), "before?");
    EXPECT_NE(talk.model.messageAt(0)->flags & MessageRecord::kEdited, 0u);
}

}  // namespace
}  // namespace screens
