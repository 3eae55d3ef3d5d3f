#include "services/transport/TalkConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "net/testing/MemoryConnection.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"

namespace services {
namespace {

using services::testing::TalkPeer;
using services::testing::TalkPeerHello;
using services::testing::TalkPeerPacket;
using std::string_literals::operator""s;

constexpr auto kLimit = std::chrono::seconds(10);

// Seconds that move only when told; waits that end at once unless the
// event is set, except the goodbye's, which lasts while the connection's
// thread still works (never the whole 1500 ms).
class FakeTalkClock final : public TalkClock {
public:
    struct Wait {
        std::uint32_t milliseconds;
        bool result;
    };

    std::uint32_t now() override { return seconds.load(); }
    bool wait(os::Event& event, std::uint32_t milliseconds) override {
        bool result = false;
        if (milliseconds == TalkConnection::kGoodbyeWaitMs) {
            const auto end = std::chrono::steady_clock::now() + kLimit;
            while (!(result = event.wait(5)) && busy && busy() && std::chrono::steady_clock::now() < end) {
            }
        } else {
            result = event.wait(2);
        }
        std::lock_guard<std::mutex> guard(lock);
        waits.push_back({milliseconds, result});
        return result;
    }
    std::vector<Wait> waitsOf(std::uint32_t milliseconds) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Wait> found;
        for (const Wait& wait : waits)
            if (wait.milliseconds == milliseconds) found.push_back(wait);
        return found;
    }

    std::atomic<std::uint32_t> seconds{1800000000};
    std::function<bool()> busy;
    std::mutex lock;
    std::vector<Wait> waits;
};

// The program's blocks: 32 identity bytes 0..31, "1.0.0", "auto navigators".
class TestTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    ~TestTalk() override { stop(); }

    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override {
        const std::uint8_t length = 5;
        writer.writeBytes(&length, 1);
        writer.writeBytes("1.0.0", 5);
    }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"auto navigators"); }

    using TalkConnection::lastResumeMode;
    using TalkConnection::resendBytes;
    using TalkConnection::resendCount;
};

// What the listener heard, one line per call.
class Journal final : public TalkStatusListener {
public:
    void onSessionReset() override { add("reset"); }
    void onSessionStarted() override { add("started"); }
    void onStatus(bool allowed, const os::String& text) override {
        add(std::string(allowed ? "allowed" : "forbidden") +
            (text.isEmpty() ? "" : ": " + os::toUtf8String(text)));
    }
    bool waitFor(const std::string& line, std::size_t count = 1) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kLimit, [&] {
            return std::size_t(std::count(lines_.begin(), lines_.end(), line)) >= count;
        });
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    void add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        }
        changed_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Bodies queued by the test; "bad" cannot be encoded.
class QueueSource final : public TalkPacketSource {
public:
    void add(const std::string& body, std::uint8_t type = 7) {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.push_back({type, body});
    }
    void setFinal(const std::string& body) {
        std::lock_guard<std::mutex> guard(lock_);
        final_ = body;
    }
    bool hasPackets() override {
        std::lock_guard<std::mutex> guard(lock_);
        return !pending_.empty();
    }
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        std::pair<std::uint8_t, std::string> next;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (pending_.empty()) return false;
            next = pending_.front();
            pending_.pop_front();
        }
        if (next.second == "bad") throw PacketEncodeException(u"cannot encode");
        version = 3;
        type = next.first;
        os::OutputStream::writeAll(body, next.second.data(), static_cast<std::uint32_t>(next.second.size()));
        return true;
    }
    bool finalPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (final_.empty()) return false;
        version = 1;
        type = 9;
        os::OutputStream::writeAll(body, final_.data(), static_cast<std::uint32_t>(final_.size()));
        return true;
    }
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }

    std::atomic<int> locks{0};
    std::atomic<int> unlocks{0};

private:
    std::mutex lock_;
    std::deque<std::pair<std::uint8_t, std::string>> pending_;
    std::string final_;
};

// Reads a 32-bit number from each packet: 0xDEAD makes it fail, version 9
// is one it does not read.
class NumberHandler final : public TalkPacketHandler {
public:
    explicit NumberHandler(std::uint8_t service) : service_(service) {}
    void handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                      std::int32_t length) override {
        if (version == 9) throw WrongPacketVersionException(service_);
        os::DataReader reader(packet);
        const std::uint32_t number = reader.readU32();
        if (number == 0xDEAD) throw os::Exception(u"handler failed");
        {
            std::lock_guard<std::mutex> guard(lock_);
            seen_.push_back(std::to_string(type) + ":" + std::to_string(number) + "/" +
                            std::to_string(length));
        }
        changed_.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kLimit, [&] { return seen_.size() >= count; });
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    std::uint8_t service_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

std::string number(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

TalkPeerPacket packetOf(std::uint8_t service, std::uint8_t type, const std::string& body,
                        std::optional<std::int16_t> sequence = std::nullopt, std::uint8_t version = 1) {
    TalkPeerPacket packet;
    packet.service = service;
    packet.type = type;
    packet.version = version;
    packet.sequence = sequence;
    packet.body = body;
    return packet;
}

// The hello the program's blocks give, with the resume part.
std::string helloBytes(const std::string& resume) {
    std::string body = "\x00\x00\x00\x00\x0c"s;
    for (char i = 0; i < 32; ++i) body.push_back(i);
    body +=
        "\x05"
        "1.0.0"
        "\x0f"
        "auto navigators" +
        resume;
    std::string header = "\x01\x00\x00\x02\x00"s;
    header += number(static_cast<std::uint32_t>(body.size()));
    return header + body;
}

// Declared after the sources, handlers and listeners of a test: the
// thread stops before they go, even when an assertion ends the test early.
struct StopOnExit {
    TalkConnection& talk;
    ~StopOnExit() { talk.disable(); }
};

class TalkConnectionTest : public ::testing::Test {
protected:
    TalkConnectionTest() {
        app::testing::freshSettings();
        clock.busy = [this] { return talk != nullptr && !talk->waitFor(0); };
    }
    ~TalkConnectionTest() override {
        talk.reset();
        peer.reset();
        app::testing::dropSettings();
    }

    void build(std::uint32_t session = 0, bool withPeer = true) {
        talk = std::make_unique<TestTalk>(pair.first(), session, &clock);
        if (withPeer) peer = std::make_unique<TalkPeer>(pair.second());
    }
    // Enabled with the journal listening.
    void run() {
        talk->addStatusListener(&journal);
        talk->enable();
    }
    // A wrong meta version: the client closes and says hello anew.
    void forceReconnect(std::size_t hellosBefore) {
        ASSERT_TRUE(peer->sendRaw("\x02"s));
        ASSERT_TRUE(peer->waitForHellos(hellosBefore + 1));
    }

    os::testing::FakeApplication application;
    net::testing::MemoryConnectionPair pair;
    FakeTalkClock clock;
    Journal journal;
    std::unique_ptr<TalkPeer> peer;
    std::unique_ptr<TestTalk> talk;
};

// The hello's resume part follows the session: none without an id, the id
// alone before a sequenced packet came, the id and the packet's number
// after; a break drops the session, so the next hello starts anew.
TEST_F(TalkConnectionTest, TheHelloAsksToResumeWhatTheClientKnows) {
    build(0);
    peer->setNextSessionId(77);
    run();
    ASSERT_TRUE(peer->waitForHellos(1));
    ASSERT_TRUE(journal.waitFor("started"));
    ASSERT_TRUE(peer->sendPacket(packetOf(3, 1, "ignored", 5)));
    peer->answerNextHello(1, 77);
    forceReconnect(1);
    ASSERT_TRUE(peer->sendBreak());
    ASSERT_TRUE(peer->waitForHellos(3));
    ASSERT_TRUE(journal.waitFor("started", 2));
    talk->disable();

    const std::vector<TalkPeerHello> hellos = peer->hellos();
    struct Case {
        const char* what;
        std::string resume;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"mode 0: no session yet", "\x00"s, 0},
        {"mode 2: session 77, sequence 5 received", "\x02\x4d\x00\x00\x00\x05\x00"s, 2},
        {"mode 0 after the break", "\x00"s, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(hellos[i].wellFormed);
        EXPECT_EQ(hellos[i].mode, cases[i].mode);
        EXPECT_EQ(hellos[i].bytes, helloBytes(cases[i].resume));
    }
    EXPECT_EQ(talk->sessionId(), 78u) << "the peer's next session after the break";
}

TEST_F(TalkConnectionTest, AStoredSessionIsAskedForWithModeOne) {
    build(77);
    peer->answerNextHello(1, 77);
    run();
    ASSERT_TRUE(peer->waitForHellos(1));
    ASSERT_TRUE(journal.waitFor("reset"));
    talk->disable();
    EXPECT_EQ(peer->hellos()[0].bytes, helloBytes("\x01\x4d\x00\x00\x00"s));
    EXPECT_EQ(talk->lastResumeMode(), 1);
    EXPECT_TRUE(talk->isCurrentSession(77));
    EXPECT_FALSE(talk->isCurrentSession(78));
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"allowed", "reset"})) << "kind 1 starts nothing";
}

// Five packets sent; the server says it got the third: the fourth and
// fifth go again, as first sent and before a packet that waited meanwhile.
TEST_F(TalkConnectionTest, AResumedSessionSendsWhatTheServerMissedFirst) {
    build(0);
    QueueSource source;
    StopOnExit stopFirst{*talk};
    talk->setServiceListener(&source, 4);
    run();
    ASSERT_TRUE(journal.waitFor("started"));
    for (int i = 0; i < 5; ++i) source.add("p" + std::to_string(i));
    talk->wake();
    ASSERT_TRUE(peer->waitForPackets(5));
    const std::uint32_t session = talk->sessionId();
    source.add("later");
    peer->answerNextHello(2, session, 2);
    forceReconnect(1);
    ASSERT_TRUE(peer->waitForPackets(8));
    talk->disable();

    std::vector<std::string> bodies;
    for (const TalkPeerPacket& packet : peer->packets()) bodies.push_back(packet.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p3", "p4", "later"}));
    EXPECT_EQ(peer->sequences(), (std::vector<std::int16_t>{0, 1, 2, 3, 4, 3, 4, 5}));
    EXPECT_EQ(peer->hellos()[1].mode, 1) << "nothing sequenced came from the server";
    const TalkPeerPacket first = peer->packets()[0];
    EXPECT_EQ(first.service, 4);
    EXPECT_EQ(first.type, 7);
    EXPECT_EQ(first.version, 3);
    EXPECT_EQ(first.flags, 4);
    EXPECT_EQ(source.locks.load(), source.unlocks.load());
}

// A resume point the store no longer holds: both queues go, the listeners
// hear of it, and the next hello continues the session without a sequence.
TEST_F(TalkConnectionTest, AnUnknownResumePointResetsTheSession) {
    build(0);
    QueueSource source;
    StopOnExit stopFirst{*talk};
    talk->setServiceListener(&source, 1);
    run();
    ASSERT_TRUE(journal.waitFor("started"));
    source.add("only");
    talk->wake();
    ASSERT_TRUE(peer->waitForPackets(1));
    const std::uint32_t session = talk->sessionId();
    peer->answerNextHello(2, session, 99);
    forceReconnect(1);
    ASSERT_TRUE(peer->waitForHellos(3));
    ASSERT_TRUE(journal.waitFor("reset", 3));
    talk->disable();

    const std::vector<TalkPeerHello> hellos = peer->hellos();
    EXPECT_EQ(hellos[2].mode, 1);
    EXPECT_EQ(hellos[2].session, session);
    EXPECT_EQ(peer->packets().size(), 1u) << "nothing was sent again";
    EXPECT_EQ(talk->resendCount(), 0u);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"allowed", "reset", "started", "reset", "reset"}));
}

// The resend store keeps what fits in 32768 bytes and is at most 300
// seconds old.
TEST_F(TalkConnectionTest, TheResendStoreKeepsTheNewestThatFit) {
    build(0);
    QueueSource source;
    StopOnExit stopFirst{*talk};
    talk->setServiceListener(&source, 2);
    run();
    ASSERT_TRUE(journal.waitFor("started"));
    for (int i = 0; i < 30; ++i) source.add(std::string(2000, static_cast<char>('a' + i % 26)));
    talk->wake();
    ASSERT_TRUE(peer->waitForPackets(30));
    talk->disable();
    EXPECT_EQ(talk->resendCount(), 16u);
    EXPECT_EQ(talk->resendBytes(), 16u * 2011u);

    // The ones kept are the newest: a resume at the oldest of them finds it
    // and the fifteen after it go again.  300 seconds old is not too old;
    // a second later the first thirty leave the store at the next flush.
    const std::uint32_t session = talk->sessionId();
    clock.seconds += 300;
    source.add("fresh");
    peer->answerNextHello(2, session, 14);
    talk->enable();
    ASSERT_TRUE(peer->waitForPackets(30 + 15 + 1));
    talk->disable();
    EXPECT_EQ(peer->sequences()[30], 15);
    EXPECT_EQ(peer->sequences().back(), 30);
    EXPECT_EQ(talk->resendCount(), 17u);

    clock.seconds += 1;
    peer->answerNextHello(2, session, 14);
    talk->enable();
    ASSERT_TRUE(peer->waitForPackets(30 + 16 + 16));
    talk->disable();
    EXPECT_EQ(peer->packets().back().body, "fresh");
    EXPECT_EQ(talk->resendCount(), 1u) << "only the fresh one is younger than 301 s";
    EXPECT_EQ(talk->resendBytes(), 11u + 5u);
}

// Until the server's reply, packets of the services are dropped; after it,
// each goes to its service's handler, sequenced or not, and services
// without a handler drop theirs.
TEST_F(TalkConnectionTest, PacketsBeforeTheReplyAndWithoutAHandlerAreDropped) {
    build(0);
    NumberHandler handler(1);
    StopOnExit stopFirst{*talk};
    talk->setServiceHandler(&handler, 1);
    peer->setAnswering(false);
    run();
    ASSERT_TRUE(peer->waitForHellos(1));
    ASSERT_TRUE(peer->sendPacket(packetOf(1, 2, number(1))));
    ASSERT_TRUE(peer->sendControl(0, 40));
    ASSERT_TRUE(journal.waitFor("started"));
    ASSERT_TRUE(peer->sendPacket(packetOf(3, 1, number(3), 1)));
    ASSERT_TRUE(peer->sendPacket(packetOf(9, 1, number(9), 2)));
    ASSERT_TRUE(peer->sendPacket(packetOf(1, 2, number(4) + "tail", 3)));
    ASSERT_TRUE(peer->sendPacket(packetOf(1, 5, number(5))));
    ASSERT_TRUE(handler.waitFor(2));
    // Control packets of another version or type change nothing.
    ASSERT_TRUE(peer->sendControl(0, 41, -1, 2));
    ASSERT_TRUE(peer->sendPacket(packetOf(0, 7, "")));
    ASSERT_TRUE(peer->sendPacket(packetOf(1, 2, number(6))));
    ASSERT_TRUE(handler.waitFor(3));
    talk->disable();
    EXPECT_EQ(handler.seen(), (std::vector<std::string>{"2:4/8", "5:5/4", "2:6/4"}));
    EXPECT_EQ(talk->sessionId(), 40u);
    EXPECT_EQ(peer->hellos().size(), 1u);
}

// A body its handler cannot parse loses only that packet; a handler that
// fails otherwise ends the connection's thread.
TEST_F(TalkConnectionTest, AnUnparsablePacketIsDroppedAndAFailingHandlerEndsTheThread) {
    build(0);
    NumberHandler handler(4);
    StopOnExit stopFirst{*talk};
    talk->setServiceHandler(&handler, 4);
    run();
    ASSERT_TRUE(journal.waitFor("started"));
    ASSERT_TRUE(peer->sendPacket(packetOf(4, 1, "\x01\x02"s, 1)));
    ASSERT_TRUE(peer->sendPacket(packetOf(4, 1, number(2), 2, 9)));
    ASSERT_TRUE(peer->sendPacket(packetOf(4, 1, number(3), 3)));
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(handler.seen(), (std::vector<std::string>{"1:3/4"}));

    ASSERT_TRUE(peer->sendPacket(packetOf(4, 1, number(0xDEAD), 4)));
    ASSERT_TRUE(talk->waitFor(10000)) << "the thread ends";
    EXPECT_EQ(peer->hellos().size(), 1u);
    // A new listener of the enabled connection starts it again.
    Journal second;
    StopOnExit stopSecond{*talk};
    talk->removeStatusListener(&journal);
    talk->addStatusListener(&second);
    ASSERT_TRUE(peer->waitForHellos(2));
    EXPECT_EQ(peer->hellos()[1].mode, 2) << "sequence 3 came before the failure";
    talk->removeStatusListener(&second);
}

// The thread runs while the connection is enabled and has a listener.
TEST_F(TalkConnectionTest, TheThreadRunsWhileEnabledWithAListener) {
    build(0);
    talk->addStatusListener(&journal);
    EXPECT_TRUE(talk->waitFor(0)) << "not enabled";
    talk->enable();
    ASSERT_TRUE(peer->waitForHellos(1));
    ASSERT_TRUE(journal.waitFor("started"));
    talk->removeStatusListener(&journal);
    ASSERT_TRUE(talk->waitFor(10000)) << "the last listener gone";
    talk->disable();
    talk->addStatusListener(&journal);
    talk->addStatusListener(&journal);
    EXPECT_TRUE(talk->waitFor(0)) << "disabled";
    talk->enable();
    ASSERT_TRUE(peer->waitForHellos(2));
    ASSERT_TRUE(journal.waitFor("reset", 2));
    talk->disable();
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"allowed", "reset", "started", "allowed", "reset"}))
        << "a listener added twice hears each notice once";
}

// A listener that leaves while it is told: the others still hear the
// notice, and it hears nothing more.
TEST_F(TalkConnectionTest, AListenerMayLeaveWhileItIsTold) {
    build(0);
    class Leaving final : public TalkStatusListener {
    public:
        explicit Leaving(TalkConnection& talk) : talk_(talk) {}
        void onSessionReset() override { ++calls; }
        void onSessionStarted() override { ++calls; }
        void onStatus(bool, const os::String&) override {
            ++calls;
            talk_.removeStatusListener(this);
        }
        std::atomic<int> calls{0};

    private:
        TalkConnection& talk_;
    };
    Leaving leaving(*talk);
    StopOnExit stopFirst{*talk};
    talk->addStatusListener(&leaving);
    talk->addStatusListener(&journal);
    talk->enable();
    ASSERT_TRUE(journal.waitFor("started"));
    talk->disable();
    EXPECT_EQ(leaving.calls.load(), 1);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"allowed", "reset", "started"}));
}

// Internet use refused: the listeners hear it with its reason, attempts go
// on every second, and the setting's change breaks a live exchange.
TEST_F(TalkConnectionTest, ARefusedPermissionIsReportedAndRetried) {
    build(0);
    pair.refuse(1);
    run();
    ASSERT_TRUE(journal.waitFor("forbidden: Connection forbidden by settings."));
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (clock.waitsOf(TalkConnection::kConnectRetryMs).size() < 3 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_GE(clock.waitsOf(TalkConnection::kConnectRetryMs).size(), 3u) << "a second between attempts";
    os::String text;
    EXPECT_EQ(talk->status(text), TalkConnection::kStatusForbidden);
    EXPECT_EQ(text, os::String(u"Connection forbidden by settings."));
    EXPECT_TRUE(peer->hellos().empty());

    pair.refuse(0);
    ASSERT_TRUE(peer->waitForHellos(1));
    ASSERT_TRUE(journal.waitFor("started"));
    EXPECT_EQ(talk->status(text), TalkConnection::kStatusAllowed);
    EXPECT_TRUE(text.isEmpty());

    // The setting's listener runs on the application thread.
    pair.refuse(2);
    settings::Settings::instance().InetPermission.set(2);
    application.deliver();
    ASSERT_TRUE(journal.waitFor("forbidden: GPRS connection forbidden by settings."));
    talk->disable();
    EXPECT_EQ(journal.lines().front(), "forbidden: Connection forbidden by settings.");
}

struct GoodbyeCase {
    const char* what;
    bool running;
    std::int32_t refusal;
    bool done;
    std::size_t finals;
};

// stopGracefully: the final packets go out when the connection is up, are
// queued (and the wait ends at once) when connecting fails for a reason
// other than the permission, and without a thread or a permission nothing
// is sent and the whole wait passes.
TEST_F(TalkConnectionTest, AGracefulStopSendsTheFinalPacketsWhenItCan) {
    const GoodbyeCase cases[] = {
        {"connected", true, 0, true, 2},
        {"connecting fails", true, 4, true, 0},
        {"internet use forbidden", true, 1, false, 0},
        {"no thread", false, 0, false, 0},
    };
    for (const GoodbyeCase& c : cases) {
        SCOPED_TRACE(c.what);
        net::testing::MemoryConnectionPair duplex;
        FakeTalkClock ticks;
        TestTalk connection(duplex.first(), 0, &ticks);
        ticks.busy = [&connection] { return !connection.waitFor(0); };
        TalkPeer server(duplex.second());
        QueueSource first, second, silent;
        first.setFinal("bye 1");
        second.setFinal("bye 5");
        connection.setServiceListener(&first, 1);
        connection.setServiceListener(&second, 5);
        connection.setServiceListener(&silent, 3);
        Journal heard;
        StopOnExit stopFirst{connection};
        duplex.refuse(c.refusal);
        if (c.running) {
            connection.addStatusListener(&heard);
            connection.enable();
            ASSERT_TRUE(heard.waitFor(c.refusal >= 1 && c.refusal <= 3
                                          ? "forbidden: Connection forbidden by settings."
                                          : "allowed"));
            if (c.refusal == 0) {
                ASSERT_TRUE(heard.waitFor("started"));
            }
        }
        connection.stopGracefully();
        const std::vector<FakeTalkClock::Wait> waits = ticks.waitsOf(TalkConnection::kGoodbyeWaitMs);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].result, c.done);
        if (c.finals > 0) {
            ASSERT_TRUE(server.waitForPackets(c.finals));
        }
        ASSERT_TRUE(connection.waitFor(10000));
        std::vector<std::string> bodies;
        for (const TalkPeerPacket& packet : server.packets()) bodies.push_back(packet.body);
        EXPECT_EQ(bodies.size(), c.finals);
        if (c.finals == 2) {
            EXPECT_EQ(bodies, (std::vector<std::string>{"bye 1", "bye 5"}));
            EXPECT_EQ(server.packets()[1].service, 5);
            EXPECT_EQ(server.packets()[1].type, 9);
        }
        connection.removeStatusListener(&heard);
    }
}

// A source's packet that cannot be encoded is dropped, and its next one
// goes out with the next sequence number.
TEST_F(TalkConnectionTest, APacketThatCannotBeEncodedIsSkipped) {
    build(0);
    QueueSource source;
    StopOnExit stopFirst{*talk};
    talk->setServiceListener(&source, 6);
    run();
    ASSERT_TRUE(journal.waitFor("started"));
    source.add("one");
    source.add("bad");
    source.add("two");
    talk->wake();
    ASSERT_TRUE(peer->waitForPackets(2));
    talk->disable();
    EXPECT_EQ(peer->packets()[1].body, "two");
    EXPECT_EQ(peer->sequences(), (std::vector<std::int16_t>{0, 1}));
}

}  // namespace
}  // namespace services
