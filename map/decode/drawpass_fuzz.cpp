// The draw pass decodes map bytes straight into the rows of the object cache
// and the frame's road point pool: any group section must draw or end in the
// data error, never write past a row, a run or the point buffer, and leave
// the cache whole for the next frame, which draws from its rows.
//
// Input: as the group sections' target takes it (one byte, then TINS data
// whose tree holds kind-8 nodes, read with the data's own code set):
//   byte 0  bit 0 refinements merged, bit 1 the draw state fills raised
//           areas, bits 2-7 the text reference width the map holding the
//           data gives it
//
// Three frames, each an area pass and a line pass, with side lines beside the
// roads; the second and third draw from the rows of the first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/DrawConsumer.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/GroupSections.h"
#include "map/testing/GroupSectionFixture.h"
#include "map/testing/TrafficClasses.h"

namespace {

constexpr std::size_t kHeader = 1;

// A frame with a bounded road point pool, queues that only look at what
// they get, and side styles for every road.
class PoolFrame : public map::testing::GroupRenderContext {
public:
    std::int32_t allocateRoadPoints(std::uint32_t count) override {
        if (count > pool.size() - used) return -1;
        used += count;
        return static_cast<std::int32_t>(used - count);
    }
    os::Point* roadPoints(std::int32_t first) override { return first < 0 ? nullptr : pool.data() + first; }
    void shrinkRoadPoints(std::int32_t first, std::uint32_t count, std::uint32_t kept) override {
        if (static_cast<std::uint32_t>(first) + count == used)
            used = static_cast<std::uint32_t>(first) + kept;
    }
    void queueRoadLine(const map::QueuedLine& line) override { look(line); }
    void queueSideLine(const map::QueuedLine& line, const os::Point&, const os::Point&) override {
        look(line);
    }
    void drawLine(std::uint16_t, std::uint8_t, const os::Point* points, std::uint32_t count, bool) override {
        for (std::uint32_t i = 0; i < count; ++i) sum += static_cast<std::uint32_t>(points[i].x);
    }
    std::int32_t lineStyleWidth(std::uint16_t type, std::uint8_t) const override { return type % 7; }
    std::int32_t pixelsToMap(std::int32_t pixels) const override { return pixels * 37; }
    bool isRectVisibleWithMargin(const os::Rect&, std::int32_t) const override { return true; }
    void fillMesh(std::uint16_t, const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                  std::uint32_t indexCount, const std::uint16_t* parts) override {
        for (std::uint32_t i = 0; i < count; ++i) sum += static_cast<std::uint32_t>(points[i].y);
        // Every index names one of the points; the rings cover no more.
        for (std::uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= count) __builtin_trap();
        std::uint32_t ringTotal = 0;
        for (; parts != nullptr && *parts != 0; ++parts) ringTotal += *parts;
        if (ringTotal > count) __builtin_trap();
    }

    void look(const map::QueuedLine& line) {
        if (line.first < 0 || static_cast<std::uint64_t>(line.first) + line.count > used) __builtin_trap();
        for (std::uint32_t i = 0; i < line.count; ++i)
            sum += static_cast<std::uint32_t>(pool[line.first + i].x);
    }

    std::vector<os::Point> pool = std::vector<os::Point>(1 << 14);
    std::uint32_t used = 0;
    std::uint32_t sum = 0;
};

class EverySide : public map::testing::TrafficClasses {
public:
    std::int32_t classOf(std::uint32_t id) override { return static_cast<std::int32_t>(id % 6); }
};

void drawPass(map::testing::GroupFinder& finder, map::MapDecodeContext& ctx, map::GroupSectionReader& reader,
              map::MapDrawParams& params, map::DecodedObjectCache& cache,
              os::Vector<std::uint32_t>& deferred) {
    finder.find([&](map::TinsInnerNode& group) {
        map::PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
        ctx.mergeRefinements = params.mergeRefinements;
        map::DrawConsumer consumer(params, map::MapLineTraits{7, false}, &cache, &deferred);
        map::GroupReader::readChildren(ctx, group, params, reader.codes(), reader.placeholder(), consumer);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, size - kHeader),
                             os::String(u"fuzz.y3d"), 0, nullptr);
    // Asked for, so that the block keeps tables 1 to 6 (the trailer codes).
    map::TinsHeaderBlock header;
    bool loaded = false;
    try {
        loaded = block.readHeader(&header, nullptr) && block.loadTables(false);
    } catch (const os::IOException&) {
    }
    if (!loaded) return 0;
    block.setTextSource(nullptr, data[0] >> 2);
    const map::GroupCodeSet codes = map::groupCodesOf(block, 0);

    map::MapDecodeContext ctx;
    map::DecodedObjectCache cache;
    if (!cache.init()) return 0;
    os::Vector<std::uint32_t> deferred;
    map::GroupSectionReader reader(ctx, codes, block.points(),
                                   static_cast<std::uint32_t>(block.pointCapacity()) * 3, &cache, &deferred);
    PoolFrame frame;
    frame.drawState = true;
    frame.flags = (data[0] & 2) ? 0x22 : 0x20;
    EverySide sides;
    map::MapDrawParams params;
    params.data = &block;
    params.ctx = &frame;
    params.visibilityMode = map::MapDrawParams::kTestEach;
    params.mergeRefinements = data[0] & 1;
    map::testing::GroupFinder finder(block, params, ctx);
    params.trafficProvider = &sides;

    for (int f = 0; f < 3; ++f) {
        frame.used = 0;
        deferred.resizeNoInit(0);
        for (const std::int32_t pass : {2, 1}) {
            frame.pass = pass;
            drawPass(finder, ctx, reader, params, cache, deferred);
        }
        // The deferred rows are rows of the cache.
        for (std::uint32_t i = 0; i < deferred.size(); ++i)
            if (deferred[i] >= cache.rowCount()) __builtin_trap();
    }
    return 0;
}
