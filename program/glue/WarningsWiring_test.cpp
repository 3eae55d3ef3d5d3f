// The places ahead as the program builds them: the filling-station and food
// sources over the program's host, the engine over them and the path ahead
// of a route in the demo town, whose atlas holds the town's classic map (its
// points of interest) and its routing map (the roads the corridor search
// walks).  The town's routes are far shorter than a long route, so only the
// developer command lets the search run.
#include "program/glue/WarningsWiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/DevCommandModule.h"
#include "app/modules/WaypointListener.h"
#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"
#include "program/glue/PathAheadWiring.h"
#include "program/root/Navigator.h"
#include "program/testing/TownRouteTest.h"
#include "search/poi/PoiCategories.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/objects/WarningObject.h"
#include "warnings/sources/PlacesAhead.h"

namespace program {
namespace {

class PlacesTownWaypoint final : public app::NamedWaypoint {
public:
    explicit PlacesTownWaypoint(const char16_t* name) : name_(name) {}
    os::String displayName() const override { return name_; }

private:
    os::String name_;
};

void runPlacesTownQueue(os::MainThreadQueue& queue) {
    while (queue.pendingCount() > 0) queue.invoke(queue.messageId(), 0);
}

bool isPlaceKind(std::int32_t kind) { return kind == warnings::kFuelSource || kind == warnings::kFoodSource; }

std::vector<os::RefPtr<warnings::WarningObject>> placesOf(const warnings::WarningsEngine& engine) {
    std::vector<os::RefPtr<warnings::WarningObject>> out;
    for (const os::RefPtr<warnings::WarningObject>& object : engine.warnings())
        if (isPlaceKind(object->sourceKind())) out.push_back(object);
    return out;
}

// Refreshes until no place query waits on a slice that ran out of time, as
// the fixes would one after another.
void settlePlaces(warnings::WarningsEngine& engine) {
    const auto* pending = static_cast<const warnings::WarningObject*>(warnings::PoiWarning::pending().get());
    for (int round = 0; round < 1000; ++round) {
        bool waiting = false;
        for (const std::int32_t kind : {warnings::kFuelSource, warnings::kFoodSource}) {
            warnings::WarningQuery* query = engine.findQuery(kind);
            if (query != nullptr && query->current().get() == pending) waiting = true;
        }
        if (!waiting) return;
        engine.refreshAll();
    }
    ADD_FAILURE() << "the place searches never finished a slice";
}

class PlacesAheadOnTown : public testing::TownRouteTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openTown()); }
    void TearDown() override {
        onAtlas_.close();
        app::DevCommandFlags::reset();
        app::testing::dropSettings();
    }
};

// A route across the town: without the developer command the short route searches nothing;
// with it the engine lists the town's filling stations and food places near
// the route ahead, each with the road path of its detour, at most two shown
// of each kind.
TEST_F(PlacesAheadOnTown, ARouteAcrossTheTownListsItsPlacesAheadOnceTheDeveloperCommandIsGiven) {
    // A route between two road nodes of the town far apart, built as the
    // calculation service builds it and installed as the planner does.
    guidance::CompositeRoute route;
    app::RouteOptions options;
    os::Point from;
    ASSERT_NO_FATAL_FAILURE(buildRouteAcrossTown(route, options, from));

    std::unique_ptr<guidance::PathAheadModule> module = makePathAheadModule(*navigator_, *routes_, maps_);
    routes_->installPlannedRoute(route, options, 0);
    ASSERT_TRUE(routes_->hasRoute());
    runPlacesTownQueue(module->mainThread());
    ASSERT_NE(dynamic_cast<guidance::RoutePathProvider*>(module->currentProvider().get()), nullptr);
    ASSERT_FALSE(routes_->longRoute()) << "the town's routes are short";

    EXPECT_EQ(makeWarningSource(2, routes_, nullptr), nullptr) << "no atlas events without the map module";
    auto speedcams = std::make_unique<ProgramSpeedcams>(maps_);
    std::unique_ptr<ProgramWarningSource> fuel = makeWarningSource(2, routes_, maps_);
    std::unique_ptr<ProgramWarningSource> food = makeWarningSource(3, routes_, maps_);
    ASSERT_NE(fuel, nullptr);
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(fuel->source().kind(), warnings::kFuelSource);
    EXPECT_EQ(food->source().kind(), warnings::kFoodSource);
    std::unique_ptr<app::Module> made =
        makeWarningsEngine(module.get(), speedcams.get(), {fuel.get(), food.get()});
    auto* engine = dynamic_cast<warnings::WarningsEngine*>(made.get());
    ASSERT_NE(engine, nullptr);

    settlePlaces(*engine);
    EXPECT_TRUE(placesOf(*engine).empty()) << "a short route without the command";
    for (const std::int32_t kind : {warnings::kFuelSource, warnings::kFoodSource}) {
        auto* query = dynamic_cast<warnings::PoiAheadQuery*>(engine->findQuery(kind));
        ASSERT_NE(query, nullptr) << kind;
        EXPECT_FALSE(query->hasSearch()) << kind;
    }

    app::DevCommandModule commands([] {}, [](const char*) -> const char* { return "1"; });
    app::WaypointListeners::notifyAdded(PlacesTownWaypoint(u"DevCmd_PoiFilter"));
    ASSERT_TRUE(app::DevCommandFlags::poiFilterWithoutRoute());
    engine->rebuild();
    settlePlaces(*engine);

    {
        // The places hold the path context, which the module's host serves.
        const std::vector<os::RefPtr<warnings::WarningObject>> places = placesOf(*engine);
        ASSERT_FALSE(places.empty()) << "the town has places beside its roads";
        int shown[3] = {0, 0, 0};
        for (const os::RefPtr<warnings::WarningObject>& object : places) {
            const auto* place = dynamic_cast<const warnings::PoiWarning*>(object.get());
            ASSERT_NE(place, nullptr);
            const std::int32_t kind = place->sourceKind();
            SCOPED_TRACE(::testing::Message()
                         << "kind " << kind << " at " << place->position().x << ", " << place->position().y);
            if (place->isShown()) ++shown[kind];
            const map::demo::Poi* poi = townPoiAt(place->position());
            ASSERT_NE(poi, nullptr) << "a point of interest of the town";
            if (kind == warnings::kFuelSource) {
                EXPECT_EQ(poi->category, map::demo::PoiCategory::Fuel);
                EXPECT_TRUE(search::PoiCategories::isFuelTypeCode(place->place().info.typeCode));
            } else {
                EXPECT_TRUE(poi->category == map::demo::PoiCategory::Restaurant ||
                            poi->category == map::demo::PoiCategory::Cafe);
            }
            EXPECT_GT(place->distanceAhead(), 0.0f) << "only places ahead";
            EXPECT_LT(place->bearing(), 360);
            // The detour the search weighs the place by is the one the list
            // orders it by.
            EXPECT_NEAR(static_cast<float>(place->routeCost()), place->sideDistance(), 1.0f);
            const std::vector<map::RoutePoint>& path = place->place().path;
            ASSERT_GE(path.size(), 2u) << "the road path to the place";
            EXPECT_EQ(path.back().x, place->position().x);
            EXPECT_EQ(path.back().y, place->position().y);
        }
        EXPECT_LE(shown[warnings::kFuelSource], 2);
        EXPECT_LE(shown[warnings::kFoodSource], 2);
        EXPECT_GT(shown[warnings::kFuelSource], 0) << "a filling station near the route";
        EXPECT_GT(shown[warnings::kFoodSource], 0) << "a food place near the route";
    }

    made.reset();
    fuel.reset();
    food.reset();
    speedcams.reset();
    module.reset();
}

}  // namespace
}  // namespace program
