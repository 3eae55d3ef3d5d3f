// The node type summary over hand-written bits: positive and negative type
// lists, empty lists, record placement, damage; and the node filter it gives
// a query.
#include "search/nameindex/NodeTypeSummaryReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/testing/BorrowedSource.h"
#include "search/nameindex/HandSection_test.h"
#include "search/nameindex/NameSearchIndex.h"

namespace search {
namespace {

using testing::HandBits;
using testing::SummaryList;

// Accepts by group alone, and nothing when groups is empty. It also fails the test if a caller
// passes a class or extra value other than the 0xFFFF and 0 that the summary reader uses for what
// it doesn't know.
struct GroupFilter : NameEntryFilter {
    std::vector<std::uint32_t> groups;
    int accept(std::uint32_t group, std::uint32_t, std::uint16_t cls, std::uint16_t extra) override {
        EXPECT_EQ(cls, 0xFFFF);
        EXPECT_EQ(extra, 0);
        for (const std::uint32_t g : groups) {
            if (g == group) return 1;
        }
        return 0;
    }
};

TEST(NodeTypeSummaryReader, ListsDecideWhichNodesHoldWantedTypes) {
    const std::vector<std::uint32_t> types = {(1u << 24) + 10, (2u << 24) + 20, (3u << 24) + 30};
    // Filler in front, so that the lists don't start at byte 0 and the reader has to work out
    // their start from the length word.
    std::vector<std::uint8_t> file(5, 0xAA);
    const std::uint32_t q = testing::appendHandSummary(
        file, {{false, {0}}, {false, {1, 2}}, {false, {}}, {true, {0}}, {true, {0, 1, 2}}}, 2, 2);
    map::testing::BorrowedSource source(file.data(), file.size());
    NodeTypeSummaryReader reader;
    reader.open(source, q);
    EXPECT_EQ(reader.offsetWidth(), 22u);
    EXPECT_EQ(reader.typeIndexWidth(), 2u);

    struct Case {
        std::vector<std::uint32_t> groups;
        bool useFilter;
        std::vector<bool> wanted;
    };
    // One expected answer per node. For group 2, node 1 passes because it lists index 1, and node
    // 3 because its negative list excludes only index 0. Node 4 excludes all three types and so
    // never passes.
    const Case cases[] = {
        {{2}, true, {false, true, false, true, false}},
        {{1}, true, {true, false, false, false, false}},
        {{}, true, {false, false, false, false, false}},
        // No filter: any listed type passes; an empty list never does.
        {{}, false, {true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        GroupFilter filter;
        filter.groups = c.groups;
        for (std::uint32_t n = 0; n < c.wanted.size(); ++n) {
            EXPECT_EQ(reader.nodeHasWanted(n, types, c.useFilter ? &filter : nullptr), c.wanted[n])
                << "node " << n << " groups " << c.groups.size();
        }
    }
    // A section without types: nothing passes.
    EXPECT_FALSE(reader.nodeHasWanted(2, {}, nullptr));
    // Node 0 lists index 0, which an empty table doesn't have. Node 2 above has an empty list, so
    // no index is looked up and it answers false instead.
    EXPECT_THROW(reader.nodeHasWanted(0, {}, nullptr), os::Exception);
    // A record takes at least 1 + 22 + 2 = 25 bits here, so node 40 would start 1000 bits or more
    // after the first, well past the end.
    EXPECT_THROW(reader.nodeHasWanted(40, types, nullptr), os::Exception);
}

TEST(NodeTypeSummaryReader, DamagedSummariesThrow) {
    std::vector<std::uint8_t> file(8, 0);
    // Length beyond the start of the file.
    file.insert(file.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    map::testing::BorrowedSource source(file.data(), file.size());
    NodeTypeSummaryReader reader;
    // The length word reads 0xFFFF, or 65535, but only 8 bytes lie before it.
    EXPECT_THROW(reader.open(source, 8), os::Exception);
    // Only 2 of the 16 bytes are left, fewer than the 6 that the length word and widths need.
    EXPECT_THROW(reader.open(source, 14), os::Exception);

    // A list position past the end of the file.
    std::vector<std::uint8_t> far;
    // Length 0 and widths 22, 8 and 8, then one positive record. These 78 bits are enough for open
    // to succeed, so the exception has to come from following the record.
    HandBits tail;
    tail.put(0, 32);
    tail.put(22, 5);
    tail.put(8, 5);
    tail.put(8, 5);
    tail.put(0, 1);
    // Fits in 22 bits, but with 8-bit indexes it points 3000000 bytes into a file of about ten.
    tail.put(3000000, 22);
    tail.put(4, 8);
    far = tail.bytes;
    map::testing::BorrowedSource farSource(far.data(), far.size());
    NodeTypeSummaryReader farReader;
    farReader.open(farSource, 0);
    EXPECT_THROW(farReader.nodeHasWanted(0, {1, 2, 3, 4}, nullptr), os::Exception);
}

TEST(NodeTypeSummaryReader, TheNodeFilterSkipsSubtreesOfUnwantedTypes) {
    // "abc" (group 1), "abcd" (group 1) and "abce" (group 2) in version 8:
    // nodes "d", "e", then the root "c".
    testing::HandSection s;
    s.chars = u"abcde";
    s.trigrams = {{0, 1, 2}};
    s.types = {{1, 100}, {2, 200}};
    // Entries without a type take the default, so ids 1 and 2 are group 1 and id 3 is group 2.
    s.entries = {{.id = 1}, {.id = 2}, {.id = 3, .type = 1}};
    s.nodes = {{3, 1, 1, 0, false}, {4, 2, 1, 0, true}, {2, 0, 3, 2, true}};
    s.postings = {{{2, 0}}};
    s.anchors = {{0, 2}};
    std::uint32_t header = 0;
    std::vector<std::uint8_t> file = testing::buildHandSection(s, header);
    // Lists in node order: "d" holds type 0, "e" type 1, and the root both.
    const std::uint32_t q =
        testing::appendHandSummary(file, {{false, {0}}, {false, {1}}, {false, {0, 1}}}, 2, 2);
    map::testing::BorrowedSource source(file.data(), file.size());
    NameSearchIndex index;
    index.open(source, header, 0);

    GroupFilter second;
    second.groups = {2};
    std::vector<char16_t> next;
    std::vector<std::uint32_t> trigrams;
    const os::SearchPattern abc(os::String(u"abc"), true);
    index.findNextChars(q, abc, &second, next, nullptr, trigrams);
    EXPECT_EQ(std::u16string(next.begin(), next.end()), u"e");
    // Position 0 stands for no summary, so the same filter no longer removes "d".
    index.findNextChars(0, abc, &second, next, nullptr, trigrams);
    EXPECT_EQ(std::u16string(next.begin(), next.end()), u"de");

    GroupFilter first;
    first.groups = {1};
    std::vector<NameIndexEntry> found;
    // The cache is one shared instance, so postings left by earlier tests are dropped before the
    // query.
    TrigramPostingCache::instance().clearAll();
    index.find(os::SearchPattern(os::String(u"abcd"), true), &first, found, &next, nullptr, 0, q);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 2u);
    found.clear();
    // The only name under "abcd" is group 1. next isn't cleared by the test, so find itself must
    // leave it empty.
    index.find(os::SearchPattern(os::String(u"abcd"), true), &second, found, &next, nullptr, 0, q);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(next.empty());
}

}  // namespace
}  // namespace search
