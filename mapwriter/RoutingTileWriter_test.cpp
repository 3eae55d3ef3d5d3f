#include "mapwriter/RoutingTileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::uint32_t>(b[4 * i]) | static_cast<std::uint32_t>(b[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(b[4 * i + 2]) << 16 | static_cast<std::uint32_t>(b[4 * i + 3]) << 24;
}

// Node records are sized by the width of the ids they hold, which depends on
// where the records end: the ids written must be the offsets they name.
TEST(RoutingTileWriter, HeaderWordsAndSettledNodeIds) {
    for (const std::uint32_t version : {3u, 4u}) {
        SCOPED_TRACE(version);
        RoutingTileDescription d;
        d.version = version;
        d.firstInnerNode = 1;
        d.keyWidth = 3;
        d.lengthWidth = 2;
        d.costWidth = 1;
        // Enough nodes that the id width crosses a power of two on the way.
        for (std::uint32_t i = 0; i < 12; ++i) d.nodes.push_back({i, 0, {{(i + 1) % 12, 1, 1, 0, 0, 0}}});
        const WrittenRoutingTile w = writeRoutingTile(d);
        EXPECT_EQ(wordAt(w.bytes, 0), 0x52545259u);
        EXPECT_EQ(wordAt(w.bytes, 1), version);
        EXPECT_EQ(wordAt(w.bytes, 5), w.nodeAreaEnd);
        EXPECT_EQ(wordAt(w.bytes, 6), w.nodeIds[1]);
        EXPECT_EQ(wordAt(w.bytes, 7), w.lastEdgeId);
        const int idWidth = bitWidth(w.nodeAreaEnd);
        // key + (0 bit, target, length, cost, class index of one class) + end bit
        const std::uint32_t record = 3 + 1 + static_cast<std::uint32_t>(idWidth) + 2 + 1 + 1 + 1;
        EXPECT_EQ(w.nodeAreaEnd, 12 * record);
        for (std::uint32_t i = 0; i < 12; ++i) {
            EXPECT_EQ(w.nodeIds[i], i * record);
            EXPECT_EQ(w.edgeIds[i], std::vector<std::uint32_t>{i * record + 4});
        }
    }
}

}  // namespace
}  // namespace map::writer
