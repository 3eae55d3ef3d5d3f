/*
 * Drives link parsing and the queue module through a fake source and fake messages. Sending a text
 * only records a post; handlers run when a test calls deliver or processQueue, so each test
 * chooses the moment. Source and handlers write to one log, which lets a single comparison check
 * both what happened and in which order.
 */
#include "app/uri/UriQueueModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/testing/UriFakes.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"

namespace app {
namespace {

using os::testing::toUtf8;
using testing::Log;

// Logs "<name> <text>" for each link, "<name> invalid" for an empty one;
// throws for texts that say so.
class LoggingHandler final : public UriSchemeHandler {
public:
    LoggingHandler(std::int32_t kind, std::string name, Log& log)
        : kind_(kind), name_(std::move(name)), log_(log) {}
    ~LoggingHandler() override { log_.push_back(name_ + " deleted"); }
    std::int32_t schemeKind() const override { return kind_; }
    void handle(const Uri& uri) override {
        const std::string text = uri.isValid() ? toUtf8(uri.text()) : "invalid";
        log_.push_back(name_ + " " + text);
        // Thrown after the log entry, so a failing call still shows in the log.
        if (text.find("bad-link") != std::string::npos) throw os::InvalidURIException(u"bad link");
        if (text.find("crash") != std::string::npos) throw std::runtime_error("handler failed");
    }

private:
    std::int32_t kind_;
    std::string name_;
    Log& log_;
};

// Matching goes by prefix and ignores letter case. "orvalis.api:/x" lacks the second slash, so it
// falls to kUriSchemeNone yet counts as valid.
TEST(Uri, SchemeKindsAndRejectedTexts) {
    struct Case {
        const char16_t* text;
        std::int32_t kind;
    } const cases[] = {
        {u"http://x", kUriSchemeHttp},
        {u"HTTPS://x", kUriSchemeHttps},
        {u"orvalis.api://page/show/map", kUriSchemeOwn},
        {u"Orvalis.Api://", kUriSchemeOwn},
        {u"geo:1,2", kUriSchemeGeo},
        {u"google.navigation:q=a", kUriSchemeNavigation},
        {u"mailto:a@b", kUriSchemeNone},
        {u"orvalis.api:/x", kUriSchemeNone},
    };
    for (const Case& c : cases) {
        const Uri uri{os::String(c.text)};
        EXPECT_TRUE(uri.isValid());
        EXPECT_EQ(uri.schemeKind(), c.kind) << toUtf8(c.text);
    }
    // "geo:1, 2" has a known scheme but is refused for its blank: the units are checked before the
    // scheme.
    for (const char16_t* text : {u"", u"geo:1, 2", u"http://a\tb", u"x\x7F"})
        EXPECT_THROW(Uri{os::String(text)}, os::InvalidURIException) << toUtf8(text);
    // The length of 3 carries the zero unit into the text; without it the literal would end after
    // "a".
    EXPECT_THROW(Uri(os::String(u"a\0b", 3)), os::InvalidURIException);
    EXPECT_FALSE(Uri().isValid());
}

class UriQueueModuleTest : public ::testing::Test {
protected:
    void addHandlers() {
        queue.addHandler(std::make_unique<LoggingHandler>(kUriSchemeGeo, "geo", log));
        queue.addHandler(std::make_unique<LoggingHandler>(kUriSchemeNone, "fallback", log));
        // A second handler of the same kind, added last; its name must never show up with a link.
        queue.addHandler(std::make_unique<LoggingHandler>(kUriSchemeGeo, "geo2", log));
    }

    // Declared first and so destroyed last: the handlers that queue owns still write "deleted"
    // here while it goes.
    Log log;
    testing::FakeUriMessages messages;
    testing::FakeSource source{log};
    UriQueueModule queue{messages, &source};
};

TEST_F(UriQueueModuleTest, EachTextGoesToTheFirstHandlerOfItsKindElseTheFallback) {
    addHandlers();
    queue.start();
    queue.start();
    EXPECT_EQ(log, (Log{"source begin"})) << "a second start does nothing";
    EXPECT_EQ(messages.registeredCount(), 1u);
    log.clear();

    source.send(u"geo:1,2");
    source.send(u"http://example.org");
    source.send(u"not a link");
    source.send(u"geo:bad-link");
    source.send(u"geo:3,4");
    EXPECT_EQ(messages.posts.size(), 5u) << "one message for each text";
    messages.deliver();
    // "not a link" has blanks, so no geo handler sees it. "geo:bad-link" leaves two entries: the
    // geo handler logs and throws, then the fallback receives the empty link.
    EXPECT_EQ(log, (Log{"geo geo:1,2", "fallback http://example.org", "fallback invalid", "geo geo:bad-link",
                        "fallback invalid", "geo geo:3,4"}))
        << "the first message serves every text; the others find the queue empty";
}

TEST_F(UriQueueModuleTest, OtherExceptionsLeaveTheRestForTheNextMessage) {
    addHandlers();
    queue.start();
    log.clear();
    source.send(u"geo:crash");
    source.send(u"geo:5,6");
    // Copied out of the list, so the id outlives the clear below. processQueue is then called by
    // hand to let the exception reach the test.
    const auto [id, parameter] = messages.posts.front();
    messages.posts.clear();
    EXPECT_THROW(queue.processQueue(id), std::runtime_error);
    // The crashing text was already taken off the queue; only "geo:5,6" is left.
    EXPECT_EQ(queue.queuedCount(), 1u);
    queue.processQueue(id - 1);
    EXPECT_EQ(queue.queuedCount(), 1u) << "another message id is ignored";
    queue.processQueue(id);
    EXPECT_EQ(log, (Log{"geo geo:crash", "geo geo:5,6"}));
}

TEST_F(UriQueueModuleTest, TextsBeforeStartAreServedAfterIt) {
    addHandlers();
    source.send(u"geo:1,2");
    EXPECT_TRUE(messages.posts.empty()) << "no message while none is registered";
    queue.start();
    messages.deliver();
    // "source begin" comes first because start merely posts the message for the waiting text; the
    // handler runs at deliver.
    EXPECT_EQ(log, (Log{"source begin", "geo geo:1,2"}));
}

TEST_F(UriQueueModuleTest, WithoutAFallbackUnknownAndInvalidTextsAreDropped) {
    queue.addHandler(std::make_unique<LoggingHandler>(kUriSchemeGeo, "geo", log));
    queue.addHandler(nullptr);
    queue.start();
    source.send(u"http://x");
    // Refused by Uri, and with no handler for kUriSchemeNone the exception ends there. The loop
    // goes on to "geo:7,8".
    source.send(u"");
    source.send(u"geo:7,8");
    messages.deliver();
    EXPECT_EQ(log, (Log{"source begin", "geo geo:7,8"}));
}

TEST_F(UriQueueModuleTest, StopDropsHandlersTextsAndTheMessage) {
    addHandlers();
    queue.start();
    source.send(u"geo:1,2");
    // Kept because stop sets the module's own id to 0; the late call below needs the old value.
    const std::int32_t id = queue.messageId();
    log.clear();
    queue.stop();
    // The source stops before any handler is deleted, and the queued text is dropped without
    // reaching one.
    EXPECT_EQ(log, (Log{"source stop", "geo deleted", "fallback deleted", "geo2 deleted"}));
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(queue.messageId(), 0);
    EXPECT_EQ(messages.registeredCount(), 0u);
    log.clear();
    queue.processQueue(id);
    EXPECT_TRUE(log.empty());
}

// start registers a message even with no source, so the count of 0 shows that stop released it.
TEST(UriQueueModule, WithoutASourceItStaysIdle) {
    testing::FakeUriMessages messages;
    UriQueueModule queue(messages, nullptr);
    queue.start();
    queue.stop();
    EXPECT_EQ(messages.registeredCount(), 0u);
    EXPECT_EQ(PlatformUriSource::find(nullptr), nullptr);
}

}  // namespace
}  // namespace app
