// The private and group message channels over a recording sender and a
// real pending table on a clock that moves only when told.  The test thread
// is the application thread: the events arrive when the fake application
// is pumped.
#include "services/friends/service/MessageChannels.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "services/friends/testing/RecordingFriendsSender.h"

namespace services {
namespace {

// Ids count up from here. The expected lines further down spell them out as 100, 101 and so on, so
// a different start in the sender would break those too.
constexpr std::uint32_t kFirst = testing::RecordingFriendsSender::kFirstId;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Puts a space before each id, so the result can directly follow a label or a number: ids 1 and 2
// give "private messages 1 2", and an empty list adds nothing.
std::string ids(const std::vector<IncomingMessage>& entries) {
    std::string text;
    for (const IncomingMessage& entry : entries) text += " " + std::to_string(entry.message.id);
    return text;
}

// The journals print only the id. The text is filler, and the other fields keep their defaults.
IncomingMessage message(std::uint64_t id) {
    IncomingMessage made;
    made.message.id = id;
    made.message.text = u"hi";
    return made;
}

// Writes one line per event: "who operation arguments".
class Journal {
public:
    void add(const std::string& line) { lines.push_back(line); }
    // Both journals write here, so the lines keep the order in which the events of the two
    // channels arrived. No lock is needed, because the listeners run on the test thread, inside
    // application.deliver().
    std::vector<std::string> lines;
};

// Each line starts with "private" and each line of GroupJournal with "group", so an event that
// went to the wrong channel shows up in the comparison.
class PrivateJournal final : public PrivateMessagesListener {
public:
    explicit PrivateJournal(Journal& journal) : journal_(journal) {}
    void onMessages(const std::vector<IncomingMessage>& entries) override {
        journal_.add("private messages" + ids(entries));
    }
    void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) override {
        journal_.add("private history " + std::to_string(requestId) + ids(entries));
    }
    void onHistoryFailed(std::uint32_t requestId, const os::String& message) override {
        journal_.add("private history failed " + std::to_string(requestId) + " " + utf8(message));
    }
    void onSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code, std::uint32_t idLow,
                      std::uint32_t idHigh, std::int32_t time) override {
        // The order is user, request id, code, low half of the message id, high half, time. A send
        // that ends through a result has zeros in the last three places.
        journal_.add("private sent " + std::to_string(userId) + " " + std::to_string(requestId) + " " +
                     std::to_string(code) + " " + std::to_string(idLow) + " " + std::to_string(idHigh) + " " +
                     std::to_string(time));
    }

private:
    Journal& journal_;
};

class GroupJournal final : public GroupMessagesListener {
public:
    explicit GroupJournal(Journal& journal) : journal_(journal) {}
    void onMessages(const std::vector<IncomingMessage>& entries) override {
        journal_.add("group messages" + ids(entries));
    }
    void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) override {
        journal_.add("group history " + std::to_string(requestId) + ids(entries));
    }
    // The code comes before the request id here. The private listener gets the request id first
    // and a text in place of the code.
    void onHistoryFailed(std::int32_t code, std::uint32_t requestId) override {
        journal_.add("group history failed " + std::to_string(code) + " " + std::to_string(requestId));
    }
    void onSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code, std::uint32_t idLow,
                      std::uint32_t idHigh, std::int32_t time) override {
        journal_.add("group sent " + std::to_string(groupId) + " " + std::to_string(requestId) + " " +
                     std::to_string(code) + " " + std::to_string(idLow) + " " + std::to_string(idHigh) + " " +
                     std::to_string(time));
    }
    void onDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId) override {
        // Delete and edit events carry the message id as one 64-bit number, unlike the send
        // results, which split it.
        journal_.add("group deleted " + std::to_string(code) + " " + std::to_string(groupId) + " " +
                     std::to_string(messageId));
    }
    void onEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                      const os::String& text) override {
        journal_.add("group edited " + std::to_string(code) + " " + std::to_string(groupId) + " " +
                     std::to_string(messageId) + " " + utf8(text));
    }

private:
    Journal& journal_;
};

// Stands for the service: writes "kind:code" for what no own handler took.
class DefaultHandler final : public PendingRequestHandler {
public:
    // Returning true ends the matter here, as nothing stands behind the service. A test reads from
    // seen which results a channel reported as not handled.
    bool onResult(PendingRequest& request, std::int32_t code) override {
        seen.push_back(std::to_string(request.kind()) + ":" + std::to_string(code));
        return true;
    }
    std::vector<std::string> seen;
};

// A request made through a channel leaves a line in sender and an entry in table. The answer goes
// in through answerWith() or one of the packet helpers, and events() then pumps the application
// and returns what the listeners wrote. Moving clock and calling table.sweep() plays the time-out.
class MessageChannelsTest : public ::testing::Test {
protected:
    // The listeners can be added here although they are declared last, since all members are built
    // before this body runs.
    MessageChannelsTest() {
        privateChannel.addListener(&privateJournal);
        groupChannel.addListener(&groupJournal);
    }
    // The journals are declared after the channels and so are destroyed before them. Without this
    // the channels would for a moment hold pointers to dead listeners.
    ~MessageChannelsTest() override {
        privateChannel.removeListener(&privateJournal);
        groupChannel.removeListener(&groupJournal);
    }

    // The server's result for a request, as the service hands it on.
    void answerWith(std::uint32_t requestId, std::int32_t code) {
        // Taking the entry out comes first, so the request no longer waits while its result is
        // handled. The failed check for an unknown id leaves only this helper, not the calling
        // test.
        PendingRequestRef request = table.take(requestId, PendingRequestTable::kAnyKind);
        ASSERT_TRUE(request);
        table.resolve(*request, code);
    }
    // The events delivered since the last call.
    std::vector<std::string> events() {
        // Events wait in the application until this call. The swap empties the journal as well, so
        // a second call returns only what is new.
        application.deliver();
        std::vector<std::string> taken;
        taken.swap(journal.lines);
        return taken;
    }
    // Both channels hear every packet, as the dispatcher's listeners do.
    void accepted(std::uint32_t requestId, std::uint64_t messageId, std::int32_t time) {
        // The packet interface carries request ids as signed numbers; the small ids used here keep
        // their value. The channel that did not make the request must leave its entry alone, or
        // the other one would find nothing.
        privateChannel.onMessageAccepted(static_cast<std::int32_t>(requestId), messageId, time);
        groupChannel.onMessageAccepted(static_cast<std::int32_t>(requestId), messageId, time);
    }
    void received(std::int32_t kind, const std::vector<IncomingMessage>& entries) {
        privateChannel.onMessagesReceived(kind, entries);
        groupChannel.onMessagesReceived(kind, entries);
    }
    void history(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) {
        privateChannel.onMessageHistory(static_cast<std::int32_t>(requestId), entries);
        groupChannel.onMessageHistory(static_cast<std::int32_t>(requestId), entries);
    }

    os::testing::FakeApplication application;
    os::DateTime clock = os::DateTime::fromFields(2026, 3, 14, 12, 0, 0, 0, true);
    DefaultHandler service;
    // The table asks the lambda for the time, so assigning to clock is enough to let time pass.
    // The clock and the service are declared earlier and outlive the table.
    PendingRequestTable table{&service, [this] { return clock; }};
    testing::RecordingFriendsSender sender{table};
    // Both channels keep references to sender and table, so they have to be declared after these
    // two to be destroyed before them.
    PrivateMessagesChannel privateChannel{sender, table};
    GroupMessagesChannel groupChannel{sender, table};
    Journal journal;
    PrivateJournal privateJournal{journal};
    GroupJournal groupJournal{journal};
};

TEST_F(MessageChannelsTest, EachRequestGoesOutWithItsKindAndWaits180Seconds) {
    const os::DateTime before = os::DateTime::fromUnixTime(1700000000);
    EXPECT_EQ(privateChannel.sendMessage(7, u"hello", true, os::Point{10, 20}), kFirst);
    privateChannel.requestHistory(7, os::DateTime(), 50, 0);
    privateChannel.confirmMessages({11, 12});
    groupChannel.sendMessage(3, u"all", false, os::Point{});
    groupChannel.deleteMessage(3, 99);
    groupChannel.editMessage(3, 98, u"fixed", true, os::Point{1, 2});
    // This is the seventh call but the sixth request, hence kFirst + 5: confirmMessages() takes no
    // request id.
    EXPECT_EQ(groupChannel.requestHistory(3, before, 50, 2), kFirst + 5);
    groupChannel.confirmMessages({13});

    // Each line starts with the operation and the conversation kind and ends with the pending kind
    // and its time-out in seconds, as in 3/180. The invalid date of the private history shows as
    // "newest", a missing location as a dash. The read lines have no such ending, since nothing
    // waits for them.
    EXPECT_EQ(sender.lines(), (std::vector<std::string>{
                                  "message 0 7 hello @10,20 3/180",
                                  "history 0 7 newest 50 0 7/180",
                                  "read 0 11 12",
                                  "message 1 3 all - 24/180",
                                  "delete 1 99 27/180",
                                  "edit 1 98 fixed @1,2 28/180",
                                  "history 1 3 1700000000 50 2 25/180",
                                  "read 1 13",
                              }));
    EXPECT_EQ(table.size(), 6u) << "confirming the messages waits for nothing";
    clock = clock.addSeconds(180);
    // The limit itself still counts as waiting: nothing goes at 180 seconds, and all six requests
    // go at 181.
    EXPECT_EQ(table.sweep(), 0u);
    clock = clock.addSeconds(1);
    EXPECT_EQ(table.sweep(), 6u);
}

TEST_F(MessageChannelsTest, AnAcceptedMessageIsReportedOnceToItsOwnChannel) {
    const std::uint32_t toUser = privateChannel.sendMessage(7, u"hello", false, os::Point{});
    const std::uint32_t toGroup = groupChannel.sendMessage(3, u"all", false, os::Point{});
    // The high half of this id is 5 and the low half 9, which the event reports low first, as "9
    // 5". An id below 2^32, like 42 for the group, would not reveal swapped halves.
    accepted(toUser, 0x0000000500000009ull, 1700000000);
    // Looks at the journal directly, because events() would pump the application and deliver the
    // event.
    EXPECT_TRUE(journal.lines.empty()) << "events reach the listener on the application thread";
    accepted(toGroup, 42, 1700000001);
    // The first acceptance took the request out of the table, so this repeat finds no entry and
    // must not add a line.
    accepted(toUser, 1, 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"private sent 7 100 0 9 5 1700000000",
                                                  "group sent 3 101 0 42 0 1700000001"}));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(service.seen.empty());
}

TEST_F(MessageChannelsTest, ASendResultIsPostedWhateverItsCodeAndSomeCodesAreLeftToTheService) {
    struct Case {
        std::int32_t code;
        bool leftToService;
    };
    // The listener hears of every one of these codes. The flag tells whether the channel also
    // declines the result, so that it goes on to the service: 255, 10 and 1 do, while 5, 0 and 254
    // stop at the channel.
    const Case cases[] = {{5, false}, {0, false}, {254, false}, {255, true}, {10, true}, {1, true}};
    std::uint32_t next = kFirst;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        service.seen.clear();
        const std::uint32_t toUser = privateChannel.sendMessage(7, u"a", false, os::Point{});
        const std::uint32_t toGroup = groupChannel.sendMessage(3, u"b", false, os::Point{});
        // Each round uses two ids from the one counter both channels share: 100 and 101, then 102
        // and 103.
        ASSERT_EQ(toUser, next);
        next += 2;
        answerWith(toUser, c.code);
        answerWith(toGroup, c.code);
        const std::string code = std::to_string(c.code);
        // Even code 0 comes with zeros for id and time here, since a bare result carries neither;
        // only onMessageAccepted() brings them.
        EXPECT_EQ(events(), (std::vector<std::string>{
                                "private sent 7 " + std::to_string(toUser) + " " + code + " 0 0 0",
                                "group sent 3 " + std::to_string(toGroup) + " " + code + " 0 0 0",
                            }));
        EXPECT_EQ(service.seen, c.leftToService ? (std::vector<std::string>{"3:" + code, "24:" + code})
                                                : std::vector<std::string>{});
    }
}

TEST_F(MessageChannelsTest, AMessageAcceptedAfterItsRequestTimedOutIsIgnored) {
    const std::uint32_t id = privateChannel.sendMessage(7, u"late", false, os::Point{});
    clock = clock.addSeconds(181);
    ASSERT_EQ(table.sweep(), 1u);
    // The sweep resolves the request with code 255. The sender of the message is told, and the
    // service too, as the next check shows.
    EXPECT_EQ(events(), (std::vector<std::string>{"private sent 7 100 255 0 0 0"}));
    EXPECT_EQ(service.seen, (std::vector<std::string>{"3:255"}));
    // The sweep removed the entry, so the late acceptance matches nothing and the send is not
    // reported a second time.
    accepted(id, 77, 1700000000);
    EXPECT_TRUE(events().empty());
}

TEST_F(MessageChannelsTest, MessagesAndHistoryPagesReachOnlyTheChannelOfTheirKind) {
    received(0, {message(1), message(2)});
    received(1, {message(3)});
    // Kind 2 belongs to neither channel, so message 4 is dropped without an event.
    received(2, {message(4)});
    EXPECT_EQ(events(), (std::vector<std::string>{"private messages 1 2", "group messages 3"}));

    const std::uint32_t userPage = privateChannel.requestHistory(7, os::DateTime(), 50, 0);
    const std::uint32_t groupPage = groupChannel.requestHistory(3, os::DateTime(), 50, 0);
    const std::uint32_t send = privateChannel.sendMessage(7, u"x", false, os::Point{});
    // The group page is answered first, so its event comes first although its request id, 101, is
    // the higher one.
    history(groupPage, {message(5)});
    history(userPage, {message(6), message(7)});
    history(userPage, {message(8)});
    // The id is waiting, but as a send. The history handler must neither report the page nor
    // remove the entry, which the size check at the end confirms.
    history(send, {message(9)});
    EXPECT_EQ(events(), (std::vector<std::string>{"group history 101 5", "private history 100 6 7"}))
        << "a page answers its request once and a send is no history request";
    accepted(userPage, 1, 1);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(table.size(), 1u) << "the send still waits";
}

TEST_F(MessageChannelsTest, FailedHistoryDeleteAndEditRequestsAreReportedWithTheirValues) {
    struct Case {
        std::int32_t code;
        bool leftToService;
    };
    // Codes 10 and 255 go on to the service after the listener was told; 7 and 200 stop at the
    // channel.
    const Case cases[] = {{7, false}, {200, false}, {10, true}, {255, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        service.seen.clear();
        const std::uint32_t userPage = privateChannel.requestHistory(7, os::DateTime(), 50, 0);
        const std::uint32_t groupPage = groupChannel.requestHistory(3, os::DateTime(), 50, 0);
        // This id is 2^32 + 1, or 4294967297 in the event. Cut to 32 bits it would read 1. The
        // edit uses another group, so that values mixed up between the two requests would show.
        const std::uint32_t deleted = groupChannel.deleteMessage(3, 0x100000001ull);
        const std::uint32_t edited = groupChannel.editMessage(4, 55, u"better", false, os::Point{});
        // The events and the service's lines follow this order of answers, which is why both lists
        // below start with the private history.
        for (std::uint32_t id : {userPage, groupPage, deleted, edited}) answerWith(id, c.code);
        const std::string code = std::to_string(c.code);
        // The private text is the code as an unsigned short, untranslated.
        const std::string shown = std::to_string(static_cast<std::uint16_t>(c.code));
        EXPECT_EQ(events(), (std::vector<std::string>{
                                "private history failed " + std::to_string(userPage) +
                                    " Server returns error code " + shown,
                                "group history failed " + code + " " + std::to_string(groupPage),
                                "group deleted " + code + " 3 4294967297",
                                "group edited " + code + " 4 55 better",
                            }));
        EXPECT_EQ(service.seen, c.leftToService ? (std::vector<std::string>{"7:" + code, "25:" + code,
                                                                            "27:" + code, "28:" + code})
                                                : std::vector<std::string>{});
    }
    // Success of a delete or an edit comes as a result with code 0.
    answerWith(groupChannel.deleteMessage(3, 9), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"group deleted 0 3 9"}));
}

TEST_F(MessageChannelsTest, ARequestOfAnotherKindIsNotTheChannelsToHandle) {
    // Kind 5 is used by neither channel. The handler is the channel itself and not a ticket, so
    // there would be no stored values to report with either.
    PendingRequestRef foreign(new PendingRequest(5, 1, os::DateTime(), &privateChannel));
    EXPECT_FALSE(privateChannel.onResult(*foreign, 5));
    EXPECT_FALSE(groupChannel.onResult(*foreign, 5));
    // A kind of the group channel with no request of its own behind it.
    PendingRequestRef stray(
        new PendingRequest(GroupMessagesChannel::kDeleteKind, 2, os::DateTime(), nullptr));
    // The kind matches, but without a ticket as handler there is no group or message id to report.
    // The channel declines the result and posts nothing.
    EXPECT_FALSE(groupChannel.onResult(*stray, 5));
    EXPECT_TRUE(events().empty());
}

TEST_F(MessageChannelsTest, ASessionResetReportsEachWaitingRequestWith254AndTellsTheServiceNothing) {
    privateChannel.sendMessage(7, u"a", false, os::Point{});
    groupChannel.editMessage(3, 8, u"b", false, os::Point{});
    table.cancelAll();
    // A cancelled request ends with code 254 and still reports the values its ticket kept, here
    // group 3, message 8 and the text. The channels handle this code themselves, so the service
    // sees none of it.
    EXPECT_EQ(events(), (std::vector<std::string>{"private sent 7 100 254 0 0 0", "group edited 254 3 8 b"}));
    EXPECT_TRUE(service.seen.empty());
}

}  // namespace
}  // namespace services
