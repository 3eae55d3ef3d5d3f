#include "mapwriter/AddressDirectoryWriter.h"

#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

std::uint32_t countOf(const std::optional<std::vector<AddressEntry>>& level) {
    return level ? static_cast<std::uint32_t>(level->size()) : 0;
}

// Bits of a parent field for a parent level of count records.
int parentBits(std::uint32_t count) { return count == 0 ? 0 : bitWidth(count - 1); }

void putWord(std::array<std::uint8_t, 64>& block, int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

AddressDirectoryBlock writeAddressDirectory(const AddressDirectoryLayout& layout, std::uint32_t base) {
    if (layout.nameWidth < 1 || layout.nameWidth > 33)
        throw std::invalid_argument("name width must be 1 to 33");
    // A virtual level counts as many records as the level above it.
    const std::uint32_t countries = countOf(layout.countries);
    const std::uint32_t regions = countOf(layout.regions);
    const std::uint32_t parishes = layout.parishes ? countOf(layout.parishes) : regions;
    const std::uint32_t cities = countOf(layout.cities);
    const std::uint32_t districts = layout.districts ? countOf(layout.districts) : cities;

    AddressDirectoryBlock block;
    auto table = [&](const std::optional<std::vector<AddressEntry>>& level, int leadingUnused, bool sizeClass,
                     int parentWidth, int positionAt) {
        if (!level) return;
        BitSink out;
        for (const AddressEntry& e : *level) {
            if (leadingUnused) out.put(0, leadingUnused);
            if (sizeClass) out.put(e.sizeClass & 0x1F, 5);
            if (parentWidth) {
                if (bitWidth(e.parent) > parentWidth)
                    throw std::invalid_argument("parent wider than its field");
                out.put(e.parent, parentWidth);
            }
            // Every record has the same width: an absent reference is padded.
            if (e.name) {
                if (bitWidth(*e.name) > layout.nameWidth - 1)
                    throw std::invalid_argument("name wider than W - 1");
                out.put(1, 1);
                if (layout.nameWidth > 1) out.put(*e.name, layout.nameWidth - 1);
            } else {
                out.put(0, layout.nameWidth);
            }
        }
        out.alignToByte();
        putWord(block.descriptor, positionAt, base + static_cast<std::uint32_t>(block.tables.size()));
        putWord(block.descriptor, positionAt + 4, static_cast<std::uint32_t>(level->size()));
        const std::vector<std::uint8_t> bytes = out.bytes();
        block.tables.insert(block.tables.end(), bytes.begin(), bytes.end());
    };
    table(layout.countries, 12, false, 0, 0);
    table(layout.regions, 0, false, parentBits(countries), 8);
    table(layout.cities, 0, true, parentBits(parishes), 16);
    table(layout.subAreas, 0, false, 0, 24);
    table(layout.streets, 0, false, parentBits(districts), 32);
    table(layout.extraNames, 0, false, 0, 40);
    table(layout.parishes, 0, false, parentBits(regions), 48);
    table(layout.districts, 0, true, parentBits(cities), 56);
    return block;
}

}  // namespace map::writer
