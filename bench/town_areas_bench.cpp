// The demo town's areas (land, water, parks, buildings) at 800x480, the
// whole town in view: Mapnik rendering the town's OpenStreetMap export with
// polygon symbolizers in the default skin's colours (the style that
// make_mapnik_style writes), read into Mapnik's memory before the runs so
// that only the drawing is measured.
//
// The style and the features come from the same tables the tools use: the
// skin's area look and the export's area tags.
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

#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/skinmaker/MapnikStyle.h"

#include "RatioReporter.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
// The view level at which the whole town fits on the screen; the skin's
// bands at this level give the colours.
constexpr int kLevel = 8;
constexpr std::uint32_t kSeed = 1;

double longitudeOf(std::int32_t x) { return x / map::demo::kUnitsPerDegree; }
double latitudeOf(std::int32_t y) { return y / map::demo::kUnitsPerDegree; }

// The town as the export gives it to outside renderers: written as OSM XML
// and read back, as another program would read the file.
struct ExportedTown {
    map::demo::Model model;
    ExportedTown() {
        const map::demo::Model written = map::demo::generateTown(kSeed);
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("town_areas_bench_" + std::to_string(getpid()) + ".osm"))
                                     .string();
        map::demo::writeOsmXml(written, path);
        model = map::demo::importOsm(path);
        std::filesystem::remove(path);
    }
};

const ExportedTown& exportedTown() {
    static const ExportedTown town;
    return town;
}

// --- Mapnik ------------------------------------------------------------------------------------

const map::demo::OsmAreaTag* tagOf(std::uint16_t type) {
    for (const map::demo::OsmAreaTag& t : map::demo::osmAreaTags())
        if (t.type == type) return &t;
    return nullptr;
}

void addRing(mapnik::memory_datasource& ds, mapnik::context_ptr context, std::int64_t id,
             const map::demo::Model& model, const std::vector<std::uint32_t>& ring, std::uint16_t type) {
    const map::demo::OsmAreaTag* tag = tagOf(type);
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
        const map::demo::Town& town = model.towns.at(0);
        const mapnik::projection geographic(skin::maker::kMapnikDataSrs),
            mercator(skin::maker::kMapnikMapSrs);
        const mapnik::proj_transform transform(geographic, mercator);
        mapnik::box2d<double> box(longitudeOf(town.min.x), latitudeOf(town.min.y), longitudeOf(town.max.x),
                                  latitudeOf(town.max.y));
        transform.forward(box);
        map.zoom_to_box(box);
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
    mapnik::image_rgba8 image(W, H);
    for (auto _ : state) {
        mapnik::agg_renderer<mapnik::image_rgba8> renderer(side.map, image);
        renderer.apply();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(state.iterations() * side.features);
}
BENCHMARK(MapnikTownAreas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
