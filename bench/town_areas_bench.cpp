// The demo town's areas (land, water, parks, buildings) at 800x480, the
// whole town in view, in one run:
//  - ours: the town's drawing map (make_demo_atlas writes it) walked by the
//    map painter in the area pass and filled through the map render
//    context's polygon batches, cold (a fresh painter with an empty object
//    cache over freshly opened drawing data for every frame: every area is
//    decoded) and cached (the frames after the first, drawn from the
//    decoded rows);
//  - Mapnik rendering the town's OpenStreetMap export with polygon
//    symbolizers in the default skin's colours (the style that
//    make_mapnik_style writes), the export read into Mapnik's memory before
//    the runs so that only the drawing is measured.
// Both sides take their colours from the default skin's area look at the
// same view level; ours through a skin built in code with the render tests'
// builder.
#include <benchmark/benchmark.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/datasource_cache.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/load_map.hpp>
#include <mapnik/map.hpp>
#include <mapnik/memory_datasource.hpp>
#include <mapnik/proj_transform.hpp>
#include <mapnik/projection.hpp>
#include <mapnik/unicode.hpp>
#include <mapnik/value.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/decode/MapPainter.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/skinmaker/MapLook.h"
#include "tools/skinmaker/MapnikStyle.h"

#include "DemoTownSide.h"
#include "RatioReporter.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
// The view level at which the whole town fits on the screen; the skin's
// bands at this level give the colours.
constexpr int kLevel = 8;
constexpr std::uint32_t kSeed = 1;

// The town as the export gives it to outside renderers.
struct ExportedTown {
    map::demo::Model model = exportedTownModel(kSeed, "town_areas_bench");
};

const ExportedTown& exportedTown() {
    static const ExportedTown town;
    return town;
}

// --- Ours ------------------------------------------------------------------------------------

constexpr os::Point kSize{W, H};
constexpr render::FrameScreen kScreen{W, H, 0};

// The skin's colours as the painter keeps them: red in the low byte.
std::uint32_t painterColour(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFF);
}

struct OurSide {
    map::demo::Model model = map::demo::generateTown(kSeed);
    map::demo::DrawingMap map = map::demo::writeTownDrawingMap(model, 0);
    std::vector<std::uint8_t> tins{map.bytes.begin() + map::demo::kDrawingDataAt, map.bytes.end()};
    render::testing::FontPackage package;
    os::RefPtr<render::Skin> skin;
    render::MapViewport view = townView(model.towns.at(0), kSize, kLevel);
    render::testing::FixedUnits units;
    map::PrefixCodeTable table0;

    OurSide() {
        render::testing::SkinDataBuilder data;
        data.colour(render::Skin::kColorBackground, painterColour(skin::maker::mapLookBackground(false)));
        for (const skin::maker::MapLookAreaBand& band : skin::maker::mapLookAreaBands(false))
            if (band.filled)
                data.add(render::testing::areaRecord(band.type, band.type, band.levelBound,
                                                     painterColour(band.fill)));
        skin = os::RefPtr<render::Skin>::adopt(new render::Skin(package, data.data()));
    }

    // The drawing data opened as a 3D model map opens it.
    std::unique_ptr<map::TinsDataBlock> open() {
        auto block =
            std::make_unique<map::TinsDataBlock>(new map::testing::BorrowedSource(tins.data(), tins.size()),
                                                 os::String(u"drawing.y3d"), 0, nullptr);
        map::TinsHeaderBlock header;
        if (!block->readHeader(&header, &table0) || !block->loadTables(false)) std::abort();
        block->setTextSource(nullptr, map.nameWidth);
        return block;
    }

    // One frame's area pass over the map.
    void frame(graphics::Painter& painter, map::MapPainter& walker, map::TinsDataBlock& block) {
        render::MapRenderContext ctx(kScreen, nullptr, &units, nullptr, false);
        ctx.begin(&painter, os::Rect(0, 0, W, H), view, skin, kScreen, nullptr, false, false);
        ctx.beginDraw();
        ctx.setStage(2);
        walker.drawInContext(ctx, block);
        ctx.finishMapPasses();
        ctx.endFrame();
    }
};

OurSide& ourSide() {
    static OurSide side;
    return side;
}

void fillBackground(graphics::Painter& painter) {
    const std::uint32_t c = painterColour(skin::maker::mapLookBackground(false));
    for (int i = 0; i < W * H; ++i) painter.target->pixels[i] = c;
}

void OsTownAreasCold(benchmark::State& state) {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<map::TinsDataBlock> block = side.open();
        auto walker = std::make_unique<map::MapPainter>();
        fillBackground(painter);
        state.ResumeTiming();
        side.frame(painter, *walker, *block);
        benchmark::DoNotOptimize(painter.target->pixels);
        state.PauseTiming();
        walker.reset();
        block.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OsTownAreasCold)->Unit(benchmark::kMillisecond);

void OsTownAreasCached(benchmark::State& state) {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    std::unique_ptr<map::TinsDataBlock> block = side.open();
    map::MapPainter walker;
    // The first frame decodes into the cache; the runs draw the next ones.
    side.frame(painter, walker, *block);
    for (auto _ : state) {
        fillBackground(painter);
        side.frame(painter, walker, *block);
        benchmark::DoNotOptimize(painter.target->pixels);
    }
}
BENCHMARK(OsTownAreasCached)->Unit(benchmark::kMillisecond);

// --- Mapnik ------------------------------------------------------------------------------------

void addRing(mapnik::memory_datasource& ds, mapnik::context_ptr context, std::int64_t id,
             const map::demo::Model& model, const std::vector<std::uint32_t>& ring, std::uint16_t type) {
    const map::demo::OsmAreaTag* tag = osmTagOf(map::demo::osmAreaTags(), type);
    if (!tag || ring.size() < 3) return;
    mapnik::feature_ptr feature(mapnik::feature_factory::create(context, id));
    mapnik::geometry::polygon<double> polygon;
    mapnik::geometry::linear_ring<double> outer;
    for (std::uint32_t n : ring)
        outer.emplace_back(longitudeOf(model.nodes[n].x), latitudeOf(model.nodes[n].y));
    outer.emplace_back(outer.front());
    polygon.set_exterior_ring(std::move(outer));
    feature->set_geometry(std::move(polygon));
    feature->put(tag->key, mapnik::value_unicode_string(mapnik::transcoder("utf-8").transcode(tag->value)));
    ds.push(feature);
}

// The style XML with the export's areas in a memory data source, the view
// on the town's bounds.
struct MapnikSide {
    mapnik::Map map{W, H};

    MapnikSide() {
        skin::maker::MapnikStyleRequest request;
        request.level = kLevel;
        for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
            request.areas.push_back({tag.type, tag.key, tag.value});
        mapnik::load_map_string(map, skin::maker::mapnikStyleXml(request));
        const map::demo::Model& model = exportedTown().model;
        mapnik::parameters params;
        params["type"] = "memory";
        auto ds = std::make_shared<mapnik::memory_datasource>(params);
        mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
        for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags()) context->push(tag.key);
        std::int64_t id = 1;
        for (const map::demo::Area& a : model.areas)
            addRing(*ds, context, id++, model, a.outline, map::demo::areaType(a.kind));
        for (const map::demo::Building& b : model.buildings)
            addRing(*ds, context, id++, model, b.outline, map::demo::kBuildingAreaType);
        map.layers().at(0).set_datasource(ds);
        zoomToView(map, ourSide().view, kSize);
        features = static_cast<std::int64_t>(id - 1);
    }
    std::int64_t features = 0;
};

MapnikSide& mapnikSide() {
    static MapnikSide side;
    return side;
}

void MapnikTownAreas(benchmark::State& state) {
    MapnikSide& side = mapnikSide();
    renderMapnikFrames(state, side.map, W, H, side.features);
}
BENCHMARK(MapnikTownAreas)->Unit(benchmark::kMillisecond);

// The share of the picture drawn in another colour than the land: the two
// sides should roughly agree, or one of them is not drawing the town.
double ourCoverage() {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    fillBackground(painter);
    std::unique_ptr<map::TinsDataBlock> block = side.open();
    map::MapPainter walker;
    side.frame(painter, walker, *block);
    const std::uint32_t land = painterColour(skin::maker::mapLookBackground(false));
    std::size_t other = 0;
    for (int i = 0; i < W * H; ++i) other += (painter.target->pixels[i] | 0xFF000000u) != land;
    return 100.0 * static_cast<double>(other) / (W * H);
}

double mapnikCoverage() {
    mapnik::image_rgba8 image(W, H);
    mapnik::agg_renderer<mapnik::image_rgba8> renderer(mapnikSide().map, image);
    renderer.apply();
    // Mapnik's pixels hold red in the low byte too.
    const std::uint32_t land = painterColour(skin::maker::mapLookBackground(false)) & 0xFFFFFFu;
    std::size_t other = 0;
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) other += (image(x, y) & 0xFFFFFFu) != land;
    return 100.0 * static_cast<double>(other) / (W * H);
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio (ours / reference)",
        [](const RatioReporter& reporter, const std::string& s) {
            reporter.printRatio("town areas cold / Mapnik", {"OsTownAreasCold" + s}, {"MapnikTownAreas" + s});
            reporter.printRatio("town areas cached / Mapnik", {"OsTownAreasCached" + s},
                                {"MapnikTownAreas" + s});
        },
        [] {
            std::printf("pixels in another colour than the land: ours %.1f %%, Mapnik %.1f %%\n",
                        ourCoverage(), mapnikCoverage());
        });
}
