// A track cache file from anywhere: loading it keeps at most what the file
// holds, and a file it refuses is gone with the cache empty.  The same bytes
// then serve as points: appended in up to three batches to a fresh cache,
// saved after each, the file always loads back to the levels and the total
// that the cache holds in memory, each kept level no longer than the one
// below it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/testing/FuzzScratch.h"
#include "tracks/trips/TrackCache.h"

namespace {

const std::filesystem::path& scratchRoot() {
    static const std::filesystem::path root = [] {
        static const os::testing::FuzzScratch scratch("trackcache_fuzz");
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        return scratch.root();
    }();
    return root;
}

bool sameLevels(const tracks::TripTrackCache& a, const tracks::TripTrackCache& b) {
    if (a.total() != b.total()) return false;
    for (std::uint32_t level : tracks::TripTrackCache::kKeptLevels) {
        const os::Vector<os::Point>& p = a.pointsForLevel(level);
        const os::Vector<os::Point>& q = b.pointsForLevel(level);
        if (p.size() != q.size()) return false;
        for (std::uint32_t i = 0; i < p.size(); ++i) {
            if (!(p[i] == q[i])) return false;
        }
    }
    return true;
}

void loadHostile(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path host = scratchRoot() / "hostile.gp";
    {
        std::ofstream file(host, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* cache = new tracks::TripTrackCache(u"\\hostile.gp");
    const bool kept = std::filesystem::exists(host);
    std::uint64_t points = 0;
    for (std::uint32_t level = 0; level <= tracks::TripTrackCache::kLevelCount + 4; ++level) {
        const os::Vector<os::Point>& p = cache->pointsForLevel(level);
        if (level < tracks::TripTrackCache::kLevelCount && !kept && !p.isEmpty()) __builtin_trap();
    }
    // An empty level hands out the one below it, which counts once.
    const os::Vector<os::Point>* below = nullptr;
    for (std::uint32_t level : tracks::TripTrackCache::kKeptLevels) {
        const os::Vector<os::Point>& p = cache->pointsForLevel(level);
        if (&p != below) points += p.size();
        below = &p;
    }
    if (points * 8 > size) __builtin_trap();  // more points than the file holds
    if (!kept && cache->total() != 0) __builtin_trap();
    cache->release();
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    std::filesystem::remove(scratchRoot() / "round.gp", ignored);
    auto* cache = new tracks::TripTrackCache(u"\\round.gp");
    const std::uint32_t pointCount = static_cast<std::uint32_t>(size / 8);
    const std::uint32_t batches = size == 0 ? 1 : 1 + data[0] % 3;
    std::uint32_t next = 0;
    for (std::uint32_t b = 0; b < batches; ++b) {
        const std::uint32_t end = b + 1 == batches ? pointCount : next + (pointCount - next) / 2;
        os::Vector<os::Point> batch;
        for (; next < end; ++next) {
            os::Point p;
            std::memcpy(&p.x, data + next * 8, 4);
            std::memcpy(&p.y, data + next * 8 + 4, 4);
            batch.pushBack(p);
        }
        cache->append(batch);
        cache->save();
        auto* back = new tracks::TripTrackCache(u"\\round.gp");
        if (!sameLevels(*cache, *back)) __builtin_trap();
        back->release();
    }
    std::uint32_t previous = 0xFFFFFFFFu;
    for (std::uint32_t level : tracks::TripTrackCache::kKeptLevels) {
        const std::uint32_t n = cache->pointsForLevel(level).size();
        // A level with no points at all hands out a lower one.
        if (n > previous) __builtin_trap();
        previous = n;
    }
    if (cache->total() != pointCount) __builtin_trap();
    cache->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    loadHostile(data, size);
    roundTrip(data, size);
    return 0;
}
