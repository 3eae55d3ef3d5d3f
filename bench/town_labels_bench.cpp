// The demo town's labels (street names, the names of points of interest,
// of parks and water and the town's own) at 800x480, the whole town in view, in
// one run:
//  - ours: the town's drawing map (make_demo_atlas writes it) walked by the
//    map painter in label passes of the map render context, whose tiled
//    label layout places the names and draws them on the frame's painter
//    with the default skin's fonts (the town's roads handed to each label
//    pass beside the walk, see handedRoads), cold (a fresh layout and
//    painter for every frame: every tile is decoded in label passes) and
//    cached (the frames after the first, drawn from the layout's tiles);
//  - Mapnik rendering only text and shield symbolizers of the same
//    features, from the town's OpenStreetMap export read into memory data
//    sources before the runs, with the label rules of the style that
//    make_mapnik_style writes from the default skin (its fonts and label
//    colours; the road numbers in shields of the skin's first shield
//    colour), so that only placing and drawing the labels is measured.
#include <benchmark/benchmark.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/font_engine_freetype.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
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
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "map/decode/MapPainter.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/ModelMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/Utf8Text.h"
#include "platform/FileSystem.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "skin/testing/SkinTextWriter.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"
#include "tools/skinmaker/MapLook.h"
#include "tools/skinmaker/MapnikStyle.h"

#include "DemoTownSide.h"
#include "RatioReporter.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
// The view level at which the whole town fits on the screen.
constexpr int kLevel = 8;
constexpr std::uint32_t kSeed = 1;

// The town as the export gives it to outside renderers.
struct ExportedTown {
    map::demo::Model model = exportedTownModel(kSeed, "town_labels_bench");
};

const ExportedTown& exportedTown() {
    static const ExportedTown town;
    return town;
}

// What the export's readers take as a thing's plain name: the German one,
// else the English one.
std::string plainName(const map::demo::Names& names) {
    return map::writer::utf8Of(names.de.empty() ? names.en : names.de);
}

// --- Ours ------------------------------------------------------------------------------------

constexpr render::FrameScreen kScreen{W, H, 0};

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "town_labels_bench: %s\n", why);
    std::exit(1);
}

// The default skin in a temporary device root of its own.
struct DefaultSkin : DefaultSkinRoot {
    DefaultSkin() : DefaultSkinRoot("town_labels_bench", ORVALIS_DEFAULT_SKIN, W, H) {}
};

// A road as a map hands it to a label pass: its line type, the name the
// drawing map gives it (a motorway as its number behind the motorway's
// shield code, the others their street name), the key of its pieces and its
// rank (both its index among the town's roads) and its points.
struct HandedRoad {
    std::uint16_t type;
    os::String name;
    std::int32_t key;
    std::int32_t rank;
    std::vector<os::Point> points;
};

// At this view level the walk reads the drawing map's near level: it hands
// the points of interest and the named areas to a label pass but no roads,
// which the near level does not carry. So the town's roads are handed to
// each pass beside the walk, made ready before the runs as Mapnik's
// features are. (The classic map is not drawn: it would add only the same
// points of interest again and the houses' numbers, which Mapnik's side
// does not label.)
std::vector<HandedRoad> handedRoads(const map::demo::Model& model) {
    std::vector<HandedRoad> out;
    for (std::size_t i = 0; i < model.roads.size(); ++i) {
        const map::demo::Road& road = model.roads[i];
        const std::u16string name = map::demo::drawnRoadName(road);
        if (name.empty() || road.kind == map::demo::RoadKind::Footway || road.nodes.size() < 2) continue;
        HandedRoad handed{map::demo::roadLineType(road.kind),
                          os::String(name.c_str(), static_cast<std::uint32_t>(name.size())),
                          static_cast<std::int32_t>(i),
                          static_cast<std::int32_t>(i),
                          {}};
        for (const std::uint32_t n : road.nodes)
            handed.points.push_back({model.nodes[n].x, model.nodes[n].y});
        out.push_back(std::move(handed));
    }
    return out;
}

struct OurSide {
    map::demo::Model model = map::demo::generateTown(kSeed);
    map::demo::DrawingMap map = map::demo::writeTownDrawingMap(model, 0);
    std::vector<std::uint8_t> tins{map.bytes.begin() + map::demo::kDrawingDataAt, map.bytes.end()};
    DefaultSkin skin;
    render::MapViewport view = townView(model.towns.at(0), os::Point{W, H}, kLevel);
    render::testing::FixedUnits units;
    map::PrefixCodeTable table0;
    std::vector<HandedRoad> roads = handedRoads(model);
    // The drawing map opened as the program opens it, for the names in its
    // string section.
    std::unique_ptr<map::Map> modelMap;
    map::MapNameSource* names = nullptr;

    OurSide() {
        map::registerModelAndTextureMapClasses();
        map::MapFileLocation location;
        location.path = os::String(u"\\maps\\drawing.y3d");
        modelMap.reset(map::MapFormatRegistry::instance().createMap(
            new map::testing::BorrowedSource(map.bytes.data(), map.bytes.size()), location,
            map::ModelMap::kNamesPart | map::ModelMap::kObjectsPart, 0, nullptr));
        names = dynamic_cast<map::ModelMap*>(modelMap.get());
        if (!names) fail("the town's drawing map did not open");
    }

    // The drawing data opened as a 3D model map opens it.
    std::unique_ptr<map::TinsDataBlock> open() {
        auto block =
            std::make_unique<map::TinsDataBlock>(new map::testing::BorrowedSource(tins.data(), tins.size()),
                                                 os::String(u"drawing.y3d"), 0, nullptr);
        map::TinsHeaderBlock header;
        if (!block->readHeader(&header, &table0) || !block->loadTables(false)) std::abort();
        block->setTextSource(names, map.nameWidth);
        return block;
    }
};

OurSide& ourSide() {
    static OurSide side;
    return side;
}

// A render context with its own label layout: what the map view keeps from
// frame to frame.
struct LabelledContext {
    render::MapRenderContext ctx{kScreen, nullptr, &ourSide().units, nullptr, false};
    LabelledContext() { ctx.setLabelLayout(std::make_unique<render::TiledLabelLayout>()); }
};

// One frame's labels: label passes over the map until the layout has every
// tile of the view, then the labels placed on the screen and drawn.
// Returns the label passes run.
int frame(graphics::Painter& painter, render::MapRenderContext& ctx, map::MapPainter& walker,
          map::TinsDataBlock& block) {
    OurSide& side = ourSide();
    ctx.begin(&painter, os::Rect(0, 0, W, H), side.view, os::RefPtr<render::Skin>(side.skin.objects->skin()),
              kScreen, nullptr, false, false);
    ctx.beginDraw();
    ctx.beginLabelFrame();
    int passes = 0;
    // A layout that asks for tiles it never finishes must not hang the run.
    for (; ctx.hasMissingTiles() && passes < 64; ++passes) {
        ctx.prepareLabelPass(false, true);
        render::LabelModeScope scope(ctx, false);
        walker.drawInContext(ctx, block);
        for (const HandedRoad& road : side.roads)
            ctx.queueLineLabel(road.type, 0, road.name, road.key, road.points.data(),
                               static_cast<std::uint32_t>(road.points.size()), road.rank, 0);
    }
    ctx.updateLabelVisibility();
    ctx.drawLabels();
    ctx.endFrame();
    return passes;
}

// The map's background as the painter keeps colours: red in the low byte.
std::uint32_t painterBackground() {
    const std::uint32_t rgb = skin::maker::mapLookBackground(false);
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFF);
}

void fillBackground(graphics::Painter& painter) {
    const std::uint32_t c = painterBackground();
    for (int i = 0; i < W * H; ++i) painter.target->pixels[i] = c;
}

void OsTownLabelsCold(benchmark::State& state) {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<map::TinsDataBlock> block = side.open();
        auto walker = std::make_unique<map::MapPainter>();
        auto labelled = std::make_unique<LabelledContext>();
        state.ResumeTiming();
        fillBackground(painter);
        frame(painter, labelled->ctx, *walker, *block);
        benchmark::DoNotOptimize(painter.target->pixels);
        state.PauseTiming();
        labelled.reset();
        walker.reset();
        block.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OsTownLabelsCold)->Unit(benchmark::kMillisecond);

void OsTownLabelsCached(benchmark::State& state) {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    std::unique_ptr<map::TinsDataBlock> block = side.open();
    map::MapPainter walker;
    LabelledContext labelled;
    // The first frame decodes every tile; the runs draw the next ones.
    frame(painter, labelled.ctx, walker, *block);
    int passes = 0;
    for (auto _ : state) {
        fillBackground(painter);
        passes += frame(painter, labelled.ctx, walker, *block);
        benchmark::DoNotOptimize(painter.target->pixels);
    }
    // Every tile cached: a frame needs no label pass.
    state.counters["passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(OsTownLabelsCached)->Unit(benchmark::kMillisecond);

// --- Mapnik ------------------------------------------------------------------------------------

// The label rules: the road types the town level of the drawing map draws
// (every road but footways), with a line style to take the font from; the
// river; every point of interest type; parks and water.
skin::maker::MapnikStyleRequest labelRequest(const std::string& shieldFile) {
    skin::maker::MapnikStyleRequest request;
    request.level = kLevel;
    request.shieldFile = shieldFile;
    for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
        if (tag.type != map::demo::roadLineType(map::demo::RoadKind::Footway) &&
            !skin::maker::mapLookLineLabelFont(tag.type).empty())
            request.lineLabels.push_back({tag.type, tag.key, tag.value});
    if (!skin::maker::mapLookLineLabelFont(map::demo::kRiverLineType).empty())
        request.lineLabels.push_back({map::demo::kRiverLineType, "waterway", "river"});
    for (const map::demo::OsmAreaTag& tag : map::demo::osmPointTags())
        request.pointLabels.push_back({tag.type, tag.key, tag.value});
    for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
        if (tag.type != map::demo::kBuildingAreaType)
            request.areaLabels.push_back({tag.type, tag.key, tag.value});
    // The drawing map names the land under the town as the town.
    request.areaLabels.push_back({map::demo::kLandAreaType, "place", "town"});
    return request;
}

// The shield behind road numbers: the skin's first shield colour in a
// one-pixel black frame, a little taller than the shield font.
void writeShield(const std::string& path) {
    const std::uint32_t rgb = skin::testing::skinColour("HWSign1Bg", false);
    const int h = static_cast<int>(skin::testing::skinFontPixels(skin::maker::kMapLookPointLabelFont)) + 6;
    const int w = 3 * h;
    mapnik::image_rgba8 image(w, h);
    // Mapnik's pixels hold red in the low byte.
    const std::uint32_t fill = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image(x, y) = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 0xFF000000u : fill;
    mapnik::save_to_file(image, path, "png");
}

struct MapnikSide {
    mapnik::Map map{W, H};
    std::string shieldPath;
    std::int64_t features = 0;
    // The features of each label layer.
    int lineFeatures = 0, pointFeatures = 0, areaFeatures = 0;

    MapnikSide() {
        mapnik::freetype_engine::register_fonts("/usr/share/fonts/truetype/dejavu/");
        shieldPath = (std::filesystem::temp_directory_path() /
                      ("town_labels_bench_shield_" + std::to_string(getpid()) + ".png"))
                         .string();
        writeShield(shieldPath);
        const skin::maker::MapnikStyleRequest request = labelRequest(shieldPath);
        mapnik::load_map_string(map, skin::maker::mapnikStyleXml(request));
        // No areas: only the label layers draw.
        for (std::size_t i = 0; i < map.layer_count(); ++i)
            if (map.get_layer(i).name() == skin::maker::kMapnikAreaLayer) {
                map.remove_layer(i);
                break;
            }
        const map::demo::Model& model = exportedTown().model;
        mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
        context->push("name");
        context->push("ref");
        for (const auto* tags :
             {&map::demo::osmRoadTags(), &map::demo::osmPointTags(), &map::demo::osmAreaTags()})
            for (const map::demo::OsmAreaTag& tag : *tags) context->push(tag.key);
        context->push("waterway");
        context->push("place");
        const auto source = [] {
            mapnik::parameters params;
            params["type"] = "memory";
            return std::make_shared<mapnik::memory_datasource>(params);
        };
        auto lines = source(), points = source(), areas = source();
        std::int64_t id = 1;
        const auto feature = [&](const std::string& name, const char* key, const char* value) {
            mapnik::feature_ptr f(mapnik::feature_factory::create(context, id++));
            const mapnik::transcoder utf8("utf-8");
            f->put("name", mapnik::value_unicode_string(utf8.transcode(name.c_str())));
            f->put(key, mapnik::value_unicode_string(utf8.transcode(value)));
            return f;
        };
        const auto line = [&](const std::vector<std::uint32_t>& nodes) {
            mapnik::geometry::line_string<double> out;
            for (std::uint32_t n : nodes)
                out.emplace_back(longitudeOf(model.nodes[n].x), latitudeOf(model.nodes[n].y));
            return out;
        };
        for (const map::demo::Road& road : model.roads) {
            const std::string name = plainName(road.name);
            const map::demo::OsmAreaTag* tag =
                osmTagOf(map::demo::osmRoadTags(), map::demo::roadLineType(road.kind));
            if ((name.empty() && road.ref.empty()) || !tag || road.kind == map::demo::RoadKind::Footway)
                continue;
            mapnik::feature_ptr f = feature(name, tag->key, tag->value);
            f->put("ref", mapnik::value_unicode_string(
                              mapnik::transcoder("utf-8").transcode(map::writer::utf8Of(road.ref).c_str())));
            f->set_geometry(line(road.nodes));
            lines->push(f);
            ++lineFeatures;
        }
        for (const map::demo::Waterway& river : model.waterways) {
            const std::string name = plainName(river.name);
            if (name.empty()) continue;
            mapnik::feature_ptr f = feature(name, "waterway", "river");
            f->set_geometry(line(river.nodes));
            lines->push(f);
            ++lineFeatures;
        }
        for (const map::demo::Poi& poi : model.pois) {
            const std::string name = plainName(poi.name);
            const map::demo::OsmAreaTag* tag = nullptr;
            for (const map::demo::OsmAreaTag& t : map::demo::osmPointTags())
                if (t.type == map::demo::poiCategoryType(poi.category).typeCode) tag = &t;
            if (name.empty() || !tag) continue;
            mapnik::feature_ptr f = feature(name, tag->key, tag->value);
            const map::demo::Node& at = model.nodes[poi.node];
            f->set_geometry(mapnik::geometry::point<double>(longitudeOf(at.x), latitudeOf(at.y)));
            points->push(f);
            ++pointFeatures;
        }
        for (const map::demo::Area& area : model.areas) {
            const std::string name = plainName(area.name);
            const map::demo::OsmAreaTag* tag =
                osmTagOf(map::demo::osmAreaTags(), map::demo::areaType(area.kind));
            if (name.empty() || !tag || area.outline.size() < 3) continue;
            mapnik::feature_ptr f = feature(name, tag->key, tag->value);
            mapnik::geometry::polygon<double> polygon;
            mapnik::geometry::linear_ring<double> outer;
            for (std::uint32_t n : area.outline)
                outer.emplace_back(longitudeOf(model.nodes[n].x), latitudeOf(model.nodes[n].y));
            outer.emplace_back(outer.front());
            polygon.set_exterior_ring(std::move(outer));
            f->set_geometry(std::move(polygon));
            areas->push(f);
            ++areaFeatures;
        }
        // The town's land, as the drawing map holds it: its bounds.
        for (const map::demo::Town& town : model.towns) {
            const std::string name = plainName(town.name);
            if (name.empty()) continue;
            mapnik::feature_ptr f = feature(name, "place", "town");
            mapnik::geometry::polygon<double> polygon;
            mapnik::geometry::linear_ring<double> outer;
            for (const map::demo::Node& p : {town.min, map::demo::Node{town.max.x, town.min.y}, town.max,
                                             map::demo::Node{town.min.x, town.max.y}, town.min})
                outer.emplace_back(longitudeOf(p.x), latitudeOf(p.y));
            polygon.set_exterior_ring(std::move(outer));
            f->set_geometry(std::move(polygon));
            areas->push(f);
            ++areaFeatures;
        }
        features = id - 1;
        for (mapnik::layer& layer : map.layers()) {
            if (layer.name() == skin::maker::kMapnikLineLabelLayer) layer.set_datasource(lines);
            if (layer.name() == skin::maker::kMapnikPointLabelLayer) layer.set_datasource(points);
            if (layer.name() == skin::maker::kMapnikAreaLabelLayer) layer.set_datasource(areas);
        }
        zoomToView(map, ourSide().view, os::Point{W, H});
    }
    ~MapnikSide() { std::filesystem::remove(shieldPath); }
};

MapnikSide& mapnikSide() {
    static MapnikSide side;
    return side;
}

void MapnikTownLabels(benchmark::State& state) {
    MapnikSide& side = mapnikSide();
    renderMapnikFrames(state, side.map, W, H, side.features);
}
BENCHMARK(MapnikTownLabels)->Unit(benchmark::kMillisecond);

// The share of the picture each side drew in another colour than the
// background: the two should roughly agree, or one of them is not drawing
// the town's names.  TOWN_LABELS_PICTURES names a folder to save both
// pictures in.
double ourInk() {
    OurSide& side = ourSide();
    graphics::Painter painter(graphics::Argb32, W, H);
    std::unique_ptr<map::TinsDataBlock> block = side.open();
    map::MapPainter walker;
    LabelledContext labelled;
    fillBackground(painter);
    render::RenderCounters::resetFrame();
    const int passes = frame(painter, labelled.ctx, walker, *block);
    std::printf(
        "labels queued by our %d label passes (%zu roads handed to each): %u of points, %u of "
        "lines, %u of areas\n",
        passes, side.roads.size(),
        render::RenderCounters::at(render::RenderCounters::kLabelsInPointsRendered),
        render::RenderCounters::at(render::RenderCounters::kLabelsInPolylinesRendered),
        render::RenderCounters::at(render::RenderCounters::kLabelsInPolygonsRendered));
    const std::uint32_t background = painterBackground();
    std::size_t other = 0;
    for (int i = 0; i < W * H; ++i) other += (painter.target->pixels[i] | 0xFF000000u) != background;
    if (const char* folder = std::getenv("TOWN_LABELS_PICTURES")) {
        mapnik::image_rgba8 image(W, H);
        // Both keep red in the low byte.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) image(x, y) = painter.target->pixels[y * W + x] | 0xFF000000u;
        mapnik::save_to_file(image, std::string(folder) + "/town_labels_ours.png", "png");
    }
    return 100.0 * static_cast<double>(other) / (W * H);
}

double mapnikInk() {
    mapnik::image_rgba8 image(W, H);
    mapnik::agg_renderer<mapnik::image_rgba8> renderer(mapnikSide().map, image);
    renderer.apply();
    const std::uint32_t rgb = skin::maker::mapLookBackground(false);
    const std::uint32_t land = (rgb & 0xFF) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFF);
    std::size_t other = 0;
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) other += (image(x, y) & 0xFFFFFFu) != land;
    std::printf("features given to Mapnik's label layers: %d of points, %d of lines, %d of areas\n",
                mapnikSide().pointFeatures, mapnikSide().lineFeatures, mapnikSide().areaFeatures);
    if (const char* folder = std::getenv("TOWN_LABELS_PICTURES"))
        mapnik::save_to_file(image, std::string(folder) + "/town_labels_mapnik.png", "png");
    return 100.0 * static_cast<double>(other) / (W * H);
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio (ours / reference)",
        [](const RatioReporter& reporter, const std::string& s) {
            reporter.printRatio("town labels cold / Mapnik", {"OsTownLabelsCold" + s},
                                {"MapnikTownLabels" + s});
            reporter.printRatio("town labels cached / Mapnik", {"OsTownLabelsCached" + s},
                                {"MapnikTownLabels" + s});
        },
        [] {
            std::printf("pixels in another colour than the background: ours %.1f %%, Mapnik %.1f %%\n",
                        ourInk(), mapnikInk());
        });
}
