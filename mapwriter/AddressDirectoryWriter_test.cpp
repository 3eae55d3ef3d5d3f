#include "mapwriter/AddressDirectoryWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace map::writer {
namespace {

std::uint32_t word(const std::array<std::uint8_t, 64>& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | b[static_cast<std::size_t>(at + i)];
    return v;
}

TEST(AddressDirectoryWriter, RecordsPackParentsAndNamesLowBitFirst) {
    AddressDirectoryLayout l;
    l.nameWidth = 3;
    l.countries = std::vector<AddressEntry>{{1, 0, 0}};
    l.regions = std::vector<AddressEntry>{{2, 0, 0}, {std::nullopt, 0, 0}};
    // Parishes virtual: cities count two parents, one bit.
    l.cities = std::vector<AddressEntry>{{3, 1, 0x15}};
    const AddressDirectoryBlock block = writeAddressDirectory(l, 1000);
    // Country: 12 unused bits, then present bit and index 1 -> bits 12..14.
    // Region: 1 country, no parent bits; name 2 -> 0b101, then absent -> 000.
    // City: size class 0x15, parent 1, name 3 -> 0b111.
    const std::vector<std::uint8_t> expected = {0x00, 0x30, 0x05, 0xF5, 0x01};
    EXPECT_EQ(block.tables, expected);
    EXPECT_EQ(word(block.descriptor, 0), 1000u);
    EXPECT_EQ(word(block.descriptor, 4), 1u);
    EXPECT_EQ(word(block.descriptor, 8), 1002u);
    EXPECT_EQ(word(block.descriptor, 12), 2u);
    EXPECT_EQ(word(block.descriptor, 16), 1003u);
    EXPECT_EQ(word(block.descriptor, 20), 1u);
    for (int at : {24, 28, 32, 36, 40, 44, 48, 52, 56, 60}) EXPECT_EQ(word(block.descriptor, at), 0u) << at;
}

TEST(AddressDirectoryWriter, RefusesValuesWiderThanTheirFields) {
    AddressDirectoryLayout l;
    l.nameWidth = 3;
    l.countries = std::vector<AddressEntry>{{0, 0, 0}, {1, 0, 0}};
    l.regions = std::vector<AddressEntry>{{0, 2, 0}};
    EXPECT_THROW(writeAddressDirectory(l, 0), std::invalid_argument);
    l.regions = std::vector<AddressEntry>{{4, 1, 0}};
    EXPECT_THROW(writeAddressDirectory(l, 0), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer
