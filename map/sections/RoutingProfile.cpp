/*
 * Fills routing profiles from built-in numbers or from bit-packed records, and decodes road class
 * descriptors into words from which an access mask is derived. Profile reading overwrites only
 * part of an object, so the defaults have to be in place before a record is read over them. Sizes
 * are checked before data is taken, and damage ends in a map format error. The mask functions work
 * on values already in memory and touch no stream.
 */
#include "map/sections/RoutingProfile.h"

#include <algorithm>
#include <bit>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// The bit reader reads on past the end of its data, so every field is
// checked against what is left before it is taken.
std::uint32_t takeBits(os::BitReader& bits, std::uint32_t n) {
    if (bitsLeft(bits) < n) throwMapFormat();
    return bits.read(n);
}

std::int32_t takeWord(os::BitReader& bits) { return static_cast<std::int32_t>(takeBits(bits, 32)); }

// The list must not be longer than the table, as the copy has no bound of its own; a shorter one
// would leave the tail unchanged.
template <std::size_t N>
void fill(std::array<std::int32_t, N>& table, std::initializer_list<std::int32_t> values) {
    std::copy(values.begin(), values.end(), table.begin());
}

constexpr std::uint32_t kMaxDescriptorLevel = 2;

// Level 0 is one 32-bit word; level 1 adds 32 + 8 bits, level 2 another 16. Any higher level also
// gives 11, so the level is checked before this is called.
std::uint32_t descriptorBytes(std::uint32_t level) { return level == 0 ? 4 : level == 1 ? 9 : 11; }

}  // namespace

void RoutingProfile::setDefaults(std::int32_t kind) {
    kindWord = kind;
    parameterA = 0;
    parameterB = 10;
    parameterC = 9676800;
    parameterD = 100;
    parameterE = 100;
    // Not in ascending order: entries 0 to 7 run from 5 to 140, then 8 to 31 start again at 10.
    fill(speeds, {5,  20, 40, 60, 80, 90,  110, 140, 10,  15,  25,  30,  35,  45,  50,  55,
                  65, 70, 75, 85, 95, 100, 105, 115, 120, 125, 130, 135, 145, 150, 155, 160});
    fill(turnCosts, {0, 80, 480, 960, -1, 128, 720});
    fill(tableF, {32, 224, 192, 16, 128, 112, 96, 16});
    fill(tableG, {1, 10, 10, 1, 10, 10, 10, 2});
    fill(tableH, {5, 7, 8, 10, 12, 1, 1, 1});
    fill(tableI, {5, 7, 8, 10, 12, 1, 1, 1});
    recordVersion = 1;
}

void RoutingProfile::initForKind(std::int32_t kind) {
    setDefaults(31);
    if (kind == 2) {
        parameterA = 2;
        fill(turnCosts, {0, 160, 240, 960, -1, 160, 240});
        fill(tableH, {10, 10, 10, 10, 10, 1, 1, 1});
        fill(tableI, {10, 10, 10, 10, 8, 1, 1, 1});
    } else if (kind == 3) {
        fill(turnCosts, {0, 160, 240, 960, -1, 160, 240});
        fill(tableH, {8, 11, 12, 10, 8, 1, 1, 1});
        fill(tableI, {5, 8, 10, 8, 6, 1, 1, 1});
    }
    // Has to follow setDefaults, which sets version 1. From version 3 on, tableIndex takes the
    // vehicle kind into account.
    recordVersion = 4;
}

void RoutingProfile::read(os::BitReader& bits) {
    kindWord = takeWord(bits);
    if (static_cast<std::uint32_t>(kindWord) == kTag) {
        recordVersion = takeWord(bits);
        readCountedWords(bits, tableI);
        readCountedWords(bits, tableH);
        // In the tagged form the first word was only the tag; the real kind word comes here and is
        // needed for parameterE below.
        kindWord = takeWord(bits);
    } else {
        recordVersion = 1;
    }
    parameterB = takeWord(bits);
    parameterC = takeWord(bits);
    parameterD = takeWord(bits);
    // Before version 4 the record has no such word, and the field becomes 0 instead of keeping its
    // earlier value.
    parameterA = recordVersion >= 4 ? takeWord(bits) : 0;
    // Not stored in the record but derived: with parameterD 100, kind 3 gives 100 and kind 27
    // gives 1.
    parameterE = kindWord >= 27 ? 1 : parameterD;
    readCountedWords(bits, speeds);
    readCountedWords(bits, turnCosts);
    readCountedWords(bits, tableF);
    readCountedWords(bits, tableG);
}

std::uint8_t RoutingProfile::tableIndex(std::int32_t routeTypeIndex, std::int32_t vehicleKind) const {
    // Route type 2 with vehicle kind 3 gives 2 at version 2, but 2 + 4 * 3 = 14 at version 4. Only
    // the low 8 bits are returned.
    const std::uint32_t index = recordVersion < 3 ? static_cast<std::uint32_t>(routeTypeIndex)
                                                  : static_cast<std::uint32_t>(routeTypeIndex) +
                                                        4 * static_cast<std::uint32_t>(vehicleKind);
    return static_cast<std::uint8_t>(index);
}

std::uint32_t readCountedWords(os::BitReader& bits, std::span<std::int32_t> destination) {
    const std::uint32_t count = takeBits(bits, 8);
    if (bitsLeft(bits) < std::uint64_t{count} * 32) throwMapFormat();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t value = static_cast<std::int32_t>(bits.read(32));
        // Surplus values are still read, so the next field starts at the right bit: 9 values for
        // the 7 turn costs drop the last two.
        if (i < destination.size()) destination[i] = value;
    }
    return count;
}

void readProfileBlock(os::BitReader& bits, RoutingProfiles& profiles) {
    const std::uint32_t count = takeBits(bits, 32);
    // The graph has room for 32 profiles; a block claiming more is damage,
    // and is refused before it overwrites anything.
    if (count > profiles.size()) throwMapFormat();
    // If a record throws, the profiles before it are already replaced and it may be partly so.
    for (std::uint32_t i = 0; i < count; ++i) profiles[i].read(bits);
}

void RoadClassDescriptor::read(os::InputStream& stream, std::uint32_t level) {
    if (level > kMaxDescriptorLevel) throwMapFormat();
    const std::int64_t start = stream.tell();
    const std::uint32_t length = descriptorBytes(level);
    if (start < 0 || static_cast<std::uint64_t>(start) + length > stream.size()) throwMapFormat();

    os::BitReader bits(stream, 0);
    // Clears what the level does not store, so after level 0 words 1 to 3 are zero.
    words = {};
    // The fields of word 0 (3, 3, ten single bits, 7, 2, three single bits,
    // 2, two single bits) fill it from bit 0 up in the order they are
    // stored, and so do the two fields of word 1: each word is one read.
    words[0] = bits.read(32);
    if (level > 0) {
        words[1] = bits.read(32);
        words[2] = bits.read(8);
        // The low byte comes first: 0x04 followed by 0x1234 gives 0x123404.
        if (level == 2) words[2] |= bits.read(16) << 8;
    }
    stream.seek(start + length, os::kSeekBegin);
}

std::uint32_t RoadClassDescriptor::accessMask() const {
    const std::uint32_t w = words[0];
    // Access bit i is set where the restriction flag stored in bit
    // kRestrictionBits[i] is clear: a restriction takes the access away.
    static constexpr int kRestrictionBits[8] = {13, 14, 10, 12, 11, 8, 9, 15};
    std::uint32_t mask = 0;
    for (int i = 0; i < 8; ++i) {
        if (((w >> kRestrictionBits[i]) & 1) == 0) mask |= 1u << i;
    }
    mask |= ((w >> 30) & 1) << 8;
    mask |= ((w >> 31) & 1) << 9;

    const std::uint32_t c = category();
    // Four yes/no terms make k a number from 0 to 15, so exactly one of bits 10 to 25 is set.
    // Category 10 with flag 7 set gives 0 + 2 + 0 + 8 = 10, hence bit 20.
    const std::uint32_t k = (flag(7) ? 0u : 1u) | (c != 1 ? 2u : 0u) | (c != 10 && c != 66 ? 4u : 0u) |
                            (c != 26 && c != 27 ? 8u : 0u);
    mask |= 1u << (10 + k);

    mask |= ((w >> 25) & 1) << 28;
    mask |= ((w >> 26) & 1) << 29;
    return mask;
}

void buildIndexTable(std::uint32_t mask, std::array<std::uint8_t, 33>& table) {
    std::fill(table.begin(), table.begin() + 32, std::uint8_t{255});
    std::uint32_t clear = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (((mask >> bit) & 1) == 0) table[clear++] = static_cast<std::uint8_t>(bit);
    }
    // Mask 0xFFFFFFF0 has 4 clear bits, so the table starts 0, 1, 2, 3 and the width is
    // bit_width(3) = 2. Zero is handled apart because clear - 1 would wrap and give 32.
    table[32] = clear == 0 ? 0 : static_cast<std::uint8_t>(std::bit_width(clear - 1));
}

}  // namespace map
