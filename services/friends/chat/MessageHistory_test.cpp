// The message histories of the three kinds of conversation.  User and group
// histories talk to real message channels over a recording sender and a
// real pending table; the server's pages and failures reach them on the
// test thread, which stands for the application thread, when the fake
// application delivers.
#include "services/friends/chat/MessageHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/testing/FakeChatFriends.h"

namespace services {
namespace {

constexpr std::uint32_t kUserId = 7;
constexpr std::uint32_t kGroupId = 3;

// The texts of messages, consecutive numbers written as one range:
// "fail a,fail b" or "71-120".
std::string textsOf(const std::vector<MessageRecord>& messages) {
    // Each pass of the loop takes one run. A numeric text opens a run that grows while the next
    // text is exactly one higher: "71", "72", "73" becomes "71-73", while "71", "73" stays
    // "71,73".
    std::string out;
    std::size_t i = 0;
    while (i < messages.size()) {
        const std::string text = os::toUtf8String(messages[i].text);
        std::size_t end = i + 1;
        // Only plain digits may reach std::stol, which throws on a text such as "waiting"; a text
        // that isn't numeric forms a run of its own.
        const bool numeric = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (numeric) {
            const long first = std::stol(text);
            while (end < messages.size() &&
                   os::toUtf8String(messages[end].text) == std::to_string(first + static_cast<long>(end - i)))
                ++end;
        }
        if (!out.empty()) out += ",";
        out += text;
        if (end - i > 1) out += "-" + os::toUtf8String(messages[end - 1].text);
        i = end;
    }
    return out;
}

// Messages with ids first..first+count-1, whose texts are their ids.
std::vector<IncomingMessage> page(std::uint64_t first, std::size_t count, std::int32_t sender = -1) {
    // The default sender -1 is also what senderOf answers for a message whose sender isn't kept,
    // so tests that check senders pass a real id.
    std::vector<IncomingMessage> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].message.id = first + i;
        entries[i].message.text = os::fromLatin1(std::to_string(first + i).c_str());
        entries[i].userId = sender;
    }
    return entries;
}

// One line per call: "first 151-200", "151-200", "(none)" or "error TEXT".
class PageJournal final : public MessageHistoryListener {
public:
    void onHistoryMessages(bool firstPage, const std::vector<MessageRecord>& messages) override {
        const std::string texts = messages.empty() ? "(none)" : textsOf(messages);
        lines.push_back((firstPage ? "first " : "") + texts);
    }
    void onHistoryError(const os::String& text) override {
        lines.push_back("error " + os::toUtf8String(text));
    }

    std::vector<std::string> take() {
        // Swapping empties the journal, so each expectation sees just the calls made since the
        // previous take().
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> lines;
};

// Adds up the messages announced to a conversation's listeners, so that a total of 0 shows a merge
// stayed quiet.
class ConversationJournal final : public ConversationListener {
public:
    void onMessages(const std::vector<MessageRecord>& messages) override { calls += messages.size(); }
    std::size_t calls = 0;
};

class MessageHistoryTest : public ::testing::Test {
protected:
    // The server's answer to the newest request sent: a page, or a result code.
    std::uint32_t lastRequest() {
        // Ids are taken to run on from kFirstId, one per recorded handler: with three handlers the
        // newest request is kFirstId + 2. The handlers must outlast sent(), since tests read the
        // sent lines first and ask for the id afterwards.
        const auto handlers = sender.handlers();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_FALSE(handlers.empty());
        return testing::RecordingFriendsSender::kFirstId + static_cast<std::uint32_t>(handlers.size()) - 1;
    }
    void answerUser(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) {
        // The channel only queues the page for the application thread; deliver() runs that step,
        // so the journal can be checked as soon as this helper returns.
        privateChannel.onMessageHistory(static_cast<std::int32_t>(requestId), entries);
        application.deliver();
    }
    void answerGroup(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) {
        groupChannel.onMessageHistory(static_cast<std::int32_t>(requestId), entries);
        application.deliver();
    }
    void fail(std::uint32_t requestId, std::int32_t code) {
        // The request must leave the pending table before it is resolved with a code, so each
        // request can be failed or answered once.
        PendingRequestRef request = table.take(requestId, PendingRequestTable::kAnyKind);
        // A fatal assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(request);
        table.resolve(*request, code);
        application.deliver();
    }
    // The requests sent since the last call.
    std::vector<std::string> sent() {
        std::vector<std::string> lines = sender.lines();
        sender.clear();
        return lines;
    }

    os::testing::FakeApplication application;
    // Declared ahead of the references and the context below, which all bind to it or its parts;
    // members are built in this order and destroyed in reverse.
    testing::FakeChatFriends friends;
    PendingRequestTable& table = friends.table;
    testing::RecordingFriendsSender& sender = friends.sender;
    PrivateMessagesChannel& privateChannel = friends.privateChannel;
    GroupMessagesChannel& groupChannel = friends.groupChannel;
    ChatContext context{friends, ChatHooks{}};
    PageJournal journal;
};

TEST_F(MessageHistoryTest, AnSmsHistoryGivesTheOutboxThenPagesOfFiftyNewestFirst) {
    SmsConversation sms(ChatKey::sms(u"+4930123"), context);
    std::vector<MessageRecord> received(120);
    // Texts run from "1", the oldest, to "120", the newest, so a journal line shows directly which
    // slice was delivered.
    for (std::size_t i = 0; i < received.size(); ++i)
        received[i].text = os::fromLatin1(std::to_string(i + 1).c_str());
    sms.addMessages(received);
    // The radio refuses every SMS: both wait in the outbox.
    for (const char16_t* text : {u"fail a", u"fail b"}) {
        MessageRecord message;
        message.text = text;
        sms.send(message);
    }
    // The first fetch can only deliver the failed sends if both really reached the outbox, so the
    // test stops here otherwise.
    ASSERT_EQ(sms.outbox().size(), 2u);

    const os::RefPtr<MessageHistory> history = openHistory(sms, journal);
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isFirstPageLoaded());
    // With 120 messages the pages end at 120, 70 and 20, giving 71-120, 21-70 and the short rest
    // 1-20. The first fetch makes two deliveries, outbox and page; the fourth makes none at all,
    // not even an empty one.
    const std::vector<std::vector<std::string>> fetches = {
        {"fail a,fail b", "71-120"},
        {"21-70"},
        {"1-20"},
        {},
    };
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        history->fetchMore();
        EXPECT_EQ(journal.take(), fetches[i]) << "fetch " << i + 1;
    }
    // Starting over must bring back the outbox as well as the newest page, though both were
    // delivered before.
    history->reset();
    history->fetchMore();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"fail a,fail b", "71-120"})) << "after reset";

    SmsConversation empty(ChatKey::sms(u"+4930999"), context);
    const os::RefPtr<MessageHistory> none = openHistory(empty, journal);
    none->fetchMore();
    EXPECT_TRUE(journal.take().empty()) << "nothing stored: nothing delivered";
}

// Pages of 50 leave more to ask for, and the conversation keeps its first
// page for the next history; a page of 49 is the last.
TEST_F(MessageHistoryTest, AUserHistoryAsksPageAfterPageUntilAShortOne) {
    UserConversation user(ChatKey::user(kUserId), context);
    MessageRecord waiting;
    waiting.text = u"waiting";
    // No send result ever arrives in this test, so the message stays pending and shows up behind
    // the cached messages each time.
    user.send(waiting);
    // Drops the line recorded for the send itself, leaving only history requests for the checks
    // below.
    sent();

    {
        // The inner scope releases this history before the next one opens, so whatever the second
        // knows must come from the conversation.
        const os::RefPtr<MessageHistory> history = openHistory(user, journal);
        EXPECT_FALSE(history->isFirstPageLoaded());
        history->fetchMore();
        EXPECT_EQ(journal.take(), (std::vector<std::string>{"waiting"}))
            << "no cache yet: the pending message";
        EXPECT_EQ(sent(), (std::vector<std::string>{"history 0 7 newest 50 0 7/180"}));
        const std::uint32_t firstPage = lastRequest();
        history->fetchMore();
        EXPECT_TRUE(sent().empty()) << "a second fetch while the page is out";
        EXPECT_TRUE(journal.take().empty());

        // Exactly 50 entries is a full page, so the history isn't exhausted. The pending message
        // is delivered again after the page to stay below the newer messages.
        answerUser(firstPage, page(151, 50));
        EXPECT_EQ(journal.take(), (std::vector<std::string>{"first 151-200", "waiting"}));
        EXPECT_TRUE(history->isFirstPageLoaded());
        EXPECT_TRUE(user.firstPageLoaded());
        EXPECT_FALSE(user.historyExhausted());
        ASSERT_NE(user.cache(), nullptr);
        EXPECT_EQ(textsOf(*user.cache()), "151-200");
    }

    // The next history starts loaded: the cache and the pending message,
    // and no request until it is asked again.
    const os::RefPtr<MessageHistory> history = openHistory(user, journal);
    // The conversation already has its first page, so this fetch is served locally and the server
    // is asked from the second fetch on, with page index 1 rather than 0.
    history->fetchMore();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"151-200", "waiting"}));
    EXPECT_TRUE(sent().empty());
    history->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 0 7 newest 50 1 7/180"}));
    // Ids 102 to 150 end right before the cached 151, so the single range 102-200 below shows that
    // the older page was merged in order, without gaps or copies. 49 is one short of a page and
    // ends the history.
    answerUser(lastRequest(), page(102, 49));
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"102-150"}));
    EXPECT_TRUE(user.historyExhausted());
    EXPECT_EQ(textsOf(*user.cache()), "102-200") << "later pages are merged into the cache";
    history->fetchMore();
    EXPECT_TRUE(sent().empty()) << "the history is exhausted";
    EXPECT_TRUE(journal.take().empty());
}

// A known id updates the cached message rather than adding a copy, and the
// cache keeps the first 50 messages of a first page.
TEST_F(MessageHistoryTest, AFirstUserPageReplacesTheCacheWithItsMergedMessages) {
    UserConversation user(ChatKey::user(kUserId), context);
    MessageRecord cached;
    cached.id = 10;
    cached.text = u"10";
    // Incoming and unread together make the message count as unread, which the last check relies
    // on.
    cached.flags = MessageRecord::kIncoming | MessageRecord::kUnread;
    user.addMessages({cached});
    ASSERT_EQ(user.unreadCount(), 1);

    const os::RefPtr<MessageHistory> history = openHistory(user, journal);
    history->fetchMore();
    // The cached message comes first, then the empty list of pending messages. Neither carries the
    // first-page mark, which is kept for the server's answer.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"10", "(none)"}));
    // More than a page: the cache keeps its first 50.
    std::vector<IncomingMessage> entries = page(10, 52);
    const os::DateTime serverTime = os::DateTime::fromUnixTime(1767000000);
    // Only the server's copy of message 10 has this time, so finding it in the cache later proves
    // the known message was updated.
    entries[0].message.time = serverTime;
    answerUser(lastRequest(), entries);
    // The screen gets all 52 messages, while the cache stops at 50, that is 10 to 59.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"first 10-61", "(none)"}));
    EXPECT_EQ(textsOf(*user.cache()), "10-59") << "one message 10, and no more than 50";
    EXPECT_EQ(user.cache()->front().time.toUnixTime(), serverTime.toUnixTime());
    EXPECT_EQ(user.unreadCount(), 1) << "the known message is not counted twice";
}

// A screen that closes when the first page arrives lets its history go
// from inside the delivery; the history finishes the page first.
TEST_F(MessageHistoryTest, AnOwnerMayLetTheHistoryGoWhileItHearsOfAPage) {
    class ClosingScreen final : public MessageHistoryListener {
    public:
        void onHistoryMessages(bool firstPage, const std::vector<MessageRecord>&) override {
            // What fetchMore() delivers by itself comes with firstPage false, so the history
            // survives until the server's page arrives. This is then the last reference the screen
            // holds.
            if (firstPage) history = nullptr;
        }
        void onHistoryError(const os::String&) override {}
        os::RefPtr<MessageHistory> history;
    };
    // The conversations are declared before the screens and so outlive the histories, which keep
    // references to them.
    UserConversation user(ChatKey::user(kUserId), context);
    GroupConversation group(ChatKey::group(kGroupId), context);
    ClosingScreen userScreen;
    ClosingScreen groupScreen;
    userScreen.history = openHistory(user, userScreen);
    groupScreen.history = openHistory(group, groupScreen);
    userScreen.history->fetchMore();
    answerUser(lastRequest(), page(1, 50));
    EXPECT_EQ(userScreen.history, nullptr);
    // The flag lives in the conversation, so it can still be checked after the history is gone. A
    // group keeps no such flag, hence only the null check further down.
    EXPECT_TRUE(user.firstPageLoaded());
    groupScreen.history->fetchMore();
    answerGroup(lastRequest(), page(1, 50));
    EXPECT_EQ(groupScreen.history, nullptr);
}

// Both histories listen to the same private channel, so each must pick out its own answers by
// request id. The two requests are out at once and are answered in reverse order to show it.
TEST_F(MessageHistoryTest, AFailedUserPageIsReportedAndTheNextFetchAsksTheNextPage) {
    UserConversation user(ChatKey::user(kUserId), context);
    UserConversation other(ChatKey::user(8), context);
    const os::RefPtr<MessageHistory> history = openHistory(user, journal);
    // Declared before the history that reports to it, so that it is destroyed after it.
    PageJournal otherJournal;
    const os::RefPtr<MessageHistory> otherHistory = openHistory(other, otherJournal);

    history->fetchMore();
    const std::uint32_t first = lastRequest();
    otherHistory->fetchMore();
    const std::uint32_t otherFirst = lastRequest();
    journal.take();
    otherJournal.take();
    // Clears both first-page requests, so the next check sees only what the following fetch sends.
    sent();

    fail(otherFirst, 5);
    EXPECT_TRUE(journal.take().empty()) << "another history's failure";
    EXPECT_EQ(otherJournal.take(), (std::vector<std::string>{"error Server returns error code 5"}));
    answerUser(first, page(1, 50));
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"first 1-50", "(none)"}));
    EXPECT_TRUE(otherJournal.take().empty()) << "another history's page";

    // A full first page came in, so this asks for page 1, which then fails; the fetch after it
    // goes on to page 2 instead of repeating page 1.
    history->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 0 7 newest 50 1 7/180"}));
    fail(lastRequest(), 255);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"error Server returns error code 255"}));
    history->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 0 7 newest 50 2 7/180"}))
        << "the page counter moved on with the failed request";

    // A failed first page asks nothing more until the history starts over.
    otherHistory->fetchMore();
    EXPECT_TRUE(sent().empty());
    // After reset() the page index is back at 0 and the fetch is allowed again.
    otherHistory->reset();
    otherHistory->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 0 8 newest 50 0 7/180"}));
}

TEST_F(MessageHistoryTest, AFailedGroupPageIsToldByTheServersCode) {
    GroupConversation group(ChatKey::group(kGroupId), context);
    const os::RefPtr<MessageHistory> history = openHistory(group, journal);
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // Codes 62 and 64 have texts of their own; 5 and 255 show the general text that names the
    // code.
    const Case cases[] = {
        {62, "Group doesn't exist or you're not a member of this group."},
        {64, "You're banned from this group."},
        {5, "Server returns error code 5"},
        {255, "Server returns error code 255"},
    };
    for (const Case& c : cases) {
        // Starting over puts every code on a fresh first-page request, independent of the failure
        // before it.
        history->reset();
        history->fetchMore();
        // Drops what fetchMore() delivered by itself, so only the error line remains to compare.
        journal.take();
        fail(lastRequest(), c.code);
        EXPECT_EQ(journal.take(), (std::vector<std::string>{std::string("error ") + c.text})) << c.code;
        EXPECT_EQ(os::toUtf8String(groupHistoryErrorText(c.code)), c.text);
    }
}

// Group pages fill the summary, the unread set and, while a screen shows
// the group, the senders; the conversation's own listeners hear nothing.
TEST_F(MessageHistoryTest, AGroupHistoryPagesQuietlyAndEveryHistoryStartsFromTheFirstPage) {
    GroupConversation group(ChatKey::group(kGroupId), context);
    ConversationJournal screen;
    // While this listener is attached the group counts as shown on a screen and keeps senders;
    // removing it at the end tests the opposite.
    group.addListener(&screen);
    MessageRecord waiting;
    waiting.text = u"waiting";
    group.send(waiting);
    sent();

    // A page asked by someone else still tells who wrote what.
    const std::uint32_t foreign = groupChannel.requestHistory(kGroupId, os::DateTime(), 50, 0);
    const os::RefPtr<MessageHistory> history = openHistory(group, journal);
    answerGroup(foreign, page(900, 2, 44));
    EXPECT_EQ(group.senderOf(900), 44);
    EXPECT_TRUE(journal.take().empty());
    sent();

    history->fetchMore();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"waiting"})) << "no cache: the pending messages";
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 1 3 newest 50 0 25/180"}));
    history->fetchMore();
    EXPECT_TRUE(sent().empty()) << "busy";
    std::vector<IncomingMessage> entries = page(1, 50, 12);
    // Entry 49 is message 50, the newest of the page. Being the only unread one with a set time,
    // it accounts for both the unread count of 1 and the summary text "50".
    entries[49].message.flags = MessageRecord::kIncoming | MessageRecord::kUnread;
    entries[49].message.time = os::DateTime::fromUnixTime(1767000000);
    answerGroup(lastRequest(), entries);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"first 1-50", "waiting"}));
    EXPECT_TRUE(history->isFirstPageLoaded());
    EXPECT_EQ(group.senderOf(50), 12);
    EXPECT_EQ(group.unreadCount(), 1);
    EXPECT_EQ(os::toUtf8String(group.lastMessageText()), "50");
    // The merge changed unread count and summary, yet no message was announced as new to the
    // conversation's listeners.
    EXPECT_EQ(screen.calls, 0u);

    history->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 1 3 newest 50 1 25/180"}));
    answerGroup(lastRequest(), page(60, 3, 13));
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"60-62"}));
    history->fetchMore();
    EXPECT_TRUE(sent().empty()) << "a page of 3 was the last";

    // A new history asks for the first page again.
    const os::RefPtr<MessageHistory> again = openHistory(group, journal);
    EXPECT_FALSE(again->isFirstPageLoaded());
    again->fetchMore();
    EXPECT_EQ(sent(), (std::vector<std::string>{"history 1 3 newest 50 0 25/180"}));
    // The request just sent is still unanswered; reset() must forget it, so that its late page
    // isn't taken for an answer to a later fetch.
    again->reset();
    EXPECT_FALSE(again->isFirstPageLoaded());

    // Without a screen on the group, senders are not kept.
    group.removeListener(&screen);
    journal.take();
    // Answers the request sent before the reset. The page still reaches the conversation, but with
    // no listener left its sender 14 isn't recorded.
    answerGroup(lastRequest(), page(70, 1, 14));
    EXPECT_EQ(group.senderOf(70), -1);
    EXPECT_TRUE(journal.take().empty()) << "the request was dropped by the reset";
}

}  // namespace
}  // namespace services
