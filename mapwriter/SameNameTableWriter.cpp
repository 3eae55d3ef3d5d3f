/*
 * Serialises a block of per-language names into bytes in one forward pass: magic, version, entry
 * count, language count, then each language with its entries. The versions share that pass and
 * differ only in how counts and the header words are encoded.
 */
#include "mapwriter/SameNameTableWriter.h"

#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

// Lowest seven bits first, with the high bit set on each byte but the last: 0x0407 becomes 0x87
// 0x08, and 0 still takes one byte.
void varint(ByteSink& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.u8(static_cast<std::uint32_t>(v & 0x7F) | 0x80);
        v >>= 7;
    }
    out.u8(static_cast<std::uint32_t>(v));
}

bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

std::uint32_t countedCharacters(const std::u16string& text) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0xFEFF) continue;
        // A surrogate without its partner counts as one character; the bounds test keeps a high
        // one at the end from reading past the text.
        if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) ++i;
        ++n;
    }
    return n;
}

std::vector<std::uint8_t> writeSameNameTable(const SameNameBlock& block) {
    ByteSink out;
    out.ascii(block.magic);
    const bool fixed = block.version == 0;
    auto count = [&](std::uint64_t n) {
        if (fixed) {
            out.u16(static_cast<std::uint32_t>(n));
        } else {
            varint(out, n);
        }
    };
    auto text = [&](const std::u16string& t) {
        count(countedCharacters(t));
        out.ascii(utf8Of(t));
    };

    varint(out, block.version);
    // One count stands for all languages, taken from the first unless overridden.
    const std::int64_t entries = block.entryCount ? *block.entryCount
                                 : block.languages.empty()
                                     ? 0
                                     : static_cast<std::int64_t>(block.languages.front().entries.size());
    if (fixed) {
        out.zeros(3);
        out.i32(static_cast<std::int32_t>(entries));
        out.u16(static_cast<std::uint32_t>(block.languages.size()));
    } else {
        varint(out, static_cast<std::uint64_t>(entries));
        varint(out, block.languages.size());
    }
    for (const SameNameBlock::Language& language : block.languages) {
        count(language.id);
        for (const SameNameBlock::Entry& entry : language.entries) {
            text(entry.key);
            count(entry.owners.size());
            for (const std::u16string& owner : entry.owners) text(owner);
        }
    }
    return out.data();
}

}  // namespace map::writer
