// The full freshness check of an atlas index over a folder of 1,000 maps,
// cold and warm.  No other program does this work, so the check is measured
// against itself:
//
//   BM_FullCheckCold: before every check the kernel is told to drop the
//     cached pages of every map and of the index (posix_fadvise DONTNEED,
//     which needs no privileges and works for pages that are not dirty),
//     and the program's block cache forgets them too, so each check reads
//     the folder's files from the disk again.  The
//     directory entries and inodes stay cached: dropping those needs root.
//   BM_FullCheckWarm: the same check again and again, everything cached.
//
// The folder holds 1,000 small classic maps in ten subfolders, and an index
// whose file records match them (same size, same last-write time, identity
// words), so the check walks every record and finds the index up to date;
// a run that finds it out of date fails.  After the runs the cold check's
// time over the warm one's is printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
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
#include "bench/RatioReporter.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/AtlasFixtures.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace {

namespace w = map::writer;

constexpr int kFolders = 10;
constexpr int kMapsPerFolder = 100;
constexpr std::uint32_t kMapSize = 600;
// Every file's last-write time, the one the index records hold.
constexpr std::int64_t kTime = map::testing::kAtlasFileTime;

struct Atlas {
    std::string hostRoot;
    std::vector<std::string> hostFiles;
};

void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    const struct timespec times[2] = {{kTime, 0}, {kTime, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

void removeAtlas();

const Atlas& atlas() {
    static const Atlas& made = *new Atlas([] {
        Atlas a;
        a.hostRoot = "/tmp/atlas_freshness_bench_XXXXXX";
        if (!mkdtemp(a.hostRoot.data())) std::abort();
        setenv("ORVALIS_ROOT", a.hostRoot.c_str(), 1);
        const std::string folder = a.hostRoot + "/maps";
        mkdir(folder.c_str(), 0755);
        w::AtlasIndexDescription d;
        for (int f = 0; f < kFolders; ++f) {
            const std::string sub = "region" + std::to_string(f);
            mkdir((folder + "/" + sub).c_str(), 0755);
            for (int m = 0; m < kMapsPerFolder; ++m) {
                const auto stamp = static_cast<std::uint32_t>(0x10000 + f * kMapsPerFolder + m);
                const std::string name = sub + "/m" + std::to_string(m) + ".ym2";
                writeHostFile(folder + "/" + name, map::testing::classicVectorMap(stamp, 1, kMapSize));
                a.hostFiles.push_back(folder + "/" + name);

                d.files.push_back(map::testing::datedFileRecord(name, kMapSize, stamp));
                d.entries.push_back(map::testing::datedMapEntry(name, stamp));
            }
        }
        writeHostFile(folder + "/Index.078.yti", w::writeAtlasIndex(d).bytes);
        a.hostFiles.push_back(folder + "/Index.078.yti");
        // The block cache must outlive the handler, whose removal forgets
        // the files' blocks: made before the handler, it is destroyed after.
        os::Cache::instance();
        std::atexit(removeAtlas);
        return a;
    }());
    return made;
}

void removeAtlas() {
    os::File::remove(os::Path(u"\\maps"), true);
    rmdir(atlas().hostRoot.c_str());
}

void dropCachedPages(const Atlas& a) {
    // The program's own block cache first, then the kernel's pages.
    os::Cache::instance().purge();
    for (const std::string& path : a.hostFiles) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

void check(benchmark::State& state) {
    std::int32_t mapCount = 0;
    const map::AtlasLocation location(os::String(u"\\maps"), true);
    if (map::AtlasIndex::fullCheck(location, &mapCount) || mapCount != kFolders * kMapsPerFolder)
        state.SkipWithError("the index should be up to date");
}

void BM_FullCheckCold(benchmark::State& state) {
    const Atlas& a = atlas();
    for (auto _ : state) {
        state.PauseTiming();
        dropCachedPages(a);
        state.ResumeTiming();
        check(state);
    }
}
BENCHMARK(BM_FullCheckCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FullCheckWarm(benchmark::State& state) {
    atlas();
    for (auto _ : state) check(state);
}
BENCHMARK(BM_FullCheckWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(28);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-28s %7s %7s\n", "ratio (cold / warm)", "real", "cpu");
    reporter.printRatio("full check, 1,000 maps", {"BM_FullCheckCold/iterations:10"}, {"BM_FullCheckWarm"});
    // With --benchmark_repetitions, the medians.
    reporter.printRatio("full check, 1,000 maps", {"BM_FullCheckCold/iterations:10_median"},
                        {"BM_FullCheckWarm_median"});
    benchmark::Shutdown();
    return 0;
}
