#include "ui/testing/KeyboardLayoutFile.h"

#include <cstdio>

#include "base/text/String.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace ui::testing {

namespace {

void put8(std::string& o, std::uint32_t v) { o += static_cast<char>(v & 0xFF); }
void put16(std::string& o, std::uint32_t v) { put8(o, v), put8(o, v >> 8); }
void put32(std::string& o, std::uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); }
void putText(std::string& o, const std::u16string& t) {
    put8(o, static_cast<std::uint32_t>(t.size()));
    for (char16_t c : t) put16(o, c);
}

}  // namespace

std::string keyboardLayoutFile(const std::vector<LayoutSpec>& layouts) {
    std::string o = "KBRD";
    put32(o, 3);
    put16(o, static_cast<std::uint32_t>(layouts.size()));
    for (const LayoutSpec& layout : layouts) {
        put8(o, layout.kind), put16(o, layout.language), putText(o, u"");
        put16(o, static_cast<std::uint32_t>(layout.keys.size()));
        for (const LayoutKey& k : layout.keys)
            put8(o, 0), put8(o, k.type), putText(o, k.chars), putText(o, k.shifted), putText(o, u"");
        // One sheet of one row.
        put16(o, 1), put16(o, 1), put16(o, static_cast<std::uint32_t>(layout.keys.size()));
        for (std::size_t i = 0; i < layout.keys.size(); ++i)
            put32(o, static_cast<std::uint32_t>(i)), put8(o, 0), put8(o, 0);
        put16(o, 0);
    }
    return o;
}

void loadLayouts(KeyboardLayoutSet& set, const std::vector<LayoutSpec>& layouts) {
    std::u16string languages;
    for (const LayoutSpec& layout : layouts) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x ", layout.language);
        languages.append(hex, hex + 5);
    }
    const std::string bytes = keyboardLayoutFile(layouts);
    set.readFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true,
                 os::String(languages.c_str(), static_cast<std::uint32_t>(languages.size())),
                 os::String(u"QWERTY v3"));
}

}  // namespace ui::testing
