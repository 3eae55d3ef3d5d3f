// Loading the skin package's image index cold and warm, in one run.
//
//   ColdIndex: a fresh SkinResources switches to the package with no index
//     cache file: it reads the zip directory, classifies every file name,
//     checks the required images and writes the cache file.
//   WarmIndex: the same with the cache file of the package and screen in
//     place: one sequential read of that file replaces the classification.
//
// The package is built here: the root files, one 800x480x32 folder with the
// skin files, a file for every registered named image and the textures a
// skin must hold (a few thousand entries, as the default skin has).  The
// skin holder answers every reload at once, so the times are the index's
// and not the skin file parser's.  After the runs the ratio cold / warm is
// printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/files/File.h"
#include "bench/RatioReporter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinProvider.h"
#include "platform/FileSystem.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/ZipStoreWriter.h"

namespace {

const graphics::ScreenTriple kScreen{800, 480, 32};
const os::String kPackage(u"\\Program\\Orvalis.ys2");
const os::String kCacheFolder(u"\\Cache");

class AnsweringHolder final : public graphics::SkinHolderSeam {
public:
    bool reload(graphics::SkinProvider&) override { return true; }
    void release() override {}
    bool isNight() const override { return false; }
};

std::string hostRoot;

std::string asciiOf(const char16_t* name) {
    std::string out;
    for (; *name; ++name) out += static_cast<char>(*name);
    return out;
}

void buildPackage() {
    char folder[] = "/tmp/skin_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    hostRoot = folder;
    platform::setDeviceRoot(folder);
    os::File::createDirectory(u"\\Program", true);
    os::File::createDirectory(kCacheFolder, true);

    skin::testing::ZipStoreWriter zip;
    for (const char* name : {"Font.ttf", "FontBD.ttf", "kbrd_layouts_alpha.dat", "kbrd_layouts_other.dat",
                             "aura.y3o", "cursor.y3o", "sky.y3o"})
        zip.addFile(name, "placeholder");
    const std::string res = "800x480x32/";
    zip.addFolder(res);
    zip.addFile(res + "day.skin", "day");
    zip.addFile(res + "night.skin", "night");
    zip.addFile(res + "brushes.png", "brushes");
    // The bytes of an image do not matter to the index.
    const std::string image(64, 'i');
    graphics::ImageSpec::sortRegisteredImages();
    std::string previous;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        std::string name = asciiOf(descriptor->named.name);
        if (name.empty() || name == previous) continue;
        previous = name;
        zip.addFile(res + name, image);
    }
    for (const char* name : {"tex3.png", "tex17.png", "tex22.png", "tex40.png"})
        zip.addFile(res + name, image);
    zip.writeTo(hostRoot + "/Program/Orvalis.ys2");
}

os::String cachePath() {
    skin::SkinResources r;
    r.setCacheFolder(kCacheFolder);
    return r.cachePath(kPackage, kScreen);
}

void loadOnce(benchmark::State& state) {
    skin::SkinResources resources;
    resources.setCacheFolder(kCacheFolder);
    if (resources.switchSkin(kPackage, kScreen, false) != 2) state.SkipWithError("the package did not load");
}

void ColdIndex(benchmark::State& state) {
    const os::String cache = cachePath();
    for (auto _ : state) {
        state.PauseTiming();
        os::File::remove(cache, false);
        state.ResumeTiming();
        loadOnce(state);
    }
}
BENCHMARK(ColdIndex)->Unit(benchmark::kMillisecond);

void WarmIndex(benchmark::State& state) {
    const os::String cache = cachePath();
    loadOnce(state);
    if (!os::File::exists(cache)) state.SkipWithError("no cache file was written");
    for (auto _ : state) loadOnce(state);
}
BENCHMARK(WarmIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AnsweringHolder holder;
    graphics::SkinHolderSeam::setCurrent(&holder);
    buildPackage();
    RatioReporter reporter(24);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-24s %7s %7s\n", "", "real", "cpu");
    reporter.printRatio("index, cold / warm", {"ColdIndex"}, {"WarmIndex"});
    graphics::SkinHolderSeam::setCurrent(nullptr);
    benchmark::Shutdown();
    std::filesystem::remove_all(hostRoot);
    return 0;
}
