// Point objects of a classic vector map: the bit-packed object records with
// their named point lists, the 20-byte object table header, the table of
// record offsets and the type table section.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

// The type code that marks a named point record.
inline constexpr std::uint32_t kNamedPointType = 0xFFFF;
// A record carries at most this many contact strings.
inline constexpr std::size_t kMaxContacts = 5;

// Coordinates are the stored values, before the readers shift them into map
// units by (31 - coordinate bits).
struct NamedPoint {
    std::optional<std::uint32_t> name;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Values of tables 12 to 15; 0 is none in each.
struct AddressRefs {
    std::uint32_t address = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::uint32_t fourth = 0;
};

struct ObjectRecord {
    // Name reference index; none writes the absent reference.
    std::optional<std::uint32_t> name;
    std::uint32_t typeCode = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Required exactly when the map has the table-30 section.
    std::optional<std::uint32_t> category;
    // Only for a map with an address directory; none writes a clear
    // presence bit.
    std::optional<AddressRefs> address;
    // Phone, description, fax, web page, e-mail in that order; an absent
    // entry writes the absent reference.  Needs table 16.
    std::vector<std::optional<std::uint32_t>> contacts;
    std::vector<NamedPoint> namedPoints;
};

// A code of tables 12 to 15: coded, or the fixed-width form of count n.
struct AddressCode {
    std::optional<PrefixCode> code;
    std::uint32_t fixedCount = 0;
};

// What shapes the records of one map.
struct ObjectRecordCodes {
    // String reference width W, the presence bit included.
    int referenceWidth = 1;
    // The map's reference flag: a name reference ends with a clear "more" bit.
    bool referenceFlag = false;
    // Table 5: type codes (and kNamedPointType when points are named).
    PrefixCode types = PrefixCode::fromLengths({{0, 1}, {1, 1}});
    // Table 30: present when the map has the table-30 section.
    std::optional<PrefixCode> categories;
    // The map has an address directory: tables 12 to 15 in this order.
    bool directory = false;
    std::array<AddressCode, 4> addressCodes;
    // Flags bits 17 and 20 both set and exactly one type record: a set
    // presence bit is followed by one unused bit.
    bool extraAddressBit = false;
    // Table 16, present when flags bit 18 is set: every record then has a
    // contact block (length 0 without contacts).
    std::optional<PrefixCode> blockLengths;
};

struct ObjectTableHeader {
    std::int32_t xBase = 0;
    std::int32_t yBase = 0;
    std::uint32_t xRange = 0;
    std::uint32_t yRange = 0;
};

struct ObjectRecordsArea {
    std::vector<std::uint8_t> bytes;
    // Byte offset of each object record in the area, by record id (named
    // point records have no id of their own).
    std::vector<std::uint32_t> offsets;
};

// Bytes per record offset for an object data size.
int recordOffsetWidth(std::uint32_t dataSize);
// The 20 header bytes: x base, y base, x range, y range, data size.
std::vector<std::uint8_t> writeObjectTableHeader(const ObjectTableHeader& header, std::uint32_t dataSize);
// recordOffsetWidth(dataSize) little-endian bytes per offset.
std::vector<std::uint8_t> writeRecordOffsets(const std::vector<std::uint32_t>& offsets,
                                             std::uint32_t dataSize);

// A string reference: presence bit, then W - 1 bits of index; withMore adds
// the clear bit that ends a reference without further indexes.
void writeStringReference(BitSink& out, std::optional<std::uint32_t> index, int width, bool withMore);
// The bits of a record's contact block: one reference each, without the
// "more" bit; an absent one is its single clear bit.
std::uint32_t contactBlockLength(const std::vector<std::optional<std::uint32_t>>& contacts, int width);

struct TypeTableEntryRefs {
    std::optional<std::uint32_t> name;
    std::optional<std::uint32_t> names;
};

// The 16-bit entry count, then each entry's two references (entries are
// numbered from 1 by their place; the number is not stored).
std::vector<std::uint8_t> writeTypeTableSection(const std::vector<TypeTableEntryRefs>& entries,
                                                int referenceWidth);

class ObjectRecordWriter {
public:
    ObjectRecordWriter(ObjectRecordCodes codes, ObjectTableHeader header);

    // Each record and each of its named points starts on a byte.  Throws
    // std::invalid_argument for a record the codes cannot carry.
    ObjectRecordsArea write(const std::vector<ObjectRecord>& records) const;
    // Name indexes behind the name of the record with that place in the
    // list written; they need the reference flag and a name.
    void setFurtherNames(std::map<std::size_t, std::vector<std::uint32_t>> names) {
        furtherNames_ = std::move(names);
    }

private:
    void writeRecord(BitSink& out, const ObjectRecord& record,
                     const std::vector<std::uint32_t>* further) const;
    void writePoint(BitSink& out, std::int32_t x, std::int32_t y) const;
    void writeAddress(BitSink& out, const ObjectRecord& record) const;
    void writeContacts(BitSink& out, const ObjectRecord& record) const;

    ObjectRecordCodes codes_;
    ObjectTableHeader header_;
    std::map<std::size_t, std::vector<std::uint32_t>> furtherNames_;
    int xWidth_;
    int yWidth_;
};

}  // namespace map::writer
