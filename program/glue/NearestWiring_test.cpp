// The nearest list's search along the route as the program installs it,
// over the demo town's atlas (its classic map holds the places, its routing
// map the roads the corridor is walked on) and a route across the town.
#include "program/glue/NearestWiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "base/system/Geo.h"
#include "base/text/SearchPattern.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "program/glue/PathAheadWiring.h"
#include "program/glue/SearchIndexWiring.h"
#include "program/root/Navigator.h"
#include "program/testing/TownRouteTest.h"
#include "screens/search/FindNearestDlg.h"
#include "screens/search/SearchAreaMenu.h"
#include "search/poi/PoiCategories.h"

namespace program {
namespace {

class NearestAlongRouteOnTown : public testing::TownRouteTest {
protected:
    void SetUp() override {
        // As the program runs: the index gets the maps' names, through which
        // a typed text narrows the searches.
        ASSERT_NO_FATAL_FAILURE(openTown([] {
            installSearchIndexBuilder();
            installGroupIndexReaders();
        }));
    }
    void TearDown() override {
        uninstallNearestSearches();
        if (navigator_ != nullptr) navigator_->modules().destroy<guidance::PathAheadModule>();
        onAtlas_.close();
        installGroupIndexReaders(false);
        installSearchIndexBuilder(false);
        app::testing::dropSettings();
    }

    // A route from one end of the town to the other, built as the
    // calculation service builds it and installed as the planner does, with
    // the path ahead along it in the navigator's modules.
    void followRouteAcrossTown() {
        guidance::CompositeRoute route;
        app::RouteOptions options;
        ASSERT_NO_FATAL_FAILURE(buildRouteAcrossTown(route, options, start_));

        auto* ahead = static_cast<guidance::PathAheadModule*>(
            navigator_->modules().enter(makePathAheadModule(*navigator_, *routes_, maps_)));
        ASSERT_NE(ahead, nullptr);
        routes_->installPlannedRoute(route, options, 0);
        ASSERT_TRUE(routes_->hasRoute());
        os::MainThreadQueue& queue = ahead->mainThread();
        while (queue.pendingCount() > 0) queue.invoke(queue.messageId(), 0);
        ASSERT_NE(dynamic_cast<guidance::RoutePathProvider*>(ahead->currentProvider().get()), nullptr);
    }

    struct AlongRoute {
        os::Point position;
        float along = 0.0f;
        float priority = 0.0f;
    };
    // The food places the installed searches find along the route from
    // start whose names match typed (empty: all), as the nearest list asks.
    std::vector<AlongRoute> searchAlong(os::Point start, const char16_t* typed) {
        std::vector<AlongRoute> out;
        map::ObjectTypeSet types;
        EXPECT_TRUE(search::PoiCategories::instance().fillTypeSet(search::PoiCategories::foodGroup(), types));
        std::uint8_t stop = 0;
        map::SearchRequest request;
        request.matcher.reset(os::SearchPattern(os::String(typed), true), true, -1);
        request.types = &types;
        request.stop = &stop;
        request.id = -1;
        request.center = start;
        std::unique_ptr<map::FoundObjectIterator> along =
            screens::NearestSearches::current().routeCorridor(start, request);
        EXPECT_NE(along, nullptr) << "a search along the route";
        if (along == nullptr) return out;
        for (map::FoundObject* object = along->current(); object != nullptr; object = along->next()) {
            out.push_back({object->position, object->routeDistance, object->priority()});
            if (out.size() > 500) {
                ADD_FAILURE() << "the stream does not end";
                break;
            }
        }
        return out;
    }

    os::Point start_{0, 0};
};

TEST_F(NearestAlongRouteOnTown, WithoutARouteNothingIsSearchedAlongIt) {
    installNearestSearches();
    screens::NearestSearches& searches = screens::NearestSearches::current();
    os::Point at{1, 1};
    EXPECT_FALSE(searches.routePosition(at));
    EXPECT_EQ(at.x, 1) << "no position is written without a route";
    map::ObjectTypeSet types;
    search::PoiCategories::instance().fillTypeSet(search::PoiCategories::foodGroup(), types);
    map::SearchRequest request;
    request.types = &types;
    EXPECT_EQ(searches.routeCorridor(townNode(town_.roads.front().nodes.front()), request), nullptr);
}

// The food places beside the route come in the order they lie along it,
// each a restaurant or cafe of the town with its distance along the route
// and, as its priority, that plus its way off the route.
TEST_F(NearestAlongRouteOnTown, FoodPlacesAlongTheRouteComeNearestAlongFirst) {
    followRouteAcrossTown();
    if (HasFatalFailure()) return;
    installNearestSearches();
    os::Point at{0, 0};
    ASSERT_TRUE(screens::NearestSearches::current().routePosition(at)) << "the vehicle's place on the route";
    EXPECT_LT(os::geo::distance(at, start_), 50.0f) << "the route is followed from its start";

    const std::vector<AlongRoute> found = searchAlong(at, u"");
    if (HasFatalFailure()) return;
    ASSERT_GE(found.size(), 3u) << "the town has food places beside the route";
    const float routeLength = routes_->getRouteLength();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const AlongRoute& place = found[i];
        SCOPED_TRACE(::testing::Message()
                     << "result " << i << " at " << place.position.x << ", " << place.position.y);
        const map::demo::Poi* poi = townPoiAt(place.position);
        ASSERT_NE(poi, nullptr) << "a place of the town";
        EXPECT_TRUE(poi->category == map::demo::PoiCategory::Restaurant ||
                    poi->category == map::demo::PoiCategory::Cafe)
            << "only food places";
        if (i > 0) {
            EXPECT_GE(place.along, found[i - 1].along) << "nearest along the route first";
        }
        // A drive along the route is never shorter than the straight line.
        EXPECT_GE(place.along + 1.0f, os::geo::distance(at, place.position));
        EXPECT_LE(place.along, routeLength + 1.0f) << "no farther than the finish";
        EXPECT_GE(place.priority + 1.0f, place.along) << "the way off the route is added";
    }
    EXPECT_GT(found.back().along, found.front().along + 500.0f) << "spread along the route";

    uninstallNearestSearches();
    map::SearchRequest request;
    EXPECT_EQ(screens::NearestSearches::current().routeCorridor(at, request), nullptr)
        << "the list's default has no search along the route";
}

// A typed name reaches the search: only the place it names is found, where
// it lies along the route.
TEST_F(NearestAlongRouteOnTown, ATypedNameNarrowsThePlacesAlongTheRoute) {
    followRouteAcrossTown();
    if (HasFatalFailure()) return;
    installNearestSearches();
    os::Point at{0, 0};
    ASSERT_TRUE(screens::NearestSearches::current().routePosition(at));
    const std::vector<AlongRoute> all = searchAlong(at, u"");
    if (HasFatalFailure()) return;
    ASSERT_GE(all.size(), 2u);
    // The last one along: a fault that dropped the text would list others first.
    const map::demo::Poi* last = townPoiAt(all.back().position);
    ASSERT_NE(last, nullptr);
    const std::u16string word = last->name.de.substr(0, last->name.de.find(u' '));
    const std::vector<AlongRoute> typed = searchAlong(at, word.c_str());
    if (HasFatalFailure()) return;
    ASSERT_FALSE(typed.empty()) << "the typed name is found";
    for (const AlongRoute& place : typed) {
        const map::demo::Poi* poi = townPoiAt(place.position);
        ASSERT_NE(poi, nullptr);
        EXPECT_NE(poi->name.de.find(word), std::u16string::npos) << "only places named so";
    }
    EXPECT_LT(typed.size(), all.size());
    EXPECT_EQ(typed.back().position.x, all.back().position.x);
    EXPECT_EQ(typed.back().position.y, all.back().position.y);
    EXPECT_NEAR(typed.back().along, all.back().along, 1.0f);
}

// The nearest list in route mode over the program's searches: "Food" by
// the route lists the places nearest along the route first, from the
// vehicle's place on it.
TEST_F(NearestAlongRouteOnTown, TheNearestListInRouteModeListsFoodNearestAlongFirst) {
    followRouteAcrossTown();
    if (HasFatalFailure()) return;
    installNearestSearches();
    os::Point at{0, 0};
    ASSERT_TRUE(screens::NearestSearches::current().routePosition(at));
    const std::vector<AlongRoute> expected = searchAlong(at, u"");
    if (HasFatalFailure()) return;
    ASSERT_GE(expected.size(), 3u);

    screens::FindNearestDlg dialog(search::PoiCategories::foodGroup(), 1);
    dialog.runSearch();
    EXPECT_EQ(screens::SearchArea::center.x, at.x) << "the search starts at the vehicle";
    EXPECT_EQ(screens::SearchArea::center.y, at.y);
    std::size_t rows = 0;
    map::ObjectInfo info;
    for (std::int32_t row = 0; dialog.adapter().ensureRows(row) && dialog.adapter().itemOf(row, info);
         ++row, ++rows) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        ASSERT_LT(rows, expected.size());
        const std::pair<float, float> distance = dialog.adapter().distanceOf(row);
        EXPECT_NEAR(distance.first, expected[rows].along, 1.0f) << "nearest along the route first";
        EXPECT_NEAR(distance.second, expected[rows].priority - expected[rows].along, 1.0f) << "the way off";
    }
    EXPECT_EQ(rows, expected.size());
}

}  // namespace
}  // namespace program
