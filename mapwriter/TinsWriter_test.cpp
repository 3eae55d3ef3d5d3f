#include "mapwriter/TinsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace map::writer {
namespace {

std::uint32_t tinsU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

TEST(TinsWriterTest, VersionZeroIsTheFirstPartAlone) {
    const std::vector<std::uint8_t> b = writeTinsVersion0(23);
    ASSERT_EQ(b.size(), 23u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4),
              (std::vector<std::uint8_t>{'T', 'I', 'N', 'S'}));
    EXPECT_EQ(tinsU32(b, 4), 0u);
    EXPECT_EQ(tinsU32(b, 19), 23u);
}

// The level count follows the box (four or six words) and its flags; one
// descriptor word per stored word, -1 for a word without a coder.
TEST(TinsWriterTest, DescriptorsFollowTheLevelCountInStoredOrder) {
    for (bool heights : {true, false}) {
        TinsContent s;
        s.version = 8;
        s.heights = heights;
        TinsLevelContent level;
        level.coders.emplace(47, FieldCoderTables::coded(CoderKind::Int8, {0}, {{1}}));
        level.coders.emplace(61, FieldCoderTables::coded(CoderKind::Int8, {0}, {{1}}));
        s.levels = {level};
        const TinsFile f = writeTins(s);
        EXPECT_EQ(f.levelCountAt, 23u + 4 + 3 + (heights ? 24 : 16) + 1 + 4);
        EXPECT_EQ(f.bytes.at(f.levelCountAt), 1);
        // 45 first, 47 second; 52 and 55 are not stored; 61 last of 30.
        EXPECT_EQ(tinsU32(f.bytes, f.levelCountAt + 1), 0xFFFFFFFFu);
        EXPECT_EQ(tinsU32(f.bytes, f.levelCountAt + 5), 47u);
        EXPECT_EQ(tinsU32(f.bytes, f.levelCountAt + 1 + 29 * 4), 61u);
    }
}

TEST(TinsWriterTest, NodesFollowTheirParentsInPreOrder) {
    TinsNodeContent leaf;
    leaf.kind = 160;
    leaf.payload = {1, 2, 3};
    TinsNodeContent mid;
    mid.kind = 1;
    mid.shrinks = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};
    mid.children = {leaf, leaf};
    TinsNodeContent root = mid;
    root.children = {mid, leaf};
    TinsContent s;
    s.treeA = root;
    s.levels = {tinsTreeLevel(s)};
    const TinsFile f = writeTins(s);
    ASSERT_EQ(f.nodeAt.size(), 5u);
    EXPECT_EQ(f.nodeAt[0], f.rootA);
    EXPECT_EQ(tinsU32(f.bytes, 19), f.rootA);
    for (std::size_t i = 1; i < f.nodeAt.size(); ++i) EXPECT_GT(f.nodeAt[i], f.nodeAt[i - 1]);
    // The two leaves of the middle node are written alike, one after the
    // other: a kind and three payload bytes take four bytes.
    EXPECT_EQ(f.nodeAt[3] - f.nodeAt[2], 4u);
    EXPECT_TRUE(std::equal(f.bytes.begin() + f.nodeAt[2], f.bytes.begin() + f.nodeAt[3],
                           f.bytes.begin() + f.nodeAt[3]));
}

TEST(TinsWriterTest, WhatTheLayoutCannotHoldIsRefused) {
    TinsContent noCoder;
    TinsNodeContent node;
    node.kind = 8;
    node.references = {1};
    noCoder.treeA = node;
    noCoder.version = 4;
    noCoder.levels = {tinsTreeLevel(noCoder)};
    // Version 4 has no word 57 for the reference count.
    EXPECT_THROW(writeTins(noCoder), std::invalid_argument);
    TinsContent address;
    address.address[0] = {{0, 1}};
    EXPECT_THROW(writeTins(address), std::invalid_argument);
    EXPECT_THROW(FieldCoderTables::coded(CoderKind::Pair, {0}, {{1, 2}}), std::invalid_argument);
    EXPECT_THROW(FieldCoderTables::dictionary(CoderKind::Pair, {{1, 2}}), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer
