// The demo atlas as the program opens it: its maps in the content root's
// Maps folder, indexed into the content root and opened over that index as
// one atlas, the current map; whole frames of the town's centre drawn by the
// frame driver in the default skin.  The atlas must draw its maps, not the
// bare land: its entries once made the drawing map an overlay of the 3D view
// and its drawing skipped the maps with a layer of their own outside 3D, so
// the top-down picture stayed empty.  The tilted street view stands the
// town's blocks up from the atlas's model map through GL (Mesa's llvmpipe,
// headless; the setup script installs it); its picture without labels is a
// golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/RootCardOnly.h"
#include "base/threads/Progress.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/labels/LabelTile.h"
#include "render/labels/MapLabel.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace render {
namespace {

using testing::DemoTownFrame;

// The program's demo atlas: the town of seed 1.
constexpr std::uint32_t kSeed = 1;
constexpr os::Point kGoldenSize{320, 240};
constexpr std::int32_t kTilt = 25;

class AtlasFrameHost final : public MapScreenHost {
public:
    AtlasFrameHost() { MapScreenHost::install(this); }
    ~AtlasFrameHost() override { MapScreenHost::install(nullptr); }
    void drawError(MapRenderContext& ctx, const os::String& message) override {
        errors.push_back(std::string(message.c_str(), message.c_str() + message.length()));
        MapScreenHost::drawError(ctx, message);
    }
    // The overlays come after the map set and the roads are drawn and before
    // the labels: the watched atlas's selection is then the one the frame
    // drew with, not the label pass's (which lists only the maps under label
    // tiles still to lay out, and none once they are all done).
    void drawOverlays(MapRenderContext&) override {
        if (watched == nullptr) return;
        drawLists.push_back(watched->lastDrawList());
        detailLists.push_back(watched->lastDetailList());
    }
    std::vector<std::string> errors;
    map::Atlas* watched = nullptr;
    std::vector<std::vector<std::uint32_t>> drawLists;
    std::vector<std::vector<std::uint32_t>> detailLists;
};

// The page's commonest colour: the land.
std::uint32_t commonestColour(const graphics::Painter& page) {
    std::map<std::uint32_t, std::int32_t> counts;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x) ++counts[graphics::testing::nativeAt(page, x, y)];
    std::uint32_t land = 0;
    std::int32_t most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            land = colour;
        }
    return land;
}

// The pixels in another colour than the land.
std::int32_t pixelsOffTheLandOf(const graphics::Painter& page) {
    const std::uint32_t land = commonestColour(page);
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            n += graphics::testing::nativeAt(page, x, y) != land ? 1 : 0;
    return n;
}

class DemoAtlasFrames : public testing::DefaultMapSkinLook {
protected:
    DemoAtlasFrames()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}

    // The demo atlas installed into the content root's Maps folder, its
    // index built there as the first start builds it, and the atlas opened
    // over it.
    std::unique_ptr<map::Map> openedDemoAtlas() {
        map::registerVectorMapClasses();
        map::registerModelAndTextureMapClasses();
        map::registerAtlasClass();
        root_.makeFolder("OrvalisContent");
        root_.makeFolder("OrvalisContent/Maps");
        for (const map::demo::AtlasFile& file :
             map::demo::demoAtlasMaps(map::demo::generateTown(kSeed), kSeed))
            root_.writeFile("OrvalisContent/Maps/" + file.name,
                            std::string(file.bytes.begin(), file.bytes.end()));
        const map::AtlasLocation location = map::AtlasScan::collectAtlases(u"\\OrvalisContent\\Maps", true);
        EXPECT_TRUE(map::AtlasIndex::isOutOfDate(location));
        os::Progress progress(u"", u"", 0, 100);
        EXPECT_EQ(map::CreateAtlas(map::AtlasContent(location), progress), 5);
        EXPECT_FALSE(map::AtlasIndex::isOutOfDate(location));
        return openedIndex();
    }
    // The atlas opened over the index built before.
    static std::unique_ptr<map::Map> openedIndex() {
        map::MapFileLocation index;
        index.path = map::AtlasScan::collectAtlases(u"\\OrvalisContent\\Maps", true).indexPath;
        return std::unique_ptr<map::Map>(map::Map::open(index, 0, 1033, nullptr));
    }

    app::testing::RootCardOnly storage_;
};

TEST_F(DemoAtlasFrames, TheAtlasDrawsTheTownTopDown) {
    AtlasFrameHost host;
    std::unique_ptr<map::Map> opened = openedDemoAtlas();
    auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->mapCount(), 5u);
    // The earth texture has no extent of its own: the atlas's bounds are
    // the town's.
    const map::demo::Model model = map::demo::generateTown(kSeed);
    const map::demo::Town& town = model.towns.at(0);
    EXPECT_GT(atlas->bounds().x0, 0);
    EXPECT_GT(atlas->bounds().y0, 0);
    EXPECT_TRUE(atlas->bounds().contains(os::Point{town.centre.x, town.centre.y}));

    // With labels, but without the program's routing seams: the routing map
    // finds no road spatial index and draws no streets (the town level's
    // come from the drawing map).  A second frame without labels for the
    // probes.
    {
        DemoTownFrame frame{os::RefPtr<Skin>(skin_->skin()), std::move(opened), kSeed, true, false};
        const MapViewport view = frame.view(DemoTownFrame::kTownLevel, 90);
        ASSERT_EQ(view.tiltInUse, view.topDownTilt());
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = frame.frame(view);
        EXPECT_TRUE(complete);
        graphics::testing::saveForLooking(frame.page(), "demo_atlas_town_top_down");
        EXPECT_TRUE(host.errors.empty()) << host.errors.front();
        // The tilted view draws the town too.
        const MapViewport tilted = frame.view(DemoTownFrame::kTownLevel, 25);
        ASSERT_NE(tilted.tiltInUse, tilted.topDownTilt());
        complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = frame.frame(tilted);
        EXPECT_TRUE(complete);
        graphics::testing::saveForLooking(frame.page(), "demo_atlas_town_tilted");
        EXPECT_TRUE(host.errors.empty()) << host.errors.front();
        EXPECT_GT(pixelsOffTheLandOf(frame.page()), DemoTownFrame::kWidth * DemoTownFrame::kHeight / 20);
    }
    std::unique_ptr<map::Map> again = openedIndex();
    ASSERT_NE(again, nullptr);
    auto* atlasAgain = dynamic_cast<map::Atlas*>(again.get());
    ASSERT_NE(atlasAgain, nullptr);
    DemoTownFrame frame{os::RefPtr<Skin>(skin_->skin()), std::move(again), kSeed, false, false};
    const MapViewport view = frame.view(DemoTownFrame::kTownLevel, 90);
    frame.frame(view);
    // The road map and the drawing map are drawn, in this order; the point
    // map keeps to the 3D view.
    std::vector<std::u16string> drawn;
    for (std::uint32_t n : atlasAgain->lastDrawList()) {
        const os::String path = atlasAgain->mapPath(n);
        drawn.emplace_back(path.c_str(), path.length());
    }
    EXPECT_EQ(drawn, (std::vector<std::u16string>{u"\\OrvalisContent\\Maps\\roads.ym2",
                                                  u"\\OrvalisContent\\Maps\\drawing.y3d"}));
    const graphics::Painter& drawnPage = frame.page();
    const std::uint32_t land = commonestColour(drawnPage);
    EXPECT_GT(pixelsOffTheLandOf(drawnPage), DemoTownFrame::kWidth * DemoTownFrame::kHeight / 20);

    // The town's blocks and streets: the middles of its buildings and of
    // its road segments on the page show something other than the land.
    constexpr std::int32_t kMargin = 4;
    const auto shown = [&](std::int64_t x, std::int64_t y, std::int32_t& probes, std::int32_t& hits) {
        os::Point at{0, 0};
        view.mapToScreenInt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), at);
        if (at.x < kMargin || at.y < kMargin || at.x >= DemoTownFrame::kWidth - kMargin ||
            at.y >= DemoTownFrame::kHeight - kMargin)
            return;
        ++probes;
        if (graphics::testing::nativeAt(drawnPage, at.x, at.y) != land) ++hits;
    };
    std::int32_t blockProbes = 0, blocksShown = 0;
    for (const map::demo::Building& b : model.buildings) {
        std::int64_t x = 0, y = 0;
        for (std::uint32_t n : b.outline) {
            x += model.nodes.at(n).x;
            y += model.nodes.at(n).y;
        }
        const auto count = static_cast<std::int64_t>(b.outline.size());
        shown(x / count, y / count, blockProbes, blocksShown);
    }
    std::int32_t streetProbes = 0, streetsShown = 0;
    for (const map::demo::Road& road : model.roads) {
        for (std::size_t i = 0; i + 1 < road.nodes.size(); ++i) {
            const map::demo::Node& a = model.nodes.at(road.nodes[i]);
            const map::demo::Node& b = model.nodes.at(road.nodes[i + 1]);
            shown((std::int64_t{a.x} + b.x) / 2, (std::int64_t{a.y} + b.y) / 2, streetProbes, streetsShown);
        }
    }
    ASSERT_GE(blockProbes, 20);
    ASSERT_GE(streetProbes, 20);
    EXPECT_GE(blocksShown * 10, blockProbes * 9) << blocksShown << " of " << blockProbes;
    EXPECT_GE(streetsShown * 10, streetProbes * 9) << streetsShown << " of " << streetProbes;
}

// The atlas lists the town's model map as its one map of 3D models, and
// its tilted street view, drawn through GL, stands the town's blocks up
// from it: a good part of the page changes from the flat frame, in several
// shades of the light on the walls and roofs.
TEST_F(DemoAtlasFrames, TheTiltedStreetViewStandsTheBlocksUpThroughGL) {
    AtlasFrameHost host;
    std::unique_ptr<map::Map> opened = openedDemoAtlas();
    auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->modelMaps().size(), 1u);
    const os::String path = atlas->mapPath(atlas->modelMaps()[0]);
    EXPECT_EQ(std::u16string(path.c_str(), path.length()), u"\\OrvalisContent\\Maps\\models.y3d");

    DemoTownFrame frame{os::RefPtr<Skin>(skin_->skin()), std::move(opened), kSeed, false, false, kGoldenSize};
    const MapViewport view = frame.view(DemoTownFrame::kStreetLevel, kTilt);
    ASSERT_NE(view.tiltInUse, view.topDownTilt());
    bool complete = false;
    for (int i = 0; i < 8 && !complete; ++i) complete = frame.frame(view);
    EXPECT_TRUE(complete);
    const std::vector<std::uint32_t> flat = graphics::testing::pixelsOf(frame.page());
    ASSERT_TRUE(frame.useGL()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    complete = false;
    for (int i = 0; i < 8 && !complete; ++i) complete = frame.frame(view);
    EXPECT_TRUE(complete);
    graphics::testing::saveForLooking(frame.page(), "demo_atlas_town_tilted_gl");
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_GT(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 0u);

    std::map<std::uint32_t, std::int32_t> changed;
    std::int32_t changedPixels = 0;
    for (std::int32_t y = 0; y < kGoldenSize.y; ++y)
        for (std::int32_t x = 0; x < kGoldenSize.x; ++x) {
            const std::uint32_t drawn = graphics::testing::nativeAt(frame.page(), x, y);
            if (drawn == flat.at(static_cast<std::size_t>(y) * kGoldenSize.x + x)) continue;
            ++changedPixels;
            ++changed[drawn | 0xFF000000u];
        }
    EXPECT_GT(changedPixels, kGoldenSize.x * kGoldenSize.y / 20);
    std::int32_t shades = 0;
    for (const auto& [colour, n] : changed)
        if (n >= 50) ++shades;
    EXPECT_GE(shades, 3);
    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(frame.page(), __FILE__, "demo_atlas_town_tilted_gl",
                                                         2, 40),
              "");
}

// What one view level of the town draws, in the atlas as the program opens
// it (its routing seams installed before any map opens, so that the routing
// map finds its roads through its own road spatial index).
struct LevelDrawn {
    std::set<std::u16string> drawn;
    std::set<std::u16string> detail;
    std::uint32_t polylines = 0;
    std::uint32_t polygons = 0;
    std::uint32_t lineLabels = 0;
    std::uint32_t areaLabels = 0;
    std::uint32_t pointLabels = 0;
};

std::u16string fileOf(map::Atlas& atlas, std::uint32_t n) {
    const os::String path = atlas.mapPath(n);
    const std::u16string whole(path.c_str(), path.length());
    return whole.substr(whole.rfind(u'\\') + 1);
}

// The frames of a view until one is complete; the label counts are the
// largest any frame queued (a frame over finished label tiles queues none),
// the maps those the frames drew with.
LevelDrawn drawnAt(AtlasFrameHost& host, DemoTownFrame& frame, map::Atlas& atlas, const MapViewport& view) {
    LevelDrawn out;
    host.watched = &atlas;
    host.drawLists.clear();
    host.detailLists.clear();
    bool complete = false;
    for (int i = 0; i < 8 && !complete; ++i) {
        complete = frame.frame(view);
        const auto most = [](std::uint32_t& kept, RenderCounters::Counter c) {
            kept = std::max(kept, RenderCounters::at(c));
        };
        most(out.polylines, RenderCounters::kPolylinesRendered);
        most(out.polygons, RenderCounters::kPolygonsRendered);
        most(out.lineLabels, RenderCounters::kLabelsInPolylinesRendered);
        most(out.areaLabels, RenderCounters::kLabelsInPolygonsRendered);
        most(out.pointLabels, RenderCounters::kLabelsInPointsRendered);
    }
    host.watched = nullptr;
    EXPECT_TRUE(complete);
    for (const std::vector<std::uint32_t>& list : host.drawLists)
        for (std::uint32_t n : list) out.drawn.insert(fileOf(atlas, n));
    for (const std::vector<std::uint32_t>& list : host.detailLists)
        for (std::uint32_t n : list) out.detail.insert(fileOf(atlas, n));
    return out;
}

// Every view level over the town's centre draws what its level range holds:
// the streets at the finest levels are the routing map's, drawn as a detail
// map (zoom 25 and finer, view levels 0 to 4), from level 5 on the drawing
// map's; the points of interest are named down to level 10, the streets at
// every level that draws them; top-down and tilted alike.  Each row gets a
// frame of its own over the atlas as the program opens it.
TEST_F(DemoAtlasFrames, EveryViewLevelDrawsWhatItsLevelRangeHolds) {
    const map::demo::DemoRoutingSeams seams;
    AtlasFrameHost host;
    openedDemoAtlas();
    const std::set<std::u16string> both{u"roads.ym2", u"drawing.y3d"};
    const std::set<std::u16string> roads{u"roads.ym2"};
    const std::set<std::u16string> none;
    struct Case {
        float level;
        std::int32_t tilt;
        std::set<std::u16string> drawn;
        // The routing map as a detail map.
        std::set<std::u16string> detail;
        // Lines drawn, at least: the streets (and the river's few pieces).
        std::uint32_t lines;
        bool lineLabels, areaLabels, pointLabels;
    };
    const Case cases[] = {
        // The routing map's streets; the near level's areas and points.
        {0, 90, both, roads, 5, true, true, true},
        {2, 90, both, roads, 5, true, true, true},
        {4, 90, both, roads, 20, true, true, true},
        {4, kTilt, both, roads, 20, true, true, true},
        // The town level's streets, areas and points.
        {5, 90, both, none, 50, true, true, true},
        {5, kTilt, both, none, 50, true, true, true},
        {6, 90, both, none, 50, true, true, true},
        {8, 90, both, none, 50, true, true, true},
        {8, kTilt, both, none, 50, true, true, true},
        {10, 90, both, none, 50, true, true, true},
        // The town is narrower than half a cell of the selection grid.
        {16, 90, none, none, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " tilt " << c.tilt);
        std::unique_ptr<map::Map> opened = openedIndex();
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        ASSERT_NE(atlas, nullptr);
        DemoTownFrame frame{os::RefPtr<Skin>(skin_->skin()), std::move(opened), kSeed, true, false};
        const LevelDrawn d = drawnAt(host, frame, *atlas, frame.view(c.level, c.tilt));
        EXPECT_TRUE(host.errors.empty()) << host.errors.front();
        EXPECT_EQ(d.drawn, c.drawn);
        EXPECT_EQ(d.detail, c.detail);
        EXPECT_EQ(d.polygons > 0, !c.drawn.empty());
        EXPECT_GE(d.polylines, c.lines);
        EXPECT_EQ(d.lineLabels > 0, c.lineLabels) << d.lineLabels;
        EXPECT_EQ(d.areaLabels > 0, c.areaLabels) << d.areaLabels;
        EXPECT_EQ(d.pointLabels > 0, c.pointLabels) << d.pointLabels;
    }
}

// The map window's streets view of the town, top-down, as the program draws
// it: the routing map's streets (through its own road spatial index) over
// the drawing map's areas and blocks.  The golden holds the picture without
// labels, exactly; a frame with labels names the points of interest, as its
// label tiles show.
TEST_F(DemoAtlasFrames, TheStreetsViewDrawsTheRoutingMapsRoadsAndNamesThePoints) {
    const map::demo::DemoRoutingSeams seams;
    AtlasFrameHost host;
    {
        std::unique_ptr<map::Map> opened = openedDemoAtlas();
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        ASSERT_NE(atlas, nullptr);
        DemoTownFrame frame{
            os::RefPtr<Skin>(skin_->skin()), std::move(opened), kSeed, false, false, kGoldenSize};
        const LevelDrawn d = drawnAt(host, frame, *atlas, frame.view(DemoTownFrame::kStreetLevel, 90));
        EXPECT_EQ(d.detail, (std::set<std::u16string>{u"roads.ym2"}));
        EXPECT_GE(d.polylines, 5u);
        graphics::testing::saveForLooking(frame.page(), "demo_atlas_streets_view");
        EXPECT_TRUE(host.errors.empty()) << host.errors.front();
        EXPECT_EQ(graphics::testing::compareWithGolden(frame.page(), __FILE__, "demo_atlas_streets_view"),
                  "");
    }
    std::unique_ptr<map::Map> opened = openedIndex();
    auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
    ASSERT_NE(atlas, nullptr);
    DemoTownFrame frame{os::RefPtr<Skin>(skin_->skin()), std::move(opened), kSeed, true, false};
    const MapViewport view = frame.view(DemoTownFrame::kStreetLevel, 90);
    const LevelDrawn d = drawnAt(host, frame, *atlas, view);
    graphics::testing::saveForLooking(frame.page(), "demo_atlas_streets_view_labels");
    EXPECT_GT(d.pointLabels, 0u);
    // The atlas is opened in English (1033): the names' English forms, the
    // German where there is none.
    std::set<std::u16string> poiNames;
    for (const map::demo::Poi& poi : frame.model().pois)
        poiNames.insert(poi.name.en.empty() ? poi.name.de : poi.name.en);
    poiNames.erase(u"");
    auto* tiled = dynamic_cast<TiledLabelLayout*>(frame.context().labelLayout());
    ASSERT_NE(tiled, nullptr);
    std::size_t named = 0;
    for (std::int32_t dx = -6; dx <= 6; ++dx)
        for (std::int32_t dy = -6; dy <= 6; ++dy) {
            const LabelTile* tile = tiled->tileAt(
                os::Point{view.center.x + dx * tiled->tileSide(), view.center.y + dy * tiled->tileSide()});
            if (tile == nullptr) continue;
            for (const MapLabel* label : tile->labels())
                named += poiNames.count(std::u16string(label->text.c_str(), label->text.length()));
        }
    EXPECT_GT(named, 0u);
}

}  // namespace
}  // namespace render
