// The objectrecordtable_fuzz corpus, made by the map file writer: tables
// with and without their optional fields, with and without language bits,
// fields of 1, 17 and 32 bits, and empty and cut tables.  Each seed starts
// with the fuzz target's 32-byte layout.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/ObjectRecordTableWriter.h"

namespace map {
namespace {

using writer::ByteSink;
using writer::ObjectRecordLayout;
using writer::ObjectRecordRow;

// What a seed states besides its rows. The defaults describe one language without language bits
// and records that start at bit 1, because a first bit of 0 would mean an empty table.
struct Table {
    ObjectRecordLayout layout;
    std::uint8_t languageBits = 0;
    std::uint8_t recordIndexBits = 8;
    std::uint8_t languages = 1;
    std::uint32_t firstByte = 0;
    std::uint8_t firstBit = 1;
    std::uint32_t count = 0;  // 0: the rows'
};

// Writes the layout header, then the records. cut drops that many bytes from the end of the
// records and must not exceed their size; the header keeps the full count.
std::vector<std::uint8_t> seed(const Table& t, const std::vector<ObjectRecordRow>& rows,
                               std::size_t cut = 0) {
    const ObjectRecordLayout& l = t.layout;
    ByteSink out;
    out.u8(l.present);
    for (int w : {l.xWidth, l.yWidth, l.kindWidth, l.mapIndexWidth, l.objectIdWidth, l.dataReferenceWidth,
                  l.detailWidth})
        out.u8(static_cast<std::uint32_t>(w));
    out.u8(l.detailBase);
    out.u8(t.languageBits);
    out.u8(t.recordIndexBits);
    out.u8(t.firstBit);
    out.u16(l.bitsPerRecord());
    out.u16(t.count ? t.count : static_cast<std::uint32_t>(rows.size()));
    out.i32(l.baseX);
    out.i32(l.baseY);
    out.u16(static_cast<std::uint32_t>(l.kindBase));
    out.u16(static_cast<std::uint32_t>(l.dataReferenceBase));
    out.u16(t.firstByte);
    out.u8(t.languages);
    // Fills the header up to its 32 bytes, behind which the records begin.
    out.u8(0);
    std::vector<std::uint8_t> bytes = out.data();
    std::vector<std::uint8_t> records = writer::writeObjectRecords(l, rows, 8 * t.firstByte + t.firstBit);
    records.resize(records.size() - cut);
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

// Gives the fields the same width as far as they can take it: at 17 bits the kind still has 4, the
// map index 16 and the detail 8.
ObjectRecordLayout widths(std::uint32_t present, int width) {
    ObjectRecordLayout l;
    l.present = present;
    l.xWidth = l.yWidth = width;
    l.kindWidth = width < 4 ? width : 4;
    l.mapIndexWidth = width < 16 ? width : 16;
    l.objectIdWidth = width;
    l.dataReferenceWidth = width;
    l.detailWidth = width < 8 ? width : 8;
    // With 32 bits a base of INT_MIN lets the raw values span the whole signed range.
    l.baseX = width == 32 ? INT_MIN : -100;
    l.baseY = width == 32 ? INT_MIN : 50;
    l.kindBase = 1;
    l.dataReferenceBase = -3;
    l.detailBase = 2;
    return l;
}

std::vector<ObjectRecordRow> rows(int width) {
    // The base plus the largest raw value, so 17 bits give -100 + 131071 = 130971. 32 bits are
    // handled apart because shifting an int that far is undefined.
    const std::int32_t top = width == 32 ? INT_MAX : -100 + (1 << width) - 1;
    std::vector<ObjectRecordRow> out(3);
    // Below 32 bits each value here equals its field's base, or 0 where there is none, so the raw
    // bits are all zero.
    out[0] = {-100, 50, -100, 50, -100, 50, 1, 0, 0, static_cast<std::uint32_t>(-3), 2};
    out[1] = {top, 50, -100, 50, top, 50, 2, 1, 1, 0, 3};
    out[2] = {-99, 51, -100, 51, -98, 52, 1, 1, 1, static_cast<std::uint32_t>(-2), 2};
    if (width == 32) {
        for (ObjectRecordRow& r : out) {
            r.x = r.x0 = r.y = r.y0 = r.y1 = INT_MIN;
            r.x1 = top;
        }
    }
    return out;
}

testing::FuzzSeeds objectRecordTableFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };
    for (const int width : {1, 17, 32}) {
        for (const std::uint32_t present : {0u, 7u}) {
            Table t;
            t.layout = widths(present, width);
            // The first record starts at bit 2 * 8 + 3 = 19, which is inside a byte.
            t.firstByte = 2;
            t.firstBit = 3;
            add("w" + std::to_string(width) + "_present" + std::to_string(present), seed(t, rows(width)));
        }
    }
    Table languages;
    languages.layout = widths(7, 17);
    languages.languageBits = 2;
    languages.recordIndexBits = 6;
    languages.languages = 4;
    add("two_language_bits", seed(languages, rows(17)));
    Table wide = languages;
    // 2 language bits and 30 index bits use up the 32-bit code and leave nothing for a variant.
    wide.recordIndexBits = 30;
    add("variant_bits_none", seed(wide, rows(17)));
    Table empty = languages;
    empty.firstBit = 0;
    add("first_bit_0", seed(empty, rows(17)));
    Table more = languages;
    // Three records are written but 40 declared, so index 3 passes the count check and is stopped
    // by the end of the stream.
    more.count = 40;
    add("count_past_the_records", seed(more, rows(17)));
    add("records_cut_short", seed(languages, rows(17), 8));
    Table tooWide = languages;
    // One bit over the limit. No rows are needed, since the table's constructor throws before a
    // record is read.
    tooWide.layout.objectIdWidth = 33;
    add("field_too_wide", seed(tooWide, {}));
    return seeds;
}

TEST(ObjectRecordTable, FuzzSeedCorpusIsTheWritersTables) {
    testing::expectCommittedFuzzSeeds(__FILE__, "objectrecordtable_fuzz", objectRecordTableFuzzSeeds());
}

}  // namespace
}  // namespace map
