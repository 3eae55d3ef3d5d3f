/*
 * Drives the calculation module against a fake application and a scripted atlas that records its
 * route builds. A test sets the options, calls the module, lets settle run the posted work until
 * no request is pending, and then compares the announced states, the variants and the builds.
 * Setting changes are posted too, so they have to be pumped before a baseline is taken, or their
 * recalculation is counted with the step under test. The long-route fixture adds a question that
 * calls back into the module, which covers re-entry, refusal, a switch of vehicle and an
 * exception.
 */
#include "guidance/planning/RouteCalcModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "base/threads/EventHandlers.h"
#include "guidance/calc/LongRoute.h"
#include "guidance/matching/MatchHistory.h"
#include "guidance/testing/PlanningFakes.h"
#include "render/view/MapViewport.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::planPoint;

settings::Settings& planningSettings() { return settings::Settings::instance(); }

// Every state the module announced, in order.
class ModuleStateLog {
public:
    explicit ModuleStateLog(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &ModuleStateLog::changed);
    }
    // Empties the log, so the next check sees just the states announced since. The lists compared
    // with it hold raw values: 0 idle, 1 calculating, 2 calculated, 3 failed.
    std::vector<std::int32_t> take() {
        std::vector<std::int32_t> taken;
        taken.swap(states_);
        return taken;
    }

private:
    void changed(RouteCalcStateEvent& event) { states_.push_back(event.state); }

    std::vector<std::int32_t> states_;
    os::EventConnections connections_;
};

class RouteCalcModuleTest : public testing::PlanningTest {
protected:
    // Chosen, as the program's settings are once loaded, so that copying
    // the equal permanent avoidances over them is no change.
    RouteCalcModuleTest() {
        planningSettings().AvoidCountries.set(os::String());
        // Delivers the notice while the plan is still empty, so it cannot start a calculation
        // inside a test.
        app.pump();
        // As the program hands its tracker to the module.
        module.setRoadMatcher(&app.matcher());
    }

    // Runs what is posted and waits until no request is on its way.
    void settle() {
        EXPECT_TRUE(app.pumpUntil([&] { return module.calculator().pendingCount() == 0; }));
    }
    // The road matcher publishes candidates on these elements, the first at
    // projected.
    void publishCandidates(std::initializer_list<std::uint32_t> elements, const os::Point& projected) {
        MatchHistory& history = app.matcher().history();
        MatchNode node;
        float score = 1.0f;
        for (std::uint32_t element : elements) {
            RoadHit hit;
            hit.element = element;
            MatchCandidate c;
            c.road = history.internRoad(hit);
            // The candidate points at the road record kept by the history, so it is counted as one
            // of its users.
            ++c.road->useCount;
            c.score = score;
            c.widenedScore = 10.0f;
            // Spreads the candidates one unit apart: scores 1 and 2 at x 1200 give 1200 and 1201.
            // A start taken from any but the first would show in the coordinates.
            c.projected = {projected.x + static_cast<std::int32_t>(score) - 1, projected.y};
            node.candidates.push_back(c);
            score += 1.0f;
        }
        app.matcher().publish(node);
        // A failure here ends this helper, not the test that called it.
        ASSERT_NE(app.matcher().candidates(), nullptr);
    }
    static app::RoutePlanPoint destination() {
        app::RoutePlanPoint point = planPoint(50000, 20000);
        point.name = os::String(u"Harbour");
        return point;
    }

    RouteCalcModule module{app, service.get()};
    // Declared after module, so it connects to a finished dispatcher and disconnects before the
    // module is destroyed.
    ModuleStateLog states{module.events()};
};

// The screens and the command handler look the module up by its class.
TEST_F(RouteCalcModuleTest, TheApplicationFindsTheModuleInItsTable) {
    EXPECT_NE(RouteCalcModule::classId(), RouteCalcService::moduleId());
    EXPECT_LT(RouteCalcModule::classId(), app.modules().slotCount());
    // A second module beside the fixture's own, owned by the table. The pointer is borrowed and
    // dangles after destroy, which is why the last check asks the table again.
    auto* entered = static_cast<RouteCalcModule*>(
        app.modules().enter(std::make_unique<RouteCalcModule>(app, service.get())));
    EXPECT_EQ(app.modules().find<RouteCalcModule>(), entered);
    // Before the service it calculates with.
    app.modules().destroy<RouteCalcModule>();
    EXPECT_EQ(app.modules().find<RouteCalcModule>(), nullptr);
}

TEST_F(RouteCalcModuleTest, ARouteToADestinationStartsAtThePositionAndEndsCalculatedWithTheSound) {
    // Both lists are equal, so the copy in routeTo changes nothing and posts no second
    // recalculation; the single build expected below depends on that.
    planningSettings().AvoidCountriesPermanent.set(os::String(u"AT"));
    planningSettings().AvoidCountries.set(os::String(u"AT"));
    app.pump();
    publishCandidates({41, 42}, os::Point{1200, 3400});
    scriptRoute(5000, 600);

    module.routeTo(destination());
    EXPECT_EQ(module.startMode(), RouteCalcModule::kStartAtPosition);
    ASSERT_EQ(module.plan().points.size(), 2u);
    EXPECT_EQ(module.plan().points[0].position(), (os::Point{1200, 3400}));
    EXPECT_EQ(module.plan().points[1].name, os::String(u"Harbour"));
    EXPECT_EQ(module.state(), RouteCalcModule::kCalculating);
    settle();

    EXPECT_EQ(module.state(), RouteCalcModule::kCalculated);
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(module.calculator().variants().size(), 1u);
    EXPECT_EQ(module.calculator().variants()[0]->length(), 5000);
    // One sound, with a null source because no screen was set.
    EXPECT_EQ(app.sounds.routeCalculated, (std::vector<const void*>{nullptr}));
    EXPECT_EQ(app.routes().buildTimes.size(), 1u);
    // The leg starts on the matched roads.
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Both candidate elements reach the build, though the start's coordinates come from the first
    // alone.
    EXPECT_EQ(calls[0].fromElements, (std::vector<std::int32_t>{41, 42}));
    EXPECT_EQ(calls[0].toX, 50000);
}

TEST_F(RouteCalcModuleTest, ARouteToADestinationStartsFromThePermanentCountryAvoidances) {
    planningSettings().AvoidCountriesPermanent.set(os::String(u"CH"));
    // FR belongs to an earlier route: routeTo must drop it before the options are snapshot,
    // leaving CH in the setting and in the variant.
    planningSettings().AvoidCountries.set(os::String(u"CH,FR"));
    app.pump();
    module.routeTo(destination());
    EXPECT_EQ(planningSettings().AvoidCountries.get(), os::String(u"CH"));
    // The change calculates once more, with the same plan.
    settle();
    EXPECT_EQ(module.state(), RouteCalcModule::kCalculated);
    ASSERT_EQ(module.calculator().variants().size(), 1u);
    EXPECT_EQ(module.calculator().variants()[0]->options().avoidCountries, os::String(u"CH"));
}

TEST_F(RouteCalcModuleTest, TheCurrentPositionIsFilledFromScratchFromTheBestSourceThereIs) {
    const os::Point matched{1000, 2000};
    const os::Point last{3000, 4000};
    const os::Point viewCentre{5000, 6000};
    const os::Point projected{7000, 8000};
    // The main view is shared by the whole process, so its centre is put back after the loop.
    const os::Point saved = render::MapViewport::main().center;
    render::MapViewport::main().center = viewCentre;
    struct Case {
        const char* name;
        bool candidates;
        bool matched;
        bool throws;
        os::Point last;
        os::Point expected;
        std::vector<std::int32_t> elements;
    };
    // Each source has its own coordinates, so the expected point tells which one was used. The
    // third row has a match and an exception together, and the exception must win; the last one
    // treats 0, 0 as unknown and falls to the view centre.
    const Case cases[] = {
        {"road candidates", true, true, false, last, projected, {41, 42}},
        {"matched position", false, true, false, last, matched, {}},
        {"failing fix history", false, true, true, last, last, {}},
        {"last known position", false, false, false, last, last, {}},
        {"nothing known", false, false, false, {0, 0}, viewCentre, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the candidates of the case before, which would otherwise win over the other
        // sources.
        app.matcher().reset();
        if (c.candidates) publishCandidates({41, 42}, projected);
        app.history.matched = c.matched;
        app.history.throws = c.throws;
        app.history.position = matched;
        app.lastPosition.position = c.last;

        // What an earlier fill or another point left.
        app::RoutePlanPoint point = planPoint(1, 1);
        point.elementIds.pushBack(7);
        point.candidates.pushBack(os::Point{9, 9});
        point.flags = 5;
        point.index = 12;
        point.type = 3;
        point.tag = 9;
        module.fillCurrentPosition(point);

        EXPECT_EQ(point.position(), c.expected);
        EXPECT_EQ(std::vector<std::int32_t>(point.elementIds.begin(), point.elementIds.end()), c.elements);
        EXPECT_TRUE(point.candidates.isEmpty());
        EXPECT_EQ(point.flags, 0);
        // fillCurrentPosition does not assign the index; the -1 is the default of a fresh point
        // and shows that the 12 went with the old one.
        EXPECT_EQ(point.index, -1);
        EXPECT_EQ(point.type, 0);
        EXPECT_EQ(point.tag, -1);
        EXPECT_FALSE(point.name.isEmpty());
    }
    render::MapViewport::main().center = saved;

    // The name is the position in the user's coordinate format.
    const std::int32_t format = os::Units::positionFormat;
    os::Units::positionFormat = 0;
    app.matcher().reset();
    app.history.throws = false;
    app.history.matched = true;
    // x takes the longitude 10.5 and y the latitude 47.25, while the name puts the latitude first.
    app.history.position = {os::geo::degreesToUnits(10.5), os::geo::degreesToUnits(47.25)};
    app::RoutePlanPoint point;
    module.fillCurrentPosition(point);
    // Restored before the check, so a failing comparison cannot leave the format changed for later
    // tests.
    os::Units::positionFormat = format;
    EXPECT_EQ(point.name, os::String(u"47.25000 10.50000"));
}

TEST_F(RouteCalcModuleTest, AnExplicitStartSurvivesAResetAndAStartAtThePositionDoesNot) {
    const app::RoutePlanPoint start = planPoint(700, 800);
    app::RoutePlanPoint out = planPoint(1, 1);
    EXPECT_EQ(module.getStartPoint(out), RouteCalcModule::kNoStart);
    // The 1 set beforehand shows that out is left alone without a start.
    EXPECT_EQ(out.x, 1);

    // A start alone: a plan of one point and no request.
    module.setStartPoint(start);
    EXPECT_EQ(module.plan().points.size(), 1u);
    EXPECT_EQ(module.state(), RouteCalcModule::kIdle);
    EXPECT_EQ(module.getStartPoint(out), RouteCalcModule::kExplicitStart);
    EXPECT_EQ(out.x, 700);

    module.routeTo(destination());
    ASSERT_EQ(module.plan().points.size(), 2u);
    EXPECT_EQ(module.plan().points[0].x, 700);
    EXPECT_EQ(module.startMode(), RouteCalcModule::kExplicitStart);
    settle();
    EXPECT_EQ(module.state(), RouteCalcModule::kCalculated);

    module.reset();
    EXPECT_EQ(module.state(), RouteCalcModule::kIdle);
    EXPECT_TRUE(module.calculator().variants().empty());
    // The reset frees the plan and then sets the saved start again, which leaves one point and
    // starts no request.
    ASSERT_EQ(module.plan().points.size(), 1u);
    EXPECT_EQ(module.plan().points[0].x, 700);
    EXPECT_EQ(module.startMode(), RouteCalcModule::kExplicitStart);

    // From the position: the start goes with the reset, the mode stays.
    module.recalculateFromPosition();
    // With no destination the call returns early, but the mode has already been cleared. The point
    // stays in the plan until the next reset, which no longer sees an explicit start to keep.
    EXPECT_EQ(module.startMode(), RouteCalcModule::kNoStart);
    EXPECT_EQ(module.plan().points.size(), 1u);
    module.reset();
    module.routeTo(destination());
    EXPECT_EQ(module.startMode(), RouteCalcModule::kStartAtPosition);
    settle();
    module.reset();
    EXPECT_TRUE(module.plan().points.isEmpty());
    EXPECT_FALSE(module.plan().followPoints);
    EXPECT_EQ(module.startMode(), RouteCalcModule::kStartAtPosition);
    out = planPoint(1, 1);
    EXPECT_EQ(module.getStartPoint(out), RouteCalcModule::kStartAtPosition);
    // The mode still says that the start is the position, yet the plan is empty, so out keeps its
    // 1.
    EXPECT_EQ(out.x, 1);
    // The first route gives 1, 2, the two resets 0, 0, the second route 1, 2 and the last reset 0.
    // Setting a start alone and recalculating without a destination announce nothing.
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{1, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(builds(), 2u);
}

TEST_F(RouteCalcModuleTest, RecalculatingFromThePositionReplacesTheStart) {
    module.setStartPoint(planPoint(700, 800));
    module.routeTo(destination());
    settle();
    // No candidates are published here, so the matched position is the next source in line.
    app.history.matched = true;
    app.history.position = {900, 950};
    module.recalculateFromPosition();
    EXPECT_EQ(module.startMode(), RouteCalcModule::kStartAtPosition);
    EXPECT_EQ(module.plan().points[0].position(), (os::Point{900, 950}));
    settle();
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].fromX, 700);
    EXPECT_EQ(calls[1].fromX, 900);
}

TEST_F(RouteCalcModuleTest, ARoutingSettingCalculatesAgainOnceUnlessThePlanIsOnFootOrByBicycle) {
    for (std::uint32_t vehicle : {10u, 2u, 0u, 1u}) {
        SCOPED_TRACE(vehicle);
        // Empties the plan first, so the change of vehicle below finds nothing to calculate again.
        module.reset();
        planningSettings().RoutingVehicle.set(vehicle);
        app.pump();
        module.routeTo(destination());
        settle();
        // Drops the states of the route itself; the build count is taken here for the same reason.
        states.take();
        const std::size_t before = builds();

        // Adding to the present height makes a real change on each pass; setting an equal value
        // would give no notice.
        planningSettings().VehicleHeight.set(planningSettings().VehicleHeight.get() + 10);
        settle();
        const bool recalculates = vehicle >= 2;
        EXPECT_EQ(builds() - before, recalculates ? 1u : 0u);
        EXPECT_EQ(states.take(),
                  recalculates ? (std::vector<std::int32_t>{1, 2}) : std::vector<std::int32_t>{});
    }
    // Nor without a destination.
    module.reset();
    planningSettings().RoutingVehicle.set(7);
    planningSettings().Permits.set(os::String(u"P1"));
    settle();
    // The 0 comes from the reset. The two setting changes are posted as usual, but an empty plan
    // stops them before any state is set.
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{0}));
}

TEST_F(RouteCalcModuleTest, ARecalculationPostedForAModuleThatIsGoneDoesNothing) {
    auto other = std::make_unique<RouteCalcModule>(app, service.get());
    app.pump();
    planningSettings().RoutingAvoidTollRoads.set(true);
    // The settings' notice reaches both modules, which post their
    // recalculations; this one goes before its own runs.
    ASSERT_TRUE(app.pumpOne());
    // Destroys the module while its functor is still queued. The functor's lock then fails, and
    // the pump below must not touch the freed module.
    other.reset();
    app.pump();
    // The fixture's module does run its own recalculation, but it has no destination and stays
    // idle.
    EXPECT_EQ(module.state(), RouteCalcModule::kIdle);
}

TEST_F(RouteCalcModuleTest, AlternativesAndTheVignetteRuleNeedTheAtlasAndAVehicleOnRoads) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::uint32_t vehicle;
        std::uint32_t style;
        bool avoidVignettes;
        std::int32_t optimization;
        std::int32_t extra;
        std::int32_t expectedOptimization;
    };
    // The extra is the number of variants offered less one: 3 gives 2, and style 1 offers 1 and
    // gives 0. A pedestrian gets 0 although the atlas has the bit. Mask 0x88 has both bits, so
    // avoiding vignettes turns optimization 3 into 2.
    const Case cases[] = {
        {"truck with alternatives", 0x08, 7, 0, false, 0, 2, 0},
        {"straight lines", 0x08, 7, 1, false, 0, 0, 0},
        {"car", 0x08, 2, 0, false, 1, 2, 1},
        {"pedestrian", 0x08, 0, 0, false, 3, 0, 3},
        {"vignettes avoided", 0x88, 7, 0, true, 3, 2, 2},
        // Without alternatives the vignette rule of the snapshot is undone.
        {"vignettes without alternatives", 0x80, 7, 0, true, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan is emptied before the settings change, and settle then uses up their notices,
        // so the variant checked comes from the routeTo below.
        module.reset();
        atlasOpener.mask = c.mask;
        planningSettings().RoutingVehicle.set(c.vehicle);
        planningSettings().RoutingStyle.set(c.style);
        planningSettings().RoutingAvoidVignettes.set(c.avoidVignettes);
        planningSettings().RoutingOptimization.set(c.optimization);
        settle();
        module.routeTo(destination());
        settle();
        ASSERT_EQ(module.calculator().variants().size(), 1u);
        const app::RouteOptions& options = module.calculator().variants()[0]->options();
        EXPECT_EQ(options.extra, c.extra);
        EXPECT_EQ(options.optimization, c.expectedOptimization);
    }
}

TEST_F(RouteCalcModuleTest, ThreeVariantsAreOfferedWhenTheAtlasRoutesAlongRoadsWithAlternatives) {
    const struct {
        std::uint32_t mask;
        std::uint32_t style;
        std::int32_t variants;
    } cases[] = {{0x08, 0, 3}, {0xFFFFFFFF, 2, 3}, {0x08, 1, 1}, {0xF7, 0, 1}};
    for (const auto& c : cases) {
        atlasOpener.mask = c.mask;
        planningSettings().RoutingStyle.set(c.style);
        EXPECT_EQ(module.getCommandState(), c.variants) << c.mask << " " << c.style;
    }
    // Style and mask would now give 3, which leaves the closed atlas as the reason for the 1.
    planningSettings().RoutingStyle.set(0);
    atlasOpener.mask = 0x08;
    maps.close();
    EXPECT_EQ(module.getCommandState(), 1);
}

TEST_F(RouteCalcModuleTest, AFailedCalculationEndsFailedAndSilentAndAnEmptyReadyOneSilent) {
    scriptNoRoute();
    module.routeTo(destination());
    settle();
    EXPECT_EQ(module.state(), RouteCalcModule::kFailed);
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(app.sounds.routeCalculated.empty());
    // A failed calculation stores its time as well.
    EXPECT_EQ(app.routes().buildTimes.size(), 1u);
    EXPECT_EQ(app.errorMessages, 1);

    // A calculation started over one still pending: the calculator's reset
    // tells that nothing is pending, with no variant and no sound, before
    // the new one starts.
    scriptBlock();
    module.onRoutingSettingsChanged();
    // Waits until the build is really held up, so the next call is sure to start over a pending
    // one.
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    scriptRoute(2000, 100);
    module.onRoutingSettingsChanged();
    // 1 is the blocked calculation, 2 the calculator's reset reporting it ready without variants,
    // and 1 the new calculation.
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{1, 2, 1}));
    EXPECT_TRUE(app.sounds.routeCalculated.empty());
    settle();
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(app.sounds.routeCalculated.size(), 1u);
    // One time each for the failed, the cancelled and the finished calculation.
    EXPECT_EQ(app.routes().buildTimes.size(), 3u);
}

// Shared between the tests and the question. The long-route fixture sets these anew except
// gBusyAnswer, which a test has to set before its question returns.
RouteCalcModule* gBusyModule = nullptr;
std::int32_t gBusyQuestions = 0;
bool gBusyAnswer = false;
bool gBusyThrows = false;

// The long-route question in the screens' place.  While it is open the
// user picks the destination again.
class BusyQuestion final : public VehicleQuestion {
public:
    bool switchToCar(const LongRoute&) override {
        ++gBusyQuestions;
        // Rewrites the plan with the same destination, but busy_ stops it at calculate; otherwise
        // the question would open again from within itself, without end.
        gBusyModule->routeTo(planPoint(0, 5400000));
        if (gBusyThrows) throw os::IOException(u"question box lost");
        return gBusyAnswer;
    }
};

class RouteCalcModuleLongRouteTest : public RouteCalcModuleTest {
protected:
    RouteCalcModuleLongRouteTest() {
        gBusyModule = &module;
        gBusyQuestions = 0;
        gBusyThrows = false;
        module.setVehicleQuestion(&question);
        // A bicycle from the equator more than 100 km north, on an atlas that
        // does not route bicycles that far.
        planningSettings().RoutingVehicle.set(1);
        app.history.matched = true;
        // A match at 0, 0 counts as a position, since the matched flag decides; only the last
        // known position reads 0, 0 as unknown.
        app.history.position = {0, 0};
        app.pump();
    }
    // The question belongs to this derived fixture and is destroyed before the module in the base,
    // so the module must let go of it first.
    ~RouteCalcModuleLongRouteTest() override { module.setVehicleQuestion(nullptr); }

    static app::RoutePlanPoint farNorth() { return planPoint(0, 5400000); }

    BusyQuestion question;
};

TEST_F(RouteCalcModuleLongRouteTest, RefusingTheLongRouteResetsAndACallWhileBusyDoesNothing) {
    gBusyAnswer = false;
    module.routeTo(farNorth());
    EXPECT_EQ(gBusyQuestions, 1);
    EXPECT_EQ(module.state(), RouteCalcModule::kIdle);
    EXPECT_TRUE(module.plan().points.isEmpty());
    // The 1 is set before the question is asked; the refusal then resets the module from within
    // calculate, which gives the 0 and an empty plan.
    EXPECT_EQ(states.take(), (std::vector<std::int32_t>{1, 0}));
    settle();
    EXPECT_EQ(builds(), 0u);
}

TEST_F(RouteCalcModuleLongRouteTest, AgreeingSwitchesToACarWhichCalculatesAgain) {
    gBusyAnswer = true;
    module.routeTo(farNorth());
    EXPECT_EQ(gBusyQuestions, 1);
    // The switch is written to the setting, and its notice posts the calculation for the car.
    EXPECT_EQ(planningSettings().RoutingVehicle.get(), 2u);
    settle();
    // The car's calculation raises no second question, and the bicycle's was not queued, so the
    // atlas sees one build.
    EXPECT_EQ(gBusyQuestions, 1);
    EXPECT_EQ(module.state(), RouteCalcModule::kCalculated);
    ASSERT_EQ(module.calculator().variants().size(), 1u);
    EXPECT_EQ(module.calculator().variants()[0]->options().vehicleClass, 2);
    EXPECT_EQ(builds(), 1u);
}

TEST_F(RouteCalcModuleLongRouteTest, AnExceptionLeavesTheModuleReadyToCalculateAgain) {
    gBusyThrows = true;
    EXPECT_THROW(module.routeTo(farNorth()), os::IOException);
    gBusyThrows = false;
    gBusyAnswer = false;
    module.routeTo(farNorth());
    // A second question proves that the exception cleared busy_; had the flag stayed set, routeTo
    // would have returned early, with the count at 1 and the state still calculating.
    EXPECT_EQ(gBusyQuestions, 2);
    EXPECT_EQ(module.state(), RouteCalcModule::kIdle);
}

}  // namespace
}  // namespace guidance
