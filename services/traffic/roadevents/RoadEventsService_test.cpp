// The road events service over a real talk connection against the test
// peer's service 4, on a clock and timers that move only when told.
#include "services/traffic/roadevents/RoadEventsService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "app/testing/QuietTraffic.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/testing/MemoryConnection.h"
#include "services/testing/RoadEventsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/SessionInfo.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/roadevents/RoadEventsStore.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services::traffic {
namespace {

using services::testing::RoadEventsPeer;
using services::testing::TalkPeer;

// The connection's polls end soon, so that no test waits out a second.
class QuickClock final : public TalkClock {
public:
    bool wait(os::Event& event, std::uint32_t milliseconds) override {
        return event.wait(std::min<std::uint32_t>(milliseconds, 10));
    }
};

class TestTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    // Stops here and not only in the base destructor, where virtual calls would no longer reach
    // the overrides of this class.
    ~TestTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override { TalkString::write8(writer, u"1.0"); }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"test"); }
    void wake() override {
        ++wakes;
        TalkConnection::wake();
    }
    // Atomic because wake() is called by the test's thread and, after a received list, by the
    // connection's thread.
    std::atomic<int> wakes{0};
};

// A source of traffic messages: one read-only item at each end of its
// message, for any region.
class TmcSource final : public app::testing::QuietTrafficSource {
public:
    void enumerateEvents(const os::Rect& region, app::TrafficEventSink& sink) override {
        // Kept so that a test can check that the query's rectangle is passed on unchanged.
        regions.push_back(region);
        app::StatusText item;
        item.kind = 7;
        item.readOnly = 1;
        item.text = os::String(u"closed");
        sink.add({5, 5}, item);
        sink.add({6, 6}, item);
    }
    std::vector<os::Rect> regions;
};

class FakeHost final : public RoadEventsHost {
public:
    // The negative y shows that a coordinate written as an unsigned 32-bit value comes back with
    // its sign.
    os::Point updatePosition() override { return {1000, -2000}; }
    void redrawMap() override { ++redraws; }
    app::TrafficSource* tmcSource() override { return tmc; }
    std::atomic<int> redraws{0};
    app::TrafficSource* tmc = nullptr;
};

class Collect final : public app::TrafficEventSink {
public:
    void add(const os::Point& position, const app::StatusText& description) override {
        // One line for each event, as in "0,0 2 camera" or, for a read-only item, "5,5 7 read-only
        // closed", so that a failed comparison prints readably.
        seen.push_back(std::to_string(position.x) + "," + std::to_string(position.y) + " " +
                       std::to_string(description.kind) + (description.readOnly != 0 ? " read-only " : " ") +
                       os::toUtf8String(description.text));
    }
    std::vector<std::string> seen;
};

// Positions are grid cells, as on the wire: 0x400000 is map coordinate 0 and one cell is 256 map
// units, so 0x400100 is 65536.
RoadEventsPeer::Event peerEvent(std::uint32_t gridX, std::uint32_t gridY, std::uint8_t type,
                                const char* text) {
    RoadEventsPeer::Event e;
    e.gridX = gridX;
    e.gridY = gridY;
    e.type = type;
    e.time = 1800000000;
    e.text = text;
    return e;
}

RoadEventAction confirmAt(os::Point at, std::int32_t what = RoadEventAction::kConfirm) {
    RoadEventAction a;
    a.position = at;
    a.action = what;
    return a;
}

class RoadEventsServiceTest : public ::testing::Test {
protected:
    RoadEventsServiceTest() {
        app::testing::freshSettings();
        SessionStore::resetFolderCounter();
        root_.makeFolder("cache");
        talk_.enable();
    }
    ~RoadEventsServiceTest() override {
        // The service goes first, since its destructor still uses the connection, the timers and
        // the settings that are taken down after it.
        service_.reset();
        talk_.disable();
        app::testing::dropSettings();
    }
    void make() {
        service_ = std::make_unique<RoadEventsService>(os::Path(os::String(u"\\cache")), talk_, timers_,
                                                       host_, settings::Settings::instance());
    }
    // Queries the whole coordinate range and sorts the lines as text, so that tests using it do
    // not depend on the order in which the store lists its events.
    std::vector<std::string> query() {
        Collect sink;
        service_->queryEvents(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), sink);
        std::sort(sink.seen.begin(), sink.seen.end());
        return sink.seen;
    }
    // Bounded: the list's acknowledgement comes after it is stored.
    void waitForAcknowledgements(std::size_t count) { ASSERT_TRUE(events_.waitForAcknowledgements(count)); }

    os::testing::FakeApplication application_;
    os::ManualTickSource ticks_{5000};
    os::ScopedTickSource tickScope_{ticks_};
    app::testing::ClockTimers timers_{ticks_};
    os::testing::TempDeviceRoot root_;
    net::testing::MemoryConnectionPair pair_;
    TalkPeer peer_{pair_.second()};
    RoadEventsPeer events_{peer_};
    QuickClock clock_;
    TestTalk talk_{pair_.first(), 0, &clock_};
    FakeHost host_;
    // Declared after everything it refers to, because members are destroyed in reverse order and
    // the service must not outlive them.
    std::unique_ptr<RoadEventsService> service_;
};

TEST_F(RoadEventsServiceTest, AsksAtStartAndEveryFiveMinutesAndStoresWhatComes) {
    make();
    RoadEventsPeer::List list;
    list.id = 40;
    list.added = {peerEvent(0x400000, 0x400000, 2, "camera"), peerEvent(0x400100, 0x400000, 1, "crash")};
    // Set before the start, because the first update request goes out at once and the peer must
    // already have its answer.
    events_.answerUpdatesWith(list);
    service_->start();
    ASSERT_TRUE(events_.waitForUpdates(1));
    waitForAcknowledgements(1);
    const RoadEventsPeer::UpdateRequest first = events_.updates()[0];
    // The store was empty when the sender was created, so the first request asks for the full
    // list.
    EXPECT_EQ(first.fullList, 1);
    EXPECT_EQ(first.x, 1000);
    EXPECT_EQ(first.y, -2000);
    EXPECT_EQ(events_.acknowledgements()[0].listId, 40u);
    EXPECT_EQ(events_.acknowledgements()[0].flag, 0);
    EXPECT_EQ(query(), (std::vector<std::string>{"0,0 2 camera", "65536,0 1 crash"}));
    // The id is the connection's, copied by onEventsReceived. Reading it here relies on the wait
    // above, as it is set before the acknowledgement is queued.
    EXPECT_EQ(service_->sessionInfo().sessionId(), 77u);
    EXPECT_TRUE(service_->sessionInfo().isStarted());

    // Nothing more until five minutes have passed; then a request that no
    // longer asks for the full list.
    events_.answerUpdatesWith(std::nullopt);
    // One millisecond short of the period, 299999 of 300000, the timer must not have fired; the
    // next single step makes it fire.
    timers_.advance(RoadEventsService::kUpdatePeriodMs - 1);
    EXPECT_EQ(events_.updates().size(), 1u);
    timers_.advance(1);
    ASSERT_TRUE(events_.waitForUpdates(2));
    EXPECT_EQ(events_.updates()[1].fullList, 0);
    // The acknowledgement sent between the two requests takes no number from the shared counter.
    EXPECT_EQ(events_.updates()[1].sequence, first.sequence + 1);

    service_->stop();
    EXPECT_TRUE(timers_.running.empty());
    // Neither this call nor the time that passes reaches the peer: there is no sender and the
    // timer has been killed.
    service_->requestUpdate();
    timers_.advance(RoadEventsService::kUpdatePeriodMs);
    // Stopped, the events stay.
    EXPECT_EQ(query().size(), 2u);
    EXPECT_FALSE(service_->isStarted());
}

TEST_F(RoadEventsServiceTest, AQueryListsTheStoredEventsThenTheTrafficMessages) {
    make();
    RoadEventsPeer::List list;
    list.id = 3;
    // The second event lies 0x100000 cells from zero in y, which is 268435456 map units and far
    // outside the region of 10 asked for below.
    list.added = {peerEvent(0x400000, 0x400000, 2, "camera"), peerEvent(0x400000, 0x500000, 3, "north")};
    events_.answerUpdatesWith(list);
    service_->start();
    waitForAcknowledgements(1);
    TmcSource tmc;
    host_.tmc = &tmc;
    // Collected directly and not through query(), whose sorting would hide the order that is
    // tested here: stored events before traffic messages.
    Collect sink;
    const os::Rect region(-10, -10, 10, 10);
    service_->queryEvents(region, sink);
    EXPECT_EQ(sink.seen,
              (std::vector<std::string>{"0,0 2 camera", "5,5 7 read-only closed", "6,6 7 read-only closed"}));
    ASSERT_EQ(tmc.regions.size(), 1u);
    EXPECT_EQ(tmc.regions[0], region);
    // The source is local to this test while the host lives on in the fixture, so the pointer is
    // cleared before it dangles.
    host_.tmc = nullptr;
}

TEST_F(RoadEventsServiceTest, ActionsGoAfterTheNextStartTheSecondReplacingTheFirst) {
    make();
    RoadEventAction report;
    report.position = {0, 0};
    report.action = RoadEventAction::kNewEvent;
    report.description.kind = 3;
    report.description.lanes = 6;
    report.description.text = os::String(u"Stra\u00dfe gesperrt");
    // With no sender yet, both actions go to the single kept slot, and the report overwrites the
    // confirmation.
    service_->submitAction(confirmAt({0, 0}));
    service_->submitAction(report);
    service_->start();
    ASSERT_TRUE(events_.waitForActions(1));
    ASSERT_TRUE(events_.waitForUpdates(1));
    const RoadEventsPeer::Action sent = events_.actions()[0];
    EXPECT_EQ(sent.action, 2);
    EXPECT_EQ(sent.gridX, 0x400000u);
    EXPECT_EQ(sent.gridY, 0x400000u);
    EXPECT_EQ(sent.type, 3);
    EXPECT_EQ(sent.lanes, 6);
    // The text has 15 characters, one of which takes two bytes in UTF-8: 16 bytes, and the closing
    // zero byte makes 17.
    EXPECT_EQ(sent.length, 17);
    EXPECT_EQ(sent.text,
              "Stra\xc3\x9f"
              "e gesperrt");
    // The counter is shared: the action took 0, the request after it 1.
    EXPECT_EQ(sent.sequence, 0u);
    EXPECT_EQ(events_.updates()[0].sequence, 1u);

    // Started, an action goes at once, and an update request after it.
    service_->submitAction(confirmAt({-256, 128}, RoadEventAction::kReject));
    ASSERT_TRUE(events_.waitForActions(2));
    ASSERT_TRUE(events_.waitForUpdates(2));
    EXPECT_EQ(events_.actions()[1].action, 1);
    // -256 is exactly one cell below zero, so 0x400000 - 1; 128 is half a cell and rounds up to
    // 0x400000 + 1.
    EXPECT_EQ(events_.actions()[1].gridX, 0x3FFFFFu);
    EXPECT_EQ(events_.actions()[1].gridY, 0x400001u);
    // Two in all, the report and the rejection: the replaced confirmation was never sent.
    EXPECT_EQ(events_.actions().size(), 2u);
    EXPECT_EQ(events_.malformed(), 0);
}

TEST_F(RoadEventsServiceTest, TheNoticeOfSendingTooOftenReachesTheApplication) {
    make();
    service_->start();
    ASSERT_TRUE(events_.waitForUpdates(1));
    // Status 20 goes first, so that a message wrongly posted for it would already be counted when
    // the one for 21 has arrived.
    ASSERT_TRUE(events_.sendNotice(20));
    ASSERT_TRUE(events_.sendNotice(21));
    ASSERT_TRUE(application_.waitForPosts(RoadEventsService::kTooOftenMessage));
    const std::vector<std::int32_t> posted = application_.postedIds();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), RoadEventsService::kTooOftenMessage), 1);
    // Only lists are acknowledged, notices are not.
    EXPECT_TRUE(events_.acknowledgements().empty());
}

TEST_F(RoadEventsServiceTest, TheSwitchStartsAndStopsTheServiceAndRedraws) {
    make();
    auto& enabled = settings::Settings::instance().EnableEvents;
    enabled.set(true);
    application_.deliver();
    EXPECT_TRUE(service_->isStarted());
    // Exactly one redraw for each change of the switch, on starting as well as on stopping;
    // creating the service causes none.
    EXPECT_EQ(host_.redraws.load(), 1);
    ASSERT_TRUE(events_.waitForUpdates(1));
    enabled.set(false);
    application_.deliver();
    EXPECT_FALSE(service_->isStarted());
    EXPECT_EQ(host_.redraws.load(), 2);
}

TEST_F(RoadEventsServiceTest, ARestartWithinTheSessionShowsTheEventsAtOnce) {
    make();
    RoadEventsPeer::List list;
    list.id = 1;
    list.added = {peerEvent(0x400000, 0x400000, 4, "kept")};
    events_.answerUpdatesWith(list);
    service_->start();
    waitForAcknowledgements(1);
    // Destroyed before make() and not by it: the assignment there would build the new service
    // first, before the old one had saved its session file.
    service_.reset();
    EXPECT_TRUE(root_.existsOnHost("cache/event.session"));

    make();
    EXPECT_FALSE(service_->isStarted());
    EXPECT_EQ(query(), std::vector<std::string>{"0,0 4 kept"});
    // With events stored, the first request does not ask for them all.
    events_.answerUpdatesWith(std::nullopt);
    service_->start();
    ASSERT_TRUE(events_.waitForUpdates(2));
    // The peer outlives both services, so index 0 is the first service's request and index 1 the
    // second's.
    EXPECT_EQ(events_.updates()[1].fullList, 0);
    // Must come before the file is removed, because the destructor writes the session file again.
    service_.reset();

    // Without the session file the session has expired: the events go.
    std::remove(root_.hostOf("cache/event.session").c_str());
    // The event database is still in the folder, but the constructor finds the session expired and
    // opens the store emptied.
    make();
    EXPECT_TRUE(query().empty());
}

}  // namespace
}  // namespace services::traffic
