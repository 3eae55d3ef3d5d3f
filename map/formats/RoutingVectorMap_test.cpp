/*
 * Checks routing maps from end to end: a map description is written to bytes in memory, sometimes
 * patched at known offsets, then opened and compared with what was described. Two pieces of state
 * outlive a single map. The shared registry hands out one graph per release identity, stamp and
 * date together, for as long as a map uses it, so a case that needs a graph of its own changes the
 * stamp or the day. The spatial index factory is global too, and the test that installs one takes
 * it out again.
 */
#include "map/formats/RoutingVectorMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "map/MapExceptions.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::putU32;
using testing::u32At;
namespace w = writer;

// The map keeps ownership; the result is valid only while the unique_ptr holds it. An empty
// pointer or another kind of map gives null, so callers assert on the opened map before they use
// the result.
RoutingVectorMap* routingOf(const std::unique_ptr<Map>& map) {
    return dynamic_cast<RoutingVectorMap*>(map.get());
}

// A routing map object over bytes that is not opened yet, for the cases
// whose members matter after a failed open.
std::unique_ptr<RoutingVectorMap> unopened(const Bytes& bytes, std::uint16_t language = 1033) {
    MapFileLocation location;
    location.streamSource = new testing::MemorySource(bytes);
    auto map = std::make_unique<RoutingVectorMap>(location);
    map->setLanguage(language);
    return map;
}

// An entry is eight bytes, a position and a second word, so entry 2 sits at table + 16. Entry 5
// shows the exception to the conversion: a stored position of 0 stays 0 and is not turned into the
// table's own offset, while its second word, 33, is still kept.
TEST(RoutingVectorMapTest, SectionTablePositionsBecomeMapOffsetsAndAbsentEntriesStayAsStored) {
    const w::WrittenRoutingMap written = w::writeRoutingMap(testing::smallRoutingMap());
    const std::uint32_t table = written.sectionTable;
    // Stored as a distance back from the table.
    ASSERT_EQ(u32At(written.bytes, table + 2 * 8), table - written.sectionPositions[2]);

    std::unique_ptr<Map> map = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = *routingOf(map);
    EXPECT_TRUE(routing.sectionTablePresent());
    RoutingVectorMap::SectionTable expected{};
    expected[2] = {written.sectionPositions[2], 10};
    expected[5] = {0, 33};
    EXPECT_EQ(routing.sectionTable(), expected);

    // A table moved to the end of the file, with an entry stored as (40, 7).
    Bytes moved = written.bytes;
    // The new table starts at the old file end and takes 64 bytes, eight entries of eight. Entry 3
    // stores 40, which becomes movedTable - 40. The header word at 240 has to be redirected as
    // well, or the reader would still use the old table.
    const auto movedTable = static_cast<std::uint32_t>(moved.size());
    moved.resize(moved.size() + 64, 0);
    putU32(moved, movedTable + 3 * 8, 40);
    putU32(moved, movedTable + 3 * 8 + 4, 7);
    putU32(moved, 240, movedTable);
    std::unique_ptr<Map> movedMap = testing::openRoutingMap(moved);
    ASSERT_TRUE(movedMap);
    EXPECT_EQ(routingOf(movedMap)->sectionTable()[3], (RoutingVectorMap::SectionEntry{movedTable - 40, 7}));
    // Entry 2 was filled in the old table and is zero in the new one, so an empty result shows
    // that nothing was taken from the old place.
    EXPECT_EQ(routingOf(movedMap)->sectionTable()[2], (RoutingVectorMap::SectionEntry{}));

    w::RoutingMapDescription without = testing::smallRoutingMap();
    without.withSectionTable = false;
    // Another layout is another release: maps of one release share the graph.
    without.header.stamp += 1;
    std::unique_ptr<Map> plain = testing::openRoutingMap(w::writeRoutingMap(without).bytes);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(routingOf(plain)->sectionTablePresent());
    EXPECT_EQ(routingOf(plain)->sectionTable(), RoutingVectorMap::SectionTable{});
}

TEST(RoutingVectorMapTest, TheDirectoryIsKeptAsStoredAndAMapWithoutOneDoesNotOpen) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    // Eight 32-bit words, one of them zero, so a zero in the middle must neither end the directory
    // nor be dropped. The map keeps them as raw bytes, which is why word i is read back at byte 4
    // * i.
    d.directory = {11, 22, 33, 0, 55, 66, 77, 88};
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    std::unique_ptr<Map> map = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(map);
    EXPECT_EQ(routingOf(map)->directoryPosition(), written.directory);
    const RoutingVectorMap::Directory& copy = routingOf(map)->directory();
    for (std::size_t i = 0; i < d.directory.size(); ++i)
        EXPECT_EQ(u32At(Bytes(copy.begin(), copy.end()), 4 * i), d.directory[i]) << i;

    // Without a directory the sections are built, and the open still fails.
    d.withDirectory = false;
    // The object is made by hand because a failed open through the helper leaves no map to look
    // at. Here the members that were filled before the failure can still be read.
    auto orphan = unopened(w::writeRoutingMap(d).bytes);
    EXPECT_FALSE(orphan->open(0));
    EXPECT_NE(orphan->roadSection(), nullptr);
    EXPECT_EQ(orphan->loadedSections(), RoutingVectorMap::kOpenedSections);
    EXPECT_EQ(orphan->directory(), RoutingVectorMap::Directory{});
}

TEST(RoutingVectorMapTest, ADirectoryInFrontOfTheGraphLeavesTheGraphRunningToTheEnd) {
    w::WrittenRoutingMap written = w::writeRoutingMap(testing::smallRoutingMap());
    // The header word at 252 holds the directory position. Pointing it at section 2 makes that
    // section's bytes the directory, hence the 1 expected as its first byte below.
    putU32(written.bytes, 252, written.sectionPositions[2]);
    std::unique_ptr<Map> map = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(map);
    EXPECT_EQ(routingOf(map)->graph()->header().nodeCount, 4u);
    EXPECT_EQ(routingOf(map)->directory()[0], 1);
}

// Rows are traced in the order current, 1033, header language. With texts 1049, 1031 and 1033,
// current 1036 is missing and 1033 wins; without 1033 the header's 1049 is taken. In the fifth row
// the header names 1031 but the only texts are 1049, so nothing can be selected and the map does
// not open. The graph's own language is not a fallback by itself.
TEST(RoutingVectorMapTest, TheLanguageIsTheCurrentOneElseUsEnglishElseTheHeadersOne) {
    const struct {
        std::uint16_t headerLanguage;
        std::uint16_t graphLanguage;
        std::vector<std::uint16_t> further;
        std::uint16_t current;
        bool opens;
        std::uint16_t selected;
    } cases[] = {
        {1049, 1049, {}, 1033, true, 1049},
        {1049, 1049, {1031, 1033}, 1031, true, 1031},
        {1049, 1049, {1031, 1033}, 1036, true, 1033},
        {1049, 1049, {1031}, 1036, true, 1049},
        {1031, 1049, {}, 1036, false, 0},
        {1031, 1049, {1031}, 1036, true, 1031},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.headerLanguage) + " current " + std::to_string(c.current));
        w::RoutingMapDescription d = testing::smallRoutingMap();
        d.header.language = c.headerLanguage;
        d.graph.language = c.graphLanguage;
        for (std::uint16_t id : c.further)
            d.furtherTexts.push_back({id, {u"Street " + std::u16string(1, u'A')}});
        std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0, c.current);
        ASSERT_EQ(map != nullptr, c.opens);
        // A refused map was the expected result here, and there is no language to check.
        if (!map) continue;
        const MapStringsLanguage* selected = routingOf(map)->strings().currentLanguage();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->languageId, c.selected);
    }
}

TEST(RoutingVectorMapTest, TextsAreReadFromTheGraphsTextArea) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.furtherTexts.push_back({1031, {u"Hauptstrasse", u"Flussweg"}});
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = *routingOf(map);
    os::String text;
    // The last argument names the language to read from, so one open map can serve texts in both
    // languages.
    ASSERT_TRUE(routing.readString(1, text, 1049));
    EXPECT_EQ(testing::ascii(text), "River Road");
    ASSERT_TRUE(routing.readString(0, text, 1031));
    EXPECT_EQ(testing::ascii(text), "Hauptstrasse");
    // A reference is one bit wider than a text id: two texts, one bit of id.
    EXPECT_EQ(routing.sectionContext()->textIdWidth(), 1u);
}

TEST(RoutingVectorMapTest, TheSmallCacheFlagGivesCacheProfileZero) {
    const Bytes bytes = w::writeRoutingMap(testing::smallRoutingMap()).bytes;
    // The values pair bit 0x80 with and without 0x04, so the profile is shown to follow 0x80
    // alone.
    for (std::uint32_t flags : {0x00u, 0x80u, 0x84u, 0x04u}) {
        std::unique_ptr<Map> map = testing::openRoutingMap(bytes, flags);
        ASSERT_TRUE(map) << flags;
        EXPECT_EQ(routingOf(map)->sectionContext()->cacheProfile(), (flags & 0x80) ? 0u : 1u) << flags;
    }
}

TEST(RoutingVectorMapTest, OpeningFillsTheMapFromTheHeaderAndTheGraph) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.outline.fill(0x5A);
    d.header.options = 0;
    d.graph.coordinateBits = 22;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = *routingOf(map);

    // The outline is kept byte for byte except at one index, where the graph's coordinate bits
    // replace the stored byte: 22 stands among the 0x5A bytes.
    RoutingVectorMap::OutlineRecord outline;
    outline.fill(0x5A);
    outline[RoutingVectorMap::kOutlineCoordinateBits] = 22;
    EXPECT_EQ(routing.outlineRecord(), outline);
    EXPECT_EQ(map->getGraphLevel(), 22);
    // The flag is the reverse of the header word: options 0 gives true, and options 1 gives false
    // further down.
    EXPECT_TRUE(routing.optionFlag());
    EXPECT_TRUE(map->hasRoutingGraph());
    EXPECT_EQ(map->getStamp(), 0x0EA7BEEFu);
    // Halved bounds, and the cosine of their middle latitude.
    EXPECT_EQ(map->bounds(), os::Rect(-1000, 500, 3000, 4500));
    // The middle lies between 500 and 4500 in the already halved bounds: (500 + 4500) / 2 = 2500.
    EXPECT_EQ(routing.middleCosine(), os::fixedCos(2500));
    EXPECT_EQ(routing.mapWord(), 0u);

    // Only the options change, so this map has the same release identity as the one still open and
    // shares its graph. The differing flag therefore has to come from each map's own header.
    d.header.options = 1;
    std::unique_ptr<Map> other = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(other);
    EXPECT_FALSE(routingOf(other)->optionFlag());
}

TEST(RoutingVectorMapTest, OpeningLoadsTheHeaderAndLoadAddsTheGraphTablesOnce) {
    const Bytes bytes = w::writeRoutingMap(testing::smallRoutingMap()).bytes;
    std::unique_ptr<Map> map = testing::openRoutingMap(bytes, 0x04);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = *routingOf(map);
    // 12 is 0x04 | 0x08: both bits are set after opening although only 0x04 was asked for.
    EXPECT_EQ(routing.loadedSections(), 12u);
    EXPECT_FALSE(routing.graph()->isLoaded());
    // One table can already be reached at this point, so a false isLoaded() does not mean that the
    // graph has no tables at all.
    EXPECT_NE(routing.graph()->table(RoadGraphData::First), nullptr);

    // The steps run in order on one map and the word only grows. Asking for 0x04 or 0x08 again
    // changes nothing, 0x01 alone brings in the remaining bits up to 0x1F, and 0x10 then finds its
    // part loaded.
    const struct {
        std::uint32_t flags;
        std::uint32_t word;
    } steps[] = {{0x04, 12}, {0x08, 12}, {0x01, 0x1F}, {0x10, 0x1F}};
    for (const auto& s : steps) {
        EXPECT_TRUE(map->load(s.flags)) << s.flags;
        EXPECT_EQ(routing.loadedSections(), s.word) << s.flags;
        EXPECT_EQ(routing.graph()->isLoaded(), s.word == 0x1F) << s.flags;
    }

    // Opening with a table flag loads them through its closing load.
    std::unique_ptr<Map> full = testing::openRoutingMap(bytes, 0x02);
    ASSERT_TRUE(full);
    EXPECT_EQ(routingOf(full)->loadedSections(), 0x1Fu);
}

TEST(RoutingVectorMapTest, MapsOfOneReleaseShareOneGraphReadOnce) {
    const w::WrittenRoutingMap written = w::writeRoutingMap(testing::smallRoutingMap());
    // The second copy's graph header is broken: opening it must not read it.
    Bytes unread = written.bytes;
    unread[written.dataOffset] = 'X';

    std::unique_ptr<Map> first = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(first);
    // The key is copied by value because it is used again after both maps, and the graph with
    // them, are gone.
    const MapIdentity key = routingOf(first)->graph()->key();
    std::unique_ptr<Map> second = testing::openRoutingMap(unread);
    ASSERT_TRUE(second);
    EXPECT_EQ(routingOf(second)->graph(), routingOf(first)->graph());
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 2u);

    // Another release day is another graph; alone, the broken one fails.
    w::RoutingMapDescription later = testing::smallRoutingMap();
    // The stamp stays the same and only the day differs, which shows that the date is part of the
    // identity.
    later.header.day = 15;
    std::unique_ptr<Map> third = testing::openRoutingMap(w::writeRoutingMap(later).bytes);
    ASSERT_TRUE(third);
    EXPECT_NE(routingOf(third)->graph(), routingOf(first)->graph());

    // Both users must go before the graph is dropped. With the count at 0, the broken copy has to
    // read its own graph header and fails, which proves that its earlier success came from
    // sharing.
    first.reset();
    second.reset();
    EXPECT_EQ(SharedSectionRegistry::instance().useCount(key), 0u);
    EXPECT_FALSE(testing::openRoutingMap(unread));
}

TEST(RoutingVectorMapTest, TwoThreadsOpeningOneMapGetOneGraph) {
    const Bytes bytes = w::writeRoutingMap(testing::smallRoutingMap()).bytes;
    // Both maps are destroyed at the end of a round, so the next round starts with no shared graph
    // and the threads again compete to create it.
    for (int round = 0; round < 8; ++round) {
        std::unique_ptr<RoutingVectorMap> maps[2] = {unopened(bytes), unopened(bytes)};
        bool opened[2] = {false, false};
        std::thread a([&] { opened[0] = maps[0]->open(0); });
        std::thread b([&] { opened[1] = maps[1]->open(0); });
        // The results are read only after both joins; until then the threads may still be writing
        // them.
        a.join();
        b.join();
        ASSERT_TRUE(opened[0] && opened[1]);
        EXPECT_EQ(maps[0]->graph(), maps[1]->graph());
        EXPECT_EQ(SharedSectionRegistry::instance().useCount(maps[0]->graph()->key()), 2u);
    }
}

TEST(RoutingVectorMapTest, RefusedMapsOpenToNothingAndDamagedContainersThrow) {
    enum Outcome { Opens, Refused, Throws };
    // A change edits the description before writing, so the file is consistent but describes an
    // unacceptable map. Damage patches the finished bytes and gets the written positions as an
    // argument, since a lambda stored as a plain function pointer cannot capture them. In "section
    // before the file" the first entry stores a distance of table + 1, which would put the section
    // at -1.
    const struct {
        const char* name;
        void (*change)(w::RoutingMapDescription&);
        void (*damage)(Bytes&, const w::WrittenRoutingMap&);
        Outcome outcome;
    } cases[] = {
        {"as written", nullptr, nullptr, Opens},
        {"graph version 24", [](w::RoutingMapDescription& d) { d.graph.version = 24; }, nullptr, Refused},
        {"graph version 32", [](w::RoutingMapDescription& d) { d.graph.version = 32; }, nullptr, Refused},
        {"2^26 nodes", [](w::RoutingMapDescription& d) { d.graph.nodeCount = 1u << 26; }, nullptr, Refused},
        {"no directory", [](w::RoutingMapDescription& d) { d.withDirectory = false; }, nullptr, Refused},
        {"no language it may show", [](w::RoutingMapDescription& d) { d.header.language = 1031; }, nullptr,
         Refused},
        {"graph magic", nullptr, [](Bytes& b, const w::WrittenRoutingMap& m) { b[m.dataOffset + 1] = 'Q'; },
         Refused},
        {"extension cut", nullptr, [](Bytes& b, const w::WrittenRoutingMap&) { b.resize(400); }, Throws},
        {"section table outside", nullptr,
         [](Bytes& b, const w::WrittenRoutingMap&) {
             // Only eight bytes remain from this position, room for one entry of the eight.
             putU32(b, 240, static_cast<std::uint32_t>(b.size()) - 8);
         },
         Throws},
        {"section before the file", nullptr,
         [](Bytes& b, const w::WrittenRoutingMap& m) { putU32(b, m.sectionTable, m.sectionTable + 1); },
         Throws},
        {"directory outside", nullptr,
         [](Bytes& b, const w::WrittenRoutingMap&) {
             // Only one of the directory's eight words fits behind this position.
             putU32(b, 252, static_cast<std::uint32_t>(b.size()) - 4);
         },
         Throws},
        {"data offset outside", nullptr,
         [](Bytes& b, const w::WrittenRoutingMap&) { putU32(b, 92, static_cast<std::uint32_t>(b.size())); },
         Throws},
    };
    // The loop variable must stay a reference: the stamp is 0x7000 plus the row's index, found by
    // subtracting the array start from the address of c. The third row gets 0x7002.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingMapDescription d = testing::smallRoutingMap();
        // A release of its own, so that no graph of another case is shared.
        d.header.stamp = 0x7000 + static_cast<std::uint32_t>(&c - cases);
        if (c.change) c.change(d);
        const w::WrittenRoutingMap written = w::writeRoutingMap(d);
        Bytes bytes = written.bytes;
        if (c.damage) c.damage(bytes, written);
        switch (c.outcome) {
        case Opens:
            EXPECT_TRUE(testing::openRoutingMap(bytes));
            break;
        case Refused:
            EXPECT_FALSE(testing::openRoutingMap(bytes));
            // A refused open must leave no use of the graph behind. The date has to match the one
            // the small map is written with, otherwise the count would be 0 for a key that nobody
            // ever used.
            EXPECT_EQ(SharedSectionRegistry::instance().useCount(MapIdentity{d.header.stamp, 2026, 3, 14}),
                      0u);
            break;
        case Throws:
            EXPECT_THROW(testing::openRoutingMap(bytes), MapFormatException);
            break;
        }
    }
}

class RecordedIndex : public RoadSpatialIndex {
public:
    RecordedIndex(RoadGraphData& data, MapGraphSection& section) : data(data), section(section) {}
    void edgesIn(const os::Rect&, std::vector<std::uint32_t>&, std::vector<std::uint64_t>&) override {}
    bool projectOnEdge(const os::Point&, std::uint32_t, Projection&) override { return false; }
    void projectWithin(const os::Point&, std::int32_t, std::vector<Projection>&) override {}

    RoadGraphData& data;
    MapGraphSection& section;
};

TEST(RoutingVectorMapTest, TheSpatialIndexComesFromTheInstalledFactoryAndMapsOpenWithoutOne) {
    const Bytes bytes = w::writeRoutingMap(testing::smallRoutingMap()).bytes;
    // This map stays open while the next one is opened, so both share one graph. The second still
    // gets an index, which shows that the index belongs to the map and not to the shared graph.
    std::unique_ptr<Map> bare = testing::openRoutingMap(bytes);
    ASSERT_TRUE(bare);
    EXPECT_EQ(routingOf(bare)->spatialIndex(), nullptr);

    RoadSpatialIndex::setFactory([](RoadGraphData& data, MapGraphSection& section) {
        return std::unique_ptr<RoadSpatialIndex>(new RecordedIndex(data, section));
    });
    std::unique_ptr<Map> indexed = testing::openRoutingMap(bytes);
    // The factory is removed before the first assertion after it, because a failing ASSERT returns
    // from the test and would leave it installed for later ones.
    RoadSpatialIndex::setFactory(nullptr);
    ASSERT_TRUE(indexed);
    auto* index = dynamic_cast<RecordedIndex*>(routingOf(indexed)->spatialIndex());
    ASSERT_TRUE(index);
    // Addresses are compared, not contents: the index must work on the very graph and section that
    // the map uses.
    EXPECT_EQ(&index->data, routingOf(indexed)->graph());
    EXPECT_EQ(&index->section, routingOf(indexed)->roadSection());
    EXPECT_EQ(&routingOf(indexed)->roadSection()->context(), routingOf(indexed)->sectionContext());
}

TEST(RoutingVectorMapTest, TheOpenedSectionReadsTheWrittenNetwork) {
    std::unique_ptr<Map> map =
        testing::openRoutingMap(w::writeRoutingMap(testing::smallRoadNetworkMap()).bytes, 0x01);
    ASSERT_TRUE(map);
    // Opening with 0x01 has already loaded the graph tables, so nodes and edges can be read
    // without a separate load.
    MapGraphSection& section = *routingOf(map)->roadSection();
    ASSERT_EQ(section.nodeCount(), 4u);
    ASSERT_EQ(section.edgeCount(), 3u);
    os::Point3 point;
    EXPECT_EQ(section.nodePoint(2, point).z, 9);
    EdgeRecord edge;
    section.readEdge(1, edge);
    EXPECT_EQ(edge.nodeA, 1u);
    EXPECT_EQ(edge.nodeB, 2u);
    // Edge 1 runs from node 1 to node 2 and is open in that direction only.
    EXPECT_NE(edge.flags & EdgeRecord::kForward, 0u);
    EXPECT_EQ(edge.flags & EdgeRecord::kBackward, 0u);
    std::vector<os::Point> line;
    section.readEdge(2, edge);
    EXPECT_EQ(section.edgePolyline(edge, line), 4u);
    EXPECT_EQ(testing::ascii(section.localText(1)), "River Road");

    // The directed view over it: the one-way edge 1 can be driven as 2 only.
    DirectedEdgeView& view = *routingOf(map)->directedView();
    // Each edge appears twice in the view, so 3 edges give 6. Edge 1 becomes 2 forwards and 3
    // backwards; since it ends at node 2, a backward use would show up among that node's outgoing
    // edges as 3.
    EXPECT_EQ(&view.wrapped(), &section);
    EXPECT_EQ(view.edgeCount(), 6u);
    NodeRecord node;
    std::vector<EdgeRecord> out;
    view.outgoingEdges(view.readNode(2, node), out);
    for (const EdgeRecord& e : out) EXPECT_NE(e.edgeId, 3u);
}

TEST(RoutingVectorMapTest, HeightsOfFarApartEndsRunBetweenThemAlongTheEdge) {
    w::RoutingMapDescription d = testing::smallRoadNetworkMap();
    // The changed heights need a stamp of their own, because a graph is shared by identity and not
    // by content.
    d.header.stamp = 0x0EA7BEF0;
    // Scaled by 512 the ends lie more than 2^31 apart.
    d.network->nodes[1].z = 3000000;
    d.network->nodes[3].z = -3000000;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = *routingOf(map);
    // Decoded by the plain section, and lifted from the flat polyline the
    // map's cached section keeps.
    MapGraphSection plain(*routing.graph(), *routing.streamSet(), *routing.sectionContext());
    MapGraphSection& cached = *routing.roadSection();
    std::vector<os::Point> flat;
    EdgeRecord flatEdge;
    // Reading the flat line first puts it in the cached section, so the 3D call in the loop has a
    // kept polyline to lift. Without this step both sections could decode from scratch and the
    // second path would go untested.
    cached.edgePolyline(cached.readEdge(2, flatEdge), flat);
    for (MapGraphSection* section : {&plain, &cached}) {
        EdgeRecord edge;
        section->readEdge(2, edge);
        std::vector<os::Point3> line;
        ASSERT_EQ(section->edgePolyline3D(edge, line), 4u);
        // Each end fits in 32 bits, 3000000 * 512 = 1536000000, but their difference is 3072000000
        // and does not fit in a signed 32-bit value. Interpolation has to work in something wider.
        EXPECT_EQ(line.front().z, 3000000 * 512);
        EXPECT_EQ(line.back().z, -3000000 * 512);
        // The edge falls from its first end to its last, so no point may lie above the one before
        // it. A wrapped difference would make the heights climb instead.
        for (std::size_t i = 1; i < line.size(); ++i) EXPECT_LE(line[i].z, line[i - 1].z) << i;
    }
}

}  // namespace
}  // namespace map
