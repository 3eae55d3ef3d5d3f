// The speedcam_database_fuzz corpus: whole database files with a header of
// every field the reader keeps, records of every field it decodes, record
// lengths on both sides of the two-byte prefix, a second area, an index of
// nested nodes and ids of no bits, and the damaged files it refuses (another
// magic, a header offset past the end, a tree nested too deep, children
// shared by many entries, a child outside the area).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "warnings/testing/SpeedcamBytes.h"

namespace warnings {
namespace {

using testing::arcPoint;
using testing::Bits;
using testing::Bytes;
using testing::childEntry;
using testing::IndexWriter;
using testing::leafEntry;
using testing::SpeedcamFile;
using testing::Wire;

// Builds an object with one position and one controller in field 3. The controller is needed:
// WarnRecordStore::load returns false for an object that keeps none.
Bytes seedCamera(std::int32_t x, std::int32_t y, std::uint32_t code) {
    return Wire()
        .message(1, Wire().message(1, arcPoint(x, y)).message(2, Wire().varint(1, 12).varint(2, 40)))
        .message(3, Wire().varint(1, 90).varint(2, 1).varint(3, code).varint(4, 50))
        .bytes();
}

// Every field a record's decoding reads.
Bytes fullRecord() {
    const Wire span = Wire()
                          .message(1, Wire().varint(1, 30).varint(2, 7))
                          .message(2, Wire().varint(1, 0).varint(2, 19))
                          .varint(3, 0x3E);
    // Fields 3, 5 and 6 each carry several values, so repeated fields are read more than once per
    // controller. The second message 6 sets only its first field, which leaves the rest absent.
    const Wire controller = Wire()
                                .varint(1, 270)
                                .varint(2, 3)
                                .packed(3, {0x101, 0x102, 0x999})
                                .varint(4, 80)
                                .message(5, Wire().varint(1, 6).varint(2, 60))
                                .message(5, Wire().varint(1, 1).varint(2, 70))
                                .message(6, Wire().varint(1, 12).varint(2, 10).varint(3, 300))
                                .message(6, Wire().varint(1, 13))
                                .message(7, span);
    // Two positions and two controllers go into the same object. The second controller omits most
    // of what the first one sets, so a full and a sparse one are decoded side by side.
    return Wire()
        .message(1, Wire().message(1, arcPoint(100, 200)).message(2, Wire().varint(1, 12).varint(2, 40)))
        .message(2, Wire().message(1, arcPoint(900, 200)).message(2, Wire().varint(1, 13).varint(2, 5)))
        .message(3, controller)
        .message(3, Wire().varint(1, 45).varint(3, 0x214))
        .bytes();
}

// Bounds and outer ring describe the same square from 0 to 4000. The ring has four points and does
// not repeat the first to close itself; the inner ring is a single point, too few for an area.
Wire header() {
    Wire ring;
    for (auto [x, y] : {std::pair{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}) ring.message(1, arcPoint(x, y));
    return Wire()
        .message(3, Wire().message(1, arcPoint(0, 0)).message(2, arcPoint(4000, 4000)))
        .message(5, Wire().fixed32(1, 1767225600u))
        .message(9, Wire().message(1, ring).message(2, Wire().message(1, arcPoint(10, 10))));
}

// add returns the offset of each record and the index stores these offsets as ids, so the records
// have to be added before the index is written.
Bytes town() {
    SpeedcamFile file;
    std::vector<std::uint32_t> at;
    at.push_back(file.add(fullRecord()));
    at.push_back(file.add(seedCamera(1500, 1500, 0x109)));
    at.push_back(file.add(seedCamera(3000, 500, 0x208)));
    at.push_back(file.add(seedCamera(3500, 3500, 0x201)));
    file.headerFields = header();
    // The writer gets the largest id and the length of the longest id list, here two. The first
    // leaf spans x 100 to 900 at y 200, the two positions of fullRecord; the other three cameras
    // sit one level down.
    file.index = IndexWriter(at.back(), 2)
                     .write({leafEntry(100, 900, 200, 200, {at[0]}),
                             childEntry(1000, 4000, 0, 4000, 12, 12,
                                        {leafEntry(1500, 1500, 1500, 1500, {at[1]}),
                                         leafEntry(3000, 3500, 500, 3500, {at[2], at[3]})})});
    return file.build();
}

Bytes prefixLengths() {
    SpeedcamFile file;
    std::vector<std::uint32_t> at;
    // 0x7F is the largest length that fits one varint byte and 0x80 the first that needs two.
    for (std::size_t size : {std::size_t{0x7F}, std::size_t{0x80}}) {
        Wire w;
        w.message(1, Wire().message(1, arcPoint(static_cast<std::int32_t>(size), 0)))
            .message(3, Wire().varint(3, 0x109));
        // The 2 stands for the tag byte and the length byte of the padding field. With 20 bytes
        // already written and a size of 127, the pad is 105 bytes, and 20 + 2 + 105 gives 127
        // exactly.
        const std::size_t pad = size - w.bytes().size() - 2;
        // 15 is the highest field number whose tag still takes one byte; a higher one would break
        // the sum above.
        w.lengthDelimited(15, Bytes(pad, 0));
        at.push_back(file.add(w.bytes()));
    }
    file.second = testing::prefixed(seedCamera(5, 5, 0x203));
    file.index =
        IndexWriter(at.back(), 1).write({leafEntry(0, 200, 0, 0, {at[0]}), leafEntry(0, 200, 0, 0, {at[1]})});
    return file.build();
}

Bytes idsOfNoBits() {
    SpeedcamFile file;
    file.add(seedCamera(1, 1, 0x203));
    // The largest id is 0, so an id needs no bits at all: the lists of three and of one differ
    // only in their counts.
    file.index = IndexWriter(0, 3).write({leafEntry(0, 10, 0, 10, {0, 0, 0}), leafEntry(0, 10, 0, 10, {0})});
    return file.build();
}

Bytes tooDeep() {
    // Each entry covers the same huge rectangle, so a search that meets one meets them all and is
    // led down every level.
    constexpr std::int32_t span = INT32_MAX;
    const auto all = [&](std::vector<std::uint32_t> ids) {
        return leafEntry(testing::kIndexRootX, testing::kIndexRootX + span, testing::kIndexRootY,
                         testing::kIndexRootY + span, std::move(ids));
    };
    std::vector<testing::IndexEntry> node = {all({0})};
    // Built from the innermost node outwards: each pass wraps the node so far in a child beside
    // one leaf. The 70 passes go past SpeedcamIndex::kMaxDepth, which is 64.
    for (int level = 0; level < 70; ++level) {
        testing::IndexEntry child = all({});
        child.leaf = false;
        child.children = node;
        node = {all({0}), child};
    }
    SpeedcamFile file;
    file.add(seedCamera(1, 1, 0x203));
    file.index = IndexWriter(0, 1).write(node);
    return file.build();
}

// Written bit by bit because here the entries overlap instead of each child having entries of its
// own.
Bytes sharedChildren() {
    Bits bits;
    bits.put(0, 32);
    bits.put(1, 3);
    bits.put(0, 32 * 4);
    bits.put(0b10, 2);
    bits.put(0, 34);
    for (int i = 0; i < 30; ++i) {
        bits.put(0b00, 2);
        bits.put(0, 10);
        // 36 is also the length of one entry: 2 + 10 + 24 bits for a child, 2 + 34 for a leaf. The
        // 30 children thus reuse entries that are written only once.
        bits.put(36, 24);
        bits.put(0b10, 2);
        bits.put(0, 34);
    }
    bits.put(0b11, 2);
    bits.put(1, 1);
    SpeedcamFile file;
    file.add(seedCamera(1, 1, 0x203));
    file.index = bits.bytes();
    return file.build();
}

Bytes childOutside() {
    Bits bits;
    bits.put(0, 32);
    bits.put(1, 3);
    bits.put(0, 32);
    bits.put(0x7FFFFFFF, 32);
    bits.put(0, 32);
    bits.put(0x7FFFFFFF, 32);
    bits.put(0b00, 2);
    bits.put(31, 5);
    bits.put(31, 5);
    // The largest value 24 bits can hold, while the whole index is 199 bits long, so the child
    // lies far outside the area.
    bits.put(0xFFFFFF, 24);
    SpeedcamFile file;
    file.add(seedCamera(1, 1, 0x203));
    file.index = bits.bytes();
    return file.build();
}

TEST(SpeedcamDatabaseFuzzSeeds, TheCommittedCorpusIsWhatTheBuilderWrites) {
    Bytes otherMagic = town();
    // Byte 0 is the first byte of the magic, which is 0x02 in a good file.
    otherMagic[0] = 0x03;
    Bytes headerPastEnd = town();
    // The header offset takes bytes 4 to 7, after the magic. 0x7F in its second byte makes it at
    // least 0x7F00, or 32512, far more than the few records of the town fill.
    headerPastEnd[5] = 0x7F;
    const map::testing::FuzzSeeds seeds = {
        {"town", town()},
        {"prefix_lengths_and_second_area", prefixLengths()},
        {"ids_of_no_bits", idsOfNoBits()},
        {"nested_too_deep", tooDeep()},
        {"shared_children", sharedChildren()},
        {"child_outside", childOutside()},
        {"other_magic", otherMagic},
        {"header_past_end", headerPastEnd},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "speedcam_database_fuzz", seeds);
}

}  // namespace
}  // namespace warnings
