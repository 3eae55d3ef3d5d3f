// The creation of an atlas index over a folder of maps, small and large.
// No other program does this work, so the creation is measured against
// itself:
//
//   BM_CreateAtlas/16 and BM_CreateAtlas/256: the index of a folder of 16
//     and of 256 small towns (classic maps written by the map file writer,
//     each with its streets, points of interest and their indexes), built
//     by the index creation the program runs when it finds a folder without
//     an up-to-date index.  Every iteration writes the whole index again;
//     the maps are read through the file layer's cache, warm after the
//     first run.
//
// After the runs the large folder's time over the small one's is printed:
// a creation whose cost grows with the number of maps alone gives 16.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "bench/RatioReporter.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/VectorMapClasses.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

namespace w = map::writer;

constexpr int kSmall = 16;
constexpr int kLarge = 256;

// A town of a few streets and points of interest; n tells the towns apart
// (names, places and the identity word).
std::vector<std::uint8_t> townMap(int n) {
    w::SmallMapDescription d;
    d.language = 1033;
    d.country = u"Freedonia";
    const std::u16string number = os::String::format(u"%d", n).c_str();
    d.cities = {u"Town " + number};
    const std::int32_t x = 1000 + 40 * n;
    for (int s = 0; s < 8; ++s) {
        const std::u16string street = u"Street " + number + u"-" + os::String::format(u"%d", s).c_str();
        d.streets.push_back({street, 0, {{u"1", x + s, 2000 + s}}});
    }
    for (int p = 0; p < 8; ++p) {
        const std::u16string poi = u"Cafe " + number + u"-" + os::String::format(u"%d", p).c_str();
        d.pois.push_back({poi, u"Cafe", 0x2A00, x + p, 2010 + p, 0u, {}, {}});
    }
    d.coordinateBits = 24;
    d.indexes = true;
    std::vector<std::uint8_t> bytes = w::writeSmallMap(d).file.bytes;
    const auto stamp = static_cast<std::uint32_t>(0x500000 + n);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return bytes;
}

std::string gHostRoot;

void removeRoot() {
    os::File::remove(os::Path(u"\\maps16"), true);
    os::File::remove(os::Path(u"\\maps256"), true);
    rmdir(gHostRoot.c_str());
}

// The two folders under a temporary device root, made once.
void makeFolders() {
    if (!gHostRoot.empty()) return;
    gHostRoot = "/tmp/atlas_creation_bench_XXXXXX";
    if (!mkdtemp(gHostRoot.data())) std::abort();
    setenv("ORVALIS_ROOT", gHostRoot.c_str(), 1);
    for (const int count : {kSmall, kLarge}) {
        const std::string folder = gHostRoot + "/maps" + std::to_string(count);
        mkdir(folder.c_str(), 0755);
        for (int n = 0; n < count; ++n) {
            const std::vector<std::uint8_t> bytes = townMap(n);
            const std::string path = folder + "/town" + std::to_string(n) + ".ym2";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                std::abort();
            std::fclose(file);
        }
    }
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    map::registerAtlasClass();
    // The block cache must outlive the handler, whose removal forgets the
    // files' blocks: made before the handler, it is destroyed after.
    os::Cache::instance();
    std::atexit(removeRoot);
}

void BM_CreateAtlas(benchmark::State& state) {
    makeFolders();
    const auto count = static_cast<std::int32_t>(state.range(0));
    const map::AtlasLocation location(os::String::format(u"\\maps%d", count), true);
    for (auto _ : state) {
        const map::AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        if (map::CreateAtlas(content, progress) != count) state.SkipWithError("every map should be indexed");
    }
    state.counters["maps/s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateAtlas)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(28);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-28s %7s %7s\n", "ratio (256 / 16 maps)", "real", "cpu");
    reporter.printRatio("index creation", {"BM_CreateAtlas/256"}, {"BM_CreateAtlas/16"});
    // With --benchmark_repetitions, the medians.
    reporter.printRatio("index creation", {"BM_CreateAtlas/256_median"}, {"BM_CreateAtlas/16_median"});
    benchmark::Shutdown();
    return 0;
}
