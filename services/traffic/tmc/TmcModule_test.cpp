/*
 * Runs the module against a fake receiver, route, map and clock, with a real queue and real stores
 * in a temporary folder. Encoded groups go in either through the receiver's dispatcher and the
 * queue or straight into the group handler, and the results are read from the posted commands, the
 * stores and the fakes' records. The module is created on first use and can be dropped and made
 * again within a test, which is how a restart over stored messages is played. A station must be
 * tuned in before its messages are fed.
 */
#include "services/traffic/tmc/TmcModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/modules/StatusText.h"
#include "base/files/File.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/EventQueue.h"
#include "services/testing/RdsGroupEncoder.h"
#include "services/traffic/tmc/testing/FakeTmcMap.h"

namespace services::traffic {
namespace {

using services::testing::RdsGroupEncoder;
using services::testing::TmcUserMessage;

// What counts in these codes is the module's answer: kClosed and kStationary are strong and lead
// to a route check, kQueuing does not.
constexpr std::uint32_t kQueuing = 2;
constexpr std::uint32_t kClosed = 24;
constexpr std::uint32_t kSnowfall = 1101;
constexpr std::uint32_t kCancel2 = 128;
constexpr std::uint32_t kStationary = 101;

// The clock is installed as a plain function pointer, which cannot carry state, so the time lives
// in a global.
std::uint64_t gNow = 0;
std::uint64_t fakeNow() { return gNow; }

class FakeReceiver final : public TmcReceiver {
public:
    bool accepts = true;
    std::vector<std::int32_t> switchedOn;
    std::int32_t switchedOff = 0;
    os::EventDispatcher dispatcher;

    // The argument is recorded before the answer, so a refused attempt counts too: one refusal and
    // one success leave two entries.
    bool switchOn(std::int32_t argument) override {
        switchedOn.push_back(argument);
        return accepts;
    }
    void switchOff() override { ++switchedOff; }
    os::EventDispatcher& groupEvents() override { return dispatcher; }
};

class FakeRoute final : public TmcRouteWatch {
public:
    std::int32_t state = 0;
    bool affected = false;
    std::int32_t asked = 0;
    std::vector<app::RouteManagerListener*> listeners;

    std::int32_t routeState() override { return state; }
    bool routeAffectedBy(app::TrafficSource& source) override {
        ++asked;
        // The route must be asked about the module itself, whose kinds() is 2, and not about one
        // of its views.
        EXPECT_EQ(source.kinds(), 2);
        return affected;
    }
    void addListener(app::RouteManagerListener* l) override { listeners.push_back(l); }
    void removeListener(app::RouteManagerListener* l) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
};

class RecordingSink final : public app::TrafficEventSink {
public:
    struct Added {
        os::Point at;
        app::StatusText item;
    };
    std::vector<Added> added;
    bool throwIo = false;
    bool throwOther = false;

    void add(const os::Point& position, const app::StatusText& item) override {
        // throwIo is looked at first, so a sink with both flags set throws the IOException; the
        // last test relies on this.
        if (throwIo) throw os::IOException(u"the sink is full");
        if (throwOther) throw os::Exception(u"one bad item");
        added.push_back({position, item});
    }
};

class TmcModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Below 2^32, so the module's cast of the time to 32 bits for the decoder loses nothing.
        gNow = 1'800'000'000;
        setTmcClock(&fakeNow);
        TmcMapLocations::install(&map_);
    }
    void TearDown() override {
        // The module goes first, while the map and the clock it was made with are still installed.
        module_.reset();
        TmcMapLocations::install(nullptr);
        setTmcClock(nullptr);
    }

    // Created on the first call, so a test can prepare the folder or the fakes beforehand. After
    // module_.reset() the next call makes a new module, which loads whatever the folder holds.
    // 87500 is the argument that switchOn must later receive.
    TmcModule& module() {
        if (!module_) module_ = std::make_unique<TmcModule>(receiver_, queue_, route_, app_, folder_, 87500);
        return *module_;
    }
    // The service groups of the station, then its messages, as the module's
    // group handler takes them.
    void feed(const std::vector<RdsGroup>& groups) {
        for (const RdsGroup& g : groups) module().handleGroup(g);
    }
    // Gives the decoder the station's service and extended country code. These groups file nothing
    // by themselves, so they post no command.
    void tuneIn() {
        feed(encoder_.service(12, 3));
        feed({encoder_.extendedCountryCode(0xE0)});
    }
    RdsGroup user(std::uint32_t event, std::uint32_t location, bool direction = false,
                  std::uint32_t extent = 1) {
        TmcUserMessage m;
        m.event = event;
        m.location = location;
        m.direction = direction;
        m.extent = extent;
        m.duration = 2;
        return encoder_.singleGroup(m);
    }
    // Keeps the traffic commands alone, in posting order, over the whole test: modules made later
    // add to the same list.
    std::vector<std::intptr_t> commands() {
        std::vector<std::intptr_t> out;
        for (const auto& p : app_.posted()) {
            if (p.id == TmcModule::kTrafficChanged) out.push_back(p.parameter);
        }
        return out;
    }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\TMC2"};
    testing::FakeTmcMap map_;
    os::testing::FakeApplication app_;
    os::EventQueue queue_{nullptr};
    FakeReceiver receiver_;
    FakeRoute route_;
    RdsGroupEncoder encoder_{0x5123};
    std::unique_ptr<TmcModule> module_;
};

TEST_F(TmcModuleTest, GroupsRaisedOnTheReceiverAreHandledFromTheApplicationsQueue) {
    module();
    std::vector<RdsGroup> groups = encoder_.service(12, 3);
    groups.push_back(encoder_.extendedCountryCode(0xE0));
    groups.push_back(user(kQueuing, 400));
    // Dispatching just fills the queue. The handler runs in processOne, which the test calls on
    // its own thread in place of the application.
    for (const RdsGroup& g : groups) {
        RdsGroupEvent event(g);
        receiver_.dispatcher.dispatch(event);
    }
    EXPECT_EQ(module().stores().size(), 0u) << "nothing before the queue runs";
    std::int32_t handled = 0;
    while (queue_.processOne()) ++handled;
    // The message and the extended country code make two of the four, so service() yields the
    // other two.
    EXPECT_EQ(handled, 4);
    ASSERT_EQ(module().stores().size(), 1u);
    const TmcStore& store = module().stores().at(0);
    EXPECT_EQ(store.key(), tmcStoreKey(5, 0xE0, 12, 3, 1));
    EXPECT_NE(store.find(400, false), nullptr);
    EXPECT_EQ(commands(), std::vector<std::intptr_t>{1});
}

TEST_F(TmcModuleTest, ACommandTellsOfEachChangeAndWhetherTheRouteIsAffected) {
    struct Case {
        const char* what;
        std::uint32_t event;
        std::int32_t state;
        bool affected;
        std::vector<std::intptr_t> posted;
        std::int32_t asked;
    };
    // The posted value adds up bits: 1 for the refresh and 2 for an affected route, so a closure
    // on the route gives 3. In states 4 and 5 the route is not asked at all, though it would
    // answer yes, and the command stays at 1.
    const Case cases[] = {
        {"a queue does not check the route", kQueuing, 0, true, {1}, 0},
        {"a closure on the route", kClosed, 0, true, {3}, 1},
        {"a closure off the route", kClosed, 0, false, {1}, 1},
        {"stationary traffic on the route", kStationary, 1, true, {3}, 1},
        {"a closure while a route is calculated", kClosed, 4, true, {1}, 0},
        {"the same in state 5", kClosed, 5, true, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The module has to go before its folder does, and both before the next case: a message
        // left from the last one would make the new one a repeat, which posts nothing.
        module_.reset();
        os::File::remove(folder_, true);
        const std::size_t before = app_.posted().size();
        route_.state = c.state;
        route_.affected = c.affected;
        route_.asked = 0;
        tuneIn();
        EXPECT_EQ(app_.posted().size(), before) << "service groups change no store";
        feed({user(c.event, 700)});
        std::vector<std::intptr_t> posted;
        for (std::size_t i = before; i < app_.posted().size(); ++i)
            posted.push_back(app_.posted()[i].parameter);
        EXPECT_EQ(posted, c.posted);
        EXPECT_EQ(route_.asked, c.asked);
        // Holds for this table because its rows with state 4 and 5 are closures; a queue in state
        // 4 would leave nothing pending.
        EXPECT_EQ(module().recheckPending(), c.state >= 4);
    }
}

TEST_F(TmcModuleTest, ADeferredCheckPostsTwoAfterTheNextRouteNotification) {
    module().start();
    ASSERT_EQ(route_.listeners.size(), 1u);
    tuneIn();
    route_.state = 4;
    route_.affected = true;
    feed({user(kClosed, 700)});
    EXPECT_EQ(commands(), std::vector<std::intptr_t>{1});
    EXPECT_TRUE(module().recheckPending());

    route_.state = 0;
    // Called through the registered pointer, as a route manager would, which also proves that
    // start() registered the module.
    route_.listeners[0]->onRouteChanged();
    EXPECT_EQ(commands(), (std::vector<std::intptr_t>{1, 2}));
    EXPECT_FALSE(module().recheckPending());
    route_.listeners[0]->onRouteChanged();
    EXPECT_EQ(commands().size(), 2u) << "one check per deferral";

    // Deferred again, but the new route does not meet the closure.
    route_.state = 5;
    // Another location, 701, since the closure at 700 is already filed and repeating it would
    // change no count. Filing posts the 1 at the end of the list; the check after it finds the
    // route unaffected and adds nothing.
    feed({user(kClosed, 701)});
    route_.affected = false;
    route_.listeners[0]->onRouteChanged();
    EXPECT_EQ(commands(), (std::vector<std::intptr_t>{1, 2, 1}));
    EXPECT_FALSE(module().recheckPending());
}

TEST_F(TmcModuleTest, GroupsThatChangeNothingPostNothing) {
    tuneIn();
    const RdsGroup queue = user(kQueuing, 400);
    feed({queue});
    // The first filing is one change and so one command. Below, location 401 brings the total to
    // two, and the repeats and the cancellation must leave it there.
    ASSERT_EQ(commands().size(), 1u);
    // The station repeats the message after another one: decoded again, it
    // refreshes the store without a change.
    feed({user(kQueuing, 401), queue});
    EXPECT_EQ(commands().size(), 2u);
    // A cancellation of a location without messages.
    feed({user(kCancel2, 999)});
    EXPECT_EQ(commands().size(), 2u);
    // Twice more: a refresh, then an exact repeat that the decoder drops.
    feed({queue, queue});
    EXPECT_EQ(commands().size(), 2u);
}

TEST_F(TmcModuleTest, AGroupThatFailsIsLostQuietly) {
    tuneIn();
    // The store folder cannot take files: the filing throws.
    os::File::remove(folder_, true);
    // A file now bears the folder's name, so no store file can be opened beneath it.
    root_.writeFile("TMC2", "not a folder");
    // The pause taken on a failed open is replaced by one that returns at once; the previous one
    // is put back straight after the feed, before any expectation.
    const os::FileWriter::PauseFunction pause = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    feed({user(kClosed, 700)});
    os::FileWriter::setOpenFailurePause(pause);
    EXPECT_TRUE(commands().empty());
    // The count had already risen when the filing threw, so the version is 1 although the command
    // was never reached.
    EXPECT_EQ(module().dataVersion(), 1) << "the message stays in memory";
}

TEST_F(TmcModuleTest, StartingSwitchesTheReceiverOnAndTellsOfStoredMessages) {
    // Without the receiver nothing starts.
    receiver_.accepts = false;
    module().start();
    EXPECT_FALSE(module().started());
    EXPECT_EQ(module().statusLevel(), 0);
    EXPECT_TRUE(route_.listeners.empty());
    receiver_.accepts = true;

    module().start();
    EXPECT_TRUE(module().started());
    EXPECT_EQ(receiver_.switchedOn, (std::vector<std::int32_t>{87500, 87500}));
    EXPECT_EQ(module().statusLevel(), 4) << "started, no message yet";
    EXPECT_TRUE(commands().empty());
    module().start();
    EXPECT_EQ(receiver_.switchedOn.size(), 2u) << "already on";
    tuneIn();
    feed({user(kQueuing, 400)});
    EXPECT_EQ(module().statusLevel(), 5);

    module().stop();
    EXPECT_FALSE(module().started());
    EXPECT_EQ(receiver_.switchedOff, 1);
    EXPECT_TRUE(route_.listeners.empty());
    // Status 0 comes from the stopped state alone: the message is still in the stores, and a
    // started module with it reported 5.
    EXPECT_EQ(module().statusLevel(), 0);
    module().stop();
    EXPECT_EQ(receiver_.switchedOff, 1);

    // A module made later finds the stored messages: a closure checks the
    // route at the start, unless one is being calculated.
    struct Case {
        std::uint32_t event;
        std::int32_t state;
        std::intptr_t posted;
        bool pending;
    };
    // affected stays false in this whole test, yet the closure in state 0 posts 3: at the start a
    // stored strong message is reported without asking the route.
    const Case cases[] = {{kQueuing, 0, 1, false}, {kClosed, 0, 3, false}, {kClosed, 4, 1, true}};
    for (const Case& c : cases) {
        module_.reset();
        os::File::remove(folder_, true);
        tuneIn();
        feed({user(c.event, 500)});
        module_.reset();
        // Taken after the feed, whose own command is already in the list, so the difference of one
        // is what start() posted.
        const std::size_t before = commands().size();
        route_.state = c.state;
        module().start();
        ASSERT_EQ(commands().size(), before + 1);
        EXPECT_EQ(commands().back(), c.posted);
        EXPECT_EQ(module().recheckPending(), c.pending);
    }
    // Destroyed while started, the module leaves the route's listeners but
    // not the receiver.
    const std::int32_t off = receiver_.switchedOff;
    module_.reset();
    EXPECT_TRUE(route_.listeners.empty());
    EXPECT_EQ(receiver_.switchedOff, off);
}

TEST_F(TmcModuleTest, MapSourcesExistOnlyWithTrafficMessages) {
    EXPECT_EQ(module().createMapSource(0, 1), nullptr);
    // The mask 63 includes bit 2, so the answer is no for want of messages. Further down 1 | 8 = 9
    // lacks that bit and is refused although a message is there.
    EXPECT_FALSE(module().hasData(63));
    tuneIn();
    feed({user(kQueuing, 400)});
    EXPECT_TRUE(module().hasData(2));
    EXPECT_FALSE(module().hasData(1 | 8));
    EXPECT_EQ(module().dataVersion(), 1);
    EXPECT_EQ(module().kinds(), 2);

    std::unique_ptr<app::TrafficSource> levels = module().createMapSource(3, 1);
    EXPECT_NE(dynamic_cast<TmcLevelView*>(levels.get()), nullptr);
    std::unique_ptr<app::TrafficSource> closures = module().createMapSource(3, TmcModule::kClosuresPurpose);
    ASSERT_NE(dynamic_cast<TmcClosureView*>(closures.get()), nullptr);
    EXPECT_EQ(closures->dataVersion(), 1);
    EXPECT_NE(closures->extraAccessor(), nullptr);

    // A level view's notice is the module's.
    class OneElement final : public TmcLocationIndex {
    public:
        TmcService service() override { return {5, 0xE0, 12}; }
        std::uint32_t locationsOfElement(std::uint32_t, std::vector<TmcLocationRef>& out) override {
            out.assign(1, {400, 0});
            return 0;
        }
        void elementsOfLocation(std::uint16_t, std::uint32_t, std::vector<std::uint32_t>&) override {}
    } road;
    levels->prepareRegion(&road, {0, 0, 10, 10});
    EXPECT_FALSE(module().hasNotice());
    std::int32_t a = 0;
    std::int32_t b = 0;
    // Asking for the level is what raises the notice; preparing the region did not. The view sets
    // the module's own flag, so the module has to outlive it.
    EXPECT_EQ(levels->jamLevel(1, a, b), 1);
    EXPECT_TRUE(module().hasNotice());
    module().resetNotice();
    EXPECT_FALSE(module().hasNotice());
}

TEST_F(TmcModuleTest, EventsOfARegionReachTheSinkAsReadOnlyItems) {
    tuneIn();
    feed({user(kClosed, 100, false, 1), user(kSnowfall, 200, true, 1)});
    RecordingSink sink;
    module().enumerateEvents({-10000000, -10000000, 10000000, 10000000}, sink);
    // The closure at its end point; the snowfall, of both directions, at
    // its end and primary points.
    ASSERT_EQ(sink.added.size(), 3u);
    std::vector<std::int32_t> kinds;
    for (const auto& a : sink.added) {
        EXPECT_EQ(a.item.readOnly, 1);
        kinds.push_back(a.item.kind);
    }
    // Sorted, because the order in which the stores hand out their messages is not part of the
    // check. One closure gives 24 once, and the snowfall gives 14 at both of its points.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{14, 14, 24}));
    EXPECT_FALSE(sink.added[0].item.text.isEmpty());

    RecordingSink failing;
    failing.throwOther = true;
    // Each add throws here, and the enumeration still runs to its end.
    EXPECT_NO_THROW(module().enumerateEvents({-10000000, -10000000, 10000000, 10000000}, failing));
    failing.throwIo = true;
    EXPECT_THROW(module().enumerateEvents({-10000000, -10000000, 10000000, 10000000}, failing),
                 os::IOException);
}

}  // namespace
}  // namespace services::traffic
