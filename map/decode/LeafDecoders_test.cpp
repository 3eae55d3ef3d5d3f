/*
 * Writes leaf records with the writer and reads them back through LeafDecoders and
 * TriangleIndices, so both sides have to agree on fields, coders and tables. A test queues records
 * on a LeafRecordWriter, hands it to Decoded, which builds the TINS block and the bit stream, then
 * calls the readers with a scope made from that block. The records lie one after another in a
 * single stream, so they must be read in the order they were written. Several tests add a marker
 * byte, which comes back right when the reader stopped at the writer's last bit. Damaged lists and
 * missing fields must end in an IOException.
 */
#include "map/decode/LeafDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/LeafRecordWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// The writer's records decoded with the coders of the level it wrote: a TINS
// block carries the level and the shared tables, the record bits follow in
// a stream of their own.
struct Decoded {
    // The arguments describe what the TINS block declares about the records. The name width should
    // equal the one the LeafRecordWriter was made with, since both sides cut the name field by it;
    // the default of 12 fits the writers made with 12 below.
    Decoded(const w::LeafRecordWriter& records, std::uint32_t version = 8, bool dictionary = false,
            std::uint64_t flags = 0, std::uint32_t nameWidth = 12, bool heights = true,
            const std::vector<int>& alsoWords = {}) {
        w::TinsContent content;
        content.version = version;
        content.dictionary = dictionary;
        content.heights = heights;
        content.flags = flags;
        w::TinsLevelContent level;
        // The same heights value goes to the block, to the coders here and to the record bytes
        // further down. If they differed, the reader would expect other fields than the stream
        // holds.
        records.addCoders(level, heights, alsoWords);
        // The level is copied into the list as it stands, so its coders have to be added before
        // this line.
        content.levels = {level};
        records.addTables(content);
        tins = w::writeTins(content).bytes;
        block = std::make_unique<TinsDataBlock>(new testing::BorrowedSource(tins.data(), tins.size()),
                                                os::String(u"leaf.y3d"), 0, nullptr);
        TinsHeaderBlock header;
        // The header comes first and the tables after it, and a failed header skips the table
        // load. A failure throws out of the constructor and ends the test before a reader runs.
        if (!block->readHeader(&header, &table0) || !block->loadTables(false))
            throw std::runtime_error("tins");
        // There is no text source in these tests, but the width is still needed: readNameRecord
        // finds the end of the name field by it.
        block->setTextSource(nullptr, nameWidth);
        bytes = records.bytes(heights);
        stream =
            std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        bits = std::make_unique<os::BitReader>(*stream, 0);
    }

    // The shift is not taken from the block, so a test has to pass the one its points were written
    // with to get the same coordinates back.
    LeafDecodeScope scope(std::uint32_t shift = 0) const { return {block->levelRecord(0), *block, shift}; }
    std::uint64_t position() const { return bitPositionOf(*bits); }

    // The order of the members matters: they are destroyed from last to first, so the bit reader
    // goes before its stream, the stream before its bytes and the block before the TINS bytes it
    // was opened on.
    std::vector<std::uint8_t> tins;
    std::unique_ptr<TinsDataBlock> block;
    PrefixCodeTable table0;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> stream;
    std::unique_ptr<os::BitReader> bits;
};

// Runs f and expects the decoders' one kind of refusal, an IOException with the stock message and
// code -1. An exception of another type is not caught here and fails the test by itself.
template <class F>
void expectDataError(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// Groups a flat index list by threes. The test i + 2 < size also holds for an empty list, where
// size - 2 would wrap round to a huge unsigned number; one or two left-over indices are dropped,
// so seven entries give two triangles.
std::vector<std::array<std::uint16_t, 3>> triangles(const std::vector<std::uint16_t>& list) {
    std::vector<std::array<std::uint16_t, 3>> out;
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) out.push_back({list[i], list[i + 1], list[i + 2]});
    return out;
}

TEST(LeafDecodersTest, PointListsRoundTripWithTheirShift) {
    const std::vector<std::array<std::int32_t, 3>> points{{1024, -2048, 7 << 4},
                                                          {3072, 0, 0},
                                                          {-1024, 1 << 20, -16}};
    // Each coordinate less this origin is a multiple of 16, so a shift of 4 loses nothing: (1024 -
    // 512) / 16 = 32, and 32 * 16 + 512 is 1024 again.
    const std::array<std::int32_t, 3> origin{512, 512, 0};
    w::LeafRecordWriter records;
    // One copy of the points for each 3D reader below (vertices, line, anchor), then one 2D copy
    // for each of the two line readers. A reader uses up its copy, so the calls must keep this
    // order.
    records.points3D(points, origin, 4);
    records.points3D(points, origin, 4);
    records.points3D(points, origin, 4);
    records.points2D({{points[0][0], points[0][1]}, {points[1][0], points[1][1]}}, {origin[0], origin[1]}, 4);
    records.points2D({{points[0][0], points[0][1]}, {points[1][0], points[1][1]}}, {origin[0], origin[1]}, 4);
    Decoded d(records);
    const auto scope = d.scope(4);
    const os::Point3 o{origin[0], origin[1], origin[2]};

    os::Point3 vertices[3];
    os::Point3 first;
    LeafDecoders::readVertices(first, *d.bits, vertices, 3, scope, o);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vertices[i], (os::Point3{points[i][0], points[i][1], points[i][2]}));
    EXPECT_EQ(first, vertices[0]);

    os::Point flat[3];
    os::Rect bounds;
    os::Point3 first3;
    LeafDecoders::readLine3D(first3, *d.bits, flat, 3, scope, o, bounds);
    EXPECT_EQ(first3, vertices[0]);
    EXPECT_EQ(flat[2], vertices[2].xy());
    // The bounds are taken over the points after shift and origin: x runs from -1024 to 3072, and
    // y from -2048 to 1 << 20. The line's points lose their z, while first3 keeps it.
    EXPECT_EQ(bounds, os::Rect(-1024, -2048, 3072, 1 << 20));

    ObjectBox box;
    os::Point3 anchor;
    LeafDecoders::readAnchor3D(anchor, *d.bits, 3, scope, o, &box);
    EXPECT_EQ(anchor, vertices[0]);
    // The box adds the z range to the same bounds, from -16 in the third point to 7 << 4 = 112 in
    // the first.
    EXPECT_EQ(box, (ObjectBox{-1024, -2048, -16, 3072, 1 << 20, 7 << 4}));

    os::Point line[2];
    os::Rect lineBounds;
    LeafDecoders::readLine2D(*d.bits, line, 2, scope, o.xy(), lineBounds);
    EXPECT_EQ(line[1], (os::Point{3072, 0}));
    os::Rect onlyBounds;
    LeafDecoders::readLineBounds2D(*d.bits, 2, scope, o.xy(), onlyBounds);
    EXPECT_EQ(onlyBounds, lineBounds);
}

TEST(LeafDecodersTest, AnchorWithoutBoxPassesOverTheSamePoints) {
    w::LeafRecordWriter records;
    const std::vector<std::array<std::int32_t, 3>> points{{4, 4, 4}, {8, 0, 4}, {0, 8, 4}, {2, 2, 2}};
    records.points3D(points, {0, 0, 0}, 1);
    records.normals({0});
    records.setDictionary(w::leaf_word::kNormalTable, {{0, 0, 0x10000}});
    Decoded d(records);
    os::Point3 anchor;
    // With a null box the reader has no use for the last three points, but it still has to move
    // past them, or the normal would be read from the middle of the point data.
    LeafDecoders::readAnchor3D(anchor, *d.bits, 4, d.scope(1), {0, 0, 0}, nullptr);
    EXPECT_EQ(anchor, (os::Point3{4, 4, 4}));
    std::int8_t normal[3];
    LeafDecoders::readNormals(*d.bits, normal, 1, d.scope(1));
    EXPECT_EQ(normal[2], 127) << "the fields after the points are read in step";
}

TEST(LeafDecodersTest, ShiftOfThirtyTwoPutsEveryPointOnTheOrigin) {
    w::LeafRecordWriter records;
    // The raw field values are written without origin or shift, so the four numbers would show in
    // the result if the shift let them through.
    records.field(w::leaf_word::kFirstPoint2, {5, 6});
    records.field(w::leaf_word::kNextPoint2, {-7, 9});
    Decoded d(records);
    os::Point out[2];
    os::Rect bounds;
    // Shifting a 32-bit value by 32 is undefined in C++, so the decoder can't leave this case to
    // the shift operator. The expected result is that the offsets vanish and the origin (100, 200)
    // remains.
    LeafDecoders::readLine2D(*d.bits, out, 2, d.scope(32), {100, 200}, bounds);
    EXPECT_EQ(out[0], (os::Point{100, 200}));
    EXPECT_EQ(out[1], (os::Point{100, 200}));
}

TEST(TriangleIndicesTest, StripsAndFansRoundTrip) {
    using Tri = std::array<std::uint16_t, 3>;
    struct Case {
        const char* name;
        std::uint32_t triangles;
        // The lambdas capture nothing and so convert to plain function pointers. That is why a
        // base index is written out in both lambdas of a case instead of being passed in.
        void (*write)(w::LeafRecordWriter&);
        void (*read)(os::BitReader&, const LeafDecodeScope&, std::uint16_t*, std::uint32_t);
        std::vector<Tri> expected;
    };
    const std::vector<Case> cases{
        {"relative strip of four",
         2,
         [](w::LeafRecordWriter& r) {
             // A strip of n indices gives n - 2 triangles. The second one is {2, 1, 3} and not {1,
             // 2, 3}: swapping the first two corners keeps the winding of the first triangle.
             r.relativeStrips({{4, {0, 1, 2, 3}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         },
         {{0, 1, 2}, {2, 1, 3}}},
        {"run of two moves previous, then a plain list",
         2,
         [](w::LeafRecordWriter& r) {
             // The run of two fills no slot and just moves the index that later deltas start from.
             // The run of three fills three of the six slots, and the length 0 says that the
             // remaining three come as a plain list.
             r.relativeStrips({{2, {10, 12}}, {3, {13, 14, 15}}, {0, {20, 21, 22}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         },
         {{13, 14, 15}, {20, 21, 22}}},
        {"run of one reads two deltas",
         1,
         [](w::LeafRecordWriter& r) {
             // The length is one, yet two indices are written and must be read, or the run after
             // it would start at the wrong bit. Neither 5 nor 9 reaches the result.
             r.relativeStrips({{1, {5, 9}}, {3, {10, 11, 12}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         },
         {{10, 11, 12}}},
        {"indices wrap at 16 bits",
         1,
         [](w::LeafRecordWriter& r) {
             // The step from 0xFFFF to 0 is a sum kept to 16 bits: 0xFFFF + 1 = 0x10000, of which
             // 0 is left.
             r.relativeStrips({{3, {0xFFFF, 0, 1}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         },
         {{0xFFFF, 0, 1}}},
        {"absolute strips from the base, the last as a plain list",
         3,
         [](w::LeafRecordWriter& r) {
             // The base of 100 has to be the same for writer and reader, as the indices are coded
             // relative to it and not to the index before.
             r.absoluteStrips({{4, {100, 101, 102, 103}}, {3, {110, 111, 112}}}, 100);
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readAbsoluteStrips(b, s, o, n, 100);
         },
         {{100, 101, 102}, {102, 101, 103}, {110, 111, 112}}},
        {"fan of three and fan of four",
         3,
         [](w::LeafRecordWriter& r) {
             // Fans number their corners in sequence from the base 5: the run of three takes 5 to
             // 7, the run of four takes 8 to 11 around corner 8. That fills the nine slots, but
             // the lengths 2, 2 and 7 still belong to the list and have to be passed before the
             // marker.
             r.fanRuns({3, 4, 2, 2, 7});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readFans(b, s, o, n, 5);
         },
         {{5, 6, 7}, {8, 9, 10}, {8, 10, 11}}},
        {"fan ended by a zero length",
         1,
         [](w::LeafRecordWriter& r) {
             // The three slots are full after the first run, and the closing 0 still has to be
             // read.
             r.fanRuns({3, 0});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readFans(b, s, o, n, 0);
         },
         {{0, 1, 2}}},
        {"explicit rings, then relative strips",
         2,
         [](w::LeafRecordWriter& r) {
             // The ring lengths 4 and 3 make no triangles of their own; the two triangles come
             // from the strip of four that follows them.
             r.fanRings({4, 3}, {{4, {0, 1, 2, 3}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readFans(b, s, o, n, 0);
         },
         {{0, 1, 2}, {2, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::LeafRecordWriter records;
        c.write(records);
        records.bits(0x5A, 8);
        // These words are handed over for every case, whichever of them it writes, so one setup
        // serves relative strips, absolute strips and fans.
        const std::vector<int> words{w::leaf_word::kRunLength, w::leaf_word::kIndexDelta,
                                     w::leaf_word::kRunStart};
        Decoded d(records, 8, false, 0, 12, true, words);
        // The readers are given the number of indices, three for a triangle, and not the number of
        // triangles.
        std::vector<std::uint16_t> list(3 * c.triangles);
        c.read(*d.bits, d.scope(), list.data(), static_cast<std::uint32_t>(list.size()));
        EXPECT_EQ(triangles(list), c.expected);
        EXPECT_EQ(d.bits->read(8), 0x5Au) << "the list ends where the writer ended it";

        // The skipping form (a null list) consumes the same bits.
        Decoded again(records, 8, false, 0, 12, true, words);
        c.read(*again.bits, again.scope(), nullptr, static_cast<std::uint32_t>(list.size()));
        EXPECT_EQ(again.bits->read(8), 0x5Au);
    }
}

TEST(TriangleIndicesTest, RingsKeepTheirLengthsInBothForms) {
    const std::vector<int> words{w::leaf_word::kRunLength, w::leaf_word::kIndexDelta,
                                 w::leaf_word::kRunStart};
    {
        w::LeafRecordWriter records;
        records.fanRuns({3, 4, 0});
        Decoded d(records, 8, false, 0, 12, true, words);
        std::uint16_t rings[4];
        std::uint16_t list[9];
        // Two rings are counted, but three entries are used, because a 0 closes the lengths. The
        // capacity of 4 leaves the last entry free, so it is not compared.
        EXPECT_EQ(TriangleIndices::readRings(*d.bits, d.scope(), rings, 4, list, 9, 0), 2u);
        EXPECT_EQ((std::vector<std::uint16_t>(rings, rings + 3)), (std::vector<std::uint16_t>{3, 4, 0}));
        // The first fan takes corners 0 to 2 and fills list[0] to list[5] together with {3, 4, 5};
        // list[6] starts the second triangle of the second fan and so repeats its hub, 3.
        EXPECT_EQ(list[6], 3);
    }
    {
        w::LeafRecordWriter records;
        records.fanRings({5, 4, 3}, {{3, {0, 1, 2}}});
        Decoded d(records, 8, false, 0, 12, true, words);
        std::uint16_t rings[4];
        // A null list still yields the ring lengths, and the index count of 3 is needed to get
        // past the strip.
        EXPECT_EQ(TriangleIndices::readRings(*d.bits, d.scope(), rings, 4, nullptr, 3, 0), 3u);
        EXPECT_EQ((std::vector<std::uint16_t>(rings, rings + 4)), (std::vector<std::uint16_t>{5, 4, 3, 0}));
        // No room for the terminating 0 of three lengths.
        Decoded small(records, 8, false, 0, 12, true, words);
        expectDataError(
            [&] { TriangleIndices::readRings(*small.bits, small.scope(), rings, 3, nullptr, 3, 0); });
    }
}

TEST(TriangleIndicesTest, DamagedListsAreRefused) {
    const std::vector<int> words{w::leaf_word::kRunLength, w::leaf_word::kIndexDelta,
                                 w::leaf_word::kRunStart};
    struct Case {
        const char* name;
        void (*write)(w::LeafRecordWriter&);
        void (*read)(os::BitReader&, const LeafDecodeScope&, std::uint16_t*, std::uint32_t);
    };
    const std::vector<Case> cases{
        {"strip run past its list",
         [](w::LeafRecordWriter& r) {
             // Five indices make three triangles, which need nine slots, while the list has six.
             // The fan of six below needs twelve.
             r.relativeStrips({{5, {0, 1, 2, 3, 4}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         }},
        {"fan run past its list", [](w::LeafRecordWriter& r) { r.fanRuns({6}); },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readFans(b, s, o, n, 0);
         }},
        // One run-length value whose code has no bits: runs of two for ever.
        {"strip runs that never fill the list",
         [](w::LeafRecordWriter& r) {
             // A run of two fills none of the six slots, and a code without bits never brings the
             // stream to its end. Neither the list nor the stream would stop the loop, so the
             // reader has to notice it.
             r.relativeStrips({{2, {0, 0}}});
         },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readRelativeStrips(b, s, o, n);
         }},
        {"fan runs that never fill the list", [](w::LeafRecordWriter& r) { r.fanRuns({2}); },
         [](os::BitReader& b, const LeafDecodeScope& s, std::uint16_t* o, std::uint32_t n) {
             TriangleIndices::readFans(b, s, o, n, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::LeafRecordWriter records;
        c.write(records);
        Decoded d(records, 8, false, 0, 12, true, words);
        std::uint16_t list[6] = {};
        expectDataError([&] { c.read(*d.bits, d.scope(), list, 6); });
    }
}

TEST(LeafDecodersTest, NormalsPackToSignedBytes) {
    w::LeafRecordWriter records;
    records.setDictionary(w::leaf_word::kNormalTable,
                          {{0x10000, -0x10000, -0x10001}, {0xFFFF, -512, 512}, {1, 2, 3}});
    records.normals({0, 1, 2});
    Decoded d(records);
    std::int8_t out[9];
    LeafDecoders::readNormals(*d.bits, out, 3, d.scope());
    EXPECT_EQ((std::vector<int>(out, out + 9)), (std::vector<int>{127, -128, -128, 127, -1, 1, 0, 0, 0}));
}

TEST(LeafDecodersTest, TexCoordsByTableOrByDifferences) {
    {
        w::LeafRecordWriter records;
        // Coordinates come back times 64, so 1 gives 64 and -3 gives -192. The last one, 0x7FFF *
        // 64, needs more than 16 bits.
        records.texCoords({{1, 2}, {4, 0}, {-3, 0x7FFF}});
        Decoded d(records);
        std::int32_t out[6];
        LeafDecoders::readTexCoords(*d.bits, out, 3, d.scope());
        EXPECT_EQ((std::vector<std::int32_t>(out, out + 6)),
                  (std::vector<std::int32_t>{64, 128, 256, 0, -192, 0x7FFF * 64}));
    }
    {
        w::LeafRecordWriter records;
        records.setDictionary(w::leaf_word::kTexCoordTable, {{1, 1}, {2, -2}});
        records.texCoordIndices({1, 0});
        records.bits(0xC3, 8);
        // The dictionary flag makes readTexCoords take indices into the table instead of pairs.
        // Index 1 is written first, so {2, -2} * 64 leads the output.
        Decoded d(records, 8, true);
        std::int32_t out[4];
        LeafDecoders::readTexCoords(*d.bits, out, 2, d.scope());
        EXPECT_EQ((std::vector<std::int32_t>(out, out + 4)), (std::vector<std::int32_t>{128, -128, 64, 64}));
        EXPECT_EQ(d.bits->read(8), 0xC3u);
    }
}

TEST(LeafDecodersTest, OldPaletteColoursWiden) {
    w::LeafRecordWriter records;
    records.setDictionary(w::leaf_word::kColourTable,
                          {{0x00333231}, {static_cast<std::int32_t>(0x80FF0001u)}});
    records.colours({0, 1});
    records.colours({0, 1});
    Decoded d(records, 5);
    std::uint32_t out[2];
    LeafDecoders::readColours(*d.bits, out, 2, d.scope(), true);
    // 0x31 = 49 -> 245, 0x32 = 50 -> 250, 0x33 = 51 -> 255.
    EXPECT_EQ(out[0], 0xFFFFFAF5u);
    // The low byte 1 becomes 5, and 0xFF stays 0xFF: 255 * 5 is held at 255 and does not wrap.
    EXPECT_EQ(out[1], 0xFFFF0005u);
    LeafDecoders::readColours(*d.bits, out, 2, d.scope(), false);
    EXPECT_EQ(out[0], 0x00333231u);
    EXPECT_EQ(out[1], 0x80FF0001u);
}

TEST(LeafDecodersTest, AbsentFieldIsReachedOnlyByObjectsThatCarryIt) {
    w::LeafRecordWriter records;
    records.field(w::leaf_word::kFirstPoint2, {1, 1});
    Decoded d(records);
    std::uint32_t colour = 0;
    // No colour was written, so the level has no coder for it. A count of zero must pass all the
    // same; the error belongs to the first colour that is really asked for.
    LeafDecoders::readColours(*d.bits, &colour, 0, d.scope(), false);
    expectDataError([&] { LeafDecoders::readColours(*d.bits, &colour, 1, d.scope(), false); });
    std::int8_t normal[3];
    expectDataError([&] { LeafDecoders::readNormals(*d.bits, normal, 1, d.scope()); });
}

TEST(LeafDecodersTest, FieldReadersWrapAndPassOver) {
    w::LeafRecordWriter records;
    records.field(w::leaf_word::kVertexCount, {0x1FFFF});
    records.field(w::leaf_word::kHeight, {0x1F7});
    records.field(w::leaf_word::kPointCount, {300});
    records.field(w::leaf_word::kTypeCode, {-5});
    Decoded d(records);
    const TinsLevelRecord& schema = d.block->levelRecord(0);
    // The cast in the test cuts 0x1FFFF down to 16 bits. The height and the point count are
    // already cut to a byte by their readers, 300 giving 44, while the type code keeps its sign.
    EXPECT_EQ(static_cast<std::uint16_t>(schema.vertexCount().decode(*d.bits)), 0xFFFF);
    EXPECT_EQ(schema.readHeight(*d.bits), 0xF7);
    EXPECT_EQ(schema.pointCount().decode(*d.bits), 300 % 256);
    EXPECT_EQ(schema.typeCode().decode(*d.bits), -5);
}

TEST(LeafDecodersTest, NameRecordsInEveryForm) {
    struct Case {
        const char* name;
        w::NameRecordContent content;
        std::uint32_t form;
        bool firstInGroup;
        std::uint64_t flags;
    };
    w::NameRecordContent unnamed;
    w::NameRecordContent named;
    named.nameId = 0x5A5;
    named.anchor = std::array<std::int32_t, 3>{3, -4, 5};
    named.attributes = std::array<std::uint32_t, 4>{1, 2, 3, 4};
    named.attached = {true, false, true};
    named.subEntries = 6;
    w::NameRecordContent alternatives = named;
    alternatives.alternatives = std::vector<std::uint32_t>{7, 8, 9};
    // The anchor is coded as a next point here, which has to go together with firstInGroup being
    // false in the case that uses it.
    alternatives.anchorFirst = false;
    w::NameRecordContent formThree = unnamed;
    formThree.anchor = std::array<std::int32_t, 3>{1, 1, 1};
    // Form 3 has a place for the sub-entry count, so a zero is given instead of leaving the value
    // unset. Form 1 has none, and formOne clears both optional values.
    formThree.subEntries = 0;
    w::NameRecordContent formOne = named;
    formOne.anchor.reset();
    formOne.subEntries.reset();
    const std::vector<Case> cases{
        {"no name: one bit, then the attribute bit and skip length", unnamed, 1, true, 0},
        {"named with anchor, attributes and sub-entries", named, 2, true, 0},
        {"alternative names skipped, anchor from the next point", alternatives, 2, false, 0x20},
        {"form 3 has an anchor without a name", formThree, 3, true, 0},
        {"form 1 has neither anchor nor sub-entries", formOne, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::LeafRecordWriter records(12);
        // Two zero points stand before the record and are skipped again below, so the positions
        // checked later are measured from start and not from bit 0.
        records.field(w::leaf_word::kFirstPoint3, {0, 0, 0});
        records.field(w::leaf_word::kNextPoint3, {0, 0, 0});
        records.nameRecord(c.content);
        records.bits(0x6B, 8);
        Decoded d(records, 8, false, c.flags, 12);
        d.block->levelRecord(0).firstPoint3().skip(*d.bits);
        d.block->levelRecord(0).nextPoint3().skip(*d.bits);
        const std::uint64_t start = d.position();
        MapNameRecord out;
        LeafDecoders::readNameRecord(*d.bits, d.scope(), out, c.firstInGroup, c.form);
        EXPECT_EQ(out.nameId, c.content.nameId ? static_cast<std::int32_t>(*c.content.nameId) : -1);
        if (c.content.alternatives) {
            // The name field takes 12 bits with its has-name bit, and the present bit makes 13.
            EXPECT_EQ(out.alternativeNames, start + 13) << "after the list's present bit";
        } else
            EXPECT_EQ(out.alternativeNames, 0u);
        const auto anchor = c.content.anchor.value_or(std::array<std::int32_t, 3>{0, 0, 0});
        EXPECT_EQ(out.anchor, (os::Point3{anchor[0], anchor[1], anchor[2]}));
        const auto attributes = c.content.attributes.value_or(std::array<std::uint32_t, 4>{});
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out.attributes[i], static_cast<std::int32_t>(attributes[i]));
        EXPECT_EQ(out.skipLength, c.content.attached.size());
        EXPECT_EQ(out.subEntries, c.content.subEntries.value_or(0));
        EXPECT_EQ(d.bits->read(8), 0x6Bu) << "the record ends where the writer ended it";
        if (!c.content.nameId && c.form == 1) {
            // Without a name the field shrinks to the has-name bit. The attribute bit follows, so
            // the stored position lies 2 bits after the start.
            EXPECT_EQ(out.bytePosition * 8 + out.bit, start + 2);
        }
    }
}

TEST(LeafDecodersTest, NameRecordRefusesAnImpossibleWidth) {
    w::NameRecordContent named;
    named.nameId = 1;
    w::LeafRecordWriter records(12);
    records.nameRecord(named);
    // A width without room for the has-name bit.
    Decoded d(records, 8, false, 0, 0);
    MapNameRecord out;
    expectDataError([&] { LeafDecoders::readNameRecord(*d.bits, d.scope(), out, true, 1); });
}

}  // namespace
}  // namespace map
