#include "warnings/engine/WarningsEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "warnings/testing/EngineFakes.h"

namespace warnings {
namespace {

using testing::EventLog;
using testing::EventPath;
using testing::FakePathAhead;
using testing::FakeWarning;
using testing::ScriptedSource;

// A camera of the speed category at a path position, standing at its own
// map point unless given one.
FakeWarning::Setup camera(float at, std::uint8_t tag, os::Point point = {0, 0}) {
    FakeWarning::Setup setup;
    setup.at = at;
    setup.tag = tag;
    setup.point = point.x == 0 && point.y == 0 ? os::Point{static_cast<std::int32_t>(at), 1} : point;
    return setup;
}

FakeWarning::Setup routePoint(float at, std::uint8_t tag) {
    FakeWarning::Setup setup;
    setup.category = kRoutePointCategory;
    setup.sourceKind = kRoutePointSource;
    setup.at = at;
    setup.tag = tag;
    return setup;
}

// An engine over a camera source and a route-point source on one valid
// path; the test fills the sources before it builds the engine.
class EngineTest : public ::testing::Test {
protected:
    void build() {
        drop();
        pathAhead_.context = path_->asContext();
        engine_ = std::make_unique<WarningsEngine>(std::vector<WarningSource*>{&cameras_, &routePoints_},
                                                   pathAhead_, speedcamEvents_);
        log_ = std::make_unique<EventLog>();
        log_->listenToEngine(*engine_);
    }
    // The log listens to the engine: it goes first.
    void drop() {
        log_.reset();
        engine_.reset();
    }
    std::vector<std::string> events() { return log_->take(); }

    // Tags of the list, in order, and which are shown.
    std::vector<int> tags() const {
        std::vector<int> out;
        for (const auto& entry : engine_->warnings()) out.push_back(static_cast<FakeWarning&>(*entry).tag());
        return out;
    }
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (const auto& entry : engine_->warnings()) out.push_back(entry->isShown());
        return out;
    }
    void driveTo(float metres) {
        const float moved = metres - vehicle_;
        vehicle_ = metres;
        path_->advanced(moved);
    }

    float vehicle_ = 0.0f;
    ScriptedSource cameras_{kSpeedcamSource, {}, &vehicle_};
    ScriptedSource routePoints_{kRoutePointSource, {}, &vehicle_};
    os::RefPtr<EventPath> path_ = EventPath::make();
    FakePathAhead pathAhead_;
    os::EventDispatcher speedcamEvents_;
    std::unique_ptr<WarningsEngine> engine_;
    std::unique_ptr<EventLog> log_;
};

TEST_F(EngineTest, ShowsFiveCameraPositionsAndCollectsTheNextWhenOneIsPassed) {
    for (std::uint8_t i = 1; i <= 7; ++i) cameras_.setups().push_back(camera(1000.0f * i, i));
    build();
    // Six positions collected, the sixth hidden; the seventh waits.
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));

    driveTo(1500.0f);
    EXPECT_EQ(tags(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "progress"}));
}

TEST_F(EngineTest, CollectsNothingBeyondTwentyKilometres) {
    struct Case {
        float at;
        bool collectedAtOnce;
    };
    const Case cases[] = {{20000.0f, true}, {20001.0f, false}, {20000.4f, true}, {20000.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        vehicle_ = 0.0f;
        cameras_.setups() = {camera(c.at, 1)};
        build();
        EXPECT_EQ(engine_->warnings().size(), c.collectedAtOnce ? 1u : 0u);
        // One metre on, it is collected at the next refresh.
        driveTo(1.0f);
        EXPECT_EQ(tags(), std::vector<int>{1});
        drop();
    }
}

TEST_F(EngineTest, CamerasAtOnePointAreShownTogetherAndCountedOnce) {
    // Five positions, the fifth with a twin; the sixth position still comes
    // in (the twin did not count) and is the one hidden.
    for (std::uint8_t i = 1; i <= 5; ++i) cameras_.setups().push_back(camera(1000.0f * i, i));
    FakeWarning::Setup twin = camera(5000.0f, 9, cameras_.setups()[4].point);
    cameras_.setups().push_back(twin);
    cameras_.setups().push_back(camera(6000.0f, 6));
    cameras_.setups().push_back(camera(7000.0f, 7));
    build();
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 4, 5, 9, 6}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, true, false}));
}

TEST_F(EngineTest, ATwinOfAHiddenCameraIsHiddenToo) {
    // Five positions and a twin of the fifth come first, then a nearer
    // camera, which is the one hidden.  Once sorted, the nearer one takes a
    // place at the next refresh and pushes the fifth and its twin out.
    for (std::uint8_t i = 1; i <= 5; ++i) cameras_.setups().push_back(camera(1000.0f * i, i));
    cameras_.setups().push_back(camera(5000.0f, 9, cameras_.setups()[4].point));
    cameras_.setups().push_back(camera(500.0f, 10));
    build();
    ASSERT_EQ(tags(), (std::vector<int>{10, 1, 2, 3, 4, 5, 9}));
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, true, true, true, true}));
    events();
    driveTo(1.0f);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false, false}));
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "progress"}));
}

TEST_F(EngineTest, ATwinCollectedLaterGoesWithTheCameraAlreadyListed) {
    // Six positions fill the list and the twin of the sixth waits; once the
    // first is passed the sixth is shown, and its twin joins it uncounted.
    for (std::uint8_t i = 1; i <= 6; ++i) cameras_.setups().push_back(camera(1000.0f * i, i));
    cameras_.setups().push_back(camera(6000.0f, 9, cameras_.setups()[5].point));
    build();
    ASSERT_EQ(tags(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    driveTo(1000.0f);
    // Camera 1 is passed: 2..6 and the twin of 6 are five positions.
    EXPECT_EQ(tags(), (std::vector<int>{2, 3, 4, 5, 6, 9}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, true}));
}

TEST_F(EngineTest, ASourceEventRebuildsOnlyItsKind) {
    for (std::uint8_t i = 1; i <= 6; ++i) cameras_.setups().push_back(camera(1000.0f * i, i));
    routePoints_.setups() = {routePoint(2500.0f, 20), routePoint(8000.0f, 21)};
    build();
    const WarningList before = engine_->warnings();
    ASSERT_EQ(before.size(), 8u);
    events();

    routePoints_.setups() = {routePoint(3500.0f, 22)};
    routePoints_.changed();

    EXPECT_EQ(cameras_.queriesMade, 1);
    EXPECT_EQ(routePoints_.queriesMade, 2);
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 22, 4, 5, 6}));
    // The cameras are the same objects with the flags they had.
    for (const auto& entry : engine_->warnings()) {
        if (entry->category() != kSpeedCategory) continue;
        bool kept = false;
        for (const auto& old : before) kept = kept || old.get() == entry.get();
        EXPECT_TRUE(kept);
    }
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false, true, true, false}));
    EXPECT_EQ(events(), std::vector<std::string>{"changed"});

    // The same stops again: nothing to tell.
    routePoints_.changed();
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(EngineTest, InvalidationEmptiesTheListAndTellsOnlyWhenItHadEntries) {
    struct Case {
        bool withEntries;
        std::vector<std::string> events;
    };
    const Case cases[] = {{true, {"changed"}}, {false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withEntries);
        path_ = EventPath::make();
        cameras_.setups().clear();
        if (c.withEntries) cameras_.setups().push_back(camera(500.0f, 1));
        build();
        events();
        path_->invalidate();
        EXPECT_TRUE(engine_->warnings().empty());
        EXPECT_EQ(engine_->findQuery(kSpeedcamSource), nullptr);
        EXPECT_EQ(events(), c.events);
        drop();
    }

    // A new context builds every query from its start.
    path_ = EventPath::make();
    cameras_.setups() = {camera(500.0f, 1)};
    build();
    path_->invalidate();
    const std::int32_t made = cameras_.queriesMade;
    pathAhead_.change(EventPath::make()->asContext());
    EXPECT_EQ(cameras_.queriesMade, made + 1);
    EXPECT_EQ(tags(), std::vector<int>{1});
}

TEST_F(EngineTest, TellsTheProgressOnEveryAdvance) {
    cameras_.setups() = {camera(5000.0f, 1)};
    build();
    events();
    driveTo(12.5f);
    EXPECT_EQ(events(), std::vector<std::string>{"progress"});
    EXPECT_FLOAT_EQ(log_->metres, 12.5f);
    path_->advanced(0.0f);
    EXPECT_EQ(events(), std::vector<std::string>{"progress"});
}

TEST_F(EngineTest, DropsWhatHasReachedItsEndAndTellsIt) {
    FakeWarning::Setup zone = camera(1000.0f, 1);
    zone.after = 200.0f;
    cameras_.setups() = {zone, camera(8000.0f, 2)};
    build();
    events();
    driveTo(1100.0f);
    EXPECT_EQ(tags(), (std::vector<int>{1, 2}));
    EXPECT_EQ(events(), std::vector<std::string>{"progress"});
    driveTo(1200.0f);
    EXPECT_EQ(tags(), std::vector<int>{2});
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "progress"}));
}

TEST_F(EngineTest, OrdersByDistanceThenSideDistanceThenTypeThenId) {
    auto at = [](float metres, float side, std::int32_t type, std::uint8_t tag) {
        FakeWarning::Setup setup = routePoint(metres, tag);
        setup.side = side;
        setup.type = type;
        return setup;
    };
    routePoints_.setups() = {at(900.0f, 0.0f, 0, 1),  at(500.0f, 30.0f, 0, 2), at(500.0f, 10.0f, 5, 3),
                             at(500.0f, 10.0f, 2, 4), at(500.0f, 10.0f, 2, 5), at(100.0f, 99.0f, 9, 6)};
    build();
    EXPECT_EQ(tags(), (std::vector<int>{6, 4, 5, 3, 2, 1}));
}

TEST_F(EngineTest, AnObjectThatFailsToCompareCostsTheListNothing) {
    FakeWarning::Setup unreadable = routePoint(500.0f, 2);
    unreadable.unreadableSide = true;
    routePoints_.setups() = {routePoint(900.0f, 1), unreadable, routePoint(500.0f, 3), routePoint(100.0f, 4)};
    build();
    // The sort gave up: every object is still there, in the order collected.
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EngineTest, WithoutAValidContextTheListStaysEmpty) {
    cameras_.setups() = {camera(500.0f, 1)};
    os::RefPtr<EventPath> stale = EventPath::make();
    stale->invalidate();
    struct Case {
        const char* name;
        os::RefPtr<PathContext> context;
    };
    const Case cases[] = {{"none", nullptr}, {"invalid", stale->asContext()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pathAhead_.context = c.context;
        WarningsEngine engine({&cameras_, &routePoints_}, pathAhead_, speedcamEvents_);
        EXPECT_TRUE(engine.warnings().empty());
        EXPECT_EQ(engine.findQuery(kSpeedcamSource), nullptr);
        // A source event then makes a query over no context, which yields
        // nothing.
        cameras_.changed();
        EXPECT_EQ(cameras_.contexts.back(), c.context.get());
        EXPECT_TRUE(engine.warnings().empty());
    }
}

TEST_F(EngineTest, NewWarningTypesRebuildEverything) {
    cameras_.setups() = {camera(500.0f, 1)};
    routePoints_.setups() = {routePoint(700.0f, 2)};
    build();
    events();
    WarningTypesChangedEvent types;
    speedcamEvents_.dispatch(types);
    EXPECT_EQ(cameras_.queriesMade, 2);
    EXPECT_EQ(routePoints_.queriesMade, 2);
    EXPECT_EQ(tags(), (std::vector<int>{1, 2}));
    EXPECT_EQ(events(), std::vector<std::string>{"changed"});
}

TEST_F(EngineTest, ThePlaceStepRunsForItsKindsOnly) {
    static std::vector<std::int32_t> asked;
    asked.clear();
    ScriptedSource fuel{kFuelSource, {}, &vehicle_};
    ScriptedSource food{kFoodSource, {}, &vehicle_};
    pathAhead_.context = path_->asContext();
    WarningsEngine engine({&cameras_, &routePoints_, &fuel, &food}, pathAhead_, speedcamEvents_,
                          [](std::int32_t kind, WarningQuery* query, WarningList&) {
                              asked.push_back(kind);
                              EXPECT_EQ(query->kind(), kind);
                          });
    EXPECT_EQ(asked, (std::vector<std::int32_t>{kFuelSource, kFoodSource}));
}

}  // namespace
}  // namespace warnings
