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
#include "tools/mapwriter/AtlasIndexWriter.h"

namespace map {
namespace {

// A route the hook hands out.
class HookedRoute final : public app::RouteObject {};

// Records what the atlas asks of it.
class RecordingAtlasRouteHook final : public AtlasRouteHook {
public:
    app::RouteResult& buildRoute(Atlas& atlas, app::RouteResult& result,
                                 const app::RouteOptions* options) override {
        builtFor = &atlas;
        optionsSeen = options;
        result.route = std::make_unique<HookedRoute>();
        return result;
    }
    std::unique_ptr<app::RouteObject> readRoutePart(Atlas& atlas, os::InputStream&) override {
        readFor = &atlas;
        return std::make_unique<HookedRoute>();
    }
    std::uint32_t routingFeatures(Atlas& atlas, const app::RouteOptions* options) override {
        featuresFor = &atlas;
        optionsSeen = options;
        return 0x19;
    }

    Atlas* builtFor = nullptr;
    Atlas* featuresFor = nullptr;
    Atlas* readFor = nullptr;
    const app::RouteOptions* optionsSeen = nullptr;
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

TEST_F(AtlasRouteHookTest, TheInstalledHookBuildsAndReadsForTheAtlas) {
    std::unique_ptr<Atlas> atlas = openHookAtlas();
    ASSERT_NE(atlas, nullptr);
    RecordingAtlasRouteHook hook;
    setAtlasRouteHook(&hook);
    EXPECT_EQ(atlasRouteHook(), &hook);
    app::RouteResult result;
    const app::RouteOptions options;
    EXPECT_EQ(&atlas->buildRoute(result, &options), &result);
    EXPECT_EQ(hook.builtFor, atlas.get());
    EXPECT_EQ(hook.optionsSeen, &options);
    EXPECT_NE(dynamic_cast<HookedRoute*>(result.route.get()), nullptr);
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
