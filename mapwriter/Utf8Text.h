// UTF-8 as the map formats store it: surrogate pairs joined into four-byte
// forms, an unpaired surrogate written as three bytes of its own (the readers
// must meet such names too).
#pragma once

#include <string>

namespace map::writer {

std::string utf8Of(const std::u16string& text);

}  // namespace map::writer
