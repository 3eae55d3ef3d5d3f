#include "mapwriter/ObjectRecordWriter.h"

#include <stdexcept>
#include <utility>

#include "mapwriter/ByteSink.h"

namespace map::writer {

std::uint32_t contactBlockLength(const std::vector<std::optional<std::uint32_t>>& contacts, int width) {
    std::uint32_t length = 0;
    for (const auto& contact : contacts) length += contact ? static_cast<std::uint32_t>(width) : 1u;
    return length;
}

int recordOffsetWidth(std::uint32_t dataSize) {
    if (dataSize == 0) return 0;
    if (dataSize < 0x100) return 1;
    if (dataSize < 0x10000) return 2;
    if (dataSize < 0x1000000) return 3;
    return 4;
}

std::vector<std::uint8_t> writeObjectTableHeader(const ObjectTableHeader& header, std::uint32_t dataSize) {
    ByteSink out;
    out.i32(header.xBase);
    out.i32(header.yBase);
    out.u32(header.xRange);
    out.u32(header.yRange);
    out.u32(dataSize);
    return out.data();
}

std::vector<std::uint8_t> writeRecordOffsets(const std::vector<std::uint32_t>& offsets,
                                             std::uint32_t dataSize) {
    const int width = recordOffsetWidth(dataSize);
    ByteSink out;
    // Width 0: every offset reads as 0, none is stored.
    if (width == 0) return out.data();
    for (std::uint32_t offset : offsets) {
        if (width < 4 && (offset >> (8 * width)) != 0)
            throw std::invalid_argument("record offset wider than its field");
        for (int i = 0; i < width; ++i) out.u8(offset >> (8 * i));
    }
    return out.data();
}

void writeStringReference(BitSink& out, std::optional<std::uint32_t> index, int width, bool withMore) {
    if (width < 1 || width > 33) throw std::invalid_argument("reference width must be 1 to 33");
    if (!index) {
        out.put(0, 1);
        return;
    }
    if (bitWidth(*index) > width - 1) throw std::invalid_argument("reference index wider than W - 1");
    out.put(1, 1);
    out.put(*index, width - 1);
    if (withMore) out.put(0, 1);
}

std::vector<std::uint8_t> writeTypeTableSection(const std::vector<TypeTableEntryRefs>& entries,
                                                int referenceWidth) {
    if (entries.size() > 0xFFFF) throw std::invalid_argument("a type table holds at most 65535 entries");
    BitSink out;
    out.put(entries.size(), 16);
    for (const TypeTableEntryRefs& entry : entries) {
        writeStringReference(out, entry.name, referenceWidth, false);
        writeStringReference(out, entry.names, referenceWidth, false);
    }
    out.alignToByte();
    return out.bytes();
}

ObjectRecordWriter::ObjectRecordWriter(ObjectRecordCodes codes, ObjectTableHeader header)
    : codes_(std::move(codes)),
      header_(header),
      xWidth_(bitWidth(header.xRange)),
      yWidth_(bitWidth(header.yRange)) {}

ObjectRecordsArea ObjectRecordWriter::write(const std::vector<ObjectRecord>& records) const {
    BitSink out;
    ObjectRecordsArea area;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ObjectRecord& record = records[i];
        if (record.typeCode == kNamedPointType) throw std::invalid_argument("0xFFFF marks named points only");
        area.offsets.push_back(static_cast<std::uint32_t>(out.bitCount() / 8));
        const auto further = furtherNames_.find(i);
        writeRecord(out, record, further != furtherNames_.end() ? &further->second : nullptr);
        out.alignToByte();
        for (const NamedPoint& point : record.namedPoints) {
            writeStringReference(out, point.name, codes_.referenceWidth, codes_.referenceFlag);
            codes_.types.encode(out, kNamedPointType);
            writePoint(out, point.x, point.y);
            out.alignToByte();
        }
    }
    area.bytes = out.bytes();
    return area;
}

void ObjectRecordWriter::writeRecord(BitSink& out, const ObjectRecord& record,
                                     const std::vector<std::uint32_t>* further) const {
    if (further == nullptr || further->empty()) {
        writeStringReference(out, record.name, codes_.referenceWidth, codes_.referenceFlag);
    } else {
        if (!codes_.referenceFlag || !record.name)
            throw std::invalid_argument("further names need the reference flag and a name");
        // The name with a set "more" bit, then each further index with a
        // continuation bit that is clear on the last.
        writeStringReference(out, record.name, codes_.referenceWidth, false);
        out.put(1, 1);
        for (std::size_t i = 0; i < further->size(); ++i) {
            if (bitWidth((*further)[i]) > codes_.referenceWidth - 1)
                throw std::invalid_argument("reference index wider than W - 1");
            out.put((*further)[i], codes_.referenceWidth - 1);
            out.put(i + 1 < further->size() ? 1 : 0, 1);
        }
    }
    codes_.types.encode(out, record.typeCode);
    writePoint(out, record.x, record.y);
    if (codes_.categories) {
        if (!record.category)
            throw std::invalid_argument("a map with the table-30 section needs every category");
        codes_.categories->encode(out, *record.category);
    } else if (record.category) {
        throw std::invalid_argument("a category needs the table-30 section");
    }
    writeAddress(out, record);
    writeContacts(out, record);
}

void ObjectRecordWriter::writePoint(BitSink& out, std::int32_t x, std::int32_t y) const {
    const std::int64_t dx = std::int64_t{x} - header_.xBase;
    const std::int64_t dy = std::int64_t{y} - header_.yBase;
    if (dx < 0 || dx > header_.xRange || dy < 0 || dy > header_.yRange)
        throw std::invalid_argument("point outside the object table's range");
    out.put(static_cast<std::uint64_t>(dx), xWidth_);
    out.put(static_cast<std::uint64_t>(dy), yWidth_);
}

void ObjectRecordWriter::writeAddress(BitSink& out, const ObjectRecord& record) const {
    if (!codes_.directory) {
        if (record.address) throw std::invalid_argument("address references need an address directory");
        return;
    }
    if (!record.address) {
        out.put(0, 1);
        return;
    }
    out.put(1, 1);
    if (codes_.extraAddressBit) out.put(0, 1);
    const AddressRefs& refs = *record.address;
    const std::array<std::uint32_t, 4> values = {refs.address, refs.second, refs.third, refs.fourth};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const AddressCode& code = codes_.addressCodes[i];
        if (code.code) {
            code.code->encode(out, values[i]);
        } else {
            if (bitWidth(values[i]) > bitWidth(code.fixedCount))
                throw std::invalid_argument("address value wider than its fixed width");
            PrefixCode::encodeFixed(out, code.fixedCount, values[i]);
        }
    }
}

void ObjectRecordWriter::writeContacts(BitSink& out, const ObjectRecord& record) const {
    if (record.contacts.size() > kMaxContacts) throw std::invalid_argument("at most five contact strings");
    if (!codes_.blockLengths) {
        if (!record.contacts.empty()) throw std::invalid_argument("contact strings need table 16");
        return;
    }
    codes_.blockLengths->encode(out, contactBlockLength(record.contacts, codes_.referenceWidth));
    for (const auto& contact : record.contacts)
        writeStringReference(out, contact, codes_.referenceWidth, false);
}

}  // namespace map::writer
