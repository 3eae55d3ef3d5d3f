// The atlas builder's R-tree beside Boost.Geometry's R-tree with the same
// node sizes (quadratic<8, 4>), on the same 1,000,000 border boxes, in one
// run.
//
//   BM_OursBuild / BM_BoostBuild: the boxes inserted one by one into an
//     empty tree, as the border linking does.
//   BM_OursSearch / BM_BoostSearch: 1,000,000 searches, one around every
//     border node with the linking's search box, counting the hits.
//
// The boxes are border nodes of a 32 x 32 grid of maps, each 2^20 units
// square: every node lies on a map edge, a unit or two off it, with the link
// box of a map of precision 24 (2^6 units each way); the search box is twice
// as wide.  Both trees are built once more before the searches, and their
// hit counts must agree, or the run fails.
//
// After the runs the ratios (ours over Boost's) are printed; the aim is at
// most 1.5.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "bench/RatioReporter.h"
#include "map/atlas/AtlasRTree.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<std::int32_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, std::uint32_t>;
using BoostTree = bgi::rtree<BValue, bgi::quadratic<8, 4>>;
using OurTree = map::AtlasRTree<std::uint32_t>;

constexpr std::uint32_t kBoxes = 1000000;
constexpr std::int32_t kMapSize = 1 << 20;
constexpr int kMapsPerSide = 32;
constexpr std::int32_t kLinkHalf = 1 << 6;
constexpr std::int32_t kSearchHalf = 1 << 7;

struct World {
    std::vector<map::RTreeBox> boxes;
    std::vector<map::RTreeBox> queries;
    std::vector<std::uint32_t> ids;
};

const World& world() {
    static const World w = [] {
        World w;
        std::mt19937 random(1049);
        std::uniform_int_distribution<int> line(1, kMapsPerSide - 1);
        std::uniform_int_distribution<std::int32_t> along(0, kMapsPerSide * kMapSize - 1);
        std::uniform_int_distribution<std::int32_t> off(-2, 2);
        std::bernoulli_distribution vertical(0.5);
        w.boxes.reserve(kBoxes);
        w.queries.reserve(kBoxes);
        w.ids.resize(kBoxes);
        for (std::uint32_t i = 0; i < kBoxes; ++i) {
            const std::int32_t edge = line(random) * kMapSize + off(random);
            const std::int32_t pos = along(random);
            const std::int32_t x = vertical(random) ? edge : pos;
            const std::int32_t y = x == edge ? pos : edge;
            w.boxes.push_back({x - kLinkHalf, y - kLinkHalf, x + kLinkHalf, y + kLinkHalf});
            w.queries.push_back({x - kSearchHalf, y - kSearchHalf, x + kSearchHalf, y + kSearchHalf});
            w.ids[i] = i;
        }
        return w;
    }();
    return w;
}

BBox boostBox(const map::RTreeBox& b) { return BBox(BPoint(b.x0, b.y0), BPoint(b.x1, b.y1)); }

void buildOurs(OurTree& tree, const World& w) {
    for (std::uint32_t i = 0; i < kBoxes; ++i) tree.insert(w.boxes[i], const_cast<std::uint32_t*>(&w.ids[i]));
}

void buildBoost(BoostTree& tree, const World& w) {
    for (std::uint32_t i = 0; i < kBoxes; ++i) tree.insert(BValue(boostBox(w.boxes[i]), i));
}

std::uint64_t searchOurs(const OurTree& tree, const World& w) {
    std::uint64_t hits = 0;
    for (const map::RTreeBox& q : w.queries)
        hits += static_cast<std::uint64_t>(
            tree.search(q, [](std::uint32_t*, const map::RTreeBox&) { return true; }));
    return hits;
}

// Counts through an output iterator that stores nothing, as ours counts
// through a visitor that keeps nothing.
struct CountingIterator {
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;
    std::uint64_t* count;
    CountingIterator& operator*() { return *this; }
    CountingIterator& operator=(const BValue&) {
        ++*count;
        return *this;
    }
    CountingIterator& operator++() { return *this; }
    CountingIterator operator++(int) { return *this; }
};

std::uint64_t searchBoost(const BoostTree& tree, const World& w) {
    std::uint64_t hits = 0;
    for (const map::RTreeBox& q : w.queries)
        tree.query(bgi::intersects(boostBox(q)), CountingIterator{&hits});
    return hits;
}

void BM_OursBuild(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        OurTree tree;
        buildOurs(tree, w);
        benchmark::DoNotOptimize(tree.root());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_OursBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoostBuild(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        BoostTree tree;
        buildBoost(tree, w);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_BoostBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Trees {
    OurTree ours;
    BoostTree boost;
    std::uint64_t hits = 0;
    bool agree = false;
};

const Trees& trees() {
    static Trees* t = [] {
        auto* t = new Trees;
        const World& w = world();
        buildOurs(t->ours, w);
        buildBoost(t->boost, w);
        t->hits = searchBoost(t->boost, w);
        t->agree = searchOurs(t->ours, w) == t->hits;
        return t;
    }();
    return *t;
}

void BM_OursSearch(benchmark::State& state) {
    const World& w = world();
    const Trees& t = trees();
    if (!t.agree) state.SkipWithError("the trees found different numbers of boxes");
    std::uint64_t hits = 0;
    for (auto _ : state) hits = searchOurs(t.ours, w);
    benchmark::DoNotOptimize(hits);
    state.counters["hits per search"] = double(hits) / kBoxes;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_OursSearch)->Unit(benchmark::kMillisecond);

void BM_BoostSearch(benchmark::State& state) {
    const World& w = world();
    const Trees& t = trees();
    std::uint64_t hits = 0;
    for (auto _ : state) hits = searchBoost(t.boost, w);
    benchmark::DoNotOptimize(hits);
    state.counters["hits per search"] = double(hits) / kBoxes;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_BoostSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / Boost                elapsed    CPU   (aim: 1.5)\n");
    reporter.printRatio("1,000,000 insertions", {"BM_OursBuild/iterations:3"},
                        {"BM_BoostBuild/iterations:3"});
    reporter.printRatio("1,000,000 searches", {"BM_OursSearch"}, {"BM_BoostSearch"});
    reporter.printRatio("both", {"BM_OursBuild/iterations:3", "BM_OursSearch"},
                        {"BM_BoostBuild/iterations:3", "BM_BoostSearch"});
    benchmark::Shutdown();
    return 0;
}
