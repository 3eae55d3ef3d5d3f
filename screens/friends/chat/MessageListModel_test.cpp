// The message list's rules as tables (runs, bubble shapes, text colours,
// the 80 % bubble, both orders), then the plain model over a private
// conversation and a history that counts what it is asked: merging,
// removing, the lookup index, the older count, the empty texts, paging
// from the top rows and marking read.
#include "screens/friends/chat/MessageListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace screens {
namespace {

// Times in these tests are offsets in seconds from this base, so at(600) lies ten minutes after
// at(0). The base itself shows up again only where referenceDate() is compared with kStart plus an
// offset.
constexpr std::uint32_t kStart = 1700000000;
constexpr std::uint32_t kIn = MessageRecord::kIncoming;
// Outgoing has no bit of its own: a message is outgoing when kIncoming is clear, so or-ing kOut
// into the flags changes nothing.
constexpr std::uint32_t kOut = 0;

os::DateTime at(std::uint32_t seconds) { return os::DateTime::fromUnixTime(kStart + seconds); }

// A request id of -1 marks a confirmed message, which is known by its id. Pending ones are built
// with id 0 and a request id of their own.
MessageRecord message(std::uint64_t id, std::uint32_t flags, std::uint32_t seconds,
                      std::int32_t requestId = -1) {
    MessageRecord made;
    made.id = id;
    made.flags = flags;
    made.time = at(seconds);
    made.text = u"text";
    made.requestId = requestId;
    return made;
}

TEST(MessageRowRules, RunsBreakOnSideSenderAndGapsOverTenMinutes) {
    struct Case {
        const char* name;
        // The braces hold the side (true for incoming), the date and the sender. The first five
        // cases use the same sender, -1, on both rows, so only side and date can decide there.
        RunFacts previous;
        RunFacts row;
        bool starts;
    };
    // The limit itself still continues a run: 600 s does, 601 s does not. The earlier-row case
    // steps back 5000 s, a negative gap; computed without a sign it would wrap to a huge one and
    // wrongly break the run.
    const Case cases[] = {
        {"600 s later continues", {true, at(0), -1}, {true, at(600), -1}, false},
        {"601 s later breaks", {true, at(0), -1}, {true, at(601), -1}, true},
        {"outgoing after incoming breaks", {true, at(0), -1}, {false, at(1), -1}, true},
        {"incoming after outgoing breaks", {false, at(0), -1}, {true, at(1), -1}, true},
        {"an earlier row continues", {true, at(5000), -1}, {true, at(0), -1}, false},
        {"another sender breaks", {true, at(0), 7}, {true, at(1), 8}, true},
        {"the same sender continues", {true, at(0), 7}, {true, at(1), 7}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(runStartsAt(&c.previous, c.row), c.starts) << c.name;
    // The first row has no row above it, which is passed as null, and it starts a run.
    EXPECT_TRUE(runStartsAt(nullptr, RunFacts{true, at(0), -1}));
}

TEST(MessageRowRules, ShapesInksAndTheEightyPercentBubble) {
    // The first argument says that the row starts a run, the second that it ends one. A row that
    // does both stands alone.
    EXPECT_EQ(bubbleShapeOf(true, true), BubbleShape::kSingle);
    EXPECT_EQ(bubbleShapeOf(true, false), BubbleShape::kFirst);
    EXPECT_EQ(bubbleShapeOf(false, false), BubbleShape::kMiddle);
    EXPECT_EQ(bubbleShapeOf(false, true), BubbleShape::kLast);

    struct Ink {
        std::uint32_t flags;
        BubbleInk ink;
    };
    // The deleted bit wins over the send state: 0x20 alone gives kSending, but together with
    // kDeleted it gives kFailed. Unread and edited have no effect on the colour.
    const Ink inks[] = {
        {0, BubbleInk::kNormal},
        {0x20, BubbleInk::kSending},
        {0x40, BubbleInk::kNormal},
        {0x80, BubbleInk::kFailed},
        {MessageRecord::kDeleted | 0x40, BubbleInk::kFailed},
        {MessageRecord::kDeleted | 0x20, BubbleInk::kFailed},
        {kIn | MessageRecord::kUnread | MessageRecord::kEdited, BubbleInk::kNormal},
    };
    for (const Ink& c : inks) EXPECT_EQ(bubbleInkOf(c.flags), c.ink) << std::hex << c.flags;

    struct Box {
        graphics::Rect row;
        bool incoming;
        graphics::Rect bubble;
    };
    // Rects are left, top, right, bottom. An incoming bubble keeps the row's left edge and an
    // outgoing one its right edge, so the truncated width is added to x0 or taken from x1: the row
    // from 10 to 109 gives 10 + 79 = 89 or 109 - 79 = 30. Rounding 5.6 up to 6 would turn the last
    // x0 from 2 into 1.
    const Box boxes[] = {
        {{0, 0, 100, 30}, true, {0, 0, 80, 30}},
        {{0, 0, 100, 30}, false, {20, 0, 100, 30}},
        // 99 * 0.8 = 79.2 and 7 * 0.8 = 5.6 truncate.
        {{10, 5, 109, 9}, true, {10, 5, 89, 9}},
        {{10, 5, 109, 9}, false, {30, 5, 109, 9}},
        {{0, 0, 7, 1}, false, {2, 0, 7, 1}},
    };
    for (const Box& c : boxes) {
        const graphics::Rect got = plainBubbleRect(c.row, c.incoming);
        EXPECT_EQ(got.x0, c.bubble.x0);
        EXPECT_EQ(got.x1, c.bubble.x1);
        EXPECT_EQ(got.y0, c.bubble.y0);
        EXPECT_EQ(got.y1, c.bubble.y1);
    }
}

TEST(MessageRowRules, ConfirmedMessagesComeFirstInBothOrders) {
    // Lookup: by id, then the unconfirmed by request id whatever their dates.
    std::vector<MessageRecord> all = {message(9, kIn, 0), message(0, kOut, 1, 5), message(3, kIn, 50),
                                      message(0, kOut, 0, 2), message(4, kIn, 10)};
    // The confirmed ids run against their dates (3 at 50 s, 4 at 10 s, 9 at 0 s), so a comparison
    // that looked at dates would give a different order here.
    std::sort(all.begin(), all.end(), lookupBefore);
    std::vector<std::string> order;
    for (const MessageRecord& m : all)
        order.push_back(std::to_string(m.id) + "/" + std::to_string(m.requestId));
    EXPECT_EQ(order, (std::vector<std::string>{"3/-1", "4/-1", "9/-1", "0/2", "0/5"}));
    // Display: by date within each group.
    std::stable_sort(all.begin(), all.end(), displayBefore);
    order.clear();
    for (const MessageRecord& m : all)
        order.push_back(std::to_string(m.id) + "/" + std::to_string(m.requestId));
    // The date decides only inside a group: 0/2 is dated 0 s, yet it stands after 3/-1 at 50 s
    // because it is still unconfirmed.
    EXPECT_EQ(order, (std::vector<std::string>{"9/-1", "4/-1", "3/-1", "0/2", "0/5"}));
}

// Counts what the model asks of it; the first page comes when the test says.
class CountingHistory final : public services::MessageHistory {
public:
    // Only counts and delivers nothing, so the rows change only through the test's own calls on
    // the model.
    void fetchMore() override { ++fetches; }
    bool isFirstPageLoaded() const override { return loaded; }
    void reset() override { ++resets; }

    int fetches = 0;
    int resets = 0;
    bool loaded = false;
};

// The member order matters. chat_ is built from friends_, conversation_ refers to what chat_
// returned, and model_ takes the history, so history_ has to be set before it. Destruction runs
// backwards, so model_ goes first, while everything it was given still exists.
class MessageListModelTest : public ::testing::Test {
protected:
    MessageListModelTest()
        : chat_(friends_, os::String(), services::ChatHooks()),
          conversation_(*chat_.getOrCreate(services::ChatKey::user(40), u"Anna")),
          model_(conversation_, os::RefPtr<services::MessageHistory>(history_.get()), chat_) {}

    // The ids of the rows in display order; pending ones as "r<request id>".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (std::int32_t row = 0; row < model_.count(); ++row) {
            const MessageRecord* m = model_.messageAt(row);
            // Pending messages share id 0, so only the request id can tell them apart in the
            // expected lists.
            out.push_back(m->requestId == -1 ? std::to_string(m->id) : "r" + std::to_string(m->requestId));
        }
        return out;
    }
    std::vector<bool> runStarts() {
        std::vector<bool> out;
        for (std::int32_t row = 0; row < model_.count(); ++row) out.push_back(model_.startsRun(row));
        return out;
    }
    // Sorts once, after the whole batch. The sort also moves the reference date that olderCount()
    // depends on, so a test about that count calls addMessage() and sortByDate() itself.
    void add(const std::vector<MessageRecord>& messages) {
        for (const MessageRecord& m : messages) model_.addMessage(m);
        model_.sortByDate();
    }

    services::testing::FakeChatFriends friends_;
    services::ChatService chat_;
    services::Conversation& conversation_;
    // Kept under its concrete type so that the tests can read the counters and set loaded; the
    // model gets the same object as a plain MessageHistory.
    os::RefPtr<CountingHistory> history_ = os::RefPtr<CountingHistory>::adopt(new CountingHistory);
    MessageListModel model_;
};

TEST_F(MessageListModelTest, RunsAndHeadersFollowTheDisplayedRows) {
    add({message(1, kIn, 0), message(2, kIn, 600), message(3, kIn, 1201), message(4, kOut, 1300),
         message(5, kIn, 1310)});
    // Message 2 comes 600 s after 1 and continues its run, 3 comes 601 s after 2 and starts one,
    // and 4 and 5 each change sides.
    EXPECT_EQ(runStarts(), (std::vector<bool>{true, false, true, true, true}));
    // Headers go with the start of a run: row 0 starts one, row 1 continues it.
    EXPECT_TRUE(model_.hasHeader(0));
    EXPECT_FALSE(model_.hasHeader(1));
    // Rows outside the list start runs: the last row ends its run.
    EXPECT_TRUE(model_.startsRun(-1));
    EXPECT_TRUE(model_.startsRun(5));
    // An outgoing message in the middle of an incoming run splits it.
    model_.addMessage(message(6, kOut, 100));
    model_.sortByDate();
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "6", "2", "3", "4", "5"}));
    // Message 2 used to continue the run of message 1. Now message 6 stands above it, only 500 s
    // earlier but on the other side, so 2 starts a run as well.
    EXPECT_EQ(runStarts(), (std::vector<bool>{true, true, true, true, true, true}));
}

TEST_F(MessageListModelTest, AnUpdateMergesIntoTheMessageAndBitTwoRemovesIt) {
    add({message(1, kIn, 0), message(2, kOut, 10), message(0, kOut, 20, 7)});
    MessageRecord edited = message(2, kOut | MessageRecord::kEdited, 10);
    edited.text = u"changed";
    // Id 2 is already in the list, so the record is merged into its row and the count stays at 3.
    model_.addMessage(edited);
    EXPECT_EQ(model_.count(), 3);
    EXPECT_EQ(os::toUtf8String(model_.messageAt(1)->text), "changed");
    // A pending message is found by its request id, not its (zero) id.
    MessageRecord failed = message(0, kOut, 20, 7);
    failed.setSendState(MessageRecord::kStateFailed);
    model_.addMessage(failed);
    EXPECT_EQ(model_.count(), 3);
    EXPECT_EQ(model_.messageAt(2)->sendState(), MessageRecord::kStateFailed);

    // A deletion arrives through addMessage() like any other update; the kDeleted flag on a known
    // id turns it into a removal.
    model_.addMessage(message(1, kIn | MessageRecord::kDeleted, 0));
    // Read without another sortByDate(), so the removal itself has to leave the remaining rows in
    // display order.
    EXPECT_EQ(rows(), (std::vector<std::string>{"2", "r7"}));
    // A deletion of a message never shown adds nothing.
    model_.addMessage(message(99, kIn | MessageRecord::kDeleted, 0));
    EXPECT_EQ(model_.count(), 2);
}

TEST_F(MessageListModelTest, TheLastRemovalShowsTheEmptyTextOfTheHistoryState) {
    EXPECT_EQ(os::toUtf8String(model_.emptyText()), "Loading messages...");
    add({message(1, kIn, 0), message(2, kIn, 5)});
    model_.addMessage(message(1, kIn | MessageRecord::kDeleted, 0));
    EXPECT_EQ(os::toUtf8String(model_.emptyText()), "Loading messages...");
    // Once the first page is in, an empty list means that there are no messages rather than that
    // they are still on their way.
    history_->loaded = true;
    EXPECT_TRUE(model_.removeById(2));
    EXPECT_EQ(model_.count(), 0);
    EXPECT_EQ(os::toUtf8String(model_.emptyText()), "Chat is empty.");

    add({message(3, kIn, 0)});
    // clearAll() drops the rows, resets the history and sets the empty text to the one given. The
    // fake's reset() leaves loaded true, so the given text has to win over the one the history's
    // state would choose.
    model_.clearAll(u"Failed to get messages.");
    EXPECT_EQ(model_.count(), 0);
    EXPECT_EQ(history_->resets, 1);
    EXPECT_EQ(os::toUtf8String(model_.emptyText()), "Failed to get messages.");
    // Emptying for a first page keeps the history where it is.
    add({message(4, kIn, 0)});
    model_.removeAll();
    EXPECT_EQ(model_.count(), 0);
    // Still the single reset from clearAll() above.
    EXPECT_EQ(history_->resets, 1);
}

TEST_F(MessageListModelTest, RowTenAsksForOlderMessagesAndRowElevenDoesNot) {
    // The list has no rows in this test: whether older messages are requested depends on the row
    // number alone, and the range that asks is 0 to 10 inclusive.
    model_.setCurrent(11);
    EXPECT_EQ(history_->fetches, 0);
    model_.setCurrent(10);
    EXPECT_EQ(history_->fetches, 1);
    // A second row in the range asks again although the first request has brought nothing, so the
    // model does not hold back while one is outstanding.
    model_.setCurrent(0);
    EXPECT_EQ(history_->fetches, 2);
    // -1 means no current row. A check for row <= 10 without a lower bound would fetch here too.
    model_.setCurrent(-1);
    EXPECT_EQ(history_->fetches, 2);
}

TEST_F(MessageListModelTest, TheLookupIndexHoldsConfirmedByIdThenPendingByRequestId) {
    add({message(30, kIn, 0), message(0, kOut, 1, 9), message(10, kIn, 2), message(0, kOut, 3, 4),
         message(20, kOut, 4)});
    std::vector<std::string> index;
    for (const MessageRecord* m : model_.lookupIndex())
        index.push_back(std::to_string(m->id) + "/" + std::to_string(m->requestId));
    // The index keeps an order apart from the display: message 30 is the first row below but the
    // last confirmed entry here, and request 4 precedes 9 although it is dated later.
    EXPECT_EQ(index, (std::vector<std::string>{"10/-1", "20/-1", "30/-1", "0/4", "0/9"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"30", "10", "20", "r9", "r4"}));

    // The send's answer: the pending message becomes confirmed and is
    // found by its id from then on.
    MessageRecord sent = message(25, kOut, 1);
    sent.setSendState(MessageRecord::kStateSent);
    EXPECT_TRUE(model_.replaceByRequestId(9, sent));
    // Request id 9 went away with the record it belonged to, so a repeated answer finds nothing
    // and reports false.
    EXPECT_FALSE(model_.replaceByRequestId(9, sent));
    // The answer changes the message's group, so its row has to move: confirmed and dated 1 s, it
    // now belongs between 30 at 0 s and 10 at 2 s.
    model_.sortByDate();
    EXPECT_EQ(rows(), (std::vector<std::string>{"30", "25", "10", "20", "r4"}));
    // Here the deleted flag only marks a message whose deletion is under way. The row stays where
    // it is, unlike after addMessage() with the same flag, and clearBeingDeleted() takes the mark
    // back.
    EXPECT_TRUE(model_.markBeingDeleted(25));
    EXPECT_NE(model_.messageAt(1)->flags & MessageRecord::kDeleted, 0u);
    EXPECT_TRUE(model_.clearBeingDeleted(25));
    EXPECT_EQ(model_.messageAt(1)->flags & MessageRecord::kDeleted, 0u);
    EXPECT_TRUE(model_.removeByRequestId(4));
    // Confirmed messages carry -1 as their request id, so it must match nothing; otherwise this
    // call would take one of them out of the list.
    EXPECT_FALSE(model_.removeByRequestId(-1));
    EXPECT_TRUE(model_.removeById(25));
    EXPECT_FALSE(model_.removeById(25));
    EXPECT_EQ(rows(), (std::vector<std::string>{"30", "10", "20"}));
}

TEST_F(MessageListModelTest, MessagesDatedAtOrBeforeTheFirstRowCountAsOlder) {
    model_.addMessage(message(5, kIn, 100));
    EXPECT_EQ(model_.olderCount(), 0);  // no reference date before the first sort
    model_.sortByDate();
    EXPECT_EQ(model_.referenceDate().toUnixTime(), kStart + 100);
    model_.addMessage(message(4, kIn, 100));
    model_.addMessage(message(3, kIn, 99));
    model_.addMessage(message(6, kIn, 101));
    // Compared with the reference date of 100 s, message 4 at 100 s counts because equal dates are
    // included, 3 at 99 s counts, and 6 at 101 s does not.
    EXPECT_EQ(model_.olderCount(), 2);
    model_.resetOlderCount();
    EXPECT_EQ(model_.olderCount(), 0);
    model_.sortByDate();
    // Sorting moves the reference to the date of the new first row, message 3.
    EXPECT_EQ(model_.referenceDate().toUnixTime(), kStart + 99);
}

TEST_F(MessageListModelTest, EditsSendStatesAndTheCurrentMessage) {
    add({message(1, kOut, 0), message(2, kIn, 5)});
    EXPECT_TRUE(model_.markSending(1));
    EXPECT_EQ(model_.messageAt(0)->sendState(), MessageRecord::kStateSending);
    // Sets two things at once: the send state becomes sent and the edited flag is added.
    EXPECT_TRUE(model_.markSentEdited(1));
    EXPECT_EQ(model_.messageAt(0)->sendState(), MessageRecord::kStateSent);
    EXPECT_NE(model_.messageAt(0)->flags & MessageRecord::kEdited, 0u);
    // An id that is not in the list changes nothing and returns false, so callers can tell.
    EXPECT_FALSE(model_.markSent(77));

    MessageRecord original = message(1, kOut, 0);
    original.text = u"before";
    model_.pushEditBackup(original);
    // Asking for another id gives nothing and leaves the backup of message 1 in place, as the next
    // call shows. Taking it removes it, so a second take is empty.
    EXPECT_FALSE(model_.takeEditBackup(2).has_value());
    const std::optional<MessageRecord> back = model_.takeEditBackup(1);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(os::toUtf8String(back->text), "before");
    EXPECT_FALSE(model_.takeEditBackup(1).has_value());

    // Returns the index of the last row and makes that row current, so currentMessage() then gives
    // message 2. With no rows it returns -1 and there is no current message.
    EXPECT_EQ(model_.scrollToLast(), 1);
    const std::optional<MessageRecord> current = model_.currentMessage();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->id, 2u);
    model_.removeAll();
    EXPECT_EQ(model_.scrollToLast(), -1);
    EXPECT_FALSE(model_.currentMessage().has_value());
}

TEST_F(MessageListModelTest, OnlyIncomingUnreadMessagesAreMarkedRead) {
    constexpr std::uint32_t kUnread = MessageRecord::kUnread;
    const std::vector<MessageRecord> received = {message(11, kIn | kUnread, 0), message(12, kIn, 1),
                                                 message(13, kOut | kUnread, 2),
                                                 message(14, kIn | kUnread, 3)};
    conversation_.addMessages(received);
    // Messages 11 and 14 count. 12 is already read, and 13 is outgoing, so its unread flag does
    // not count.
    ASSERT_EQ(conversation_.unreadCount(), 2);
    // Drops whatever the setup sent, so the lines counted below come from markRead() alone.
    friends_.sender.clear();
    model_.markRead(received);
    EXPECT_EQ(conversation_.unreadCount(), 0);
    const std::vector<std::string> lines = friends_.sender.lines();
    // Both ids travel in one line, not one line per message.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("11"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("14"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("12"), std::string::npos) << lines[0];

    friends_.sender.clear();
    model_.markRead({message(12, kIn, 1)});
    // With nothing unread among the messages, nothing is sent at all, not even an empty request.
    EXPECT_TRUE(friends_.sender.lines().empty());
}

}  // namespace
}  // namespace screens
