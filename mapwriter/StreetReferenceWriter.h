// The street data of the routing maps with traffic locations: the street
// record header ("YRAI", reached through word 4 of the additional-index
// directory) and the streets' road references that street objects point at.
//
// A street's entry: the name field count (countWidth bits), the name fields
// (nameFieldWidth bits each), then its items, each a presence bit, a name
// text id (nameTextWidth bits), a node id (nodeIdBits), a "more nodes" bit
// and an "inline" bit; with both set the entry goes on at the next byte
// with node ids each followed by a continuation bit; with "more" alone a
// distance of backWidth bits leads back from the entry's first byte to a
// shared list of the same form.  A clear presence bit ends the entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct StreetRecordHeader {
    // Road references exist from level 3 on; a third field from level 5.
    std::uint8_t level = 5;
    std::uint8_t countWidth = 0;
    std::uint8_t thirdField = 0;
    std::uint8_t offsetWidth = 0;
    std::array<std::uint32_t, 5> offsets{};
    std::array<std::uint8_t, 10> widths{};
};

std::vector<std::uint8_t> writeStreetRecordHeader(const StreetRecordHeader& header);

enum class StreetNodeList { None, Inline, Shared };

struct StreetReferenceItem {
    std::uint32_t nameText = 0;
    std::uint32_t node = 0;
    StreetNodeList list = StreetNodeList::None;
    // Inline: the further nodes.
    std::vector<std::uint32_t> nodes;
    // Shared: the index of the list in StreetReferenceData::sharedLists.
    std::size_t sharedList = 0;
    // Stored in place of the distance back to the shared list when set.
    std::optional<std::uint32_t> storedBack;
};

struct StreetReferenceEntry {
    std::vector<std::uint32_t> nameFields;
    std::vector<StreetReferenceItem> items;
};

struct StreetReferenceData {
    std::uint8_t countWidth = 3;
    std::uint8_t nameFieldWidth = 4;
    std::uint8_t nameTextWidth = 5;
    std::uint8_t backWidth = 12;
    std::uint32_t nodeIdBits = 0;
    // Written first, each from a byte of its own, so entries reach back.
    std::vector<std::vector<std::uint32_t>> sharedLists;
    std::vector<StreetReferenceEntry> entries;
};

struct WrittenStreetReferences {
    std::vector<std::uint8_t> bytes;
    // Byte offsets in bytes of each entry and each shared list.
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> sharedLists;
};

// The header whose widths read data's entries.
StreetRecordHeader streetRecordHeaderFor(const StreetReferenceData& data, std::uint8_t level = 5);

// Values wider than their fields throw std::invalid_argument.
WrittenStreetReferences writeStreetReferences(const StreetReferenceData& data);

}  // namespace map::writer
