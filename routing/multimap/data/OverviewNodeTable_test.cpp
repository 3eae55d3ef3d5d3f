/*
 * Builds node data with the writer, reads it back and checks the table's answers in both
 * directions and its rejection of damaged input. The parsing tests go through readOverviewNodes,
 * whose stream splits even a four-byte count over several reads. The last test uses
 * loadOverviewNodes on a whole file instead, to check how the positions are treated.
 */
#include "routing/multimap/data/OverviewNodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/OverviewDataWriter.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t overviewElement(std::int32_t mapNumber, std::int32_t local) {
    return app::RoutingGraph::makeElementId(mapNumber, local);
}

// Hands out at most three bytes a read, as a stream over a slow medium may.
class TrickleStream final : public os::CMemoryInputStream {
public:
    TrickleStream(const std::uint8_t* data, std::uint32_t size) : os::CMemoryInputStream(data, size) {}
    // With a cap of 3 a four-byte word takes at least two reads, so a reader that took a partial
    // read for the end of the data would fail these tests.
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        return os::CMemoryInputStream::read(buffer, std::min<std::uint32_t>(count, 3));
    }
};

// OverviewNodeTable can be neither copied nor moved, so the result is built directly in the
// caller's object. The stream may end with this function because the table keeps no reference to
// it.
OverviewNodeTable readOverviewNodes(const Bytes& bytes) {
    TrickleStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return OverviewNodeTable(stream);
}

// Sorted because the table hands out ids in its own order, which the expectations must not depend
// on.
std::vector<std::uint32_t> sortedElementsOf(const OverviewNodeTable& table, std::int32_t node) {
    std::vector<std::uint32_t> out;
    table.elementsOf(node, out);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OverviewNodeTable, GroupsAreNodesInTheirOrder) {
    w::OverviewNodeDescription d;
    d.groups = {{{overviewElement(3, 1), overviewElement(3, 2)}, {}},
                {{overviewElement(40, 5)}, {}},
                // (3, 1) again: the later group takes it.
                {{overviewElement(3, 7), overviewElement(7, 0), overviewElement(3, 1)}, {}}};
    const OverviewNodeTable table = readOverviewNodes(w::writeOverviewNodes(d));
    EXPECT_EQ(table.nodeCount(), 3u);

    // The -1 rows are a local id listed nowhere, one listed for map 3 but not for map 40, and a
    // negative one.
    const struct {
        std::int32_t map, local, node;
    } lookups[] = {{3, 1, 2}, {3, 2, 0},  {40, 5, 1},  {7, 0, 2},
                   {3, 7, 2}, {3, 9, -1}, {40, 1, -1}, {3, -1, -1}};
    for (const auto& c : lookups) {
        SCOPED_TRACE(std::to_string(c.map) + "/" + std::to_string(c.local));
        EXPECT_EQ(table.nodeOf(c.map, c.local), c.node);
    }

    EXPECT_EQ(sortedElementsOf(table, 0), (std::vector<std::uint32_t>{overviewElement(3, 2)}));
    EXPECT_EQ(sortedElementsOf(table, 1), (std::vector<std::uint32_t>{overviewElement(40, 5)}));
    EXPECT_EQ(sortedElementsOf(table, 2),
              (std::vector<std::uint32_t>{overviewElement(3, 1), overviewElement(3, 7),
                                          overviewElement(7, 0)}));
    // A node without elements leaves the caller's vector empty.
    for (const std::int32_t none : {3, -1}) {
        // Filled beforehand to show that old contents are dropped; node 3 is one past the last.
        std::vector<std::uint32_t> out = {1, 2, 3};
        EXPECT_FALSE(table.elementsOf(none, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(OverviewNodeTable, CountsAndShortReads) {
    std::vector<std::uint32_t> full(256);
    for (std::uint32_t i = 0; i < 256; ++i) full[i] = overviewElement(1, static_cast<std::int32_t>(i));
    std::vector<std::uint32_t> tooMany = full;
    tooMany.push_back(overviewElement(1, 256));
    // A count of 3 over two ids takes the closing 0 for the third id and then finds no next count.
    // The cut at 14 bytes falls after 4 + 8 bytes of group, so only two of the last count's four
    // bytes remain.
    const struct {
        const char* name;
        w::OverviewNodeDescription d;
        std::int32_t nodes;  // -1: a format error
    } cases[] = {
        {"a count of 0 at once", {{}, true, 0}, 0},
        {"a full group", {{{full, {}}}, true, 0}, 1},
        {"a group above the buffer", {{{tooMany, {}}}, true, 0}, -1},
        {"a count above its ids", {{{{5, 6}, 3u}}, true, 0}, -1},
        {"no end", {{{{5, 6}, {}}}, false, 0}, -1},
        {"a count cut short", {{{{5, 6}, {}}}, true, 14}, -1},
        {"nothing at all", {{}, false, 0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = w::writeOverviewNodes(c.d);
        if (c.nodes < 0) {
            // Caught by hand so that the message can be checked as well as the type.
            try {
                readOverviewNodes(bytes);
                ADD_FAILURE() << "read";
            } catch (const map::MapFormatException& e) {
                EXPECT_EQ(std::u16string(e.message()), u"Map format exception");
            }
            continue;
        }
        const OverviewNodeTable table = readOverviewNodes(bytes);
        EXPECT_EQ(table.nodeCount(), static_cast<std::uint32_t>(c.nodes));
        // Only the full group gets here; finding its last id, 255, shows that all 256 were read.
        if (c.nodes > 0) {
            EXPECT_EQ(table.nodeOf(1, 255), 0);
        }
    }
}

TEST(OverviewNodeTable, LoadedFromTheAtlasFileWhenBothPositionsAreSet) {
    w::OverviewNodeDescription d;
    d.groups = {{{overviewElement(2, 9)}, {}}, {{overviewElement(4, 1), overviewElement(2, 8)}, {}}};
    // The filler puts the node data at 40; the 12 passed below as directory position need only be
    // nonzero.
    Bytes file(40, 0xCC);
    const Bytes nodes = w::writeOverviewNodes(d);
    file.insert(file.end(), nodes.begin(), nodes.end());
    map::testing::BorrowedSource source(file.data(), file.size());

    EXPECT_EQ(loadOverviewNodes(source, 0, 40), nullptr);
    EXPECT_EQ(loadOverviewNodes(source, 12, 0), nullptr);
    const std::unique_ptr<OverviewNodeTable> table = loadOverviewNodes(source, 12, 40);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->nodeCount(), 2u);
    EXPECT_EQ(table->nodeOf(2, 8), 1);
    EXPECT_EQ(table->nodeOf(2, 9), 0);
    // The file's size is the first position with no byte left to read, and it is refused before a
    // stream is opened.
    EXPECT_THROW(loadOverviewNodes(source, 12, static_cast<std::uint32_t>(file.size())),
                 map::MapFormatException);
    // Read from the wrong place, the 0xCC bytes are a count far above 256.
    EXPECT_THROW(loadOverviewNodes(source, 12, 4), map::MapFormatException);
}

}  // namespace
}  // namespace routing::multimap
