// The demo town's whole 2D frame at 800x480, the whole town in view, in one
// run:
//  - ours: the town's classic, routing and drawing maps (as make_demo_atlas
//    writes them) opened as the program opens a map and drawn as one map
//    set by the frame driver with the default skin the build made: areas,
//    lines, roads by row, point and line labels.  Cached
//    is the map screen's redraw of an unchanged view (the maps' decoded
//    rows and the label tiles kept from the frames before); cold a fresh
//    render context whose first frame decodes every label tile;
//  - Mapnik rendering the town's OpenStreetMap export with the equivalent
//    plain style (the style make_mapnik_style writes from the same style
//    table: the areas' fills and outlines and the lines' colours and widths
//    at the view's level, no labels), the export read into Mapnik's memory
//    before the runs so that only the drawing is measured.
#include <benchmark/benchmark.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/load_map.hpp>
#include <mapnik/map.hpp>
#include <mapnik/memory_datasource.hpp>
#include <mapnik/unicode.hpp>
#include <mapnik/value.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "platform/FileSystem.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/frame/MapFrame.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/TownModel.h"
#include "tools/skinmaker/MapnikStyle.h"

#include "DemoTownSide.h"
#include "RatioReporter.h"

namespace {

constexpr int W = render::testing::DemoTownFrame::kWidth;
constexpr int H = render::testing::DemoTownFrame::kHeight;
constexpr int kLevel = static_cast<int>(render::testing::DemoTownFrame::kTownLevel);
constexpr std::uint32_t kSeed = 1;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "town_frame_bench: %s\n", why);
    std::exit(1);
}

// --- Ours ------------------------------------------------------------------------------------

// The default skin installed as the program installs it, and the demo
// atlas written beside it, in a temporary device root of their own.
struct OurSide {
    DefaultSkinRoot skin{"town_frame_bench", ORVALIS_DEFAULT_SKIN, W, H};
    std::unique_ptr<render::testing::DemoTownFrame> town;
    render::MapViewport view;

    OurSide() {
        try {
            town = std::make_unique<render::testing::DemoTownFrame>(currentSkin(), kSeed);
        } catch (const std::runtime_error&) {
            fail("the demo town's maps did not open");
        }
        view = town->view(render::testing::DemoTownFrame::kTownLevel, 90);
    }
    os::RefPtr<render::Skin> currentSkin() const { return os::RefPtr<render::Skin>(skin.objects->skin()); }
};

OurSide& ourSide() {
    static OurSide side;
    return side;
}

void OsTownFrameCached(benchmark::State& state) {
    OurSide& side = ourSide();
    // The first frames decode the maps and the label tiles.
    for (int i = 0; i < 4 && !side.town->frame(side.view); ++i) {
    }
    for (auto _ : state) {
        side.town->frame(side.view);
        benchmark::DoNotOptimize(side.town->page().target->pixels);
    }
}
BENCHMARK(OsTownFrameCached)->Unit(benchmark::kMillisecond);

void OsTownFrameCold(benchmark::State& state) {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    const render::FrameScreen screen{W, H, 0};
    const render::testing::FixedUnits units;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = std::make_unique<render::MapRenderContext>(screen, nullptr, &units, nullptr, false);
        ctx->setLabelLayout(std::make_unique<render::TiledLabelLayout>());
        render::FrameRequest request;
        request.painter = &painter;
        request.drawRect = os::Rect(0, 0, W, H);
        request.view = &side.view;
        request.skin = side.currentSkin();
        request.screen = screen;
        request.isMain = false;
        state.ResumeTiming();
        render::MapFrame::runFrame(*ctx, request);
        benchmark::DoNotOptimize(painter.target->pixels);
        state.PauseTiming();
        ctx.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OsTownFrameCold)->Unit(benchmark::kMillisecond);

// --- Mapnik ------------------------------------------------------------------------------------

// The town as the export gives it to outside renderers.
const map::demo::Model& exportedTown() {
    static const map::demo::Model model = exportedTownModel(kSeed, "town_frame_bench");
    return model;
}

// The export's areas and lines in the plain style, on our view's ground.
struct MapnikSide {
    PlainMapnikTown town{exportedTown(), ourSide().view, kLevel, os::Point{W, H}};
};

MapnikSide& mapnikSide() {
    static MapnikSide side;
    return side;
}

void MapnikTownFrame(benchmark::State& state) {
    MapnikSide& side = mapnikSide();
    renderMapnikFrames(state, side.town.map, W, H, side.town.features);
}
BENCHMARK(MapnikTownFrame)->Unit(benchmark::kMillisecond);

// Both sides' ink shares; TOWN_FRAME_PICTURES names a folder to save both
// pictures in.
void compareInk() {
    OurSide& side = ourSide();
    side.town->frame(side.view);
    printInkShares(side.town->page(), mapnikSide().town.map, std::getenv("TOWN_FRAME_PICTURES"),
                   "town_frame");
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio (ours / reference)",
        [](const RatioReporter& reporter, const std::string& s) {
            reporter.printRatio("town frame cached / Mapnik", {"OsTownFrameCached" + s},
                                {"MapnikTownFrame" + s});
            reporter.printRatio("town frame cold / Mapnik", {"OsTownFrameCold" + s}, {"MapnikTownFrame" + s});
        },
        [] { compareInk(); });
}
