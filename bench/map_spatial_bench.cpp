// A classic map's spatial index beside Boost.Geometry's R-tree over the same
// 1,000,000 points, measured in one run.
//
//   BM_IndexRect / BM_RtreeRect: 10,000 rectangles of about 2 km, each
//     answered exactly (ours: the index's nodes, then each record's point
//     tested against the rectangle; the R-tree: its intersects query).
//   BM_IndexNearest10 / BM_RtreeNearest10: the 10 points nearest to each of
//     10,000 places (ours: nearest-first nodes until the next node lies
//     farther than the tenth point found; the R-tree: its nearest query).
//
// Both structures are built before the runs: ours written by the map file
// writer (points in a 2 x 2 degree square, a leaf every 32,768 map units,
// about 7 points each) and read from memory, the R-tree packed from the same
// points.  Answers are compared: a different count of hits, or a nearest
// point of the R-tree missing from ours, fails the run.
//
// After the runs the ratios (ours over the R-tree) are printed, and the
// memory of the node cache after callback enumerations of every rectangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/SpatialIndex.h"
#include "mapwriter/SpatialIndexWriter.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<std::int64_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using Entry = std::pair<BPoint, std::uint32_t>;
using Rtree = bgi::rtree<Entry, bgi::quadratic<16>>;

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint32_t kQueries = 10000;
constexpr std::int32_t kOrigin = 1 << 20;       // inside the level-11 cell at (0, 0)
constexpr std::int32_t kSpan = (1 << 30) / 90;  // 2 degrees
constexpr std::int32_t kBox = 110000;           // about 2 km
constexpr std::uint32_t kSeed = 45;

class Source : public os::StreamSource {
public:
    explicit Source(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        const std::uint32_t at = static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, bytes_.size()));
        const std::uint32_t rest = static_cast<std::uint32_t>(bytes_.size()) - at;
        return new os::CMemoryInputStream(bytes_.data() + at, length == 0 ? rest : std::min(length, rest));
    }
    os::StreamSource* clone() override { return new Source(bytes_); }
    std::uint64_t size() override { return bytes_.size(); }
    const os::String& name() const override { return name_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    os::String name_{u"bench"};
};

struct World {
    std::vector<os::Point> points;    // by record id
    std::vector<std::uint8_t> index;  // 8 bytes of something else, then the index
    Rtree rtree;
    std::vector<os::Rect> boxes;
    std::vector<os::Point> places;
};

const World& world() {
    static const World w = [] {
        World out;
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<std::int32_t> coordinate(0, kSpan);
        std::vector<map::writer::SpatialRecord> records;
        std::vector<Entry> entries;
        records.reserve(kPoints);
        entries.reserve(kPoints);
        // Record ids follow the points through the map, leaf by leaf in the
        // index's quadrant order, as a map lays its object records out; the
        // R-tree gets the same ids.
        std::vector<os::Point> drawn(kPoints);
        for (os::Point& p : drawn) p = os::Point{kOrigin + coordinate(random), kOrigin + coordinate(random)};
        auto morton = [](const os::Point& p) {
            std::uint64_t key = 0;
            const std::uint32_t x = static_cast<std::uint32_t>(p.x) >> 15,
                                y = static_cast<std::uint32_t>(p.y) >> 15;
            for (int b = 0; b < 16; ++b)
                key |= std::uint64_t((x >> b) & 1) << (2 * b) | std::uint64_t((y >> b) & 1) << (2 * b + 1);
            return key;
        };
        std::sort(drawn.begin(), drawn.end(),
                  [&](const os::Point& a, const os::Point& b) { return morton(a) < morton(b); });
        for (std::uint32_t id = 0; id < kPoints; ++id) {
            const os::Point p = drawn[id];
            out.points.push_back(p);
            records.push_back({id, p.x, p.y, 0});
            entries.emplace_back(BPoint(p.x, p.y), id);
        }
        map::writer::SpatialIndexShape shape;
        shape.depth = 11;  // leaves of level 21: 2^25 / 1024 units
        const map::writer::SpatialIndexFile file = map::writer::writeSpatialIndex(records, shape);
        out.index.assign(8, 0);
        out.index.insert(out.index.end(), file.bytes.begin(), file.bytes.end());
        out.rtree = Rtree(entries.begin(), entries.end());
        for (std::uint32_t i = 0; i < kQueries; ++i) {
            const os::Point c{kOrigin + coordinate(random), kOrigin + coordinate(random)};
            out.boxes.emplace_back(c.x - kBox / 2, c.y - kBox / 2, c.x + kBox / 2, c.y + kBox / 2);
            out.places.push_back(os::Point{kOrigin + coordinate(random), kOrigin + coordinate(random)});
        }
        return out;
    }();
    return w;
}

// The hits of every rectangle, as the R-tree counts them.
std::uint64_t rtreeRectHits() {
    const World& w = world();
    std::uint64_t hits = 0;
    std::vector<Entry> found;
    for (const os::Rect& r : w.boxes) {
        found.clear();
        w.rtree.query(bgi::intersects(BBox(BPoint(r.x0, r.y0), BPoint(r.x1, r.y1))),
                      std::back_inserter(found));
        hits += found.size();
    }
    return hits;
}

void BM_IndexRect(benchmark::State& state) {
    const World& w = world();
    Source source(w.index);
    map::SpatialIndex index;
    index.open(&source, 8, 0, false, 0);
    const int level = index.deepestLevel();
    std::uint64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const os::Rect& r : w.boxes) {
            index.queryRect(r, level, nullptr);
            std::uint32_t id;
            while (index.nextRecord(id, false)) {
                const os::Point& p = w.points[id];
                hits += p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
            }
            index.finish();
        }
    }
    if (hits != rtreeRectHits()) state.SkipWithError("the index and the R-tree found different points");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
    state.counters["hits"] = double(hits);
    state.counters["node reads"] = double(index.nodeReads()) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_IndexRect)->Unit(benchmark::kMillisecond);

void BM_RtreeRect(benchmark::State& state) {
    const World& w = world();
    std::uint64_t hits = 0;
    std::vector<Entry> found;
    for (auto _ : state) {
        hits = 0;
        for (const os::Rect& r : w.boxes) {
            found.clear();
            w.rtree.query(bgi::intersects(BBox(BPoint(r.x0, r.y0), BPoint(r.x1, r.y1))),
                          std::back_inserter(found));
            hits += found.size();
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_RtreeRect)->Unit(benchmark::kMillisecond);

std::int64_t squared(const os::Point& a, const os::Point& b) {
    const std::int64_t dx = std::int64_t(a.x) - b.x, dy = std::int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The ten nearest, nearest first, from the index's nearest-first nodes: a
// node is read while it may hold a point nearer than the tenth found.  The
// points lie within 2 degrees of the equator, where the index's keys (x
// scaled by the cosine of the latitude) are plain squared distances to
// within 0.2 %; the last node is read to the end so the scaling never drops
// a point.
std::array<std::uint32_t, 10> indexNearest(map::SpatialIndex& index, const World& w, const os::Point& p) {
    std::array<std::pair<std::int64_t, std::uint32_t>, 10> best;
    std::size_t n = 0;
    index.queryNearest(p, nullptr, nullptr);
    while (index.nextNode()) {
        if (n == 10 && best[9].first < index.runningKey()) break;
        std::uint32_t id;
        while (index.nextRecord(id, true)) {
            const std::int64_t d = squared(p, w.points[id]);
            if (n == 10 && d >= best[9].first) continue;
            std::size_t at = n < 10 ? n++ : 9;
            while (at > 0 && best[at - 1].first > d) {
                best[at] = best[at - 1];
                --at;
            }
            best[at] = {d, id};
        }
    }
    index.finish();
    std::array<std::uint32_t, 10> ids{};
    for (std::size_t i = 0; i < n; ++i) ids[i] = best[i].second;
    return ids;
}

void BM_IndexNearest10(benchmark::State& state) {
    const World& w = world();
    Source source(w.index);
    map::SpatialIndex index;
    index.open(&source, 8, 0, false, 0);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const os::Point& p : w.places) sum += indexNearest(index, w, p)[0];
    }
    // Ours must hold the R-tree's nearest point among its ten.
    std::uint32_t missed = 0;
    std::vector<Entry> found;
    for (const os::Point& p : w.places) {
        found.clear();
        w.rtree.query(bgi::nearest(BPoint(p.x, p.y), 1), std::back_inserter(found));
        const auto ours = indexNearest(index, w, p);
        if (found.empty() || std::find(ours.begin(), ours.end(), found[0].second) == ours.end()) ++missed;
    }
    if (missed) state.SkipWithError("the index missed nearest points of the R-tree");
    state.counters["node reads"] = double(index.nodeReads()) / double((state.iterations() + 1) * kQueries);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_IndexNearest10)->Unit(benchmark::kMillisecond);

void BM_RtreeNearest10(benchmark::State& state) {
    const World& w = world();
    std::uint64_t sum = 0;
    std::vector<Entry> found;
    for (auto _ : state) {
        sum = 0;
        for (const os::Point& p : w.places) {
            found.clear();
            w.rtree.query(bgi::nearest(BPoint(p.x, p.y), 10), std::back_inserter(found));
            sum += found.empty() ? 0 : found[0].second;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_RtreeNearest10)->Unit(benchmark::kMillisecond);

class Count : public map::SearchCallback {
public:
    std::uint64_t n = 0;
    void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override { ++n; }
};

// The node cache after callback enumerations of every rectangle.
void printCacheMemory() {
    const World& w = world();
    Source source(w.index);
    map::SpatialIndex index;
    index.open(&source, 8, 0, false, 0);
    os::BitSet groups;
    Count count;
    for (const os::Rect& r : w.boxes)
        index.forEachRecord(r, index.deepestLevel(), nullptr, groups, nullptr, 0, 0, nullptr, count);
    std::printf("node cache after %u enumerations: %u nodes, %.1f KiB (%llu records delivered)\n", kQueries,
                index.cachedNodeCount(), double(index.cacheBytes()) / 1024.0,
                static_cast<unsigned long long>(count.n));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / R-tree               elapsed    CPU   (aims: rect 2, nearest 3)\n");
    reporter.printRatio("10,000 rectangles", {"BM_IndexRect"}, {"BM_RtreeRect"});
    reporter.printRatio("10,000 ten-nearest", {"BM_IndexNearest10"}, {"BM_RtreeNearest10"});
    reporter.printRatio("10,000 rectangles, medians", {"BM_IndexRect_median"}, {"BM_RtreeRect_median"});
    reporter.printRatio("10,000 ten-nearest, medians", {"BM_IndexNearest10_median"},
                        {"BM_RtreeNearest10_median"});
    printCacheMemory();
    benchmark::Shutdown();
    return 0;
}
