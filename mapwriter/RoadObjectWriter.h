// The points of objects in the bit stream of a routing map, where a found
// object's id (its bit offset) leads.  The first routing layout stores a
// point count and the points; the second, with traffic locations, a chain
// of road graph nodes, each id followed by a bit that says whether another
// follows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace map::writer {

struct WrittenObjects {
    std::vector<std::uint8_t> bytes;
    // Bit offsets of the objects in bytes, in the order given.
    std::vector<std::uint32_t> bitOffsets;
};

// Each object: a count of countWidth bits, then x and y of each point in
// coordinateBits bits (grid units from the map's corner).  leadingBits zero
// bits come first, so that objects start inside a byte.
WrittenObjects writeObjectPolylines(std::uint32_t countWidth, std::uint32_t coordinateBits,
                                    const std::vector<std::vector<std::array<std::uint32_t, 2>>>& objects,
                                    std::uint32_t leadingBits = 0);

// Each object: node ids of nodeIdBits bits, each followed by its
// continuation bit (set on all but the last).
WrittenObjects writeObjectNodeChains(std::uint32_t nodeIdBits,
                                     const std::vector<std::vector<std::uint32_t>>& chains,
                                     std::uint32_t leadingBits = 0);

}  // namespace map::writer
