// Inputs for text tests: texts that have broken measuring and drawing code
// elsewhere, the interface language for right-to-left cases, and the DejaVu
// font files that the glyph tests render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace os {
class InputStream;
}

namespace graphics {

class FontCache;

namespace testing {

struct HostileText {
    const char* name;
    std::u16string text;
};

// Empty, embedded zero, lone and reversed surrogates, every control
// character, 100,000-unit lines of letters, words, controls, line feeds,
// CR LF pairs, soft hyphens, marker characters and Arabic letters, and every
// code unit from 1 to 0xFFFF once.
const std::vector<HostileText>& hostileTexts();

std::string dejaVuSansPath();
std::string dejaVuSansBoldPath();

// A stream over a copy of the whole file that owns its bytes, or null when
// the file cannot be read.  The program's file streams would take the path
// as one under the device root, so the bytes are read here directly.
std::unique_ptr<os::InputStream> fontFileStream(const std::string& path);

// A font cache over DejaVu Sans and its bold, or null when either file
// cannot be read.
std::unique_ptr<FontCache> dejaVuCache();

}  // namespace testing

}  // namespace graphics
