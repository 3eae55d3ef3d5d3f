// The slot of a map section kind among a map's four per-kind flags, which
// the map classes and the map painter test to learn whether a map has
// sections of that kind at all.
#pragma once

#include <cstdint>

namespace map {

inline constexpr std::int32_t kSectionKindSlots = 4;
// The slot past the flags, for kinds that have none.
inline constexpr std::int32_t kNoSectionKindSlot = 4;

// Kinds 3, 4, 5 and 6 take slots 3, 2, 1 and 0.
constexpr std::int32_t sectionKindSlot(std::int32_t kind) {
    return kind >= 3 && kind <= 6 ? 6 - kind : kNoSectionKindSlot;
}

}  // namespace map
