/*
 * Checks the replay of recorded RDS groups from two sides: the parsing of its text form, and the
 * playing of the parsed groups in time. The fixture installs a hand-moved clock and timers that
 * run on it, so time passes only when a test advances it and the expected counts are exact.
 * GroupLog connects to a replay's group event and collects what it raises. The last test joins the
 * whole path: encoder, file, replay, log and decoder.
 */
#include "services/traffic/tmc/RdsGroupReplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules/ModuleTable.h"
#include "app/testing/MonitorTimers.h"
#include "base/files/Path.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/EventHandlers.h"
#include "services/testing/RdsGroupEncoder.h"

namespace services::traffic {
namespace {

// Passes the length with the pointer, so that a null character inside the text reaches the parser
// instead of ending the text. The name "test" comes back in the error messages.
std::vector<RdsGroup> parse(const std::string& text) {
    return parseRdsReplay(text.data(), text.size(), u"test");
}

TEST(RdsReplayTextTest, LinesOfFourBlocksWithCommentsAndBlankLines) {
    const std::vector<RdsGroup> two = {{0xD123, 0x8408, 0x0A93, 0xCD46}, {0x1, 0x22, 0x333, 0xFFFF}};
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "D123 8408 0A93 CD46\n0001 0022 0333 FFFF\n"},
        {"no final newline", "D123 8408 0A93 CD46\n0001 0022 0333 FFFF"},
        {"comments, blank lines and tabs",
         "# station D123\n\n  D123\t8408  0a93 cd46   # first\n\t\n1 22 333 ffff#second\n# end\n"},
        {"CR LF", "D123 8408 0A93 CD46\r\n1 22 333 FFFF\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), two);
    }
}

TEST(RdsReplayTextTest, ABadLineRefusesTheWholeTextNamingTheLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"D123 8408 0A93 CD46\n# ok\nD123 8408 0A93\n",
         "RDS group file test, line 3: not four hexadecimal blocks of up to four digits"},
        {"D123 8408 0A93 CD46 0000\n",
         "RDS group file test, line 1: not four hexadecimal blocks of up to four digits"},
        {"\n\nD123 8408 0A93 1CD46\n",
         "RDS group file test, line 3: not four hexadecimal blocks of up to four digits"},
        {"D123 8408 0A93 CD4G\n",
         "RDS group file test, line 1: not four hexadecimal blocks of up to four digits"},
        {"0xD1 8408 0A93 CD46\n",
         "RDS group file test, line 1: not four hexadecimal blocks of up to four digits"},
        {"D123,8408,0A93,CD46\n",
         "RDS group file test, line 1: not four hexadecimal blocks of up to four digits"},
        {std::string("D123 84\0 0A93 CD46\n", 19),
         "RDS group file test, line 1: not four hexadecimal blocks of up to four digits"},
        {"# nothing but comments\n\n", "RDS group file test holds no group"},
        {"", "RDS group file test holds no group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const os::FormatException& e) {
            EXPECT_EQ(os::toUtf8String(e.messageText()), c.message);
        }
    }
}

// A timer service that cannot run timers.
class NoTimers final : public app::TimerService {
public:
    // The replay must take the -1 as a refusal, which AReceiverWithoutATimerStaysOff checks
    // through switchOn.
    std::int32_t startTimer(std::uint32_t, os::Functor*) override { return -1; }
    void killTimer(std::int32_t) override {}
};

// The groups a replay raised; made after the replay, so that it goes first.
class GroupLog {
public:
    explicit GroupLog(RdsGroupReplay& replay) {
        connections_.addFunction<RdsGroupEvent>(replay.groupEvents(), &onGroup);
    }
    std::vector<RdsGroup> groups;

private:
    static void onGroup(void* self, RdsGroupEvent& event) {
        static_cast<GroupLog*>(self)->groups.push_back(event.group);
    }
    // Declared after groups, so it is destroyed before the vector that the handler writes to.
    os::EventConnections connections_{this};
};

class RdsGroupReplayTest : public ::testing::Test {
protected:
    // Blocks C and D carry the number 1 to n, so a test can read from c which group arrived and in
    // what order.
    static std::vector<RdsGroup> numbered(std::uint16_t n) {
        std::vector<RdsGroup> groups;
        for (std::uint16_t i = 1; i <= n; ++i) groups.push_back(RdsGroup{0xD123, 0x8408, i, i});
        return groups;
    }

    os::ManualTickSource clock_{1000};
    // The order of these members matters: the clock must exist before the tick source and the
    // timers that take it, and it outlives both on destruction.
    os::ScopedTickSource installed_{clock_};
    app::testing::ClockTimers timers_{clock_};
};

TEST_F(RdsGroupReplayTest, PlaysElevenPointFourGroupsASecondOverAndOver) {
    RdsGroupReplay replay(numbered(3), timers_);
    GroupLog log(replay);
    std::vector<RdsGroup>& received = log.groups;
    EXPECT_FALSE(replay.isOn());
    timers_.advance(5000);
    EXPECT_TRUE(received.empty());

    ASSERT_TRUE(replay.switchOn(0));
    // at is in milliseconds since switching on, sent is the total by then. At 100 ms 11.4 x 0.1 =
    // 1.14 gives 1 group, at 11000 ms 125.4 gives 125.
    struct Step {
        std::uint32_t at;
        std::uint64_t sent;
    };
    // Seconds since switching on -> floor(11.4 x seconds).
    const Step steps[] = {{50, 0},      {100, 1},     {1000, 11},    {10000, 114},
                          {11000, 125}, {60000, 684}, {600000, 6840}};
    std::uint32_t now = 0;
    for (const Step& s : steps) {
        timers_.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(replay.sentCount(), s.sent) << s.at;
        EXPECT_EQ(received.size(), s.sent) << s.at;
    }
    // With three groups the replay wraps: index 3 must hold group 1 again.
    for (std::size_t i = 0; i < received.size(); ++i) ASSERT_EQ(received[i].c, i % 3 + 1) << i;
}

TEST_F(RdsGroupReplayTest, SwitchedOffItIsSilentAndOnAgainItStartsOver) {
    RdsGroupReplay replay(numbered(5), timers_);
    GroupLog log(replay);
    std::vector<RdsGroup>& received = log.groups;
    ASSERT_TRUE(replay.switchOn(0));
    EXPECT_TRUE(replay.switchOn(0)) << "on already";
    timers_.advance(300);
    // 11.4 x 0.3 = 3.42, so three groups; the second switchOn neither restarted nor doubled the
    // play.
    ASSERT_EQ(received.size(), 3u);
    replay.switchOff();
    EXPECT_FALSE(replay.isOn());
    EXPECT_TRUE(timers_.running.empty());
    timers_.advance(5000);
    EXPECT_EQ(received.size(), 3u);
    ASSERT_TRUE(replay.switchOn(7));
    // Another 200 ms bring floor(2.28) = 2 groups. They are 1 and 2, where a replay that kept its
    // place would send 4 and 5.
    timers_.advance(200);
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[3].c, 1);
    EXPECT_EQ(received[4].c, 2);
}

TEST_F(RdsGroupReplayTest, AfterAStallItGoesOnAtItsRate) {
    // The test calls the timer itself, as a busy application would: late.
    class HandTimer final : public app::TimerService {
    public:
        std::int32_t startTimer(std::uint32_t, os::Functor* target) override {
            target_ = target;
            return 1;
        }
        void killTimer(std::int32_t) override { target_ = nullptr; }
        // Valid only between startTimer and killTimer, since target_ is null outside that span.
        // The first argument is the id that startTimer returned.
        void fire() { target_->invoke(1, 0); }

    private:
        os::Functor* target_ = nullptr;
    };
    HandTimer timer;
    // 200 groups are enough for the run to end before it wraps, so c must equal i + 1 to the last
    // one.
    RdsGroupReplay replay(numbered(200), timer);
    GroupLog log(replay);
    std::vector<RdsGroup>& received = log.groups;
    ASSERT_TRUE(replay.switchOn(0));
    clock_.advance(1000);
    timer.fire();
    ASSERT_EQ(received.size(), 11u);
    // Five seconds are worth 57 groups, but one timer call sends no more than kMaxBurst. The rest
    // of the stall is dropped: the next second brings 11 again, not the backlog.
    clock_.advance(5000);
    timer.fire();
    EXPECT_EQ(received.size(), 11u + RdsGroupReplay::kMaxBurst);
    clock_.advance(1000);
    timer.fire();
    EXPECT_EQ(received.size(), 11u + RdsGroupReplay::kMaxBurst + 11u);
    // Nothing was skipped.
    for (std::size_t i = 0; i < received.size(); ++i) ASSERT_EQ(received[i].c, i + 1) << i;
}

TEST_F(RdsGroupReplayTest, TheApplicationFindsItAsItsTmcReceiver) {
    auto owned = std::make_unique<RdsGroupReplay>(numbered(2), timers_);
    RdsGroupReplay* replay = owned.get();
    app::ModuleTable modules;
    ASSERT_EQ(modules.find<TmcReceiver>(), nullptr);
    modules.enter(std::move(owned));
    TmcReceiver* receiver = modules.find<TmcReceiver>();
    ASSERT_EQ(receiver, replay);
    GroupLog log(*replay);
    ASSERT_TRUE(receiver->switchOn(0));
    timers_.advance(200);
    EXPECT_EQ(log.groups.size(), 2u);
    receiver->switchOff();
}

TEST_F(RdsGroupReplayTest, AReceiverWithoutATimerStaysOff) {
    NoTimers none;
    RdsGroupReplay replay(numbered(1), none);
    EXPECT_FALSE(replay.switchOn(0));
    EXPECT_FALSE(replay.isOn());
}

TEST_F(RdsGroupReplayTest, TheFileNamedByThePathBecomesTheSource) {
    os::testing::TempDeviceRoot root;
    EXPECT_EQ(makeRdsReplaySource(os::Path(), timers_), nullptr);
    EXPECT_EQ(makeRdsReplaySource(os::Path(os::String(u"\\missing.rds")), timers_), nullptr);
    root.makeFolder("folder.rds");
    EXPECT_EQ(makeRdsReplaySource(os::Path(os::String(u"\\folder.rds")), timers_), nullptr);

    root.writeFile("bad.rds", "# two groups\nD123 8408 0A93 CD46\nD123 84O8 0A93 CD46\n");
    try {
        makeRdsReplaySource(os::Path(os::String(u"\\bad.rds")), timers_);
        ADD_FAILURE() << "accepted";
    } catch (const os::FormatException& e) {
        EXPECT_EQ(os::toUtf8String(e.messageText()),
                  "RDS group file \\bad.rds, line 3: not four hexadecimal blocks of up to four digits");
    }

    // A station's traffic message, written by the broadcaster's encoder,
    // comes out of the decoder.
    const services::testing::RdsGroupEncoder station(0xD123);
    // Two system groups name table 42 and service 17, and the message makes a third, so the eleven
    // groups of one second hold it at positions 3, 6 and 9.
    std::vector<RdsGroup> groups = station.service(42, 17);
    services::testing::TmcUserMessage closure;
    closure.event = 24;
    closure.location = 12345;
    groups.push_back(station.singleGroup(closure));
    root.writeFile("station.rds", services::testing::rdsReplayText(groups));
    std::unique_ptr<RdsGroupReplay> replay =
        makeRdsReplaySource(os::Path(os::String(u"\\station.rds")), timers_);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->groups(), groups);

    TmcDecoder decoder;
    GroupLog log(*replay);
    const std::vector<RdsGroup>& received = log.groups;
    ASSERT_TRUE(replay->switchOn(0));
    timers_.advance(1000);
    for (const RdsGroup& g : received) decoder.processGroup(1798839000, g);
    std::vector<TmcMessage> out;
    decoder.swapOutput(out);
    // Eleven groups: the message came round three times, but with no other
    // user group between, its repeats are one message.
    ASSERT_EQ(received.size(), 11u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(+out[0].location, 12345);
    EXPECT_EQ(out[0].eventCode(), 24u);
    EXPECT_EQ(out[0].serviceId(), 17u);
}

}  // namespace
}  // namespace services::traffic
