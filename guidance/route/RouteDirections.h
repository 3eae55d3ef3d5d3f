// The directions of the roads that meet at a junction, packed in one word:
// four one-byte slots, slot 0 in the low byte, each holding a direction in
// degrees halved (0 to 179), 255 for an empty slot.  The junction analysis
// of routes and the map drawing of junction arms collect them.
#pragma once

#include <cstdint>

namespace guidance {

class RouteDirections {
public:
    // A set with every slot empty.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint8_t kEmptySlot = 0xFF;

    // Stores the direction, truncated to whole degrees and brought into 0 to
    // 359, halved, in the first empty slot.  A direction straight back (180
    // degrees) and one already held are not stored; with every slot taken,
    // or for an angle that is not a number, nothing is.
    static void add(std::uint32_t& directions, float degrees);

    // The byte of slot i (0 to 3).
    static std::uint8_t slot(std::uint32_t directions, std::uint32_t i) {
        return static_cast<std::uint8_t>(directions >> (8 * i));
    }
};

}  // namespace guidance
