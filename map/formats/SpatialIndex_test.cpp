/*
 * Builds index files in memory with the writer, opens them through SpatialIndex and compares what
 * comes back with the writer's own list of nodes and records. shape() chooses header and depth,
 * place() puts the bytes behind eight others in a MemorySource, and open() is given that offset.
 * Rectangle, nearest and visible queries are started by one call and then pulled with nextNode()
 * or nextRecord() until false, while forEachRecord() pushes ids to a callback. A rectangle inside
 * the previous one counts as a refinement, so finish() separates queries meant to be independent.
 * Later tests cover the node cache, allocations, memory pressure and damaged bytes.
 */
#include "map/formats/SpatialIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/testing/RefusingHeap.h"
#include "map/MapExceptions.h"
#include "map/formats/SearchRequest.h"
#include "map/testing/TestMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/SpatialIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::MemorySource;
using testing::RecordingRenderContext;
using Range = testing::CodeRange;

constexpr std::int32_t kCell = 1 << 25;  // a level-11 cell of grid variant 0 is 2^25 wide and high

// Points in the three cells of variant 0 around (0, 0): columns 32 and 33
// of band 16 and column 32 of band 15; two of them on a shared middle line.
std::vector<w::SpatialRecord> smallTown() {
    // Ids run from 100 to 111 in the order of the add calls: 100 to 104 in the first cell, 105 to
    // 107 in the cell east, 108 to 111 in the cell south. Tests spell these numbers out, for
    // example 103, 106 and 109 for type 20, so a point inserted in the middle shifts what they
    // expect.
    std::vector<w::SpatialRecord> r;
    std::uint32_t id = 100;
    auto add = [&](std::int32_t x, std::int32_t y, std::uint16_t type) { r.push_back({id++, x, y, type}); };
    add(1000, 1000, 10);
    add(kCell / 2, kCell / 2, 11);  // on the middle lines of its cell
    add(kCell - 5, kCell - 5, 12);
    add(kCell / 4, 3 * kCell / 4, 20);
    add(3 * kCell / 4, kCell / 8, 10);
    add(kCell + 100, 200, 12);  // the cell east
    add(kCell + kCell / 2, kCell / 3, 20);
    add(2 * kCell - 1, kCell - 1, 10);
    add(300, -400, 11);              // the cell south
    add(kCell / 2, -kCell / 2, 20);  // middle lines again
    add(kCell - 7, -kCell + 7, 12);
    add(kCell / 5, -kCell / 6, 10);
    return r;
}

// Keeps the writer's description beside the source made from its bytes, so expectations come from
// file while the index reads source. The index is handed a raw pointer to the source and reads
// nodes from it during queries, so a Written must live as long as the index is in use.
struct Written {
    w::SpatialIndexFile file;
    std::unique_ptr<MemorySource> source;
    static constexpr std::uint32_t kOffset = 8;
};

// The index at offset 8 of a source, behind a few bytes of something else.
Written place(w::SpatialIndexFile file) {
    // The bytes are copied before file is moved into the result; in the other order there would be
    // nothing left to copy. Positions inside file stay counted from the start of the index and are
    // not shifted by the prefix.
    std::vector<std::uint8_t> bytes(Written::kOffset, 0xEE);
    bytes.insert(bytes.end(), file.bytes.begin(), file.bytes.end());
    Written out{std::move(file), nullptr};
    out.source = std::make_unique<MemorySource>(std::move(bytes));
    return out;
}

// The depth counts the level-11 cells as its first level, so the deepest level is 10 + depth: 2
// gives level 12, 6 gives 16 and 26 gives 36. Queries and leafRecords() must be given matching
// levels.
w::SpatialIndexShape shape(std::optional<std::uint8_t> version, std::uint8_t variant = 0,
                           std::uint8_t depth = 2) {
    w::SpatialIndexShape s;
    s.versionByte = version;
    s.gridVariant = variant;
    s.depth = depth;
    // An empty optional equals neither number, so an index without a version byte gets no groups
    // here. Types 11 and 12 share group 1 on purpose, which keeps a group distinct from a type.
    if (version == 1 || version == 2) {
        s.groupCount = 3;
        s.typeTable = {{10, 0}, {11, 1}, {12, 1}, {20, 2}};
    }
    return s;
}

// With stayInNode false, nextRecord() moves on from node to node until the query ends. The insert
// reports a repeated id, so a record delivered twice fails here although the returned set would
// hide it.
std::set<std::uint32_t> drain(SpatialIndex& index, bool stayInNode = false) {
    std::set<std::uint32_t> ids;
    std::uint32_t id;
    while (index.nextRecord(id, stayInNode)) EXPECT_TRUE(ids.insert(id).second) << id;
    return ids;
}

// The records of the written leaves (deepest nodes) that overlap rect.
std::set<std::uint32_t> leafRecords(const w::SpatialIndexFile& f, const os::Rect& rect, int level) {
    // The expected answer is made of whole leaves: a node owns the slice of recordOrder from first
    // up to, but not including, first + count, so first 2 and count 3 mean entries 2, 3 and 4. A
    // record outside rect still belongs to the answer if its leaf overlaps rect.
    std::set<std::uint32_t> ids;
    for (const auto& n : f.nodes) {
        if (n.level != level) continue;
        if (!rect.overlaps(os::Rect(n.x0, n.y0, n.x1, n.y1))) continue;
        for (std::uint32_t i = n.first; i < n.first + n.count; ++i) ids.insert(f.recordOrder[i]);
    }
    return ids;
}

// Checks that forEachRecord() hands its value and flags through unchanged; the calls that use this
// class pass 7 and 3. The ids go into a vector, so a test can compare its size with that of a set
// and notice duplicates.
class Collect : public SearchCallback {
public:
    std::vector<std::uint32_t> ids;
    void onRecord(std::uint32_t id, std::int32_t value, void*, std::uint8_t flags) override {
        EXPECT_EQ(value, 7);
        EXPECT_EQ(flags, 3);
        ids.push_back(id);
    }
};

TEST(SpatialIndexTest, TheHeaderFollowsTheVersionRules) {
    // For versions 1, 2 and 7 the opener's default is the opposite of the expected variant, so a
    // default that slipped through would fail the row. Without a version byte, or with version 0,
    // the default decides, and those rows write the file with the variant that the opener then
    // names.
    const struct {
        const char* name;
        std::optional<std::uint8_t> written;
        std::uint8_t writtenVariant;
        std::uint16_t groupCount;
        std::uint8_t openerDefault;
        std::uint8_t version;
        std::uint8_t variant;
        bool groups;
    } cases[] = {
        {"no version byte, default 0", std::nullopt, 0, 0, 0, 0, 0, false},
        {"no version byte, default 1", std::nullopt, 1, 0, 1, 0, 1, false},
        {"version 0 keeps the default", 0, 1, 0, 1, 0, 1, false},
        {"version 1 has groups and variant 1", 1, 1, 3, 0, 1, 1, true},
        {"version 1 with no groups", 1, 1, 0, 0, 1, 1, false},
        {"version 2", 2, 1, 3, 0, 2, 1, true},
        {"any other version: variant 0", 7, 0, 0, 1, 7, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::SpatialIndexShape s = shape(c.written, c.writtenVariant);
        s.groupCount = c.groupCount;
        if (!c.groupCount) s.typeTable = {{10, 0}};
        Written idx = place(w::writeSpatialIndex(smallTown(), s));
        SpatialIndex index;
        // The fourth argument says whether a version byte was written, and the fifth is the grid
        // variant that applies where the version does not settle it.
        index.open(idx.source.get(), Written::kOffset, 0, c.written.has_value(), c.openerDefault);
        ASSERT_TRUE(index.isOpen());
        EXPECT_EQ(index.version(), c.version);
        EXPECT_EQ(index.gridVariant(), c.variant);
        EXPECT_EQ(index.hasGroups(), c.groups);
        // These positions are compared without adding kOffset: they count from the start of the
        // index, not from the start of the source.
        EXPECT_EQ(index.typeTablePosition(), idx.file.headerSize);
        EXPECT_EQ(index.nodeDataPosition(), idx.file.nodeDataAt);
        EXPECT_EQ(index.recordsPosition(), idx.file.recordsAt);
        EXPECT_EQ(index.recordIdWidth(), idx.file.recordIdWidth);
        EXPECT_EQ(index.recordIndexWidth(), idx.file.recordIndexWidth);
        EXPECT_EQ(index.deepestLevel(), 12);
        EXPECT_EQ(index.recordCount(), 12u);
        // The whole index answers: every record once.
        index.queryRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 12, nullptr);
        EXPECT_EQ(drain(index).size(), 12u);
    }
}

TEST(SpatialIndexTest, VersionTwoReadsItsOwnRecordIndexWidth) {
    w::SpatialIndexShape s = shape(2, 1);
    std::vector<w::SpatialRecord> r = smallTown();
    r[0].id = 70000;  // ids much wider than the 12 record indexes
    Written idx = place(w::writeSpatialIndex(r, s));
    // Guards the point of the test: if both widths were equal, reading one in place of the other
    // would go unnoticed.
    ASSERT_NE(idx.file.recordIdWidth, idx.file.recordIndexWidth);
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    // 70000 lies between 2^16 = 65536 and 2^17 = 131072, so an id takes 17 bits. The twelve record
    // indexes, 0 to 11, fit in 4.
    EXPECT_EQ(index.recordIdWidth(), 17u);
    EXPECT_EQ(index.recordIndexWidth(), 4u);
    index.queryRect(os::Rect(0, 0, 2000, 2000), 12, nullptr);
    const std::set<std::uint32_t> ids = drain(index);
    EXPECT_EQ(ids, leafRecords(idx.file, os::Rect(0, 0, 2000, 2000), 12));
    EXPECT_TRUE(ids.count(70000));
}

TEST(SpatialIndexTest, TopCellsOfBandZeroInGridVariantOne) {
    // Band 0 of variant 1 has three cells; a point in each.
    const std::int32_t y = -(1 << 29) + 100;
    const std::vector<w::SpatialRecord> r = {{1, -(1 << 30) + 10, y, 0},
                                             {2, 0, y, 0},
                                             {3, (1 << 30) - 10, y, 0},
                                             {4, (1 << 30) - 20, y, 0}};
    Written idx = place(w::writeSpatialIndex(r, shape(std::nullopt, 1)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 1);
    index.loadTopCells();
    ASSERT_EQ(index.topCellCount(), 3u);
    // The band spans 2048 steps of 2^20 units, cut by integer division: 2048 / 3 = 682 and 4096 /
    // 3 = 1365, less 1024, give edges at -342 and 341. The cells are therefore 682, 683 and 683
    // steps wide and share their edges. Rounding differently would move an edge by a whole step.
    const std::int64_t third = (2048 / 3 - 1024) * (1 << 20);  // -342 * 2^20
    const os::Rect expected[] = {{-(1 << 30), -(1 << 29), static_cast<std::int32_t>(third),
                                  -(1 << 29) + kCell},
                                 {static_cast<std::int32_t>(third), -(1 << 29), (4096 / 3 - 1024) * (1 << 20),
                                  -(1 << 29) + kCell},
                                 {(4096 / 3 - 1024) * (1 << 20), -(1 << 29), 1 << 30, -(1 << 29) + kCell}};
    // Records 3 and 4 both lie just short of the east end at 2^30, so the third cell counts two.
    const std::uint32_t counts[] = {1, 1, 2};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(index.topCell(i).rect, expected[i]) << i;
        EXPECT_EQ(index.topCell(i).level, 11);
        EXPECT_EQ(index.topCell(i).count, counts[i]) << i;
    }
}

TEST(SpatialIndexTest, GroupPartsGiveMembershipAndPrimaryChildren) {
    // One cell, version 1: group 0 (type 10) in quadrants 0 and 3, mostly 3;
    // group 2 (type 20) only in quadrant 0; nothing in 1 and 2.
    const std::vector<w::SpatialRecord> r = {{1, 100, 100, 10},
                                             {2, kCell - 9, kCell - 9, 10},
                                             {3, kCell - 8, kCell - 8, 10},
                                             {4, 200, 200, 20}};
    // Depth 3 gives levels 11, 12 and 13, so there is one level between the cell and the leaves,
    // and that is the node read by hand further down.
    Written idx = place(w::writeSpatialIndex(r, shape(1, 1, 3)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    index.loadTopCells();
    ASSERT_EQ(index.topCellCount(), 1u);
    const SpatialIndexNode& cell = index.topCell(0);
    // An entry has the group number in its low 14 bits and the primary child above them, counted
    // from 0 among the children that exist, not by quadrant. Only quadrants 0 and 3 exist here, so
    // quadrant 3 is number 1: group 0 gives 1 << 14 = 16384, and group 2 with quadrant 0 gives
    // plain 2.
    ASSERT_EQ(cell.groupList.size(), 2u);
    // Entry 0 is group 0 with child 2 (quadrant 3) primary; entry 1 group 2
    // with child 1 (quadrant 0), the only one.
    EXPECT_EQ(cell.groupList[0], 0 | (1 << 14));
    EXPECT_EQ(cell.groupList[1], 2 | (0 << 14));
    // groupSet is indexed by group number, unlike the sets of the children below.
    EXPECT_TRUE(cell.groupSet.test(0));
    EXPECT_FALSE(cell.groupSet.test(1));
    EXPECT_TRUE(cell.groupSet.test(2));
    // Position 0 marks a child that does not exist.
    EXPECT_EQ(cell.children[1].position, 0);
    EXPECT_EQ(cell.children[2].position, 0);
    // Bits in a child's set follow the entries of the parent's groupList, not the group numbers.
    // Bit 1 is entry 1, which is group 2, so quadrant 0 has both bits and quadrant 3 only bit 0.
    EXPECT_TRUE(cell.children[0].groups.test(0));
    EXPECT_TRUE(cell.children[0].groups.test(1));
    EXPECT_TRUE(cell.children[3].groups.test(0));
    EXPECT_FALSE(cell.children[3].groups.test(1));

    // Below: quadrant 3 has one child, whose code takes no bits and names it
    // primary; the deepest level has no mask and no group part.
    SpatialIndexNode child;
    // Level, rectangle and group list are filled in before the read, because they come from the
    // parent. The list gets group 0 alone, the one group that quadrant 3 holds.
    child.level = 12;
    child.rect = cell.children[3].rect;
    ASSERT_TRUE(child.groupList.pushBack(0));
    index.readNodeAt(cell.children[3].position, child);
    // Records 1 and 4 of quadrant 0 take indexes 0 and 1, so the slice of quadrant 3 begins at 2.
    EXPECT_EQ(child.first, 2u);
    int existing = 0;
    for (const auto& c : child.children) existing += c.position > 0;
    EXPECT_EQ(existing, 1);
    EXPECT_EQ(child.groupList[0], 0);
    for (const auto& c : child.children) {
        if (c.position > 0) {
            EXPECT_TRUE(c.groups.test(0));
        }
    }
}

TEST(SpatialIndexTest, WantedGroupsOfTypeRanges) {
    // The catch-all stands for wanted codes that the table does not list: codes 10 to 12 need it
    // while 11 is missing and no longer once 11 is listed. A single range past the last listed
    // code wants nothing at all, whereas such a range followed by another one wants the catch-all.
    // Both results are pinned here, so a change to the scan has to keep them apart.
    const struct {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
        // A range is a kind followed by a half-open span of codes: {0, 10, 13} covers 10, 11 and
        // 12.
        std::vector<Range> ranges;
        std::vector<std::uint32_t> groups;  // of 0..4, 4 the catch-all
    } cases[] = {
        {"[10, 13) with 11 unlisted", {{10, 0}, {12, 1}}, {{0, 10, 13}}, {0, 1, 4}},
        {"[10, 13) all listed", {{10, 0}, {11, 2}, {12, 1}}, {{0, 10, 13}}, {0, 1, 2}},
        {"a range the table does not reach", {{10, 0}}, {{0, 30, 31}}, {}},
        {"a range between listed codes", {{10, 0}, {40, 1}}, {{0, 20, 30}}, {4}},
        {"a range above, then one more", {{10, 0}}, {{0, 11, 12}, {0, 20, 21}}, {4}},
        {"ranges within the last one are skipped",
         {{10, 0}, {11, 1}, {12, 3}},
         {{0, 10, 12}, {0, 10, 11}, {0, 12, 13}},
         {0, 1, 3}},
        {"the first range of another kind", {{10, 0}}, {{1, 10, 11}}, {}},
        {"an empty table with a second range", {}, {{0, 10, 11}, {0, 20, 21}}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::SpatialIndexShape s = shape(1, 1);
        // Four groups leave room for the highest number in the tables, 3, and put the catch-all at
        // index 4.
        s.groupCount = 4;
        s.typeTable = c.table;
        Written idx = place(w::writeSpatialIndex({{1, 0, 0, 10}}, s));
        SpatialIndex index;
        index.open(idx.source.get(), Written::kOffset, 0, true, 0);
        // The set needs one bit more than there are groups, the last one for the catch-all.
        os::BitSet wanted = os::BitSet::create(5);
        ObjectTypeSet set = testing::typeCodes(c.ranges);
        index.wantedGroups(&set, wanted);
        std::vector<std::uint32_t> got;
        for (std::uint32_t g = 0; g < 5; ++g)
            if (wanted.test(g)) got.push_back(g);
        EXPECT_EQ(got, c.groups);
    }
    Written idx = place(w::writeSpatialIndex({{1, 0, 0, 10}}, shape(1, 1)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    // shape() writes three groups, so four bits with the catch-all. A null type set and a set of
    // all types must both fill every one of them.
    os::BitSet all = os::BitSet::create(4);
    index.wantedGroups(nullptr, all);
    EXPECT_EQ(all.count(), 4u);
    ObjectTypeSet everything = testing::allTypes();
    os::BitSet all2 = os::BitSet::create(4);
    index.wantedGroups(&everything, all2);
    EXPECT_EQ(all2.count(), 4u);
}

TEST(SpatialIndexTest, RectangleQueriesDeliverTheLeavesTheyTouch) {
    for (std::optional<std::uint8_t> version :
         {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(0), std::optional<std::uint8_t>(1),
          std::optional<std::uint8_t>(2)}) {
        SCOPED_TRACE(version ? *version : -1);
        // Versions 1 and 2 are written with grid variant 1, the others with 0. The same value goes
        // to open() as the default, so the index reads the grid it was written with.
        const std::uint8_t variant = version && *version ? 1 : 0;
        Written idx = place(w::writeSpatialIndex(smallTown(), shape(version, variant)));
        SpatialIndex index;
        index.open(idx.source.get(), Written::kOffset, 0, version.has_value(), variant);
        // Rectangles include their borders. The second is a single point, exactly record 109; the
        // west side of the fourth is the edge that two cells share, so leaves on both sides count;
        // the fifth contains no point of the town.
        const os::Rect rects[] = {{0, 0, kCell / 2, kCell / 2},  // ends on the middle lines
                                  {kCell / 2, -kCell / 2, kCell / 2, -kCell / 2},
                                  {-5, -5, 5, 5},
                                  {kCell, 0, 2 * kCell, kCell},
                                  {-kCell, -kCell, -10, -10}};
        for (const os::Rect& rect : rects) {
            index.queryRect(rect, 12, nullptr);
            EXPECT_EQ(drain(index), leafRecords(idx.file, rect, 12));
            // Ends the query, so that the next rectangle starts from the top cells even if it
            // should lie inside this one.
            index.finish();
        }
        // The edge point (2^24, 2^24) lies on the middle lines; a rectangle
        // that only touches it from the south-west finds it.
        index.queryRect(os::Rect(kCell / 2 - 10, kCell / 2 - 10, kCell / 2, kCell / 2), 12, nullptr);
        EXPECT_TRUE(drain(index).count(101));
        // A record filter drops ids, also ids beyond its size.
        os::BitSet filter = os::BitSet::create(105);
        filter.set(100, true);
        filter.set(104, true);
        index.queryRect(os::Rect(0, 0, kCell, kCell), 11, &filter);
        EXPECT_EQ(drain(index), (std::set<std::uint32_t>{100, 104}));
        index.finish();
    }
}

TEST(SpatialIndexTest, ARefinedRectangleRedeliversItsNodesFirst) {
    Written idx = place(w::writeSpatialIndex(smallTown(), shape(std::nullopt)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    const os::Rect wide(0, -kCell, 2 * kCell, kCell);
    index.queryRect(wide, 12, nullptr);
    std::vector<os::Rect> first;
    // The count is tested before nextNode() is called. The other way round, a fourth node would be
    // fetched and lost to both lists.
    for (int i = 0; i < 3 && index.nextNode(); ++i) first.push_back(index.currentRect());
    ASSERT_EQ(first.size(), 3u);
    std::vector<os::Rect> rest;
    while (index.nextNode()) rest.push_back(index.currentRect());

    // Again, then refine to a rectangle inside that overlaps some of the
    // three delivered nodes: they come back first, in their order.
    index.finish();
    // The finish() just before is needed: wide lies inside itself, so without it this call could
    // pass for a refinement of the finished walk.
    index.queryRect(wide, 12, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(index.nextNode());
    const os::Rect inner(0, 0, 2 * kCell, kCell);
    index.queryRect(inner, 12, nullptr);
    std::vector<os::Rect> expected;
    // The expected order is the delivered nodes that still overlap, then the undelivered ones that
    // do, each part in the order of the undisturbed walk.
    for (const os::Rect& r : first)
        if (inner.overlaps(r)) expected.push_back(r);
    for (const os::Rect& r : rest)
        if (inner.overlaps(r)) expected.push_back(r);
    // Without this, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    std::vector<os::Rect> got;
    while (index.nextNode()) got.push_back(index.currentRect());
    EXPECT_EQ(got, expected);

    // A rectangle not inside the last one starts over.
    index.queryRect(os::Rect(-kCell, -kCell, 0, 0), 12, nullptr);
    EXPECT_EQ(drain(index), leafRecords(idx.file, os::Rect(-kCell, -kCell, 0, 0), 12));
}

TEST(SpatialIndexTest, NearestQueriesGrowTheirRadius) {
    std::vector<w::SpatialRecord> r;
    for (std::uint32_t i = 0; i < 64; ++i)
        r.push_back({i, static_cast<std::int32_t>((i % 8) * (kCell / 8) + 77),
                     static_cast<std::int32_t>((i / 8) * (kCell / 8) + 55), 10});
    // Depth 4 ends at level 14, where a leaf is kCell / 8 wide. That is also the spacing of the
    // points, so each leaf holds one.
    Written idx = place(w::writeSpatialIndex(r, shape(std::nullopt, 0, 4)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    const os::Point p{kCell / 2 + 1000, kCell / 2 + 1000};
    index.queryNearest(p, nullptr, nullptr);
    std::int64_t last = -1;
    std::set<std::uint32_t> seen;
    std::uint32_t id;
    while (index.nextNode()) {
        // The key is a squared distance in map units and may never fall from one node to the next.
        // The radius is its square root turned into metres, so it grows along with it.
        EXPECT_GE(index.runningKey(), last);
        last = index.runningKey();
        EXPECT_FLOAT_EQ(index.radius(),
                        static_cast<float>(std::sqrt(static_cast<double>(last))) * os::geo::metresPerUnit);
        while (index.nextRecord(id, true)) seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
    // The first node holds the record nearest the point: (4, 4) of the grid.
    index.queryNearest(p, nullptr, nullptr);
    ASSERT_TRUE(index.nextNode());
    ASSERT_TRUE(index.nextRecord(id, true));
    // Column 4 of row 4 is id 4 * 8 + 4 = 36, at (kCell / 2 + 77, kCell / 2 + 55), which is 923
    // and 945 units from p. The key is 0 because p lies inside the delivered node: it measures to
    // the node's rectangle, not to the record.
    EXPECT_EQ(id, 36u);
    EXPECT_EQ(index.runningKey(), 0);
}

TEST(SpatialIndexTest, ANearestQueryRunsDryAtAbout914Kilometres) {
    // A cell written without children holds more records than a node may
    // deliver at once: expanding it finds nothing, and the query has run dry.
    std::vector<w::SpatialRecord> r;
    for (std::uint32_t i = 0; i < 20; ++i) r.push_back({i, 1000 + static_cast<std::int32_t>(i), 1000, 10});
    w::SpatialIndexShape s = shape(std::nullopt);
    s.childlessCells = true;
    Written idx = place(w::writeSpatialIndex(r, s));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    // The first point lies inside the cell, the second half a cell west of it, so the query runs
    // dry once from distance zero and once from a distance above it.
    for (const os::Point p : {os::Point{1005, 1000}, os::Point{-kCell / 2, 1000}}) {
        index.queryNearest(p, nullptr, nullptr);
        // Squared distance from the second point to the cell's west edge at x = 0: 2^24 units, so
        // 2^48. The cast comes first because the product does not fit in 32 bits. The value only
        // selects which point gets the exact check below.
        const std::int64_t k = p.x < 0 ? static_cast<std::int64_t>(kCell / 2) * kCell / 2 : 0;
        EXPECT_FALSE(index.nextNode());
        const std::int64_t key = index.runningKey();
        EXPECT_GE(key, SpatialIndex::kDryKeyStep);
        EXPECT_FLOAT_EQ(index.radius(),
                        static_cast<float>(std::sqrt(static_cast<double>(key))) * os::geo::metresPerUnit);
        if (k == 0) {
            // From distance zero, running dry leaves the key at exactly one step, and the square
            // root of that step is the 914 kilometres of the test's name.
            EXPECT_EQ(key, SpatialIndex::kDryKeyStep);
            EXPECT_NEAR(index.radius(), 914000.0f, 1000.0f);
        }
    }
    // No top cell holds a wanted group: false at once, radius 0.
    Written grouped = place(w::writeSpatialIndex(smallTown(), shape(1, 1)));
    SpatialIndex byGroups;
    byGroups.open(grouped.source.get(), Written::kOffset, 0, true, 0);
    // Code 500 is past the last listed type, 20, so no group is wanted, not even the catch-all.
    // The radius then stays 0 and does not take the dry step.
    ObjectTypeSet none = testing::typeCodes({{0, 500, 501}});
    os::Point p{0, 0};
    byGroups.queryNearest(p, nullptr, &none);
    EXPECT_FALSE(byGroups.nextNode());
    EXPECT_EQ(byGroups.radius(), 0.0f);
}

TEST(SpatialIndexTest, VisibleAreaQueriesGoByTypeGroup) {
    // Type 10 (group 0) everywhere in a cell, type 20 (group 2) only in its
    // north-east quadrant.
    std::vector<w::SpatialRecord> r;
    std::uint32_t id = 0;
    for (std::int32_t i = 1; i < 8; ++i)
        for (std::int32_t j = 1; j < 8; ++j) r.push_back({id++, i * (kCell / 8), j * (kCell / 8) + 3, 10});
    // The 7 by 7 points above used ids 0 to 48, so these four are 49 to 52, the numbers looked for
    // below.
    for (std::int32_t i = 0; i < 4; ++i) r.push_back({id++, kCell - 100 - i, kCell - 100, 20});
    Written idx = place(w::writeSpatialIndex(r, shape(1, 1, 6)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 1);
    RecordingRenderContext context;
    context.view.visible = os::Rect(0, 0, kCell, kCell);

    // Only group 2: one node that holds nothing else is delivered at once,
    // above the deepest level.
    ObjectTypeSet only20 = testing::typeCodes({{0, 20, 21}});
    index.queryVisible(context, 16, nullptr, &only20);
    ASSERT_TRUE(index.nextNode());
    // The deepest level is 16. A node of level 15 is kCell / 16 wide, so the one in the north-east
    // corner holds ids 49 to 52 but not point 48, which lies kCell / 8 in from the east edge. The
    // walk therefore has no need to go down to a leaf.
    EXPECT_LT(index.currentLevel(), index.deepestLevel());
    std::set<std::uint32_t> ids;
    std::uint32_t rid;
    while (index.nextRecord(rid, true)) ids.insert(rid);
    for (std::uint32_t want = 49; want < 53; ++want) EXPECT_TRUE(ids.count(want)) << want;
    EXPECT_GT(context.visibilityQuestions, 0u);

    // All types: every record once; skipNode empties the queue.
    index.queryVisible(context, 14, nullptr, nullptr);
    // drain() also fails on repeats, so a set as large as the input means that each record came
    // exactly once.
    std::set<std::uint32_t> all = drain(index);
    EXPECT_EQ(all.size(), r.size());
    index.queryVisible(context, 14, nullptr, nullptr);
    ASSERT_TRUE(index.nextNode());
    index.skipNode();
    std::uint32_t x;
    // With stayInNode true the call may not go on to another node, so after skipNode() it has
    // nothing to give.
    EXPECT_FALSE(index.nextRecord(x, true));

    // Nothing visible: nothing.
    context.view.visible = os::Rect(-kCell, -kCell, -kCell / 2, -kCell / 2);
    index.queryVisible(context, 14, nullptr, nullptr);
    EXPECT_FALSE(index.nextNode());
}

TEST(SpatialIndexTest, VisibleAreaQueriesDeliverTheLowerGroupFirst) {
    // Group 1 (type 11) in the south-west quadrant only, group 0 (type 10)
    // in the north-east only: at the top level the children are queued by
    // their group, so the north-east comes first.  The last node of the data
    // has one child and ends two positions short of four.
    const std::vector<w::SpatialRecord> r = {{1, 100, 100, 11},
                                             {2, 200, 200, 11},
                                             {3, kCell - 100, kCell - 100, 10}};
    Written idx = place(w::writeSpatialIndex(r, shape(1, 1, 3)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    RecordingRenderContext context;
    context.view.visible = os::Rect(0, 0, kCell, kCell);
    index.queryVisible(context, 11, nullptr, nullptr);
    // A vector and not drain(), since a set would lose the order under test. Quadrant 0 is stored
    // before quadrant 3, so a walk in storage order would give 1, 2, 3.
    std::vector<std::uint32_t> ids;
    std::uint32_t id;
    while (index.nextRecord(id, false)) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 1, 2}));
}

// 10,000 points each in a leaf of its own: more nodes than the cache holds.
std::vector<w::SpatialRecord> manyPoints() {
    // Points are kCell / 100 = 335544 units apart. A level-20 leaf is 65536 wide and holds at most
    // one of them, which needs depth 10. With depth 6 the leaves of level 16 are 1048576 wide and
    // hold several.
    std::vector<w::SpatialRecord> r;
    for (std::uint32_t i = 0; i < 10000; ++i)
        r.push_back({i, static_cast<std::int32_t>((i % 100) * (kCell / 100) + 31),
                     static_cast<std::int32_t>((i / 100) * (kCell / 100) + 17),
                     static_cast<std::uint16_t>(10 + i % 3)});
    return r;
}

TEST(SpatialIndexTest, TheNodeCacheRecyclesItsLeastRecentlyUsedNode) {
    Written idx = place(w::writeSpatialIndex(manyPoints(), shape(std::nullopt, 0, 10)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    os::BitSet groups;
    Collect got;
    // The north-east corner: the walk of the whole cell passes it first.
    const os::Rect corner(9 * (kCell / 10), 9 * (kCell / 10), kCell, kCell);
    // The result is 0 because the rectangle lies in a cell; a distance is returned only where no
    // wanted cell is reached.
    EXPECT_EQ(index.forEachRecord(corner, 20, nullptr, groups, nullptr, 7, 3, nullptr, got), 0u);
    const std::set<std::uint32_t> cornerIds(got.ids.begin(), got.ids.end());
    EXPECT_EQ(cornerIds, leafRecords(idx.file, corner, 20));
    // Equal sizes mean that the callback got no id twice.
    EXPECT_EQ(cornerIds.size(), got.ids.size());
    // The baseline for the next walk: reading any node again would raise this count.
    const std::uint64_t reads = index.nodeReads();

    // Again: everything comes from the cache.
    got.ids.clear();
    index.forEachRecord(corner, 20, nullptr, groups, nullptr, 7, 3, nullptr, got);
    EXPECT_EQ(index.nodeReads(), reads);
    EXPECT_EQ(std::set<std::uint32_t>(got.ids.begin(), got.ids.end()), cornerIds);

    // The whole cell needs more nodes than the cache holds.
    got.ids.clear();
    index.forEachRecord(os::Rect(0, 0, kCell, kCell), 20, nullptr, groups, nullptr, 7, 3, nullptr, got);
    EXPECT_EQ(got.ids.size(), 10000u);
    // The cache is full but has not grown past its limit, although the walk needed more nodes than
    // that.
    EXPECT_EQ(index.cachedNodeCount(), SpatialIndex::kCacheNodes);
    // The corner was used first, so it was recycled first: read again.
    const std::uint64_t before = index.nodeReads();
    got.ids.clear();
    index.forEachRecord(corner, 20, nullptr, groups, nullptr, 7, 3, nullptr, got);
    EXPECT_GT(index.nodeReads(), before);
    EXPECT_EQ(std::set<std::uint32_t>(got.ids.begin(), got.ids.end()), cornerIds);
    EXPECT_EQ(index.cachedNodeCount(), SpatialIndex::kCacheNodes);
}

TEST(SpatialIndexTest, ForEachRecordMeasuresTheWayToTheNearestWantedCell) {
    Written idx = place(w::writeSpatialIndex(smallTown(), shape(1, 1)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    os::BitSet groups;
    Collect got;
    // West of every cell: the distance to the nearest, nothing enumerated.
    const os::Rect west(-3 * kCell, 100, -2 * kCell, 200);
    // The gap in x runs from -2 * kCell to 0, which is 2^26 units, and in y the rectangle is level
    // with the cell. The squared distance is therefore 2^52.
    const std::uint64_t d = index.forEachRecord(west, 12, nullptr, groups, nullptr, 7, 3, nullptr, got);
    EXPECT_TRUE(got.ids.empty());
    EXPECT_EQ(d,
              static_cast<std::uint64_t>(os::geom::rectSquaredDistance(west, os::Rect(0, 0, kCell, kCell))));
    // Only type 20 (group 2): the group set is filled once and kept.
    ObjectTypeSet only20 = testing::typeCodes({{0, 20, 21}});
    const std::uint64_t inside = index.forEachRecord(os::Rect(0, -kCell, 2 * kCell, kCell), 12, &only20,
                                                     groups, nullptr, 7, 3, nullptr, got);
    EXPECT_EQ(inside, 0u);
    // Three groups and the catch-all.
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_TRUE(groups.test(2));
    EXPECT_FALSE(groups.test(0));
    // Asks only that the three records of type 20 are present; further ids in got do not fail the
    // test.
    for (std::uint32_t id : {103u, 106u, 109u})
        EXPECT_NE(std::find(got.ids.begin(), got.ids.end(), id), got.ids.end());
    // A type set that no cell holds: all ones.
    os::BitSet otherGroups;
    ObjectTypeSet none = testing::typeCodes({{0, 500, 501}});
    got.ids.clear();
    EXPECT_EQ(index.forEachRecord(west, 12, &none, otherGroups, nullptr, 7, 3, nullptr, got), ~0ull);
}

TEST(SpatialIndexTest, WarmQueriesAllocateNothing) {
    Written idx = place(w::writeSpatialIndex(manyPoints(), shape(1, 1, 6)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, true, 0);
    RecordingRenderContext context;
    context.view.visible = os::Rect(kCell / 4, kCell / 4, kCell / 2, kCell / 2);
    ObjectTypeSet types = testing::typeCodes({{0, 10, 12}});
    os::BitSet groups;
    Collect got;
    // Room for more ids than the 10,000 points, so that the collector's own vector does not grow
    // during the measured run.
    got.ids.reserve(20000);
    std::uint32_t id, n = 0;
    // One round of every kind of query on the same index. Ids are only counted or put into
    // reserved space, since a set as in drain() would allocate for each one.
    auto run = [&] {
        index.queryVisible(context, 16, nullptr, &types);
        while (index.nextRecord(id, false)) ++n;
        index.queryVisible(context, 14, nullptr, nullptr);
        while (index.nextNode()) index.skipNode();
        index.queryRect(context.view.visible, 16, nullptr);
        while (index.nextRecord(id, false)) ++n;
        index.queryNearest(os::Point{kCell / 3, kCell / 3}, nullptr, &types);
        // Stops after at most 50 records, so forEachRecord() then runs while a nearest query is
        // still open. finish() at the end closes it, and each round starts alike.
        for (int i = 0; i < 50 && index.nextRecord(id, false); ++i) ++n;
        got.ids.clear();
        index.forEachRecord(context.view.visible, 16, &types, groups, nullptr, 7, 3, nullptr, got);
        index.finish();
    };
    // These rounds let the buffers and the cache grow to what the queries need; only the third
    // round is held to zero requests.
    run();
    run();
    os::testing::RefusingHeap heap;
    const std::uint32_t before = heap.requests();
    run();
    EXPECT_EQ(heap.requests(), before);
    // Rounds that deliver no records would also allocate nothing, so this makes sure that the
    // queries did some work.
    EXPECT_GT(n, 0u);
}

TEST(SpatialIndexTest, MemoryPressureTakesTheCacheAndTheTopCells) {
    Written idx = place(w::writeSpatialIndex(manyPoints(), shape(std::nullopt, 0, 6)));
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    os::BitSet groups;
    Collect got;
    const os::Rect area(0, 0, kCell / 3, kCell / 3);
    index.forEachRecord(area, 16, nullptr, groups, nullptr, 7, 3, nullptr, got);
    const std::set<std::uint32_t> first(got.ids.begin(), got.ids.end());
    // The zeros expected after the release mean something only if there was a filled cache and a
    // list of top cells before it.
    ASSERT_GT(index.cachedNodeCount(), 100u);
    ASSERT_GT(index.topCellCount(), 0u);

    // A request the heap refuses makes the registry ask the holders.  It asks
    // for more than the process's other holders can give, so that the walk
    // reaches the index wherever the earlier tests' releases left the
    // registry's turn.
    {
        // The block ends the life of this heap before the walks that follow.
        os::testing::RefusingHeap heap;
        // Only the first attempt is refused. The allocation of 64 << 20 = 67108864 bytes must
        // still succeed, after the holders have given memory back.
        heap.refuseNext(1);
        void* p = os::Memory::allocate(std::size_t{64} << 20);
        EXPECT_NE(p, nullptr);
        os::Memory::free(p);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(index.cachedNodeCount(), 0u);
    EXPECT_EQ(index.topCellCount(), 0u);
    got.ids.clear();
    // Cache and top cells are gone, but the index is still open: the walk loads both again from
    // the source and must find the same records.
    index.forEachRecord(area, 16, nullptr, groups, nullptr, 7, 3, nullptr, got);
    EXPECT_EQ(std::set<std::uint32_t>(got.ids.begin(), got.ids.end()), first);

    // A release asked for while a walk runs is held off: the walk ends with
    // every record.
    class Squeeze : public SearchCallback {
    public:
        std::uint32_t n = 0, freed = 0;
        void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override {
            // True once, at the eleventh record, when the walk is in the middle of its nodes.
            // Freeing them at this point would pull them from under it.
            if (n++ == 10)
                freed = static_cast<std::uint32_t>(
                    os::MemoryPressure::instance().release(os::MemoryPressure::Everything));
        }
    } squeeze;
    index.forEachRecord(area, 16, nullptr, groups, nullptr, 7, 3, nullptr, squeeze);
    EXPECT_EQ(squeeze.n, first.size());
    // The nodes are still cached after the walk, so the release asked for from the callback did
    // not empty the cache.
    EXPECT_GT(index.cachedNodeCount(), 0u);
}

TEST(SpatialIndexTest, DamagedIndexesGiveTheFormatError) {
    const w::SpatialIndexFile good = w::writeSpatialIndex(smallTown(), shape(1, 1));
    // Gives the bit, counted from the start of the index, at which the position of a child is
    // stored. Node data starts on a byte, and childPositionBit counts from there.
    auto at = [&](int node, int quadrant) {
        return good.nodeDataAt * 8 + good.nodes[node].childPositionBit[quadrant];
    };
    // The first top cell's first existing child.
    int quadrant = 0;
    while (good.nodes[0].children[quadrant] < 0) ++quadrant;
    // Offsets count from the start of the index, because the damage is done before place() adds
    // its prefix. The group count is stored low byte first, and 0x4000 is one more than the
    // largest number that fits in the 14 bits of a group entry. A type table entry has its
    // two-byte code first, so its group is at headerSize + 2.
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"cut in the header", [](auto& b) { b.resize(9); }},
        {"cut in the node data", [&](auto& b) { b.resize(good.nodeDataAt + 2); }},
        {"a record id width of 33", [](auto& b) { b[12] = 33; }},
        {"0x4000 groups", [](auto& b) { b[14] = 0x00, b[15] = 0x40; }},
        {"a records area past the end", [](auto& b) { b[5] = 0xFF, b[6] = 0xFF; }},
        {"a group beyond the group count", [&](auto& b) { b[good.headerSize + 2] = 9; }},
        {"a child past the node data",
         [&](auto& b) { w::patchBits(b, at(0, quadrant), ~0ull, good.childPositionWidth); }},
        {"a column beyond its band", [&](auto& b) { w::patchBits(b, good.nodeDataAt * 8, 63, 11); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so that no damage carries over into the next one.
        std::vector<std::uint8_t> bytes = good.bytes;
        c.damage(bytes);
        w::SpatialIndexFile file = good;
        file.bytes = bytes;
        Written idx = place(file);
        SpatialIndex index;
        // Opening, querying and draining are all inside, since some damage shows only when a node
        // is read. The error may come from any of the three.
        EXPECT_THROW(
            {
                index.open(idx.source.get(), Written::kOffset, 0, true, 0);
                index.queryRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 12, nullptr);
                drain(index);
            },
            MapFormatException);
    }
}

TEST(SpatialIndexTest, AnIndexWhoseNodesShareChildrenEndsWithTheFormatError) {
    // Every child position of every node names the same child: the tree
    // becomes a graph that doubles with each level.
    std::vector<w::SpatialRecord> r;
    // One point just inside each quadrant, so the body of the cell has four children and can stand
    // in for every node below it.
    for (std::uint32_t i = 0; i < 4; ++i)
        r.push_back({i, static_cast<std::int32_t>((i % 2) * (kCell / 2) + 5),
                     static_cast<std::int32_t>((i / 2) * (kCell / 2) + 5), 0});
    // Depth 26 makes level 36 the deepest, where a node is a single unit wide.
    w::SpatialIndexShape s = shape(std::nullopt, 0, 26);
    w::SpatialIndexFile file = w::writeSpatialIndex(r, s);
    std::vector<std::uint8_t> bytes = file.bytes;
    // Every child position names the body of the cell, four children each.
    for (const auto& n : file.nodes)
        for (int k = 0; k < 4; ++k)
            if (n.children[k] >= 0)
                w::patchBits(bytes, file.nodeDataAt * 8 + n.childPositionBit[k], file.nodes[0].bodyBit,
                             file.childPositionWidth);
    file.bytes = bytes;
    Written idx = place(file);
    SpatialIndex index;
    index.open(idx.source.get(), Written::kOffset, 0, false, 0);
    // Four children on each of the 25 levels below the cell make 4^25 = 2^50 paths, all inside the
    // rectangle. The walk could not get through them, so it has to notice the sharing and stop
    // with the error.
    EXPECT_THROW(
        {
            index.queryRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 36, nullptr);
            while (index.nextNode()) {
            }
        },
        MapFormatException);
    // The same index is used again after the exception, without being reopened: forEachRecord()
    // walks the nodes in its own way and must stop with the same error.
    os::BitSet groups;
    Collect got;
    EXPECT_THROW(index.forEachRecord(os::Rect(0, 0, kCell, kCell), 36, nullptr, groups, nullptr, 7, 3,
                                     nullptr, got),
                 MapFormatException);
}

}  // namespace
}  // namespace map
