// A vector map's texts by string reference and language: the directory of
// the map's string section, decoded once per language into a compact table
// of where each text lies, and the string references of the object data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"

namespace os {
class BitReader;
class InputStream;
class StreamSource;
class String;
}  // namespace os

namespace map {

class PrefixCodeTable;

// Texts of one group slice, all in slots of the same width.
struct MapStringRange {
    std::uint32_t first;
    std::uint16_t countMinusOne;
    std::uint16_t bitsPerText;
    // From the block set's byte position.
    std::uint32_t bitOffset;
};
static_assert(sizeof(MapStringRange) == 12);

// One non-empty block set.
struct MapStringBlock {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t position = 0;
    const PrefixCodeTable* table = nullptr;  // borrowed
    os::Vector<MapStringRange> ranges;
};

// The blocks of the texts at one position of the section.  Languages whose
// texts lie at the same position (variants that differ only by their
// translation tables) share one, so that it is read, and counted against the
// range budget, once however many languages use it.
class MapStringBlockSet : public os::RefObject {
public:
    // Adds the block set at byte B, numbering its texts from first; returns
    // the number of texts added.  When rangesLeft is given, the set's ranges
    // are taken from it, and a set needing more than it holds is damaged;
    // groupsLeft likewise for the group headers read.
    std::uint32_t readBlockSet(os::InputStream& stream, std::uint32_t position, std::uint32_t first,
                               const PrefixCodeTable* table, std::uint64_t* rangesLeft = nullptr,
                               std::uint64_t* groupsLeft = nullptr);

    std::uint32_t textCount = 0;
    os::PtrArray<MapStringBlock> blocks{true};
};

class MapStringsLanguage {
public:
    static constexpr std::uint16_t kUnfilled = 0xFFFF;

    // Where text index lies; false when no block holds it.
    bool locate(os::InputStream* stream, std::uint32_t index, std::uint32_t& bytePosition,
                std::uint32_t& bitOffset, const PrefixCodeTable*& table) const;
    // The index through the translation table (unchanged without one, or
    // when the entry is not below the bound).
    std::uint32_t translate(os::InputStream* stream, std::uint32_t index) const;
    const MapStringRange* findRange(std::uint32_t index, std::uint32_t& bytePosition,
                                    const PrefixCodeTable*& table) const;

    std::uint16_t languageId = kUnfilled;
    std::uint32_t textCount = 0;
    // Set once the record is filled (empty for a language without texts);
    // possibly held by other records of the same MapStrings too.
    os::RefPtr<MapStringBlockSet> texts;
    // Absolute byte offset, 0 for none.
    std::uint32_t translationPosition = 0;
    std::uint32_t translationBound = 0;
    std::uint32_t translationWidth = 0;
};

class MapStrings : public os::RefObject {
public:
    static constexpr std::uint16_t kMainLanguage = 0xFFFF;

    MapStrings();
    ~MapStrings() override;
    MapStrings(const MapStrings&) = delete;
    MapStrings& operator=(const MapStrings&) = delete;

    // (Re)opens over the map file: the section at byte S, its language table
    // at S + D (D = 0: the main language only).  The tables are borrowed from
    // the map; second is null for maps coded with one table.
    void open(os::StreamSource& source, std::uint32_t sectionOffset, std::uint32_t languageTableOffset,
              std::uint16_t mainLanguage, const PrefixCodeTable* first, const PrefixCodeTable* second);

    // 0xFFFF asks for the main language; null when the map has no texts in it.
    MapStringsLanguage* languageRecord(std::uint16_t languageId);
    bool selectLanguage(std::uint16_t languageId);
    // Bits of a string reference: bitLength(main text count - 1) + 1.
    std::uint8_t referenceWidth();
    bool locate(std::int32_t index, std::uint16_t languageId, std::uint32_t& bytePosition,
                std::uint32_t& bitOffset, const PrefixCodeTable*& table);
    // The text, located and decoded (decodeString); false when it cannot be
    // located, starts with the end value or has no end within 1,000,000
    // characters.  Bits no code covers throw os::IOException.
    bool readText(std::int32_t index, std::uint16_t languageId, os::String& out);

    std::uint16_t mainLanguage() const { return mainLanguage_; }
    std::uint32_t recordCount() const { return recordCount_; }
    const MapStringsLanguage* currentLanguage() const { return current_; }
    // The ids of the language table after the main language, in file order
    // (0xFFFF for an entry of none).
    const std::vector<std::uint16_t>& furtherLanguages() const { return furtherLanguages_; }

private:
    void closeStream();

    std::uint16_t mainLanguage_ = 0;
    std::unique_ptr<MapStringsLanguage[]> records_;
    MapStringsLanguage* current_ = nullptr;
    std::uint32_t recordCount_ = 0;
    std::vector<std::uint16_t> furtherLanguages_;
    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> stream_;
    const PrefixCodeTable* firstTable_ = nullptr;
    const PrefixCodeTable* secondTable_ = nullptr;
    std::uint32_t sectionOffset_ = 0;
    std::uint32_t languageTableOffset_ = 0;
    // Ranges all language records together may still make (see open).
    std::uint64_t rangesLeft_ = 0;
    // Group headers read so far are charged too, and never given back: sets
    // of empty groups at ever new positions would otherwise cost time
    // without bound.  A position that failed once is not read again.
    std::uint64_t groupsLeft_ = 0;
    std::set<std::uint32_t> failedSets_;
    // The block sets read so far by their byte position in the file.  The
    // one- or two-table layout is the same for all of them until the next
    // open, which forgets them.
    std::map<std::uint32_t, os::RefPtr<MapStringBlockSet>> blockSets_;
};

// One string reference of object data in a field of width W (1 to 33): -1
// when absent, else the index.  With alternatives, a set more bit is followed
// by further indexes, each with a continuation bit; they are passed over and
// position (when given) receives the reader's absolute bit position of the
// first of them (0 otherwise).
std::int32_t readStringReference(os::BitReader& reader, std::uint32_t width, bool withAlternatives,
                                 std::uint64_t* position);
inline std::int32_t readStringReference(os::BitReader& reader, std::uint32_t width) {
    return readStringReference(reader, width, false, nullptr);
}

// The characters of one text: values of table as UTF-16 units up to a 0
// value.  A 0 first value, or 1,000,000 characters without an end, fail;
// out then holds what was decoded (nothing for the former).
bool decodeString(const PrefixCodeTable& table, os::BitReader& reader, os::String& out);
// Reads past one text as decodeString reads it, keeping nothing, and with
// its exceptions: 1 for a text that ends, 0 for a 0 first value, -1 for one
// without an end.
int skipString(const PrefixCodeTable& table, os::BitReader& reader);

}  // namespace map
