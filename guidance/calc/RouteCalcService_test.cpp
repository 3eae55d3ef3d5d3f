/*
 * Runs RouteCalcService with its real worker thread against a fake atlas, a fake routing engine
 * and a recording client, and checks which builds reach the engine, in what order, and how
 * requests come back. A test submits requests to a queue, waits on the client for a number of
 * returned requests, then looks at the engine's calls, the messages posted to the fake application
 * and the requests themselves. The wait has to come first, because the worker runs beside the
 * test. Scripted build steps decide how coming builds end, and a blocking step holds the worker so
 * that a test can queue, cancel or close while a build is known to be running.
 */
#include "guidance/calc/RouteCalcService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/route/TrafficWorkItem.h"
#include "app/testing/FreshSettings.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/StraightRoute.h"
#include "guidance/testing/CalcFakes.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::BuildStep;
using testing::FakeAtlasAccess;
using testing::planPoint;
using testing::RecordingClient;

// Posted when a request gets its progress line, so its count tells how many requests the worker
// really began.
constexpr std::int32_t kBeginStatus = os::ApplicationBaseSeam::CommandBeginStatus;

// The worker uses application and client, so both are declared before service and outlive it. The
// service is made afresh for every test, which keeps scripted steps, posted messages and open
// counts from leaking between tests.
class RouteCalcServiceTest : public ::testing::Test {
protected:
    // Settings are reset before the service exists, so its worker cannot start out with values
    // left by an earlier test.
    RouteCalcServiceTest() {
        app::testing::freshSettings();
        auto access = std::make_unique<FakeAtlasAccess>();
        // Ownership moves into the service on the next line. This plain pointer is how tests reach
        // the fake afterwards, and it is good only while the service lives.
        atlas = access.get();
        service = std::make_unique<RouteCalcService>(atlas->routing, std::move(access), nullptr);
        queue = service->createQueue(client);
    }
    ~RouteCalcServiceTest() override {
        // The service goes first, while the settings its worker may still read exist. Left to the
        // member's own destruction, it would go only after dropSettings.
        service.reset();
        app::testing::dropSettings();
    }

    // A plan of legs from x to x + 1, x + 1 to x + 2 ... numbered from 0;
    // every leg's start names its build in the map's calls.
    static std::unique_ptr<RouteRequest> plan(std::int32_t legs, std::int32_t x = 1000,
                                              const app::RouteOptions& options = app::RouteOptions()) {
        return withLegs(PlanRequest::create(options, nullptr), legs, x);
    }
    // Unlike a plan, this kind leaves out legs whose points have been passed, and it merges only
    // its main route.
    static std::unique_ptr<RouteRequest> recalc(std::int32_t legs, std::int32_t x) {
        return withLegs(RecalcRequest::create(app::RouteOptions(), nullptr), legs, x);
    }
    static std::unique_ptr<RouteRequest> withLegs(std::unique_ptr<RouteRequest> request, std::int32_t legs,
                                                  std::int32_t x) {
        // The leg index doubles as the leg number, which is what notifyPointsPassed counts
        // against: after two passed points, legs 0 and 1 drop out.
        for (std::int32_t leg = 0; leg < legs; ++leg)
            request->addLeg(planPoint(x + leg), planPoint(x + leg + 1), leg);
        return request;
    }
    // The map's next build waits until the test releases it.
    void blockNextBuild() {
        // Scripted steps are used up one per build, in order. A released block finds no route, so
        // its request comes back failed; a cancel also ends the block, without a release.
        BuildStep block;
        block.kind = BuildStep::Block;
        atlas->routing.script(block);
    }

    // The starts of the builds so far.
    std::vector<std::int32_t> builtFrom() {
        // Straight legs, skipped legs and legs of requests cancelled in time never reach the
        // engine, so the list shows exactly which map builds were started.
        std::vector<std::int32_t> starts;
        for (const testing::BuildCall& call : atlas->routing.calls()) starts.push_back(call.fromX);
        return starts;
    }
    // Counts over the whole test, not since the last look, so a test with several rounds checks
    // the sum of them.
    std::size_t postedCount(std::int32_t id) {
        const std::vector<std::int32_t> ids = application.postedIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
    // Submits a request that needs the worker and waits for it: everything
    // queued before it has been handed back by then.
    void drain(std::size_t expected) {
        // The client counts requests not yet taken, so expected is the number already due back and
        // this one adds one more. Its start, 9000, sets it apart from the starts the tests use.
        service->submit(*queue, plan(1, 9000));
        ASSERT_TRUE(client.waitFor(expected + 1));
    }

    os::testing::FakeApplication application;
    RecordingClient client;
    FakeAtlasAccess* atlas = nullptr;
    std::unique_ptr<RouteCalcService> service;
    RouteCalcQueue* queue = nullptr;
};

TEST_F(RouteCalcServiceTest, BuildsTheLegsInOrderChainedAndHandsTheRequestBack) {
    app::RouteOptions options;
    options.headingKnown = true;
    // The first build reports element 77 as its end. Finding 77 among the start elements of the
    // second build proves that the legs are chained.
    BuildStep first;
    first.continuation = 77;
    atlas->routing.script(first);
    testing::FakeJamSource jams;
    std::unique_ptr<RouteRequest> request = plan(2, 1000, options);
    // The jam source is set on the request, not in the options, and must arrive at the engine as
    // the very same object.
    request->setJamSource(&jams);
    service->submit(*queue, std::move(request));

    ASSERT_TRUE(client.waitFor(1));
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    EXPECT_TRUE(done[0]->succeeded());
    // The calls are copied out after the request is back, so the worker adds nothing to them while
    // they are checked.
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].fromX, 1000);
    EXPECT_EQ(calls[1].fromX, 1001);
    // The engine it was given builds both legs over the worker's own
    // instance of the atlas.
    ASSERT_NE(service->routingAtlas(), nullptr);
    EXPECT_EQ(calls[0].atlas, service->routingAtlas());
    EXPECT_EQ(calls[1].atlas, service->routingAtlas());
    EXPECT_NE(calls[0].atlas, &atlas->appAtlas);
    // The start heading holds for the first leg only.
    EXPECT_TRUE(calls[0].headingKnown);
    EXPECT_FALSE(calls[1].headingKnown);
    // The second leg starts where the first ended.
    EXPECT_TRUE(calls[0].fromElements.empty());
    EXPECT_EQ(calls[1].fromElements, std::vector<std::int32_t>{77});
    // A target without candidates is its own.
    ASSERT_EQ(calls[0].toCandidates.size(), 1u);
    EXPECT_EQ(calls[0].toCandidates[0], (os::Point{1001, 0}));
    EXPECT_EQ(calls[0].jamSource, &jams);
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 0u);
}

TEST_F(RouteCalcServiceTest, TheAtlasCapabilitiesTrimTheOptions) {
    // The first three members go in; built and builtAvoidHighways are what the engine must then be
    // given.
    struct Case {
        std::int32_t optimization;
        bool avoidHighways;
        std::uint32_t capabilities;
        std::int32_t built;
        bool builtAvoidHighways;
    };
    // Bit 0x01 lets optimization 1 stand, 0x08 lets 2 stand and 0x40 lets highway avoidance stand;
    // a wish without its bit falls back to 0 or false. So {2, true, 0x08} is built as 2 without
    // avoidance, 0x48 keeps both, and 3 with only 0x01 becomes 0.
    const Case cases[] = {
        {1, true, 0x01 | 0x40, 1, true}, {1, false, 0x08, 0, false}, {2, true, 0x08, 2, false},
        {3, false, 0x01, 0, false},      {0, true, 0x00, 0, false},  {2, true, 0x48, 2, true},
    };
    std::size_t handed = 0;
    for (const Case& c : cases) {
        // Changed only between requests: the previous one has come back, so no build is reading
        // the value.
        atlas->routing.capabilities = c.capabilities;
        app::RouteOptions options;
        options.optimization = c.optimization;
        options.avoidHighways = c.avoidHighways;
        service->submit(*queue, plan(1, 1000, options));
        // The client is never emptied in this loop, so the wait is for the running total.
        ASSERT_TRUE(client.waitFor(++handed));
        const testing::BuildCall call = atlas->routing.calls().back();
        EXPECT_EQ(call.optimization, c.built) << c.optimization << " " << c.capabilities;
        EXPECT_EQ(call.avoidHighways, c.builtAvoidHighways) << c.optimization << " " << c.capabilities;
        // The value reported is the trimmed one that was built, not the one asked for.
        EXPECT_EQ(lastRoutingOptimization(), c.built);
    }
}

TEST_F(RouteCalcServiceTest, TwoClientsAreServedInTurnOldestFirst) {
    RecordingClient second;
    RouteCalcQueue* other = service->createQueue(second);
    // No atlas yet: the requests wait together.
    atlas->present = false;
    // The starts rise within each queue and differ between the queues. Serving one queue to its
    // end first would show as 1000, 1010, 1020 before any 2000.
    for (std::int32_t i = 0; i < 3; ++i) {
        service->submit(*queue, plan(1, 1000 + 10 * i));
        service->submit(*other, plan(1, 2000 + 10 * i));
    }
    EXPECT_TRUE(atlas->routing.calls().empty());
    atlas->present = true;
    service->onAtlasOpened();
    ASSERT_TRUE(client.waitFor(3));
    ASSERT_TRUE(second.waitFor(3));
    EXPECT_EQ(builtFrom(), (std::vector<std::int32_t>{1000, 2000, 1010, 2010, 1020, 2020}));
    // The service outlives this body but the local client does not, so its queue has to go before
    // second does.
    service->removeQueue(other);
}

// Writes to the same log as the engine's build hook, so that one list shows items and builds in
// the order the worker ran them. The log, the mutex and the item itself must outlive the run.
class RecordingTrafficItem final : public app::TrafficWorkItem {
public:
    RecordingTrafficItem(std::vector<std::string>& log, std::mutex& mutex, std::int32_t answer, bool fails)
        : log_(log), mutex_(mutex), answer_(answer), fails_(fails) {}
    std::int32_t run() override {
        {
            // Logged before the throw below, so a failing item still shows its place in the order.
            std::lock_guard<std::mutex> hold(mutex_);
            log_.push_back("traffic");
        }
        if (fails_) throw os::IOException(u"jam file unreadable");
        return answer_;
    }

private:
    std::vector<std::string>& log_;
    std::mutex& mutex_;
    std::int32_t answer_;
    bool fails_;
};

TEST_F(RouteCalcServiceTest, ATrafficItemRunsBeforeTheNextRouteAndReportsWhetherTheJamsChanged) {
    std::vector<std::string> log;
    std::mutex mutex;
    // Called on the worker with the start of each build; the mutex is the one the traffic items
    // lock for the same log.
    atlas->routing.onBuild = [&](std::int32_t from) {
        std::lock_guard<std::mutex> hold(mutex);
        log.push_back(std::to_string(from));
    };
    // Holding the first build lets the second request and all three items wait together, so the
    // worker has a real choice of what to run next.
    blockNextBuild();
    service->submit(*queue, plan(1, 1000));
    service->submit(*queue, plan(1, 2000));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    RecordingTrafficItem changed(log, mutex, 1, false);
    RecordingTrafficItem unchanged(log, mutex, 0, false);
    RecordingTrafficItem failing(log, mutex, 1, true);
    // The failing item sits in the middle, so the last one also shows that a throw does not stop
    // the items behind it.
    service->postTrafficItem(&changed);
    service->postTrafficItem(&failing);
    service->postTrafficItem(&unchanged);
    atlas->routing.release();
    ASSERT_TRUE(client.waitFor(2));

    // The request starting at 2000 was submitted before the items were posted, yet all three run
    // ahead of it.
    EXPECT_EQ(log, (std::vector<std::string>{"1000", "traffic", "traffic", "traffic", "2000"}));
    // Only the parameters of the jam message are kept. The item that answered 1 posts 3 and the
    // one that answered 0 posts 1, in the order they ran.
    std::vector<std::intptr_t> jamCommands;
    for (const os::testing::PostedMessage& message : application.posted())
        if (message.id == RouteCalcService::kJamsProcessedCommand) jamCommands.push_back(message.parameter);
    // The failed item tells nothing.
    EXPECT_EQ(jamCommands, (std::vector<std::intptr_t>{3, 1}));
}

TEST_F(RouteCalcServiceTest, EveryRequestComesBackExactlyOnceWhateverItsBuildDid) {
    // The last kind succeeds again, which shows that the worker goes on after three different
    // failures.
    const BuildStep::Kind kinds[] = {BuildStep::Route, BuildStep::NoRoute, BuildStep::OutOfMemory,
                                     BuildStep::MapError, BuildStep::Route};
    // The addresses serve only for comparing identity; the requests belong to the service until
    // they are handed back.
    std::set<RouteRequest*> submitted;
    for (BuildStep::Kind kind : kinds) {
        BuildStep step;
        step.kind = kind;
        atlas->routing.script(step);
        std::unique_ptr<RouteRequest> request = plan(1, 1000);
        submitted.insert(request.get());
        service->submit(*queue, std::move(request));
    }
    // The extra request comes back last, so a request returned twice would already be counted by
    // then and make the size more than 6.
    drain(5);
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    ASSERT_EQ(done.size(), 6u);
    std::vector<bool> succeeded;
    std::set<RouteRequest*> back;
    // Only the first five are compared; the sixth is drain's own request and is not in submitted.
    for (std::size_t i = 0; i < 5; ++i) {
        back.insert(done[i].get());
        succeeded.push_back(done[i]->succeeded());
    }
    EXPECT_EQ(back, submitted);
    EXPECT_EQ(succeeded, (std::vector<bool>{true, false, false, false, true}));
    // One message per failed request.
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 3u);
}

TEST_F(RouteCalcServiceTest, AFailedLegEndsTheRequestWithOneMessage) {
    // Each round empties the client with take, which is why waiting for 1 works every time.
    for (BuildStep::Kind failure : {BuildStep::NoRoute, BuildStep::OutOfMemory, BuildStep::MapError}) {
        // Taking a report also removes it, so a report left by the round before cannot pass for
        // this one's.
        application.takeErrorMessage();
        const std::size_t before = atlas->routing.calls().size();
        // The default step builds a route for the first leg; the step scripted after it makes the
        // second leg fail.
        atlas->routing.script(BuildStep());
        BuildStep step;
        step.kind = failure;
        atlas->routing.script(step);
        service->submit(*queue, plan(3, 1000));
        ASSERT_TRUE(client.waitFor(1));
        std::vector<std::unique_ptr<RouteRequest>> done = client.take();
        EXPECT_FALSE(done[0]->succeeded());
        // The third leg is not tried.
        EXPECT_EQ(atlas->routing.calls().size() - before, 2u);
        std::unique_ptr<os::ErrorMessageReport> report = application.takeErrorMessage();
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->message, nullptr);
        EXPECT_EQ(std::u16string(report->message->c_str()), u"Route cannot be built.");
        EXPECT_FALSE(report->fatal);
        // Nothing is left after the first take, so the failure was reported once and not again for
        // the leg that was not tried.
        EXPECT_EQ(application.takeErrorMessage(), nullptr);
    }
}

TEST_F(RouteCalcServiceTest, RoutingStyleOneBuildsStraightLegsWithoutTheMap) {
    // Set before the submit, since the worker reads the style when it builds.
    settings::Settings::instance().RoutingStyle.set(1);
    std::unique_ptr<RouteRequest> request = PlanRequest::create(app::RouteOptions(), nullptr);
    request->addLeg(planPoint(0), planPoint(0, 100000), 0);
    request->addLeg(planPoint(0, 100000), planPoint(50000, 100000), 1);
    service->submit(*queue, std::move(request));
    ASSERT_TRUE(client.waitFor(1));
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    EXPECT_TRUE(done[0]->succeeded());
    EXPECT_TRUE(atlas->routing.calls().empty());

    CompositeRoute route;
    // Merging moves the legs into route, which then owns them; the plain pointers collected below
    // are good as long as route is.
    ASSERT_TRUE(done[0]->apply(route));
    ASSERT_EQ(route.legs().size(), 2u);
    std::vector<Route*> legs;
    for (const std::unique_ptr<Route>& leg : route.legs()) {
        EXPECT_NE(dynamic_cast<StraightRoute*>(leg.get()), nullptr);
        legs.push_back(leg.get());
    }
    // Rounds to the nearest whole number by adding 0.5 and cutting off the fraction, so 12.6 gives
    // 13. The leg lengths must match this exactly.
    const auto metres = [](os::Point a, os::Point b) {
        return static_cast<std::int32_t>(static_cast<double>(os::geo::distance(a, b)) + 0.5);
    };
    EXPECT_EQ(legs[0]->length(), metres({0, 0}, {0, 100000}));
    EXPECT_EQ(legs[1]->length(), metres({0, 100000}, {50000, 100000}));
}

TEST_F(RouteCalcServiceTest, OtherRoutingStylesBuildNoRouteAndSayItOnce) {
    settings::Settings::instance().RoutingStyle.set(2);
    // Three legs but one message: the first leg to fail ends the request, so the other two are not
    // tried.
    service->submit(*queue, plan(3, 1000));
    ASSERT_TRUE(client.waitFor(1));
    EXPECT_FALSE(client.take()[0]->succeeded());
    EXPECT_TRUE(atlas->routing.calls().empty());
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 1u);
}

TEST_F(RouteCalcServiceTest, ALongRouteWithoutElementCostsIsNoRoute) {
    struct Case {
        std::int32_t length;
        bool pathCost;
        bool kept;
    };
    // 10000 is the last length accepted without element costs and 10001 the first refused. With
    // the costs, length does not matter, as the last two cases show.
    const Case cases[] = {{10000, false, true},
                          {10001, false, false},
                          {10001, true, true},
                          {500000, true, true}};
    for (const Case& c : cases) {
        BuildStep step;
        step.length = c.length;
        step.pathCost = c.pathCost;
        atlas->routing.script(step);
        service->submit(*queue, plan(1));
        ASSERT_TRUE(client.waitFor(1));
        EXPECT_EQ(client.take()[0]->succeeded(), c.kept) << c.length << " " << c.pathCost;
    }
    // Of the four cases only {10001, false} fails, and it posts the single message.
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 1u);
}

// A calculation asked for alternatives answers a route list: the request
// keeps the main route as its leg and hands the others out one merge after
// another, dropping those that would be no route on their own.
TEST_F(RouteCalcServiceTest, ARouteListGivesTheMainRouteThenEachAlternativePerMerge) {
    // Atomic because routes are deleted both on the worker, which drops an alternative, and on the
    // test's thread, which destroys the merged ones.
    std::atomic<int> deletions{0};
    atlas->routing.routeDeletions = &deletions;
    BuildStep step;
    step.length = 1000;
    // Three alternatives beside the main route of 1000. The one of 20000 has no element costs and
    // is over the 10000 limit, so 1200 and 1300 remain.
    step.alternatives = {{1200, 0, true}, {20000, 0, false}, {1300, 0, true}};
    atlas->routing.script(step);
    service->submit(*queue, plan(1));
    ASSERT_TRUE(client.waitFor(1));
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    ASSERT_TRUE(done[0]->succeeded());
    // The long alternative without element costs went on the worker.
    EXPECT_EQ(deletions.load(), 1);

    std::vector<std::int32_t> merged;
    // Each apply gives the next choice: 1000, then 1200, then 1300. The fourth finds no
    // alternative left and ends the loop.
    for (;;) {
        CompositeRoute variant;
        if (!done[0]->apply(variant)) break;
        // The variant goes at the end of each round and deletes its route, which accounts for the
        // 3 deletions counted below.
        merged.push_back(variant.length());
    }
    EXPECT_EQ(merged, (std::vector<std::int32_t>{1000, 1200, 1300}));
    EXPECT_EQ(deletions.load(), 1 + 3);

    // A route manager's request merges once: the alternatives it was handed
    // go with it.
    atlas->routing.script(step);
    // The same step is scripted again, so this request also gets a main route and two usable
    // alternatives.
    service->submit(*queue, recalc(1, 2000));
    ASSERT_TRUE(client.waitFor(1));
    {
        // The inner block destroys both the request and the merged route before the deletions are
        // counted.
        std::vector<std::unique_ptr<RouteRequest>> recalculated = client.take();
        CompositeRoute route;
        EXPECT_TRUE(recalculated[0]->apply(route));
        EXPECT_EQ(route.length(), 1000);
    }
    // One dropped on the worker, the merged route, the two never merged.
    EXPECT_EQ(deletions.load(), 4 + 1 + 1 + 2);
}

TEST_F(RouteCalcServiceTest, EachLegMovesInItsShareOfTheProgress) {
    service->submit(*queue, plan(3));
    ASSERT_TRUE(client.waitFor(1));
    // The bounds fit 100 * leg / 3 in whole numbers: 0, 33, 66 and 100. Each leg starts where the
    // one before ended, and the last takes up the rounding.
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].progressStart, 0);
    EXPECT_EQ(calls[0].progressEnd, 33);
    EXPECT_EQ(calls[1].progressStart, 33);
    EXPECT_EQ(calls[1].progressEnd, 66);
    EXPECT_EQ(calls[2].progressStart, 66);
    EXPECT_EQ(calls[2].progressEnd, 100);
    // The progress line belongs to the request, not to its legs.
    EXPECT_EQ(postedCount(kBeginStatus), 1u);
}

TEST_F(RouteCalcServiceTest, TheRoutingAtlasIsOpenedAgainWhenTheApplicationsAtlasChanges) {
    settings::Settings::instance().MapLanguage.set(0x0407);
    service->submit(*queue, plan(1));
    ASSERT_TRUE(client.waitFor(1));
    service->submit(*queue, plan(1));
    ASSERT_TRUE(client.waitFor(2));
    // The second request found the atlas unchanged and used the instance already open.
    EXPECT_EQ(atlas->opens.load(), 1);
    EXPECT_EQ(atlas->openLanguage.load(), 0x0407);

    // A different stamp marks the application's atlas as changed. The worker is idle here, since
    // the previous request is back.
    atlas->appAtlas.stamp = 2;
    service->submit(*queue, plan(1));
    ASSERT_TRUE(client.waitFor(3));
    EXPECT_EQ(atlas->opens.load(), 2);
    // The old instance is closed on reopening, so one remains open.
    EXPECT_EQ(atlas->closed.load(), 1);
}

TEST_F(RouteCalcServiceTest, ARequestCancelledBeforeItsTurnComesBackUntouched) {
    RecordingClient second;
    RouteCalcQueue* other = service->createQueue(second);
    blockNextBuild();
    service->submit(*queue, plan(1, 1000));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    service->submit(*other, plan(1, 2000));
    // The false means not waiting for the requests to come back. The worker is still held in the
    // other queue's build, so a wait here could not end.
    service->cancelAll(*other, false);
    atlas->routing.release();
    ASSERT_TRUE(second.waitFor(1));
    ASSERT_TRUE(client.waitFor(1));

    EXPECT_FALSE(second.take()[0]->succeeded());
    // The cancelled request comes back without its leg at 2000 ever reaching the engine.
    EXPECT_EQ(builtFrom(), std::vector<std::int32_t>{1000});
    // Only the first request showed a progress line; the released build
    // found no route and said so, the cancelled request said nothing.
    EXPECT_EQ(postedCount(kBeginStatus), 1u);
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 1u);
    service->removeQueue(other);
}

TEST_F(RouteCalcServiceTest, CancellingReachesTheBuildInProgressSilently) {
    blockNextBuild();
    service->submit(*queue, plan(2));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    // With true the call returns only once the cancelled request is back, so the count below needs
    // no waitFor. No release is needed either, as the cancel ends the blocked build.
    service->cancelAll(*queue, true);
    ASSERT_EQ(client.count(), 1u);
    EXPECT_FALSE(client.take()[0]->succeeded());
    // The plan has two legs; the second is not started after the cancel.
    EXPECT_EQ(atlas->routing.calls().size(), 1u);
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 0u);
}

TEST_F(RouteCalcServiceTest, RemovingAQueueCancelsItsBuildFirstAndDropsWhatWaits) {
    blockNextBuild();
    service->submit(*queue, plan(1, 1000));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    // Waits behind the blocked request, so the removal meets one request in the build and one
    // still queued.
    service->submit(*queue, plan(1, 2000));
    // Returns without the build being released: the cancel reached it.
    service->removeQueue(queue);
    queue = nullptr;
    // The second request was cancelled too: dropped with the queue, or
    // handed back unbuilt if the worker reached it first.
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    // The request being built always comes back. The waiting one may or may not, depending on how
    // far the worker gets, so both counts are right.
    ASSERT_GE(done.size(), 1u);
    ASSERT_LE(done.size(), 2u);
    for (const auto& request : done) EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(builtFrom(), std::vector<std::int32_t>{1000});
    // Removing it again, or a queue never made, does nothing.
    service->removeQueue(nullptr);
}

TEST_F(RouteCalcServiceTest, ClosingTheAtlasCancelsStopsTheWorkerAndDropsItsAtlas) {
    blockNextBuild();
    service->submit(*queue, plan(1, 1000));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    atlas->present = false;
    // Returns only after the worker has stopped, so the state can be checked below without a wait.
    service->onAtlasClosing();
    EXPECT_FALSE(service->isWorkerRunning());
    EXPECT_EQ(service->routingAtlas(), nullptr);
    EXPECT_EQ(atlas->closed.load(), 1);
    ASSERT_EQ(client.count(), 1u);
    EXPECT_FALSE(client.take()[0]->succeeded());

    // The next atlas starts it again.
    atlas->present = true;
    // The service and its queue live on across the closing; only the worker and its atlas are made
    // again.
    service->onAtlasOpened();
    EXPECT_TRUE(service->isWorkerRunning());
    service->submit(*queue, plan(1, 3000));
    ASSERT_TRUE(client.waitFor(1));
    EXPECT_TRUE(client.take()[0]->succeeded());
}

TEST_F(RouteCalcServiceTest, ANewMapLanguageReachesTheRoutingAtlasOnTheWorker) {
    service->submit(*queue, plan(1));
    ASSERT_TRUE(client.waitFor(1));
    settings::Settings::instance().MapLanguage.set(0x0409);
    // Only leaves word for the worker, which passes the language on before a later build.
    service->languageChanged();
    // Not here, while the worker may be reading the atlas.
    EXPECT_TRUE(atlas->instances.languages().empty());
    // The first request was not taken from the client, so one is already counted and drain waits
    // for two.
    drain(1);
    const auto languages = atlas->instances.languages();
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0].first, 0x0409);
    // The second member is the thread that set the language; it must not be the test's own.
    EXPECT_NE(languages[0].second, std::this_thread::get_id());
}

TEST_F(RouteCalcServiceTest, PassedTargetsReachTheQueuedRequests) {
    blockNextBuild();
    service->submit(*queue, plan(1, 1000));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    // Queued behind the blocked build, so the passed points are counted before its first leg is
    // chosen. With legs 0 to 3 and two points passed, legs 2 and 3 are left, starting at 2002 and
    // 2003.
    service->submit(*queue, recalc(4, 2000));
    service->notifyPointsPassed(*queue, 2);
    atlas->routing.release();
    ASSERT_TRUE(client.waitFor(2));
    EXPECT_EQ(builtFrom(), (std::vector<std::int32_t>{1000, 2002, 2003}));
}

TEST_F(RouteCalcServiceTest, ANewDetourCancelsTheDetourBeingBuiltButNotTheRecalculation) {
    blockNextBuild();
    // The detour is held in its build, so the later one meets it while it is running and not
    // merely waiting.
    service->submit(*queue,
                    DetourRequest::create(planPoint(1000), planPoint(1001), app::RouteOptions(), nullptr));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    service->submit(*queue, recalc(1, 2000));
    // Submitting this cancels the blocked detour, which frees the worker; that is why the test
    // never calls release.
    service->submit(*queue,
                    DetourRequest::create(planPoint(3000), planPoint(3001), app::RouteOptions(), nullptr));
    ASSERT_TRUE(client.waitFor(3));
    // The requests come back in the order they were submitted: the cancelled detour, the
    // recalculation, the new detour.
    std::vector<std::unique_ptr<RouteRequest>> done = client.take();
    EXPECT_FALSE(done[0]->succeeded());
    EXPECT_TRUE(done[1]->succeeded());
    EXPECT_TRUE(done[2]->succeeded());
    EXPECT_EQ(builtFrom(), (std::vector<std::int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(postedCount(RouteCalcService::kLegErrorMessage), 0u);
}

}  // namespace
}  // namespace guidance
