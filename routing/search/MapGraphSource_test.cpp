// What the path search asks of a map's graph through its source: the
// directed edges a penalty also concerns, from the section's node links,
// and the parts of a shortcut in travel keys.
#include "routing/search/MapGraphSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/GraphSectionMaps.h"
#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/GraphTablesWriter.h"

namespace routing {
namespace {

namespace w = map::writer;

// Six edges with node links on the even direction of edges 0 and 5.
w::WrittenRoadGraph linkedGraph() {
    w::RoadGraphDescription d;
    d.version = 28;
    d.nodeCount = 5;
    d.edgeCount = 6;
    d.viaTables = true;
    d.classes = {w::RoadClassRecord{}, w::RoadClassRecord{}};
    d.dictionary.tables.push_back({2, 3, {0, 1, 2, 3, 4, 6}, {}});
    d.dictionary.slotValues = {1, 2, 3};
    w::GraphTables t;
    t.nodeLinks = std::vector<std::vector<std::uint32_t>>{{4, 11, 0}, {}, {}, {}, {}, {1, 8}};
    t.linkIndexWidth = 5;
    return w::writeGraphWithTables(d, t);
}

TEST(MapGraphSourceTest, RelatedKeysAreTheLinkedEdgesButTheKeyItself) {
    map::testing::GraphSectionMap<map::testing::SplittingSection> map(linkedGraph());
    MapGraphSource source(map.section());
    struct Case {
        std::uint32_t key;
        std::vector<std::uint32_t> related;
    };
    const Case cases[] = {{0, {4, 11}}, {1, {5, 10}}, {2, {}}, {10, {1, 8}}, {11, {0, 9}}};
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out = {42};
        EXPECT_EQ(source.relatedKeys(c.key, out), !c.related.empty()) << c.key;
        std::vector<std::uint32_t> expected = {42};
        expected.insert(expected.end(), c.related.begin(), c.related.end());
        EXPECT_EQ(out, expected) << c.key;
    }
}

TEST(MapGraphSourceTest, AShortcutSplitsIntoTravelKeys) {
    map::testing::GraphSectionMap<map::testing::SplittingSection> map(linkedGraph());
    // Edge 3 stands for edge 1 the stored way and edge 4 against it.
    map.section().parts[3] = {map::EdgeReference{1, 1}, map::EdgeReference{0, 4}};
    MapGraphSource source(map.section());
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(source.splitShortcut(6, first, second));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(second, 9u);
    EXPECT_FALSE(source.splitShortcut(4, first, second));
}

}  // namespace
}  // namespace routing
