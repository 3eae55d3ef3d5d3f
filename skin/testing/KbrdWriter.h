// Writes keyboard layout files ("kbrd_layouts_alpha.dat" and its kin in a
// skin package): layouts of keys, sheets of rows of cells, and the keyboard
// height table.  All numbers little-endian, texts as UTF-16 code units.
//
// No GoogleTest here: the tool compiles this file without the test libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin::testing {

struct KbrdKey {
    // 0 a character key, 1 a key drawn as an image; other values are read as no key.
    std::uint8_t keyClass = 0;
    std::uint8_t type = 1;
    std::u16string chars;
    std::u16string shiftedChars;
    std::u16string label;
};

struct KbrdCell {
    std::int32_t key = -1;  // index into the layout's keys; -1 an empty cell
    float width = 1.0f;     // factors other than 1.0 are written, 1.0 is left implied
    float height = 1.0f;
};

struct KbrdHeight {
    // Screen width x 100 / screen height; 0 for an entry of one exact screen size.
    std::uint32_t aspect = 0;
    std::uint32_t screenWidth = 0;  // written only for aspect 0 (version 3 on)
    std::uint32_t screenHeight = 0;
    std::uint32_t percent = 0;  // keyboard height in percent of the screen height
};

struct KbrdLayout {
    std::uint8_t kind = 0;       // 0 alphabetic, 2 and 3 special, 4 other
    std::uint16_t language = 0;  // Windows language id; 0xFFFF the symbols layout
    std::u16string name;
    std::vector<KbrdKey> keys;
    std::vector<std::vector<std::vector<KbrdCell>>> sheets;  // sheet, row, cell
    std::vector<KbrdHeight> heights;
};

// One file of the layouts.  Version 1 is written without the signature and
// without height tables; version 2 writes aspect and percent per height
// entry; 3 and later add the exact screen size to aspect-0 entries.  Throws
// std::invalid_argument for a text over 255 units and std::length_error for
// a count over 65,535.
std::string writeKbrdFile(const std::vector<KbrdLayout>& layouts, std::int32_t version = 3);

}  // namespace skin::testing
