// Name indexes put together field by field, in the fixed header form: the
// tests need damaged and unusual tries that the map file writer refuses to
// make, and each should read as the trie it is rather than as bit packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/PrefixCodeWriter.h"

namespace map::testing {

struct HandMadeChild {
    std::uint32_t character;  // alphabet index
    // The number of the child's node in HandMadeIndex::nodes, or with raw
    // set the bit offset written as it is (to point anywhere at all).
    std::uint32_t target;
    bool raw = false;
};

inline HandMadeChild childAtOffset(std::uint32_t character, std::uint32_t offset) {
    return {character, offset, true};
}

struct HandMadeNode {
    std::uint32_t firstEntry = 0;
    std::vector<HandMadeChild> children{};
    std::vector<std::uint32_t> label{};  // alphabet indices after the first character
};

struct HandMadeIndex {
    std::vector<char16_t> alphabet{};
    std::vector<writer::CodeLength> characterCodes = {{0, 0}};
    std::vector<writer::CodeLength> labelLengthCodes = {{0, 0}};
    std::vector<writer::CodeLength> childCountCodes{};
    // Node records in this order from the node base; node 0 is the root.
    std::vector<HandMadeNode> nodes{};
    std::vector<std::uint32_t> entries{};  // object numbers
    std::uint8_t entryWidth = 8;
    std::uint8_t childOffsetWidth = 8;
    // The header's entry count when it should not be entries.size(); the
    // first entries of the nodes are as wide as this count needs.
    std::optional<std::uint32_t> entryCount{};
    std::size_t paddingAfterEntries = 0;  // zero bytes

    // Throws std::out_of_range for a value that its code table lacks.
    std::vector<std::uint8_t> bytes() const;
};

}  // namespace map::testing
