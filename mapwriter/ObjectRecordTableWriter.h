// The object record tables of the name indexes: equal-sized bit records,
// lowest bit first, each holding in order the position (x, y) and the
// bounds (x0, y0, x1, y1) when present, the kind, the map index, the object
// id, the data reference and the detail when present.  Numbers are stored
// less their bases in the widths of the layout; a record is padded with zero
// bits to the record size.
//
// A hit code names a record: the language index in the low bits, the record
// index above it, a variant above both.
#pragma once

#include <cstdint>
#include <vector>

namespace map::writer {

struct ObjectRecordLayout {
    static constexpr std::uint32_t kPosition = 1;
    static constexpr std::uint32_t kBounds = 2;
    static constexpr std::uint32_t kDetail = 4;

    std::uint32_t present = 0;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    int xWidth = 0;
    int yWidth = 0;
    std::int32_t kindBase = 0;
    int kindWidth = 0;
    int mapIndexWidth = 0;
    int objectIdWidth = 0;
    std::int32_t dataReferenceBase = 0;
    int dataReferenceWidth = 0;
    std::uint8_t detailBase = 0;
    int detailWidth = 0;
    // 0: the sum of the fields present.
    std::uint32_t recordBits = 0;

    // The record size: recordBits, or the sum of the fields present.
    std::uint32_t bitsPerRecord() const;
};

struct ObjectRecordRow {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t kind = 0;
    std::uint32_t mapIndex = 0;
    std::uint32_t objectId = 0;
    std::uint32_t dataReference = 0;
    std::uint8_t detail = 0;
};

// leadingBits zero bits, then the records, padded with zero bytes to whole
// 32-bit words.  A table read from byte b, bit k starts at leadingBits =
// 8 b + k.
std::vector<std::uint8_t> writeObjectRecords(const ObjectRecordLayout& layout,
                                             const std::vector<ObjectRecordRow>& rows,
                                             std::uint32_t leadingBits);

// languageIndex | recordIndex << languageBits | variant << (languageBits +
// recordIndexBits), cut to 32 bits.
std::uint32_t hitCode(std::uint32_t languageIndex, std::uint32_t recordIndex, std::uint32_t variant,
                      int languageBits, int recordIndexBits);

}  // namespace map::writer
