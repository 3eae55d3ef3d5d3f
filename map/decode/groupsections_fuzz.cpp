// Group sections come from map files: any bytes must read or end in the data
// error, never write past the point or index buffers, loop without end or
// allocate without bound, and leave the walk balanced for the next frame.
//
// Input: one byte, then TINS data whose tree holds kind-8 nodes (the root, or
// below a kind-3 root, whose levels give their coding grid).  The code set is
// the data's own.
//   byte 0  bit 0 refinements merged, bits 2-7 the text reference width the
//           map holding the data gives it (the name index width W - 1)
//
// Each group is read as the frames read it (a search, the line pass twice,
// the area pass, the label pass), then objects of its first cells are
// located and their points extracted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/GroupSections.h"
#include "map/testing/GroupSectionFixture.h"

namespace {

constexpr std::size_t kHeader = 1;

template <map::GroupConsumerKind K>
void readGroups(map::testing::GroupFinder& finder, map::MapDecodeContext& ctx,
                map::GroupSectionReader& reader, map::MapDrawParams& params) {
    finder.find([&](map::TinsInnerNode& group) {
        map::PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
        ctx.mergeRefinements = params.mergeRefinements;
        map::testing::RecordingConsumer<K> consumer;
        map::GroupReader::readChildren(ctx, group, params, reader.codes(), reader.placeholder(), consumer);
    });
}

template <class F>
void guarded(F&& step) {
    try {
        step();
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, size - kHeader),
                             os::String(u"fuzz.y3d"), 0, nullptr);
    // Asked for, so that the block keeps tables 1 to 6 (the trailer codes).
    map::TinsHeaderBlock header;
    bool loaded = false;
    guarded([&] { loaded = block.readHeader(&header, nullptr) && block.loadTables(false); });
    if (!loaded) return 0;
    block.setTextSource(nullptr, data[0] >> 2);
    const map::GroupCodeSet codes = map::groupCodesOf(block, 0);

    map::MapDecodeContext ctx;
    map::GroupSectionReader reader(ctx, codes, block.points(),
                                   static_cast<std::uint32_t>(block.pointCapacity()) * 3, nullptr, nullptr);
    map::MapDrawParams params;
    params.data = &block;
    params.visibilityMode = map::MapDrawParams::kTestEach;
    params.mergeRefinements = data[0] & 1;
    params.heightUnit = 3;
    map::testing::GroupFinder finder(block, params, ctx);

    using K = map::GroupConsumerKind;
    readGroups<K::Search>(finder, ctx, reader, params);
    map::testing::GroupRenderContext frame;
    params.ctx = &frame;
    frame.drawState = true;
    frame.flags = 0x20;
    frame.pass = 1;
    readGroups<K::Draw>(finder, ctx, reader, params);
    readGroups<K::Draw>(finder, ctx, reader, params);
    frame.pass = 2;
    readGroups<K::Draw>(finder, ctx, reader, params);
    frame.labels = true;
    readGroups<K::Label>(finder, ctx, reader, params);
    params.ctx = nullptr;

    // The cells of the first groups, read one object at a time with the
    // grid of their level.
    struct Cells {
        std::vector<std::uint32_t> offsets;
        std::uint16_t style = 0;
        std::uint8_t shift = 0, levelIndex = 0, levelShift = 0;
        std::int32_t baseX = 0, baseY = 0;
    };
    std::vector<Cells> groups;
    finder.find([&](map::TinsInnerNode& group) {
        if (groups.size() == 3) return;
        Cells cells{{}, group.style, ctx.shift, params.levelIndex, params.shift, ctx.baseX, ctx.baseY};
        for (std::uint32_t i = 0; i < group.referenceCount && i < 3; ++i)
            cells.offsets.push_back(group.positions[i]);
        groups.push_back(std::move(cells));
    });
    for (const Cells& cells : groups)
        for (const std::uint32_t cell : cells.offsets)
            for (std::uint32_t index = 0; index < 6; ++index) {
                ctx.shift = cells.shift;
                ctx.baseX = cells.baseX;
                ctx.baseY = cells.baseY;
                params.levelIndex = cells.levelIndex;
                params.shift = cells.levelShift;
                const std::uint32_t address = map::objectAddress(cell, index);
                map::ObjectLocator locator;
                guarded([&] { reader.locateObject(address, params, locator, cells.style); });
                os::Vector<std::uint16_t> lengths;
                os::Point out[64];
                guarded([&] { reader.extractObjectPoints(address, params, out, 64, lengths, cells.style); });
            }
    return 0;
}
