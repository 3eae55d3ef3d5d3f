/*
 * Serialises layouts front to back into one string, with nothing patched afterwards, so each list
 * is preceded by its 16-bit count and each text by its 8-bit length. The put functions build on
 * one another down to put8, which makes the byte order independent of the host. The version
 * decides whether the signature, height tables and exact screen sizes appear.
 */
#include "skin/testing/KbrdWriter.h"

#include <cstring>
#include <stdexcept>

namespace skin::testing {

namespace {

void put8(std::string& out, std::uint32_t v) { out += static_cast<char>(v & 0xFF); }

void put16(std::string& out, std::uint32_t v) {
    put8(out, v);
    put8(out, v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Takes the bits through memcpy because reading a float through an integer pointer would break the
// aliasing rules. 1.5f is 0x3FC00000 and goes out as 00 00 C0 3F.
void putFloat(std::string& out, float f) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

// Throws instead of truncating: 65536 would be written as 0, and a reader would then take the
// items for the next field.
void putCount(std::string& out, std::size_t n) {
    if (n > 0xFFFF) throw std::length_error("keyboard layout count over 65535");
    put16(out, static_cast<std::uint32_t>(n));
}

void putText(std::string& out, const std::u16string& text) {
    if (text.size() > 0xFF) throw std::invalid_argument("keyboard layout text over 255 units");
    put8(out, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) put16(out, c);
}

// A flag byte, followed by the value only when it is not exactly 1.0: a factor of 1.0 takes one
// byte, 0.5 takes five.
void putFactor(std::string& out, float factor) {
    if (factor == 1.0f) {
        put8(out, 0);
        return;
    }
    put8(out, 1);
    putFloat(out, factor);
}

}  // namespace

std::string writeKbrdFile(const std::vector<KbrdLayout>& layouts, std::int32_t version) {
    std::string out;
    if (version > 1) {
        out += "KBRD";
        put32(out, static_cast<std::uint32_t>(version));
    }
    putCount(out, layouts.size());
    for (const KbrdLayout& layout : layouts) {
        put8(out, layout.kind);
        put16(out, layout.language);
        putText(out, layout.name);
        putCount(out, layout.keys.size());
        for (const KbrdKey& key : layout.keys) {
            put8(out, key.keyClass);
            put8(out, key.type);
            putText(out, key.chars);
            putText(out, key.shiftedChars);
            putText(out, key.label);
        }
        putCount(out, layout.sheets.size());
        for (const auto& sheet : layout.sheets) {
            putCount(out, sheet.size());
            for (const auto& row : sheet) {
                putCount(out, row.size());
                for (const KbrdCell& cell : row) {
                    // The index is signed, so the -1 of an empty cell goes out as FF FF FF FF.
                    put32(out, static_cast<std::uint32_t>(cell.key));
                    putFactor(out, cell.width);
                    putFactor(out, cell.height);
                }
            }
        }
        // Before version 2 a layout ends here without even a zero count, so heights given by the
        // caller are dropped silently.
        if (version < 2) continue;
        putCount(out, layout.heights.size());
        for (const KbrdHeight& h : layout.heights) {
            put32(out, h.aspect);
            if (version >= 3 && h.aspect == 0) {
                put32(out, h.screenWidth);
                put32(out, h.screenHeight);
            }
            put32(out, h.percent);
        }
    }
    return out;
}

}  // namespace skin::testing
