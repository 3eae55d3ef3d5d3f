/*
 * Checks ObjectRecordTable against bytes made by the map file writer. written() encodes rows,
 * copies the writer's layout into the reader's and opens a table on the bytes; the tests then
 * compare what is read with the rows that went in. They cover the extremes of the fields, optional
 * fields left out, cut streams and widths that are too large. The hit code tests build their codes
 * with the writer's hitCode, so reader and writer have to agree on the order of language, record
 * and variant bits.
 */
#include "map/formats/objects/ObjectRecordTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "mapwriter/ObjectRecordTableWriter.h"

namespace map {
namespace {

using writer::ObjectRecordLayout;
using writer::ObjectRecordRow;

// A written table and the reader's layout of it; the bytes live as long as
// the table.
struct WrittenTable {
    std::vector<std::uint8_t> bytes;
    // Declared after the bytes and so destroyed before them, which keeps the buffer alive for as
    // long as this reference to the table.
    os::RefPtr<ObjectRecordTable> table;
};

// firstByte and firstBit must reach both sides: the writer gets them as one bit offset, the reader
// as two layout fields. cutTo is the number of bytes to keep, and its default keeps them all.
WrittenTable written(const ObjectRecordLayout& w, const std::vector<ObjectRecordRow>& rows,
                     std::uint32_t firstByte, std::uint8_t firstBit, std::uint8_t languageBits = 0,
                     std::uint8_t recordIndexBits = 0, std::vector<std::uint16_t> languages = {},
                     std::size_t cutTo = SIZE_MAX) {
    WrittenTable t;
    t.bytes = writer::writeObjectRecords(w, rows, 8 * firstByte + firstBit);
    if (cutTo < t.bytes.size()) t.bytes.resize(cutTo);
    ObjectRecordTable::Layout l;
    l.present = w.present;
    l.baseX = w.baseX;
    l.baseY = w.baseY;
    l.xWidth = static_cast<std::uint8_t>(w.xWidth);
    l.yWidth = static_cast<std::uint8_t>(w.yWidth);
    l.kindBase = w.kindBase;
    l.kindWidth = static_cast<std::uint8_t>(w.kindWidth);
    l.mapIndexWidth = static_cast<std::uint8_t>(w.mapIndexWidth);
    l.objectIdWidth = static_cast<std::uint8_t>(w.objectIdWidth);
    l.dataReferenceBase = w.dataReferenceBase;
    l.dataReferenceWidth = static_cast<std::uint8_t>(w.dataReferenceWidth);
    l.detailBase = w.detailBase;
    l.detailWidth = static_cast<std::uint8_t>(w.detailWidth);
    l.recordBits = w.bitsPerRecord();
    // Counts the rows given, even if the bytes were cut above. A missing record thus passes the
    // index check and has to be caught by the check against the stream's size.
    l.recordCount = static_cast<std::uint32_t>(rows.size());
    l.firstByte = firstByte;
    l.firstBit = firstBit;
    l.languageBits = languageBits;
    l.recordIndexBits = recordIndexBits;
    l.languages = std::move(languages);
    // The stream is given the address of the vector's buffer, so the cut has to happen before this
    // and the vector must not be resized afterwards.
    auto stream =
        std::make_unique<os::CMemoryInputStream>(t.bytes.data(), static_cast<std::uint32_t>(t.bytes.size()));
    t.table = os::RefPtr<ObjectRecordTable>::adopt(new ObjectRecordTable(std::move(stream), l));
    return t;
}

// A record of this layout takes 219 bits: 49 for the position, 98 for the bounds, then 1, 16, 32,
// 20 and 3. That is 27 bytes and 3 bits, so neighbouring records start at different bits of a
// byte.
ObjectRecordLayout fullLayout() {
    ObjectRecordLayout w;
    w.present = ObjectRecordLayout::kPosition | ObjectRecordLayout::kBounds | ObjectRecordLayout::kDetail;
    w.baseX = -1000;
    w.baseY = INT_MIN;
    w.xWidth = 17;
    w.yWidth = 32;
    w.kindBase = 3;
    w.kindWidth = 1;
    w.mapIndexWidth = 16;
    w.objectIdWidth = 32;
    w.dataReferenceBase = -5;
    w.dataReferenceWidth = 20;
    w.detailBase = 10;
    w.detailWidth = 3;
    return w;
}

// The smallest and largest value of every field, and one between.
std::vector<ObjectRecordRow> extremeRows() {
    std::vector<ObjectRecordRow> rows(3);
    // Each field at its base, or at 0 where it has none, so the raw values are all 0.
    rows[0] = {-1000, INT_MIN, -1000, INT_MIN, -1000, INT_MIN, 3, 0, 0, static_cast<std::uint32_t>(-5), 10};
    // The largest raw values on top of the bases: 17 bits add 131071 to x, 20 bits make the data
    // reference -5 + 1048575, which is (1 << 20) - 6, and 3 bits make the detail 10 + 7 = 17.
    rows[1] = {-1000 + 131071, INT_MAX, 0, -1, 5, 7, 4, 65535, 0xFFFFFFFF, (1u << 20) - 6, 17};
    rows[2] = {12, 34, 1, 2, 3, 4, 3, 9, 123456789, 77, 12};
    return rows;
}

TEST(ObjectRecordTable, ReadsEveryFieldWithItsBase) {
    // Records start at byte 3, bit 5, so no record is aligned.
    const std::vector<ObjectRecordRow> rows = extremeRows();
    WrittenTable t = written(fullLayout(), rows, 3, 5);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ObjectRecordRow& w = rows[i];
        ObjectRecord r;
        ASSERT_TRUE(t.table->readRecord(i, r));
        EXPECT_EQ(r.position, (os::Point{w.x, w.y}));
        EXPECT_EQ(r.bounds, (os::Rect{w.x0, w.y0, w.x1, w.y1}));
        EXPECT_EQ(r.kind, w.kind);
        EXPECT_EQ(r.mapIndex, w.mapIndex);
        EXPECT_EQ(r.objectId, w.objectId);
        EXPECT_EQ(r.dataReference, w.dataReference);
        EXPECT_EQ(r.detail, w.detail);
    }
    ObjectRecord r;
    // Three rows were written, so index 3 is the first one past the count.
    EXPECT_FALSE(t.table->readRecord(3, r));

    // Without the optional fields: position (0, 0), the empty rectangle and
    // detail 0, whatever the record held before.
    ObjectRecordLayout bare = fullLayout();
    bare.present = 0;
    WrittenTable b = written(bare, extremeRows(), 0, 1);
    ASSERT_TRUE(b.table->readRecord(2, r));
    EXPECT_EQ(r.position, (os::Point{0, 0}));
    EXPECT_EQ(r.bounds, os::Rect());
    EXPECT_EQ(r.objectId, 123456789u);
    EXPECT_EQ(r.detail, 0);
}

TEST(ObjectRecordTable, EmptyShortAndOversizedTables) {
    ObjectRecord r;
    // A first bit of 0 marks an empty table, whatever its count.
    EXPECT_FALSE(written(fullLayout(), extremeRows(), 1, 0).table->readRecord(0, r));
    // Records cut short by the end of the stream are not read.
    const std::size_t full = written(fullLayout(), extremeRows(), 0, 1).bytes.size();
    // From bit 1, three records end at bit 658 and need 83 bytes. The 75 that remain hold 600
    // bits: record 1 ends at bit 439 and is still whole, record 2 is not.
    WrittenTable cut = written(fullLayout(), extremeRows(), 0, 1, 0, 0, {}, full - 8);
    EXPECT_TRUE(cut.table->readRecord(1, r));
    EXPECT_FALSE(cut.table->readRecord(2, r));
    // A layout can ask for no field wider than a 32-bit read.
    for (const int field : {0, 1, 2}) {
        // Each round puts one width above 32 and leaves the others within the limit, so a throw
        // can be traced to the field under test.
        ObjectRecordLayout w = fullLayout();
        std::uint8_t languageBits = 0, recordIndexBits = 0;
        if (field == 0) w.objectIdWidth = 33;
        if (field == 1) languageBits = 33;
        if (field == 2) recordIndexBits = 40;
        ObjectRecordTable::Layout l;
        l.objectIdWidth = static_cast<std::uint8_t>(w.objectIdWidth);
        l.languageBits = languageBits;
        l.recordIndexBits = recordIndexBits;
        // No stream is needed, because the constructor checks the widths without reading.
        EXPECT_THROW(ObjectRecordTable(nullptr, l), MapFormatException) << field;
    }
}

TEST(ObjectRecordTable, HitCodesSelectLanguageRecordAndVariant) {
    struct Case {
        const char* what;
        std::uint8_t languageBits, recordIndexBits;
        std::vector<std::uint16_t> languages;
        std::uint32_t languageIndex, recordIndex, variant;
        bool found;
        std::uint16_t language;
        std::uint8_t variantRead;
    };
    // In the second language case the code is 1 + (2 << 2) + (3 << 6) = 201. Its low 2 bits give
    // language index 1, the next 4 give record 2, and the remaining bits give variant 3. A variant
    // of 0x1FF comes back as 0xFF because the record keeps 8 bits of it.
    const Case cases[] = {
        {"no language bits, one language", 0, 4, {1031}, 0, 2, 5, true, 1031, 5},
        {"no language bits, two languages", 0, 4, {1031, 1033}, 0, 2, 5, true, 0xFFFF, 5},
        {"no language bits, none", 0, 4, {}, 0, 1, 0, true, 0xFFFF, 0},
        {"second language", 2, 4, {1031, 1033}, 1, 2, 3, true, 1033, 3},
        {"language index past the list", 2, 4, {1031, 1033}, 3, 2, 0, false, 0, 0},
        {"record past the count", 2, 4, {1031, 1033}, 0, 3, 0, false, 0, 0},
        {"variant above 32 bits of index", 2, 30, {1031, 1033}, 1, 2, 0, true, 1033, 0},
        {"whole code the record", 0, 32, {1036}, 0, 1, 0, true, 1036, 0},
        {"variant's low 8 bits", 1, 3, {1031, 1033}, 1, 0, 0x1FF, true, 1033, 0xFF},
        {"language and record bits past the code", 32, 32, {1031}, 0, 0, 0, true, 1031, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenTable t =
            written(fullLayout(), extremeRows(), 0, 1, c.languageBits, c.recordIndexBits, c.languages);
        ObjectRecord r;
        const std::uint32_t code =
            writer::hitCode(c.languageIndex, c.recordIndex, c.variant, c.languageBits, c.recordIndexBits);
        ASSERT_EQ(t.table->readEntry(code, r), c.found);
        // A refused code leaves no record to compare, so the language and variant listed for such
        // a case are not looked at.
        if (!c.found) continue;
        EXPECT_EQ(r.objectId, extremeRows()[c.recordIndex].objectId);
        EXPECT_EQ(r.language, c.language);
        EXPECT_EQ(r.variant, c.variantRead);
    }
}

TEST(ObjectRecordTable, SetCodeLanguageRewritesOnlyTheLanguageBits) {
    WrittenTable t = written(fullLayout(), extremeRows(), 0, 1, 2, 4, {1031, 1033, 1036});
    // Language index 0, record 2 and variant 1 make 0 + (2 << 2) + (1 << 6) = 72. Naming 1036,
    // which has index 2, turns it into 74.
    const std::uint32_t code = writer::hitCode(0, 2, 1, 2, 4);
    std::uint32_t c = code;
    EXPECT_TRUE(t.table->setCodeLanguage(1036, c));
    EXPECT_EQ(c, writer::hitCode(2, 2, 1, 2, 4));
    EXPECT_FALSE(t.table->setCodeLanguage(1036, c));  // already in it
    EXPECT_FALSE(t.table->setCodeLanguage(1049, c));  // not in the table
    // Neither refusal may have changed the code.
    EXPECT_EQ(c, writer::hitCode(2, 2, 1, 2, 4));

    WrittenTable none = written(fullLayout(), extremeRows(), 0, 1, 0, 4, {1031});
    c = code;
    // The language is the table's only one, but a code without language bits has no place to name
    // it.
    EXPECT_FALSE(none.table->setCodeLanguage(1031, c));
    // Three languages in one language bit: the third cannot be named, and
    // naming it must not spill into the record bits.
    WrittenTable narrow = written(fullLayout(), extremeRows(), 0, 1, 1, 4, {1031, 1033, 1036});
    c = writer::hitCode(0, 1, 0, 1, 4);
    // 1036 has index 2, whose low bit is 0. Since that differs from 2, the index does not fit and
    // the code is left alone.
    EXPECT_FALSE(narrow.table->setCodeLanguage(1036, c));
    EXPECT_EQ(c, writer::hitCode(0, 1, 0, 1, 4));
}

}  // namespace
}  // namespace map
