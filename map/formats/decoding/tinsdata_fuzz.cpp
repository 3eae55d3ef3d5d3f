// TINS data comes from map files and the skin: any bytes must give a header,
// tables, nodes, texts and models, or refusal, or the data error, never a
// read outside the data, an endless walk or a huge allocation.
//
// Input: a header of kHeader bytes, then the TINS data.
//   byte 0  bit 0 the second tree, bit 1 skip references, bits 2-3 the
//           level, bits 4-7 the box shift
//   byte 1  the text reference width (mod 34)
//   bytes 2-5 where the text lists lie (u32; 0: no lists), all four at one
//           position, since the header has no place for them
//
// Each input reads the header with a table 0, loads the tables, walks both
// paths of the tree for three frames with prunes, asks for address records,
// texts and lines, reads the model records, then releases the block's memory
// and walks once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::size_t kHeader = 6;
// Bounds each walk, so that a valid tree of many nodes does not make one
// input slow.
constexpr std::uint32_t kNodes = 3000;
constexpr std::uint32_t kDepth = 12;

class Names : public map::MapNameSource {
public:
    bool readNames(std::int32_t, os::LocalizedNames& out) override { return out.add(1033, os::String(u"n")); }
    void readName(std::int32_t reference, os::String& out, std::uint16_t*) override {
        out = reference % 3 ? os::String(u"Name") : os::String(u"   ");
    }
};

struct Walk {
    map::TinsDataBlock& block;
    std::uint32_t level, shift;
    bool skip, second;
    std::uint32_t nodes = 0;

    void enter(std::uint32_t index, std::uint32_t depth) {
        if (nodes++ >= kNodes) return;
        bool created = false;
        map::TinsNode* node = block.enterChild(index, level, shift, skip, second, created);
        if (node->isInner() && depth < kDepth) {
            const std::uint32_t count = node->kind == 9 ? 2 : node->childCount;
            for (std::uint32_t i = 0; i < count && nodes < kNodes; ++i) {
                // Every other frame leaves some children out, so prunes
                // have something to take.
                if ((i + block.frame()) % 3 == 0) continue;
                enter(i, depth + 1);
            }
            block.currentChildBox();
            block.parentChildBox();
        }
        block.leave(node->isInner());
    }
};

void walk(map::TinsDataBlock& block, std::uint8_t settings) {
    for (int frame = 0; frame < 3; ++frame) {
        block.beginWalk(frame == 1, true);
        Walk w{block, (settings >> 2) & 3u, static_cast<std::uint32_t>(settings >> 4), (settings & 2) != 0,
               (settings & 1) != 0};
        w.enter(0, 0);
        block.pruneUntouched();
        if (frame == 2) block.dropChildren();
    }
}

void addresses(map::TinsDataBlock& block) {
    os::String text;
    std::vector<os::LocalizedNames> entries;
    for (std::uint32_t level = 0; level <= 9; ++level)
        for (std::int32_t number : {-1, 0, 1, 2, 7}) {
            block.addressRecord(level, number);
            block.addressText(level, number, text, nullptr);
            block.collectTextRecords(level, number, entries);
        }
    block.addressLine(1, text);
    block.addressLine(3, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t settings = data[0];
    Names names;
    map::PrefixCodeTable table0;
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, size - kHeader),
                             os::String(u"fuzz.y3d"), 208, nullptr);
    block.setTextSource(&names, data[1] % 34);
    const std::uint32_t lists =
        data[2] | data[3] << 8 | data[4] << 16 | static_cast<std::uint32_t>(data[5]) << 24;
    block.setTextListPositions({lists, lists, lists, lists});
    map::TinsHeaderBlock header;
    try {
        if (!block.readHeader(&header, &table0)) return 0;
        if (!block.loadTables(true) || !block.loadTables(false)) return 0;
    } catch (const os::IOException&) {
        return 0;
    }
    if (block.version() == 0) return 0;
    using Step = void (*)(map::TinsDataBlock&, std::uint8_t);
    const Step steps[] = {walk, [](map::TinsDataBlock& b, std::uint8_t) { addresses(b); },
                          [](map::TinsDataBlock& b, std::uint8_t) {
                              std::vector<map::ModelRecord> records;
                              b.readModelRecords(records);
                          }};
    for (Step step : steps) {
        try {
            step(block, settings);
        } catch (const os::IOException&) {
        } catch (const map::MapFormatException&) {
        }
    }
    try {
        block.releaseMemory(0xFFFFFFFFu);
        walk(block, settings);
    } catch (const os::IOException&) {
    }
    return 0;
}
