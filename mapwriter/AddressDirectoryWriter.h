// The address directory: one bit-packed table per level and the 64-byte
// block of their positions and counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct AddressEntry {
    // Name reference index; none writes the absent reference (one clear bit).
    std::optional<std::uint32_t> name;
    // Record index of the parent in the level above (ignored where the level
    // has none).
    std::uint32_t parent = 0;
    // Cities and districts only.
    std::uint8_t sizeClass = 0;
};

// A level without a table (none) is virtual for parishes and districts and
// absent for the others.
struct AddressDirectoryLayout {
    // Bits of a name reference including its presence bit.
    int nameWidth = 1;
    std::optional<std::vector<AddressEntry>> countries;
    std::optional<std::vector<AddressEntry>> regions;
    std::optional<std::vector<AddressEntry>> parishes;
    std::optional<std::vector<AddressEntry>> cities;
    std::optional<std::vector<AddressEntry>> districts;
    std::optional<std::vector<AddressEntry>> streets;
    std::optional<std::vector<AddressEntry>> subAreas;
    std::optional<std::vector<AddressEntry>> extraNames;
};

struct AddressDirectoryBlock {
    // The tables, to lie at byte position base of the file, each starting on
    // a byte.
    std::vector<std::uint8_t> tables;
    // Positions already absolute.
    std::array<std::uint8_t, 64> descriptor{};
};

AddressDirectoryBlock writeAddressDirectory(const AddressDirectoryLayout& layout, std::uint32_t base);

}  // namespace map::writer
