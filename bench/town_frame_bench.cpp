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

const map::demo::OsmAreaTag* tagOf(const std::vector<map::demo::OsmAreaTag>& tags, std::uint16_t type) {
    for (const map::demo::OsmAreaTag& t : tags)
        if (t.type == type) return &t;
    return nullptr;
}

// The plain style of the areas and lines, the export in memory data
// sources, the view on our view's ground.
struct MapnikSide {
    mapnik::Map map{W, H};
    std::int64_t features = 0;

    MapnikSide() {
        const render::MapViewport& view = ourSide().view;
        skin::maker::MapnikStyleRequest request;
        request.level = kLevel;
        request.metresPerPixel = view.pixelsToMetres(1);
        for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
            request.areas.push_back({tag.type, tag.key, tag.value});
        for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
            request.lines.push_back({tag.type, tag.key, tag.value});
        request.lines.push_back({map::demo::kRiverLineType, "waterway", "river"});
        mapnik::load_map_string(map, skin::maker::mapnikStyleXml(request));

        const map::demo::Model& model = exportedTown();
        mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
        for (const auto* tags : {&map::demo::osmAreaTags(), &map::demo::osmRoadTags()})
            for (const map::demo::OsmAreaTag& tag : *tags) context->push(tag.key);
        context->push("waterway");
        const auto source = [] {
            mapnik::parameters params;
            params["type"] = "memory";
            return std::make_shared<mapnik::memory_datasource>(params);
        };
        auto areas = source(), lines = source();
        std::int64_t id = 1;
        const mapnik::transcoder utf8("utf-8");
        const auto tagged = [&](const char* key, const char* value) {
            mapnik::feature_ptr f(mapnik::feature_factory::create(context, id++));
            f->put(key, mapnik::value_unicode_string(utf8.transcode(value)));
            return f;
        };
        const auto ring = [&](const std::vector<std::uint32_t>& nodes, std::uint16_t type) {
            const map::demo::OsmAreaTag* tag = tagOf(map::demo::osmAreaTags(), type);
            if (!tag || nodes.size() < 3) return;
            mapnik::feature_ptr f = tagged(tag->key, tag->value);
            mapnik::geometry::polygon<double> polygon;
            mapnik::geometry::linear_ring<double> outer;
            for (std::uint32_t n : nodes)
                outer.emplace_back(longitudeOf(model.nodes[n].x), latitudeOf(model.nodes[n].y));
            outer.emplace_back(outer.front());
            polygon.set_exterior_ring(std::move(outer));
            f->set_geometry(std::move(polygon));
            areas->push(f);
        };
        const auto line = [&](const std::vector<std::uint32_t>& nodes, const char* key, const char* value) {
            if (nodes.size() < 2) return;
            mapnik::feature_ptr f = tagged(key, value);
            mapnik::geometry::line_string<double> out;
            for (std::uint32_t n : nodes)
                out.emplace_back(longitudeOf(model.nodes[n].x), latitudeOf(model.nodes[n].y));
            f->set_geometry(std::move(out));
            lines->push(f);
        };
        for (const map::demo::Area& a : model.areas) ring(a.outline, map::demo::areaType(a.kind));
        for (const map::demo::Building& b : model.buildings) ring(b.outline, map::demo::kBuildingAreaType);
        for (const map::demo::Road& road : model.roads)
            if (const map::demo::OsmAreaTag* tag =
                    tagOf(map::demo::osmRoadTags(), map::demo::roadLineType(road.kind)))
                line(road.nodes, tag->key, tag->value);
        for (const map::demo::Waterway& river : model.waterways) line(river.nodes, "waterway", "river");
        features = id - 1;
        for (mapnik::layer& layer : map.layers()) {
            if (layer.name() == skin::maker::kMapnikAreaLayer) layer.set_datasource(areas);
            if (layer.name() == skin::maker::kMapnikLineLayer) layer.set_datasource(lines);
        }
        zoomToView(map, view, os::Point{W, H});
    }
};

MapnikSide& mapnikSide() {
    static MapnikSide side;
    return side;
}

void MapnikTownFrame(benchmark::State& state) {
    MapnikSide& side = mapnikSide();
    renderMapnikFrames(state, side.map, W, H, side.features);
}
BENCHMARK(MapnikTownFrame)->Unit(benchmark::kMillisecond);

// The share of each picture drawn in another colour than its land (its
// commonest colour): the two should roughly agree, or one side is not
// drawing the town.  TOWN_FRAME_PICTURES names a folder to save both
// pictures in.
double inkShare(const std::vector<std::uint32_t>& pixels) {
    std::map<std::uint32_t, std::size_t> counts;
    for (const std::uint32_t p : pixels) ++counts[p | 0xFF000000u];
    std::size_t land = 0;
    for (const auto& [colour, n] : counts) land = std::max(land, n);
    return 100.0 * static_cast<double>(pixels.size() - land) / static_cast<double>(pixels.size());
}

void compareInk() {
    OurSide& side = ourSide();
    side.town->frame(side.view);
    const graphics::Painter& page = side.town->page();
    mapnik::image_rgba8 image(W, H);
    mapnik::agg_renderer<mapnik::image_rgba8> renderer(mapnikSide().map, image);
    renderer.apply();
    std::vector<std::uint32_t> ours, theirs;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ours.push_back(page.target->pixels[y * W + x]);
            theirs.push_back(image(x, y));
        }
    std::printf("pixels in another colour than the land: ours %.1f %%, Mapnik %.1f %%\n", inkShare(ours),
                inkShare(theirs));
    if (const char* folder = std::getenv("TOWN_FRAME_PICTURES")) {
        mapnik::image_rgba8 copy(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) copy(x, y) = page.target->pixels[y * W + x] | 0xFF000000u;
        mapnik::save_to_file(copy, std::string(folder) + "/town_frame_ours.png", "png");
        mapnik::save_to_file(image, std::string(folder) + "/town_frame_mapnik.png", "png");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", "ratio (ours / reference)", "real", "cpu");
    // Plain runs, or the medians of repeated ones.
    for (const char* suffix : {"", "_median"}) {
        const std::string s(suffix);
        reporter.printRatio("town frame cached / Mapnik", {"OsTownFrameCached" + s}, {"MapnikTownFrame" + s});
        reporter.printRatio("town frame cold / Mapnik", {"OsTownFrameCold" + s}, {"MapnikTownFrame" + s});
    }
    compareInk();
    benchmark::Shutdown();
    return 0;
}
