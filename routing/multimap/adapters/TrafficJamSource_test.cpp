#include "routing/multimap/routes/TrafficJamSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteResult.h"
#include "app/testing/QuietTraffic.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/testing/RegionAtlas.h"

namespace routing::multimap {
namespace {

// A traffic source for one map whose jam classes are set by directed
// reference, recording what it is asked.
class TableTrafficSource final : public app::testing::QuietTrafficSource {
public:
    struct Answer {
        std::int32_t jamClass;
        std::int32_t a;
        std::int32_t b;
    };

    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override {
        asked.insert(element);
        const auto found = answers.find(element);
        if (found == answers.end()) return kNoInformation;
        a = found->second.a;
        b = found->second.b;
        return found->second.jamClass;
    }
    bool speedClass(std::int32_t a, std::int32_t b, std::int32_t& out) override {
        speedAsked = std::to_string(a) + "/" + std::to_string(b);
        if (!sortsSpeeds) return false;
        out = b * 2 < a ? 1 : 3;
        return true;
    }
    void prepareRegion(app::LocationIndex*, const os::Rect& region) override { prepared = region; }
    bool hasData(std::int32_t mask) override { return (mask & app::TrafficKind::kOnlineJams) != 0; }
    std::int32_t dataVersion() override { return version; }
    bool bounds(os::Rect& out) override {
        out = coverage;
        return answersBounds;
    }

    std::map<std::uint32_t, Answer> answers;
    std::set<std::uint32_t> asked;
    std::string speedAsked;
    bool sortsSpeeds = true;
    os::Rect prepared;
    std::int32_t version = -2;
    os::Rect coverage;
    bool answersBounds = false;
};

// The combined source: hands out a table source for the maps it has, and
// records what it is asked for.
class MapsTrafficSource final : public app::testing::QuietTrafficSource {
public:
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t mapNumber,
                                                        std::int32_t purpose) override {
        made.push_back(std::to_string(mapNumber) + "/" + std::to_string(purpose));
        if (mapsWithData.count(mapNumber) == 0) return nullptr;
        auto source = std::make_unique<TableTrafficSource>();
        source->answers = answers;
        return source;
    }

    std::set<std::int32_t> mapsWithData;
    std::map<std::uint32_t, TableTrafficSource::Answer> answers;
    std::vector<std::string> made;
};

// The classes of the traffic sources are the jam source's own: 3 free, 4
// closed, 5 nothing known, below 3 slower traffic; anything else is taken
// as nothing known, so a source's stray answer never closes a road.
TEST(TrafficJamSourceTest, TrafficClassesAreJamStatusesAndStrayOnesKnowNothing) {
    struct Case {
        std::int32_t trafficClass;
        std::int32_t status;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {2, 2},
                          {3, app::JamSource::kFree},
                          {4, app::JamSource::kClosed},
                          {5, app::JamSource::kNoInfo},
                          {6, app::JamSource::kNoInfo},
                          {-1, app::JamSource::kNoInfo},
                          {255, app::JamSource::kNoInfo}};
    for (const Case& c : cases)
        EXPECT_EQ(jamStatusOfTrafficClass(c.trafficClass), c.status) << c.trafficClass;
}

TEST(TrafficJamSourceTest, AMapsStatusIsItsSourcesClassWithTheRatioOfTheClass) {
    auto owned = std::make_unique<TableTrafficSource>();
    TableTrafficSource& source = *owned;
    source.answers = {{10, {2, 128, 64}},  // slowed to half speed: times double
                      {11, {4, 9, 9}},     // closed
                      {12, {5, 7, 7}},     // a ratio without a class is not used
                      {13, {1, 128, 0}},   // a ratio that would divide by 0
                      {14, {9, 3, 1}}};    // no class at all
    TrafficMapJamSource jams(std::move(owned));
    struct Case {
        std::uint32_t ref;
        std::int32_t status;
        std::int32_t a;
        std::int32_t b;
        bool info;
    };
    const Case cases[] = {{10, 2, 128, 64, true},
                          {11, app::JamSource::kClosed, 9, 9, true},
                          {12, app::JamSource::kNoInfo, 1, 1, false},
                          {13, 1, 1, 1, true},
                          {14, app::JamSource::kNoInfo, 1, 1, false},
                          {15, app::JamSource::kNoInfo, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        std::int32_t a = -7, b = -7;
        EXPECT_EQ(jams.status(c.ref, a, b), c.status);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(jams.hasInfo(c.ref), c.info);
    }

    // A delay is sorted by the ratio of the speeds, delayed cost first.
    EXPECT_EQ(jams.statusForDelay(300, 100), 1);
    EXPECT_EQ(source.speedAsked, "300/100");
    EXPECT_EQ(jams.statusForDelay(150, 100), app::JamSource::kFree);
    EXPECT_EQ(jams.statusForDelay(0xFFFFFFFFu, 100), 1);
    EXPECT_EQ(source.speedAsked, "2147483647/100") << "costs beyond the range are the largest";
    source.speedAsked.clear();
    EXPECT_EQ(jams.statusForDelay(0, 100), app::JamSource::kNoInfo);
    EXPECT_EQ(source.speedAsked, "") << "no ratio without a delayed cost";
    source.sortsSpeeds = false;
    EXPECT_EQ(jams.statusForDelay(300, 100), app::JamSource::kNoInfo);

    // Region, coverage, stamp and activity are the source's.
    jams.attach(nullptr, os::Rect(1, 2, 3, 4));
    EXPECT_EQ(source.prepared, os::Rect(1, 2, 3, 4));
    os::Rect out(5, 5, 6, 6);
    EXPECT_FALSE(jams.coverage(out));
    source.answersBounds = true;
    EXPECT_FALSE(jams.coverage(out)) << "an empty rectangle covers nothing";
    EXPECT_EQ(out, os::Rect(5, 5, 6, 6));
    source.coverage = os::Rect(0, 0, 10, 10);
    EXPECT_TRUE(jams.coverage(out));
    EXPECT_EQ(out, os::Rect(0, 0, 10, 10));
    EXPECT_EQ(jams.stamp(), 0xFFFFFFFEu);
    EXPECT_TRUE(jams.isActive(app::JamSource::kRouting));
    EXPECT_FALSE(jams.isActive(app::TrafficKind::kTmc));
}

TEST(TrafficJamSourceTest, EachMapGetsTheCombinedSourcesMapSourceForItsKind) {
    MapsTrafficSource combined;
    combined.mapsWithData = {3};
    combined.answers = {{8, {4, 1, 1}}};
    TrafficJamSource jams(combined);
    EXPECT_EQ(jams.forMap(2, MultiMapJamSource::kForWeights, 0), nullptr) << "no data for map 2";
    std::unique_ptr<app::JamSource> own = jams.forMap(3, MultiMapJamSource::kForTimes, 50);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(combined.made, (std::vector<std::string>{"2/0", "3/2"}));
    std::int32_t a = 1, b = 1;
    EXPECT_EQ(own->status(8, a, b), app::JamSource::kClosed);
    // The routing helper reaches the same map sources.
    std::unique_ptr<app::JamSource> viaHelper = jamsOfMap(&jams, 3, MultiMapJamSource::kForDrawing, 0);
    ASSERT_NE(viaHelper, nullptr);
    EXPECT_EQ(combined.made.back(), "3/1");

    // References of no map in particular are unknown to the source over
    // all maps.
    a = b = 5;
    EXPECT_EQ(jams.status(8, a, b), app::JamSource::kNoInfo);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(jams.hasInfo(8));
}

// A route of the demo region read with the traffic sources' jams: the
// route asks the combined source for its map's jams and its times follow
// them, a closed element making it unusable.
class TrafficJamRouteTest : public ::testing::Test {
protected:
    TrafficJamRouteTest() { installAtlasRoutingSources(&makeAtlasRoutingSource); }
    ~TrafficJamRouteTest() override { installAtlasRoutingSources(sourcesBefore_); }

    // The route between the town's first and last node; the directed global
    // element references it runs over in elements.
    // to: the town's node the route ends at, its last by default.
    std::unique_ptr<guidance::Route> build(app::JamSource* jams, std::vector<std::uint32_t>& elements,
                                           std::size_t to = kLastNode) {
        app::RouteOptions options = testing::regionCarOptions();
        options.useJams = jams != nullptr;
        const map::demo::TownGraph& town = made_.region->roads.towns[0];
        const auto pointOf = [&](std::size_t node) {
            const map::demo::Node& p = made_.region->model.nodes[town.modelNodes[node]];
            return app::RoutePlanPoint(os::Point{p.x, p.y});
        };
        const app::RoutePlanPoint from = pointOf(0);
        const app::RoutePlanPoint target = pointOf(to == kLastNode ? town.modelNodes.size() - 1 : to);
        app::RouteResult result;
        result.from = &from;
        result.to = &target;
        result.options = &options;
        result.jams = jams;
        engine_.buildRoute(*made_.atlas, result, &options);
        if (dynamic_cast<guidance::Route*>(result.route.get()) == nullptr) return nullptr;
        std::unique_ptr<guidance::Route> route(static_cast<guidance::Route*>(result.route.release()));
        guidance::RouteIteratorHolder it = route->createElementIterator(0);
        for (; it.isValid(); it->next()) {
            const std::int32_t id = it->currentConst().elementId;
            if (id != -1 && (elements.empty() || elements.back() != static_cast<std::uint32_t>(id)))
                elements.push_back(static_cast<std::uint32_t>(id));
        }
        return route;
    }

    static constexpr std::size_t kLastNode = static_cast<std::size_t>(-1);

    AtlasRouteEngine engine_;
    const testing::WrittenRegionAtlas made_;
    const AtlasRoutingSourceFactory sourcesBefore_ = installedAtlasRoutingSources();
};

TEST_F(TrafficJamRouteTest, TheRoutesTimesFollowTheJamsOfItsMapsSource) {
    ASSERT_NE(made_.atlas, nullptr);
    std::vector<std::uint32_t> elements;
    MapsTrafficSource combined;
    TrafficJamSource jams(combined);
    const std::unique_ptr<guidance::Route> route = build(&jams, elements);
    ASSERT_NE(route, nullptr);
    ASSERT_GE(elements.size(), 3u);
    std::int32_t mapNumber = -1;
    (void)app::RoutingGraph::decodeElementId(elements.front(), mapNumber);
    EXPECT_NE(std::find(combined.made.begin(), combined.made.end(),
                        std::to_string(mapNumber) + "/" + std::to_string(MultiMapJamSource::kForWeights)),
              combined.made.end())
        << "the search asked for the map's jams";

    // No source has data for the map yet: the times of free roads.
    const guidance::TravelTime free = route->travelTime(&jams, 50.0f);
    EXPECT_EQ(free.seconds, route->travelTime(nullptr, 50.0f).seconds);
    EXPECT_EQ(route->jamTime(&jams), route->pathCost());

    // With a source for the map that knows nothing, the free-road costs
    // of the route's elements; at half speed on every element, twice those.
    combined.mapsWithData = {mapNumber};
    const std::int32_t base = route->jamTime(&jams);
    ASSERT_GT(base, 0);
    for (const std::uint32_t id : elements) {
        std::int32_t map = -1;
        combined.answers[app::RoutingGraph::decodeElementId(id, map)] = {2, 128, 64};
    }
    EXPECT_EQ(route->jamTime(&jams), 2 * base);
    EXPECT_GT(route->travelTime(&jams, 50.0f).seconds, free.seconds);
    EXPECT_NE(std::find(combined.made.begin(), combined.made.end(),
                        std::to_string(mapNumber) + "/" + std::to_string(MultiMapJamSource::kForTimes)),
              combined.made.end());

    // One element closed in the way the route runs: it cannot be driven;
    // closed against it, nothing changes.
    std::int32_t map = -1;
    const std::uint32_t middle = app::RoutingGraph::decodeElementId(elements[elements.size() / 2], map);
    combined.answers[middle ^ 1u] = {4, 1, 1};
    EXPECT_EQ(route->jamTime(&jams), 2 * base);
    combined.answers[middle] = {4, 1, 1};
    EXPECT_EQ(route->jamTime(&jams), -1);
}

// The request path the program takes with UseJams: the service's jams over
// the atlas reach the search in the route's map, which goes round an
// element its source closes, and back when the jam is gone.
TEST_F(TrafficJamRouteTest, TheSearchGoesRoundAnElementTheMapsSourceCloses) {
    ASSERT_NE(made_.atlas, nullptr);
    MapsTrafficSource combined;
    TrafficJamSource jams(combined);
    // Node 15 lies across the town from node 0, where the streets give
    // ways round.
    constexpr std::size_t kAcross = 15;
    std::vector<std::uint32_t> first;
    ASSERT_NE(build(&jams, first, kAcross), nullptr);
    ASSERT_GE(first.size(), 10u);
    std::int32_t mapNumber = -1;
    const std::uint32_t middle = app::RoutingGraph::decodeElementId(first[first.size() / 2], mapNumber);
    combined.mapsWithData = {mapNumber};
    combined.answers[middle] = {4, 1, 1};

    std::vector<std::uint32_t> around;
    const std::unique_ptr<guidance::Route> detour = build(&jams, around, kAcross);
    ASSERT_NE(detour, nullptr);
    EXPECT_EQ(std::find(around.begin(), around.end(), first[first.size() / 2]), around.end());
    EXPECT_NE(around, first);
    EXPECT_NE(detour->jamTime(&jams), -1);

    combined.answers.clear();
    std::vector<std::uint32_t> again;
    ASSERT_NE(build(&jams, again, kAcross), nullptr);
    EXPECT_EQ(again, first);
}

}  // namespace
}  // namespace routing::multimap
