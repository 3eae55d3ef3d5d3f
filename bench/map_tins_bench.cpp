// A walk over every node of a TINS tree of 99,133 nodes (a root, 33
// children, 33 grandchildren each, 30 inner nodes below each of those and
// two leaves under every one of them), measured in one run three ways:
//
//   BM_WalkColdPools: the block's memory released before each walk, so every
//     node is decoded and the pools take their pages from the heap again;
//   BM_WalkWarmPools: every node dropped back into the pools before each
//     walk, so every node is decoded again from the pools' free lists;
//   BM_WalkCached: every node still cached from the walk before: the frame
//     only enters, stamps and prunes.
//
// Each walk is a frame as the renderer runs one: beginWalk with a new frame,
// enterChild and leave over the whole tree, pruneUntouched; the release or
// drop before it is not timed.  The data is
// written by the map file writer and read from memory.  After the runs the
// ratios of the warm and cached walks over the cold one are printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "map/formats/decoding/TinsData.h"
#include "mapwriter/TinsWriter.h"

namespace {

namespace w = map::writer;

class Source : public os::StreamSource {
public:
    explicit Source(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t) override {
        const auto at = static_cast<std::uint32_t>(offset < bytes_.size() ? offset : bytes_.size());
        return new os::CMemoryInputStream(bytes_.data() + at, static_cast<std::uint32_t>(bytes_.size()) - at);
    }
    os::StreamSource* clone() override { return new Source(bytes_); }
    std::uint64_t size() override { return bytes_.size(); }
    const os::String& name() const override { return name_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    os::String name_{u"bench"};
};

w::TinsNodeContent inner(std::vector<w::TinsNodeContent> children) {
    w::TinsNodeContent n;
    n.kind = 1;
    for (std::size_t i = 0; i < children.size(); ++i)
        n.shrinks.push_back({static_cast<std::int32_t>(i), 1, 0, 1, static_cast<std::int32_t>(i % 3), 0});
    n.children = std::move(children);
    return n;
}

const std::vector<std::uint8_t>& data() {
    static const std::vector<std::uint8_t> bytes = [] {
        w::TinsNodeContent leaf;
        leaf.kind = 160;
        leaf.payload = {1, 2, 3, 4};
        const w::TinsNodeContent bottom = inner({leaf, leaf});
        const w::TinsNodeContent third = inner(std::vector<w::TinsNodeContent>(30, bottom));
        const w::TinsNodeContent second = inner(std::vector<w::TinsNodeContent>(33, third));
        w::TinsContent s;
        s.version = 5;
        s.box = {-(1 << 28), -(1 << 28), 0, 1 << 28, 1 << 28, 1000};
        s.treeA = inner(std::vector<w::TinsNodeContent>(33, second));
        s.levels = {w::tinsTreeLevel(s)};
        return w::writeTins(s).bytes;
    }();
    return bytes;
}

std::uint32_t enterAll(map::TinsDataBlock& block, std::uint32_t index) {
    bool created;
    map::TinsNode* node = block.enterChild(index, 0, 4, false, false, created);
    std::uint32_t n = 1;
    if (node->isInner())
        for (std::uint32_t i = 0; i < node->childCount; ++i) n += enterAll(block, i);
    block.leave(node->isInner());
    return n;
}

std::uint32_t frame(map::TinsDataBlock& block) {
    block.beginWalk(false, true);
    const std::uint32_t n = enterAll(block, 0);
    block.pruneUntouched();
    return n;
}

struct Block {
    Block() : block(new Source(data()), os::String(u"bench.y3d"), 0, nullptr) {
        block.readHeader(nullptr, nullptr);
        block.loadTables(false);
    }
    map::TinsDataBlock block;
};

void BM_WalkColdPools(benchmark::State& state) {
    Block b;
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.block.releaseMemory(0xFFFFFFFFu);
        state.ResumeTiming();
        n = frame(b.block);
    }
    state.counters["nodes"] = n;
}
BENCHMARK(BM_WalkColdPools)->Unit(benchmark::kMillisecond);

void BM_WalkWarmPools(benchmark::State& state) {
    Block b;
    frame(b.block);
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.block.beginWalk(false, true);
        bool created;
        b.block.enterChild(0, 0, 4, false, false, created);
        b.block.dropChildren();
        b.block.releaseNode(b.block.cachedRoot(false));
        state.ResumeTiming();
        n = frame(b.block);
    }
    state.counters["nodes"] = n;
}
BENCHMARK(BM_WalkWarmPools)->Unit(benchmark::kMillisecond);

void BM_WalkCached(benchmark::State& state) {
    Block b;
    frame(b.block);
    std::uint32_t n = 0;
    for (auto _ : state) n = frame(b.block);
    state.counters["nodes"] = n;
}
BENCHMARK(BM_WalkCached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-36s %7s %7s\n", "ratio over the cold pools", "real", "cpu");
    reporter.printRatio("warm pools", {"BM_WalkWarmPools"}, {"BM_WalkColdPools"});
    reporter.printRatio("cached nodes", {"BM_WalkCached"}, {"BM_WalkColdPools"});
    benchmark::Shutdown();
    return 0;
}
