// The demo town as the town benchmarks give it to both sides: the model as
// its OpenStreetMap export gives it to outside renderers, the view that
// frames the town on our side, and Mapnik's map zoomed to the same ground.
// Like the other bench helpers this lives in an anonymous namespace of the
// file that includes it.
#pragma once

#include <benchmark/benchmark.h>
#include <mapnik/agg_renderer.hpp>
#include <mapnik/box2d.hpp>
#include <mapnik/image.hpp>
#include <mapnik/map.hpp>
#include <mapnik/proj_transform.hpp>
#include <mapnik/projection.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinServices.h"
#include "platform/FileSystem.h"
#include "render/testing/DefaultSkinObjects.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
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
