#include "mapwriter/ObjectRecordTableWriter.h"

#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

std::uint32_t less(std::int64_t value, std::int64_t base) { return static_cast<std::uint32_t>(value - base); }

}  // namespace

std::uint32_t ObjectRecordLayout::bitsPerRecord() const {
    if (recordBits) return recordBits;
    std::uint32_t n =
        static_cast<std::uint32_t>(kindWidth + mapIndexWidth + objectIdWidth + dataReferenceWidth);
    if (present & kPosition) n += static_cast<std::uint32_t>(xWidth + yWidth);
    if (present & kBounds) n += static_cast<std::uint32_t>(2 * (xWidth + yWidth));
    if (present & kDetail) n += static_cast<std::uint32_t>(detailWidth);
    return n;
}

std::vector<std::uint8_t> writeObjectRecords(const ObjectRecordLayout& layout,
                                             const std::vector<ObjectRecordRow>& rows,
                                             std::uint32_t leadingBits) {
    const ObjectRecordLayout& l = layout;
    BitSink out;
    for (std::uint32_t i = 0; i < leadingBits; ++i) out.putBit(false);
    const std::uint32_t size = l.bitsPerRecord();
    for (const ObjectRecordRow& r : rows) {
        const std::size_t start = out.bitCount();
        if (l.present & ObjectRecordLayout::kPosition) {
            out.put(less(r.x, l.baseX), l.xWidth);
            out.put(less(r.y, l.baseY), l.yWidth);
        }
        if (l.present & ObjectRecordLayout::kBounds) {
            out.put(less(r.x0, l.baseX), l.xWidth);
            out.put(less(r.y0, l.baseY), l.yWidth);
            out.put(less(r.x1, l.baseX), l.xWidth);
            out.put(less(r.y1, l.baseY), l.yWidth);
        }
        out.put(less(r.kind, l.kindBase), l.kindWidth);
        out.put(r.mapIndex, l.mapIndexWidth);
        out.put(r.objectId, l.objectIdWidth);
        out.put(less(static_cast<std::int32_t>(r.dataReference), l.dataReferenceBase), l.dataReferenceWidth);
        if (l.present & ObjectRecordLayout::kDetail)
            out.put(static_cast<std::uint8_t>(r.detail - l.detailBase), l.detailWidth);
        const std::size_t used = out.bitCount() - start;
        if (used > size) throw std::invalid_argument("writeObjectRecords: fields exceed the record size");
        for (std::size_t b = used; b < size; ++b) out.putBit(false);
    }
    std::vector<std::uint8_t> bytes = out.bytes();
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

std::uint32_t hitCode(std::uint32_t languageIndex, std::uint32_t recordIndex, std::uint32_t variant,
                      int languageBits, int recordIndexBits) {
    std::uint64_t code = std::uint64_t(languageIndex) | (std::uint64_t(recordIndex) << languageBits);
    // Bits from 32 up are cut anyway.
    if (languageBits + recordIndexBits < 32)
        code |= std::uint64_t(variant) << (languageBits + recordIndexBits);
    return static_cast<std::uint32_t>(code);
}

}  // namespace map::writer
