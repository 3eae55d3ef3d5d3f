// The image cache: lookups that hit, and named skin images made cold.
//
//   UnorderedMapHits: 1,000,000 lookups of a mix of 500 descriptors (named
//     images, boxes, gradients, fades, scaled and vector images) in a
//     std::unordered_map keyed by the same hash and equality: the reference.
//   LruHits: the same lookups in the cache's least-recently-used level, which
//     also moves each hit to the front of its list.
//   CacheFindHits: the same through ImageCache::find, with the cache lock, the
//     memory holder's lock and a counted reference handed out.
//   NamedCold: 100 named images of the default skin decoded from its package
//     into an emptied cache; NamedWarm: the same 100 asked for again.
//
// After the runs the ratios to the reference (and cold / warm) are printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/files/File.h"
#include "bench/RatioReporter.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageLruCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinProvider.h"
#include "platform/FileSystem.h"
#include "skin/package/SkinResources.h"

namespace {

using graphics::Bitmap;
using graphics::ImageSpec;
using graphics::Point;

// The size of the mix. The cache runs below need room for all of it and skip themselves if an
// entry is missing.
constexpr std::uint32_t kDescriptors = 500;
constexpr std::uint32_t kLookups = 1000000;
constexpr std::uint32_t kNamedImages = 100;

// Hands the map the same static hash that ImageSpec offers, so the reference run pays for the same
// key work.
struct SpecHash {
    std::size_t operator()(const ImageSpec& d) const { return ImageSpec::hash(d); }
};
struct SpecEqual {
    bool operator()(const ImageSpec& a, const ImageSpec& b) const { return ImageSpec::equals(a, b); }
};

std::vector<ImageSpec> mixOfDescriptors() {
    std::vector<ImageSpec> all;
    // The source for all the scaled images. Named entries in the mix use only ids ending in 0 to
    // 3, so id 7 is not itself among them.
    const ImageSpec base = [] {
        ImageSpec d;
        d.initNamedById(7, 1, 1, nullptr);
        return d;
    }();
    // Each i adds one descriptor, so i runs from 0 to 499: four in ten are named images, two are
    // rounded boxes, and gradients, fades, vector and scaled images get one each.
    for (std::int32_t i = 0; all.size() < kDescriptors; ++i) {
        ImageSpec d;
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            d.initNamedById(i, 1, 1, nullptr);
            break;
        case 4:
        case 5:
            // Widths repeat, so i also goes into the colour to keep the keys distinct: 4 and 44
            // both give width 24, but colours 0xFF000004 and 0xFF00002C.
            d = ImageSpec::roundedBox(Point{20 + i % 40, 30}, 0xFF000000u + static_cast<std::uint32_t>(i), 0,
                                      0xFF202020u, 1, -1, 15, 0, 0);
            break;
        case 6:
            d = ImageSpec::gradientBox(Point{100, 10 + i % 50}, 0xFFFFFFFFu,
                                       0xFF000000u + static_cast<std::uint32_t>(i), 0, 0, 1, 0);
            break;
        case 7:
            d = ImageSpec::fadeGradient(Point{i, 40}, 0x80FFFFFFu, 0);
            break;
        case 8:
            d = ImageSpec::vectorImageOfSize(static_cast<std::int16_t>(i), Point{48, 1});
            break;
        default:
            d = ImageSpec::scaledImage(Point{i, 64}, base, 0.5f, -1.0f);
            break;
        }
        // Set after the switch, since most cases replace the whole descriptor. Multiples of 7 get
        // the effect, 72 of the 500.
        d.effect = i % 7 == 0 ? 2 : 0;
        all.push_back(d);
    }
    return all;
}

const std::vector<ImageSpec>& descriptors() {
    static const std::vector<ImageSpec> all = mixOfDescriptors();
    return all;
}

// The order of the lookups: the same for every side.
const std::vector<std::uint32_t>& lookupOrder() {
    static const std::vector<std::uint32_t> order = [] {
        std::vector<std::uint32_t> o(kLookups);
        std::uint32_t state = 12345;
        for (std::uint32_t& i : o) {
            // The state wraps modulo 2^32. The low 8 bits are dropped before the remainder because
            // they repeat after at most 256 steps, which would make the order too regular.
            state = state * 1103515245u + 12345u;
            i = (state >> 8) % kDescriptors;
        }
        return o;
    }();
    return order;
}

os::RefPtr<Bitmap> oneBitmap() { return os::RefPtr<Bitmap>::adopt(new Bitmap(2, 2)); }

void UnorderedMapHits(benchmark::State& state) {
    std::unordered_map<ImageSpec, os::RefPtr<Bitmap>, SpecHash, SpecEqual> map;
    // Enough buckets for 500 entries, so the table does not rehash while it is filled.
    map.reserve(1024);
    const os::RefPtr<Bitmap> bitmap = oneBitmap();
    for (const ImageSpec& d : descriptors()) map.emplace(d, bitmap);
    const std::vector<ImageSpec>& keys = descriptors();
    for (auto _ : state) {
        for (std::uint32_t i : lookupOrder()) {
            // The iterator is used without a check against end(). That holds because every key
            // looked up was put in above and all indices are below kDescriptors.
            auto it = map.find(keys[i]);
            benchmark::DoNotOptimize(it->second.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(UnorderedMapHits)->Unit(benchmark::kMillisecond);

void LruHits(benchmark::State& state) {
    graphics::ImageLruCache<Bitmap> cache(0xFFFFFFFFu, 1000, false);
    const os::RefPtr<Bitmap> bitmap = oneBitmap();
    for (const ImageSpec& d : descriptors()) cache.put(d, bitmap);
    // Catches both equal descriptors and limits that are too small. No return is needed: after an
    // error reported before the loop, the loop runs zero times.
    if (cache.count() != kDescriptors) state.SkipWithError("not every descriptor is kept");
    const std::vector<ImageSpec>& keys = descriptors();
    for (auto _ : state) {
        // The result is dereferenced unchecked, relying on the count check above: a missing
        // descriptor would have stopped the run there.
        for (std::uint32_t i : lookupOrder()) benchmark::DoNotOptimize(cache.find(keys[i])->get());
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(LruHits)->Unit(benchmark::kMillisecond);

void CacheFindHits(benchmark::State& state) {
    // 1280 x 800 keeps 533 entries: all 500 fit.
    graphics::ImageCache cache(Point{1280, 800});
    // Here applyEffect is the way the entries get into the cache, and the count below confirms
    // that they arrived. Each descriptor gets its own bitmap, while the two runs above share one.
    for (const ImageSpec& d : descriptors()) {
        os::RefPtr<Bitmap> bitmap = oneBitmap();
        cache.applyEffect(d, bitmap);
    }
    const std::vector<ImageSpec>& keys = descriptors();
    if (cache.bitmapCount() != kDescriptors) state.SkipWithError("not every descriptor is kept");
    for (auto _ : state) {
        // The returned reference is a temporary that ends with the statement, so the timing
        // includes dropping it as well as taking it.
        for (std::uint32_t i : lookupOrder()) benchmark::DoNotOptimize(cache.find(keys[i]).get());
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(CacheFindHits)->Unit(benchmark::kMillisecond);

// --- Named images from the default skin ---------------------------------------------

class AnsweringHolder final : public graphics::SkinHolderSeam {
public:
    bool reload(graphics::SkinProvider&) override { return true; }
    void release() override {}
    bool isNight() const override { return false; }
};

const graphics::ScreenTriple kScreen{800, 480, 32};
// The temporary folder's path on the host. It stays empty until the folder exists, which is how
// main knows whether there is anything to remove.
std::string hostRoot;

// Copies the skin package into a fresh temporary folder and makes that folder the device root. It
// returns false if the package cannot be opened or the folder cannot be made; the root is then
// left as it was.
bool installDefaultSkin() {
    std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
    if (!in) return false;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/image_cache_bench_XXXXXX";
    if (!mkdtemp(folder)) return false;
    hostRoot = folder;
    std::filesystem::create_directories(hostRoot + "/Program");
    std::filesystem::create_directories(hostRoot + "/Cache");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the device root is switched. SkinSide opens the same file as \Program\Orvalis.ys2.
    std::ofstream(hostRoot + "/Program/Orvalis.ys2", std::ios::binary) << bytes;
    platform::setDeviceRoot(folder);
    return true;
}

// The first 100 still PNG images the program registers.
std::vector<ImageSpec> namedImages() {
    std::vector<ImageSpec> out;
    for (const ImageSpec* d : ImageSpec::ms_registeredImages) {
        // The list can end up shorter than 100 if too few images qualify; both named runs check
        // the size and skip in that case.
        if (out.size() == kNamedImages) break;
        if (!d->named.name || !d->named.required || d->named.frames != 1) continue;
        const std::u16string name(d->named.name);
        // The length test must come first: for a shorter name, size() - 4 would wrap to a huge
        // position and compare would throw. The match is case-sensitive.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, u".png") != 0) continue;
        out.push_back(*d);
    }
    return out;
}

// What both named runs need: the loaded skin and the images to ask for. Each call of a benchmark
// function builds its own, outside the timed loop. The device root must be set first, which main
// does before any run.
struct SkinSide {
    skin::SkinResources resources;
    std::vector<ImageSpec> images = namedImages();
    bool loaded = false;
    SkinSide() {
        resources.setCacheFolder(u"\\Cache");
        // Only a result of 2 counts as loaded; anything else makes the named runs skip.
        loaded = resources.switchSkin(u"\\Program\\Orvalis.ys2", kScreen, false) == 2;
    }
};

void NamedCold(benchmark::State& state) {
    SkinSide side;
    if (!side.loaded || side.images.size() != kNamedImages) {
        state.SkipWithError("the default skin did not load");
        return;
    }
    // Declared after side, so it is destroyed first and its pointer to the resources stays valid
    // throughout its life.
    graphics::ImageCache cache(Point{800, 480}, &side.resources);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied with the clock stopped, so that every pass starts cold and the cost of flushing
        // is not counted.
        cache.flush();
        state.ResumeTiming();
        for (const ImageSpec& d : side.images) {
            const os::RefPtr<Bitmap> b = cache.getBitmap(d);
            // Images that yield no bitmap add nothing. The width is widened before the
            // multiplication so that the product is formed in 64 bits.
            if (b) pixels += static_cast<std::int64_t>(b->width()) * b->height();
        }
    }
    // The average decoded pixels per pass. A drop in this figure shows that images went missing,
    // which the time alone would pass off as a gain.
    state.counters["pixels/run"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(NamedCold)->Unit(benchmark::kMicrosecond);

void NamedWarm(benchmark::State& state) {
    SkinSide side;
    if (!side.loaded || side.images.size() != kNamedImages) {
        state.SkipWithError("the default skin did not load");
        return;
    }
    graphics::ImageCache cache(Point{800, 480}, &side.resources);
    // An untimed pass fills the cache, so the timed passes ask for images that were already
    // requested.
    for (const ImageSpec& d : side.images) benchmark::DoNotOptimize(cache.getBitmap(d).get());
    for (auto _ : state) {
        for (const ImageSpec& d : side.images) benchmark::DoNotOptimize(cache.getBitmap(d).get());
    }
}
BENCHMARK(NamedWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AnsweringHolder holder;
    // Set before the runs, since they load the skin and ask for its images.
    graphics::SkinHolderSeam::setCurrent(&holder);
    const bool skinReady = installDefaultSkin();
    if (!skinReady)
        std::printf("no default skin at %s: the named-image runs are skipped\n", ORVALIS_DEFAULT_SKIN);
    RatioReporter reporter(51);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first column is 51 wide, the same number the reporter was given; keep the two equal.
    std::printf("%-51s %7s %7s\n", "", "real", "cpu");
    // Single runs by their names; repeated runs by their medians.
    for (const std::string suffix : {"", "_median"}) {
        const std::string reference = "UnorderedMapHits" + suffix;
        // The joined label is a temporary that lives until the end of the whole call, so the
        // pointer from c_str() is valid inside printRatio.
        reporter.printRatio(("1M hits, LRU level / unordered_map" + suffix).c_str(), {"LruHits" + suffix},
                            {reference});
        reporter.printRatio(("1M hits, ImageCache::find / unordered_map" + suffix).c_str(),
                            {"CacheFindHits" + suffix}, {reference});
        reporter.printRatio(("100 named images, cold / warm" + suffix).c_str(), {"NamedCold" + suffix},
                            {"NamedWarm" + suffix});
    }
    // Withdrawn while the holder still exists, so that no pointer to a local of main is left
    // behind.
    graphics::SkinHolderSeam::setCurrent(nullptr);
    benchmark::Shutdown();
    // By now the runs are over and their skin objects destroyed, so nothing there still uses the
    // package copy. The test keeps remove_all from being called with an empty path.
    if (!hostRoot.empty()) std::filesystem::remove_all(hostRoot);
    return 0;
}
