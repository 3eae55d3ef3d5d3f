// Group sections come from map files: any bytes must read or end in the data
// error, never write past the point or index buffers, loop without end or
// allocate without bound, and leave the walk balanced for the next frame.
//
// Input: a header of kHeader bytes, the group code set's table block, then
// TINS data whose root should be a kind-8 node.
//   byte 0  bit 0 heights, bit 1 refinements merged, bit 2 multiple names,
//           bit 3 style index flag
//   byte 1  the name-index width W
//   byte 2  the coordinate shift
//   byte 3  the trailer value width
//   bytes 4-5 the table block's length (u16)
//
// The group is read as the frames read it (a search, the line pass twice,
// the area pass, the label pass), then objects of its first cells are
// located and their points extracted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/GroupSections.h"
#include "map/testing/GroupSectionFixture.h"

namespace {

constexpr std::size_t kHeader = 6;

void guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const os::IOException&) {
    }
}

template <map::GroupConsumerKind K>
void readGroup(map::TinsDataBlock& block, map::MapDecodeContext& ctx, map::GroupSectionReader& reader,
               map::MapDrawParams& params) {
    guarded([&] {
        block.beginWalk(false, true);
        bool created;
        map::TinsNode* root = block.enterChild(0, 0, 0, false, false, created);
        if (root->kind != 8) return;
        map::PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
        ctx.mergeRefinements = params.mergeRefinements;
        map::testing::RecordingConsumer<K> consumer;
        map::GroupReader::readChildren(ctx, *static_cast<map::TinsInnerNode*>(root), params, reader.codes(),
                                       reader.placeholder(), consumer);
    });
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
    guarded([&] { loaded = block.readHeader(nullptr, nullptr) && block.loadTables(false); });
    if (!loaded) return 0;

    map::MapDecodeContext ctx;
    ctx.shift = format.shift;
    map::GroupSectionReader reader(ctx, loader.codes, block.points(),
                                   static_cast<std::uint32_t>(block.pointCapacity()) * 3, nullptr, nullptr);
    map::MapDrawParams params;
    params.data = &block;
    params.visibilityMode = map::MapDrawParams::kTestEach;
    params.mergeRefinements = data[0] & 2;
    params.heightUnit = 3;

    using K = map::GroupConsumerKind;
    readGroup<K::Search>(block, ctx, reader, params);
    map::testing::GroupRenderContext frame;
    params.ctx = &frame;
    frame.drawState = true;
    frame.flags = 0x20;
    frame.pass = 1;
    readGroup<K::Draw>(block, ctx, reader, params);
    readGroup<K::Draw>(block, ctx, reader, params);
    frame.pass = 2;
    readGroup<K::Draw>(block, ctx, reader, params);
    frame.labels = true;
    readGroup<K::Label>(block, ctx, reader, params);
    params.ctx = nullptr;

    // The cells the root names, read one object at a time.
    std::vector<std::uint32_t> cells;
    std::uint16_t style = 0;
    guarded([&] {
        block.beginWalk(false, true);
        bool created;
        map::TinsNode* root = block.enterChild(0, 0, 0, false, false, created);
        if (root->kind != 8) return;
        const auto* group = static_cast<const map::TinsInnerNode*>(root);
        style = group->style;
        for (std::uint32_t i = 0; i < group->referenceCount && i < 3; ++i)
            cells.push_back(group->positions[i]);
    });
    for (const std::uint32_t cell : cells)
        for (std::uint32_t index = 0; index < 6; ++index) {
            const std::uint32_t address = map::objectAddress(cell, index);
            map::ObjectLocator locator;
            guarded([&] { reader.locateObject(address, params, locator, style); });
            os::Vector<std::uint16_t> lengths;
            os::Point out[64];
            guarded([&] { reader.extractObjectPoints(address, params, out, 64, lengths, style); });
        }
    return 0;
}
