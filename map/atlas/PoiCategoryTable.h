// The built-in table of point-of-interest categories: a fixed tree of 539
// entries (groups and the categories inside them), each with its depth and
// a 16-bit key.  Neighbouring entries with equal keys form one category
// that holds several object types.  The search code adds the names and
// object types of the entries; the map drawing and the search both read the
// keys from here.
#pragma once

#include <array>
#include <cstdint>

namespace map {

class PoiCategoryTable {
public:
    static constexpr std::uint32_t kEntryCount = 539;
    // Entries whose key is handed out in table order, 0 and up; the others
    // (everything, the groups and the geographic categories) carry fixed keys.
    static constexpr std::uint32_t kAssignedKeyCount = 470;
    // The key of entry 0, which stands for every type.
    static constexpr std::uint16_t kAllTypesKey = 65535;

    struct Entry {
        // Depth in the tree: 0 for the top groups, 1 and 2 below them.
        std::uint16_t level;
        std::uint16_t key;
    };

    // index below kEntryCount.
    static const Entry& entry(std::uint32_t index) { return entries()[index]; }
    static const std::array<Entry, kEntryCount>& entries();
};

}  // namespace map
