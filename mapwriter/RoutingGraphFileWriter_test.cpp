// The routing graph image as laid out byte by byte: the header fields and
// offsets, the equivalence list, the counted sections, the applicability
// bits, the profile list tag, the node index and the node records; and the
// replaced counts and offsets of broken images.
#include "mapwriter/RoutingGraphFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mapwriter/MapHeaderWriter.h"

namespace map::writer {
namespace {

std::uint32_t wordIn(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
           std::uint32_t{b.at(at + 3)} << 24;
}

std::uint64_t offsetIn(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint64_t{wordIn(b, at)} | std::uint64_t{wordIn(b, at + 4)} << 32;
}

RoutingGraphFileDescription smallImage() {
    RoutingGraphFileDescription d;
    d.slots.resize(2);
    RoutingGraphNodeRecord n;
    n.costClass = 1;
    n.turnTable = 3;
    n.edges = {{0x11, 0x22}, {0x33, 0x44}};
    n.costs = {1, 2, 3, 4};
    d.slots[0] = {n, {}};
    d.slots[1] = {n};
    d.sharedElementCounts[1] = 9;
    d.identities[2] = {0x0102, 3, 4, -2};
    d.equivalences = {{routingGraphElementId(1, 5), 8}};
    d.turnTables.tables = {{1, 1, {0}, {}}};
    d.conditionGroups = {{{6, 0, 0x55, 0, 0x81, 7}}};
    d.ruleLists = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    d.profileKeys = {0xA, 0xB, 0xC};
    d.costClasses = {{{0b101}}, {{0b010}, {0b111}}};
    d.profiles = {RoutingProfileRecord{}, RoutingProfileRecord{}};
    d.profileList = true;
    return d;
}

TEST(RoutingGraphFileWriter, LaysOutHeaderAndSections) {
    const WrittenRoutingGraphFile w = writeRoutingGraphFile(smallImage());
    const std::vector<std::uint8_t>& b = w.bytes;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "YRTG");
    EXPECT_EQ(wordIn(b, 4), 3u);
    EXPECT_EQ(wordIn(b, 8), 4168u);
    EXPECT_EQ(wordIn(b, 12), 0u);  // left open, written 0
    for (std::size_t s = 0; s < 7; ++s) EXPECT_EQ(offsetIn(b, 16 + 8 * s), w.sections[s]) << s;
    // Node index starts: slot 1 after slot 0's two nodes, then 3 for all.
    EXPECT_EQ(wordIn(b, 72), 0u);
    EXPECT_EQ(wordIn(b, 76), 2u);
    EXPECT_EQ(wordIn(b, 80), 3u);
    EXPECT_EQ(wordIn(b, 72 + 4 * 255), 3u);
    EXPECT_EQ(wordIn(b, 1096 + 4), 9u);
    EXPECT_EQ(b[2120 + 16], 0x02);
    EXPECT_EQ(b[2120 + 17], 0x01);
    EXPECT_EQ(b[2120 + 18], 3);
    EXPECT_EQ(b[2120 + 19], 4);
    EXPECT_EQ(wordIn(b, 2120 + 20), 0xFFFFFFFEu);
    // The equivalence list, slot 1 in bits 26-30.
    EXPECT_EQ(wordIn(b, 4168), 1u);
    EXPECT_EQ(wordIn(b, 4172), 1u << 26 | 5);
    EXPECT_EQ(wordIn(b, 4176), 8u);
    EXPECT_EQ(w.section(RoutingGraphSection::TurnTables), 4180u);
    EXPECT_EQ(std::string(b.begin() + 4180, b.begin() + 4184), "YRCR");

    // Conditions: counts, a count byte, 24 bytes of item.
    std::size_t at = w.section(RoutingGraphSection::Conditions);
    EXPECT_EQ(wordIn(b, at), 1u);
    EXPECT_EQ(wordIn(b, at + 4), 1u);
    EXPECT_EQ(b[at + 8], 1);
    EXPECT_EQ(wordIn(b, at + 9), 6u);
    EXPECT_EQ(wordIn(b, at + 9 + 8), 0x55u);
    EXPECT_EQ(b[at + 9 + 16], 0x81);
    EXPECT_EQ(wordIn(b, at + 9 + 20), 7u);
    EXPECT_EQ(w.section(RoutingGraphSection::Rules), at + 9 + 24);

    at = w.section(RoutingGraphSection::Rules);
    EXPECT_EQ(wordIn(b, at), 1u);
    EXPECT_EQ(wordIn(b, at + 4), 1u);
    EXPECT_EQ(b[at + 8], 1);
    EXPECT_EQ(b[at + 9], 1);
    EXPECT_EQ(b[at + 20], 12);
    EXPECT_EQ(w.section(RoutingGraphSection::CostClasses), at + 21);

    // Cost classes: 2 classes, 3 keys, 3 columns; the keys; counts 1 and 2;
    // then 9 bits: 101 | 010 | 111, low bit first.
    at = w.section(RoutingGraphSection::CostClasses);
    EXPECT_EQ(wordIn(b, at), 2u);
    EXPECT_EQ(wordIn(b, at + 4), 3u);
    EXPECT_EQ(wordIn(b, at + 8), 3u);
    EXPECT_EQ(wordIn(b, at + 12), 0xAu);
    EXPECT_EQ(b[at + 24], 1);
    EXPECT_EQ(b[at + 25], 2);
    EXPECT_EQ(b[at + 26], 0b11010101);
    EXPECT_EQ(b[at + 27], 0b1);
    EXPECT_EQ(w.section(RoutingGraphSection::Profiles), at + 28);

    // An untagged default profile is 4 words and 4 empty counts (20 bytes),
    // then the list tag and its count.
    at = w.section(RoutingGraphSection::Profiles);
    EXPECT_EQ(std::string(b.begin() + at + 20, b.begin() + at + 24), "TGRC");
    EXPECT_EQ(wordIn(b, at + 24), 2u);
    EXPECT_EQ(w.section(RoutingGraphSection::NodeIndex), at + 28 + 2 * 20);

    // Three index entries, then the records: head, edges, costs.
    at = w.section(RoutingGraphSection::NodeIndex);
    const std::size_t data = w.section(RoutingGraphSection::NodeData);
    EXPECT_EQ(data, at + 12);
    const std::uint32_t record = 4 + 2 * 8 + 4 * 4;
    EXPECT_EQ(wordIn(b, at), 0u);
    EXPECT_EQ(wordIn(b, at + 4), record);
    EXPECT_EQ(wordIn(b, at + 8), record + 4);
    EXPECT_EQ(wordIn(b, data), 2u | 1u << 5 | 3u << 17);
    EXPECT_EQ(wordIn(b, data + 4), 0x11u);
    EXPECT_EQ(wordIn(b, data + 16), 0x44u);
    EXPECT_EQ(wordIn(b, data + 20 + 12), 4u);
    EXPECT_EQ(wordIn(b, data + record), 0u);  // the empty node: its head only
    EXPECT_EQ(b.size(), data + 2 * record + 4);
}

TEST(RoutingGraphFileWriter, BrokenImagesCarryWhatTheyAreGiven) {
    RoutingGraphFileDescription d = smallImage();
    d.magic = "XXXX";
    d.version = 2;
    d.headerSize = 100;
    d.equivalenceCount = 77;
    d.conditionItemCount = 0;
    d.ruleListCount = 9;
    d.columnTotal = 1;
    d.profileListCount = 0;
    d.sectionOffsets[4] = 0x123456789ull;
    d.nodeIndexStarts[1] = 0xFFFFFFFF;
    d.slots[0][0].storedEdgeCount = 31;
    d.cutTo = 4400;
    const WrittenRoutingGraphFile w = writeRoutingGraphFile(d);
    const std::vector<std::uint8_t>& b = w.bytes;
    ASSERT_EQ(b.size(), 4400u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "XXXX");
    EXPECT_EQ(wordIn(b, 4), 2u);
    EXPECT_EQ(wordIn(b, 8), 100u);
    EXPECT_EQ(wordIn(b, 4168), 77u);
    EXPECT_EQ(offsetIn(b, 48), 0x123456789ull);
    EXPECT_EQ(wordIn(b, 76), 0xFFFFFFFFu);
    EXPECT_EQ(wordIn(b, 80), 3u);
    const std::size_t conditions = w.section(RoutingGraphSection::Conditions);
    EXPECT_EQ(wordIn(b, conditions + 4), 0u);
    EXPECT_EQ(wordIn(b, w.section(RoutingGraphSection::Rules)), 9u);
    EXPECT_EQ(wordIn(b, w.section(RoutingGraphSection::CostClasses) + 8), 1u);
    EXPECT_EQ(wordIn(b, w.section(RoutingGraphSection::Profiles) + 24), 0u);
}

// The map file that carries the image says where it lies: header bytes
// 120 to 127, low word first.
TEST(RoutingGraphFileWriter, TheMapHeaderCarriesTheImageOffset) {
    MapHeader h;
    h.version = 76;
    h.routingGraphOffset = 0x1122334455667788ull;
    const std::vector<std::uint8_t> b = writeMapHeader(h);
    ASSERT_EQ(b.size(), kMapHeaderBytes);
    EXPECT_EQ(offsetIn(b, 120), 0x1122334455667788ull);
    EXPECT_EQ(wordIn(b, 116), 0u);
    EXPECT_EQ(wordIn(b, 128), 0u);
}

TEST(RoutingGraphFileWriter, ElementIdsOfBothForms) {
    EXPECT_EQ(routingGraphElementId(0, 1), 1u);
    EXPECT_EQ(routingGraphElementId(31, 0x3FFFFFF), 0x7FFFFFFFu);
    EXPECT_EQ(routingGraphElementId(32, 7), 0x80000007u);
    EXPECT_EQ(routingGraphElementId(159, 0xFFFFFF), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace map::writer
