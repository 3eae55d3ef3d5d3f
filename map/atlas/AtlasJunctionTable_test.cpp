/*
 * Border nodes are linked into rings, written out as junction tables and read back through
 * AtlasJunctionTable, whose answers must agree in both directions: from an element id to its
 * junction, and from a junction to its members and point. The byte image and the directory
 * position travel together, since the reader needs both to open. Records set up by hand then cover
 * layouts that atlas creation does not produce, and damage that must be refused on opening. The
 * last test goes the whole way through files, from creating an atlas to opening the table it
 * holds.
 */
#include "map/atlas/AtlasJunctionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/atlas/indexwriter/BorderNodeLinks.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFileLocation.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/JunctionTableWriter.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace junctiontable {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t junctionElement(std::int32_t mapNumber, std::int32_t local) {
    return app::RoutingGraph::makeElementId(mapNumber, local);
}

// The flag comes back as the member's flag, and the position as the junction's point when this
// node leads its ring. Tests that do not look at points leave x and y at 0.
BorderNode junctionNode(std::int32_t mapNumber, std::int32_t local, std::uint8_t flag, std::int32_t x = 0,
                        std::int32_t y = 0) {
    BorderNode node;
    node.id = junctionElement(mapNumber, local);
    node.flag = flag;
    node.precision = 24;
    node.x = x;
    node.y = y;
    return node;
}

// Links the nodes at the indices into one ring, in that order.
void ringOf(BorderNodeList& nodes, const std::vector<std::uint32_t>& ring) {
    // The modulo closes the ring: for {0, 1, 2} node 0 links to 1, node 1 to 2 and node 2 back to
    // 0. A node in no ring keeps the link it was made with. An index must not occur in two rings,
    // as the later call would overwrite its link.
    for (std::size_t i = 0; i < ring.size(); ++i) nodes[ring[i]].ring = ring[(i + 1) % ring.size()];
}

// The directory is a position within bytes, lead included. The source is given just a pointer and
// a size, so the tests keep this object in a local beside the source and the table.
struct WrittenTables {
    Bytes bytes;
    std::uint32_t directory = 0;
};

// The tables as atlas creation writes them, behind `lead` bytes of other data.
WrittenTables writeJunctionTables(const BorderNodeList& nodes, std::uint32_t lead = 13) {
    os::CBufferOutputStream out(256);
    // With bytes in front, positions counted from the start of the tables instead of the file
    // would land on the wrong data. The default of 13 also puts the tables at an odd offset.
    for (std::uint32_t i = 0; i < lead; ++i) out.writeByte(0xA5);
    WrittenTables written;
    written.directory = BorderNodeLinks::writeTables(out, nodes);
    written.bytes.assign(out.bytes().begin(), out.bytes().end());
    return written;
}

// Two junctions over maps 2, 5 and 40 (40 takes the long id form), a node
// in none, and maps 0, 1, 3 and 4 without members.
BorderNodeList twoJunctions() {
    // The first ring names its maps in the order 5, 40, 2, so coming back by map takes a real
    // sort. Its nodes have different positions, which shows whose point the junction took.
    BorderNodeList nodes = {junctionNode(5, 7, 1, 1000, 2000),
                            junctionNode(40, 9, 1, 1001, 2001),
                            junctionNode(2, 3, 0),
                            junctionNode(5, 99, 1),
                            junctionNode(2, 1, 1, -5000, -7),
                            junctionNode(5, 2, 0)};
    ringOf(nodes, {0, 1, 2});
    ringOf(nodes, {4, 5});
    return nodes;
}

TEST(AtlasJunctionTable, ReadsBackWhatAtlasCreationWrites) {
    const WrittenTables written = writeJunctionTables(twoJunctions());
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    const AtlasJunctionTable table(source, written.directory);
    EXPECT_EQ(table.junctionCount(), 2u);
    // One more than the highest map number, 40: maps without members count too.
    EXPECT_EQ(table.mapCount(), 41u);
    EXPECT_EQ(table.flags(), 0u);

    // The misses differ in kind: 5/99 is a node without a ring, 5/8 lies beside a member, map 3 is
    // in range but has no members, and map 41 is the first past the end. The last id is also what
    // memberIn answers for "none", so that answer can be looked up again without harm.
    const struct {
        std::uint32_t id;
        std::int32_t junction;
    } lookups[] = {
        {junctionElement(5, 7), 0},    {junctionElement(40, 9), 0}, {junctionElement(2, 3), 0},
        {junctionElement(2, 1), 1},    {junctionElement(5, 2), 1},  {junctionElement(5, 99), -1},
        {junctionElement(5, 8), -1},   {junctionElement(3, 3), -1}, {junctionElement(41, 9), -1},
        {junctionElement(158, 0), -1}, {0xFFFFFFFFu, -1},
    };
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.junctionOf(c.id), c.junction);
    }

    // Junction 2 is one past the last, and -1 is what junctionOf answers for a miss, so its result
    // can be passed on unchecked. Map 41 is one past the last map, while map 3 merely has no
    // member here.
    const struct {
        std::int32_t junction, map;
        std::uint32_t member;
    } memberships[] = {
        {0, 2, junctionElement(2, 3)}, {0, 5, junctionElement(5, 7)}, {0, 40, junctionElement(40, 9)},
        {0, 3, 0xFFFFFFFFu},           {0, 41, 0xFFFFFFFFu},          {1, 2, junctionElement(2, 1)},
        {1, 5, junctionElement(5, 2)}, {1, 40, 0xFFFFFFFFu},          {2, 2, 0xFFFFFFFFu},
        {-1, 2, 0xFFFFFFFFu},
    };
    for (const auto& c : memberships) {
        SCOPED_TRACE(std::to_string(c.junction) + " in " + std::to_string(c.map));
        EXPECT_EQ(table.memberIn(c.junction, c.map), c.member);
    }

    // Members by map, each with its node's flag.
    std::vector<JunctionTable::Member> members;
    // The same vector serves all three calls and shrinks from 3 to 2 to 0, so members must replace
    // what it finds there, not append to it.
    table.members(0, members);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].elementId, junctionElement(2, 3));
    EXPECT_FALSE(members[0].flag);
    EXPECT_EQ(members[1].elementId, junctionElement(5, 7));
    EXPECT_TRUE(members[1].flag);
    EXPECT_EQ(members[2].elementId, junctionElement(40, 9));
    EXPECT_TRUE(members[2].flag);
    table.members(1, members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].elementId, junctionElement(2, 1));
    EXPECT_TRUE(members[0].flag);
    table.members(2, members);
    EXPECT_TRUE(members.empty());

    // The leader's point.
    EXPECT_EQ(table.point(0).x, 1000);
    EXPECT_EQ(table.point(0).y, 2000);
    // Negative coordinates must keep their sign through the stored form.
    EXPECT_EQ(table.point(1).x, -5000);
    EXPECT_EQ(table.point(1).y, -7);
    // A junction number outside the table, on either side, gives the point 0, 0 and not an error.
    EXPECT_EQ(table.point(2).x, 0);
    EXPECT_EQ(table.point(-1).y, 0);
}

TEST(AtlasJunctionTable, AnEmptyTableAnswersNothing) {
    BorderNodeList nodes = {junctionNode(1, 4, 1), junctionNode(3, 4, 1)};  // no ring
    const WrittenTables written = writeJunctionTables(nodes);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    const AtlasJunctionTable table(source, written.directory);
    EXPECT_EQ(table.junctionCount(), 0u);
    EXPECT_EQ(table.junctionOf(junctionElement(1, 4)), -1);
    EXPECT_EQ(table.memberIn(0, 1), 0xFFFFFFFFu);
    // It starts with two elements, so the check for empty shows that members clears the vector
    // even when the junction does not exist.
    std::vector<JunctionTable::Member> members(2);
    table.members(0, members);
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(table.point(0).x, 0);
    EXPECT_EQ(table.point(0).y, 0);
}

// Many junctions over a few maps, so that every binary search has long runs
// to halve: every member finds its junction and its place by map, and ids
// beside the members find none.
TEST(AtlasJunctionTable, EveryMemberOfManyJunctionsIsFound) {
    // A fixed seed gives the same tables on each run of a build, so a failure can be repeated.
    std::mt19937 random(63);
    BorderNodeList nodes;
    // The expected answers, by element id. It also tells which ids are taken while the nodes are
    // being made.
    std::map<std::uint32_t, std::uint32_t> junctionOfMember;
    std::vector<std::vector<std::uint32_t>> membersOf;
    std::vector<bool> localUsed(4 * 5000, false);
    const std::int32_t maps[] = {0, 7, 31, 32, 120};
    for (std::uint32_t j = 0; j < 400; ++j) {
        std::vector<std::uint32_t> ring;
        std::vector<std::int32_t> chosen(std::begin(maps), std::end(maps));
        std::shuffle(chosen.begin(), chosen.end(), random);
        // Two to four of the five maps. They come from a shuffled list without repeats, so a
        // junction has at most one member in a map, and the single answer of memberIn is
        // unambiguous.
        chosen.resize(2 + random() % 3);
        for (std::int32_t map : chosen) {
            std::int32_t local = 0;
            // Draws again until the id is new, as a node can belong to one junction only. Locals
            // are even, from 0 to 7998. A map gets at most 400 of these 4000 values, so a free one
            // turns up quickly.
            do {
                local = static_cast<std::int32_t>(random() % 4000) * 2;
            } while (junctionOfMember.count(junctionElement(map, local)) != 0);
            // Taken before the push, when the size is still the index the new node will get.
            ring.push_back(static_cast<std::uint32_t>(nodes.size()));
            nodes.push_back(junctionNode(map, local, static_cast<std::uint8_t>(random() % 2)));
            // Expecting j here relies on junctions being numbered in the order in which their
            // rings first appear among the nodes.
            junctionOfMember[junctionElement(map, local)] = j;
        }
        ringOf(nodes, ring);
    }
    // No lead this time: the tables begin at the first byte of the file.
    const WrittenTables written = writeJunctionTables(nodes, 0);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    const AtlasJunctionTable table(source, written.directory);
    ASSERT_EQ(table.junctionCount(), 400u);
    std::vector<JunctionTable::Member> members;
    for (const auto& [member, junction] : junctionOfMember) {
        // A plain copy, because the lambda below captures it and C++17 does not let a lambda
        // capture a structured binding.
        const std::uint32_t id = member;
        const std::int32_t map = app::RoutingGraph::mapOfElementId(id);
        ASSERT_EQ(table.junctionOf(id), static_cast<std::int32_t>(junction)) << id;
        ASSERT_EQ(table.memberIn(static_cast<std::int32_t>(junction), map), id);
        // Odd local ids are never members.
        ASSERT_EQ(table.junctionOf(id + 1), -1) << id;
        table.members(static_cast<std::int32_t>(junction), members);
        ASSERT_TRUE(std::any_of(members.begin(), members.end(),
                                [&](const JunctionTable::Member& m) { return m.elementId == id; }));
        // With one member to a map, sorted by map leaves just one possible order.
        ASSERT_TRUE(std::is_sorted(members.begin(), members.end(), [](const auto& a, const auto& b) {
            return app::RoutingGraph::mapOfElementId(a.elementId) <
                   app::RoutingGraph::mapOfElementId(b.elementId);
        }));
    }
}

// What atlas creation never writes but the tables allow: a map whose
// entries lie in two runs, runs stored out of map order, and every field
// wider than its values need (the runs' leading field too).  The reader
// must take each width from the directory and search every run of a map.
TEST(AtlasJunctionTable, RunsAndWidthsAsTheDirectoryGivesThem) {
    w::JunctionTableRecords r;
    r.members = {{junctionElement(2, 3), false},  {junctionElement(5, 7), true},
                 {junctionElement(5, 2), true},   {junctionElement(9, 4), false},
                 {junctionElement(5, 11), false}, {junctionElement(9, 6), true}};
    // Each group is its first member, its member count and its point: the second takes members 2
    // and 3, which are 5/2 and 9/4, and lies at 21, 22.
    r.groups = {{0, 2, 11, 12}, {2, 2, 21, 22}, {4, 2, 31, 32}};
    // Map 2's entry, map 5's three, map 9's two, each map's by id.
    r.entries = {{junctionElement(2, 3), 0, false}, {junctionElement(5, 2), 1, true},
                 {junctionElement(5, 7), 0, true},  {junctionElement(5, 11), 2, false},
                 {junctionElement(9, 4), 1, false}, {junctionElement(9, 6), 2, true}};
    // Map 9's run first; map 5's entries in runs 2 and 3.
    r.runs = {{4, 2}, {0, 1}, {1, 1}, {2, 2}};
    // Ten maps, 0 to 9, each with its first run and its number of runs. Those not set below keep a
    // run count of 0, so a look-up in them has nothing to search.
    r.maps.assign(10, {0, 0});
    r.maps[2] = {1, 1};
    // Runs 2 and 3 cover entry 1 and entries 2 to 3, that is 5/2 alone and then 5/7 with 5/11. A
    // reader that stopped after the first run would miss the last two.
    r.maps[5] = {2, 2};
    r.maps[9] = {0, 1};
    // No two of the seven widths are equal, so taking one field's width for another's would not go
    // unnoticed.
    r.memberWidth = 12;
    r.sizeWidth = 7;
    r.itemWidth = 9;
    r.runLengthWidth = 5;
    r.runFirstWidth = 4;
    r.runWidth = 6;
    r.mapRunWidth = 3;
    r.lead = 3;
    const w::WrittenJunctionTable written = w::writeJunctionTable(r);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    const AtlasJunctionTable table(source, written.directory);
    ASSERT_EQ(table.junctionCount(), 3u);
    EXPECT_EQ(table.mapCount(), 10u);

    // Of the misses, 5/8 falls between two entries of a run, 5/12 lies past the last entry of map
    // 5, and map 4 has no runs.
    const struct {
        std::uint32_t id;
        std::int32_t junction;
    } lookups[] = {
        {junctionElement(2, 3), 0},  {junctionElement(5, 2), 1},   {junctionElement(5, 7), 0},
        {junctionElement(5, 11), 2}, {junctionElement(9, 4), 1},   {junctionElement(9, 6), 2},
        {junctionElement(5, 8), -1}, {junctionElement(5, 12), -1}, {junctionElement(4, 3), -1},
    };
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.junctionOf(c.id), c.junction);
    }
    EXPECT_EQ(table.memberIn(1, 9), junctionElement(9, 4));
    EXPECT_EQ(table.memberIn(2, 5), junctionElement(5, 11));
    EXPECT_EQ(table.memberIn(2, 2), 0xFFFFFFFFu);
    std::vector<JunctionTable::Member> members;
    table.members(2, members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].elementId, junctionElement(5, 11));
    EXPECT_FALSE(members[0].flag);
    EXPECT_EQ(members[1].elementId, junctionElement(9, 6));
    EXPECT_TRUE(members[1].flag);
    EXPECT_EQ(table.point(1).x, 21);
    EXPECT_EQ(table.point(2).y, 32);
}

// Tables whose directory, counts or records do not fit each other or their
// file are refused when the table is opened, not met in a look-up.
TEST(AtlasJunctionTable, DamagedTablesAreFormatErrors) {
    // Two junctions with five members in all, over maps up to 9. The damaged values below are
    // chosen against these counts.
    const w::JunctionTableRecords sound = w::junctionTableRecords(
        {{{{2, 3, false}, {5, 7, true}}, 10, 20}, {{{2, 1, true}, {5, 2, false}, {9, 4, true}}, 30, 40}});
    {
        // The undamaged records must open and answer first; otherwise a refusal below would prove
        // nothing about the damage.
        const w::WrittenJunctionTable written = w::writeJunctionTable(sound);
        testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
        const AtlasJunctionTable table(source, written.directory);
        EXPECT_EQ(table.junctionOf(junctionElement(9, 4)), 1);
        EXPECT_EQ(table.memberIn(1, 9), junctionElement(9, 4));
        EXPECT_EQ(table.point(1).y, 40);
    }
    const struct {
        const char* name;
        // Changes the records before they are written. Cutting the file short writes them once
        // beforehand, just to learn the full length. The values overstep the counts: the second
        // junction starts at member 2, so 4 members would end at 6 of 5, and an entry naming
        // junction 3 has only 0 and 1 to choose from.
        std::function<void(w::JunctionTableRecords&)> damage;
        // Moves just the position handed to the reader; the written bytes stay intact.
        std::int64_t directoryShift;
        const char* message;
    } cases[] = {
        {"directory cut short", [](auto& r) { r.cutTo = w::writeJunctionTable(r).bytes.size() - 1; }, 0,
         "directory beyond its file"},
        {"directory beyond the file", [](auto&) {}, 40, "directory beyond its file"},
        {"tables out of order", [](auto& r) { r.positions[0] = 100; }, 0, "tables out of order"},
        {"a table beyond the directory", [](auto& r) { r.positions[3] = 0x10000; }, 0, "tables out of order"},
        {"more junctions than stored", [](auto& r) { r.groupCount = 1000; }, 0, "more junctions than stored"},
        {"more maps than stored", [](auto& r) { r.mapCount = 1u << 30; }, 0, "more maps than stored"},
        {"members beyond their table", [](auto& r) { r.groups[1].memberCount = 4; }, 0,
         "members beyond their table"},
        {"runs beyond their table", [](auto& r) { r.maps[9].runCount = 7; }, 0, "runs beyond their table"},
        {"entries beyond their table", [](auto& r) { r.runs[0].length = 6; }, 0,
         "entries beyond their table"},
        {"an entry of no junction", [](auto& r) { r.entries[1].group = 3; }, 0, "an entry of no junction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not pile up.
        w::JunctionTableRecords records = sound;
        c.damage(records);
        const w::WrittenJunctionTable written = w::writeJunctionTable(records);
        testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
        try {
            AtlasJunctionTable table(source,
                                     static_cast<std::uint32_t>(written.directory + c.directoryShift));
            // Reached only when the constructor did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "opened";
        } catch (const MapFormatException& e) {
            // The text tells which check refused the table. A table refused for another reason
            // than the intended one fails here, so reordering the reader's checks can matter.
            EXPECT_EQ(testing::asciiOf(e.messageText()), std::string("Damaged junction table: ") + c.message);
        }
    }
}

// An atlas created over two maps at one place joins every border node of
// one with its twin in the other; the atlas hands that table out, and none
// when its index has none.
TEST(AtlasJunctionTable, TheAtlasOpensTheTableThatCreationWrote) {
    testing::InstalledVectorMapClasses classes;
    os::testing::TempDeviceRoot root;
    // Maps made here differ in nothing but the stamp, so two of them lie at the same place and
    // their border nodes coincide.
    const auto routingMap = [](std::uint32_t stamp) {
        w::RoutingMapDescription d = testing::borderNodeMap(stamp);
        d.header.flags |= MapFileHeader::kRoutingMapFlag;
        return w::writeRoutingMap(d).bytes;
    };
    const auto createAndOpen = [](const char16_t* folder) {
        const AtlasLocation location(folder, true);
        const AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda
        // has to return the atlas.
        EXPECT_GT(CreateAtlas(content, progress), 0);
        MapFileLocation at;
        at.path = location.indexPath;
        at.streamSource = new os::FileStreamSource(at.path);
        std::unique_ptr<Atlas> atlas(static_cast<Atlas*>(Atlas::create(at)));
        EXPECT_TRUE(atlas->open(0));
        return atlas;
    };

    testing::putFile(root, "One/west.ym2", routingMap(0xB0D1));
    // With a single map no border node has a twin, so there is no table. The temporary atlas lives
    // until the end of the statement, long enough for the call.
    EXPECT_EQ(openJunctionTable(*createAndOpen(u"\\One")), nullptr);

    testing::putFile(root, "Two/west.ym2", routingMap(0xB0D1));
    testing::putFile(root, "Two/east.ym2", routingMap(0xB0D2));
    // Held in a variable declared before the table, so the table is destroyed first.
    const std::unique_ptr<Atlas> atlas = createAndOpen(u"\\Two");
    ASSERT_EQ(atlas->mapCount(), 2u);
    const std::unique_ptr<JunctionTable> table = openJunctionTable(*atlas);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->junctionCount(), 3u);
    std::vector<JunctionTable::Member> members;
    // Border nodes 0, 2 and 3; no road leaves node 2.
    for (const std::int32_t node : {0, 2, 3}) {
        SCOPED_TRACE(node);
        // Which file became map 0 does not matter, as both have the same nodes.
        const std::int32_t junction = table->junctionOf(junctionElement(0, node));
        ASSERT_GE(junction, 0);
        EXPECT_EQ(table->junctionOf(junctionElement(1, node)), junction);
        EXPECT_EQ(table->memberIn(junction, 0), junctionElement(0, node));
        EXPECT_EQ(table->memberIn(junction, 1), junctionElement(1, node));
        table->members(junction, members);
        ASSERT_EQ(members.size(), 2u);
        // The flag is clear for node 2 alone, in both maps alike.
        EXPECT_EQ(members[0].flag, node != 2);
        EXPECT_EQ(members[1].flag, node != 2);
    }
    // Local id 1 is not one of the border nodes, so it must not be joined although its neighbours
    // are.
    EXPECT_EQ(table->junctionOf(junctionElement(0, 1)), -1);
}

}  // namespace junctiontable
}  // namespace map
