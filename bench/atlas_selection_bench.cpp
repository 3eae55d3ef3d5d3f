// A frame's map selection in an atlas: which of its maps a frame draws, in
// which order, painted on a grid of screen cells.  No other program does this
// work, so the selection is measured against itself, near and far:
//
//   BM_SelectionNear: an 800 x 480 screen over a town at a fine level: a
//     handful of the 100 town maps and the region map under them.
//   BM_SelectionFar: the same screen over the whole region at a level at
//     which every town map is in range: all 100 paint their coverage and
//     the region map is weighed against them.
//
// The atlas is written by the map file writer: 100 classic town maps in a
// 10 x 10 grid, each with a stamp of its own, and one region map under them
// all.  Maps are opened in the first frame and taken back from the atlas's
// map table in the others, as the map view's frames do.  The cells are
// painted by the tests' cell grid context, whose polygon fill is plain.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "bench/RatioReporter.h"
#include "map/atlas/Atlas.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/CellGridContext.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

namespace w = map::writer;

constexpr int kTowns = 10;  // a side
// Map units of a town map's side.
constexpr std::int32_t kTown = 40000;

std::string g_hostRoot;
map::Atlas* g_atlas = nullptr;

void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

// The atlas goes before its files, while the block cache still stands.
void removeAtlas() {
    delete g_atlas;
    g_atlas = nullptr;
    os::File::remove(os::Path(u"\\maps"), true);
    rmdir(g_hostRoot.c_str());
}

w::IndexMapEntry entry(const std::string& name, std::uint32_t stamp, std::int32_t x0, std::int32_t y0,
                       std::int32_t x1, std::int32_t y1, std::uint8_t levelA, std::uint8_t levelB) {
    w::IndexMapEntry e = map::testing::datedMapEntry(name, stamp);
    // The index keeps bounds at twice the resolution.
    e.x0 = 2 * x0;
    e.y0 = 2 * y0;
    e.x1 = 2 * x1;
    e.y1 = 2 * y1;
    e.levelA = levelA;
    e.levelB = levelB;
    return e;
}

map::Atlas& atlas() {
    static map::Atlas* made = [] {
        g_hostRoot = "/tmp/atlas_selection_bench_XXXXXX";
        if (!mkdtemp(g_hostRoot.data())) std::abort();
        setenv("ORVALIS_ROOT", g_hostRoot.c_str(), 1);
        // Made before the exit step is registered, so that it goes after it.
        os::Cache::instance();
        std::atexit(removeAtlas);
        const std::string folder = g_hostRoot + "/maps";
        mkdir(folder.c_str(), 0755);
        w::SmallMapDescription small;
        small.country = u"Freedonia";
        small.cities = {u"Springfield"};
        const std::vector<std::uint8_t> base = w::writeSmallMap(small).file.bytes;
        w::AtlasIndexDescription d;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        const auto add = [&](const std::string& name, std::uint32_t stamp, w::IndexMapEntry e) {
            std::vector<std::uint8_t> bytes = base;
            for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
            writeHostFile(folder + "/" + name, bytes);
            d.files.push_back(map::testing::datedFileRecord(name, bytes.size(), stamp));
            d.entries.push_back(std::move(e));
        };
        const std::int32_t side = kTowns * kTown;
        add("region.ym2", 0x7000, entry("region.ym2", 0x7000, 0, 0, side - 1, side - 1, 18, 8));
        for (int y = 0; y < kTowns; ++y) {
            for (int x = 0; x < kTowns; ++x) {
                const auto stamp = static_cast<std::uint32_t>(0x8000 + y * kTowns + x);
                const std::string name = "t" + std::to_string(y * kTowns + x) + ".ym2";
                add(name, stamp,
                    entry(name, stamp, x * kTown, y * kTown, (x + 1) * kTown - 1, (y + 1) * kTown - 1, 26,
                          19));
            }
        }
        writeHostFile(folder + "/Index.yti", w::writeAtlasIndex(d).bytes);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        map::MapFileLocation location;
        location.path = os::String(u"\\maps\\Index.yti");
        auto* opened = dynamic_cast<map::Atlas*>(map::Map::open(location, 0, 1033, nullptr));
        if (!opened) std::abort();
        g_atlas = opened;
        return opened;
    }();
    return *made;
}

void select(benchmark::State& state, const os::Point& origin, std::int32_t unitsPerPixel,
            std::int32_t level) {
    map::Atlas& a = atlas();
    map::testing::CellGridContext context;
    context.show(origin, unitsPerPixel, os::Point{800, 480});
    context.levelValue = level;
    context.view.level = 8;
    a.selectMaps(context);
    for (auto _ : state) {
        a.selectMaps(context);
        benchmark::DoNotOptimize(a.lastDrawList().data());
    }
    state.counters["drawn"] = static_cast<double>(a.lastDrawList().size());
}

void BM_SelectionNear(benchmark::State& state) {
    select(state, os::Point{4 * kTown + 1000, 4 * kTown + 1000}, 100, 22);
}
BENCHMARK(BM_SelectionNear)->Unit(benchmark::kMicrosecond);

void BM_SelectionFar(benchmark::State& state) {
    select(state, os::Point{0, 0}, kTowns * kTown / 800 + 1, 20);
}
BENCHMARK(BM_SelectionFar)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(argc, argv, "far / near", [](const RatioReporter& r, const std::string& s) {
        r.printRatio(("100 town maps in range / a handful" + s).c_str(), {"BM_SelectionFar" + s},
                     {"BM_SelectionNear" + s});
    });
}
