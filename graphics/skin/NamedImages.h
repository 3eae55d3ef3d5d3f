// The program's named skin images: one global descriptor per file that the
// skin package must (or may) hold, numbered in the order of NamedImages.inc,
// and the blocks of numbers behind them for the picture families that the
// skin collects from the package by file-name pattern.
//
// Every descriptor, the list and the block table live in one unit, so a
// program that names any of them gets all of them: a registration the linker
// dropped would make the skin check, the image index and the numbers differ
// between programs.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics::img {

#define ORVALIS_NAMED_IMAGE(ident, name, required, frames, parent) extern const ImageSpec ident;
#include "graphics/skin/NamedImages.inc"
#undef ORVALIS_NAMED_IMAGE

}  // namespace graphics::img

namespace graphics {

// The numbered families, in the order their blocks follow the named images.
enum class SkinImageBlock : std::int32_t {
    PmWarn,       // "pm_warn_%d.png", 64 numbers
    PoiGroup,     // "poi_group-%d", 4096
    Poi,          // "poi%d", 4096
    PoiBg,        // "poi_bg-%d", 4096
    PoiBalloon,   // "poi_balloon-%d", 2048
    Wp,           // "wp%d", 223
    PmEvent,      // "pmevent_%d", 256
    Flag,         // "flag_%ls.vgpb", 1024
    Lanes,        // "mb_lanes_", 3072
    Texture,      // "tex%d", 1024
    MapElements,  // "map_elements%d", open-ended
    Count
};

// The first number of a block: the count of named images, then each block after the one
// before it.  Laid out on the first call, which must come after start-up (every registration
// done); -1 for a value outside the blocks.
std::int32_t skinImageBlockFirst(SkinImageBlock block);
// How many numbers a block holds; the open-ended last block holds the rest of the int32
// numbers.  0 for a value outside the blocks.
std::int32_t skinImageBlockSize(SkinImageBlock block);

// Splash pictures are the named images whose names contain this text; they are loaded
// before the rest of the skin.
extern const os::String kSplashText;

}  // namespace graphics
