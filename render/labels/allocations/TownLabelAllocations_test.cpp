// A label frame of the demo town whose tiles are all cached places and
// draws the town's labels without asking the heap.  This test program
// counts every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/testing/CountedAllocations.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/ModelMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/LabelTile.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/ViewFixtures.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/TownGenerator.h"

namespace render {
namespace {

constexpr std::int32_t W = 800;
constexpr std::int32_t H = 480;
constexpr os::Point kSize{W, H};
constexpr FrameScreen kScreen{W, H, 0};

class TownLabelAllocations : public testing::DefaultMapSkinLook {
protected:
    TownLabelAllocations() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, W, H) {}
};

TEST_F(TownLabelAllocations, ASecondFrameOfTheSameViewWithEveryTileCachedAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::DrawingMap drawing = map::demo::writeTownDrawingMap(model, 0);
    // The drawing map opened as the program opens it, with its names.
    map::testing::InstalledVectorMapClasses classes;
    map::registerModelAndTextureMapClasses();
    map::MapFileLocation location;
    location.path = os::String(u"\\maps\\drawing.y3d");
    std::unique_ptr<map::Map> opened(
        map::MapFormatRegistry::instance().createMap(new map::testing::MemorySource(drawing.bytes), location,
                                                     0x1C, 0, nullptr));
    auto* modelMap = dynamic_cast<map::ModelMap*>(opened.get());
    ASSERT_NE(modelMap, nullptr);
    map::TinsDataBlock& block = *modelMap->block();

    MapViewport view;
    const testing::FixedUnits units;
    view.setScreenRect(kSize, 0);
    // The drawing map's near level: its points of interest, and no roads.
    view.setScale(kSize, units, nullptr, 5.0f);
    view.setCenter(nullptr, os::Point{model.towns[0].centre.x, model.towns[0].centre.y});

    graphics::Painter page(graphics::Argb32, W, H);
    MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
    // The labels drawn with the skin's fonts on the page, as in the program.
    auto layout = std::make_unique<TiledLabelLayout>(0x10000000);
    const TiledLabelLayout& labels = *layout;
    ctx.setLabelLayout(std::move(layout));
    map::MapPainter walker;
    const os::RefPtr<Skin> skin(skin_->skin());
    // At this level the drawing map holds no roads: they come as a map
    // would hand them over, under their drawn names.
    std::vector<os::Point> points;
    const auto queueRoads = [&] {
        for (std::size_t i = 0; i < model.roads.size(); ++i) {
            const map::demo::Road& road = model.roads[i];
            const std::u16string name = map::demo::drawnRoadName(road);
            if (name.empty() || road.kind == map::demo::RoadKind::Footway) continue;
            points.clear();
            for (const std::uint32_t n : road.nodes) points.push_back({model.nodes[n].x, model.nodes[n].y});
            ctx.queueLineLabel(map::demo::roadLineType(road.kind), 0,
                               os::String(name.c_str(), static_cast<std::uint32_t>(name.size())),
                               static_cast<std::int32_t>(i), points.data(),
                               static_cast<std::uint32_t>(points.size()), static_cast<std::int32_t>(i), 0);
        }
    };
    std::int32_t passes = 0;
    const auto frame = [&] {
        ctx.begin(&page, os::Rect(0, 0, W, H), view, skin, kScreen, nullptr, false, false);
        ctx.beginDraw();
        ctx.beginLabelFrame();
        while (ctx.hasMissingTiles() && passes < 64) {
            ctx.prepareLabelPass(false, false);
            {
                LabelModeScope scope(ctx, false);
                walker.drawInContext(ctx, block);
                queueRoads();
            }
            ++passes;
        }
        ctx.updateLabelVisibility();
        ctx.drawLabels();
        ctx.endFrame();
    };
    // The first frame decodes the tiles; the second settles what the
    // first left hidden or placed.
    frame();
    frame();
    ASSERT_GT(passes, 0);
    const std::int32_t decoded = passes;
    std::size_t placed = 0;
    for (const LabelTile* tile : labels.tilesOfLevel(labels.currentLevel()))
        for (const MapLabel* label : tile->labels()) placed += label->drawIndex >= 0;
    std::size_t streets = 0;
    for (const LabelTile* tile : labels.tilesOfLevel(labels.currentLevel()))
        for (const StreetLabel* street : tile->streets_)
            streets += street->pathStart != StreetLabel::kUnplaced;
    ASSERT_GT(streets, 0u) << "street names placed";
    ASSERT_GT(placed, 0u) << "the frames placed the town's labels";
    std::uint64_t counted = 0;
    {
        os::testing::CountingScope scope;
        frame();
        counted = scope.count();
    }
    EXPECT_EQ(passes, decoded) << "the tiles stayed cached";
    EXPECT_EQ(counted, 0u);
}

}  // namespace
}  // namespace render
