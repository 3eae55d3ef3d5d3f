#include "guidance/planning/RouteVariantsCalculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/system/Geo.h"
#include "base/text/String.h"
#include "base/threads/EventHandlers.h"
#include "guidance/calc/LongRoute.h"
#include "guidance/testing/CalcFakes.h"
#include "guidance/testing/PlanningFakes.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::planPoint;

// Which of the three events arrived, in order: 'U'pdated, 'R'eady, 'F'ailed.
class VariantEventLog {
public:
    explicit VariantEventLog(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &VariantEventLog::updated);
        connections_.add(events, &VariantEventLog::ready);
        connections_.add(events, &VariantEventLog::failed);
    }
    std::string take() {
        std::string taken;
        taken.swap(log_);
        return taken;
    }

private:
    void updated(RouteVariantsUpdatedEvent&) { log_ += 'U'; }
    void ready(RouteVariantsReadyEvent&) { log_ += 'R'; }
    void failed(RouteVariantsFailedEvent&) { log_ += 'F'; }

    std::string log_;
    os::EventConnections connections_;
};

// Options that differ from each other and from the defaults by n.
app::RouteOptions variantOptions(std::int32_t n) {
    app::RouteOptions options;
    options.totalWeight = n;
    return options;
}

RouteOptionsList optionList(std::initializer_list<app::RouteOptions> entries) {
    RouteOptionsList list;
    for (const app::RouteOptions& o : entries) list.pushBack(o);
    return list;
}

os::Vector<app::RoutePlanPoint> variantPlan(std::int32_t points) {
    os::Vector<app::RoutePlanPoint> plan;
    for (std::int32_t i = 0; i < points; ++i) plan.pushBack(planPoint(1000 + 100 * i));
    return plan;
}

class RouteVariantsCalculatorTest : public testing::PlanningTest {
protected:
    // Calculates the plan with the option sets and waits until nothing is
    // pending.
    std::int32_t calculateAll(std::initializer_list<app::RouteOptions> entries, std::int32_t points = 2) {
        const std::int32_t r = calculator.calculate(variantPlan(points), optionList(entries));
        EXPECT_TRUE(app.pumpUntil([&] { return calculator.pendingCount() == 0; }));
        return r;
    }
    std::vector<std::int32_t> lengths() {
        std::vector<std::int32_t> out;
        for (const auto& v : calculator.variants()) out.push_back(v->length());
        return out;
    }

    RouteVariantsCalculator calculator{service.get()};
    VariantEventLog events{calculator.events()};
};

TEST_F(RouteVariantsCalculatorTest, VariantsRankByTimeThenDelayWithGapsToTheFastest) {
    // Route times shown 1.2 times longer, truncated: 600, 540 and 700; then
    // two of 480 that only their delays (60 and 48 shown) tell apart.
    scriptRoute(1000, 500);
    scriptRoute(1100, 450);
    scriptRoute(1200, 584);
    scriptRoute(1300, 400, 50);
    scriptRoute(1400, 400, 40);
    EXPECT_EQ(calculateAll({variantOptions(1), variantOptions(2), variantOptions(3)}), 2);
    EXPECT_EQ(events.take(), "UUR");
    EXPECT_EQ(lengths(), (std::vector<std::int32_t>{1100, 1000, 1200}));
    const auto timesAndGaps = [&] {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const auto& v : calculator.variants()) out.emplace_back(v->cachedTime().seconds, v->timeGap());
        return out;
    };
    using TimeAndGap = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(timesAndGaps(), (TimeAndGap{{540, 0}, {600, 60}, {700, 160}}));

    calculateAll({variantOptions(4), variantOptions(5)});
    EXPECT_EQ(events.take(), "UR");
    EXPECT_EQ(lengths(), (std::vector<std::int32_t>{1400, 1300, 1100, 1000, 1200}));
    EXPECT_EQ(timesAndGaps(), (TimeAndGap{{480, 0}, {480, 0}, {540, 60}, {600, 120}, {700, 220}}));
    EXPECT_EQ(calculator.variants()[0]->cachedTime().delay, 48);
    EXPECT_EQ(calculator.variants()[1]->cachedTime().delay, 60);
    // Every request carried a plan of one leg and its own options.
    EXPECT_EQ(builds(), 5u);
    EXPECT_EQ(calculator.variants()[0]->options(), variantOptions(5));
}

TEST_F(RouteVariantsCalculatorTest, ARouteOfAKnownLengthIsDroppedAndEqualOptionsReplaceTheirVariant) {
    scriptRoute(1000, 600);
    scriptRoute(1000, 300);
    calculateAll({variantOptions(1), variantOptions(2)});
    ASSERT_EQ(calculator.variants().size(), 1u);
    EXPECT_EQ(calculator.variants()[0]->options(), variantOptions(1));
    EXPECT_EQ(calculator.variants()[0]->cachedTime().seconds, 720);

    // The same options again: the old variant goes, the new route stands in
    // its place, although its length is the one the old variant had.
    scriptRoute(1000, 100);
    calculateAll({variantOptions(1)});
    ASSERT_EQ(calculator.variants().size(), 1u);
    EXPECT_EQ(calculator.variants()[0]->cachedTime().seconds, 120);
    EXPECT_EQ(events.take(), "URR");
}

// One request asked for alternatives gives a variant for its main route and
// one for each alternative of another length, all ranked together.
TEST_F(RouteVariantsCalculatorTest, EachAlternativeOfARequestBecomesAVariantOfItsOwn) {
    testing::BuildStep step;
    step.length = 1000;
    step.seconds = 500;
    step.alternatives = {{1200, 450, true}, {1000, 400, true}, {1300, 700, true}};
    atlas->routing.script(step);
    calculateAll({variantOptions(1)});
    EXPECT_EQ(events.take(), "R");
    EXPECT_EQ(lengths(), (std::vector<std::int32_t>{1200, 1000, 1300}));
    std::vector<std::int32_t> gaps;
    for (const auto& v : calculator.variants()) gaps.push_back(v->timeGap());
    EXPECT_EQ(gaps, (std::vector<std::int32_t>{0, 60, 300}));
    EXPECT_EQ(builds(), 1u);
}

TEST_F(RouteVariantsCalculatorTest, APlanWithoutLegsGivesOneEmptyVariant) {
    for (std::int32_t points : {1, 0}) {
        SCOPED_TRACE(points);
        calculator.reset();
        events.take();
        calculateAll({variantOptions(1), variantOptions(2)}, points);
        // The second request's empty route has the length of the first's.
        ASSERT_EQ(calculator.variants().size(), 1u);
        EXPECT_EQ(calculator.variants()[0]->length(), 0);
        EXPECT_EQ(events.take(), "UR");
    }
    EXPECT_EQ(builds(), 0u);
}

TEST_F(RouteVariantsCalculatorTest, AResetDropsThePendingRequestsWhichChangeNothingWhenTheyComeBack) {
    // The second request is cancelled before its turn: it is not built.
    scriptBlock();
    calculator.calculate(variantPlan(2), optionList({variantOptions(1), variantOptions(2)}));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    EXPECT_EQ(calculator.pendingCount(), 2u);

    calculator.reset();
    EXPECT_EQ(events.take(), "R");
    EXPECT_EQ(calculator.pendingCount(), 0u);
    EXPECT_TRUE(calculator.plan().followPoints);

    // Queued behind the two, so they are back when it is.
    scriptRoute(3000, 100);
    calculateAll({variantOptions(3)});
    ASSERT_EQ(calculator.variants().size(), 1u);
    EXPECT_EQ(calculator.variants()[0]->length(), 3000);
    EXPECT_EQ(events.take(), "R");

    // Nothing pending: a reset tells nobody.
    calculator.reset();
    EXPECT_EQ(events.take(), "");
    EXPECT_TRUE(calculator.variants().empty());
}

// The request being built and the one behind it go with the calculator,
// and nothing reaches it afterwards.
TEST_F(RouteVariantsCalculatorTest, ACalculatorGoesWhileItsRequestsAreOnTheirWay) {
    auto leaving = std::make_unique<RouteVariantsCalculator>(service.get());
    scriptBlock();
    leaving->calculate(variantPlan(2), optionList({variantOptions(1), variantOptions(2)}));
    ASSERT_TRUE(atlas->routing.waitUntilBlocked());
    leaving.reset();
    app.pump();
    // The service goes on serving the others.
    scriptRoute(1000, 60);
    calculateAll({variantOptions(3)});
    EXPECT_EQ(calculator.variants().size(), 1u);
}

TEST_F(RouteVariantsCalculatorTest, ARequestWithoutRouteFailsAndTheOthersGoOn) {
    scriptNoRoute();
    scriptRoute(1000, 60);
    calculateAll({variantOptions(1), variantOptions(2)});
    EXPECT_EQ(events.take(), "FR");
    ASSERT_EQ(calculator.variants().size(), 1u);
    EXPECT_EQ(calculator.variants()[0]->options(), variantOptions(2));
}

TEST_F(RouteVariantsCalculatorTest, WithoutAServiceEveryRequestFails) {
    RouteVariantsCalculator alone(nullptr);
    VariantEventLog log(alone.events());
    EXPECT_EQ(alone.calculate(variantPlan(2), optionList({variantOptions(1), variantOptions(2)})), 2);
    EXPECT_TRUE(app.pumpUntil([&] { return alone.pendingCount() == 0; }));
    EXPECT_EQ(log.take(), "FF");
    EXPECT_TRUE(alone.variants().empty());
}

std::int32_t gVariantQuestions = 0;
bool gVariantAnswer = false;

TEST_F(RouteVariantsCalculatorTest, AnEmptyListOrARefusedLongRouteAnswersEightAndASwitchToACarTwo) {
    EXPECT_EQ(calculator.calculate(variantPlan(2), RouteOptionsList()), RouteVariantsCalculator::kRefused);
    EXPECT_EQ(calculator.pendingCount(), 0u);

    // A bicycle route of more than 100 km on an atlas that does not route
    // bicycles that far: the user is asked.
    struct Question final : VehicleQuestion {
        bool switchToCar(const LongRoute& route) override {
            ++gVariantQuestions;
            EXPECT_EQ(route.vehicleKind, 1);
            return gVariantAnswer;
        }
    } question;
    calculator.setVehicleQuestion(&question);
    os::Vector<app::RoutePlanPoint> farNorth;
    farNorth.pushBack(planPoint(0, 0));
    farNorth.pushBack(planPoint(0, 5400000));
    ASSERT_GE(os::geo::distance(farNorth[0].position(), farNorth[1].position()), kLongRouteMetres);
    app::RouteOptions car = variantOptions(1);
    app::RouteOptions bicycle = variantOptions(2);
    bicycle.vehicleClass = 1;
    for (const auto& [answer, result] : {std::pair{false, 8}, std::pair{true, 2}}) {
        gVariantQuestions = 0;
        gVariantAnswer = answer;
        EXPECT_EQ(calculator.calculate(farNorth, optionList({car, bicycle, car})), result);
        EXPECT_EQ(gVariantQuestions, 1);
        // The car's request went before the question and stays queued.
        EXPECT_TRUE(app.pumpUntil([&] { return calculator.pendingCount() == 0; }));
        EXPECT_EQ(calculator.variants().size(), 1u);
    }
    calculator.setVehicleQuestion(nullptr);
    EXPECT_EQ(builds(), 2u);
}

// --- One variant's measures ----------------------------------------------------------------

TEST_F(RouteVariantsCalculatorTest, AVariantsTimeIsScaledAndCachedOrByLengthWithJams) {
    testing::FakeJamSource jams;
    struct Case {
        const char* name;
        std::int32_t routeSeconds;
        std::int32_t optimization;
        bool withJams;
        float speed;
        TravelTime time;
        bool cached;
    };
    const Case cases[] = {
        {"free roads", 601, 0, false, 50.0f, {721, 13}, true},
        {"length-based without jams", 601, 1, false, 50.0f, {721, 13}, true},
        // 1500 m at 60 km/h.
        {"length-based with jams", 601, 1, true, 60.0f, {90, 0}, false},
        {"standing still", 601, 1, true, 0.4f, {0, 0}, false},
        {"time-based with jams", 601, 3, true, 60.0f, {721, 13}, true},
        {"no time", -1, 0, false, 50.0f, {-1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto leg = std::make_unique<testing::FakeRoute>(1500);
        leg->seconds = c.routeSeconds;
        leg->delaySeconds = 11;
        RouteVariant variant(variantOptions(1));
        ASSERT_TRUE(variant.route().appendLeg(std::move(leg), planPoint(5)));
        EXPECT_EQ(variant.time(c.withJams ? &jams : nullptr, c.speed, c.optimization), c.time);
        EXPECT_EQ(variant.cachedTime(), c.cached ? c.time : (TravelTime{-1, 0}));
        EXPECT_EQ(variant.length(), 1500);
    }
}

}  // namespace
}  // namespace guidance
