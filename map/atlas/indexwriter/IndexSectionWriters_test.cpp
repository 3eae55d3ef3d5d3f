/*
 * Checks the section writers against an independent index writer and by reading the result back.
 * The first test builds one index description, lets the independent writer produce the expected
 * bytes, then writes the same sections in file order, with filler or copied bytes where other
 * sections belong. Positions and bytes are compared section by section, so a shift in an early
 * section also shows in the later ones. StoredOutline feeds outline points to the writer, and
 * OpenIndex keeps the finished bytes alive while AtlasIndexFile reads them. The second test covers
 * values too large for their bit widths.
 */
#include "map/atlas/indexwriter/IndexSectionWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/formats/MapOutlineReader.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Full map coordinates of a point stored as (base + v) at precision p.
std::int32_t at(std::int32_t stored, int precision) {
    // The shift is done on the unsigned value so that negative coordinates keep their bit pattern:
    // at(-4, 22) shifts by 9 and gives -2048.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) << (31 - precision));
}

// An index read back from written bytes.
struct OpenIndex {
    explicit OpenIndex(Bytes b) : bytes(std::move(b)), source(bytes.data(), bytes.size()) {}
    AtlasIndexFile& open() {
        file = std::make_unique<AtlasIndexFile>(source, AtlasIndexFile::locate(source));
        return *file;
    }
    // Declared before source, which is built from a pointer into these bytes; members are
    // initialized in declaration order, so the other order would hand over a pointer from a vector
    // not yet constructed.
    Bytes bytes;
    testing::BorrowedSource source;
    std::unique_ptr<AtlasIndexFile> file;
};

// An outline reader over rings given as stored values, as a map hands its
// outline to atlas creation.
class StoredOutline final : public GraphTableReader {
public:
    // The pairs are differences from the base, as the index stores them, while bits is the
    // precision used to turn them into full coordinates. The widths are only reported and not
    // checked against the pairs, which lets a test pass values that do not fit.
    StoredOutline(std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rings, std::int32_t baseX,
                  std::int32_t baseY, std::uint8_t countWidth, std::uint8_t xWidth, std::uint8_t yWidth,
                  int bits)
        : rings_(std::move(rings)),
          baseX_(baseX),
          baseY_(baseY),
          countWidth_(countWidth),
          xWidth_(xWidth),
          yWidth_(yWidth),
          bits_(bits) {}
    std::uint32_t ringCount() const override { return static_cast<std::uint32_t>(rings_.size()); }
    std::int32_t baseX() const override { return baseX_; }
    std::int32_t baseY() const override { return baseY_; }
    std::uint8_t countWidth() const override { return countWidth_; }
    std::uint8_t xWidth() const override { return xWidth_; }
    std::uint8_t yWidth() const override { return yWidth_; }
    // The size of the whole ring, however many of its points have been read.
    std::uint32_t pointCount() const override { return static_cast<std::uint32_t>(rings_[ring_].size()); }
    bool nextPoint(os::Point& out) override {
        // The end of a ring is reported without moving to the next one; that is left to nextRing,
        // so the writer can put a point count before each ring.
        if (point_ >= rings_[ring_].size()) return false;
        const auto [x, y] = rings_[ring_][point_++];
        // The reverse of what writeOutlineBlock does: base -6 and stored 2 give -4, which is then
        // shifted up to -2048.
        out = {at(baseX_ + static_cast<std::int32_t>(x), bits_),
               at(baseY_ + static_cast<std::int32_t>(y), bits_)};
        return true;
    }
    bool nextRing() override {
        // On the last ring the position stays as it is. Adding to ring_ instead of subtracting
        // from the size keeps the comparison right for an empty list too.
        if (ring_ + 1 >= rings_.size()) return false;
        ++ring_;
        point_ = 0;
        return true;
    }

private:
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rings_;
    std::int32_t baseX_, baseY_;
    std::uint8_t countWidth_, xWidth_, yWidth_;
    int bits_;
    std::size_t ring_ = 0, point_ = 0;
};

// A copy, so a snapshot taken midway is not changed by later writes to the stream.
Bytes bytesOf(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

TEST(IndexSectionWriters, ProductSectionsWriteWhatTheIndexWriterWritesAndReadBack) {
    // The same two maps through the product's section writers and through
    // the independent writer: byte for byte the same sections.
    w::AtlasIndexDescription d;
    d.flags = 0;
    w::IndexMapEntry routing;
    routing.name = u"R.ym2";
    routing.precision = 22;
    routing.entryFlags = 1;
    routing.graphStamp = 0xA5A5A5A5;
    w::IndexOutline outline;
    // The same rings as the stored pairs given to StoredOutline below: x -4 and y 2 less the base
    // (-6, 1) make {2, 1}, and 3 and 9 make {9, 8}. The largest differences, 9 and 8, fit the
    // widths 4 and 5.
    outline.rings = {{{at(-4, 22), at(2, 22)}, {at(3, 22), at(9, 22)}}, {{at(0, 22), at(1, 22)}}};
    outline.baseX = -6;
    outline.baseY = 1;
    outline.ringWidth = 3;
    outline.xWidth = 4;
    outline.yWidth = 5;
    routing.outline = outline;
    w::IndexMapEntry plain;
    plain.name = u"P.ym2";
    d.entries = {routing, plain};
    d.subAtlases = {{u"north", 0, 1, {1}, 0, 0, 0, 0, 0xCAFE, {}}};
    const w::WrittenAtlasIndex expected = w::writeAtlasIndex(d);

    os::CBufferOutputStream out(1024);
    AtlasIndexHeader header;
    writeIndexHeader(out, header);
    // The header counts as 156 bytes here, so the filler ends exactly where the graph stamp is
    // expected.
    std::vector<std::uint8_t> pad(expected.graphStampPositions[0] - 156, 0);
    out.write(pad.data(), static_cast<std::uint32_t>(pad.size()));
    // Four equal bytes, so the word reads as 0xA5A5A5A5 in either byte order.
    const std::uint8_t stampWord[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    out.write(stampWord, 4);
    AtlasIndexEntry entry;
    entry.precision = 22;
    entry.entryFlags = 1;
    StoredOutline reader({{{2, 1}, {9, 8}}, {{6, 0}}}, -6, 1, 3, 4, 5, 22);
    EXPECT_EQ(writeOutlineBlock(out, reader, entry), expected.outlinePositions[0]);
    const std::size_t outlineEnd = static_cast<std::size_t>(out.tell());
    const Bytes outlineBytes = bytesOf(out);
    EXPECT_EQ(Bytes(outlineBytes.begin() + expected.outlinePositions[0], outlineBytes.end()),
              Bytes(expected.bytes.begin() + expected.outlinePositions[0],
                    expected.bytes.begin() + outlineEnd));
    EXPECT_EQ(entry.outlineRingCount, 2u);
    EXPECT_EQ(entry.outlineBaseX, -6);
    EXPECT_EQ(entry.ringWidth, 3);

    // The rest of the product's own sections, each at the writer's position.
    std::vector<std::uint8_t> gap(expected.entryTable - outlineEnd, 0);
    // One byte short of the table leaves the stream at a remainder of 3, so writeEntryTable has to
    // add a single zero to reach the expected multiple of 4.
    out.write(gap.data(), static_cast<std::uint32_t>(gap.size() - 1));  // writeEntryTable aligns
    AtlasIndexEntry second;
    // An entry refers to its name by offset, so the offsets are taken from the expected index. The
    // entry's outline fields were already filled by writeOutlineBlock above.
    entry.name = expected.nameOffsetOf(u"R.ym2");
    second.name = expected.nameOffsetOf(u"P.ym2");
    EXPECT_EQ(writeEntryTable(out, {entry, second}), expected.entryTable);
    const Bytes withEntries = bytesOf(out);
    // The 176 bytes are the two entries, 88 each. The left side runs to the end of the stream, so
    // surplus output would fail as well.
    EXPECT_EQ(Bytes(withEntries.begin() + expected.entryTable, withEntries.end()),
              Bytes(expected.bytes.begin() + expected.entryTable,
                    expected.bytes.begin() + expected.entryTable + 176));

    // Again one byte short, to make writeGraphStampTable align the stream itself.
    std::vector<std::uint8_t> toTable(expected.graphStampTable - out.tell() - 1, 0);
    out.write(toTable.data(), static_cast<std::uint32_t>(toTable.size()));
    // The first slot points at the stamp word written earlier; the map without a stamp still takes
    // a slot, so slots and entries keep the same order.
    EXPECT_EQ(writeGraphStampTable(out, {{expected.graphStampPositions[0], 4}, {0, 0}}),
              expected.graphStampTable);
    // The sub-atlas table has a writer of its own; its bytes stand in here.
    out.write(expected.bytes.data() + expected.subAtlasTable, expected.trailer - expected.subAtlasTable);
    const std::uint32_t trailer = writeTrailer(out, {{os::String(u"north"), 0xCAFE}});
    EXPECT_EQ(trailer, expected.trailer);
    const Bytes written = bytesOf(out);
    EXPECT_EQ(Bytes(written.begin() + expected.graphStampTable, written.end()),
              Bytes(expected.bytes.begin() + expected.graphStampTable, expected.bytes.end()));

    // Creation ends by rewriting the header with the completion flag.
    EXPECT_EQ(written[32] & 4, 0);
    // These values are known only now that the sections stand; the header written at the start
    // held the defaults.
    header.mapCount = 2;
    header.entryTable = expected.entryTable;
    header.graphStampTable = expected.graphStampTable;
    finishIndexHeader(out, header);
    // The stream must be back at its end and not behind the rewritten header.
    EXPECT_EQ(out.tell(), static_cast<std::int64_t>(written.size()));
    const Bytes finished = bytesOf(out);
    OpenIndex index(finished);
    AtlasIndexFile& file = index.open();
    EXPECT_EQ(file.header().flags & AtlasIndexHeader::kComplete, AtlasIndexHeader::kComplete);
    const std::vector<AtlasIndexEntry> entries = file.readEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Full coordinates come back, so the base, the widths and the precision in the entry must all
    // agree with the packed bits.
    EXPECT_EQ(file.readOutline(entries[0]),
              (std::vector<AtlasOutlineRing>{{{at(-4, 22), at(2, 22)}, {at(3, 22), at(9, 22)}},
                                             {{at(0, 22), at(1, 22)}}}));
    std::uint32_t word = 0;
    ASSERT_TRUE(file.readGraphStampWord(file.readGraphStampTable()[0], word));
    EXPECT_EQ(word, 0xA5A5A5A5u);
    EXPECT_EQ(file.readTrailer().size(), 1u);

    os::CBufferOutputStream none(8);
    // Nothing precedes this trailer, so its position is 0 and its only content is the zero count.
    EXPECT_EQ(writeTrailer(none, {}), 0u);
    EXPECT_EQ(bytesOf(none), (Bytes{0, 0, 0, 0}));
}

TEST(IndexSectionWriters, OutlinePointsThatTheirWidthsCannotHoldAreRefused) {
    os::CBufferOutputStream out(64);
    AtlasIndexEntry entry;
    entry.precision = 20;
    // The single point fits the one-bit count and y is 0, so only x can be the cause of the
    // refusal.
    StoredOutline tooWide({{{16, 0}}}, 0, 0, 1, 4, 4, 20);  // 16 needs 5 bits
    EXPECT_THROW(writeOutlineBlock(out, tooWide, entry), MapFormatException);
    // All coordinates fit 4 bits here; the count 2 does not fit one bit and is refused before any
    // point is read.
    StoredOutline tooLong({{{1, 1}, {2, 2}}}, 0, 0, 1, 4, 4, 20);  // two points, one count bit
    EXPECT_THROW(writeOutlineBlock(out, tooLong, entry), MapFormatException);
}

}  // namespace
}  // namespace map
