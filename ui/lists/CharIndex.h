// The letters a search list can still continue with: the keyboard enables
// only these, so a letter that no item follows with cannot be typed.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

struct CharIndex {
    // The characters that follow the typed text in at least one remaining item.
    std::vector<char16_t> nextLetters;
    // A second set the item source may fill.
    std::vector<char16_t> otherLetters;
    std::uint8_t cleared = 0;

    void clear() {
        nextLetters.clear();
        otherLetters.clear();
        cleared = 1;
    }
    // Sorts both sets and drops repeated characters.
    void sortUnique();
};

}  // namespace ui
