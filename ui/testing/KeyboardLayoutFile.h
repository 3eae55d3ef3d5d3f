// Keyboard layout files made in a test: one-row layouts of keys one unit
// wide, in the format the layout set reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class KeyboardLayoutSet;

namespace testing {

struct LayoutKey {
    std::uint8_t type;
    std::u16string chars;
    std::u16string shifted;
};

struct LayoutSpec {
    std::uint8_t kind;  // KeyboardLayout::kAlphabetic and the rest
    std::uint16_t language;
    std::vector<LayoutKey> keys;
};

std::string keyboardLayoutFile(const std::vector<LayoutSpec>& layouts);
// Reads the file into the set, every language of the layouts allowed.
void loadLayouts(KeyboardLayoutSet& set, const std::vector<LayoutSpec>& layouts);

}  // namespace testing
}  // namespace ui
