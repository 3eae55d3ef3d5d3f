#include "map/atlas/AtlasRouteHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteResult.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/AtlasFixtures.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace map {
namespace {

// A route the hook hands out.
class HookedRoute final : public app::RouteObject {};

// Records what the atlas asks of it.
class RecordingAtlasRouteHook final : public AtlasRouteHook {
public:
    std::unique_ptr<app::RouteObject> readRoutePart(Atlas& atlas, os::InputStream&) override {
        readFor = &atlas;
        return std::make_unique<HookedRoute>();
    }
    std::uint32_t routingFeatures(Atlas& atlas, const app::RouteOptions* options) override {
        featuresFor = &atlas;
        optionsSeen = options;
        return 0x19;
    }
    bool routingDataHolds(Atlas& atlas, std::uint32_t n, const os::Point& point) override {
        featuresFor = &atlas;
        asked.push_back(n);
        pointSeen = point;
        return (holding >> n & 1u) != 0;
    }

    Atlas* featuresFor = nullptr;
    Atlas* readFor = nullptr;
    const app::RouteOptions* optionsSeen = nullptr;
    // Bit n: map n's routing data holds every point.
    std::uint32_t holding = 0;
    std::vector<std::uint32_t> asked;
    os::Point pointSeen{0, 0};
};

// Notes when it goes, and whether its atlas could still be asked then.
class NotingRoutingSlot final : public AtlasRoutingSlot {
public:
    NotingRoutingSlot(std::vector<int>& gone, int name, Atlas* atlas)
        : gone_(gone), name_(name), atlas_(atlas) {}
    ~NotingRoutingSlot() override {
        gone_.push_back(name_);
        if (atlas_ != nullptr) mapsWhenGone = atlas_->mapCount();
    }
    static inline std::uint32_t mapsWhenGone = 0;

private:
    std::vector<int>& gone_;
    int name_;
    Atlas* atlas_;
};

class AtlasRouteHookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    void TearDown() override { setAtlasRouteHook(nullptr); }

    std::unique_ptr<Atlas> openHookAtlas() {
        testing::putFile(root_, "h/Index.yti", writer::writeAtlasIndex(testing::oneMapIndex()).bytes);
        MapFileLocation location;
        location.path = testing::asciiText("\\h\\Index.yti");
        Map* map = Map::open(location, 0, 1033, nullptr);
        auto* atlas = dynamic_cast<Atlas*>(map);
        if (map != nullptr && atlas == nullptr) delete map;
        return std::unique_ptr<Atlas>(atlas);
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasRouteHookTest, WithoutTheHookTheAtlasBuildsAndReadsNoRoute) {
    std::unique_ptr<Atlas> atlas = openHookAtlas();
    ASSERT_NE(atlas, nullptr);
    app::RouteResult result;
    result.route = std::make_unique<HookedRoute>();
    const app::RouteOptions options;
    atlas->buildRoute(result, &options);
    // The result is handed back as it came.
    EXPECT_NE(result.route, nullptr);
    const std::vector<std::uint8_t> bytes(8, 0);
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(atlas->readRoutePart(stream), nullptr);
    // Nothing routes: no feature.
    EXPECT_EQ(atlas->getRoutingFeatures(&options), 0u);
}

// The hook reads stored routes and tells what the maps can do; routes
// themselves come from the routing engine the calculation is given, so even
// with the hook the atlas builds none.
TEST_F(AtlasRouteHookTest, TheInstalledHookReadsForTheAtlasWhichBuildsNoRouteItself) {
    std::unique_ptr<Atlas> atlas = openHookAtlas();
    ASSERT_NE(atlas, nullptr);
    RecordingAtlasRouteHook hook;
    setAtlasRouteHook(&hook);
    EXPECT_EQ(atlasRouteHook(), &hook);
    app::RouteResult result;
    result.route = std::make_unique<HookedRoute>();
    HookedRoute* const given = static_cast<HookedRoute*>(result.route.get());
    const app::RouteOptions options;
    EXPECT_EQ(&atlas->buildRoute(result, &options), &result);
    EXPECT_EQ(result.route.get(), given);
    const std::vector<std::uint8_t> bytes(8, 0);
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_NE(atlas->readRoutePart(stream), nullptr);
    EXPECT_EQ(hook.readFor, atlas.get());
    // The route planning and the calculation service ask the atlas what its
    // maps can do for a request: the hook answers for them.
    app::RouteOptions shortest;
    shortest.optimization = 1;
    EXPECT_EQ(atlas->getRoutingFeatures(&shortest), 0x19u);
    EXPECT_EQ(hook.featuresFor, atlas.get());
    EXPECT_EQ(hook.optionsSeen, &shortest);
}

// Only candidates that are routing maps finer than precision 23 are asked
// whether their routing data holds the point, in map number order; the
// first that does is the answer.
TEST_F(AtlasRouteHookTest, TheRoutingMapAtAPointIsTheFirstFineRoutingCandidateHoldingIt) {
    writer::AtlasIndexDescription d = testing::oneMapIndex();
    d.files.clear();
    d.entries.clear();
    for (const char16_t* name : {u"A.ym2", u"B.ym2", u"C.ym2", u"D.ym2", u"E.ym2"}) {
        d.files.push_back({name, 0, 600, 7, 1, 2020, 1, 1, 0, 0, 0});
        writer::IndexMapEntry e;
        e.name = name;
        d.entries.push_back(e);
    }
    testing::putFile(root_, "r/Index.yti", writer::writeAtlasIndex(d).bytes);
    MapFileLocation location;
    location.path = testing::asciiText("\\r\\Index.yti");
    std::unique_ptr<Map> opened(Map::open(location, 0, 1033, nullptr));
    auto* atlas = dynamic_cast<Atlas*>(opened.get());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->mapCount(), 5u);
    // Map 0: not a routing map; 1: precision 23; 2 to 4: precision 24.
    const std::uint8_t precision[] = {26, 23, 24, 24, 24};
    for (std::uint32_t n = 0; n < 5; ++n) {
        AtlasMapState& state = atlas->mapState(n);
        state.precision = precision[n];
        if (n == 0)
            state.mapFlags &= static_cast<std::uint8_t>(~AtlasMapState::kRoutingMap);
        else
            state.mapFlags |= AtlasMapState::kRoutingMap;
    }
    const os::Point point{1000, 2000};
    std::int32_t found = -1;
    // Without the routing engine no map routes there.
    EXPECT_FALSE(atlas->findRoutingMapAt({1, 1, 1, 1, 1}, point, found));

    RecordingAtlasRouteHook hook;
    setAtlasRouteHook(&hook);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> candidates;
        std::uint32_t holding;
        bool routes;
        std::int32_t map;
        std::vector<std::uint32_t> asked;
    };
    const Case cases[] = {
        {"the first fine routing map that holds it", {1, 1, 1, 1, 1}, 0x1F, true, 2, {2}},
        {"a map that does not hold it is passed", {1, 1, 1, 1, 1}, 0x1B, true, 3, {2, 3}},
        {"non-candidates are not asked", {1, 1, 0, 0, 7}, 0x1F, true, 4, {4}},
        {"coarse and non-routing maps are never asked", {1, 1, 0, 0, 0}, 0x1F, false, -1, {}},
        {"no map holds it", {1, 1, 1, 1, 1}, 0x03, false, -1, {2, 3, 4}},
        {"a short candidate list", {1, 1, 1}, 0x1F, true, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hook.holding = c.holding;
        hook.asked.clear();
        found = -1;
        EXPECT_EQ(atlas->findRoutingMapAt(c.candidates, point, found), c.routes);
        EXPECT_EQ(found, c.map);
        EXPECT_EQ(hook.asked, c.asked);
        if (!c.asked.empty()) {
            EXPECT_EQ(hook.pointSeen, point);
        }
    }
}

TEST_F(AtlasRouteHookTest, TheRoutingStateGoesWhenReplacedAndFirstWithTheAtlas) {
    std::unique_ptr<Atlas> atlas = openHookAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->routingSlot(), nullptr);
    std::vector<int> gone;
    atlas->setRoutingSlot(std::make_unique<NotingRoutingSlot>(gone, 1, nullptr));
    atlas->setRoutingSlot(std::make_unique<NotingRoutingSlot>(gone, 2, atlas.get()));
    EXPECT_EQ(gone, (std::vector<int>{1}));
    NotingRoutingSlot::mapsWhenGone = 0;
    atlas.reset();
    EXPECT_EQ(gone, (std::vector<int>{1, 2}));
    // It went while the atlas still had its maps.
    EXPECT_EQ(NotingRoutingSlot::mapsWhenGone, 1u);
}

}  // namespace
}  // namespace map
