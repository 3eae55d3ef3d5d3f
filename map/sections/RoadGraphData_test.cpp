/*
 * Exercises the road graph reader against sections written in memory by the map writer. A test
 * usually starts from graph(version), changes a few fields of the description, writes it, opens
 * it, and compares what RoadGraphData reports with what went in. Opening has two stages, header
 * first and tables second, and the tests stop after the first one when they check limits, derived
 * widths or errors that belong to the header. The sharing tests go through the process-wide
 * registry, whose state outlives a single test, so they use identities of their own and give back
 * the uses they took.
 */
#include "map/sections/RoadGraphData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFileHeaders.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/RoadGraphWriter.h"

namespace map {
namespace {

namespace w = writer;

// Three road classes, a dictionary of five turn tables (3-bit codes), via
// tables from version 26 on.
w::RoadGraphDescription graph(std::uint32_t version) {
    // The via tables are asked for whatever the version, so a version 25 graph shows that the
    // reader finds none where the header has no room for them.
    w::RoadGraphDescription d;
    d.version = version;
    d.viaTables = true;
    // The three records differ on purpose, so a test can tell by index which one was decoded:
    // category 22 at 0, classValueA 3 at 1, and 0x123456 in the low 24 bits of the second word at
    // 2.
    w::RoadClassRecord a;
    a.category = 22;
    a.restrictions = 0x05;
    w::RoadClassRecord b;
    b.classValueA = 3;
    b.flag30 = true;
    w::RoadClassRecord c;
    c.category = 4;
    c.value24 = 0x123456;
    c.value16 = 0xBEEF;
    d.classes = {a, b, c};
    for (int i = 0; i < 5; ++i) d.dictionary.tables.push_back({1, 2, {0, 1}, {}});
    d.dictionary.slotValues = {1, 2};
    return d;
}

// A written section opened as a map would open it: the header through a
// stream that starts at it, the tables through the whole file.
struct Section {
    // The file is written once, and both stages then read the same bytes through one source.
    explicit Section(const w::RoadGraphDescription& d)
        : written(w::writeRoadGraph(d)), source(written.bytes.data(), written.bytes.size()) {}

    // The stream starts at the header, so the reader's byte 0 is the header's first byte. The
    // length 0 does not mean an empty stream, since the whole header is read through it.
    // openStream hands over ownership, hence the unique_ptr.
    std::unique_ptr<os::InputStream> headerStream() {
        return std::unique_ptr<os::InputStream>(source.openStream(written.headerOffset, 0));
    }
    // First stage only. The header stream is destroyed on return, so the graph must not keep it; a
    // later ensureTables works from the source alone.
    std::unique_ptr<RoadGraphData> open() {
        auto stream = headerStream();
        return std::make_unique<RoadGraphData>(*stream, source, written.headerOffset, false);
    }
    // Both stages. The second one takes the source and not the header stream because table
    // positions count from the start of the file and lie before the header.
    std::unique_ptr<RoadGraphData> load() {
        auto data = open();
        data->ensureTables(source);
        return data;
    }
    // The position is absolute in the file, like the positions in RoadGraphHeader, so the two
    // compare directly with no header offset to subtract.
    std::uint64_t at(const std::string& name) const { return written.positions.at(name); }

    // Must stay declared before source: members are initialised in declaration order, and source
    // is built from the address and size of written.bytes.
    w::WrittenRoadGraph written;
    testing::BorrowedSource source;
};

// Passes when f throws MapFormatException with the expected text. A normal return is recorded as a
// non-fatal failure, so a loop over cases carries on; an exception of another type is not caught
// here and ends the test as a failure.
void expectFormatError(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const MapFormatException& e) {
        EXPECT_EQ(os::String(e.message()), os::String(u"Map format exception"));
    }
}

// Numbers the kind words upwards from firstKind, so profiles(2, 40) gives 40 and 41. A test can
// then read from the kind word both the block a profile came from and its place in that block.
std::vector<w::RoutingProfileRecord> profiles(std::size_t n, std::int32_t firstKind) {
    std::vector<w::RoutingProfileRecord> list(n);
    for (std::size_t i = 0; i < n; ++i) list[i].kindWord = firstKind + static_cast<std::int32_t>(i);
    return list;
}

// Limits are tested as neighbours where both sides matter: 16 is accepted and 17 refused for width
// B, 26 and 27 for width C and the stored width, 32 and 33 for the edge offset width. Just the
// header stage runs, so each refusal has to come from the constructor.
TEST(RoadGraphHeader, RefusesWhatItCannotReadAndTakesEveryLimitItself) {
    struct Case {
        const char* name;
        std::function<void(w::RoadGraphDescription&)> change;
        bool refused;
    };
    // The last case stores a distance of 2,147,483,647, far more than the header's own offset. H -
    // d would fall below zero and wrap round in unsigned arithmetic to a huge position, so it has
    // to be refused before it is used. The dictionary magic is among the cases because the
    // attribute dictionary is opened together with the header.
    const Case cases[] = {
        {"magic", [](auto& d) { d.magic = "YRRG"; }, true},
        {"version 24", [](auto& d) { d.version = 24; }, true},
        {"version 32", [](auto& d) { d.version = 32; }, true},
        {"width B 17", [](auto& d) { d.edgeFieldWidthB = 17; }, true},
        {"width B 16", [](auto& d) { d.edgeFieldWidthB = 16; }, false},
        {"width C 27", [](auto& d) { d.edgeFieldWidthC = 27; }, true},
        {"width C 26", [](auto& d) { d.edgeFieldWidthC = 26; }, false},
        {"stored width 27", [](auto& d) { d.storedWidth = 27; }, true},
        {"stored width 26", [](auto& d) { d.storedWidth = 26; }, false},
        {"edge offset width 33", [](auto& d) { d.edgeOffsetWidth = 33; }, true},
        {"edge offset width 32", [](auto& d) { d.edgeOffsetWidth = 32; }, false},
        {"2^26 nodes", [](auto& d) { d.nodeCount = 1u << 26; }, true},
        {"2^26 - 1 nodes", [](auto& d) { d.nodeCount = (1u << 26) - 1; }, false},
        {"33 profiles in block 1", [](auto& d) { d.profileBlock1 = profiles(33, 1); }, true},
        {"33 profiles in block 3", [](auto& d) { d.profileBlock3 = profiles(33, 1); }, true},
        {"32 profiles in block 3", [](auto& d) { d.profileBlock3 = profiles(32, 1); }, false},
        {"table encoding 7", [](auto& d) { d.tableEncoding = 7; }, true},
        {"dictionary magic", [](auto& d) { d.dictionary.magic = "YRCX"; }, true},
        {"optional table before the file", [](auto& d) { d.optionalTable = 0x7FFFFFFF; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoadGraphDescription d = graph(27);
        c.change(d);
        Section s(d);
        if (c.refused)
            expectFormatError([&s] { s.open(); });
        else
            EXPECT_NO_THROW(s.open());
    }
}

// A header that ends early must surface as MapFormatException, whatever point the reading had
// reached. The four lengths put the cut at different depths of the header.
TEST(RoadGraphHeader, ACutHeaderIsAFormatError) {
    Section s(graph(31));
    for (std::size_t keep : {8u, 60u, 150u, 200u}) {
        SCOPED_TRACE(keep);
        // The cut source keeps everything in front of the header and drops what follows the first
        // keep bytes of it. The tables stay whole, so the failure can be put down to the header
        // alone.
        testing::BorrowedSource cut(s.written.bytes.data(), s.written.headerOffset + keep);
        std::unique_ptr<os::InputStream> stream(cut.openStream(s.written.headerOffset, 0));
        expectFormatError([&] { RoadGraphData data(*stream, cut, s.written.headerOffset, false); });
    }
}

TEST(RoadGraphHeader, FieldsAndTablePositionsAsWritten) {
    w::RoadGraphDescription d = graph(27);
    // The numbers are chosen to differ from one another, so a field read from its neighbour's
    // place gives a visible mismatch.
    d.nodeCount = 1000;
    d.edgeCount = 3000;
    d.incomingShortfall = 7;
    d.language = 1049;
    d.profileCount = 5;
    d.coordinateBits = 23;
    d.junctions = true;
    d.junctionKeyExtraWidth = 6;
    d.junctionCount = 77;
    d.restrictionKinds = std::vector<std::uint32_t>{0, 3, 15};
    d.optionalValue = 0xC0FFEEu;
    Section s(d);
    const auto data = s.open();
    const RoadGraphHeader& h = data->header();
    const std::uint64_t hdr = s.written.headerOffset;
    EXPECT_EQ(h.version, 27u);
    EXPECT_EQ(h.nodeCount, 1000u);
    EXPECT_EQ(h.edgeCount, 3000u);
    EXPECT_EQ(h.incomingShortfall, 7u);
    // The box is not set in this test; it is the one the writer's description starts with. Its
    // spans are 1000, 250 and 20.
    EXPECT_EQ(h.minimum, (std::array<std::int32_t, 3>{-100, 50, 0}));
    EXPECT_EQ(h.maximum, (std::array<std::int32_t, 3>{900, 300, 20}));
    EXPECT_EQ(h.classDescriptorCount, 3u);
    EXPECT_EQ(h.language, 1049u);  // the high half of the word is not the language
    EXPECT_EQ(h.profileCount, 5u);
    EXPECT_EQ(h.coordinateBits, 23u);
    // 0x3F is six set bits, (1 << 6) - 1, the mask for a field B of width 6.
    EXPECT_EQ(h.edgeFieldMaskB, 0x3Fu);
    EXPECT_EQ(h.optionalValue, 0xC0FFEEu);
    EXPECT_TRUE(h.hasJunctions);
    EXPECT_EQ(h.junctionKeyExtraWidth, 6u);
    EXPECT_EQ(h.junctionCount, 77u);
    EXPECT_EQ(h.junctionKeys, s.at("keys"));
    EXPECT_EQ(h.junctionPayloads, s.at("payloads"));
    EXPECT_EQ(h.junctionTable, s.at("junction"));
    EXPECT_EQ(h.restrictionKindTable, s.at("restriction"));
    // Pairs each header position with the name the writer filed it under. Checking that positions
    // are non-zero would let two swapped tables pass, x and y for instance; comparing by name does
    // not.
    const std::pair<std::uint64_t, const char*> positions[] = {
        {h.edgeIndexTable, "edgeindex"},
        {h.textAreaEnd, "textend"},
        {h.borderNodeList, "borders"},
        {h.adjacencyTable, "adjacency"},
        {h.firstTable, "first"},
        {h.textArea, "text"},
        {h.xDeltaTable, "x"},
        {h.yDeltaTable, "y"},
        {h.nodeRecords, "nodes"},
        {h.edgeRecords, "edges"},
        {h.edgeDetails, "details"},
        {h.roadSpatialIndex, "spatial"},
        {h.attributeTable, "attribute"},
        {h.shapePointCountTable, "shapes"},
        {h.nameCountTable, "names"},
        {h.furtherTable, "further"},
        {h.attributeDictionary, "dictionary"},
        {h.flagMatrix, "flagmatrix"},
        {h.classMaskBlock, "classmasks"},
        {h.edgeOffsetTable, "edgeoffsets"},
        {h.nodeCoordinateTable, "coordinates"},
        {h.viaNodeLists, "vianodes"},
        {h.classMaskTable, "classmask"},
        {h.classDescriptorTable, "descriptors"},
        {h.viaTables[2], "via3"},
    };
    for (const auto& [got, name] : positions) {
        SCOPED_TRACE(name);
        EXPECT_EQ(got, s.at(name));
        // Positions are H - d with d above zero, so they must fall before the header. A distance
        // added instead of subtracted would land behind it.
        EXPECT_LT(got, hdr);
    }
    // The first decoding table is the one thing read with the header.
    ASSERT_NE(data->table(RoadGraphData::First), nullptr);
    // The x delta table has a valid position, as checked above, yet its pointer is null: after the
    // first stage a position says where a table lies, not that it is loaded.
    EXPECT_EQ(data->table(RoadGraphData::XDelta), nullptr);
    EXPECT_FALSE(data->isLoaded());
    ASSERT_NE(data->attributeDictionary(), nullptr);
    EXPECT_EQ(data->attributeDictionary()->entryCount(), 5u);
}

// A stored distance of 0 means there is no table. It must come out as position 0 and not as H - 0,
// which would be the header itself and would look like a table that is present.
TEST(RoadGraphHeader, OptionalTableAndNodeLinksAreAbsentAtZero) {
    w::RoadGraphDescription d = graph(27);
    {
        Section s(d);
        const auto data = s.load();
        EXPECT_EQ(data->header().optionalTable, 0u);
        EXPECT_EQ(data->header().nodeLinkDirectory, 0u);
        EXPECT_EQ(data->header().laneIndexBlock, 0u);
        EXPECT_EQ(data->header().optionalValue, 0u);
    }
    // This distance is given directly instead of being worked out by the writer, so the expected
    // position is simply 64 bytes before the header.
    d.optionalTable = 0x40;
    d.nodeLinks = w::NodeLinkRecord{9, 100, -200, 4242};
    Section s(d);
    const auto data = s.load();
    EXPECT_EQ(data->header().optionalTable, s.written.headerOffset - 0x40u);
    EXPECT_EQ(data->header().nodeLinkDirectory, s.at("links"));
    const NodeLinkDirectory& links = data->nodeLinks();
    EXPECT_EQ(links.width, 9u);
    // Both offsets in the directory are signed and count from the directory's own start. With the
    // directory at 5000 the index would lie at 5100 and the list at 4800. The casts keep the sums
    // in the signed type of NodeLinkDirectory.
    EXPECT_EQ(links.indexPosition, static_cast<std::int64_t>(s.at("links")) + 100);
    EXPECT_EQ(links.listPosition, static_cast<std::int64_t>(s.at("links")) - 200);
    EXPECT_EQ(links.totalLinks, 4242);
}

TEST(RoadGraphHeader, Version25HasNoViaClassMaskOrLaneFields) {
    // The fields behind the missing ones must still be found in place: a
    // profile block and the layout flag follow them.
    w::RoadGraphDescription d = graph(25);
    // Both counts are set although a version 25 header does not carry them. They must read as 0,
    // and the widths derived from them as well.
    d.laneFieldCount = 9;
    d.classMaskCount = 9;
    d.profileBlock3 = profiles(2, 70);
    d.newerClassEntryLayout = true;
    Section s(d);
    const auto data = s.load();
    const RoadGraphHeader& h = data->header();
    EXPECT_FALSE(h.hasViaTables);
    EXPECT_EQ(h.viaTables, (std::array<std::uint64_t, 3>{}));
    EXPECT_EQ(h.laneFieldCount, 0u);
    EXPECT_EQ(h.classMaskCount, 0u);
    EXPECT_EQ(h.classMaskBlock, 0u);
    EXPECT_EQ(h.matrixUnit, 0u);
    EXPECT_EQ(h.laneFieldBits, 0u);
    EXPECT_TRUE(h.newerClassEntryLayout);
    // Block 3 overwrites profiles from index 0 on, so its two records appear as profiles 0 and 1.
    // Had the reader consumed the absent fields, these numbers would come from the wrong bytes.
    EXPECT_EQ((*data->profiles())[0].kindWord, 70);
    EXPECT_EQ((*data->profiles())[1].kindWord, 71);
    // This table belongs to older graphs: it is loaded here, and the version 31 test expects it to
    // be null.
    EXPECT_NE(data->table(RoadGraphData::OldLayout), nullptr);
    EXPECT_EQ(data->table(RoadGraphData::Via1), nullptr);
    EXPECT_EQ(data->table(RoadGraphData::ClassMask), nullptr);
}

// Key width 5 and count 12 go into the description in both rounds. Zeros in the first round
// therefore follow from the cleared flag, not from missing input.
TEST(RoadGraphHeader, JunctionBitZeroLeavesEveryJunctionFieldZero) {
    for (bool junctions : {false, true}) {
        SCOPED_TRACE(junctions);
        w::RoadGraphDescription d = graph(28);
        d.junctions = junctions;
        d.junctionKeyExtraWidth = 5;
        d.junctionCount = 12;
        Section s(d);
        const auto data = s.load();
        const RoadGraphHeader& h = data->header();
        EXPECT_EQ(h.hasJunctions, junctions);
        EXPECT_EQ(h.junctionKeyExtraWidth, junctions ? 5u : 0u);
        EXPECT_EQ(h.junctionCount, junctions ? 12u : 0u);
        EXPECT_EQ(h.junctionKeys != 0, junctions);
        EXPECT_EQ(h.junctionPayloads != 0, junctions);
        EXPECT_EQ(h.junctionTable != 0, junctions);
        EXPECT_EQ(data->table(RoadGraphData::Junction) != nullptr, junctions);
        // What follows the junction fields is read in place either way.
        EXPECT_EQ(h.storedWidth, 10u);
    }
}

TEST(RoadGraphHeader, ProfilesKeepTheGraphVersionUnlessABlockReplacesThem) {
    struct Case {
        const char* name;
        std::function<void(w::RoadGraphDescription&)> change;
        std::vector<std::int32_t> kinds;  // of profiles 0, 1, 2, 3
    };
    // With no block, profile 0 has kind 1 and the others carry the graph version, 29. A block of n
    // records replaces the first n profiles and leaves the rest. Blocks apply in order: block 1
    // gives 40, 41, 42, then block 3 with one record puts 60 over the first, which leaves 60, 41,
    // 42, 29.
    const Case cases[] = {
        {"no block", [](auto&) {}, {1, 29, 29, 29}},
        {"block 1", [](auto& d) { d.profileBlock1 = profiles(2, 40); }, {40, 41, 29, 29}},
        {"block 2", [](auto& d) { d.profileBlock2 = profiles(3, 50); }, {50, 51, 52, 29}},
        {"blocks 1 and 3",
         [](auto& d) {
             d.profileBlock1 = profiles(3, 40);
             d.profileBlock3 = profiles(1, 60);
         },
         {60, 41, 42, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoadGraphDescription d = graph(29);
        c.change(d);
        Section s(d);
        const auto data = s.open();
        const RoutingProfiles& p = *data->profiles();
        for (std::size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(p[i].kindWord, c.kinds[i]) << i;
        // Index 31 is the last of the 32 profiles, the same bound at which the header test accepts
        // a block of 32 and refuses 33. No case here reaches it, so it shows the defaults.
        EXPECT_EQ(p[31].kindWord, 29);
        EXPECT_EQ(p[31].recordVersion, 1);
        EXPECT_EQ(p[31].parameterE, 100);
    }
}

// The flag lowers factor E of profile 0 from 100 to 1. Profile 1 is checked too, because the
// override must not spread to the other profiles.
TEST(RoadGraphHeader, ProfileOverrideSetsProfileZerosFactorE) {
    for (bool override : {false, true}) {
        w::RoadGraphDescription d = graph(27);
        d.profileOverride = override;
        Section s(d);
        const auto data = s.open();
        EXPECT_EQ((*data->profiles())[0].parameterE, override ? 1 : 100);
        EXPECT_EQ((*data->profiles())[1].parameterE, 100);
    }
}

TEST(RoadGraphHeader, DerivedWidthsOfBothNodeRecordFormsAndOfEdgeRecords) {
    // Spans 1000, 250 and 20: 10, 8 and 5 bits; 1000 nodes 10 bits, 3000
    // edges 12 bits; dictionary codes 3 bits.
    struct Case {
        std::uint32_t version;
        std::uint32_t laneFieldCount;
        std::uint32_t classMaskCount;
        std::uint32_t nodeRecordBits;
    };
    // The sums are 50 bits for versions 25 and 26, then 41, 33 and 35. Version 28 is 8 bits
    // shorter than 27 because its lane field count is 0. Version 29 is 6 shorter because the 3
    // class mask bits, counted twice, are still unknown when just the header has been read.
    const Case cases[] = {
        {25, 0, 0, 5 + 2 * 12 + 8 + 10 + 3},
        {26, 0, 0, 5 + 2 * 12 + 8 + 10 + 3},
        // Class mask count 6: 3 bits; lane bits 2 x the matrix unit 4.
        {27, 2, 6, 3 + 2 * (3 + 12) + 8},
        {28, 0, 6, 3 + 2 * (3 + 12) + 0},
        // From 29 the class mask bits come from the block, the unit from
        // the header (here 4): none before the tables are loaded.
        {29, 2, 6, 3 + 2 * (0 + 12) + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        w::RoadGraphDescription d = graph(c.version);
        // The minimum is negative so that the span has to be taken as maximum minus minimum: 500 -
        // (-500) = 1000, which needs 10 bits because 512 <= 1000 < 1024. The maximum by itself
        // would give 9.
        d.minimum = {-500, 50, 0};
        d.maximum = {500, 300, 20};
        d.nodeCount = 1000;
        d.edgeCount = 3000;
        d.laneFieldCount = c.laneFieldCount;
        d.classMaskCount = c.classMaskCount;
        d.edgeFieldWidthA = 5;
        d.edgeFieldWidthB = 6;
        d.edgeFieldWidthC = 7;
        d.classIndexWidth = 2;
        d.edgeFieldWidthD = 3;
        Section s(d);
        const auto data = s.open();
        const RoadGraphHeader& h = data->header();
        EXPECT_EQ(h.xBits, 10u);
        EXPECT_EQ(h.yBits, 8u);
        EXPECT_EQ(h.zBits, 5u);
        EXPECT_EQ(h.nodeRecordBits, c.nodeRecordBits);
        // Adds up to 93 bits, and the sum is the same for all five cases: lane fields and class
        // masks change the node record but not the edge record.
        EXPECT_EQ(h.edgeRecordBits, 2u * 6 + 3 * 10 + 3 + 2 + 7 + 5 + 34);
    }
}

// Entry n of an index table holds the position of the n-th clear bit of its mask, and 255 once
// there are no more. 0xFFFFFFF5 ends in binary 0101, so bits 1 and 3 are clear and the table
// starts 1, 3, 255.
TEST(RoadGraphHeader, IndexTablesComeFromTheMasks) {
    w::RoadGraphDescription d = graph(30);
    d.maskA = 0xFFFFFFF5u;  // clear: 1, 3
    d.maskB = 0xFFFFFFFFu;
    d.maskC = 0x7FFFFFFEu;  // clear: 0, 31
    Section s(d);
    const auto data = s.open();
    EXPECT_EQ(data->indexTableA()[0], 1);
    EXPECT_EQ(data->indexTableA()[1], 3);
    EXPECT_EQ(data->indexTableA()[2], 255);
    // Entry 32 stands apart from the list and is not the number of clear bits: two clear bits give
    // 1 here, and a mask with none gives 0 below.
    EXPECT_EQ(data->indexTableA()[32], 1);
    EXPECT_EQ(data->indexTableB()[0], 255);
    EXPECT_EQ(data->indexTableB()[32], 0);
    // The top bit of the mask is tested like the others, so bit 31 must be found as the second
    // clear one after bit 0.
    EXPECT_EQ(data->indexTableC()[1], 31);
}

// ---- the second stage ----

std::vector<std::vector<w::ClassEntryRecord>> entryGroups() {
    // Two of the four records carry an extra value, 5 and 6. The last has code 12 and a 1 in its
    // third field, which must not show up in the loaded entry because kind 3 stands alone.
    w::ClassEntryRecord a{2, 0, 7, 0, 0x11, false, 0};
    w::ClassEntryRecord b{6, 0, 9, 0, 0x24, true, 5};
    w::ClassEntryRecord c{14, 0, 3, 0, 0x40, false, 0};
    w::ClassEntryRecord d{12, 0, 1, 0, 0x80, true, 6};
    // The second group is empty on purpose: it still takes a group word, and the groups after it
    // must keep their right first record.
    return {{a, b}, {}, {c}, {d}};
}

TEST(RoadGraphTables, Version27ClassMasksKeysLinksConditionsAndOlderClassEntries) {
    w::RoadGraphDescription d = graph(27);
    d.laneFieldCount = 3;  // masks of 4 x 4 bits
    d.classMasks = {0xABCD, 0x0001, 0xFFFF};
    d.classMaskCount = 3;
    d.borderNodes = {1, 2, 3};
    d.profileCount = 3;
    d.costWidth = 5;
    // The first key has its top bit set and so must be stored and looked up as an unsigned word.
    // The two keys are not in ascending order.
    d.profileKeys = {{0xDEADBEEFu, 2}, {7, 1}};
    // The two rules form one group: the first is not marked as last, the second is. Start and end
    // are written as month, day, hour, minute, so the first rule starts in month 3 at 7:30.
    d.conditions = std::vector<w::TimeRuleRecord>{{{3, 1, 7, 30}, {10, 31, 19, 0}, 0x3E, true, false, false},
                                                  {{}, {}, 1, false, false, true}};
    // The extras of these records come through in the older layout because the graph has
    // conditions, set just above. Without conditions the loader would leave them unread.
    d.classEntryGroups = entryGroups();
    d.restrictionKinds = std::vector<std::uint32_t>{1, 15};
    Section s(d);
    const auto data = s.load();
    EXPECT_TRUE(data->isLoaded());

    // These masks come back in the order they were stored, which is not ascending here. Code that
    // searches the masks of a version 27 graph cannot count on them being sorted.
    EXPECT_EQ(data->classMasks(), (std::vector<std::uint32_t>{0xABCD, 0x0001, 0xFFFF}));
    EXPECT_TRUE(data->classMaskValues().empty());
    ASSERT_NE(data->table(RoadGraphData::ClassMask), nullptr);

    ASSERT_EQ(data->classDescriptors().size(), 3u);
    EXPECT_EQ(data->classDescriptors()[0].category(), 22u);
    EXPECT_EQ(data->classDescriptors()[1].classValueA(), 3u);
    // accessMasks() runs parallel to classDescriptors(): the mask at an index is the one its
    // descriptor works out.
    EXPECT_EQ(data->accessMasks()[0], data->classDescriptors()[0].accessMask());
    EXPECT_EQ(data->accessMasks()[1], data->classDescriptors()[1].accessMask());

    EXPECT_EQ(data->profileKeyEntries(), 2u);
    ASSERT_NE(data->profileForKey(0xDEADBEEFu), nullptr);
    EXPECT_EQ(*data->profileForKey(0xDEADBEEFu), 2u);
    EXPECT_EQ(*data->profileForKey(7), 1u);
    // A missing key gives null and not index 0, because 0 is itself a usable profile index.
    EXPECT_EQ(data->profileForKey(8), nullptr);

    ASSERT_EQ(data->conditionRules().size(), 2u);
    const os::TimeRule& r = data->conditionRules()[0];
    EXPECT_EQ(r.start.month, 3);
    EXPECT_EQ(r.start.minute, 30);
    EXPECT_EQ(r.end.day, 31);
    EXPECT_EQ(r.end.hour, 19);
    EXPECT_EQ(r.weekdays, 0x3E);
    EXPECT_EQ(r.needsConditionA, 1);
    EXPECT_EQ(r.lastInGroup, 0);
    EXPECT_EQ(data->conditionRules()[1].lastInGroup, 1);
    ASSERT_NE(data->table(RoadGraphData::Condition), nullptr);

    // Older layout: code 2 -> kind 2, a = 3, c = v; 6 -> kind 1, b = v;
    // 14 -> kind 7, b = v; 12 -> kind 3 alone.
    ASSERT_EQ(data->classEntries().size(), 4u);
    const ClassEntry& e0 = data->classEntries()[0];
    EXPECT_EQ(e0.kind, 2u);
    EXPECT_EQ(e0.a, 3u);
    EXPECT_EQ(e0.c, 7u);
    EXPECT_EQ(e0.value, 0x11u);
    EXPECT_EQ(e0.extra, 0u);
    const ClassEntry& e1 = data->classEntries()[1];
    EXPECT_EQ(e1.kind, 1u);
    EXPECT_EQ(e1.b, 9u);
    EXPECT_EQ(e1.extra, 5u);
    EXPECT_EQ(data->classEntries()[2].kind, 7u);
    EXPECT_EQ(data->classEntries()[2].b, 3u);
    EXPECT_EQ(data->classEntries()[3].kind, 3u);
    EXPECT_EQ(data->classEntries()[3].b, 0u);
    EXPECT_EQ(data->classEntries()[3].extra, 6u);
    // The first word is 0x02000035: two records from index 0, and 0x11 | 0x24 = 0x35. The empty
    // group gives 0x00000200, a count of 0 with the index where its records would have started.
    // The other two are 0x01000240 and 0x01000380.
    EXPECT_EQ(data->classEntryGroups(),
              (std::vector<std::uint32_t>{(0u << 8) | (2u << 24) | 0x35, (2u << 8),
                                          (2u << 8) | (1u << 24) | 0x40, (3u << 8) | (1u << 24) | 0x80}));
    // Four entries have indices 0 to 3, so 2 bits are enough. A single entry needs 0 bits, as the
    // version 29 layout test shows.
    EXPECT_EQ(data->classEntryIndexBits(), 2u);
}

TEST(RoadGraphTables, Version29ValueBlockLanesNewerClassEntriesAndLaterTables) {
    w::RoadGraphDescription d = graph(31);
    // Three masks and a width of 2 make two rows of three values, {1, 2, 3} and {31, 0, 17}. The
    // value for row 1 and column 2 lies at 1 * 3 + 2 = 5 and is 17. The 31 is the largest a 5-bit
    // value can be.
    d.classMasks = {0x10, 0x20, 0x400};
    d.classMaskWidth = 2;
    d.classMaskValues = {1, 2, 3, 31, 0, 17};
    // The low four bits of the mask are clear, so the lane index table lists 0 to 3 and then 255.
    // The five values after the mask are a separate list, whose length does not follow from the
    // four clear bits.
    d.laneIndex = w::LaneIndexRecord{0xFFFFFFF0u, {5, 6, 7, 8, 9}};
    d.profileBlock2 = profiles(1, 3);
    d.descriptorLevel = 2;
    d.conditions = std::vector<w::TimeRuleRecord>{{}};
    d.newerClassEntryLayout = true;
    w::ClassEntryRecord e{4, 5, 6, 7, 0x99, true, 42};
    d.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{{e}};
    d.storedBits85 = {true, false};
    Section s(d);
    const auto data = s.load();

    EXPECT_EQ(data->classMasks(), (std::vector<std::uint32_t>{0x10, 0x20, 0x400}));
    EXPECT_EQ(data->classMaskValues(), (std::vector<std::uint8_t>{1, 2, 3, 31, 0, 17}));
    // From version 29 on this header field is filled in by the second stage, so it must not be
    // relied on after opening alone. The width 2 is binary 10, two bits long.
    EXPECT_EQ(data->header().classMaskBits, 2u);  // bit length of the width

    EXPECT_EQ(data->laneIndex(), (std::vector<std::uint32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(data->laneIndexBits(), 3u);
    EXPECT_EQ(data->laneIndexTable()[0], 0);
    EXPECT_EQ(data->laneIndexTable()[3], 3);
    EXPECT_EQ(data->laneIndexTable()[4], 255);

    // The class table of the class entry block, read at level 2.
    EXPECT_EQ(data->header().descriptorLevel, 2u);
    EXPECT_EQ(data->header().classDescriptorTable, s.at("descriptors"));
    // The masked part is value24 of the third class. Finding it shows that the descriptors were
    // read with the right record size up to the last one.
    EXPECT_EQ(data->classDescriptors()[2].words[1] & 0xFFFFFF, 0x123456u);

    ASSERT_EQ(data->classEntries().size(), 1u);
    // The newer layout stores kind, a, b and c as they are, so 4, 5, 6, 7 come back unchanged. The
    // older layout packs them into a code that has to be translated.
    const ClassEntry& got = data->classEntries()[0];
    EXPECT_EQ(got.kind, 4u);
    EXPECT_EQ(got.a, 5u);
    EXPECT_EQ(got.b, 6u);
    EXPECT_EQ(got.c, 7u);
    EXPECT_EQ(got.value, 0x99u);
    EXPECT_EQ(got.extra, 42u);
    EXPECT_EQ(data->classEntryIndexBits(), 0u);

    EXPECT_NE(data->table(RoadGraphData::Lane1), nullptr);
    EXPECT_NE(data->table(RoadGraphData::Lane2), nullptr);
    EXPECT_EQ(data->table(RoadGraphData::OldLayout), nullptr);
    EXPECT_TRUE(data->header().storedBits85[0]);
    EXPECT_FALSE(data->header().storedBits85[1]);
}

TEST(RoadGraphTables, DecodingTablesAreTheWritersCodes) {
    w::RoadGraphDescription d = graph(27);
    // The codes are built from the values themselves, so the table must return 1000 and not its
    // place in the list.
    d.tableValues["x"] = {10, 20, 30, 40, 1000};
    Section s(d);
    const auto data = s.load();
    writer::BitSink bits;
    // The values are encoded out of table order and decoded one after another from the same
    // reader. A code taken with the wrong length would shift the start of those that follow.
    for (std::uint32_t v : {1000u, 10u, 40u}) s.written.codes.at("x").encode(bits, v);
    // Zero bits behind the last code, so a decoder that looks further ahead than the code is long
    // still finds data to read.
    bits.put(0, 32);
    os::CMemoryInputStream in(bits.bytes().data(), static_cast<std::uint32_t>(bits.bytes().size()));
    os::BitReader r = os::BitReader::BitReaderAt(in, 0, 0);
    const PrefixCodeTable& x = *data->table(RoadGraphData::XDelta);
    EXPECT_EQ(x.decode(r), 1000u);
    EXPECT_EQ(x.decode(r), 10u);
    EXPECT_EQ(x.decode(r), 40u);
}

TEST(RoadGraphTables, DamagedTablesFailTheStageAndLeaveTheHeader) {
    struct Case {
        const char* name;
        std::function<void(w::RoadGraphDescription&)> change;
    };
    // The header of each of these graphs opens normally; the damage shows when the tables are
    // read. Kind 15 loads in the version 27 test and 16 is refused. A count of 0x40000000 classes
    // must be checked before memory is reserved for it. Eight lane fields would make masks of 9 x
    // 4 = 36 bits, more than a 32-bit word holds.
    const Case cases[] = {
        {"restriction kind 16",
         [](auto& d) {
             d.restrictionKinds = std::vector<std::uint32_t>{2, 16};
         }},
        {"more classes than the file holds", [](auto& d) { d.classCountOverride = 0x40000000u; }},
        {"class mask values wider than a word",
         [](auto& d) {
             d.laneFieldCount = 8;
             d.classMaskCount = 1;
         }},
        {"node links past the end", [](auto& d) { d.nodeLinks = w::NodeLinkRecord{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoadGraphDescription d = graph(28);
        c.change(d);
        const w::WrittenRoadGraph written = w::writeRoadGraph(d);
        testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
        std::unique_ptr<os::InputStream> stream(source.openStream(written.headerOffset, 0));
        RoadGraphData data(*stream, source, written.headerOffset, false);
        // Just the last case shortens the file; the others hand over the full size and fail on
        // their contents. The position of the links is looked up inside the conditional because
        // the other graphs are written without them.
        const bool cutInLinks = std::string(c.name) == "node links past the end";
        // The file cut inside the node link directory.
        testing::BorrowedSource cut(written.bytes.data(),
                                    cutInLinks ? written.positions.at("links") + 10 : written.bytes.size());
        expectFormatError([&] { data.ensureTables(cut); });
        EXPECT_FALSE(data.isLoaded());
        // Whether or not this table had been read before the failure, nothing of the stage may
        // remain. A half-filled graph would look usable to the other maps that share it.
        EXPECT_EQ(data.table(RoadGraphData::XDelta), nullptr);
        // Other maps may hold the graph: what the header gave stays.
        ASSERT_NE(data.profiles(), nullptr);
        EXPECT_NE(data.attributeDictionary(), nullptr);
        EXPECT_NE(data.table(RoadGraphData::First), nullptr);
        EXPECT_EQ(data.header().version, 28u);
        // The retry makes sense in this case alone: the bytes are intact and the first source was
        // merely too short. In the other cases the contents stay damaged however often they are
        // read.
        if (cutInLinks) {
            // The next load tries again, and the whole file loads.
            data.ensureTables(source);
            EXPECT_TRUE(data.isLoaded());
            EXPECT_EQ(data.nodeLinks().width, 0u);
            EXPECT_NE(data.table(RoadGraphData::XDelta), nullptr);
        }
    }
}

// clear() goes further than a failed second stage: the profiles, the dictionary and the first
// decoding table, which came with the header, are gone as well. The destructor afterwards runs on
// the emptied object.
TEST(RoadGraphTables, ClearIsSafeTwiceAndOnALoadedGraph) {
    Section s(graph(30));
    auto data = s.load();
    data->clear();
    data->clear();
    EXPECT_EQ(data->profiles(), nullptr);
    EXPECT_EQ(data->attributeDictionary(), nullptr);
    EXPECT_EQ(data->table(RoadGraphData::First), nullptr);
    EXPECT_TRUE(data->classDescriptors().empty());
    EXPECT_FALSE(data->isLoaded());
}

// ---- sharing ----

// Counts the streams it hands out: a second stage that runs again opens
// some.
class CountingSource final : public os::StreamSource {
public:
    CountingSource(const std::vector<std::uint8_t>& bytes, std::atomic<int>& opened)
        : inner_(bytes.data(), bytes.size()), bytes_(bytes), opened_(opened) {}
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        ++opened_;
        return inner_.openStream(offset, length);
    }
    // The clone shares the counter and the bytes, so streams opened through it are counted too.
    // Both are held by reference and must outlive the source and its clones.
    os::StreamSource* clone() override { return new CountingSource(bytes_, opened_); }
    std::uint64_t size() override { return inner_.size(); }
    const os::String& name() const override { return os::String::emptyString(); }

private:
    testing::BorrowedSource inner_;
    const std::vector<std::uint8_t>& bytes_;
    // Atomic because the two-thread test gives each thread its own source over this one counter.
    std::atomic<int>& opened_;
};

TEST(RoadGraphSharing, OneKeyOneGraphTablesLoadedOnceFreedAtTheLastUser) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(graph(29));
    std::atomic<int> opened{0};
    CountingSource source(written.bytes, opened);
    SharedSectionRegistry& registry = SharedSectionRegistry::instance();
    // The two identities share their stamp, and the stamp is the hash, so they land in the same
    // bucket and only the comparison of the last part tells them apart.
    const MapIdentity key{0x5150001u, 2026, 12, 16};
    const MapIdentity other{0x5150001u, 2026, 12, 17};

    std::unique_ptr<os::InputStream> h1(source.openStream(written.headerOffset, 0));
    RoadGraphData* first = registry.acquire(key, *h1, source, written.headerOffset, true, false);
    EXPECT_FALSE(first->isLoaded());
    EXPECT_TRUE(first->graphFlag());
    EXPECT_TRUE(registry.loadDetails(*first, source));
    EXPECT_TRUE(first->isLoaded());

    std::unique_ptr<os::InputStream> h2(source.openStream(written.headerOffset, 0));
    // Taken after h2 is opened, so that stream does not count. From here to the check, the number
    // rises if acquire or loadDetails opens anything.
    const int before = opened;
    RoadGraphData* second = registry.acquire(key, *h2, source, written.headerOffset, true, true);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(registry.loadDetails(*second, source));
    EXPECT_EQ(opened, before);  // neither the header nor the tables again
    EXPECT_EQ(registry.useCount(key), 2u);

    // Another release day is another graph.
    std::unique_ptr<os::InputStream> h3(source.openStream(written.headerOffset, 0));
    RoadGraphData* third = registry.acquire(other, *h3, source, written.headerOffset, false, false);
    EXPECT_NE(third, first);
    // This was the sole use, so the call frees the graph and third is left dangling. The registry
    // is therefore asked by identity and not through the pointer.
    third->release();
    EXPECT_EQ(registry.useCount(other), 0u);

    first->release();
    EXPECT_EQ(registry.useCount(key), 1u);
    EXPECT_TRUE(second->isLoaded());  // still there for its other user
    second->release();
    EXPECT_EQ(registry.useCount(key), 0u);

    // A graph the registry does not hold is not loaded through it.
    std::unique_ptr<os::InputStream> h4(source.openStream(written.headerOffset, 0));
    // This graph was made directly and has the same key as the one just freed. loadDetails looks
    // up by identity, so the check has to come after the last release; with a use still out it
    // would find the registered graph and return true.
    RoadGraphData own(*h4, source, written.headerOffset, false);
    own.setKey(key);
    EXPECT_FALSE(registry.loadDetails(own, source));
    EXPECT_FALSE(own.isLoaded());
}

TEST(RoadGraphSharing, TheKeyIsTheMapsIdentityAndReleaseDate) {
    // Writes a map header and reads it back, so the key is taken from parsed fields. Year, month
    // and day become number, firstPart and secondPart.
    auto keyOf = [](std::uint32_t stamp, std::uint16_t year, std::uint8_t month, std::uint8_t day,
                    std::uint32_t dataSize) {
        w::MapHeader h;
        h.stamp = stamp;
        h.year = year;
        h.month = month;
        h.day = day;
        h.dataSize = dataSize;
        const std::vector<std::uint8_t> bytes = w::writeMapHeader(h);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        MapFileHeader header;
        header.read(stream);
        return MapIdentity::fromMap(header);
    };
    const MapIdentity key = keyOf(0x01020304u, 2026, 12, 16, 1000);
    EXPECT_EQ(key, (MapIdentity{0x01020304u, 2026, 12, 16}));
    EXPECT_EQ(keyOf(0x01020304u, 2026, 12, 16, 5000), key);  // the rest of the header does not count
    // Each of the four parts is changed alone and must make a new key. If one were ignored, two
    // releases of a map would share a graph that fits just one of them.
    EXPECT_NE(keyOf(0x01020305u, 2026, 12, 16, 1000), key);
    EXPECT_NE(keyOf(0x01020304u, 2025, 12, 16, 1000), key);
    EXPECT_NE(keyOf(0x01020304u, 2026, 11, 16, 1000), key);
    EXPECT_NE(keyOf(0x01020304u, 2026, 12, 15, 1000), key);
}

TEST(RoadGraphSharing, AFailedOpeningRecordsNothing) {
    w::RoadGraphDescription d = graph(27);
    d.version = 32;
    const w::WrittenRoadGraph written = w::writeRoadGraph(d);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    const MapIdentity key{0xBAD, 2020, 1, 1};
    std::unique_ptr<os::InputStream> h(source.openStream(written.headerOffset, 0));
    // acquire throws before the caller gets a pointer, so nobody could give a recorded use back.
    // The entry must not exist at all.
    expectFormatError([&] {
        SharedSectionRegistry::instance().acquire(key, *h, source, written.headerOffset, false, false);
    });
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);

    // Nor does a failed second stage asked for with the header.
    d = graph(27);
    d.restrictionKinds = std::vector<std::uint32_t>{16};
    const w::WrittenRoadGraph broken = w::writeRoadGraph(d);
    testing::BorrowedSource brokenSource(broken.bytes.data(), broken.bytes.size());
    std::unique_ptr<os::InputStream> bh(brokenSource.openStream(broken.headerOffset, 0));
    // Here the header is valid and the exception comes from the second stage inside acquire. The
    // graph already built has to go with it, and the same key still counts 0 uses.
    expectFormatError([&] {
        SharedSectionRegistry::instance().acquire(key, *bh, brokenSource, broken.headerOffset, false, true);
    });
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);
}

TEST(RoadGraphSharing, TheLastReleaseHandsTheGraphBack) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(graph(29));
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    SharedSectionRegistry& registry = SharedSectionRegistry::instance();
    const MapIdentity identity{0x33, 2027, 1, 2};
    std::unique_ptr<os::InputStream> h(source.openStream(written.headerOffset, 0));
    RoadGraphData* first = registry.acquire(identity, *h, source, written.headerOffset, false, false);
    // The same stream is passed again although the first call has read through it. That works
    // because a hit does not touch the stream.
    RoadGraphData* second = registry.acquire(identity, *h, source, written.headerOffset, false, false);
    ASSERT_EQ(first, second);
    EXPECT_EQ(registry.release(nullptr), nullptr);
    EXPECT_EQ(registry.release(first), nullptr);
    EXPECT_EQ(registry.useCount(identity), 1u);
    // The registry's release hands the graph over without destroying it, unlike
    // RoadGraphData::release. From here the test owns it.
    EXPECT_EQ(registry.release(second), second);
    EXPECT_EQ(registry.useCount(identity), 0u);
    // No longer the registry's: a further release finds nothing.
    EXPECT_EQ(registry.release(second), nullptr);
    // Freed by hand: calling second->release() now would find no entry and leave the object alive.
    delete second;
}

// Stamps that fall into one bucket, equal stamps among them, more maps than
// the registry's first buckets: each identity its own graph.
TEST(RoadGraphSharing, IdentitiesThatShareABucketKeepTheirOwnGraphs) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(graph(29));
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    SharedSectionRegistry& registry = SharedSectionRegistry::instance();
    std::vector<MapIdentity> identities;
    // Dividing by 2 gives neighbours the same stamp: maps 0 and 1 have 0, maps 38 and 39 have
    // 0x4C000. The number 2000 + i keeps all 40 identities different.
    for (std::uint32_t i = 0; i < 40; ++i)
        identities.push_back({0x4000u * (i / 2), static_cast<std::uint16_t>(2000 + i), 5, 6});
    std::vector<RoadGraphData*> graphs;
    for (const MapIdentity& identity : identities) {
        // A fresh stream each time, because every one of these calls is a miss and reads the
        // header from the start.
        std::unique_ptr<os::InputStream> h(source.openStream(written.headerOffset, 0));
        graphs.push_back(registry.acquire(identity, *h, source, written.headerOffset, false, false));
    }
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(graphs[i], graphs[j]) << i << " " << j;
        EXPECT_EQ(graphs[i]->key(), identities[i]);
        EXPECT_EQ(registry.useCount(identities[i]), 1u);
    }
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        graphs[i]->release();
        // Removing one entry must not lose those chained behind it, so the next identity is
        // checked after each release. The last one has no successor.
        EXPECT_EQ(registry.useCount(identities[i]), 0u);
        if (i + 1 < graphs.size()) {
            EXPECT_EQ(registry.useCount(identities[i + 1]), 1u);
        }
    }
}

TEST(RoadGraphSharing, TwoThreadsOpeningOneMapGetOneGraph) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(graph(31));
    const MapIdentity key{0x7417, 2025, 6, 30};
    // Each thread writes its own slot, and the slots are read after both joins, so they need no
    // lock.
    RoadGraphData* got[2] = {nullptr, nullptr};
    std::atomic<int> opened{0};
    auto open = [&](int i) {
        // Source and stream belong to the thread. The registry, the written bytes and the counter
        // are what the two have in common.
        CountingSource source(written.bytes, opened);
        std::unique_ptr<os::InputStream> h(source.openStream(written.headerOffset, 0));
        got[i] =
            SharedSectionRegistry::instance().acquire(key, *h, source, written.headerOffset, false, true);
    };
    std::thread a(open, 0);
    std::thread b(open, 1);
    a.join();
    b.join();
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    // Both threads ask for the tables, so the graph has to be loaded whichever of them came first.
    EXPECT_TRUE(got[0]->isLoaded());
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 2u);
    got[0]->release();
    got[1]->release();
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);
}

TEST(GraphStreamSet, ElevenStreamsWhoseCursorsAreTheirOwn) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(graph(27));
    std::atomic<int> opened{0};
    CountingSource source(written.bytes, opened);
    // Created with new because the destructor is private; the set goes away through release()
    // alone.
    auto* set = new GraphStreamSet(source);
    EXPECT_EQ(opened, 11);
    EXPECT_EQ(set->refCount(), 1u);
    os::InputStream& nodes = set->stream(GraphStreamSet::Nodes);
    os::InputStream& edges = set->stream(GraphStreamSet::Edges);
    EXPECT_NE(&nodes, &edges);
    EXPECT_EQ(nodes.size(), written.bytes.size());
    // Both cursors are placed before either stream is read. With a shared cursor the second seek
    // would undo the first, and nodes would read the start of the file.
    nodes.seek(written.headerOffset, os::kSeekBegin);
    edges.seek(0, os::kSeekBegin);
    // The letters are read as a little-endian word: the bytes 59 52 52 46 give 0x46525259.
    EXPECT_EQ(nodes.readUInt32(), 0x46525259u);  // "YRRF"
    EXPECT_EQ(edges.readUInt32(), 0x4450414Du);  // "MAPD"
    set->addRef();
    set->release();
    EXPECT_EQ(set->refCount(), 1u);
    // Drops the creator's reference, the last one, which frees the set together with its streams;
    // nodes and edges are dangling after this.
    set->release();
}

}  // namespace
}  // namespace map
