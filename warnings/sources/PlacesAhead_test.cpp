/*
 * Checks the place query, the collector and the engine's use of both against a scripted search on
 * a 300 km path. Rows become found objects owned by the fake host, and every search it creates
 * replays the same script from the start. Results are compared by tag, the number a place received
 * when it was added, split into shown and hidden. Moving the path's vehicle drives the distances,
 * while atlas events and memory pressure are triggered by hand. The last tests run both kinds
 * through a whole engine.
 */
#include "warnings/sources/PlacesAhead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/modules/DevCommandModule.h"
#include "app/modules/WaypointListener.h"
#include "base/system/Exception.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/testing/EngineFakes.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

using testing::FakePathAhead;
using testing::ScriptedPath;

constexpr std::uint16_t kStation = 0x2F01;
constexpr std::uint16_t kStation2 = 0x4400;
constexpr std::uint16_t kPassage = 0xF208;
// One of the two values isBranded rejects, and the default in PlaceRow, so a row that gives only a
// distance is an unbranded station.
constexpr std::uint16_t kNoBrand = 0xFFFF;

// One result of a scripted search: a place, a slice that runs out, or a
// map read that fails.
struct PlaceRow {
    // Metres from where the search starts, not from the beginning of the path.
    float route = 0.0f;
    std::uint16_t type = kStation;
    std::uint16_t brand = kNoBrand;
    const char16_t* brandName = u"";
    // The default of 0 makes a place close to the route; tests of far places give a cost above
    // 200.
    std::uint16_t cost = 0;
    // 'p' a place, 't' the slice runs out here, 'x' the map throws.
    char what = 'p';
};

constexpr PlaceRow kTimeout{0.0f, 0, 0, u"", 0, 't'};

// Hands out its script in order; a timeout entry makes one call answer
// null with timedOut set, the next goes on.
class ScriptedPlaceSearch final : public PlaceSearch {
public:
    // The items are borrowed from the host's owned vector, so the host must outlive the search.
    ScriptedPlaceSearch(std::vector<map::FoundObject*> items, bool pressure)
        : items_(std::move(items)), pressure_(pressure) {}
    map::FoundObject* current() override {
        // As when the search allocates while memory runs short.
        if (pressure_) os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
        timedOut_ = false;
        // The index moves before the null answer, so one timeout row costs exactly one call and
        // the following call yields the next row.
        if (index_ < items_.size() && items_[index_] == nullptr) {
            ++index_;
            timedOut_ = true;
            return nullptr;
        }
        // The index stays put, so a failing row throws again on each later call.
        if (index_ < items_.size() && items_[index_]->kind == -1)
            throw os::IOException(u"the map cannot be read");
        return index_ < items_.size() ? items_[index_] : nullptr;
    }
    void next() override {
        if (index_ < items_.size()) ++index_;
    }
    bool timedOut() const override { return timedOut_; }

private:
    std::vector<map::FoundObject*> items_;
    std::size_t index_ = 0;
    bool pressure_;
    bool timedOut_ = false;
};

class FakePlacesHost final : public PlacesHost {
public:
    bool longRoute() override { return longRouteFlag; }
    std::unique_ptr<PlaceSearch> createSearch(os::Point start, const os::Rect&, PathContext&,
                                              const map::SearchRequest& request,
                                              std::int32_t budgetMs) override {
        // Counted before the atlas check, so attempts that fail count as searches too.
        ++searches;
        lastStart = start;
        lastBudget = budgetMs;
        // Points into the query's own type set, so tests may read it only while that query is
        // alive.
        lastTypes = request.types;
        if (!atlasOpen) return nullptr;
        // Each search gets a copy of the script and begins at row 0; a repeated first place
        // therefore shows that a new search was started.
        return std::make_unique<ScriptedPlaceSearch>(script, pressureInSlice);
    }
    os::EventDispatcher& atlasEvents() override { return atlas; }

    // Adds the places to the script every new search hands out.
    void places(const std::vector<PlaceRow>& rows) {
        // Calls add to the script, and tags go on counting from the places already owned.
        for (const PlaceRow& row : rows) {
            if (row.what == 't') {
                script.push_back(nullptr);
                continue;
            }
            auto found = std::make_unique<map::FoundObject>();
            map::ObjectInfo info;
            info.typeCode = row.type;
            info.brandNumber = row.brand;
            info.brandName = row.brandName;
            // Apart by their position, which is part of their id.
            info.position = ScriptedPath::pointAt(row.route, 30.0 + static_cast<double>(owned.size()));
            // The tag read back by tagOf. Timeout rows take no number: place, timeout, place are
            // tagged 0 and 1.
            info.word1 = static_cast<std::int32_t>(owned.size());
            map::FoundObject::setInfo(*found, info);
            found->routeDistance = row.route;
            found->routeCost = row.cost;
            // The surplus over the route distance becomes the warning's side distance, here 30 m
            // for each place.
            found->setPriority(row.route + 30.0f);
            found->kind = row.what == 'x' ? -1 : 0;
            // The raw pointer has to be taken before the next line moves the owner away; the
            // object itself does not move when owned grows.
            script.push_back(found.get());
            owned.push_back(std::move(found));
        }
    }
    // Only sends the event. Tests that want new searches to fail must clear atlasOpen as well.
    void closeAtlas() {
        app::MapClosingEvent closing;
        atlas.dispatch(closing);
    }
    void openAtlas() {
        app::MapOpenedEvent opened;
        atlas.dispatch(opened);
    }

    bool longRouteFlag = true;
    bool atlasOpen = true;
    bool pressureInSlice = false;
    std::int32_t searches = 0;
    os::Point lastStart;
    std::int32_t lastBudget = 0;
    const map::ObjectTypeSet* lastTypes = nullptr;
    std::vector<map::FoundObject*> script;
    std::vector<std::unique_ptr<map::FoundObject>> owned;
    os::EventDispatcher atlas;
};

// The script index of a place object.
std::int32_t tagOf(const WarningObject& object) {
    // The cast is valid for PoiWarning objects only, so callers have to sort out other warnings
    // first.
    return static_cast<const PoiWarning&>(object).place().info.word1;
}

struct Split {
    std::vector<std::int32_t> shown;
    std::vector<std::int32_t> hidden;
};

// Keeps the list's order in both halves, so the expectations also check which place comes first.
// The kind test precedes tagOf's cast, which a camera object in the list would break.
Split splitOf(const WarningList& list, std::int32_t kind) {
    Split out;
    for (const os::RefPtr<WarningObject>& object : list) {
        if (object->sourceKind() != kind) continue;
        (object->isShown() ? out.shown : out.hidden).push_back(tagOf(*object));
    }
    return out;
}

class PlacesAheadTest : public ::testing::Test {
protected:
    // The developer flags are shared by the whole process; clearing them on both sides keeps one
    // test's command from reaching another.
    void SetUp() override { app::DevCommandFlags::reset(); }
    void TearDown() override { app::DevCommandFlags::reset(); }

    // 300 km of road, a point every kilometre, the vehicle at its start.
    static os::RefPtr<ScriptedPath> longPath() {
        return ScriptedPath::make({{ScriptedPath::elementOf(1), 300000, 299}});
    }

    os::RefPtr<PathContext> context() const { return os::RefPtr<PathContext>(path.get()); }

    FakePlacesHost host;
    os::RefPtr<ScriptedPath> path = longPath();
};

// A refused start must not reach the host at all, hence zero searches, no valid object and a
// distance of -1.
TEST_F(PlacesAheadTest, SearchesOnlyOnALongRouteOrAfterTheDeveloperCommand) {
    struct NamedCommand final : app::NamedWaypoint {
        os::String displayName() const override { return u"DevCmd_PoiFilter"; }
    };
    const struct Case {
        const char* route;
        bool longRoute;
        bool command;
        bool searches;
    } cases[] = {
        {"49 km", false, false, false},
        {"50 km", true, false, true},
        {"49 km after DevCmd_PoiFilter", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        app::DevCommandFlags::reset();
        app::DevCommandModule module([] {}, [](const char*) -> const char* { return "1"; });
        if (c.command) app::WaypointListeners::notifyAdded(NamedCommand());
        // A fresh host per case, so the search count starts from zero.
        FakePlacesHost local;
        local.longRouteFlag = c.longRoute;
        local.places({{1000.0f}});
        PoiAheadQuery query(kFuelSource, context(), local);
        EXPECT_EQ(query.advance(), c.searches);
        EXPECT_EQ(local.searches, c.searches ? 1 : 0);
        EXPECT_EQ(query.isValid(), c.searches);
        EXPECT_EQ(query.distance(), c.searches ? 1000 : -1);
        if (c.searches) {
            EXPECT_EQ(local.lastBudget, 100);
            // The vehicle stands on the first path point, so that point is the search centre.
            EXPECT_EQ(local.lastStart, ScriptedPath::pointAt(0));
        }
    }
}

TEST_F(PlacesAheadTest, EachKindSearchesItsOwnCategory) {
    const struct Case {
        std::int32_t kind;
        bool fuel;
    } cases[] = {{kFuelSource, true}, {kFoodSource, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PoiAheadQuery query(c.kind, context(), host);
        // The script is empty and the advance finds nothing; only the type set handed to the host
        // matters here.
        query.advance();
        ASSERT_NE(host.lastTypes, nullptr);
        EXPECT_EQ(host.lastTypes->contains(0, kStation), c.fuel);
        EXPECT_EQ(host.lastTypes->contains(0, kPassage), c.fuel);
        // A set that accepts every type would pass the fuel checks above without any selection.
        EXPECT_FALSE(host.lastTypes->isAll());
    }
}

TEST_F(PlacesAheadTest, APlaceFollowsTheVehicleAndKnowsItsKind) {
    host.places({{2500.0f, kStation, 12, u"Fuelco", 7}, {4000.0f}});
    for (std::int32_t kind : {kFuelSource, kFoodSource}) {
        SCOPED_TRACE(kind);
        // The previous round left the vehicle at 3000 m.
        path->placeAt(0.0f);
        PoiAheadQuery query(kind, context(), host);
        ASSERT_TRUE(query.advance());
        os::RefPtr<WarningObject> object = query.current();
        ASSERT_TRUE(object);
        const auto& place = static_cast<const PoiWarning&>(*object);
        EXPECT_EQ(object->category(), kind == kFuelSource ? kFuelCategory : kFoodCategory);
        EXPECT_EQ(object->sourceKind(), kind);
        EXPECT_TRUE(object->isShown());
        EXPECT_FALSE(object->isActive());
        EXPECT_FLOAT_EQ(object->sideDistance(), 30.0f);
        EXPECT_EQ(place.routeCost(), 7);
        // The id's words follow the order category, type, x, y.
        EXPECT_EQ(object->id().word(0), static_cast<std::uint32_t>(object->category()));
        EXPECT_EQ(object->id().word(1), kStation);
        EXPECT_EQ(object->id().word(2), static_cast<std::uint32_t>(object->position().x));
        EXPECT_EQ(object->id().word(3), static_cast<std::uint32_t>(object->position().y));
        EXPECT_FLOAT_EQ(object->distanceAhead(), 2500.0f);
        path->driveTo(1000.0f);
        // No advance happens here: the object moves by itself on the path's position event, 2500 -
        // 1000 = 1500.
        EXPECT_NEAR(object->distanceAhead(), 1500.0f, 0.5f);
        EXPECT_NEAR(object->distanceToEnd(), 1500.0f, 0.5f);

        // Driven past the first place before the search goes on: the next
        // one ahead comes, measured from where the search started.
        path->driveTo(3000.0f);
        // The second place lies 4000 m from the search start and 3000 m are driven, so 1000 m
        // remain.
        ASSERT_TRUE(query.advance());
        EXPECT_NEAR(query.current()->distanceAhead(), 1000.0f, 0.5f);
        EXPECT_EQ(query.distance(), 1000);
        EXPECT_FALSE(query.advance()) << "the search has nothing more";
        EXPECT_FALSE(query.isValid());
    }
    const PoiWarning& placeholder = *PoiWarning::pending();
    EXPECT_EQ(placeholder.category(), 0);
    EXPECT_EQ(placeholder.sourceKind(), 0);
    EXPECT_FALSE(placeholder.isShown());
}

// With the cursor at 6000 and the start at 5600, travelled is already 400 before the vehicle
// moves. The place is kept because 1000 > 400, and its distance is 1000 - 400 + 400 = 1000.
TEST_F(PlacesAheadTest, ASearchStartedFurtherOnMeasuresFromThere) {
    // The vehicle between two path points: the search starts at the next
    // point, 400 m on, and counts the vehicle 400 m before it.
    path->placeAt(5600.0f);
    host.places({{1000.0f}});
    PoiAheadQuery query(kFuelSource, context(), host);
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(host.lastStart, ScriptedPath::pointAt(6000));
    EXPECT_EQ(query.searchStart(), 5600u);
    EXPECT_NEAR(query.current()->distanceAhead(), 1000.0f, 1.0f);
}

TEST_F(PlacesAheadTest, FailuresLeaveNoPlaceAndTheNextAdvanceTriesAgain) {
    // The search throws an IOException inside advance, which must come out as a plain false with
    // no current place.
    host.places({{1000.0f, kStation, kNoBrand, u"", 0, 'x'}});
    PoiAheadQuery broken(kFuelSource, context(), host);
    EXPECT_FALSE(broken.advance());
    EXPECT_FALSE(broken.isValid());

    FakePlacesHost closed;
    closed.atlasOpen = false;
    PoiAheadQuery noAtlas(kFuelSource, context(), closed);
    EXPECT_FALSE(noAtlas.advance());
    EXPECT_FALSE(noAtlas.advance());
    EXPECT_EQ(closed.searches, 2) << "a failed start is tried again";

    // A query without a path context never gets as far as the host.
    PoiAheadQuery noPath(kFuelSource, nullptr, host);
    EXPECT_FALSE(noPath.advance());
    EXPECT_FALSE(noPath.isValid());
}

TEST_F(PlacesAheadTest, AtlasClosingAndMemoryPressureDropTheSearch) {
    host.places({{1000.0f}, {2000.0f}, {3000.0f}});
    PoiAheadQuery query(kFuelSource, context(), host);
    ASSERT_TRUE(query.advance());
    ASSERT_TRUE(query.hasSearch());
    host.closeAtlas();
    EXPECT_FALSE(query.hasSearch());
    EXPECT_FALSE(query.isValid());
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(host.searches, 2) << "the next advance starts a new search";
    // The new search replays the script from its first row, and the vehicle has not moved, so the
    // distance is 1000 again.
    EXPECT_EQ(query.distance(), 1000);

    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_FALSE(query.hasSearch()) << "memory pressure between slices drops the search";
    EXPECT_FALSE(query.isValid());

    // Pressure on the application thread in the middle of a slice must
    // wait: the search is at work.
    FakePlacesHost pressed;
    // Every current() call of the search now asks for a full release. Were it granted, the query
    // would destroy the search whose method is still running.
    pressed.pressureInSlice = true;
    pressed.places({{1000.0f}, {2000.0f}});
    PoiAheadQuery busy(kFuelSource, context(), pressed);
    ASSERT_TRUE(busy.advance());
    EXPECT_TRUE(busy.hasSearch());
    EXPECT_EQ(busy.distance(), 1000);
    // Reaching 2000 proves that the same search went on; a restarted one would deliver 1000 once
    // more.
    ASSERT_TRUE(busy.advance());
    EXPECT_EQ(busy.distance(), 2000);
}

// The collector over a query of the script, starting from list.
WarningList collectOnce(PoiAheadQuery& query, WarningList list = {}) {
    collectPlacesAhead(query.kind(), &query, list);
    return list;
}

// Grouping works on exact distance, so the passage at 1000 and the station at 1200 are both kept.
// Numbers 1, 65534 and 5 are all brands, but only the first two of a group are taken. In a group
// without brands just its first place stays.
TEST_F(PlacesAheadTest, PlacesAtOneDistanceKeepBrandsAndDropPassagesBesideStations) {
    const struct Case {
        const char* name;
        std::vector<PlaceRow> places;
        std::vector<std::int32_t> shown;
    } cases[] = {
        {"a passage beside a station of its brand",
         {{1000.0f, kPassage, 7, u"Fuelco"}, {1000.0f, kStation, 7, u"Fuelco"}},
         {1}},
        {"a passage beside a station of another brand",
         {{1000.0f, kPassage, 7, u"Fuelco"}, {1000.0f, kStation2, 8, u"Petrola"}},
         {0, 1}},
        {"a passage beside a station of its brand further on",
         {{1000.0f, kPassage, 7, u"Fuelco"}, {1200.0f, kStation, 7, u"Fuelco"}},
         {0, 1}},
        {"only the third branded", {{1000.0f}, {1000.0f}, {1000.0f, kStation, 3, u"Fuelco"}}, {2}},
        {"none branded", {{1000.0f}, {1000.0f, kStation, 0}, {1000.0f}}, {0}},
        {"three branded",
         {{1000.0f, kStation, 1}, {1000.0f, kStation, 65534}, {1000.0f, kStation, 5}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlacesHost local;
        local.places(c.places);
        PoiAheadQuery query(kFuelSource, context(), local);
        const WarningList list = collectOnce(query);
        const Split split = splitOf(list, kFuelSource);
        EXPECT_EQ(split.shown, c.shown);
        // Places filtered out of a group leave the list; they are not kept as hidden candidates.
        EXPECT_TRUE(split.hidden.empty());
    }
}

// In the first case two close places fill both slots and the far one stays hidden. When the search
// ends after one close place, the far one takes the second slot and is listed behind it, giving 1,
// 0. With the next result at 51500 the gap is 50500, over the limit, so the far place is accepted
// first.
TEST_F(PlacesAheadTest, APlaceOffTheRouteWaitsForFiftyKilometresOfResults) {
    const std::uint16_t far = 500;
    const struct Case {
        const char* name;
        std::vector<PlaceRow> places;
        Split expected;
    } cases[] = {
        {"two close places follow",
         {{1000.0f, kStation, kNoBrand, u"", far}, {5000.0f}, {20000.0f}},
         {{1, 2}, {0}}},
        {"one close place, then the end", {{1000.0f, kStation, kNoBrand, u"", far}, {5000.0f}}, {{1, 0}, {}}},
        {"nothing close within 50 km",
         {{1000.0f, kStation, kNoBrand, u"", far}, {51500.0f}, {52000.0f}},
         {{0, 1}, {}}},
        {"alone", {{1000.0f, kStation, kNoBrand, u"", far}}, {{0}, {}}},
        {"a cost of 200 is close",
         {{1000.0f, kStation, kNoBrand, u"", 200}, {5000.0f}, {6000.0f}},
         {{0, 1}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlacesHost local;
        local.places(c.places);
        PoiAheadQuery query(kFuelSource, context(), local);
        // Both halves are compared, because a far place that loses must stay in the list for later
        // rounds.
        const Split split = splitOf(collectOnce(query), kFuelSource);
        EXPECT_EQ(split.shown, c.expected.shown);
        EXPECT_EQ(split.hidden, c.expected.hidden);
    }
}

TEST_F(PlacesAheadTest, ASuspendedSliceKeepsPlacesPendingUntilTheSearchMovesOn) {
    const std::uint16_t far = 900;
    host.places({{1000.0f, kStation, kNoBrand, u"", far}, kTimeout, {5000.0f}});
    PoiAheadQuery query(kFuelSource, context(), host);
    // The collector reads the far place, then meets the pause, so it cannot tell yet whether a
    // close one follows.
    WarningList list = collectOnce(query);
    Split split = splitOf(list, kFuelSource);
    EXPECT_TRUE(split.shown.empty()) << "the far place must wait for the rest of the search";
    EXPECT_EQ(split.hidden, std::vector<std::int32_t>{0});
    EXPECT_TRUE(query.isValid()) << "the query stands on the placeholder";
    EXPECT_EQ(query.current().get(), static_cast<WarningObject*>(PoiWarning::pending().get()));

    // The next collection resumes the slice, finds the close place and then
    // the end of the search: the far place comes second.
    list = collectOnce(query, std::move(list));
    split = splitOf(list, kFuelSource);
    EXPECT_EQ(split.shown, (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(split.hidden.empty());
}

// The third place is not in the list: collection stops once two are accepted, and the query keeps
// standing on it. That leaves the camera and two places, three entries in all.
TEST_F(PlacesAheadTest, OtherKindsInTheListStayAsTheyWere) {
    float vehicle = 0.0f;
    testing::FakeWarning::Setup camera;
    camera.at = 1500.0f;
    auto cameraObject = os::RefPtr<WarningObject>::adopt(new testing::FakeWarning(camera, &vehicle));
    host.places({{1000.0f}, {2000.0f}, {3000.0f}});
    PoiAheadQuery query(kFoodSource, context(), host);
    const WarningList list = collectOnce(query, {cameraObject});
    ASSERT_EQ(list.size(), 3u);
    // Compared by address: the very same object must still be at the front.
    EXPECT_EQ(list[0].get(), cameraObject.get());
    EXPECT_EQ(splitOf(list, kFoodSource).shown, (std::vector<std::int32_t>{0, 1}));
}

// The engine over the two place sources on a scripted path.
class PlacesEngineTest : public PlacesAheadTest {
protected:
    void SetUp() override {
        PlacesAheadTest::SetUp();
        // Runs after the base set-up and before any engine is made, as makeEngine passes pathAhead
        // on.
        pathAhead.context = context();
    }
    std::unique_ptr<WarningsEngine> makeEngine() {
        // The engine gets plain pointers to the two sources. Tests hold it in a local variable, so
        // it is gone before the fixture's members are.
        return std::make_unique<WarningsEngine>(std::vector<WarningSource*>{&fuel, &food}, pathAhead,
                                                speedcamEvents, &collectPlacesAhead);
    }

    FakePathAhead pathAhead;
    os::EventDispatcher speedcamEvents;
    // Both sources share the host of the base fixture, which is built before them and destroyed
    // after them, as they require.
    PoiAheadSource fuel{kFuelSource, host};
    PoiAheadSource food{kFoodSource, host};
};

// The fake host ignores the requested types, so both kinds see the same three places and the same
// tags.
TEST_F(PlacesEngineTest, TheEngineListsTwoPlacesOfEachKindAndMovesOnAsTheyArePassed) {
    host.places({{1000.0f}, {3000.0f}, {8000.0f}});
    auto engine = makeEngine();
    EXPECT_EQ(splitOf(engine->warnings(), kFuelSource).shown, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(splitOf(engine->warnings(), kFoodSource).shown, (std::vector<std::int32_t>{0, 1}));

    path->driveTo(1500.0f);
    // The place at 1000 is behind the vehicle and drops out; the one at 8000 moves up into the
    // free slot.
    EXPECT_EQ(splitOf(engine->warnings(), kFuelSource).shown, (std::vector<std::int32_t>{1, 2}));
    // The front entry is the place at 3000, seen from 1500.
    EXPECT_NEAR(engine->warnings().front()->distanceAhead(), 1500.0f, 1.0f);
}

TEST_F(PlacesEngineTest, AtlasClosingKeepsTheListedPlacesAndOpeningSearchesAgain) {
    host.places({{1000.0f}, {3000.0f}, {8000.0f}});
    auto engine = makeEngine();
    // One search for each of the two kinds, made while the engine was being built.
    ASSERT_EQ(host.searches, 2);
    // The flag goes down before the event, so any search tried from here on gets null from the
    // host.
    host.atlasOpen = false;
    host.closeAtlas();
    path->driveTo(100.0f);
    // The listed objects carry their own copy of the place and follow the path themselves, so
    // losing the search does not affect them.
    EXPECT_EQ(splitOf(engine->warnings(), kFuelSource).shown, (std::vector<std::int32_t>{0, 1}))
        << "places already listed stay until passed";

    host.atlasOpen = true;
    host.openAtlas();
    // Two at the start, two failed attempts while the atlas was closed, and two by the new queries
    // make six.
    EXPECT_EQ(host.searches, 6) << "each kind's new query searches at once (the dropped ones tried too)";
    EXPECT_EQ(splitOf(engine->warnings(), kFoodSource).shown, (std::vector<std::int32_t>{0, 1}));
}

}  // namespace
}  // namespace warnings
