/*
 * Serialises the texts of a map's languages into one byte string. The static blockSet packs one
 * set's texts into slots of equal width per group, and the private texts joins one or two such
 * sets for a language. write puts the main language first, then a language table whose positions
 * are reserved as zeros and patched once each further language's data is placed. The codes are
 * held by reference and pointer, so they must outlive the writer.
 */
#include "mapwriter/StringSectionWriter.h"

#include <stdexcept>

#include "mapwriter/ByteSink.h"

namespace map::writer {

void StringSectionWriter::encodeText(BitSink& out, const std::u16string& text, const PrefixCode& code) {
    for (char16_t c : text) code.encode(out, c);
    code.encode(out, 0);
}

// Works in two passes, because the widths stand before the slots: the first codes each text into a
// scratch sink to measure it, the second writes the texts for real.
std::vector<std::uint8_t> StringSectionWriter::blockSet(const BlockSetTexts& set, const PrefixCode& code) {
    BitSink out;
    out.put(set.groups.size(), 32);
    std::vector<std::uint32_t> widths;
    for (const TextGroup& group : set.groups) {
        std::uint32_t widest = 0;
        for (const std::u16string& text : group.texts) {
            BitSink one;
            encodeText(one, text, code);
            if (one.bitCount() > widest) widest = static_cast<std::uint32_t>(one.bitCount());
        }
        std::uint32_t width = group.bitsPerText ? group.bitsPerText : widest;
        if (width < widest) throw std::invalid_argument("a text is wider than its group's slots");
        widths.push_back(width);
        out.put(width, 32);
        out.put(group.texts.size(), 32);
    }
    for (std::size_t g = 0; g < set.groups.size(); ++g) {
        for (const std::u16string& text : set.groups[g].texts) {
            const std::size_t start = out.bitCount();
            encodeText(out, text, code);
            // Cannot wrap below zero, since the first pass rejected widths under the longest text.
            // A 2-bit text in a 5-bit slot gets 3 zero bits.
            std::size_t pad = widths[g] - (out.bitCount() - start);
            while (pad > 0) {
                const int n = pad > 32 ? 32 : static_cast<int>(pad);
                out.put(0, n);
                pad -= static_cast<std::size_t>(n);
            }
        }
    }
    return out.bytes();
}

std::vector<std::uint8_t> StringSectionWriter::texts(const StringLanguage& language) const {
    const std::size_t wanted = second_ ? 2 : 1;
    if (language.sets.size() != wanted) throw std::invalid_argument("one block set per code");
    if (!second_) return blockSet(language.sets[0], first_);
    ByteSink out;
    const std::vector<std::uint8_t> firstSet = blockSet(language.sets[0], first_);
    // The second set's start depends on the first one's size: with a first set of 13 bytes it
    // starts at 4 + 13 = 17.
    out.u32(static_cast<std::uint32_t>(firstSet.size()));
    out.bytes(firstSet);
    out.bytes(blockSet(language.sets[1], *second_));
    return out.data();
}

StringSection StringSectionWriter::write(const StringLanguage& main,
                                         const std::vector<StringLanguage>& further,
                                         std::uint32_t translationBound) const {
    ByteSink out;
    out.bytes(texts(main));
    if (further.empty()) return {out.data(), 0};

    const std::uint32_t table = static_cast<std::uint32_t>(out.size());
    out.u32(translationBound);
    out.u16(static_cast<std::uint32_t>(further.size()));
    std::vector<std::size_t> slots;
    for (const StringLanguage& language : further) {
        out.u16(language.id);
        slots.push_back(out.size());
        out.u32(0);
        out.u32(0);
    }
    const int width = bitWidth(translationBound);
    for (std::size_t i = 0; i < further.size(); ++i) {
        // Positions count from the table's start, not the section's. With two further languages
        // the table takes 4 + 2 + 2 * 10 = 26 bytes, so the first language's texts are at 26.
        out.patchU32(slots[i], static_cast<std::uint32_t>(out.size()) - table);
        out.bytes(texts(further[i]));
        // The position stays 0: readers take 0 for no table, since the
        // language table itself sits there.
        if (further[i].translation.empty()) continue;
        out.patchU32(slots[i] + 4, static_cast<std::uint32_t>(out.size()) - table);
        BitSink entries;
        for (std::uint32_t value : further[i].translation) entries.put(value, width);
        out.bytes(entries.bytes());
    }
    return {out.data(), table};
}

}  // namespace map::writer
