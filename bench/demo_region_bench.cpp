// The demo atlas's benchmark region written as the program's maps, beside
// libosmium writing the same region as an OSM PBF file, and the atlas index
// created over the maps written:
//
//   BM_WriteRegionMaps: the road graph of the region built, then per town
//     its classic map and its routing map made by the demo atlas's writers
//     and written into a folder of their own (emptied before each run,
//     outside the timing), as the demo atlas tool writes them.
//   BM_OsmiumPbf: the same model handed to libosmium's writer as nodes, ways
//     and relations (the exporter the tool's OSM XML export uses) and
//     written as an OSM PBF file, zlib-compressed blocks as libosmium writes
//     them by default.
//   BM_CreateRegionAtlas: the index of the folder of maps created as the
//     program creates it for a folder without an up-to-date index (the
//     folder found as the program finds it, then every map read through
//     the file layer, warm after the first run).  An atlas takes at most
//     159 routing maps: for a region of more than 12 x 12 towns the index
//     is refused, which the run reports as its error.
//   BM_CreateRegionAtlasClassicMaps: the same for a folder of the region's
//     classic maps alone.
//
// The region (33 x 33 towns, about 10^6 road elements) is generated once,
// before the runs.  Times are elapsed and the whole process's CPU time:
// libosmium encodes and compresses on threads of its own, so pinned to one
// core both sides do all of their work on it.  After the runs the maps'
// time over libosmium's is printed (the aim is at most 3), then the index
// creation's time and the sizes of what was written.
//
//   demo_region_bench [benchmark flags] [--size N]
//
// --size N writes a region of N x N towns instead.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/VectorMapClasses.h"
#include "platform/FileSystem.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 1;
std::uint32_t gRegionSize = map::demo::kBenchmarkRegionSize;

// The device root of the run, a temporary folder: the maps go to its
// folder "region", the PBF file beside it.
std::string gRoot;
constexpr const char* kMapsFolder = "region";
// The classic maps alone, for an atlas without routing maps.
constexpr const char* kClassicFolder = "classic";
constexpr const char* kPbfFile = "region.osm.pbf";

// What the last runs wrote, for the summary.
struct Written {
    std::uint64_t classicBytes = 0;
    std::uint64_t routingBytes = 0;
    std::uint32_t maps = 0;
    std::uint64_t pbfBytes = 0;
    std::uint64_t indexBytes = 0;
    std::int32_t indexedMaps = 0;
    std::uint64_t classicIndexBytes = 0;
    std::int32_t indexedClassicMaps = 0;
};
Written gWritten;

const map::demo::Model& region() {
    static const map::demo::Model model = map::demo::generateRegion(kSeed, gRegionSize);
    return model;
}

std::string hostPath(const char* name) { return gRoot + "/" + name; }

void removeRoot() {
    if (!gRoot.empty()) fs::remove_all(gRoot);
}

void makeRoot() {
    if (!gRoot.empty()) return;
    gRoot = (fs::temp_directory_path() / "demo_region_bench_XXXXXX").string();
    if (!mkdtemp(gRoot.data())) std::abort();
    platform::setDeviceRoot(gRoot.c_str());
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    map::registerAtlasClass();
    // The block cache must outlive the file layer's handler, whose removal
    // forgets the files' blocks: made before the handler, it is destroyed
    // after.
    os::Cache::instance();
    std::atexit(removeRoot);
}

// An empty folder for the maps.
void emptyMapsFolder() {
    const fs::path folder = hostPath(kMapsFolder);
    fs::remove_all(folder);
    fs::create_directory(folder);
}

bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The region's maps into the maps folder; false when a file could not be
// written.
bool writeRegionMaps(const map::demo::Model& model, Written& written) {
    const map::demo::RoadGraph graph = map::demo::buildRoadGraph(model);
    const std::vector<map::demo::TownFeatures> features = map::demo::featuresByTown(model);
    const fs::path folder = hostPath(kMapsFolder);
    const std::size_t towns = model.towns.size();
    written.classicBytes = written.routingBytes = 0;
    written.maps = 0;
    for (std::uint32_t t = 0; t < towns; ++t) {
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(model, features, t);
        if (!writeFile(folder / map::demo::classicMapFileName(t, towns), classic)) return false;
        const std::vector<std::uint8_t> routing = map::demo::writeTownRoutingMap(model, graph, t);
        if (!writeFile(folder / map::demo::routingMapFileName(t, towns), routing)) return false;
        written.classicBytes += classic.size();
        written.routingBytes += routing.size();
        written.maps += 2;
    }
    return true;
}

void BM_WriteRegionMaps(benchmark::State& state) {
    makeRoot();
    const map::demo::Model& model = region();
    for (auto _ : state) {
        state.PauseTiming();
        emptyMapsFolder();
        state.ResumeTiming();
        if (!writeRegionMaps(model, gWritten)) {
            state.SkipWithError("a map could not be written");
            return;
        }
    }
    state.counters["maps"] = gWritten.maps;
    state.counters["MB"] = static_cast<double>(gWritten.classicBytes + gWritten.routingBytes) / 1e6;
}
BENCHMARK(BM_WriteRegionMaps)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_OsmiumPbf(benchmark::State& state) {
    makeRoot();
    const map::demo::Model& model = region();
    const std::string path = hostPath(kPbfFile);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        try {
            map::demo::writeOsmPbf(model, path);
        } catch (const map::demo::OsmExportError& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    gWritten.pbfBytes = fs::file_size(path);
    state.counters["MB"] = static_cast<double>(gWritten.pbfBytes) / 1e6;
}
BENCHMARK(BM_OsmiumPbf)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The maps of BM_WriteRegionMaps, or written here when it was filtered out;
// false when they could not be written.
bool haveRegionMaps() {
    makeRoot();
    if (gWritten.maps != 0) return true;
    emptyMapsFolder();
    return writeRegionMaps(region(), gWritten);
}

// The index of the folder created as the program creates it, every
// iteration; the maps it lists in indexed and its size in bytes.
void createAtlas(benchmark::State& state, const char* folder, std::int32_t expected, std::int32_t& indexed,
                 std::uint64_t& bytes) {
    std::string device = "\\";
    device += folder;
    const os::String devicePath = os::fromUtf8(device.data(), device.size());
    for (auto _ : state) {
        try {
            const map::AtlasLocation location = map::AtlasScan::collectAtlases(devicePath, true);
            const map::AtlasContent content(location);
            os::Progress progress(os::String(), os::String(), 0, 100);
            indexed = map::CreateAtlas(content, progress);
        } catch (const map::TooManyRoutingMapsException&) {
            state.SkipWithError("the index was refused: more routing maps than an atlas takes (159)");
            return;
        } catch (const os::Exception& e) {
            state.SkipWithError(("the index was refused: " + os::toUtf8String(e.messageText())).c_str());
            return;
        }
        if (indexed != expected) {
            state.SkipWithError("every map should be indexed");
            return;
        }
    }
    std::error_code error;
    bytes = fs::file_size(fs::path(hostPath(folder)) / os::toUtf8String(map::AtlasLocation::indexName(true)),
                          error);
    if (error) state.SkipWithError("no index file in the folder");
    state.counters["maps/s"] =
        benchmark::Counter(static_cast<double>(indexed) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The whole folder: classic and routing maps.
void BM_CreateRegionAtlas(benchmark::State& state) {
    if (!haveRegionMaps()) {
        state.SkipWithError("a map could not be written");
        return;
    }
    createAtlas(state, kMapsFolder, static_cast<std::int32_t>(gWritten.maps), gWritten.indexedMaps,
                gWritten.indexBytes);
}
BENCHMARK(BM_CreateRegionAtlas)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The classic maps alone, in a folder of their own (links to the files of
// the maps folder): an atlas takes at most 159 routing maps, which a region
// of more than 12 x 12 towns exceeds.
void BM_CreateRegionAtlasClassicMaps(benchmark::State& state) {
    if (!haveRegionMaps()) {
        state.SkipWithError("a map could not be written");
        return;
    }
    const fs::path folder = hostPath(kClassicFolder);
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::size_t towns = region().towns.size();
    for (std::uint32_t t = 0; t < towns; ++t) {
        const std::string name = map::demo::classicMapFileName(t, towns);
        std::error_code error;
        fs::create_hard_link(fs::path(hostPath(kMapsFolder)) / name, folder / name, error);
        if (error) {
            state.SkipWithError("the classic maps cannot be linked into a folder of their own");
            return;
        }
    }
    createAtlas(state, kClassicFolder, static_cast<std::int32_t>(towns), gWritten.indexedClassicMaps,
                gWritten.classicIndexBytes);
}
BENCHMARK(BM_CreateRegionAtlasClassicMaps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "demo_region_bench", gRegionSize)) return 2;
    const map::demo::Model& model = region();
    std::printf(
        "region: %u x %u towns, %zu road elements (%zu roads, %zu nodes, %zu buildings, %zu points of "
        "interest)\n",
        gRegionSize, gRegionSize, map::demo::roadElementCount(model), model.roads.size(), model.nodes.size(),
        model.buildings.size(), model.pois.size());
    std::fflush(stdout);

    RatioReporter reporter(28);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %7s %7s\n", "ratio (maps / libosmium)", "real", "cpu");
    reporter.printRatio("maps written / PBF", {"BM_WriteRegionMaps/process_time/real_time"},
                        {"BM_OsmiumPbf/process_time/real_time"});
    // With --benchmark_repetitions, the medians.
    reporter.printRatio("maps written / PBF", {"BM_WriteRegionMaps/process_time/real_time_median"},
                        {"BM_OsmiumPbf/process_time/real_time_median"});
    std::printf("\nwritten: %u maps, %.1f MB (classic %.1f MB, routing %.1f MB); PBF %.1f MB\n",
                gWritten.maps, megabytes(gWritten.classicBytes + gWritten.routingBytes),
                megabytes(gWritten.classicBytes), megabytes(gWritten.routingBytes),
                megabytes(gWritten.pbfBytes));
    std::printf("indexes: of every map %d maps %.1f MB; of the classic maps %d maps %.1f MB\n",
                gWritten.indexedMaps, megabytes(gWritten.indexBytes), gWritten.indexedClassicMaps,
                megabytes(gWritten.classicIndexBytes));
    benchmark::Shutdown();
    return 0;
}
