// The jams client against the test peer's service 1 over a real talk
// connection (a memory connection), on a manual tick clock with timers
// driven by it and a UTC clock of the test's own.
#include "services/traffic/TrafficJamsService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/modules/ModuleSet.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/Vehicles.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "map/sections/MapJamsReader.h"
#include "net/testing/MemoryConnection.h"
#include "routing/graph/RoutingJamReceiver.h"
#include "routing/multimap/routes/TrafficJamSource.h"
#include "services/testing/JamsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamStore.h"
#include "services/traffic/SessionStore.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services::traffic {
namespace {

namespace t = services::testing;
using Bytes = std::vector<std::uint8_t>;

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
};

// The map's jam data as the routing reader would write it: the payload's
// first byte becomes the tag, the bytes the item list of directed element
// 7.  A payload beginning with 'X' is rejected.
class FakeSectionReader final : public map::JamsPacketReader {
public:
    void invoke(map::JamsPacketSource& source, map::RoutingJamsOutput& output) override {
        Bytes bytes(64);
        const std::uint32_t n = source.packetData()->read(bytes.data(), 64);
        bytes.resize(n);
        if (!bytes.empty() && bytes[0] == 'X')
            throw routing::RoutingJamsFormatException(u"Routing jams packet is invalid");
        routing::RoutingJamReceiver* receiver = output.routingJamReceiver();
        receiver->setHeaderByte(bytes.empty() ? 0 : bytes[0]);
        receiver->clearElementMap();
        const std::uint32_t handle =
            receiver->addList(std::vector<std::uint32_t>(bytes.begin(), bytes.end()));
        receiver->setElementList(7, handle);
    }
};

class Sharing final : public PositionSharingUsers {
public:
    void addUser(std::int32_t a, std::int32_t b) override {
        calls.push_back("add " + std::to_string(a) + std::to_string(b));
    }
    void releaseUser(std::int32_t a, std::int32_t b) override {
        calls.push_back("release " + std::to_string(a) + std::to_string(b));
    }
    std::vector<std::string> calls;
};

// Maps 0 and 2 of three carry jams: layers 0 and 1 of the entry list; map
// 2 has a jam section.
class Host final : public JamsClientHost {
public:
    std::uint32_t mapStamp() override { return stamp.load(); }
    bool hasMap() override { return true; }
    std::vector<std::optional<JamMapDescription>> mapList() override {
        std::vector<std::optional<JamMapDescription>> maps(3);
        for (std::uint32_t n : {0u, 2u}) {
            maps[n].emplace();
            maps[n]->mapCode = static_cast<std::uint16_t>(100 + n);
            maps[n]->stamp = 900 + n;
            maps[n]->bounds = os::Rect(0, 0, 100000, 100000);
            maps[n]->flag = 1;
        }
        return maps;
    }
    std::unique_ptr<map::JamsPacketReader> createJamReader(std::uint32_t mapNumber,
                                                           const os::Path&) override {
        if (mapNumber != 2) return nullptr;
        return std::make_unique<FakeSectionReader>();
    }
    bool gpsOn() override { return gps; }
    bool lastKnownPosition(os::Point& out) override {
        out = last;
        return true;
    }
    os::Point mapAnchorPosition() override { return os::Point{-5, 6}; }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        std::lock_guard<std::mutex> guard(lock);
        posts.emplace_back(id, parameter);
    }
    bool mapWindowShown() override { return true; }
    PositionSharingUsers* positionSharing() override { return &sharing; }

    bool posted(std::int32_t id, std::intptr_t parameter) {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& p : posts)
            if (p.first == id && p.second == parameter) return true;
        return false;
    }
    void forgetPosts() {
        std::lock_guard<std::mutex> guard(lock);
        posts.clear();
    }

    std::atomic<std::uint32_t> stamp{4242};
    std::atomic<bool> gps{true};
    os::Point last{1000, -2000};
    Sharing sharing;
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::intptr_t>> posts;
};

// Polls (real time, bounded) until done.
bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

t::JamsPeerAnswer levelsAnswer(std::vector<t::JamsScenarioLevel> levels) {
    t::JamsPeerAnswer a;
    a.code = 0;
    a.score = 4;
    a.radius = 5000;
    a.levels = std::move(levels);
    return a;
}

class TrafficJamsServiceTest : public ::testing::Test {
protected:
    TrafficJamsServiceTest() {
        app::testing::freshSettings();
        os::setTickSource(&ticks_);
        SessionStore::resetFolderCounter();
        JamUpdateThread::setFirstRun(false);
    }
    ~TrafficJamsServiceTest() override {
        client_.reset();
        disconnect();
        os::setTickSource(nullptr);
        JamUpdateThread::setFirstRun(true);
        app::testing::dropSettings();
    }

    void connect() {
        pair_ = std::make_unique<net::testing::MemoryConnectionPair>();
        talk_ = std::make_unique<TestTalk>(pair_->first(), 0);
        peer_ = std::make_unique<t::TalkPeer>(pair_->second());
        jams_ = std::make_unique<t::JamsPeer>(*peer_);
        jams_->setAnswer(standing_);
    }
    void disconnect() {
        if (client_) client_->stop();
        jams_.reset();
        talk_.reset();
        peer_.reset();
        pair_.reset();
    }
    void make() {
        client_ =
            std::make_unique<TrafficJamsService>(cache_, *talk_, timers_, settings::Settings::instance(),
                                                 host_, [this] { return utc_.load(); });
    }
    // Started with the connection enabled afterwards, so that the server's
    // first "ready" finds the request armed.
    void startConnected() {
        if (!talk_) connect();
        if (!client_) make();
        client_->start();
        talk_->enable();
    }
    // Waits until the newest request was answered and applied (status 2
    // with a session).
    bool waitForUpdate(std::size_t requests) {
        return jams_->waitForRequests(requests) && eventually([&] {
                   return client_->status().state() == JamStatus::kIdle && client_->session().isStarted();
               });
    }
    // The first exchange of a session: the peer asks for the list of maps
    // (code 7), and the request of the next tick brings the levels.
    bool firstUpdate(std::size_t before = 0) {
        if (!jams_->waitForRequests(before + 1)) return false;
        if (!eventually([&] { return client_->status().state() == JamStatus::kWaitingToSend; })) return false;
        timers_.advance(1000);
        return waitForUpdate(before + 2);
    }
    std::int32_t level(std::uint32_t map, std::uint32_t element) {
        std::unique_ptr<app::TrafficSource> s = client_->createMapSource(static_cast<std::int32_t>(map), 1);
        std::int32_t a = 0, b = 0;
        return s ? s->jamLevel(element, a, b) : -1;
    }
    std::string info() {
        os::String text;
        client_->infoText(text);
        return os::toUtf8String(text);
    }
    std::string statusLine() {
        os::String text;
        client_->statusText(text);
        return os::toUtf8String(text);
    }

    os::testing::FakeApplication application_;
    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_{1000};
    app::testing::ClockTimers timers_{ticks_};
    std::atomic<std::uint32_t> utc_{1700000000};
    os::Path cache_ = os::Path(u"\\cache");
    Host host_;
    t::JamsPeerAnswer standing_ = levelsAnswer({{1, 40, 16}, {1, 41, 0}, {0, 3, 25}});
    std::unique_ptr<net::testing::MemoryConnectionPair> pair_;
    std::unique_ptr<TestTalk> talk_;
    std::unique_ptr<t::TalkPeer> peer_;
    std::unique_ptr<t::JamsPeer> jams_;
    std::unique_ptr<TrafficJamsService> client_;
};

TEST_F(TrafficJamsServiceTest, AFirstUpdateListsTheMapsThenBringsTheLevelsIn) {
    standing_.records = {{1, {'A', 5, 6}}};
    startConnected();
    ASSERT_TRUE(firstUpdate());

    // The first request was answered with code 7; the entry list followed,
    // then a second request with the next id.
    const std::vector<t::JamRequestPacket> requests = jams_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestId, 1u);
    EXPECT_EQ(requests[1].requestId, 2u);
    EXPECT_EQ(requests[0].fullData, 1);
    // UseJams off, class 2, unpaved roads and ferries avoided by default.
    EXPECT_EQ(requests[0].profile, 2u + 128u);
    EXPECT_EQ(requests[0].x, 1000);
    EXPECT_EQ(requests[0].y, -2000);
    const std::vector<t::JamEntryListPacket> lists = jams_->entryLists();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].entries.size(), 2u);
    EXPECT_EQ(lists[0].entries[0].mapCode, 100);
    EXPECT_EQ(lists[0].entries[1].mapCode, 102);
    EXPECT_EQ(lists[0].entries[1].stamp, 902u);

    // Levels of layer 1 land in map 2, of layer 0 in map 0.
    EXPECT_EQ(level(2, 40), 1);
    EXPECT_EQ(level(2, 41), 4);
    EXPECT_EQ(level(0, 3), 2);
    EXPECT_EQ(level(2, 3), 5);
    EXPECT_TRUE(client_->hasData(app::TrafficKind::kOnlineJams));
    EXPECT_FALSE(client_->hasData(app::TrafficKind::kTmc));
    // The record went through map 2's reader into the weights.
    std::unique_ptr<app::TrafficSource> map2 = client_->createMapSource(2, 0);
    std::vector<std::uint32_t> values;
    EXPECT_EQ(map2->jamAccessor()->getValues(7, values), 3u);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{'A', 5, 6}));
    EXPECT_EQ(map2->jamAccessor()->tagByte(), 'A');
    os::Rect area;
    EXPECT_TRUE(client_->bounds(area));
    EXPECT_TRUE(area.containsPoint(os::Point{1000, -2000}));

    EXPECT_TRUE(eventually([&] { return host_.posted(9, 3); }));
    EXPECT_EQ(client_->statusLevel(), app::TrafficSource::kUpToDate);
    EXPECT_EQ(statusLine(), "\nTraffic jams information is up to date.");
    EXPECT_EQ(info(), "\nTraffic jams 4 points\nLast updated 0 min. ago");
    EXPECT_EQ(client_->trafficScore(), 4);
    ASSERT_TRUE(jams_->waitForAcknowledgements(1));
    EXPECT_EQ(jams_->acknowledgements()[0].requestId, 2u);
    EXPECT_EQ(jams_->acknowledgements()[0].endCode, 0);
    EXPECT_EQ(host_.sharing.calls, (std::vector<std::string>{"add 10"}));

    // Ten minutes on the age is out of date by the level; the text says so.
    ticks_.set(ticks_.ticks() + 11 * 60 * 1000);
    EXPECT_EQ(client_->statusLevel(), app::TrafficSource::kOutOfDate);
    EXPECT_EQ(info(), "\nTraffic jams 4 points\nLast updated 11 min. ago");

    client_->stop();
    EXPECT_EQ(client_->status().state(), JamStatus::kStopped);
    EXPECT_EQ(client_->createMapSource(2, 0), nullptr);
    EXPECT_FALSE(client_->hasData(app::TrafficKind::kAll));
    EXPECT_EQ(host_.sharing.calls, (std::vector<std::string>{"add 10", "release 10"}));

    // Switched on again, long after the server last said it was ready, the
    // client asks at once (the new session's list exchange follows).
    client_->start();
    ASSERT_TRUE(firstUpdate(2));
    EXPECT_EQ(level(2, 40), 1);
}

TEST_F(TrafficJamsServiceTest, TheLevelsPathNeedsNoRecordsAndReachesRouting) {
    startConnected();
    ASSERT_TRUE(firstUpdate());
    EXPECT_EQ(level(2, 40), 1);
    // A request without records reports no applied records: parameter 1.
    EXPECT_TRUE(eventually([&] { return host_.posted(9, 1); }));
    EXPECT_FALSE(host_.posted(9, 3));

    // Routing reads the levels through the combined source of its kinds.
    app::CombinedTrafficSource combined({client_.get()}, false);
    routing::multimap::TrafficJamSource routingView(combined);
    std::unique_ptr<app::JamSource> map2 = routingView.forMap(2, app::TrafficSource::kForWeights, 50.0f);
    ASSERT_NE(map2, nullptr);
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(map2->status(41, a, b), 4);  // closed
    EXPECT_EQ(map2->status(40, a, b), 1);
    EXPECT_EQ(a, 128);
    EXPECT_EQ(b, 64);
    EXPECT_EQ(map2->status(42, a, b), 5);
    // Map 1 lists no jams: no source for it.
    EXPECT_EQ(routingView.forMap(1, app::TrafficSource::kForWeights, 50.0f), nullptr);
}

TEST_F(TrafficJamsServiceTest, AStoredUpdateIsTakenUpAgainOrDiscarded) {
    struct Case {
        const char* what;
        std::uint32_t minutesLater;
        std::uint32_t stamp;
        bool kept;
    };
    const Case cases[] = {
        {"5 minutes later", 5, 4242, true},
        {"a session saved 50 minutes ago", 50, 4242, false},
        {"another atlas, 5 minutes later", 5, 4343, false},
    };
    const std::uint32_t base = utc_.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A completed update, stored.
        utc_ = base;
        host_.stamp = 4242;
        jams_.reset();
        standing_.answer = true;
        connect();
        make();
        client_->start();
        talk_->enable();
        ASSERT_TRUE(firstUpdate());
        ASSERT_EQ(level(2, 40), 1);
        disconnect();
        client_.reset();
        ASSERT_TRUE(root_.existsOnHost("cache/jam.session"));

        // The restart; nobody answers, so what is there comes from the files.
        utc_ = base + c.minutesLater * 60;
        host_.stamp = c.stamp;
        standing_.answer = false;
        connect();
        make();
        client_->start();
        EXPECT_EQ(level(2, 40), c.kept ? 1 : 5);
        EXPECT_EQ(client_->session().sessionId() != 0, c.kept);
        EXPECT_EQ(root_.existsOnHost("cache/jam.session"), c.kept);
        talk_->enable();
        ASSERT_TRUE(jams_->waitForRequests(1));
        if (!c.kept) {
            EXPECT_EQ(jams_->requests()[0].fullData, 1);
        }
        disconnect();
        client_.reset();
    }
}

TEST_F(TrafficJamsServiceTest, AnOutstandingAnswerIsGivenUpAfterThreeMinutesThenAskedAgain) {
    standing_.answer = false;
    startConnected();
    // The peer asked for the list of maps; after it, the second request
    // waits for the next tick.
    ASSERT_TRUE(jams_->waitForRequests(1));
    ASSERT_TRUE(eventually([&] { return client_->status().state() == JamStatus::kWaitingToSend; }));
    timers_.advance(1000);
    ASSERT_TRUE(jams_->waitForRequests(2));
    ASSERT_EQ(client_->status().state(), JamStatus::kRequested);

    client_->requestUpdate(true);
    EXPECT_EQ(client_->requestChannel()->requestId(), 2u);
    timers_.advance(180000);
    EXPECT_EQ(client_->status().state(), JamStatus::kRequested);
    timers_.advance(1000);
    EXPECT_EQ(client_->status().state(), JamStatus::kIdle);
    EXPECT_EQ(statusLine(), "\nTraffic jams information is invalid.");
    timers_.advance(60000);
    EXPECT_EQ(client_->status().state(), JamStatus::kIdle);
    timers_.advance(1000);
    EXPECT_EQ(client_->status().state(), JamStatus::kRequested);
    ASSERT_TRUE(jams_->waitForRequests(3));
    EXPECT_EQ(jams_->requests()[2].requestId, 3u);
}

TEST_F(TrafficJamsServiceTest, ResultCodesWithoutData) {
    startConnected();
    ASSERT_TRUE(firstUpdate());

    struct Case {
        std::uint8_t code;
        std::string info;
        std::int32_t state;
    };
    // After a completed update: 5 keeps the data and restarts the age.
    ticks_.set(ticks_.ticks() + 20 * 60 * 1000);
    const Case cases[] = {
        {5, "\nTraffic jams 3 points\nLast updated 0 min. ago", JamStatus::kIdle},
        {42, "\nServer returns error code 42\nLast updated 0 min. ago", JamStatus::kIdle},
    };
    std::size_t requests = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        t::JamsPeerAnswer a;
        a.code = c.code;
        a.score = 3;
        jams_->queueAnswer(a);
        client_->requestUpdate(false);
        ASSERT_TRUE(jams_->waitForRequests(++requests));
        ASSERT_TRUE(eventually([&] { return client_->status().state() == c.state; }));
        EXPECT_EQ(info(), c.info);
        EXPECT_EQ(level(2, 40), 1);
    }
    EXPECT_EQ(statusLine(), "\nTraffic jams information is up to date.");

    // With no update completed since the session was reset, 5 gives no
    // age line.
    client_->session().setSessionId(0);
    t::JamsPeerAnswer a;
    a.code = 5;
    jams_->queueAnswer(a);
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(++requests));
    ASSERT_TRUE(eventually([&] { return client_->status().state() == JamStatus::kIdle; }));
    EXPECT_EQ(info(), "");
}

TEST_F(TrafficJamsServiceTest, ABadRecordLengthResetsTheSessionAndTheStores) {
    startConnected();
    ASSERT_TRUE(firstUpdate());
    ASSERT_EQ(level(2, 40), 1);

    t::JamsPeerAnswer bad = levelsAnswer({{1, 50, 20}});
    // The second record claims 1000 bytes while 20 remain.
    Bytes records{1, 2, 0, 0, 'B', 'B', 1, 0xE8, 0x03, 0};
    records.resize(records.size() + 16, 0);
    bad.rawRecords = records;
    jams_->queueAnswer(bad);
    host_.forgetPosts();
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(3));
    // Told once the update thread is through.
    ASSERT_TRUE(eventually([&] { return host_.posted(9, 1); }));
    EXPECT_EQ(client_->status().state(), JamStatus::kIdle);
    EXPECT_EQ(client_->session().sessionId(), 0u);
    EXPECT_FALSE(client_->session().isStarted());
    EXPECT_EQ(level(2, 40), 5);
    EXPECT_EQ(level(2, 50), 5);
    EXPECT_FALSE(client_->hasData(app::TrafficKind::kAll));
    EXPECT_EQ(info(), "\nTraffic jams 4 points");
}

TEST_F(TrafficJamsServiceTest, ARejectedMapPacketKeepsTheCurrentData) {
    startConnected();
    ASSERT_TRUE(firstUpdate());
    t::JamsPeerAnswer rejected = levelsAnswer({{1, 50, 20}});
    rejected.records = {{1, {'X'}}};
    jams_->queueAnswer(rejected);
    host_.forgetPosts();
    client_->requestUpdate(false);
    ASSERT_TRUE(eventually([&] { return host_.posted(9, 1); }));
    EXPECT_EQ(client_->status().state(), JamStatus::kIdle);
    // Discarded: the old levels stay, the session counts as updated.
    EXPECT_EQ(level(2, 40), 1);
    EXPECT_EQ(level(2, 50), 5);
    EXPECT_NE(client_->session().sessionId(), 0u);
}

TEST_F(TrafficJamsServiceTest, ABrokenTransferLeavesTheLastGoodJams) {
    startConnected();
    ASSERT_TRUE(firstUpdate());

    // Out of sequence: the acknowledgement says so, nothing is applied.
    t::JamsPeerAnswer silent;
    silent.answer = false;
    jams_->queueAnswer(silent);
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(3));
    const std::uint32_t id = jams_->requests()[2].requestId;
    t::TalkPeerPacket result;
    result.service = 1;
    result.type = 1;
    result.version = 2;
    const Bytes resultBody = t::jamResultBody(2, id, 0, 1, 1000);
    result.body.assign(resultBody.begin(), resultBody.end());
    ASSERT_TRUE(peer_->sendPacket(result));
    t::TalkPeerPacket bits = result;
    bits.type = 2;
    bits.version = 1;
    const Bytes bitsBody = t::jamBitsBody(id, 5, true, t::JamsPeer::scenarioBits(2, {{1, 40, 0}}));
    bits.body.assign(bitsBody.begin(), bitsBody.end());
    ASSERT_TRUE(peer_->sendPacket(bits));
    ASSERT_TRUE(jams_->waitForAcknowledgements(2));
    EXPECT_EQ(jams_->acknowledgements()[1].endCode, 1);
    EXPECT_EQ(level(2, 40), 1);

    // The peer stops in the middle of the next one: three minutes later the
    // answer is given up and the levels are still the good ones.
    t::JamsPeerAnswer broken = levelsAnswer({{1, 40, 0}});
    broken.breakOff = true;
    jams_->queueAnswer(broken);
    timers_.advance(181000);  // the out-of-sequence request is given up
    ASSERT_EQ(client_->status().state(), JamStatus::kIdle);
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(4));
    timers_.advance(181000);
    EXPECT_EQ(client_->status().state(), JamStatus::kIdle);
    EXPECT_EQ(level(2, 40), 1);
    // The next good answer still builds on the last good set.
    jams_->queueAnswer(levelsAnswer({{1, 60, 16}}));
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(5));
    ASSERT_TRUE(jams_->waitForAcknowledgements(3));
    ASSERT_TRUE(eventually([&] { return level(2, 60) == 1; }));
    EXPECT_EQ(level(2, 40), 1);

    // An answer that takes a level away clears that jam alone.
    ASSERT_TRUE(eventually([&] { return client_->status().state() == JamStatus::kIdle; }));
    jams_->queueAnswer(levelsAnswer({{1, 40, t::JamsScenarioLevel::kRemove}}));
    client_->requestUpdate(false);
    ASSERT_TRUE(jams_->waitForRequests(6));
    ASSERT_TRUE(eventually([&] { return level(2, 40) == 5; }));
    EXPECT_EQ(level(2, 60), 1);
    EXPECT_EQ(level(2, 41), 4);
}

TEST_F(TrafficJamsServiceTest, OnlyARoutingClassChangeOrAnAvoidSwitchStartsAgain) {
    settings::Settings& s = settings::Settings::instance();
    startConnected();
    ASSERT_TRUE(firstUpdate());
    const std::size_t before = jams_->requests().size();
    host_.forgetPosts();

    // Vehicles 2 and 3 are both of routing class 2 (cars and taxis).
    ASSERT_EQ(app::routingClassOfVehicle(2), app::routingClassOfVehicle(3));
    s.RoutingVehicle.set(3);
    application_.deliver();
    EXPECT_FALSE(host_.posted(9, 1));
    EXPECT_EQ(level(2, 40), 1);

    t::JamsPeerAnswer none;
    none.answer = false;
    jams_->queueAnswer(none);
    s.RoutingAvoidHighways.set(true);
    application_.deliver();
    EXPECT_TRUE(host_.posted(9, 1));
    EXPECT_EQ(level(2, 40), 5);
    ASSERT_TRUE(jams_->waitForRequests(before + 1));
    // Class 2 avoiding highways: bit 6; unpaved roads: bit 7.
    EXPECT_EQ(jams_->requests()[before].profile, 2u + 64u + 128u);

    // Route options that do not fit the profile the jams were asked for.
    app::RouteOptions options;
    options.vehicleClass = 2;
    options.avoidHighways = true;
    options.avoidUnpavedRoads = true;
    options.avoidFerries = true;
    EXPECT_TRUE(client_->matchesRouteOptions(options));
    options.avoidHighways = false;
    EXPECT_FALSE(client_->matchesRouteOptions(options));
    options.vehicleClass = 1;
    EXPECT_FALSE(client_->matchesRouteOptions(options));
}

TEST_F(TrafficJamsServiceTest, WithoutNetworkARequestOnlyExplains) {
    connect();
    make();
    client_->start();
    client_->onStatus(false, os::String(u"Internet use is forbidden"));
    EXPECT_EQ(client_->status().state(), JamStatus::kFailed);
    client_->requestUpdate(true);
    EXPECT_TRUE(host_.posted(23, 1));
    EXPECT_EQ(info(), "\nInternet use is forbidden");
    client_->onStatus(true, os::String());
    EXPECT_EQ(client_->status().state(), JamStatus::kWaitingToSend);
    // While waiting, every tick asks.
    timers_.advance(1000);
    EXPECT_EQ(client_->status().state(), JamStatus::kRequested);
    EXPECT_EQ(info(), "");
}

TEST_F(TrafficJamsServiceTest, TheRequestCarriesTheAnchorPointWhileGpsIsOff) {
    host_.gps = false;
    startConnected();
    ASSERT_TRUE(jams_->waitForRequests(1));
    EXPECT_EQ(jams_->requests()[0].x, -5);
    EXPECT_EQ(jams_->requests()[0].y, 6);
}

// The first application of the process waits for the map window, then ten
// seconds.
class Owner final : public JamUpdateThread::Owner {
public:
    bool applyPendingData() override {
        ++applied;
        return true;
    }
    bool mapWindowShown() override { return polls.fetch_add(1) >= 2; }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        std::lock_guard<std::mutex> guard(lock);
        posts.emplace_back(id, parameter);
    }
    std::atomic<int> applied{0};
    std::atomic<int> polls{0};
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::intptr_t>> posts;
};

TEST(JamUpdateThreadTest, TheFirstApplicationWaitsForTheMapWindowOnce) {
    JamUpdateThread::setFirstRun(true);
    Owner owner;
    std::mutex lock;
    std::vector<std::uint32_t> waits;
    JamUpdateThread thread(owner, [&](std::uint32_t ms) {
        std::lock_guard<std::mutex> guard(lock);
        waits.push_back(ms);
        return false;
    });
    thread.setExpected(1);
    thread.notify(1);
    ASSERT_TRUE(eventually([&] { return owner.applied.load() == 1; }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(waits, (std::vector<std::uint32_t>{5000, 5000, 10000}));
    }
    // A stale answer is dropped; the next one goes at once.
    thread.setExpected(3);
    thread.notify(2);
    thread.notify(3);
    ASSERT_TRUE(eventually([&] { return owner.applied.load() == 2; }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(waits.size(), 3u);
    }
    EXPECT_FALSE(JamUpdateThread::firstRun());
    std::lock_guard<std::mutex> guard(owner.lock);
    EXPECT_EQ(owner.posts, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{9, 3}, {9, 3}}));
}

TEST(JamUpdateThreadTest, AStopDuringTheFirstWaitLeavesItToTheNextThread) {
    JamUpdateThread::setFirstRun(true);
    Owner owner;
    owner.polls = -100;  // the window never shows
    JamUpdateThread thread(owner, [](std::uint32_t) { return true; });
    thread.setExpected(1);
    thread.notify(1);
    thread.stop();
    EXPECT_EQ(owner.applied.load(), 0);
    EXPECT_TRUE(JamUpdateThread::firstRun());
    JamUpdateThread::setFirstRun(false);
}

}  // namespace
}  // namespace services::traffic
