// Scanners of the control characters that hide or mark parts of a map
// object's composed text.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/text/TextTypes.h"

namespace graphics {
struct TextControlCodes {
    static void findHiddenParts(const char16_t* text, std::int32_t count, os::Vector<HiddenSpan>& spans,
                                std::int32_t base);
};
struct MarkedPart {
    std::int32_t kind = 0;
    std::int32_t start = -1;
    std::int32_t length = -1;
};
void findMarkedPart(const char16_t* text, std::int32_t count, MarkedPart& out);
}  // namespace graphics
