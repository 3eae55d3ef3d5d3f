// The draw pass decodes map bytes straight into the rows of the object cache
// and the frame's road point pool: any group section must draw or end in the
// data error, never write past a row, a run or the point buffer, and leave
// the cache whole for the next frame, which draws from its rows.
//
// Input: as the group sections' target takes it (a header of kHeader bytes,
// the group code set's table block, then TINS data whose root should be a
// kind-8 node):
//   byte 0  bit 0 heights, bit 1 refinements merged, bit 2 multiple names,
//           bit 3 style index flag, bit 4 the draw state fills raised areas
//   byte 1  the name-index width W
//   byte 2  the coordinate shift
//   byte 3  the trailer value width
//   bytes 4-5 the table block's length (u16)
//
// Three frames, each an area pass and a line pass, with side lines beside the
// roads; the second and third draw from the rows of the first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/DrawConsumer.h"
#include "map/decode/GroupSections.h"
#include "map/testing/GroupSectionFixture.h"

namespace {

constexpr std::size_t kHeader = 6;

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

class EverySide : public map::RoadSideSource {
public:
    std::int32_t sideValue(std::uint32_t key) override { return static_cast<std::int32_t>(key % 6); }
};

void drawPass(map::TinsDataBlock& block, map::MapDecodeContext& ctx, map::GroupSectionReader& reader,
              map::MapDrawParams& params, map::DecodedObjectCache& cache,
              os::Vector<std::uint32_t>& deferred) {
    try {
        block.beginWalk(false, true);
        bool created;
        map::TinsNode* root = block.enterChild(0, 0, 0, false, false, created);
        if (root->kind != 8) return;
        map::PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
        ctx.mergeRefinements = params.mergeRefinements;
        map::DrawConsumer consumer(params, map::MapLineTraits{7, false}, &cache, &deferred);
        map::GroupReader::readChildren(ctx, *static_cast<map::TinsInnerNode*>(root), params, reader.codes(),
                                       reader.placeholder(), consumer);
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    map::writer::GroupSectionFormat format;
    format.heights = data[0] & 1;
    format.multipleNames = data[0] & 4;
    format.styleIndexFlag = data[0] & 8;
    format.nameWidth = data[1];
    format.shift = data[2];
    format.trailerValueWidth = data[3];
    const std::size_t tableBytes = std::min<std::size_t>(data[4] | (data[5] << 8), size - kHeader);
    map::testing::GroupCodeLoader loader;
    try {
        loader.load({data + kHeader, data + kHeader + tableBytes}, format);
    } catch (const os::IOException&) {
        return 0;
    }
    const std::vector<std::uint8_t> tins(data + kHeader + tableBytes, data + size);
    map::TinsDataBlock block(new map::testing::BorrowedSource(tins.data(), tins.size()),
                             os::String(u"fuzz.y3d"), 0, nullptr);
    bool loaded = false;
    try {
        loaded = block.readHeader(nullptr, nullptr) && block.loadTables(false);
    } catch (const os::IOException&) {
    }
    if (!loaded) return 0;

    map::MapDecodeContext ctx;
    ctx.shift = format.shift;
    map::DecodedObjectCache cache;
    if (!cache.init()) return 0;
    os::Vector<std::uint32_t> deferred;
    map::GroupSectionReader reader(ctx, loader.codes, block.points(),
                                   static_cast<std::uint32_t>(block.pointCapacity()) * 3, &cache, &deferred);
    PoolFrame frame;
    frame.drawState = true;
    frame.flags = (data[0] & 16) ? 0x22 : 0x20;
    EverySide sides;
    map::MapDrawParams params;
    params.data = &block;
    params.ctx = &frame;
    params.visibilityMode = map::MapDrawParams::kTestEach;
    params.mergeRefinements = data[0] & 2;
    params.roadSideSource = &sides;

    for (int f = 0; f < 3; ++f) {
        frame.used = 0;
        deferred.resizeNoInit(0);
        for (const std::int32_t pass : {2, 1}) {
            frame.pass = pass;
            drawPass(block, ctx, reader, params, cache, deferred);
        }
        // The deferred rows are rows of the cache.
        for (std::uint32_t i = 0; i < deferred.size(); ++i)
            if (deferred[i] >= cache.rowCount()) __builtin_trap();
    }
    return 0;
}
