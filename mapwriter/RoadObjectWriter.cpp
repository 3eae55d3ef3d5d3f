/*
 * Packs the points or node ids of objects into one bit stream with no padding between objects. The
 * stream holds no object count, so bitOffsets tells how many objects there are and where each
 * begins.
 */
#include "mapwriter/RoadObjectWriter.h"

#include "mapwriter/BitSink.h"

namespace map::writer {

WrittenObjects writeObjectPolylines(std::uint32_t countWidth, std::uint32_t coordinateBits,
                                    const std::vector<std::vector<std::array<std::uint32_t, 2>>>& objects,
                                    std::uint32_t leadingBits) {
    WrittenObjects out;
    BitSink bits;
    bits.put(0, static_cast<int>(leadingBits));
    for (const auto& points : objects) {
        // Taken before the count is written and includes the leading bits. With 3 leading bits, a
        // 4-bit count and 10-bit coordinates, a first object of two points starts at 3 and the
        // next at 3 + 4 + 40 = 47.
        out.bitOffsets.push_back(static_cast<std::uint32_t>(bits.bitCount()));
        bits.put(points.size(), static_cast<int>(countWidth));
        for (const auto& [x, y] : points) {
            bits.put(x, static_cast<int>(coordinateBits));
            bits.put(y, static_cast<int>(coordinateBits));
        }
    }
    out.bytes = bits.bytes();
    return out;
}

WrittenObjects writeObjectNodeChains(std::uint32_t nodeIdBits,
                                     const std::vector<std::vector<std::uint32_t>>& chains,
                                     std::uint32_t leadingBits) {
    WrittenObjects out;
    BitSink bits;
    bits.put(0, static_cast<int>(leadingBits));
    for (const auto& chain : chains) {
        out.bitOffsets.push_back(static_cast<std::uint32_t>(bits.bitCount()));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            bits.put(chain[i], static_cast<int>(nodeIdBits));
            // The chain 7, 9 is stored as 7, a set bit, 9, a clear bit.
            bits.putBit(i + 1 < chain.size());
        }
    }
    out.bytes = bits.bytes();
    return out;
}

}  // namespace map::writer
