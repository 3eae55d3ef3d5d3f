// The demo town as the town benchmarks give it to both sides: the model as
// its OpenStreetMap export gives it to outside renderers, the view that
// frames the town on our side, Mapnik's map zoomed to the same ground, and
// the export's areas and lines in Mapnik's memory with the plain style.
// Like the other bench helpers this lives in an anonymous namespace of the
// file that includes it.
#pragma once

#include <benchmark/benchmark.h>
#include <mapnik/agg_renderer.hpp>
#include <mapnik/box2d.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "platform/FileSystem.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"
#include "tools/skinmaker/MapnikStyle.h"

namespace {

inline double longitudeOf(std::int32_t x) { return x / map::demo::kUnitsPerDegree; }
inline double latitudeOf(std::int32_t y) { return y / map::demo::kUnitsPerDegree; }

// The town of the seed written as OSM XML and read back, as another program
// would read the file; fileStem names the temporary file.
inline map::demo::Model exportedTownModel(std::uint32_t seed, const char* fileStem) {
    const map::demo::Model written = map::demo::generateTown(seed);
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string(fileStem) + "_" + std::to_string(getpid()) + ".osm"))
                                 .string();
    map::demo::writeOsmXml(written, path);
    map::demo::Model model = map::demo::importOsm(path);
    std::filesystem::remove(path);
    return model;
}

// The town's centre at the level on a screen of the size, as the program
// frames it.
inline render::MapViewport townView(const map::demo::Town& town, const os::Point& size, int level) {
    render::MapViewport view;
    const render::testing::FixedUnits metric;
    view.setScreenRect(size, 2);
    view.setScale(size, metric, nullptr, static_cast<float>(level));
    view.setCenter(nullptr, os::Point{town.centre.x, town.centre.y});
    return view;
}

// Mapnik's map zoomed to the ground under our view's screen corners.
inline void zoomToView(mapnik::Map& map, const render::MapViewport& view, const os::Point& size) {
    os::Point low, high;
    view.screenToMap(0, size.y - 1, low);
    view.screenToMap(size.x - 1, 0, high);
    const mapnik::projection geographic(skin::maker::kMapnikDataSrs), mercator(skin::maker::kMapnikMapSrs);
    const mapnik::proj_transform transform(geographic, mercator);
    mapnik::box2d<double> box(longitudeOf(low.x), latitudeOf(low.y), longitudeOf(high.x), latitudeOf(high.y));
    transform.forward(box);
    map.zoom_to_box(box);
}

// Mapnik renders the map onto a picture of the size once per iteration;
// the items are its features.
inline void renderMapnikFrames(benchmark::State& state, mapnik::Map& map, int width, int height,
                               std::int64_t features) {
    mapnik::image_rgba8 image(width, height);
    for (auto _ : state) {
        mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
        renderer.apply();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(state.iterations() * features);
}

// The export's tag of a map type in one of its tag tables; null when it has
// none.
inline const map::demo::OsmAreaTag* osmTagOf(const std::vector<map::demo::OsmAreaTag>& tags,
                                             std::uint16_t type) {
    for (const map::demo::OsmAreaTag& t : tags)
        if (t.type == type) return &t;
    return nullptr;
}

// Mapnik's side of a whole frame: the plain style make_mapnik_style writes
// from the default skin's style table for the view's level (the areas'
// fills and outlines, the lines' colours and widths, no labels), the
// export's areas, buildings, roads and river in memory data sources, read
// before any run so that only the drawing is measured, and the map zoomed
// to the view's ground.
struct PlainMapnikTown {
    mapnik::Map map;
    // Features put into the data sources.
    std::int64_t features = 0;

    PlainMapnikTown(const map::demo::Model& model, const render::MapViewport& view, int level,
                    const os::Point& size)
        : map(size.x, size.y) {
        skin::maker::MapnikStyleRequest request;
        request.level = level;
        request.metresPerPixel = view.pixelsToMetres(1);
        for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags())
            request.areas.push_back({tag.type, tag.key, tag.value});
        for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
            request.lines.push_back({tag.type, tag.key, tag.value});
        request.lines.push_back({map::demo::kRiverLineType, "waterway", "river"});
        mapnik::load_map_string(map, skin::maker::mapnikStyleXml(request));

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
            const map::demo::OsmAreaTag* tag = osmTagOf(map::demo::osmAreaTags(), type);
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
                    osmTagOf(map::demo::osmRoadTags(), map::demo::roadLineType(road.kind)))
                line(road.nodes, tag->key, tag->value);
        for (const map::demo::Waterway& river : model.waterways) line(river.nodes, "waterway", "river");
        features = id - 1;
        for (mapnik::layer& layer : map.layers()) {
            if (layer.name() == skin::maker::kMapnikAreaLayer) layer.set_datasource(areas);
            if (layer.name() == skin::maker::kMapnikLineLayer) layer.set_datasource(lines);
        }
        zoomToView(map, view, size);
    }
};

// The share of a picture's pixels (in per cent) drawn in another colour than
// its land, its commonest colour, alpha aside: the two sides' shares should
// roughly agree, or one of them is not drawing the town.
inline double inkShare(const std::vector<std::uint32_t>& pixels) {
    std::map<std::uint32_t, std::size_t> counts;
    for (const std::uint32_t p : pixels) ++counts[p | 0xFF000000u];
    std::size_t land = 0;
    for (const auto& [colour, n] : counts) land = std::max(land, n);
    return 100.0 * static_cast<double>(pixels.size() - land) / static_cast<double>(pixels.size());
}

// Prints both pictures' ink shares: our page's and what Mapnik draws of its
// map.  With a folder, saves both there as <stem>_ours.png and
// <stem>_mapnik.png.
inline void printInkShares(const graphics::Painter& page, mapnik::Map& map, const char* folder,
                           const std::string& stem) {
    const int width = page.width(), height = page.height();
    mapnik::image_rgba8 image(width, height);
    mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
    renderer.apply();
    std::vector<std::uint32_t> ours, theirs;
    mapnik::image_rgba8 copy(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = page.target->pixel32(x, y)[0];
            ours.push_back(pixel);
            theirs.push_back(image(x, y));
            copy(x, y) = pixel | 0xFF000000u;
        }
    std::printf("pixels in another colour than the land: ours %.1f %%, Mapnik %.1f %%\n", inkShare(ours),
                inkShare(theirs));
    if (folder) {
        mapnik::save_to_file(copy, std::string(folder) + "/" + stem + "_ours.png", "png");
        mapnik::save_to_file(image, std::string(folder) + "/" + stem + "_mapnik.png", "png");
    }
}

}  // namespace

namespace {

// The default skin the build made, installed as the program installs it,
// in a temporary device root of its own that goes with it; a bench that
// cannot have it says why (prefixed with its name) and exits.
struct DefaultSkinRoot {
    std::string hostRoot;
    std::unique_ptr<render::testing::DefaultSkinObjects> objects;

    DefaultSkinRoot(const char* bench, const char* skinPackage, int width, int height) {
        std::string folder = std::string("/tmp/") + bench + "_XXXXXX";
        if (!mkdtemp(folder.data())) failWith(bench, "no temporary device root");
        hostRoot = folder;
        std::filesystem::create_directories(hostRoot + "/Program");
        platform::setDeviceRoot(hostRoot.c_str());
        try {
            objects = std::make_unique<render::testing::DefaultSkinObjects>(
                skinPackage, graphics::ScreenTriple{width, height, 32});
        } catch (const os::Exception&) {
            failWith(bench, (std::string("the default skin at ") + skinPackage + " did not load").c_str());
        }
    }
    ~DefaultSkinRoot() {
        objects.reset();
        std::filesystem::remove_all(hostRoot);
    }
    DefaultSkinRoot(const DefaultSkinRoot&) = delete;
    DefaultSkinRoot& operator=(const DefaultSkinRoot&) = delete;

    [[noreturn]] static void failWith(const char* bench, const char* why) {
        std::fprintf(stderr, "%s: %s\n", bench, why);
        std::exit(1);
    }
};

}  // namespace
