/*
 * Checks the database writer's output byte by byte and by reading it back. Small messages are
 * compared with byte strings written out by hand, while the spatial index is decoded by IndexWalk,
 * which shares only plain types with the writer. The index tests feed encodeIndex random or
 * extreme points and compare what the walk finds with a plain scan or an expected error. The last
 * test joins the parts: it checks a whole file against the reported layout and against the same
 * encoders called one by one.
 */
#include "tools/speedcamdb/SpeedcamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace warnings::speedcamdb {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SpeedcamWriter, RecordLengthTakesOneByteBelow0x80AndTwoFromThere) {
    // Both sides of each limit. 261 is 0x105, so the first byte is 0x80 | 1 and the second 0x05;
    // 0x7FFF fills both bytes.
    struct Case {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}}, {0x7F, {0x7F}}, {0x80, {0x80, 0x80}}, {261, {0x81, 0x05}}, {0x7FFF, {0xFF, 0xFF}}};
    for (const Case& c : cases) {
        const Bytes body(c.length, 0xAB);
        const Bytes out = lengthPrefixed(body);
        // Stops here on a short result, since the prefix comparison below would otherwise step its
        // iterator past the end.
        ASSERT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix)
            << c.length;
    }
    // 0x8000 >> 8 is 0x80, a bit the two-byte mark already occupies, so the prefix would read back
    // as length 0.
    EXPECT_THROW(lengthPrefixed(Bytes(0x8000, 0)), std::invalid_argument);
}

// The wire bytes of small messages, worked out by hand from the schema:
// fields in number order, absent optionals left out, negative int32 as ten
// bytes, packed codes as one length-delimited field.
TEST(SpeedcamWriter, WarnMessagesAreTheSchemasWireBytes) {
    struct Case {
        const char* what;
        Camera camera;
        Bytes bytes;
    };
    Camera limits;
    limits.position.links = {{5, std::nullopt}};
    Controller c;
    c.vehicleLimits = {{9, 30}};
    // The end is left empty and must leave no bytes. 0x41 sets bits 0 and 6, Sunday and Saturday.
    // In the expected bytes the minute (30, 0x1E) comes before the hour, because it has the lower
    // field number.
    c.period = Period{TimeOfDay{7, 30}, std::nullopt, 0x41};
    limits.controllers = {c};
    Camera negative;
    // The same value -1 is written in two ways in this case: a coordinate is four fixed bytes, the
    // heading below a ten-byte varint.
    negative.position.point = MapPoint{1, -1};
    Controller n;
    n.heading = -1;
    // 0x101 is 257, which as a varint is 0x81, 0x02; two such codes give the packed field its
    // length of 4.
    n.types = {0x101, 0x102};
    n.packedTypes = true;
    n.speedLimit = 50;
    n.scope = {{7, std::nullopt, std::nullopt}};
    negative.controllers = {n};
    const Case cases[] = {
        {"a lone link id, a vehicle limit, a period",
         limits,
         {0x0A, 0x04, 0x12, 0x02, 0x08, 0x05,              // position: link 5 alone
          0x1A, 0x10, 0x2A, 0x04, 0x08, 0x09, 0x10, 0x1E,  // class 9, limit 30
          0x3A, 0x08, 0x0A, 0x04, 0x08, 0x1E, 0x10, 0x07, /* 07:30 */ 0x18, 0x41}},
        {"a negative heading and packed codes",
         negative,
         {0x0A, 0x0C, 0x0A, 0x0A, 0x0D, 0x01, 0x00, 0x00, 0x00, 0x15, 0xFF, 0xFF, 0xFF, 0xFF,  //
          0x1A, 0x17, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,        //
          0x1A, 0x04, 0x81, 0x02, 0x82, 0x02,                                                  //
          0x20, 0x32, 0x32, 0x02, 0x08, 0x07}},
    };
    for (const Case& k : cases) EXPECT_EQ(encodeWarn(k.camera), k.bytes) << k.what;
}

TEST(SpeedcamWriter, FileIndexHeadCarriesMagicVersionAndItsOwnLength) {
    IndexedFile file;
    file.path = "de/a.ysc";
    // Four different bytes, so that a wrong byte order shows in the expected 04 03 02 01.
    file.created = 0x01020304;
    file.mapCode = "X";
    file.mapNumber1 = 2;
    file.mapNumber2 = 3;
    const Bytes out = writeFileIndex(7, {file});
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{'y', 's', 'i', '2'}));
    // The length counts the 12-byte head as well: 12 + 26 body bytes make 38. The expected value
    // puts it in a single byte, so this fixture has to stay below 256 bytes.
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 12),
              (Bytes{7, 0, 0, 0, static_cast<std::uint8_t>(out.size()), 0, 0, 0}));
    const Bytes body{0x0A, 0x18,                                               // one WarnsFile
                     0x1A, 0x05, 0x0D, 0x04, 0x03, 0x02, 0x01,                 // created
                     0x22, 0x08, 'd',  'e',  '/',  'a',  '.',  'y', 's', 'c',  // path
                     0x3A, 0x01, 'X',  0x40, 0x02, 0x48, 0x03};
    EXPECT_EQ(Bytes(out.begin() + 12, out.end()), body);
}

// An index reader of the test's own, as plain as the layout: it walks the
// whole tree, checks what the writer promises (every child after its entry,
// widths within limits, each entry inside its parent) and gives the ids of
// the leaves meeting a rectangle.
class IndexWalk {
public:
    // Keeps a reference only: the bytes must outlive the walk.
    explicit IndexWalk(const Bytes& bits) : bits_(bits) {}

    // Moves `at` past the field, so successive calls read successive fields. Bits past the end
    // read as 0, and a width of 0 gives 0 without moving.
    std::uint64_t read(std::uint64_t& at, unsigned width) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i, ++at)
            if (at / 8 < bits_.size() && (bits_[at / 8] >> (at % 8) & 1) != 0) v |= std::uint64_t{1} << i;
        return v;
    }

    // Edges are inclusive. The two head fields must be read before the walk, as node() needs them
    // to size ids and counts. A failed ASSERT in node() leaves only that call, so the set may then
    // be partial.
    std::set<std::uint32_t> search(const MapPoint& lo, const MapPoint& hi,
                                   std::size_t* entries = nullptr) const {
        std::uint64_t at = 0;
        n_ = static_cast<std::uint32_t>(read(at, 32));
        c_ = static_cast<unsigned>(read(at, 3));
        std::set<std::uint32_t> found;
        node(at, 32, 32, MapPoint{-1073741824, -536870912}, nullptr, lo, hi, found, entries, 0);
        return found;
    }

private:
    struct Rect {
        std::int32_t x0, x1, y0, y1;
    };

    // Returns void and fills `found` by reference because ASSERT macros can only be used in a void
    // function. It descends into every child, meeting the rectangle or not, so each search checks
    // the whole tree.
    void node(std::uint64_t at, unsigned wx, unsigned wy, MapPoint origin, const Rect* parent,
              const MapPoint& lo, const MapPoint& hi, std::set<std::uint32_t>& found, std::size_t* entries,
              int depth) const {
        ASSERT_LT(depth, 64);
        // An N of 250 gives 8 bits an id; an N of 0 gives none.
        const unsigned d = static_cast<unsigned>(std::bit_width(n_));
        for (bool last = false; !last;) {
            // Reads past the end give zeros, so the last flag would never be set and the loop
            // would not stop.
            ASSERT_LT(at, bits_.size() * 8) << "an entry past the end";
            Rect r{};
            // Added unsigned, so that wrapping is well defined: from the root origin, x = 10 is
            // stored as 1073741834 and INT32_MIN as 3221225472. The four reads stay separate
            // statements because each one moves `at`.
            r.x0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin.x) +
                                             static_cast<std::uint32_t>(read(at, wx)));
            r.x1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin.x) +
                                             static_cast<std::uint32_t>(read(at, wx)));
            r.y0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin.y) +
                                             static_cast<std::uint32_t>(read(at, wy)));
            r.y1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin.y) +
                                             static_cast<std::uint32_t>(read(at, wy)));
            if (parent) {
                EXPECT_TRUE(r.x0 >= parent->x0 && r.x1 <= parent->x1 && r.y0 >= parent->y0 &&
                            r.y1 <= parent->y1);
            }
            if (entries) ++*entries;
            const bool leaf = read(at, 1) != 0;
            last = read(at, 1) != 0;
            // Rectangles that merely touch count as meeting.
            const bool meets = !(r.x1 < lo.x || hi.x < r.x0 || r.y1 < lo.y || hi.y < r.y0);
            if (leaf) {
                const auto count = read(at, c_);
                for (std::uint64_t i = 0; i < count; ++i) {
                    // Read even when the entry does not meet, since `at` has to reach the next
                    // entry.
                    const auto id = static_cast<std::uint32_t>(read(at, d));
                    if (meets) found.insert(id);
                }
            } else {
                const auto cx = static_cast<unsigned>(read(at, 5));
                const auto cy = static_cast<unsigned>(read(at, 5));
                const std::uint64_t distance = read(at, 24);
                EXPECT_LE(cx, 31u);
                EXPECT_LE(cy, 31u);
                // `at` now stands just past the distance field, where the distance starts
                // counting. It is passed by value, so this loop goes on with the next entry of its
                // own node.
                node(at + distance, cx, cy, MapPoint{r.x0, r.y0}, &r, lo, hi, found, entries, depth + 1);
            }
        }
    }

    const Bytes& bits_;
    // Set from the head at the start of each search; mutable because search() is const.
    mutable std::uint32_t n_ = 0;
    mutable unsigned c_ = 0;
};

TEST(SpeedcamWriter, IndexFindsTheRecordsInsideRandomRectangles) {
    std::mt19937 random(2101);
    for (const std::size_t leafIds : {kSingleIdLeaves, kLeafIds, std::size_t{127}})
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{9},
                                        std::size_t{60}, std::size_t{3000}}) {
            SCOPED_TRACE(::testing::Message() << count << " records, " << leafIds << " a leaf");
            // Small enough that adding a query's extent below, under 20000000, cannot overflow.
            std::uniform_int_distribution<std::int32_t> coordinate(-50000000, 50000000);
            std::vector<IndexedRecord> records;
            std::uint32_t offset = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const MapPoint p{coordinate(random), coordinate(random) / 2};
                records.push_back({offset, p, p});
                // Steps of at least 3 keep the offsets distinct, so the size of the found set can
                // be compared with the count.
                offset += 3 + static_cast<std::uint32_t>(random() % 200);
            }
            const Bytes index = encodeIndex(records, leafIds);
            const IndexWalk walk(index);
            std::size_t entries = 0;
            const std::set<std::uint32_t> all =
                walk.search(MapPoint{INT32_MIN, INT32_MIN}, MapPoint{INT32_MAX, INT32_MAX}, &entries);
            EXPECT_EQ(all.size(), count);
            EXPECT_GE(entries, 1u);
            for (int q = 0; q < 40; ++q) {
                MapPoint lo{coordinate(random), coordinate(random) / 2};
                MapPoint hi{lo.x + static_cast<std::int32_t>(random() % 20000000),
                            lo.y + static_cast<std::int32_t>(random() % 10000000)};
                std::set<std::uint32_t> expected;
                // Testing min is enough, as each record's rectangle is a single point.
                for (const IndexedRecord& r : records)
                    if (r.min.x >= lo.x && r.min.x <= hi.x && r.min.y >= lo.y && r.min.y <= hi.y)
                        expected.insert(r.offset);
                const std::set<std::uint32_t> got = walk.search(lo, hi);
                if (leafIds == kSingleIdLeaves) {
                    // A leaf entry per record: exactly those inside.
                    EXPECT_EQ(got, expected);
                } else {
                    // Whole leaf entries: every record inside, maybe neighbours.
                    EXPECT_TRUE(std::includes(got.begin(), got.end(), expected.begin(), expected.end()));
                }
            }
        }
    EXPECT_THROW(encodeIndex({}, 0), std::invalid_argument);
    // 128 needs an 8-bit count, but the 3-bit C can name at most 7 bits, hence the limit of 127.
    EXPECT_THROW(encodeIndex({}, 128), std::invalid_argument);
}

TEST(SpeedcamWriter, IndexOfOneRecordAtOffsetZeroHasNoIdBits) {
    // N is the largest offset, here 0, so an id takes no bits and reads back as 0. The 166 bits
    // used round up to 21 bytes.
    const Bytes index = encodeIndex({{0, {10, 20}, {10, 20}}});
    const IndexWalk walk(index);
    std::uint64_t at = 0;
    EXPECT_EQ(walk.read(at, 32), 0u);  // N
    EXPECT_EQ(walk.read(at, 3), 1u);   // C: one id
    // Root entry: four 32-bit offsets, leaf and last set, count 1, no id bits.
    EXPECT_EQ(index.size() * 8, ((35 + 4 * 32 + 2 + 1) + 7) / 8 * 8);
    EXPECT_EQ(walk.search({10, 20}, {10, 20}), (std::set<std::uint32_t>{0}));
}

TEST(SpeedcamWriter, IndexRefusesANodeWiderThan31Bits) {
    // 64 records at 8 a leaf make more entries than one node holds, so child nodes are needed.
    // Seven full leaf entries hold 56 records, more than the 32 at either end, so such a node
    // spans nearly 2^32. The root's 32-bit widths could hold that, a child's cannot.
    const std::vector<IndexedRecord> spread = [] {
        std::vector<IndexedRecord> r;
        for (std::uint32_t i = 0; i < 64; ++i) {
            const std::int32_t x =
                i % 2 ? INT32_MIN + static_cast<std::int32_t>(i) : INT32_MAX - static_cast<std::int32_t>(i);
            r.push_back({i * 10, {x, 0}, {x, 0}});
        }
        return r;
    }();
    EXPECT_THROW(encodeIndex(spread), std::invalid_argument);
}

TEST(SpeedcamWriter, DatabaseLaysOutMagicRecordsSecondPartIndexAndHeader) {
    Camera a;
    a.position.point = MapPoint{100, 200};
    a.controllers.push_back(Controller{});
    a.controllers.back().types = {0x109};
    Camera b = a;
    b.position.point = MapPoint{-300, 50};
    // Lies beyond both main points, so the bounds reach (400, 900) only if end points are counted.
    b.end = Position{MapPoint{400, 900}, {}};
    DatabaseHeader header;
    header.created = 99;
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second);
        header.secondPart = second ? Bytes{1, 2, 3} : Bytes{};
        DatabaseLayout layout;
        const Bytes file = writeDatabase({a, b}, header, &layout);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x02, 0x73, 0x63, 0x66}));
        // The top byte is cast first because a byte promoted to int could overflow when shifted by
        // 24.
        const std::uint32_t h =
            file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
        EXPECT_EQ(h, layout.headerOffset);
        const Bytes first = lengthPrefixed(encodeWarn(a));
        // Offsets count from file offset 8, so the first is 0 and the second is the first record's
        // size with its length prefix.
        ASSERT_EQ(layout.recordOffsets,
                  (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(first.size())}));
        EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 8 + static_cast<std::ptrdiff_t>(first.size())),
                  first);
        const std::uint32_t recordsEnd =
            8 + layout.recordOffsets[1] + static_cast<std::uint32_t>(lengthPrefixed(encodeWarn(b)).size());
        // 0 stands for no second part; the index then follows the records directly.
        EXPECT_EQ(layout.secondPartOffset, second ? recordsEnd : 0u);
        EXPECT_EQ(layout.indexOffset, recordsEnd + (second ? 3u : 0u));
        // The bounds cover both main points and the end point.
        EXPECT_EQ(layout.bounds.min, (MapPoint{-300, 50}));
        EXPECT_EQ(layout.bounds.max, (MapPoint{400, 900}));
        EXPECT_EQ(Bytes(file.begin() + h, file.end()),
                  encodeHeader(header, layout.bounds, layout.indexOffset, layout.secondPartOffset));
        const Bytes index(file.begin() + layout.indexOffset, file.begin() + h);
        // Both stand in one leaf entry: a rectangle meeting it gets both.
        EXPECT_EQ(IndexWalk(index).search({-300, 50}, {-300, 50}),
                  (std::set<std::uint32_t>{0, layout.recordOffsets[1]}));
        EXPECT_TRUE(IndexWalk(index).search({1000, 1000}, {2000, 2000}).empty());
    }
    Camera pointless;
    EXPECT_THROW(writeDatabase({pointless}, header), std::invalid_argument);
}

}  // namespace
}  // namespace warnings::speedcamdb
