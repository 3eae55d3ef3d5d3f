/*
 * Writes the header in two parts: whole-byte numbers, then bit fields collected in a BitSink of
 * their own and appended, so the fields start on a byte boundary.
 */
#include "mapwriter/PackedTableHeaderWriter.h"

#include "mapwriter/BitSink.h"

namespace map::writer {

void putVarUInt(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The loop runs at least once, so 0 still takes one byte.
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out.push_back(byte);
    } while (value != 0);
}

WrittenPackedTableHeader writePackedTableHeader(const PackedTableHeaderFields& f) {
    WrittenPackedTableHeader w;
    if (f.tagged) {
        w.bytes.insert(w.bytes.end(), f.tag.begin(), f.tag.end());
        putVarUInt(w.bytes, f.tagNumber);
    }
    putVarUInt(w.bytes, f.recordCount);
    // Taken before the fields are appended, so it counts the tag as well.
    w.numberBytes = static_cast<std::uint32_t>(w.bytes.size());

    BitSink bits;
    bits.put(f.flags, 5);
    if (f.flags & 3) {
        bits.put(f.valueA, 32);
        bits.put(f.valueB, 32);
        bits.put(f.widthC, 5);
        bits.put(f.widthD, 5);
    }
    bits.put(f.widthE, 5);
    bits.put(f.widthF, 5);
    bits.put(f.widthG, 5);
    bits.put(f.widthH, 5);
    bits.put(f.valueI, 32);
    bits.put(f.widthJ, 5);
    if (f.flags & 4) {
        bits.put(f.widthK, 5);
        bits.put(f.widthL, 5);
    }
    // Counts the bits used, without the unused rest of the last byte: 62 bits fill 8 bytes.
    w.fieldBits = static_cast<std::uint32_t>(bits.bitCount());
    w.bytes.insert(w.bytes.end(), bits.bytes().begin(), bits.bytes().end());
    return w;
}

}  // namespace map::writer
