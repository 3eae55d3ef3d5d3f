// String sections come from map files, which come from outside: any input
// must end in texts, false, the map format error or the bit decoders'
// IO error, never a crash, a hang or an unbounded allocation.
//
// Input: four little-endian words (section offset S, language table offset
// D, flags with bit 0 for two codes, main language), then the rest of the
// map file; S and D count from the start of the input.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace {

// The seeds' code: letters, digits, space and the end value, as the seed
// writer made them.
std::unique_ptr<map::PrefixCodeTable> makeTable(std::uint32_t skew) {
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 40}};
    const char16_t* chars = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
    for (std::uint32_t i = 0; chars[i]; ++i) frequencies[chars[i]] = 1 + (i * skew) % 17;
    map::writer::BitSink sink;
    map::writer::PrefixCode::fromFrequencies(frequencies, 32, true).writeCanonical(sink);
    std::vector<std::uint8_t> bytes = sink.bytes();
    bytes.resize(bytes.size() + 8);
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader bits(in, 0);
    auto table = std::make_unique<map::PrefixCodeTable>();
    table->read(bits, 2);
    return table;
}

std::uint32_t word(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Reads a few texts of the language, or only its directory when a text's
// decoding (up to a million characters) would cost too much for it.
void readTexts(map::MapStrings& strings, std::uint16_t language, bool decode) {
    try {
        if (!strings.selectLanguage(language) || !decode) return;
        const std::uint32_t count = strings.currentLanguage()->textCount;
        std::vector<std::uint32_t> indexes{count - 1, count, 0xFFFFFFF0u};
        for (std::uint32_t i = 0; i < count && i < 24; ++i) indexes.push_back(i);
        for (std::uint32_t index : indexes) {
            try {
                os::String text;
                strings.readText(static_cast<std::int32_t>(index), language, text);
            } catch (const os::IOException&) {
            } catch (const map::MapFormatException&) {
            }
        }
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<map::PrefixCodeTable> first = makeTable(3);
    static const std::unique_ptr<map::PrefixCodeTable> second = makeTable(5);
    if (size < 16 || size > 0xFFFFFFFu) return 0;
    const std::uint32_t section = word(data);
    const std::uint32_t table = word(data + 4);
    const bool twoCodes = word(data + 8) & 1;
    const std::uint16_t mainLanguage = static_cast<std::uint16_t>(word(data + 12));

    map::testing::BorrowedSource source(data, size);
    map::MapStrings strings;
    try {
        strings.open(source, section, table, mainLanguage, first.get(), twoCodes ? second.get() : nullptr);
    } catch (const os::IOException&) {
        return 0;
    } catch (const map::MapFormatException&) {
        return 0;
    }

    // Many languages, so that block sets shared between them, and sets at
    // overlapping positions, are asked for over and over; finding a language walks the table, so a cap keeps
    // the work of one input, quadratic in the languages, bounded.
    constexpr std::size_t kMaxLanguages = 4096;
    std::vector<std::uint16_t> languages{0xFFFF, mainLanguage, 1033};
    const std::uint64_t entries = std::uint64_t{section} + table + 6;
    if (table != 0) {
        for (std::uint64_t at = entries; at + 2 <= size && languages.size() < kMaxLanguages; at += 10)
            languages.push_back(static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)));
    }
    for (std::size_t i = 0; i < languages.size(); ++i) readTexts(strings, languages[i], i < 12);

    try {
        const std::uint32_t width = strings.referenceWidth();
        os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
        os::BitReader bits(in, 0);
        std::uint64_t position = 0;
        for (int i = 0; i < 16; ++i) map::readStringReference(bits, width, (i & 1) != 0, &position);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
