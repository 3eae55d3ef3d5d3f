/*
 * Checks the small parts a route build leans on, one at a time: the sets and handles that own
 * routes, the comparison of options, the request's release of the open flags, nested progress
 * ranges, edge positions and the jam costs of each map. Routes, graphs and the atlas are fakes,
 * and a route is recognised by the element number of its single step. The jam doubles form a
 * chain: the service source hands out one source per map, the code under test wraps that as jam
 * data, and a cost adjuster uses the data. Several tests run tables of cases under SCOPED_TRACE,
 * so a failure names its case.
 */
#include "routing/multimap/building/RouteBuildSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteLegs.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/route/RouteList.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"
#include "routing/testing/FakeMapRoute.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeMapRoute;
using routing::testing::FakeRouteStep;

// A one-step route whose element names it.
std::unique_ptr<guidance::Route> supportRoute(std::uint32_t element) {
    FakeRouteStep step;
    step.element = element;
    // Cost, length and end point are the same for all routes made here, so the element is the only
    // thing that tells two of them apart.
    step.cost = 16;
    step.length = 10;
    step.to = {100, 0};
    return std::make_unique<FakeMapRoute>(std::vector<FakeRouteStep>{step});
}

// Null and routes of another type both give 0xFFFFFFFF, since dynamic_cast turns either into null.
// Comparing with a small element number then fails as an ordinary expectation instead of crashing.
std::uint32_t supportRouteElement(const guidance::Route* route) {
    const auto* fake = dynamic_cast<const FakeMapRoute*>(route);
    return fake != nullptr ? fake->steps().front().element : 0xFFFFFFFFu;
}

// A progress that records every position it is given.
class RecordingRouteProgress final : public os::ProgressBase {
public:
    RecordingRouteProgress() : os::ProgressBase(os::String(), 0, 100) {}
    // Repeated positions are kept too, so tests can compare the exact sequence of reports.
    void setPercent(std::int32_t percent, bool) override { positions.push_back(percent); }
    bool isCancelled() const override { return cancelled; }
    void cancel() override { cancelled = true; }

    std::vector<std::int32_t> positions;
    bool cancelled = false;
};

// One map's jams as the traffic part gives them: a status and ratio per
// directed reference, nothing known elsewhere.
class SupportMapJams final : public app::JamSource {
public:
    // The reference is twice the element number plus a direction bit, so 15 is element 7 with
    // direction 1. The numbers a and b form the ratio that scales the cost of a slowed road: 3 and
    // 2 turn 100 into 150.
    struct Jam {
        std::uint32_t ref;
        std::int32_t status;
        std::int32_t a;
        std::int32_t b;
    };
    SupportMapJams(std::vector<Jam> jams, std::uint32_t changeStamp)
        : jams_(std::move(jams)), stamp_(changeStamp) {}

    // Scans in list order, so the first entry for a reference wins. The ratio is written only on a
    // match; with kNoInfo the caller's values stay as they were.
    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override {
        for (const Jam& jam : jams_) {
            if (jam.ref != ref) continue;
            a = jam.a;
            b = jam.b;
            return jam.status;
        }
        return kNoInfo;
    }
    bool hasInfo(std::uint32_t ref) override {
        // An unknown reference leaves these two untouched, so they start as the neutral ratio 1/1.
        // Only the returned status matters here.
        std::int32_t a = 1;
        std::int32_t b = 1;
        return status(ref, a, b) != kNoInfo;
    }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return stamp_; }
    bool isActive(std::int32_t) override { return true; }

private:
    std::vector<Jam> jams_;
    std::uint32_t stamp_;
};

// The service's source over an atlas: map 3 has jams, no other map has.
class SupportAtlasJams final : public MultiMapJamSource {
public:
    // The kind is noted before the map number is looked at, so maps without jams show up in kinds
    // as well. The caller owns the source it gets, and null stands for a map with no jams.
    std::unique_ptr<app::JamSource> forMap(std::int32_t mapNumber, std::int32_t kind, float) override {
        kinds.push_back(kind);
        if (mapNumber != 3) return nullptr;
        // References 14 and 15 are the two directions of element 7, and 16 is direction 0 of
        // element 8. Reference 17, the other direction of element 8, has no entry and so reads as
        // kNoInfo.
        return std::make_unique<SupportMapJams>(std::vector<SupportMapJams::Jam>{{2 * 7, kClosed, 1, 1},
                                                                                 {2 * 7 + 1, 1, 3, 2},
                                                                                 {2 * 8, kFree, 1, 1}},
                                                41);
    }
    // The source-wide query knows nothing and gives the neutral ratio 1/1, so with this double
    // jams can only come through forMap().
    std::int32_t status(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        a = 1;
        b = 1;
        return kNoInfo;
    }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 41; }
    bool isActive(std::int32_t) override { return true; }

    std::vector<std::int32_t> kinds;
};

// The set starts with main route 1, and each call to nextAlternative() replaces it with the next
// alternative that is not null. For {0, 7} the first call passes over the null and makes 7 the
// main route; the second finds nothing left, so the set has no route.
TEST(RouteSetTest, NextAlternativeSkipsNullAlternativesAndEndsWithoutRoute) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> alternatives;  // 0: a null alternative
        std::vector<std::uint32_t> mains;         // the main routes seen after each call
    };
    const Case cases[] = {
        {"null then a route", {0, 7}, {7, 0}},
        {"no alternatives", {}, {0}},
        {"two routes in order", {5, 6}, {5, 6, 0}},
        {"only null alternatives", {0, 0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteSet set(supportRoute(1));
        for (std::uint32_t a : c.alternatives) set.appendAlternative(a == 0 ? nullptr : supportRoute(a));
        // Appending does not touch the main route: route 1 is still there before the first call,
        // even when all alternatives are null.
        ASSERT_TRUE(set.hasRoute());
        for (std::uint32_t expected : c.mains) {
            set.nextAlternative();
            if (expected == 0) {
                EXPECT_FALSE(set.hasRoute());
                EXPECT_EQ(set.route(), nullptr);
            } else {
                EXPECT_EQ(supportRouteElement(set.route()), expected);
            }
        }
    }
}

TEST(RouteSetTest, TakenRoutesLeaveNullsAndTheSetDeletesTheRest) {
    // Under the leak checker: the alternatives the set still holds go with
    // it, the taken ones with their new owners.
    auto set = os::RefPtr<RouteSet>::adopt(new RouteSet(supportRoute(1)));
    set->appendAlternative(supportRoute(2));
    set->appendAlternative(supportRoute(3));
    // Taking moves the route out but keeps its slot, so the count stays 2 and later indices do not
    // shift. The next call to nextAlternative() passes over the emptied slot like any other null
    // and goes on to route 3.
    std::unique_ptr<guidance::Route> second = set->takeAlternative(0);
    EXPECT_EQ(supportRouteElement(second.get()), 2u);
    EXPECT_EQ(set->alternative(0), nullptr);
    EXPECT_EQ(set->alternativeCount(), 2u);
    set->nextAlternative();
    EXPECT_EQ(supportRouteElement(set->route()), 3u);
}

// What takeRouteObject() returns depends on what the handle holds: null when it is empty, the bare
// route when there is no alternative, and a RouteList when there are alternatives that are not
// null. Taking moves ownership out, so the handle is empty afterwards.
TEST(RouteHandleTest, HandsOutOneRouteOrAListOfTheMainRouteAndItsAlternatives) {
    RouteHandle empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.takeRouteObject(), nullptr);

    RouteHandle single;
    single.setRoute(supportRoute(4));
    EXPECT_EQ(supportRouteElement(single.route()), 4u);
    std::unique_ptr<app::RouteObject> one = single.takeRouteObject();
    // A failed cast gives null and so the element 0xFFFFFFFF, which means this line also checks
    // that the object is a single route.
    EXPECT_EQ(supportRouteElement(dynamic_cast<guidance::Route*>(one.get())), 4u);
    EXPECT_TRUE(single.isEmpty());

    // Null alternatives do not make a list.
    auto lone = os::RefPtr<RouteSet>::adopt(new RouteSet(supportRoute(5)));
    lone->appendAlternative(nullptr);
    RouteHandle fromLone;
    fromLone.setRouteSet(lone);
    std::unique_ptr<app::RouteObject> plain = fromLone.takeRouteObject();
    EXPECT_EQ(supportRouteElement(dynamic_cast<guidance::Route*>(plain.get())), 5u);

    auto set = os::RefPtr<RouteSet>::adopt(new RouteSet(supportRoute(1)));
    set->appendAlternative(supportRoute(2));
    set->appendAlternative(nullptr);
    set->appendAlternative(supportRoute(3));
    RouteHandle handle;
    handle.setRouteSet(set);
    // This has to come before the take: until then the handle refers to the set and shows its main
    // route.
    EXPECT_EQ(handle.routeSet(), set.get());
    EXPECT_EQ(supportRouteElement(handle.route()), 1u);
    std::unique_ptr<app::RouteObject> object = handle.takeRouteObject();
    auto* list = dynamic_cast<RouteList*>(object.get());
    ASSERT_NE(list, nullptr);
    // One main route and three alternatives, one of them null, make three entries: the main route
    // first, then the alternatives in the order they were appended.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(supportRouteElement(&list->at(0)), 1u);
    EXPECT_EQ(supportRouteElement(&list->at(1)), 2u);
    EXPECT_EQ(supportRouteElement(&list->at(2)), 3u);
    EXPECT_TRUE(handle.isEmpty());

    // A set that has lost its main route gives an empty handle.
    auto spent = os::RefPtr<RouteSet>::adopt(new RouteSet(nullptr));
    RouteHandle none;
    none.setRouteSet(spent);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.routeSet(), nullptr);
}

// Each case edits a copy of the default options and says whether the two still count as equal. The
// switches are negated rather than set, so those cases differ from the default whatever it is.
TEST(RouteOptionsComparisonTest, TheHeadingAndJamUseDoNotCount) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(app::RouteOptions&);
        bool equal;
    };
    const Case cases[] = {
        {"same", [](app::RouteOptions&) {}, true},
        {"heading", [](app::RouteOptions& o) { o.heading = 271.0f; }, true},
        {"heading option", [](app::RouteOptions& o) { o.headingKnown = !o.headingKnown; }, true},
        {"jam use", [](app::RouteOptions& o) { o.useJams = !o.useJams; }, true},
        {"all three",
         [](app::RouteOptions& o) {
             o.heading = 12.0f;
             o.headingKnown = true;
             o.useJams = false;
         },
         true},
        {"avoid ferries", [](app::RouteOptions& o) { o.avoidFerries = !o.avoidFerries; }, false},
        {"optimisation", [](app::RouteOptions& o) { o.optimization = 1; }, false},
        {"vehicle", [](app::RouteOptions& o) { o.vehicleClass = 7; }, false},
        {"alternatives", [](app::RouteOptions& o) { o.extra = 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::RouteOptions a;
        app::RouteOptions b = a;
        c.change(b);
        EXPECT_EQ(equalIgnoringHeading(a, b), c.equal);
        // Both argument orders are tried, since the comparison has to be symmetric.
        EXPECT_EQ(equalIgnoringHeading(b, a), c.equal);
    }
}

// A request gives the open flag back in its destructor, which is why each one lives in its own
// block and the atlas is looked at after the block ends. Built with false it releases nothing;
// built with true it releases kRoutingOpenFlag once.
TEST(RouteBuildRequestTest, TheReleaseFlagDecidesWhetherTheOpenFlagsGoBack) {
    FakeAtlasDescription d;
    d.maps = {FakeAtlasMap{}};
    FakeAtlas atlas(d);
    AtlasRouteState state(atlas);
    {
        RouteBuildRequest keep(&state, false);
        EXPECT_EQ(keep.radius, 0);
        EXPECT_FALSE(keep.bothLocated);
    }
    EXPECT_TRUE(atlas.releasedFlags().empty());
    { RouteBuildRequest release(&state, true); }
    EXPECT_EQ(atlas.releasedFlags(), (std::vector<std::uint32_t>{RouteBuildRequest::kRoutingOpenFlag}));
}

// A part maps 0..100 onto its stretch of the parent: in 90..100, 50 becomes 90 + 50 * 10 / 100 =
// 95. Nesting repeats this: inner is 10..20 of fallback, so its 50 is 15 there and 91.5 at the
// top, reported as 91.
TEST(RouteProgressPartTest, PartsMapOntoTheirParentAndShareItsCancelFlag) {
    RecordingRouteProgress top;
    ProgressPart fallback(&top, 90, 100);
    fallback.setPercent(0);
    fallback.setPercent(50);
    fallback.setPercent(100);
    // Out-of-range values stay inside the part.
    fallback.setPercent(250);
    fallback.setPercent(-5);
    ProgressPart inner(&fallback, 10, 20);
    inner.setPercent(50);
    // In an input range of 0..4 the value 2 is the middle, the same as 50 percent, so 91 is
    // reported a second time.
    inner.setInputRange(0, 4);
    inner.setValue(2);
    EXPECT_EQ(top.positions, (std::vector<std::int32_t>{90, 95, 100, 100, 90, 91, 91}));

    EXPECT_FALSE(inner.isCancelled());
    // The cancel travels from inner through fallback to the top, and the flag is then seen from
    // each level.
    inner.cancel();
    EXPECT_TRUE(top.cancelled);
    EXPECT_TRUE(inner.isCancelled());
    EXPECT_TRUE(isCancelled(&fallback));

    // No parent: nothing is reported and nothing is cancelled.
    ProgressPart orphan(nullptr, 0, 50);
    orphan.setPercent(10);
    EXPECT_FALSE(orphan.isCancelled());
    EXPECT_FALSE(isCancelled(nullptr));
    setProgress(nullptr, 40);
}

TEST(RouteProgressPartTest, ASubRangeComesFromTheTopProgressAndSeesItsCancelFlag) {
    // The calculation service's progress counts 0..1000; an engine two
    // parts below it asks its part for a sub-range for its search: the
    // second half of 0..50 of 50..100 is 62.5 to 75 % of the top.
    os::Progress top(os::String(), os::String(), 0, 1000);
    ProgressPart later(&top, 50, 100);
    ProgressPart engine(&later, 0, 50);
    os::Progress* search = engine.subRange(50, 100, 0, 100);
    ASSERT_NE(search, nullptr);
    // The exact start of 62.5 is cut to a whole number.
    EXPECT_EQ(search->outputStart(), 62);
    EXPECT_EQ(search->outputEnd(), 75);
    EXPECT_FALSE(search->isCancelled());
    // The search progress was handed out before the cancel, so it has to look the flag up in the
    // top progress and not keep a copy from its creation.
    top.cancel();
    EXPECT_TRUE(search->isCancelled());

    ProgressPart orphan(nullptr, 0, 50);
    // Without a top progress there is no range to divide, so callers must be ready for null.
    EXPECT_EQ(orphan.subRange(0, 100, 0, 100), nullptr);
}

// With steps of 5 from 80 the first part is 80..85, so its 100 percent reports 85, and advance()
// reports 85 again as the new position. The second part is 85..90, where 40 percent is 87, and the
// next advance() reports 90. The starting position 80 is not reported.
TEST(RouteProgressPartTest, StepsWalkTheirRangeAndHandOutEachStepsPart) {
    RecordingRouteProgress top;
    ProgressSteps steps(&top, 80, 5);
    ProgressPart first = steps.subRange();
    first.setPercent(100);
    steps.advance();
    ProgressPart second = steps.subRange();
    EXPECT_EQ(second.from(), 85);
    EXPECT_EQ(second.to(), 90);
    second.setPercent(40);
    steps.advance();
    EXPECT_EQ(steps.position(), 90);
    EXPECT_EQ(top.positions, (std::vector<std::int32_t>{85, 85, 87, 90}));
}

TEST(EdgePositionTest, AFreshPositionHasItsFlagBytesSet) {
    EdgePosition position;
    // Two fields are spoiled first, so the checks below prove that the assignment resets them and
    // do not merely see initial values.
    position.record.words[4] = 9;
    position.flagA = 0;
    position = freshEdgePosition();
    EXPECT_EQ(position.record.words[4], 0u);
    EXPECT_EQ(position.flagA, 1);
    EXPECT_EQ(position.flagB, 1);
    EXPECT_EQ(position.segment, 0);
    EXPECT_EQ(position.offset, 0u);
    EXPECT_EQ(position.further, 0u);
}

// Direction 1 runs the element from its first node to its second and direction 0 runs it back, so
// start and end swap. The start for direction 0 is therefore the second node, (300, 40), with
// segment 1 and the record's offset; at the first node segment and offset are both 0.
TEST(EdgePositionTest, AtElementEndTakesTheEndTheDirectionNames) {
    routing::testing::FakeRoadGraphDescription d;
    d.nodes.resize(2);
    d.nodes[1].point = {300, 40};
    routing::testing::FakeRoadEdge edge;
    edge.from = 0;
    edge.to = 1;
    edge.length = 77;
    d.edges = {edge};
    routing::testing::FakeMapRoadGraph graph(d);
    const std::uint32_t id = graph.edgeIndex(0);
    // The offset expected at the second node is the low 26 bits of the record's passage value,
    // with the higher bits masked off.
    const std::uint32_t offset = graph.recordOf(id).passage() & 0x03FFFFFFu;

    struct Case {
        const char* name;
        std::uint8_t direction;
        bool atStart;
        os::Point point;
        bool last;
    };
    const Case cases[] = {
        {"start of a forward element", 1, true, {0, 0}, false},
        {"end of a forward element", 1, false, {300, 40}, true},
        {"start of a backward element", 0, true, {300, 40}, true},
        {"end of a backward element", 0, false, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgePosition position = freshEdgePosition();
        ASSERT_TRUE(atElementEnd(position, graph, LegElement{c.direction, id}, c.atStart));
        EXPECT_EQ(position.record.id(), graph.recordOf(id).id());
        EXPECT_EQ(position.point, c.point);
        EXPECT_EQ(position.pointWithHeight.x, c.point.x);
        EXPECT_EQ(position.pointWithHeight.y, c.point.y);
        EXPECT_EQ(position.segment, c.last ? 1 : 0);
        EXPECT_EQ(position.offset, c.last ? offset : 0u);
    }

    // When the edge cannot be read the function returns false, so its result must be checked
    // before the position is used.
    graph.failEdge(id);
    EdgePosition failed = freshEdgePosition();
    EXPECT_FALSE(atElementEnd(failed, graph, LegElement{1, id}, true));
}

TEST(ServiceJamsTest, EachMapsJamsOfTheServiceBecomeThatMapsJamCosts) {
    SupportAtlasJams service;
    const std::unique_ptr<RoutingJamsSource> source = serviceJamsSource(&service);
    ASSERT_NE(source, nullptr);
    source->open(true);
    EXPECT_EQ(source->levelByte(), 255);
    // Map 1 has no source, and that is passed on as null jam data. The question itself is still
    // recorded, which is why kinds holds two entries once map 3 has been asked for.
    EXPECT_EQ(source->jamData(1), nullptr);

    std::unique_ptr<RoutingJamData> data = source->jamData(3);
    ASSERT_NE(data, nullptr);
    // The search asks for the jams its weights go by.
    EXPECT_EQ(service.kinds,
              (std::vector<std::int32_t>{MultiMapJamSource::kForWeights, MultiMapJamSource::kForWeights}));
    std::uint32_t stamp = 0;
    data->stamp(stamp);
    EXPECT_EQ(stamp, 41u);
    std::uint32_t level = 0;
    EXPECT_FALSE(data->thresholdLevel(level));
    // Nothing keeps the service's jams away from the overview build's maps.
    EXPECT_FALSE(data->check());

    // Element 7 closed along, slowed by 3/2 against; element 8 free; the
    // rest unknown.
    JamCostAdjuster costs(3, std::move(data));
    struct Case {
        const char* name;
        std::uint32_t direction;
        std::uint32_t edge;
        std::uint32_t cost;
    };
    const Case cases[] = {
        {"closed", 0, 7, kClosedCost},
        {"slowed", 1, 7, 150},
        {"free", 0, 8, 100},
        {"nothing known", 1, 8, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a base cost of 100 the slowed case gives 100 * 3 / 2 = 150. A closed road replaces
        // the cost with kClosedCost, while free and unknown roads keep 100.
        EXPECT_EQ(costs.adjustEdgeCost(c.direction, c.edge, 100), c.cost);
    }
    EXPECT_EQ(costs.stamp(), 41u);
    source->open(false);
}

// A source that is not split by map cannot say which map its references belong to. The wrapper
// therefore exists but gives null for the maps tried, although the source has a jam for reference
// 14. A null service source gives no wrapper at all.
TEST(ServiceJamsTest, ASourceOfNoMapInParticularGivesNoMapAnyJams) {
    EXPECT_EQ(serviceJamsSource(nullptr), nullptr);
    SupportMapJams plain({{2 * 7, app::JamSource::kClosed, 1, 1}}, 1);
    const std::unique_ptr<RoutingJamsSource> source = serviceJamsSource(&plain);
    ASSERT_NE(source, nullptr);
    for (const std::int32_t map : {0, 3, 157}) {
        EXPECT_EQ(source->jamData(map), nullptr) << map;
    }
}

}  // namespace
}  // namespace routing::multimap
