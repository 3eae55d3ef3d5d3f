#include "map/atlas/AtlasIndexLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/text/String.h"
#include "map/atlas/AtlasFileRecord.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = map::writer;

TEST(AtlasIndexLayout, HeaderDecodesWriterBytesAndZeroesPastItsLength) {
    w::AtlasIndexHeader written;
    written.version = 71;
    written.minimumLevel = 21;
    std::vector<std::uint8_t> bytes = w::writeAtlasIndexHeader(written);
    // The word at 152 is the last field; make it non-zero so a short header
    // length visibly drops it.
    bytes[152] = 0x11;

    AtlasIndexHeader full = AtlasIndexHeader::decode(bytes.data(), bytes.size());
    EXPECT_TRUE(full.hasMagic());
    EXPECT_EQ(full.version, 71);
    EXPECT_EQ(full.minimumLevel, 21u);
    EXPECT_EQ(full.appendedData, 0x11u);

    bytes[6] = 120;  // a header of an older writer, 120 bytes long
    AtlasIndexHeader shorter = AtlasIndexHeader::decode(bytes.data(), bytes.size());
    EXPECT_EQ(shorter.minimumLevel, 21u);
    EXPECT_EQ(shorter.appendedData, 0u);
    EXPECT_EQ(shorter.subAtlasTable, 0u);

    // Fewer bytes than a header: the rest is zero, nothing is read past them.
    AtlasIndexHeader truncated = AtlasIndexHeader::decode(bytes.data(), 8);
    EXPECT_EQ(truncated.version, 71);
    EXPECT_EQ(truncated.minimumLevel, 0u);
}

TEST(AtlasIndexLayout, RecordsEncodeAndDecodeAlike) {
    AtlasIndexHeader h;
    h.stamp = 0xCAFEBABE;
    h.x0 = -5;
    h.atlasNameRow = 3;
    h.appendedData = 77;
    std::uint8_t hb[AtlasIndexHeader::kSize];
    h.encode(hb);
    const AtlasIndexHeader back = AtlasIndexHeader::decode(hb, sizeof hb);
    EXPECT_EQ(back.stamp, h.stamp);
    EXPECT_EQ(back.x0, -5);
    EXPECT_EQ(back.atlasNameRow, 3u);
    EXPECT_EQ(back.appendedData, 77u);
    EXPECT_EQ(hb[6], 156);
    EXPECT_EQ(hb[7], 88);

    AtlasIndexEntry e;
    e.firstNameRow = 4;
    e.releaseYear = 2024;
    e.releaseMonth = 6;
    e.releaseDay = 30;
    e.y1 = -9;
    e.featureBits = 0x80000001;
    std::uint8_t eb[AtlasIndexEntry::kSize];
    e.encode(eb);
    AtlasIndexEntry eback = AtlasIndexEntry::decode(eb, sizeof eb);
    EXPECT_EQ(eback.firstNameRow, 4);
    EXPECT_EQ(eback.secondNameRow, -1);
    EXPECT_EQ(eback.packedReleaseDate(), (2024u << 16) | (6u << 8) | 30u);
    EXPECT_EQ(eback.y1, -9);
    EXPECT_EQ(eback.featureBits, 0x80000001u);
    // A shorter stored entry leaves the tail zero.
    eback = AtlasIndexEntry::decode(eb, 80);
    EXPECT_EQ(eback.featureBits, 0u);
    EXPECT_EQ(eback.kindValue, 0u);

    AtlasFileRecord r;
    r.nameOffset = 9;
    r.mapOffset = 24;
    r.checkValue = 0x01020304;
    r.checkKind = AtlasFileRecord::kWordSumCheck;
    r.year = 2025;
    r.second = 59;
    std::uint8_t rb[kAtlasFileRecordSize];
    encodeFileRecord(r, rb);
    EXPECT_EQ(rb[12], 0x04);
    EXPECT_EQ(rb[26], 59);
    const AtlasFileRecord rback = decodeFileRecord(rb);
    EXPECT_EQ(rback.mapOffset, 24u);
    EXPECT_EQ(rback.checkKind, AtlasFileRecord::kWordSumCheck);
    EXPECT_EQ(rback.year, 2025);
    EXPECT_EQ(rback.second, 59);
}

TEST(AtlasIndexLayout, StampAndTrailerKeysFollowTheirChecksums) {
    AtlasFileRecord r;
    r.checkValue = 0x11223344;
    r.year = 2024;
    r.month = 6;
    r.day = 30;
    r.hour = 12;  // the time of day does not enter the stamp
    EXPECT_EQ(indexStamp(78, {r}), 0x3db77b0fu);
    EXPECT_NE(indexStamp(77, {r}), 0x3db77b0fu);

    // The path is upper-cased and zero-padded to 2n + 1 bytes before the
    // checksum; the stamp is mixed in last.
    EXPECT_EQ(subAtlasTrailerKey(os::String(u"sub\\a.ym7"), 0x1234), 0xe5bc7105u);
    EXPECT_EQ(subAtlasTrailerKey(os::String(u"SUB\\A.YM7"), 0x1234), 0xe5bc7105u);
    EXPECT_EQ(subAtlasTrailerKey(os::String(u"\u00e4\u00e4"), 0), 0xc6aa312cu);
}

}  // namespace
}  // namespace map
