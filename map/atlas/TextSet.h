// Texts collected once each, with a byte beside every text: atlas creation
// gathers the parts of the atlas names with it.  The items stay in the order
// of addition (walking returns them so); a balanced tree over them, ordered
// by os::String::less, finds a text again.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"

namespace map {

class TextSet {
public:
    struct Item {
        os::String text;
        std::uint8_t value;
        std::int32_t left;
        std::int32_t right;
        // -1: the left subtree is higher, +1: the right one.
        std::int8_t balance;
    };

    // Room for at least 10 items.
    explicit TextSet(std::uint32_t capacity = 10);

    // A text already present (case counts) only takes the new value.
    void add(const os::String& text, std::uint8_t value);
    // The item of an equal text, or null.
    const Item* find(const os::String& text) const;
    void reset();

    // Walking: the first item after a reset or an addition, then the next
    // one in the order of addition; null after the last.
    const Item* next();

    std::uint32_t count() const { return count_; }
    std::int32_t root() const { return root_; }
    const Item& item(std::uint32_t index) const { return items_[index]; }

private:
    std::int32_t& child(std::int32_t item, int side) {
        return side < 0 ? items_[item].left : items_[item].right;
    }

    std::int32_t root_ = 0;
    std::vector<Item> items_;
    std::uint32_t count_ = 0;
    std::int32_t cursor_ = -1;
};

// A text with two flag bytes, copied as a unit.
struct FlaggedText {
    os::String text;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// The first index whose text equals the given one (case counts).
bool findText(const std::vector<os::String>& texts, const os::String& text, std::uint32_t& index);

}  // namespace map
