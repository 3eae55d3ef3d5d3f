/*
 * Sorts characters by code alone, so codes 30 and 31 are neither kind.
 */
#include "graphics/text/Font.h"

namespace graphics {

Font::~Font() = default;

bool isSpaceChar(char16_t code) { return code == 0x20 || code == 0xA0; }

bool isZeroMetricChar(char16_t code) { return code <= 29 || code == 0xAD; }

}  // namespace graphics
