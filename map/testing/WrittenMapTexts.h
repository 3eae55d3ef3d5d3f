// What the map tests share when they write maps with the map file writer and
// read their texts back: ASCII texts, their code, a language of the classic
// layout, the decoding table of a written code, and little-endian words put
// into and read from written bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map::testing {

// The tests' texts are ASCII.
inline std::string ascii(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
    return out;
}

inline void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
           std::uint32_t{b.at(at + 3)} << 24;
}

// Letters, digits, the space and the end value.
inline writer::PrefixCode asciiTextCode() {
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 40}};
    for (const char16_t* c = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "; *c; ++c)
        frequencies[*c] = 3;
    return writer::PrefixCode::fromFrequencies(frequencies, 32, true);
}

// Maps of the classic layout code their texts with two tables: here all
// texts are in the first block set, the second is empty.
inline writer::StringLanguage classicLanguage(std::uint16_t id, std::vector<std::u16string> texts) {
    writer::StringLanguage l;
    l.id = id;
    l.sets = {writer::BlockSetTexts{{writer::TextGroup{std::move(texts), 0}}}, writer::BlockSetTexts{}};
    return l;
}

// Reads code into table as a map stores it; false where the table refuses
// it.
inline bool loadTextCode(const writer::PrefixCode& code, PrefixCodeTable& table) {
    writer::BitSink sink;
    code.writeCanonical(sink);
    std::vector<std::uint8_t> bytes = sink.bytes();
    // Room for the reader's look-ahead past the last code.
    bytes.resize(bytes.size() + 8);
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader bits(in, 0);
    return table.read(bits, 2);
}

}  // namespace map::testing
