#include "services/traffic/UserJamStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/map/MapAccess.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/RoutingGraph.h"
#include "app/testing/FreshSettings.h"
#include "services/traffic/JamDataSet.h"

namespace services::traffic {
namespace {

constexpr std::int32_t kMap = 3;

struct Answer {
    std::int32_t jamClass;
    std::int32_t a;
    std::int32_t b;
};

Answer ask(UserJamStore& store, std::int32_t map, std::uint32_t element) {
    Answer answer{0, -7, -7};
    answer.jamClass = store.jamLevel(map, element, answer.a, answer.b);
    return answer;
}

void set(UserJamStore& store, std::int32_t map, std::uint32_t element, std::uint8_t value) {
    app::JamTable& table = store.table(map);
    table.setValue(element, value);
    table.markChanged();
}

// What a value set and published means to routing: the levels of the jam
// data, whose layers here have no thresholds (every level is of class 3,
// slowed by its speed); 0 and 255 leave no jam.
TEST(UserJamStoreTest, ValuesAreJamLevelsOnceRefreshed) {
    const struct {
        std::uint8_t value;
        std::int32_t jamClass;
        std::int32_t a;
        std::int32_t b;
    } cases[] = {
        {1, kJamClassFree, 128, 4}, {16, kJamClassFree, 128, 64}, {31, kJamClassFree, 128, 128},
        {40, kJamClassFree, 1, 1},  {0, kJamClassNoInfo, -7, -7}, {255, kJamClassNoInfo, -7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        UserJamStore store;
        set(store, kMap, 9, c.value);
        EXPECT_EQ(ask(store, kMap, 9).jamClass, kJamClassNoInfo) << "not before the refresh";
        EXPECT_FALSE(store.hasData());
        store.refresh();
        const Answer answer = ask(store, kMap, 9);
        EXPECT_EQ(answer.jamClass, c.jamClass);
        EXPECT_EQ(answer.a, c.a);
        EXPECT_EQ(answer.b, c.b);
        EXPECT_EQ(store.hasData(), c.jamClass != kJamClassNoInfo);
    }
}

// The key is the directed reference as the route's points carry it: the
// other direction of the element, a neighbour, another map or no map know
// nothing of the jam, and each map keeps a table of its own.
TEST(UserJamStoreTest, AJamBelongsToOneDirectedReferenceOfOneMap) {
    UserJamStore store;
    constexpr std::uint32_t kForward = 7 * 2;
    set(store, kMap, kForward, 1);
    set(store, 40, kForward + 1, 2);
    EXPECT_EQ(&store.table(kMap), &store.table(kMap));
    EXPECT_NE(&store.table(kMap), &store.table(40));
    store.refresh();
    EXPECT_EQ(ask(store, kMap, kForward).b, 4);
    EXPECT_EQ(ask(store, kMap, kForward + 1).jamClass, kJamClassNoInfo);
    EXPECT_EQ(ask(store, kMap, kForward + 2).jamClass, kJamClassNoInfo);
    EXPECT_EQ(ask(store, 40, kForward + 1).b, 8);
    EXPECT_EQ(ask(store, 40, kForward).jamClass, kJamClassNoInfo);
    EXPECT_EQ(ask(store, 4, kForward).jamClass, kJamClassNoInfo);
    EXPECT_EQ(ask(store, -1, kForward).jamClass, kJamClassNoInfo);
}

// A refresh publishes what was set since the last one: a set taken before
// keeps answering as it did, an unmarked table's values stay unseen, and a
// refresh with nothing new keeps the set routing holds.
TEST(UserJamStoreTest, RefreshPublishesTheValuesSetSinceTheLastOne) {
    UserJamStore store;
    set(store, kMap, 4, 1);
    set(store, kMap, 6, 1);
    store.refresh();
    const std::shared_ptr<JamDataSet> before = store.current();
    store.refresh();
    EXPECT_EQ(store.current(), before) << "nothing new";

    set(store, kMap, 4, 0);
    store.table(kMap).setValue(8, 1);
    EXPECT_EQ(ask(store, kMap, 4).b, 4) << "still jammed until the refresh";
    store.refresh();
    EXPECT_EQ(ask(store, kMap, 4).jamClass, kJamClassNoInfo) << "taken away";
    EXPECT_EQ(ask(store, kMap, 6).b, 4) << "kept";
    EXPECT_EQ(ask(store, kMap, 8).b, 4) << "set with the marked edits";
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(before->speedFactor(kMap, 4, a, b), kJamClassFree) << "a reader keeps its set";

    // Set without a mark: the pending set goes unpublished.
    const std::shared_ptr<JamDataSet> marked = store.current();
    store.table(kMap).setValue(10, 1);
    store.refresh();
    EXPECT_EQ(store.current(), marked);
    EXPECT_EQ(ask(store, kMap, 10).jamClass, kJamClassNoInfo);
}

// A reload keeps nothing, published or pending: the new set lies around
// the reference, for the map given.
TEST(UserJamStoreTest, AReloadStartsAnEmptySetAroundTheReference) {
    UserJamStore store;
    set(store, kMap, 4, 1);
    store.refresh();
    set(store, kMap, 6, 1);
    ASSERT_TRUE(store.hasData());
    class Town final : public app::OpenedMap {
    public:
        void setLanguage(std::uint16_t) override {}
        std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    } town;
    app::OpenedMap* map = &town;
    store.setReference(os::Point{1200, -3400});
    store.setMap(map);
    EXPECT_EQ(store.map(), nullptr) << "not before the reload";
    store.reload();
    EXPECT_FALSE(store.hasData());
    EXPECT_EQ(ask(store, kMap, 4).jamClass, kJamClassNoInfo);
    EXPECT_TRUE(store.current()->hasArea());
    EXPECT_EQ(store.current()->areaCenter().x, 1200);
    EXPECT_EQ(store.current()->areaCenter().y, -3400);
    EXPECT_EQ(store.map(), map);
    store.refresh();
    EXPECT_EQ(ask(store, kMap, 6).jamClass, kJamClassNoInfo) << "the pending value went with the reload";

    set(store, kMap, 6, 1);
    store.refresh();
    EXPECT_EQ(ask(store, kMap, 6).b, 4) << "the tables write into the new set";
    EXPECT_TRUE(store.current()->hasArea()) << "a refresh keeps the area";
}

// Routing reads on its worker while the application thread sets and
// publishes: every answer is one of the two states the element has.
TEST(UserJamStoreTest, ReadersSeeWholeSetsWhileValuesAreSet) {
    UserJamStore store;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            const Answer answer = ask(store, kMap, 2);
            if (answer.jamClass != kJamClassNoInfo && (answer.jamClass != kJamClassFree || answer.b != 4))
                wrong.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        set(store, kMap, 2, i % 2 == 0 ? 1 : 0);
        set(store, kMap, 100 + static_cast<std::uint32_t>(i), 1);
        store.refresh();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(ask(store, kMap, 2).jamClass, kJamClassNoInfo);
    EXPECT_EQ(ask(store, kMap, 2099).b, 4);
}

// Through the user-jam source as the route manager uses it: a routing
// element id is split into its map and local id, and the map source the
// source hands out answers for that directed reference after the refresh.
TEST(UserJamStoreTest, TheUserJamSourcesIdsMeetTheMapSourcesReferences) {
    app::testing::freshSettings();
    auto store = std::make_shared<UserJamStore>();
    {
        app::UserJamSource source(store);
        constexpr std::uint32_t kReference = 2 * 21 + 1;
        source.setJamValue(static_cast<std::int32_t>(app::RoutingGraph::makeElementId(kMap, kReference)), 1);
        source.setJamValue(static_cast<std::int32_t>(app::RoutingGraph::makeElementId(45, 8)), 1);
        EXPECT_FALSE(source.hasData(app::TrafficKind::kUserJams));
        const std::int32_t version = source.dataVersion();
        EXPECT_TRUE(source.applyPendingData());
        EXPECT_NE(source.dataVersion(), version);
        EXPECT_TRUE(source.hasData(app::TrafficKind::kUserJams));

        std::unique_ptr<app::TrafficSource> own =
            source.createMapSource(kMap, app::TrafficSource::kForWeights);
        ASSERT_NE(own, nullptr);
        std::int32_t a = 1, b = 1;
        EXPECT_EQ(own->jamLevel(kReference, a, b), kJamClassFree);
        EXPECT_EQ(b, 4);
        EXPECT_EQ(own->jamLevel(kReference - 1, a, b), kJamClassNoInfo);
        std::unique_ptr<app::TrafficSource> far = source.createMapSource(45, app::TrafficSource::kForWeights);
        EXPECT_EQ(far->jamLevel(8, a, b), kJamClassFree) << "a map number from 32 on";
        EXPECT_EQ(far->jamLevel(kReference, a, b), kJamClassNoInfo);

        source.setJamValue(static_cast<std::int32_t>(app::RoutingGraph::makeElementId(kMap, kReference)), 0);
        source.applyPendingData();
        EXPECT_EQ(own->jamLevel(kReference, a, b), kJamClassNoInfo) << "cleared";
    }
    app::testing::freshSettings();
}

}  // namespace
}  // namespace services::traffic
