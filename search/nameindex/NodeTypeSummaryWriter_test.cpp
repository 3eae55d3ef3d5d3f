/*
 * Drives the writer through hand-made tries of one or two levels and checks what comes out. The
 * first test goes the whole way: types are collected per depth, turned into summaries, written as
 * node records, finished into a file and read back through NodeTypeSummaryReader with a filter.
 * The other two look at the record numbers summaryFor returns and at the largest list position.
 * Every test makes its own temporary root, since the writer's scratch files need an existing atlas
 * folder.
 */
#include "search/nameindex/NodeTypeSummaryWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryReader.h"

namespace search {
namespace {

// Keeps the types whose value is listed.
class TypeSetFilter : public NameEntryFilter {
public:
    explicit TypeSetFilter(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
    int accept(std::uint32_t group, std::uint32_t code, std::uint16_t, std::uint16_t) override {
        // Puts the value together as the type table holds it: group 2 with code 0x100 gives
        // 0x02000100.
        const std::uint32_t value = (group << 24) | code;
        for (std::uint32_t v : values_)
            if (v == value) return 1;
        return 0;
    }

private:
    std::vector<std::uint32_t> values_;
};

std::size_t summaryScratchFiles(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A match at position 0 is a prefix test, so a scratch file with something appended to its
        // name is counted too.
        if (name.rfind("pttindex.tmp", 0) == 0 || name.rfind("ptnindex.tmp", 0) == 0) ++n;
    }
    return n;
}

TEST(NodeTypeSummaryWriter, NodeRecordsListTheTypesBelowThemAndChainsShareOneList) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("atlas");
    const std::vector<std::uint32_t> types = {0x01000100, 0x01000200, 0x02000100, 0x03000005};
    std::uint64_t q = 0;
    std::vector<std::uint32_t> summaries;
    {
        NodeTypeSummaryWriter writer{os::Path(u"\\atlas")};
        EXPECT_EQ(summaryScratchFiles(root.hostOf("atlas")), 2u);
        writer.setTypes(types);
        writer.writeWidths();

        // Node 0: a leaf at depth 1 with two types (one not in the table,
        // which is left out).
        writer.clearDepth(1);
        writer.addEntryType(1, 0x02000100);
        writer.addEntryType(1, 0x01000100);
        writer.addEntryType(1, 0x07000007);
        summaries.push_back(writer.summaryFor(1, 0, 2));
        // The child's types go up to depth 0 before clearDepth(1) empties the set for the next
        // leaf; in the other order node 2 would lose them.
        writer.mergeDepth(0, 1);
        // Node 1: a leaf at depth 1 without typed entries: an empty list.
        writer.clearDepth(1);
        summaries.push_back(writer.summaryFor(1, 2, 1));
        writer.mergeDepth(0, 1);
        // Node 2: their parent at depth 0, with one type of its own.
        writer.addEntryType(0, 0x03000005);
        summaries.push_back(writer.summaryFor(0, 0, 3));
        // Node 3: a node over the same range as its child shares its list.
        writer.clearDepth(0);
        // Depth 0 has just been cleared, yet the cases below expect node 3 to pass like node 2:
        // the equal range picks the record, not the set's present content.
        summaries.push_back(writer.summaryFor(0, 0, 3));
        for (std::uint32_t s : summaries) writer.writeNodeRecord(s);

        os::FileOutputStream out(os::String(u"\\atlas\\summary.bin"), true);
        // Six bytes ahead of the summary move it off position 0, so a q counted from the summary's
        // start would miss the length word.
        const std::uint8_t before[6] = {9, 9, 9, 9, 9, 9};
        os::OutputStream::writeAll(out, before, sizeof before);
        q = writer.finish(out);
        out.close();
    }
    EXPECT_EQ(summaryScratchFiles(root.hostOf("atlas")), 0u);
    EXPECT_EQ(summaries, (std::vector<std::uint32_t>{0, 1, 2, 2}));

    os::FileStreamSource file(os::String(u"\\atlas\\summary.bin"));
    NodeTypeSummaryReader reader;
    reader.open(file, q);
    EXPECT_EQ(reader.offsetWidth(), 22u);
    // A list can hold 0 to 4 types, and 4 is 100 in binary, hence three bits.
    EXPECT_EQ(reader.countWidth(), 3u);
    EXPECT_EQ(reader.typeIndexWidth(), 3u);

    struct Case {
        std::vector<std::uint32_t> wanted;
        std::vector<bool> pass;  // per node
    };
    const Case cases[] = {
        {{0x01000100}, {true, false, true, true}},  {{0x02000100}, {true, false, true, true}},
        {{0x03000005}, {false, false, true, true}}, {{0x01000200}, {false, false, false, false}},
        {{}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        TypeSetFilter filter(c.wanted);
        for (std::uint32_t n = 0; n < c.pass.size(); ++n)
            EXPECT_EQ(reader.nodeHasWanted(n, types, &filter), c.pass[n]) << "node " << n;
    }
}

TEST(NodeTypeSummaryWriter, TheFirstRecordIsNeverSharedAndDroppedRecordsAreMadeAgain) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("atlas");
    NodeTypeSummaryWriter writer{os::Path(u"\\atlas")};
    writer.setTypes({0x01000001});
    writer.clearDepth(0);
    EXPECT_EQ(writer.summaryFor(0, 0, 4), 0u);
    // Record 0 has the same range but is not shared, so a second one is made; the third call then
    // shares record 1.
    EXPECT_EQ(writer.summaryFor(0, 0, 4), 1u);
    EXPECT_EQ(writer.summaryFor(0, 0, 4), 1u);
    writer.dropFrom(1);
    EXPECT_EQ(writer.recordCount(), 1u);
    EXPECT_EQ(writer.summaryFor(0, 4, 2), 1u);
    writer.reset();
    EXPECT_EQ(writer.recordCount(), 0u);
    EXPECT_EQ(writer.summaryFor(0, 4, 2), 0u);
}

TEST(NodeTypeSummaryWriter, TypeListsBeyondTheListPositionFieldFailTheAtlas) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("atlas");
    NodeTypeSummaryWriter writer{os::Path(u"\\atlas")};
    std::vector<std::uint32_t> types;
    for (std::uint32_t i = 0; i < 4096; ++i) types.push_back(0x01000000 + i);
    writer.setTypes(types);
    writer.clearDepth(0);
    for (std::uint32_t t : types) writer.addEntryType(0, t);
    // Each record lists 4096 types: 1024 of them fill the 22-bit field.
    for (std::uint32_t i = 0; i < 1024; ++i) writer.summaryFor(0, i, 1);
    try {
        // Record i starts at i x 4096. Record 1023 starts at 4190208, which still fits; this one
        // would start at 4194304, one more than 22 bits can hold.
        writer.summaryFor(0, 1024, 1);
        FAIL() << "no exception";
    } catch (const map::CreateAtlasException& e) {
        EXPECT_NE(std::u16string(e.message()).find(u"node type lists"), std::u16string::npos);
    }
}

}  // namespace
}  // namespace search
