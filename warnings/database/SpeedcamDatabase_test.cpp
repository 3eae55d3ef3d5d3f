/*
 * Checks SpeedcamDatabase against files put together in memory and written to a temporary device
 * root. A search walks the index tree and hands out record ids, and the record store turns an id
 * into a record, so the tests recognise their cameras by the x they load. The fixture covers
 * writing, searching and loading, FiveCameras supplies a small regular tree, and CraftedIndex
 * takes an index as raw bits for trees that are damaged or hostile to a simple walk. The files
 * hold a magic, the header's offset, length-prefixed records, the index and then the header. The
 * block cache is shared by the process and is purged around each test.
 */
#include "warnings/database/SpeedcamDatabase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/BlockCache.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "warnings/testing/SpeedcamBytes.h"

namespace warnings {
namespace {

using testing::arcPoint;
using testing::Bits;
using testing::Bytes;
using testing::childEntry;
using testing::IndexEntry;
using testing::IndexWriter;
using testing::leafEntry;
using testing::SpeedcamFile;
using testing::Wire;
using Ids = std::vector<std::uint32_t>;

// Covers the full coordinate range, so a search with it visits whatever can be reached in the
// tree.
constexpr os::Rect kWorld(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);

// A red-light camera at (x, 0), so a loaded record tells which it was.
Bytes camera(std::int32_t x, const Bytes& padding = {}) {
    Wire warn;
    // The type in field 3 is needed: a record without a type the reader knows does not load, as a
    // later test shows with 0x777.
    warn.message(1, Wire().message(1, arcPoint(x, 0))).message(3, Wire().varint(3, 0x109));
    // Field 15 is no field of the message: skipped when read.
    if (!padding.empty()) warn.lengthDelimited(15, padding);
    return warn.bytes();
}

class SpeedcamDatabaseTest : public ::testing::Test {
protected:
    // The file numbers start again with each test, so "cams0.ysc" recurs with other contents.
    // Purging before and after keeps blocks of an earlier file of that name out of the way.
    void SetUp() override {
        app::testing::freshSettings();
        os::Cache::instance().purge();
    }
    void TearDown() override {
        os::Cache::instance().purge();
        app::testing::dropSettings();
    }

    // Each file gets a name of its own, so no test reads another's blocks.
    std::unique_ptr<SpeedcamDatabase> write(const Bytes& bytes) {
        const std::string name = "cams" + std::to_string(files_++) + ".ysc";
        root_.writeFile(name, testing::asString(bytes));
        // Stored before the database is constructed, because the constructor may throw and the
        // test then compares the message with this path. Widening character by character works as
        // the names are plain ASCII.
        path_ = u"\\" + std::u16string(name.begin(), name.end());
        return std::make_unique<SpeedcamDatabase>(os::String(path_.c_str()));
    }

    // Collects the ids in the order they are handed out and checks that the returned count agrees.
    // The callback accepts each id, so the walk runs to its end.
    static Ids search(SpeedcamDatabase& db, const os::Rect& rect, std::int32_t* count = nullptr) {
        Ids ids;
        const std::int32_t n = db.search(rect, [&](std::uint32_t id) {
            ids.push_back(id);
            return true;
        });
        EXPECT_EQ(n, static_cast<std::int32_t>(ids.size()));
        if (count) *count = n;
        return ids;
    }

    // The x of the camera each id loads, -1 for one that does not load.
    static std::vector<std::int32_t> load(SpeedcamDatabase& db, const Ids& ids) {
        std::vector<std::int32_t> xs;
        for (std::uint32_t id : ids) {
            WarnRecord r;
            // Needs an open database unless ids is empty, since a closed one has no record store.
            // -1 stays unambiguous because the cameras used here have an x of 0 or more.
            xs.push_back(db.recordStore()->load(id, r) ? r.x : -1);
        }
        return xs;
    }

    os::testing::TempDeviceRoot root_;
    std::u16string path_;
    int files_ = 0;
};

// A database of five cameras under a root of two leaves and a child node
// of two leaves.
struct FiveCameras {
    // at[i] is the id of the camera with x = i + 1. An id is the record's offset in the object
    // area, as add() returns it, so the ids ascend.
    SpeedcamFile file;
    Ids at;

    FiveCameras() {
        for (std::int32_t x : {1, 2, 3, 4, 5}) at.push_back(file.add(camera(x)));
        // Entries take x0, x1, y0, y1, whereas os::Rect takes x0, y0, x1, y1. The child spans 1000
        // to 2000 on both axes, and its leaves leave a gap between 1500 and 1600.
        const IndexEntry b = childEntry(1000, 2000, 1000, 2000, 11, 11,
                                        {leafEntry(1000, 1500, 1000, 1500, {at[1], at[2]}),
                                         leafEntry(1600, 2000, 1600, 2000, {at[3]})});
        // The writer is told the largest id, from which the width of the stored ids follows. The
        // last camera was added last and so has the largest offset.
        file.index =
            IndexWriter(at.back(), 2)
                .write({leafEntry(0, 100, 0, 100, {at[0]}), b, leafEntry(-500, -400, -500, -400, {at[4]})});
    }
};

TEST_F(SpeedcamDatabaseTest, SearchesTheClosedRectanglesOfTheTree) {
    FiveCameras five;
    auto db = write(five.file.build());
    ASSERT_TRUE(db->isOpen());
    struct Case {
        const char* what;
        os::Rect rect;
        std::vector<std::int32_t> cameras;
    };
    // Touching counts as meeting. The rectangle from (2000, 0) to (3000, 1000) shares just the
    // corner (2000, 1000) with the child, so the child is entered, but its leaves end at x 1500 or
    // begin at y 1600. From -450 to 1100 the first leaf, the child's first leaf and the last entry
    // are met, which gives 1, 2, 3 and 5.
    const Case cases[] = {
        {"everything, depth first in file order", kWorld, {1, 2, 3, 4, 5}},
        {"a corner shared with a leaf", os::Rect(-10, -10, 0, 0), {1}},
        {"edges shared with the child and its first leaf", os::Rect(1500, 0, 1600, 1000), {2, 3}},
        {"a corner of the child meets, none of its leaves", os::Rect(2000, 0, 3000, 1000), {}},
        {"inside the child, between its leaves", os::Rect(1550, 1550, 1590, 1590), {}},
        {"the child's second leaf only: the first one's ids skipped", os::Rect(1700, 1700, 1800, 1800), {4}},
        {"the child's first leaf and the last entry", os::Rect(-450, -450, 1100, 1100), {1, 2, 3, 5}},
        {"between the entries", os::Rect(101, 101, 999, 999), {}},
        {"meets in x only", os::Rect(1200, 3000, 1300, 4000), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(load(*db, search(*db, c.rect)), c.cameras) << c.what;
}

TEST_F(SpeedcamDatabaseTest, ARefusedIdStopsTheWholeSearchAndIsCounted) {
    FiveCameras five;
    auto db = write(five.file.build());
    // With stopAt 2 the first id is accepted (1 < 2) and the second refused (2 < 2 is false), and
    // the count is 2. Stops at 2 to 4 fall inside the child node, where the refusal must end the
    // parent's walk too, or camera 5 would still follow.
    for (std::size_t stopAt = 1; stopAt <= 5; ++stopAt) {
        Ids seen;
        const std::int32_t n = db->search(kWorld, [&](std::uint32_t id) {
            seen.push_back(id);
            return seen.size() < stopAt;
        });
        EXPECT_EQ(n, static_cast<std::int32_t>(stopAt));
        EXPECT_EQ(seen, Ids(five.at.begin(), five.at.begin() + static_cast<std::ptrdiff_t>(stopAt)));
    }
}

TEST_F(SpeedcamDatabaseTest, WithLargestIdZeroEveryIdReadsAsZero) {
    SpeedcamFile file;
    file.add(camera(7));
    // Ids take no bits: the counts alone are stored, and the entry after a
    // leaf starts right after its count.
    file.index =
        IndexWriter(0, 3).write({leafEntry(0, 10, 0, 10, {0, 0, 0}), leafEntry(20, 30, 20, 30, {0, 0})});
    auto db = write(file.build());
    std::int32_t count = 0;
    // Three ids from the first leaf and two from the second.
    EXPECT_EQ(search(*db, kWorld, &count), Ids(5, 0));
    // To get here the walk has to step over the first leaf's three ids, which take no room at all.
    // A wrong step would misread the second entry.
    EXPECT_EQ(search(*db, os::Rect(25, 25, 25, 25)), Ids(2, 0));
    EXPECT_EQ(load(*db, {0}), std::vector<std::int32_t>{7});
}

TEST_F(SpeedcamDatabaseTest, RecordLengthsTakeOneOrTwoPrefixBytes) {
    // Bodies of exactly 127, 128 and 261 bytes: the field 15 overhead is
    // its tag and a one- or two-byte length.
    const std::size_t base = camera(0).size();
    auto body = [&](std::int32_t x, std::size_t size) {
        // Takes from the wanted size the camera itself, one tag byte and the length bytes of field
        // 15. If the padding would be 0x80 bytes or more with a one-byte length, two length bytes
        // are deducted. The check below confirms the sum.
        const std::size_t pad = size - base - 1 - (size - base - 2 >= 0x80 ? 2 : 1);
        const Bytes b = camera(x, Bytes(pad, 0xAB));
        EXPECT_EQ(b.size(), size);
        return b;
    };
    SpeedcamFile file;
    const std::uint32_t a = file.add(body(11, 0x7F));
    const std::uint32_t b = file.add(body(12, 0x80));
    const std::uint32_t c = file.add(body(13, 261));
    const std::uint32_t d = file.add(camera(14));
    // A length up to 0x7F is a single byte, so the first record takes 1 + 127 bytes and the next
    // begins at 0x80.
    EXPECT_EQ(file.objects[a], 0x7F);
    EXPECT_EQ(b, 0x80u);
    // The longer prefix is 0x80 plus the high bits, then the low eight bits: 128 gives 0x80 0x80,
    // and 261, which is 0x105, gives 0x81 0x05.
    EXPECT_EQ(file.objects[b], 0x80);
    EXPECT_EQ(file.objects[b + 1], 0x80);
    EXPECT_EQ(file.objects[c], 0x81);
    EXPECT_EQ(file.objects[c + 1], 0x05);
    // Only one record is listed, yet all four load below: loading goes by the id alone and does
    // not consult the index.
    file.index = IndexWriter(d, 1).write({leafEntry(0, 0, 0, 0, {a})});
    auto db = write(file.build());
    EXPECT_EQ(load(*db, {a, b, c, d}), (std::vector<std::int32_t>{11, 12, 13, 14}));
}

TEST_F(SpeedcamDatabaseTest, RecordsOutsideTheObjectAreaDoNotLoad) {
    struct Case {
        const char* what;
        Bytes tail;
    };
    // The first tail claims five bytes where one is left, the second lacks its second prefix byte,
    // and the third claims two where one is left.
    for (const Case& c : {Case{"a length past the end of the area", {0x05, 0x08}},
                          Case{"a two-byte prefix cut by the end", {0x81}},
                          Case{"a two-byte length past the end", {0x80, 0x02, 0x08}}}) {
        SpeedcamFile file;
        const std::uint32_t a = file.add(camera(1));
        // A record without any known type: nothing to deliver.
        const std::uint32_t unknown = file.add(Wire().message(3, Wire().varint(3, 0x777)).bytes());
        const auto tail = static_cast<std::uint32_t>(file.objects.size());
        file.objects.insert(file.objects.end(), c.tail.begin(), c.tail.end());
        const auto end = static_cast<std::uint32_t>(file.objects.size());
        auto db = write(file.build());
        // Only the first id is good. tail + 1 starts in the middle of the damaged bytes or at the
        // end of the area, and the last id lies far outside the file.
        EXPECT_EQ(load(*db, {a, unknown, tail, tail + 1, end, 0xFFFFFFFFu}),
                  (std::vector<std::int32_t>{1, -1, -1, -1, -1, -1}))
            << c.what;
        WarnRecord record;
        // Filled beforehand to show that a failed load also clears the record it was given.
        record.x = 5;
        // Cut down to 32 bits this id would be 0, the offset of the good first camera. The store
        // has to refuse it at its full width.
        EXPECT_FALSE(db->recordStore()->load(std::uint64_t{1} << 40, record));
        EXPECT_EQ(record, WarnRecord());
    }
}

TEST_F(SpeedcamDatabaseTest, TheSecondAreaEndsTheObjectArea) {
    struct Case {
        const char* what;
        bool secondArea;
        std::vector<std::int32_t> cameras;
    };
    for (const Case& c : {Case{"no field 7: the records run up to the index", false, {1, 2}},
                          Case{"field 7 ends the records", true, {1, -1}}}) {
        SpeedcamFile file;
        const std::uint32_t a = file.add(camera(1));
        // The same prefixed bytes go either behind the records or into the second area. The id b
        // is the offset where the first records end, so field 7 alone decides whether it is still
        // within the object area.
        const Bytes second = testing::prefixed(camera(2));
        const auto b = static_cast<std::uint32_t>(file.objects.size());
        if (c.secondArea)
            file.second = second;
        else
            file.objects.insert(file.objects.end(), second.begin(), second.end());
        // The index lists both cameras in either case, so search() hands out b even when its
        // record cannot be loaded.
        file.index = IndexWriter(b, 2).write({leafEntry(0, 0, 0, 0, {a, b})});
        auto db = write(file.build());
        ASSERT_TRUE(db->isOpen()) << c.what;
        EXPECT_EQ(load(*db, search(*db, kWorld)), c.cameras) << c.what;
    }
}

TEST_F(SpeedcamDatabaseTest, TheHeaderGivesBoundsDateAndCoverage) {
    auto ring = [](std::vector<std::pair<std::int32_t, std::int32_t>> points) {
        Wire w;
        for (auto [x, y] : points) w.message(1, arcPoint(x, y));
        return w;
    };
    SpeedcamFile file;
    file.add(camera(1));
    // Field 3 holds the two corners of the bounds, field 5 the date, and each field 9 one coverage
    // area with its outlines in field 1 and its holes in field 2. Fields 8 and 20 check that
    // unused ones are stepped over without disturbing what follows.
    file.headerFields.message(3, Wire().message(1, arcPoint(-100, -200)).message(2, arcPoint(300, 400)))
        .message(5, Wire().fixed32(1, 1767225600u))
        .varint(8, 5)    // not read
        .varint(20, 77)  // no field of the header
        .message(9, Wire().message(1, ring({{0, 0}, {10, 0}, {10, 10}})).message(2, ring({{1, 1}, {2, 2}})))
        .message(9, Wire().message(2, ring({{5, 5}})))  // no outline: skipped
        .message(9, Wire().message(1, ring({{-1, -1}})).message(1, ring({})));
    auto db = write(file.build());
    ASSERT_TRUE(db->isOpen());
    const os::Rect& b = db->bounds();
    EXPECT_EQ(b.x0, -100);
    EXPECT_EQ(b.y0, -200);
    EXPECT_EQ(b.x1, 300);
    EXPECT_EQ(b.y1, 400);
    EXPECT_EQ(db->date(), 1767225600u);
    EXPECT_EQ(std::u16string(db->path().c_str()), path_);
    using Ring = CoveragePolygon::Ring;
    // Three areas were written. The one with nothing but a hole is dropped, so the third becomes
    // polygons()[1].
    ASSERT_EQ(db->polygons().size(), 2u);
    EXPECT_EQ(db->polygons()[0].outer, (std::vector<Ring>{{{0, 0}, {10, 0}, {10, 10}}}));
    EXPECT_EQ(db->polygons()[0].inner, (std::vector<Ring>{{{1, 1}, {2, 2}}}));
    // A ring without points is kept as an empty ring, so users of the outlines have to expect one.
    EXPECT_EQ(db->polygons()[1].outer, (std::vector<Ring>{{{-1, -1}}, {}}));
    EXPECT_TRUE(db->polygons()[1].inner.empty());

    // Without the required date the header still gives the rest.
    SpeedcamFile undated;
    undated.add(camera(1));
    undated.index = IndexWriter(0, 1).write({leafEntry(0, 0, 0, 0, {0})});
    auto other = write(undated.build());
    ASSERT_TRUE(other->isOpen());
    // A missing date reads as 0 and missing bounds as zeros, and the file is usable all the same.
    EXPECT_EQ(other->date(), 0u);
    EXPECT_EQ(other->bounds().x0, 0);
    EXPECT_EQ(other->bounds().x1, 0);
    EXPECT_TRUE(other->polygons().empty());
    EXPECT_EQ(load(*other, search(*other, kWorld)), std::vector<std::int32_t>{1});
}

TEST_F(SpeedcamDatabaseTest, WhatOpensAndWhatDoesNot) {
    FiveCameras five;
    const Bytes good = five.file.build();
    // Replaces four bytes of the good file in little-endian order. Offset 0 is the magic and
    // offset 4 the header's offset.
    auto withWord = [&](std::size_t at, std::uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Copies of the good file with one thing changed. The length of the whole good file serves as
    // an offset that is too large for either area, since both must end before the header.
    SpeedcamFile noIndexOffset = five.file;
    noIndexOffset.writeIndexOffset = false;
    SpeedcamFile indexPastHeader = five.file;
    indexPastHeader.writeIndexOffset = false;
    indexPastHeader.headerFields.varint(6, static_cast<std::uint32_t>(good.size()));
    SpeedcamFile secondPastIndex = five.file;
    secondPastIndex.headerFields.varint(7, static_cast<std::uint32_t>(good.size()));

    struct Case {
        const char* what;
        Bytes bytes;
        bool open;
        bool seekError;
    };
    const Case cases[] = {
        {"a good file", good, true, false},
        {"another magic", withWord(0, 0x66637303u), false, false},
        {"the magic's bytes turned round", withWord(0, 0x02736366u), false, false},
        {"two bytes", Bytes{0x02, 0x73}, false, false},
        {"an empty file", Bytes{}, false, false},
        {"the magic alone", Bytes{0x02, 0x73, 0x63, 0x66}, false, true},
        {"a header offset past the end", withWord(4, static_cast<std::uint32_t>(good.size() + 1)), false,
         true},
        {"a header offset at the end", withWord(4, static_cast<std::uint32_t>(good.size())), false, true},
        {"no index offset", noIndexOffset.build(), false, true},
        {"an index offset past the header", indexPastHeader.build(), false, true},
        {"a second area past the index", secondPastIndex.build(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // There are two ways to refuse a file. Without the right magic the object is simply left
        // closed; with it, a bad or missing offset throws from the constructor. That is why four
        // bytes of magic throw while two bytes or none do not.
        if (!c.seekError) {
            auto db = write(c.bytes);
            EXPECT_EQ(db->isOpen(), c.open);
            EXPECT_EQ(db->recordStore() != nullptr, c.open);
            // A closed database can be searched too and finds nothing.
            EXPECT_EQ(db->search(kWorld, [](std::uint32_t) { return true; }) > 0,
                      c.open && c.bytes.size() > 8);
            continue;
        }
        try {
            write(c.bytes);
            ADD_FAILURE() << "opened";
        } catch (const os::IOException& e) {
            // The message names the file, so the path that write() noted last must be that of the
            // file just tried.
            EXPECT_EQ(std::u16string(e.message()), u"File seek exception, file: " + path_);
        }
    }
    // A third outcome: a file that does not exist throws an exception type of its own.
    EXPECT_THROW(SpeedcamDatabase(os::String(u"\\missing.ysc")), os::FileNotFoundException);
}

TEST_F(SpeedcamDatabaseTest, ClosingAndOpeningAgain) {
    FiveCameras five;
    auto db = write(five.file.build());
    db->close();
    EXPECT_FALSE(db->isOpen());
    // The record store goes with the close, so it has to be asked for again after opening, as
    // load() does for each id.
    EXPECT_EQ(db->recordStore(), nullptr);
    EXPECT_EQ(search(*db, kWorld), Ids{});
    EXPECT_TRUE(db->open());
    // Opening an open database succeeds and leaves it usable.
    EXPECT_TRUE(db->open());
    EXPECT_EQ(load(*db, search(*db, kWorld)), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// Trees no writer makes: the walk must end, go no deeper than its limit
// and read nothing outside the index area.
class CraftedIndex : public SpeedcamDatabaseTest {
protected:
    // An index whose root node is given as raw bits after N and C.
    std::unique_ptr<SpeedcamDatabase> withIndex(const Bits& bits) {
        // One valid record makes the file open. The ids in these trees are mostly made up and are
        // not loaded.
        SpeedcamFile file;
        file.add(camera(1));
        file.index = bits.bytes();
        return write(file.build());
    }
};

TEST_F(CraftedIndex, NestingDeeperThanTheLimitIsCutOff) {
    // Each level: a leaf holding its level number, then a child over all.
    constexpr std::uint32_t kLevels = 70;
    constexpr std::int32_t span = INT32_MAX;
    const IndexEntry deepest = leafEntry(testing::kIndexRootX, testing::kIndexRootX + span,
                                         testing::kIndexRootY, testing::kIndexRootY + span, {kLevels - 1});
    std::vector<IndexEntry> node = {deepest};
    // Builds from the inside out: the innermost node holds id 69, then the loop wraps it for ids
    // 68 down to 0. The leaf is written before the child, so a walk meets the ids in ascending
    // order.
    for (std::uint32_t level = kLevels - 1; level-- > 0;) {
        IndexEntry leaf = deepest;
        leaf.ids = {level};
        IndexEntry child = deepest;
        child.leaf = false;
        child.ids.clear();
        child.children = node;
        node = {leaf, child};
    }
    SpeedcamFile file;
    file.add(camera(1));
    file.index = IndexWriter(kLevels, 1).write(node);
    auto db = write(file.build());
    Ids expected;
    // The levels up to the limit are still delivered; only what lies deeper is left out, without
    // an error.
    for (std::uint32_t level = 0; level < static_cast<std::uint32_t>(SpeedcamIndex::kMaxDepth); ++level)
        expected.push_back(level);
    EXPECT_EQ(search(*db, kWorld), expected);
}

TEST_F(CraftedIndex, SharedChildrenCostNoMoreThanTheAreaHolds) {
    // Forty nodes of two entries that both point to the next node: a walk
    // that followed each would meet the last node's leaf 2^40 times.
    constexpr int kNodes = 40;
    Bits bits;
    bits.put(0, 32);  // N = 0: ids take no bits
    bits.put(1, 3);
    // The root's one entry (32-bit offsets) leads to the first node of
    // zero-width offsets.
    bits.put(0, 32 * 4);
    // The rest of a child entry: leaf flag 0, last flag 1, two 5-bit widths for the offsets in the
    // child node, and a 24-bit distance in bits, counted from the end of that field.
    bits.put(0, 1);
    bits.put(1, 1);
    bits.put(0, 5);
    bits.put(0, 5);
    bits.put(0, 24);
    for (int i = 0; i < kNodes; ++i) {
        // Entry 1 points past entry 2 (36 bits), entry 2 right after itself.
        bits.put(0b00, 2);
        // Widths of 0 again, so each rectangle shrinks to the origin of its parent and they all
        // meet in one point.
        bits.put(0, 10);
        // An entry here is 2 + 10 + 24 = 36 bits long. Skipping 36 leads past entry 2, and entry
        // 2's distance of 0 leads to the same place.
        bits.put(36, 24);
        bits.put(0b10, 2);
        bits.put(0, 10);
        bits.put(0, 24);
    }
    bits.put(0b11, 2);  // a last leaf
    bits.put(1, 1);     // one id of no bits
    auto db = withIndex(bits);
    std::int32_t count = 0;
    // The single point at the root's origin is enough to meet all the entries.
    const Ids ids = search(*db,
                           os::Rect(testing::kIndexRootX, testing::kIndexRootY, testing::kIndexRootX,
                                    testing::kIndexRootY),
                           &count);
    EXPECT_GT(count, 0);
    // The bound is the size of the index in bits, a few thousand at most here, instead of the 2^40
    // visits of a plain walk.
    EXPECT_LT(static_cast<std::uint64_t>(count), bits.size());
}

TEST_F(CraftedIndex, AChildNodeSharedByTwoEntriesIsReadAtEachOrigin) {
    // The root: a child over [0, 2000] x [0, 2000], a leaf of id 7 over
    // everything, and a child over [1000, 3000] x [0, 2000] whose distance
    // leads to the same node: one leaf of id 1 at offsets [0, 10] x [0, 10].
    Bits bits;
    bits.put(7, 32);  // ids of 3 bits
    bits.put(2, 3);
    // Root coordinates are stored as unsigned 32-bit distances from the root's origin, so negative
    // coordinates need no sign. The y range is fixed at 0 to 2000 for all three entries.
    auto rootEntry = [&](std::int32_t x0, std::int32_t x1, bool leaf, bool last) {
        bits.put(static_cast<std::uint32_t>(x0 - testing::kIndexRootX), 32);
        bits.put(static_cast<std::uint32_t>(x1 - testing::kIndexRootX), 32);
        bits.put(static_cast<std::uint32_t>(0 - testing::kIndexRootY), 32);
        bits.put(static_cast<std::uint32_t>(2000 - testing::kIndexRootY), 32);
        bits.put(leaf ? 1 : 0, 1);
        bits.put(last ? 1 : 0, 1);
    };
    // Writes a distance of 0 and returns its position, as the shared node's place is not known
    // until both entries have been written. The widths of 8 bits hold the offsets up to 10 used
    // below.
    auto child = [&] {
        bits.put(8, 5);
        bits.put(8, 5);
        const std::uint64_t at = bits.size();
        bits.put(0, 24);
        return at;
    };
    rootEntry(0, 2000, false, false);
    const std::uint64_t first = child();
    rootEntry(0, 3000, true, false);
    bits.put(1, 2);
    bits.put(7, 3);
    rootEntry(1000, 3000, false, true);
    const std::uint64_t second = child();
    const std::uint64_t shared = bits.size();
    // The distance counts from the end of its own 24 bits, hence the + 24.
    bits.patch(first, shared - (first + 24), 24);
    bits.patch(second, shared - (second + 24), 24);
    for (std::uint32_t offset : {0u, 10u, 0u, 10u}) bits.put(offset, 8);
    bits.put(0b11, 2);
    bits.put(1, 2);
    bits.put(1, 3);

    auto db = withIndex(bits);
    struct Case {
        const char* what;
        os::Rect rect;
        Ids ids;
    };
    // The shared leaf lies at [0, 10] under the first entry and at [1000, 1010] under the second.
    // The point (1005, 5) also meets the first child's rectangle but not the leaf inside it, so 1
    // appears once, after 7. Remembering the node as visited, without its origin, would lose that
    // id.
    const Case cases[] = {
        {"everything: the shared leaf once for each entry, in file order", kWorld, {1, 7, 1}},
        {"the shared leaf under the first entry's origin", os::Rect(5, 5, 5, 5), {1, 7}},
        {"the shared leaf under the second entry's origin", os::Rect(1005, 5, 1005, 5), {7, 1}},
        {"the shared node's rectangle moves with its origin", os::Rect(20, 5, 900, 5), {7}},
    };
    for (const Case& c : cases) EXPECT_EQ(search(*db, c.rect), c.ids) << c.what;
}

TEST_F(CraftedIndex, ATreeOfEntriesTooSmallToHoldInMemoryIsStillSearched) {
    // One child over the world leads to a node of 20,000 leaf entries of
    // three bits each (no offset bits, a count of one, an id of no bits):
    // far more in memory than in the file.
    constexpr std::uint32_t kLeaves = 20000;
    Bits bits;
    bits.put(0, 32);
    bits.put(1, 3);
    bits.put(0, 32);
    bits.put(0x7FFFFFFFu, 32);
    bits.put(0, 32);
    bits.put(0x7FFFFFFFu, 32);
    bits.put(0b10, 2);
    bits.put(0, 10);
    bits.put(0, 24);
    for (std::uint32_t i = 0; i < kLeaves; ++i) {
        // The low bit marks a leaf and the next one the last entry: 0b01 is a leaf with more to
        // follow. At three bits each, 20,000 leaves fit in 7,500 bytes.
        bits.put(i + 1 == kLeaves ? 0b11 : 0b01, 2);
        bits.put(1, 1);
    }
    auto db = withIndex(bits);
    EXPECT_EQ(search(*db, kWorld), Ids(kLeaves, 0));
    // With no offset bits all the leaves lie at the root's origin, so this one point finds every
    // one and the point (0, 0) below finds none.
    EXPECT_EQ(search(*db, os::Rect(testing::kIndexRootX, testing::kIndexRootY, testing::kIndexRootX,
                                   testing::kIndexRootY)),
              Ids(kLeaves, 0));
    EXPECT_EQ(search(*db, os::Rect(0, 0, 0, 0)), Ids{});
    std::uint32_t seen = 0;
    // The third id is refused and counted, and the remaining leaves are not visited.
    EXPECT_EQ(db->search(kWorld, [&](std::uint32_t) { return ++seen < 3; }), 3);
}

TEST_F(CraftedIndex, ChildrenOutsideTheAreaAndUnendedNodes) {
    struct Case {
        const char* what;
        std::function<void(Bits&)> root;
        Ids ids;
    };
    auto entry = [](Bits& b, bool leaf, bool last) {
        b.put(0, 32);
        b.put(0x7FFFFFFFu, 32);
        b.put(0, 32);
        b.put(0x7FFFFFFFu, 32);
        b.put(leaf ? 1 : 0, 1);
        b.put(last ? 1 : 0, 1);
    };
    const Case cases[] = {
        {"a child far past the end is passed over",
         [&](Bits& b) {
             entry(b, false, false);
             b.put(31, 5);
             b.put(31, 5);
             // About 16.7 million bits ahead, far outside the area. Only this entry is given up;
             // the leaf after it is still read.
             b.put(0xFFFFFF, 24);
             entry(b, true, true);
             b.put(1, 2);
             b.put(5, 3);
         },
         {5}},
        {"a node whose last flag never comes ends with the area",
         [&](Bits& b) {
             // The last flag is 0, so the walk expects another entry after ids 3 and 4 and has to
             // stop because the bits run out.
             entry(b, true, false);
             b.put(2, 2);
             b.put(3, 3);
             b.put(4, 3);
         },
         {3, 4}},
        {"ids cut by the end of the area read as zero",
         [&](Bits& b) {
             entry(b, true, true);
             // Announces three ids but stores one. The missing two are still handed out, as 0.
             b.put(3, 2);
             b.put(5, 3);
         },
         {5, 0, 0}},
        {"nothing but N and C", [](Bits&) {}, {}},
    };
    for (const Case& c : cases) {
        Bits bits;
        bits.put(7, 32);  // ids of 3 bits
        bits.put(2, 3);
        c.root(bits);
        auto db = withIndex(bits);
        EXPECT_EQ(search(*db, kWorld), c.ids) << c.what;
    }
    // Fewer bytes than N and C: zero bits.
    Bits few;
    // 16 bits, where N and C alone take 35. Even with all of them set, nothing may be found.
    few.put(0xFFFF, 16);
    auto db = withIndex(few);
    EXPECT_EQ(search(*db, kWorld), Ids{});
}

TEST_F(CraftedIndex, AnEmptyIndexAreaFindsNothing) {
    SpeedcamFile file;
    file.add(camera(1));
    auto db = write(file.build());
    ASSERT_TRUE(db->isOpen());
    // An index area without a byte is no error: the file opens and its records load by id, but no
    // search finds them.
    EXPECT_EQ(search(*db, kWorld), Ids{});
    EXPECT_EQ(load(*db, {0}), std::vector<std::int32_t>{1});
}

}  // namespace
}  // namespace warnings
