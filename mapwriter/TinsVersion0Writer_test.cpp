#include "mapwriter/TinsVersion0Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

std::uint32_t v0U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// A choice list over a styled mesh without index data and a level list:
// every field where the reader looks for it, positions absolute.
TEST(TinsVersion0WriterTest, NodesAreByteAlignedRecordsAtAbsolutePositions) {
    Version0Node mesh;
    mesh.kind = 160;
    mesh.styleIndex = 9;
    mesh.mesh.type = 0x0102;
    mesh.mesh.objectClass = 3;
    mesh.mesh.flags = 0x2 | 0x8;
    mesh.mesh.vertices = {{1, -2, 3}};
    mesh.mesh.normals = {{0x10000, 0, -1}};
    Version0Node levels;
    levels.kind = 3;
    levels.children = {Version0Node{}};
    levels.children[0].kind = 0;
    levels.levelWords = {4, 5, 6};
    levels.thresholds = {77};
    Version0Node root;
    root.kind = 2;
    root.value = 0xBEEF;
    root.boxes = {{1, 2, 3, 4, 5, 6}};
    root.children = {mesh, levels};

    const Version0File f = writeVersion0Drawing(root);
    const std::vector<std::uint8_t>& b = f.bytes;
    ASSERT_EQ(f.nodeAt.size(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4),
              (std::vector<std::uint8_t>{'T', 'I', 'N', 'S'}));
    EXPECT_EQ(v0U32(b, 4), 0u);
    EXPECT_EQ(v0U32(b, 19), 23u);
    EXPECT_EQ(f.nodeAt[0], 23u);

    // Kind, count, two boxes (the second around everything), two positions,
    // the choice.
    EXPECT_EQ(b[23], 2);
    EXPECT_EQ(b[24], 2);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(v0U32(b, 25 + 4 * c), c + 1);
    EXPECT_EQ(static_cast<std::int32_t>(v0U32(b, 25 + 24)), INT32_MIN / 2);
    EXPECT_EQ(f.childPositionsAt[0], 25u + 48);
    EXPECT_EQ(v0U32(b, 73), f.nodeAt[1]);
    EXPECT_EQ(v0U32(b, 77), f.nodeAt[2]);
    EXPECT_EQ(b[81] | b[82] << 8, 0xBEEF);

    // The style node, then the mesh: no index data, one normal.
    const std::size_t m = f.nodeAt[1];
    EXPECT_EQ(m, 83u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + m, b.begin() + m + 10),
              (std::vector<std::uint8_t>{5, 9, 160, 0x02, 0x01, 3, 0x0A, 0, 1, 0}));
    EXPECT_EQ(static_cast<std::int32_t>(v0U32(b, m + 14)), -2);
    EXPECT_EQ(v0U32(b, m + 22), 0x10000u);
    EXPECT_EQ(static_cast<std::int32_t>(v0U32(b, m + 30)), -1);

    // The level list: its three words and one threshold after its position.
    const std::size_t l = f.nodeAt[2];
    EXPECT_EQ(l, m + 34);
    EXPECT_EQ(v0U32(b, l + 2 + 24), f.nodeAt[3]);
    EXPECT_EQ(v0U32(b, l + 30), 4u);
    EXPECT_EQ(v0U32(b, l + 42), 77u);
    EXPECT_EQ(f.nodeAt[3], l + 46);
    EXPECT_EQ(b.size(), l + 47);
}

}  // namespace
}  // namespace map::writer
