// Routing profiles and road class descriptors come straight from map files:
// any bytes must give profiles and descriptors or the map format error,
// never a crash or a hang; a descriptor read must leave the stream on the
// next one, and an access mask must set exactly one option bit.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/sections/RoutingProfile.h"

namespace {

constexpr std::size_t kHeader = 8;

std::uint32_t descriptorBytes(std::uint32_t level) { return level == 0 ? 4 : level == 1 ? 9 : 11; }

void checkIndexTable(std::uint32_t mask) {
    std::array<std::uint8_t, 33> table;
    map::buildIndexTable(mask, table);
    const int clear = std::popcount(~mask);
    for (int i = 0; i < 32; ++i) {
        if (i < clear) {
            if (((mask >> table[i]) & 1) != 0) std::abort();
            if (i > 0 && table[i] <= table[i - 1]) std::abort();
        } else if (table[i] != 255) {
            std::abort();
        }
    }
    if (table[32] != (clear == 0 ? 0 : std::bit_width(unsigned(clear - 1)))) std::abort();
}

}  // namespace

// Input: 32-bit offset of the descriptor table, descriptor level, descriptor
// count, flags (bit 0: a profile block rather than one profile), the bit at
// which the profiles start (low 3 bits); then from byte 8 the profiles.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader || size > 0xFFFFFFFFu) return 0;
    const std::uint32_t tableOffset = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                      std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    const std::uint32_t level = data[4];
    const std::uint32_t count = data[5];
    const bool block = (data[6] & 1) != 0;
    const std::uint32_t bitOffset = data[7] & 7;

    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    map::RoutingProfiles profiles;
    for (map::RoutingProfile& p : profiles) p.initForKind(31);
    try {
        os::BitReader bits = os::BitReader::BitReaderAt(stream, kHeader, bitOffset);
        if (block)
            map::readProfileBlock(bits, profiles);
        else
            profiles[0].read(bits);
    } catch (const map::MapFormatException&) {
    }
    const std::uint8_t index = profiles[0].tableIndex(static_cast<std::int8_t>(data[4]), data[5]);
    if (profiles[0].recordVersion < 3 && index != std::uint8_t(static_cast<std::int8_t>(data[4])))
        std::abort();

    stream.seek(tableOffset < size ? tableOffset : size, os::kSeekBegin);
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int64_t before = stream.tell();
            map::RoadClassDescriptor d;
            d.read(stream, level);
            if (stream.tell() != before + descriptorBytes(level)) std::abort();
            const std::uint32_t mask = d.accessMask();
            if (std::popcount(mask & 0x03FFFC00u) != 1 || (mask & 0x0C000000u) != 0) std::abort();
            checkIndexTable(mask);
        }
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
