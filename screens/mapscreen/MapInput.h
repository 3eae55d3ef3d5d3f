// What the maps of the program share of their pointer and key input: how far
// a press may move before it pans the map, and the keys that zoom it.  The
// main map window and the interactive map control of the dialogs both go by
// these, so a map answers a finger and a key the same way wherever it shows.
#pragma once

#include <cstdint>

namespace screens {

// The window layer's virtual keys of a zoom step: the keypad's and the main
// keyboard's plus and minus ("=" shares its key with "+").
inline constexpr std::uint8_t kKeyPlus = 107;
inline constexpr std::uint8_t kKeyMinus = 109;
inline constexpr std::uint8_t kKeyEquals = 187;
inline constexpr std::uint8_t kKeyDash = 189;

// A press that stays within this many pixels of where it went down, on both
// axes, is still a tap; beyond it the map pans.  Four pixels of the skin's
// base resolution.
std::int32_t panSlopPixels();

}  // namespace screens
