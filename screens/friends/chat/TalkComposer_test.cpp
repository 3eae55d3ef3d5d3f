// The conversation dialog's input row without its widgets: the counter and
// its limits, the location text, the keyboard's capitals, and the send,
// edit, delete and resend paths over real conversations and a recording
// message list.
#include "screens/friends/chat/TalkComposer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

using services::ChatKey;
using tracks::MessageRecord;

// Lets the tests compare with plain literals and lets gtest print the text on a mismatch.
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// What the composer asked of the list, as lines.
class RecordingList final : public TalkMessageList {
public:
    // Appends even when the id is already held, so messages has one entry for each call and not
    // one for each message. An edit therefore shows up as a new entry, which the tests can inspect
    // by itself.
    void addMessage(const MessageRecord& message) override {
        lines.push_back("add " + utf8(message.text) + " req " + std::to_string(message.requestId));
        messages.push_back(message);
    }
    // Writes a line only when a held message matches. A result meant for another conversation thus
    // leaves lines empty, and that is how the tests see that it was turned away. The line is
    // written before held is overwritten and shows the old request id, the new one and the new
    // send state.
    bool replaceByRequestId(std::int32_t requestId, const MessageRecord& message) override {
        for (MessageRecord& held : messages) {
            if (held.requestId != requestId) continue;
            lines.push_back("replace " + std::to_string(requestId) + " by " +
                            std::to_string(message.requestId) + " state " +
                            std::to_string(message.sendState()));
            held = message;
            return true;
        }
        return false;
    }
    // Records the call but keeps the message in messages. The tests judge removals by lines alone.
    bool removeByRequestId(std::int32_t requestId) override {
        lines.push_back("remove " + std::to_string(requestId));
        return true;
    }
    void pushEditBackup(const MessageRecord& unedited) override {
        lines.push_back("backup " + utf8(unedited.text));
        // Keeps the record itself besides the line, since takeEditBackup must later hand back the
        // whole unedited message and not just its text.
        backups.push_back(unedited);
    }
    bool markSending(std::uint64_t id) override {
        lines.push_back("sending " + std::to_string(id));
        return true;
    }
    bool markBeingDeleted(std::uint64_t id) override {
        lines.push_back("deleting " + std::to_string(id));
        return true;
    }
    void sortByDate() override { lines.push_back("sort"); }
    bool removeById(std::uint64_t id) override {
        lines.push_back("remove id " + std::to_string(id));
        return true;
    }
    bool clearBeingDeleted(std::uint64_t id) override {
        lines.push_back("not deleting " + std::to_string(id));
        return true;
    }
    bool markSent(std::uint64_t id) override {
        lines.push_back("sent " + std::to_string(id));
        return true;
    }
    bool markSentEdited(std::uint64_t id) override {
        lines.push_back("edited " + std::to_string(id));
        return true;
    }
    std::optional<MessageRecord> takeEditBackup(std::uint64_t id) override {
        // The line is written before the search, so "take backup 51" appears even when no backup
        // with that id exists.
        lines.push_back("take backup " + std::to_string(id));
        for (auto it = backups.begin(); it != backups.end(); ++it) {
            if (it->id != id) continue;
            // Copied before erase, which destroys the element the iterator points to.
            MessageRecord found = *it;
            backups.erase(it);
            return found;
        }
        return std::nullopt;
    }
    // Only a line: messages keeps its entries, so after a removal or a clear its size says nothing
    // about what a real list would show.
    void removeAll() override { lines.push_back("remove all"); }
    void clearAll(const os::String& text) override { lines.push_back("clear: " + utf8(text)); }
    void markRead(const std::vector<MessageRecord>& read) override {
        lines.push_back("read " + std::to_string(read.size()));
    }
    void reloadHistory() override { lines.push_back("reload"); }
    std::int32_t scrollToLast() override {
        lines.push_back("scroll");
        // The index of the last message, or -1 when there is none.
        return static_cast<std::int32_t>(messages.size()) - 1;
    }

    // The calls in the order they came. Tests clear it between steps to look at one action alone,
    // while messages and backups carry over from step to step.
    std::vector<std::string> lines;
    std::vector<MessageRecord> messages;
    std::vector<MessageRecord> backups;
};

// A confirmed message as the service would deliver it. The request id is not set, so it keeps its
// default and appears as "req -1" in the recorded lines. All messages made here share one time, so
// two of them differ only in what a test changes.
MessageRecord sentMessage(std::uint64_t id, const char16_t* text) {
    MessageRecord message(MessageRecord::kUnread);
    message.id = id;
    message.text = os::String(text);
    message.time = os::DateTime::fromUnixTime(1750000000);
    message.setSendState(MessageRecord::kStateSent);
    return message;
}

// Goes through insert one character at a time, as a keyboard does, so the caret moves and the
// draft is saved after each one.
void type(TalkComposer& composer, const std::u16string& text) {
    for (char16_t c : text) composer.insert(c);
}

// A position source that always succeeds. The lambda keeps name as a pointer, not as a copy of the
// text, so callers must pass a literal or something else that outlives the returned function.
TalkComposer::ChooseLocation chooses(const char16_t* name, os::Point point) {
    return [name, point](os::Point& chosen, os::String& chosenName) {
        chosen = point;
        chosenName = os::String(name);
        return true;
    };
}

TEST(TalkWithRules, TheCounterShowsNearTheLimitWithTheKeyboardOpen) {
    struct Case {
        std::int32_t left;
        bool keyboardOpen;
        bool visible;
        bool excess;
        const char* text;
    };
    // Visibility needs both an open keyboard and at most 20 symbols left: 21 hides the counter, 20
    // shows it. Excess depends on the count alone, so -3 is in excess even with the keyboard
    // closed. The text is made in every case, hidden or not, and takes the singular at both 1 and
    // -1.
    const Case cases[] = {
        {21, true, false, false, "21 symbols left"},  {20, true, true, false, "20 symbols left"},
        {20, false, false, false, "20 symbols left"}, {1, true, true, false, "1 symbol left"},
        {0, true, true, false, "0 symbols left"},     {-1, true, true, true, "1 excess symbol"},
        {-3, true, true, true, "3 excess symbols"},   {-3, false, false, true, "3 excess symbols"},
    };
    for (const Case& c : cases) {
        const TalkCounter counter = talkCounter(c.left, c.keyboardOpen);
        EXPECT_EQ(counter.visible, c.visible) << c.left << " " << c.keyboardOpen;
        EXPECT_EQ(counter.excess, c.excess) << c.left;
        EXPECT_EQ(utf8(counter.text), c.text) << c.left;
    }
}

TEST(TalkWithRules, TheLimitStopsTypingSendingAndOk) {
    struct Case {
        std::int32_t left;
        const char16_t* text;
        bool locked;
        bool send;
        bool ok;
    };
    // Exactly 0 left is the edge: typing locks, yet the text still fits and can be sent. An empty
    // text never locks typing and is never sendable. Ok looks only at the count, so it stays
    // enabled for an empty text, and goes off at -1.
    const Case cases[] = {
        {1, u"a", false, true, true},   {0, u"a", true, true, true},  {0, u"", false, false, true},
        {-1, u"a", true, false, false}, {5, u"", false, false, true},
    };
    for (const Case& c : cases) {
        const os::String text(c.text);
        EXPECT_EQ(talkTypingLocked(c.left, text), c.locked) << c.left << " " << utf8(text);
        EXPECT_EQ(talkSendEnabled(c.left, text), c.send) << c.left << " " << utf8(text);
        EXPECT_EQ(talkOkEnabled(c.left), c.ok) << c.left;
    }
}

TEST(TalkWithRules, ALocationNameLosesControlCharactersAndIsWrappedOnce) {
    struct Case {
        std::u16string name;
        const char* text;
    };
    // The characters 1e and 1f become spaces and other control characters vanish. A name gets
    // parentheses unless it both starts and ends with one, so "(Home" is wrapped again. In the
    // last case the replaced characters leave spaces outside the parentheses, which is why a
    // second pair appears. The street literal is split because a hex escape takes every hex digit
    // that follows: the 5 would otherwise become part of \x1e.
    const Case cases[] = {
        {u"", ""},
        {u"Home", "(Home)"},
        {u"(Home)", "(Home)"},
        {u"(Home", "((Home)"},
        {u"Main St\x1e"
         u"5\x1f"
         u"Town",
         "(Main St 5 Town)"},
        {u"a\tb\nc\x01", "(abc)"},
        {u"\x1e(x)\x1f", "( (x) )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(talkLocationText(os::String(c.name.c_str()))), c.text) << c.text;
}

TEST(TalkWithRules, CapitalsStartATextAndEverySentence) {
    struct Case {
        const char16_t* text;
        std::uint32_t caret;
        bool shift;
    };
    // A capital is due at the start of the text and right after a full stop, exclamation mark or
    // question mark followed by one space. "Hi." has no space yet and "Hi.  " has one too many, so
    // both stay lower case. Only what stands before the caret counts: "Hi. there" gives a capital
    // at 4 but not at 5.
    const Case cases[] = {
        {u"", 0, true},     {u"Hi", 0, true},     {u"H", 1, false},        {u"Hi", 2, false},
        {u"Hi. ", 4, true}, {u"Hi! ", 4, true},   {u"Hi? ", 4, true},      {u"Hi, ", 4, false},
        {u"Hi.", 3, false}, {u"Hi.  ", 5, false}, {u"Hi. there", 4, true}, {u"Hi. there", 5, false},
        {u". ", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talkShiftAt(os::String(c.text), c.caret), c.shift)
            << utf8(os::String(c.text)) << " " << c.caret;
}

TEST(TalkWithRules, OnlyLocatedMessagesThatDidNotFailShowOnTheMap) {
    struct Case {
        std::uint8_t hasLocation;
        std::uint32_t state;
        bool shows;
    };
    // A message still being sent, or one with no send state, already shows on the map; only
    // failure or a missing location prevents it.
    const Case cases[] = {
        {1, MessageRecord::kStateSent, true},  {1, MessageRecord::kStateSending, true},
        {1, MessageRecord::kStateNone, true},  {1, MessageRecord::kStateFailed, false},
        {0, MessageRecord::kStateSent, false},
    };
    for (const Case& c : cases) {
        MessageRecord message;
        message.hasLocation = c.hasLocation;
        message.setSendState(c.state);
        EXPECT_EQ(talkShowsOnMap(message), c.shows) << int{c.hasLocation} << " " << c.state;
    }
}

TEST(TalkWithRules, TheComposedMessageIsOutgoingUnreadAndCarriesTheLocation) {
    const os::DateTime now = os::DateTime::fromUnixTime(1750000000);
    // A location text is passed along with attached false, to check that it is ignored: neither
    // the text nor hasLocation may pick it up.
    const MessageRecord plain =
        composeTalkMessage(os::String(u"hi"), os::String(u"(Home)"), false, os::Point{1, 2}, now);
    // Equality and not a bit test: besides the unread bit, a newly composed message carries no
    // other flag and no send state. The conversation sets the state when it sends.
    EXPECT_EQ(plain.flags, MessageRecord::kUnread);
    EXPECT_EQ(utf8(plain.text), "hi");
    EXPECT_EQ(plain.hasLocation, 0);
    EXPECT_EQ(plain.time.toUnixTime(), 1750000000u);
    // With nothing typed, the location's name becomes the text, so the message is not empty and
    // can be sent.
    const MessageRecord located =
        composeTalkMessage(os::String(), os::String(u"(Home)"), true, os::Point{1, 2}, now);
    EXPECT_EQ(utf8(located.text), "(Home)");
    EXPECT_EQ(located.hasLocation, 1);
    EXPECT_EQ(located.location, (os::Point{1, 2}));
}

TEST(TalkWithRules, AnEditChangesTheTextTheLocationStateOrThePoint) {
    MessageRecord unedited = sentMessage(5, u"hi");
    unedited.hasLocation = 1;
    unedited.location = os::Point{10, 20};
    struct Case {
        const char16_t* text;
        std::uint8_t hasLocation;
        os::Point point;
        bool changes;
    };
    // Each case after the first differs from the unedited message in one thing only, so a
    // comparison that was dropped from talkEditChanges would fail exactly one of them.
    const Case cases[] = {
        {u"hi", 1, {10, 20}, false},
        {u"hi!", 1, {10, 20}, true},
        {u"hi", 0, {10, 20}, true},
        {u"hi", 1, {10, 21}, true},
    };
    for (const Case& c : cases) {
        MessageRecord edited = unedited;
        edited.text = os::String(c.text);
        edited.hasLocation = c.hasLocation;
        edited.location = c.point;
        EXPECT_EQ(talkEditChanges(unedited, edited), c.changes) << utf8(edited.text);
    }
    // The reverse check: the points differ, but neither message has a location. A point left over
    // from an earlier location must not turn an untouched message into an edit.
    MessageRecord plain = sentMessage(5, u"hi");
    MessageRecord moved = plain;
    moved.location = os::Point{3, 4};
    EXPECT_FALSE(talkEditChanges(plain, moved)) << "without a location the point does not count";
}

class TalkComposerTest : public ::testing::Test {
protected:
    // Group 3 is set up with moderator rights, which the delete test needs: remove leaves a sent
    // message alone unless canModerate is true.
    TalkComposerTest() {
        friends.groups[3] =
            services::ChatGroupFacts{os::String(u"G"), false, services::GroupConversation::kModerator};
    }
    // The question hook is global and would otherwise stay set for the tests that run after this
    // one.
    void TearDown() override { ui::setUnseenQuestions(nullptr); }

    // The order of these members matters: the context is built from friends, and each conversation
    // from the context. Members are destroyed in reverse order, so the conversations go first.
    services::testing::FakeChatFriends friends;
    services::ChatContext context{friends, services::ChatHooks()};
    services::SmsConversation sms{ChatKey::sms(u"555"), context};
    services::UserConversation user{ChatKey::user(7), context};
    services::UserConversation otherUser{ChatKey::user(8), context};
    services::GroupConversation group{ChatKey::group(3), context};
    RecordingList list;
};

TEST_F(TalkComposerTest, TypingKeepsTheDraftAndSendingClearsItAndScrolls) {
    TalkComposer composer(user, list);
    type(composer, u"hx");
    EXPECT_TRUE(composer.deleteBack());
    composer.insert(u'i');
    EXPECT_EQ(utf8(user.draftText()), "hi");
    // The caret goes from 2 to 1 to 0, and the third step must stop at 0 instead of wrapping
    // around. The deleteBack that follows then finds nothing to delete.
    composer.moveLeft();
    composer.moveLeft();
    composer.moveLeft();
    EXPECT_FALSE(composer.deleteBack()) << "nothing before the caret";
    composer.moveRight();
    EXPECT_EQ(composer.caret(), 1u);

    // The caret stands at 1, in the middle of "hi", and the whole text is still sent.
    EXPECT_EQ(composer.send(), TalkComposer::Sent::Message);
    EXPECT_EQ(friends.sender.lines(), (std::vector<std::string>{"message 0 7 hi - 3/180"}));
    ASSERT_EQ(list.messages.size(), 1u);
    // Read back from the list, since the conversation gives out the request id only while sending.
    const std::int32_t request = list.messages[0].requestId;
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"add hi req " + std::to_string(request), "sort", "scroll"}));
    EXPECT_EQ(list.messages[0].sendState(), MessageRecord::kStateSending);
    EXPECT_TRUE(composer.text().isEmpty());
    EXPECT_EQ(composer.caret(), 0u);
    EXPECT_TRUE(user.draftText().isEmpty());

    // A second send with an empty input must reach neither the list nor the sender; the sender
    // still holds just the one line from before.
    list.lines.clear();
    EXPECT_EQ(composer.send(), TalkComposer::Sent::Nothing) << "an empty text sends nothing";
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(friends.sender.lines().size(), 1u);
}

TEST_F(TalkComposerTest, AnEmptyTextWithALocationSendsTheNameInParentheses) {
    TalkComposer composer(user, list);
    composer.toggleAttach(
        chooses(u"Cafe\x1f"
                u"Rose",
                os::Point{500, 600}));
    EXPECT_TRUE(composer.attached());
    EXPECT_EQ(utf8(composer.locationText()), "(Cafe Rose)");
    os::Point drafted;
    ASSERT_TRUE(user.draftLocation(drafted));
    EXPECT_EQ(drafted, (os::Point{500, 600}));
    // Nothing was typed, so this holds only because sendEnabled looks at the composed text, "(Cafe
    // Rose)", and not at the typed one.
    EXPECT_TRUE(composer.sendEnabled());

    EXPECT_EQ(composer.send(), TalkComposer::Sent::Message);
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_EQ(utf8(list.messages[0].text), "(Cafe Rose)");
    EXPECT_EQ(list.messages[0].hasLocation, 1);
    EXPECT_EQ(list.messages[0].location, (os::Point{500, 600}));
    EXPECT_FALSE(composer.attached()) << "the next message goes without it";
    // The draft's location is gone as well, so a composer opened next on this conversation does
    // not attach it again.
    EXPECT_FALSE(user.draftLocation(drafted));
}

TEST_F(TalkComposerTest, AttachTurnsOffWhenOnAndStaysOffWhenNothingIsChosen) {
    TalkComposer composer(user, list);
    composer.toggleAttach([](os::Point&, os::String&) { return false; });
    EXPECT_FALSE(composer.attached());
    composer.toggleAttach(chooses(u"Home", os::Point{1, 1}));
    // The location is on at this point, so the toggle turns it off without calling the source. Had
    // it been called, "Never asked" would be attached.
    composer.toggleAttach(chooses(u"Never asked", os::Point{2, 2}));
    EXPECT_FALSE(composer.attached());
    EXPECT_TRUE(composer.locationText().isEmpty());
    os::Point drafted;
    EXPECT_FALSE(user.draftLocation(drafted));
}

TEST_F(TalkComposerTest, TheDraftComesBackWithItsLocationAndCancelKeepsIt) {
    user.setDraftText(os::String(u"see you"));
    // The name is given in parentheses, the form in which saveDraft stores it. The composer must
    // show it with the same single pair.
    user.setDraftLocation(os::Point{7, 8}, os::String(u"(Park)"));
    TalkComposer composer(user, list);
    EXPECT_EQ(utf8(composer.text()), "see you");
    EXPECT_EQ(composer.caret(), 7u);
    EXPECT_TRUE(composer.attached());
    EXPECT_EQ(utf8(composer.locationText()), "(Park)");
    EXPECT_EQ(composer.point(), (os::Point{7, 8}));

    // The input empties while the draft stays, so the text comes back when the conversation is
    // opened again.
    composer.cancel();
    EXPECT_TRUE(composer.text().isEmpty());
    EXPECT_FALSE(composer.attached());
    EXPECT_EQ(utf8(user.draftText()), "see you") << "cancel does not save the draft";
    EXPECT_TRUE(list.lines.empty());
}

TEST_F(TalkComposerTest, AtTheSmsLimitTypingStopsAndBeyondItSendingToo) {
    TalkComposer composer(sms, list);
    const std::int32_t room = composer.charsLeft();
    EXPECT_EQ(room, services::Conversation::kSmsLimit - 12) << "an empty SMS still has its tag";
    type(composer, u"a");
    // Measured after the first character and not taken from room, so the fill below does not
    // depend on an empty SMS and a typed one having the same overhead. Each b then uses up one
    // symbol, down to 0.
    const std::int32_t afterOne = composer.charsLeft();
    type(composer, std::u16string(static_cast<std::size_t>(afterOne), u'b'));
    EXPECT_EQ(composer.charsLeft(), 0);
    EXPECT_TRUE(composer.typingLocked());
    // The limit is inclusive: a text that fills the message exactly can be sent, though typing is
    // already locked.
    EXPECT_TRUE(composer.sendEnabled());
    EXPECT_EQ(utf8(composer.counter(true).text), "0 symbols left");

    type(composer, u"cd");  // a hardware keyboard types on
    // insert has no limit of its own, so two characters past 0 give -2, which turns off both Send
    // and Ok.
    EXPECT_EQ(composer.charsLeft(), -2);
    EXPECT_FALSE(composer.sendEnabled());
    EXPECT_FALSE(composer.okEnabled());
    const TalkCounter counter = composer.counter(true);
    EXPECT_TRUE(counter.visible);
    EXPECT_TRUE(counter.excess);
    EXPECT_EQ(utf8(counter.text), "2 excess symbols");
}

TEST_F(TalkComposerTest, AnEditIsSentOnlyWhenItChangesSomething) {
    TalkComposer composer(group, list);
    const MessageRecord original = sentMessage(41, u"meet at 5");
    ASSERT_TRUE(composer.startEdit(original));
    EXPECT_EQ(utf8(composer.text()), "meet at 5");
    EXPECT_FALSE(composer.attached());
    // Sending the untouched text ends the editing without a request, a backup or a list call.
    EXPECT_EQ(composer.send(), TalkComposer::Sent::Nothing);
    EXPECT_TRUE(friends.sender.lines().empty());
    EXPECT_TRUE(list.lines.empty());
    EXPECT_FALSE(composer.editing());

    ASSERT_TRUE(composer.startEdit(original));
    EXPECT_TRUE(composer.deleteBack());
    composer.insert(u'6');
    EXPECT_EQ(composer.send(), TalkComposer::Sent::Edit);
    const std::vector<std::string> sent = friends.sender.lines();
    ASSERT_EQ(sent.size(), 1u);
    // Only the new text is looked for in the sender's line; the rest of its format is left out of
    // this test.
    EXPECT_NE(sent[0].find("meet at 6"), std::string::npos) << sent[0];
    // The backup comes first, holding the old text. The request id is -1 because an edit keeps the
    // record of a confirmed message and is known by its id, 41.
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"backup meet at 5", "add meet at 6 req -1", "sort", "sending 41"}))
        << "an edit does not scroll";
    EXPECT_FALSE(composer.editing());
    EXPECT_TRUE(composer.text().isEmpty());
}

TEST_F(TalkComposerTest, AnEditTakesTheMessagesLocationAndDroppingItIsAChange) {
    TalkComposer composer(group, list);
    MessageRecord located = sentMessage(42, u"here");
    located.hasLocation = 1;
    located.location = os::Point{30, 40};
    ASSERT_TRUE(composer.startEdit(located));
    EXPECT_TRUE(composer.attached());
    EXPECT_EQ(composer.point(), (os::Point{30, 40}));
    // An empty source is enough here: the location taken over by startEdit is on, so the toggle
    // only turns it off. The text stays "here", which makes the location the single change that
    // send can find.
    composer.toggleAttach({});
    EXPECT_EQ(composer.send(), TalkComposer::Sent::Edit);
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_EQ(list.messages[0].hasLocation, 0);
}

TEST_F(TalkComposerTest, FailedAndSendingMessagesAreNotEdited) {
    TalkComposer composer(group, list);
    for (std::uint32_t state : {MessageRecord::kStateFailed, MessageRecord::kStateSending}) {
        MessageRecord message = sentMessage(43, u"busy");
        message.setSendState(state);
        // A refused edit must leave the composer as it was, so the check on the flags has to come
        // before any field is written.
        EXPECT_FALSE(composer.startEdit(message)) << state;
        EXPECT_FALSE(composer.editing());
        EXPECT_TRUE(composer.text().isEmpty());
    }
}

TEST_F(TalkComposerTest, DeletingDiscardsAFailedMessageAndAsksTheGroupForASentOne) {
    TalkComposer smsComposer(sms, list);
    type(smsComposer, u"lost");
    smsComposer.send();  // this device's radio refuses it
    ASSERT_EQ(sms.outbox().size(), 1u);
    // Copied, because remove takes the message out of the outbox and a reference into it would no
    // longer be valid.
    const MessageRecord failed = sms.outbox()[0];
    EXPECT_EQ(failed.sendState(), MessageRecord::kStateFailed);
    list.lines.clear();
    smsComposer.remove(failed);
    EXPECT_TRUE(sms.outbox().empty());
    // The message is removed by its request id, the one it was listed under when it was sent.
    EXPECT_EQ(list.lines, (std::vector<std::string>{"remove " + std::to_string(failed.requestId)}));

    list.lines.clear();
    TalkComposer groupComposer(group, list);
    groupComposer.remove(sentMessage(44, u"oops"));
    // The message is only marked. It leaves the list when the group confirms the deletion through
    // groupMessageDeleted.
    EXPECT_EQ(list.lines, (std::vector<std::string>{"deleting 44"}));
    // The group's deletion is the one request here; the SMS sent and discarded above left no line
    // with this sender.
    EXPECT_EQ(friends.sender.lines().size(), 1u);

    list.lines.clear();
    TalkComposer userComposer(user, list);
    userComposer.remove(sentMessage(45, u"mine"));
    EXPECT_TRUE(list.lines.empty()) << "only a moderator deletes sent messages";
}

// The hook is a plain function and cannot capture a test's variables, so the question asked and
// the answer to give pass through these globals.
std::string askedText;
std::int32_t askedAnswer = 0;
std::int32_t answerQuestion(const ui::UnseenQuestion& question) {
    askedText = utf8(question.text) + " | " + utf8(question.yes) + " | " + utf8(question.no);
    return askedAnswer;
}

TEST_F(TalkComposerTest, TheResendQuestionSendsAgainKeepsOrDeletesTheFailedMessage) {
    ui::setUnseenQuestions(&answerQuestion);
    TalkComposer composer(sms, list);
    type(composer, u"again");
    composer.send();
    ASSERT_EQ(sms.outbox().size(), 1u);
    MessageRecord failed = sms.outbox()[0];

    list.lines.clear();
    // The hook numbers its answers differently from answerResend: here 0 is No and 1 is Yes, while
    // answerResend takes 0 as yes, 1 as no and 2 as delete.
    askedAnswer = 0;  // No
    composer.askResend(failed);
    EXPECT_EQ(askedText, "Delivery has failed. Do you want to send this message again? | Yes | No");
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(sms.outbox().size(), 1u);

    askedAnswer = 1;  // Yes: the radio refuses it again, under a new request
    composer.askResend(failed);
    // Still one message: the second attempt takes the place of the first in the outbox instead of
    // joining it. It has a new request id, so the list entry must be found by the old one.
    ASSERT_EQ(sms.outbox().size(), 1u);
    const MessageRecord again = sms.outbox()[0];
    EXPECT_NE(again.requestId, failed.requestId);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"replace " + std::to_string(failed.requestId) + " by " +
                                                    std::to_string(again.requestId) + " state 4"}));

    list.lines.clear();
    composer.answerResend(1, again);  // "No"
    EXPECT_TRUE(list.lines.empty());
    composer.answerResend(2, again);  // "Delete message"
    EXPECT_TRUE(sms.outbox().empty());
    EXPECT_EQ(list.lines, (std::vector<std::string>{"remove " + std::to_string(again.requestId)}));

    list.lines.clear();
    // The message was discarded just above, so resend finds nothing under this request id and
    // returns false, and the list must not be touched.
    composer.answerResend(0, again);
    EXPECT_TRUE(list.lines.empty()) << "a message the conversation no longer has is not sent";
}

TEST_F(TalkComposerTest, ASendResultIsTakenOnlyByTheConversationThatSent) {
    RecordingList otherList;
    TalkComposer mine(user, list);
    TalkComposer theirs(otherUser, otherList);
    type(mine, u"to seven");
    mine.send();
    type(theirs, u"to eight");
    theirs.send();
    const std::int32_t myRequest = list.messages[0].requestId;
    const std::int32_t theirRequest = otherList.messages[0].requestId;
    // The whole test rests on this: request ids differ between conversations, so looking one up in
    // a list is enough to tell whose result it is.
    ASSERT_NE(myRequest, theirRequest);

    // The confirmed form of the message: it gains an id, loses its request id and changes state.
    // With the request id gone, a second result for the same request would no longer find it.
    MessageRecord confirmed = list.messages[0];
    confirmed.id = 900;
    confirmed.requestId = -1;
    confirmed.setSendState(MessageRecord::kStateSent);
    list.lines.clear();
    otherList.lines.clear();
    TalkListEvents myEvents(user, list);
    TalkListEvents theirEvents(otherUser, otherList);
    // The other list holds a message too, but under another request id, so nothing is replaced and
    // no sort follows.
    EXPECT_FALSE(theirEvents.messageSent(myRequest, confirmed));
    EXPECT_TRUE(otherList.lines.empty());
    EXPECT_EQ(utf8(otherList.messages[0].text), "to eight");
    EXPECT_TRUE(myEvents.messageSent(myRequest, confirmed));
    // Sorted only after the replacement, so that the order takes the confirmed message into
    // account.
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"replace " + std::to_string(myRequest) + " by -1 state 2", "sort"}));
    EXPECT_EQ(list.messages[0].id, 900u);
}

TEST(TalkWithRules, ATapHidesShownActionsResendsFailedMessagesOrOffersTheActions) {
    MessageRecord plain = sentMessage(1, u"a");
    MessageRecord located = plain;
    located.hasLocation = 1;
    // Failed and located at once, so the table shows that failure wins over the location: the tap
    // asks about resending and does not open the map.
    MessageRecord failed = located;
    failed.setSendState(MessageRecord::kStateFailed);
    struct Case {
        bool shown;
        bool moderated;
        const MessageRecord* message;
        TalkTap tap;
    };
    // Shown buttons win over everything, even over a failed message. Without moderation a located
    // message opens the map and a plain one does nothing; with it, the location only chooses which
    // set of buttons appears.
    const Case cases[] = {
        {true, true, &plain, TalkTap::kHideActions},   {true, false, &failed, TalkTap::kHideActions},
        {false, false, &failed, TalkTap::kResend},     {false, true, &failed, TalkTap::kResend},
        {false, false, &located, TalkTap::kShowOnMap}, {false, false, &plain, TalkTap::kNothing},
        {false, true, &plain, TalkTap::kActions},      {false, true, &located, TalkTap::kActionsWithLocation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talkTapAction(c.shown, c.moderated, *c.message), c.tap)
            << c.shown << " " << c.moderated << " " << int{c.message->hasLocation} << " "
            << c.message->sendState();
}

TEST_F(TalkComposerTest, GroupResultsReachOnlyTheirGroupAndARefusedEditComesBack) {
    TalkComposer composer(group, list);
    TalkListEvents events(group, list);
    // This edit leaves a backup of message 50 in the list, with the text "before". The refusal
    // further down needs it.
    ASSERT_TRUE(composer.startEdit(sentMessage(50, u"before")));
    composer.deleteBack();
    composer.send();
    list.lines.clear();

    // Same message id, but group 4 and not 3. Not even the backup may be taken, or the real
    // refusal below would have nothing to restore.
    events.groupMessageEdited(false, 4, 50);
    events.groupMessageDeleted(true, 4, 50);
    EXPECT_TRUE(list.lines.empty()) << "another group's results";

    // On a refusal the sending mark goes first, then the unedited message is added back and the
    // list is sorted again.
    events.groupMessageEdited(false, 3, 50);
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"sent 50", "take backup 50", "add before req -1", "sort"}));
    list.lines.clear();
    // No backup exists for 51. The lookup is still made, and a success needs nothing from it.
    events.groupMessageEdited(true, 3, 51);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"sent 51", "take backup 51", "edited 51"}));
    list.lines.clear();
    events.groupMessageDeleted(true, 3, 52);
    events.groupMessageDeleted(false, 3, 53);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"remove id 52", "not deleting 53"}));

    TalkListEvents userEvents(user, list);
    list.lines.clear();
    // The id equals that of the user conversation, 7, so only the check of the key's kind can turn
    // this result away.
    userEvents.groupMessageDeleted(true, 7, 52);
    EXPECT_TRUE(list.lines.empty()) << "a user's id is no group's";
}

TEST_F(TalkComposerTest, MessagesHistoryAndErrorsFillOrEmptyTheList) {
    TalkListEvents events(user, list);
    const std::vector<MessageRecord> two = {sentMessage(1, u"a"), sentMessage(2, u"b")};
    struct Case {
        // The functions capture events and two by reference and run in the loop below, while both
        // are still alive.
        std::function<void()> event;
        std::vector<std::string> lines;
    };
    // Both batches that fill a list mark messages as read after adding them and sort last. The
    // first history page empties the list before that and scrolls after it; a later page does
    // neither. An error text is joined on with a space only when there is one. Of the two states
    // tried, 1 reloads the history and 2 changes nothing.
    const Case cases[] = {
        {[&] { events.messages(two); }, {"add a req -1", "add b req -1", "read 2", "sort", "scroll"}},
        {[&] { events.historyMessages(true, two); },
         {"remove all", "add a req -1", "add b req -1", "read 2", "sort", "scroll"}},
        {[&] { events.historyMessages(false, two); }, {"add a req -1", "add b req -1", "read 2", "sort"}},
        {[&] { events.historyError(os::String()); }, {"clear: Failed to get messages."}},
        {[&] { events.historyError(os::String(u"Server returns error code 9")); },
         {"clear: Failed to get messages. Server returns error code 9"}},
        {[&] { events.groupUnavailable(); },
         {"clear: Failed to send messages. Group doesn't exist or you're not a member of this group."}},
        {[&] { events.bannedFromGroup(); },
         {"clear: Failed to send messages. You're banned from this group."}},
        {[&] { events.stateChanged(1); }, {"remove all", "reload"}},
        {[&] { events.stateChanged(2); }, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Cleared for each case, so every row lists the calls of its own event and does not depend
        // on the rows before it.
        list.lines.clear();
        cases[i].event();
        EXPECT_EQ(list.lines, cases[i].lines) << "case " << i;
    }
}

}  // namespace
}  // namespace screens
