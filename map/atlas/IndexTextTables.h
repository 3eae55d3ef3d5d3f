// The text tables of the atlas index: the name store (a set of texts reached
// by offset), the localized name tables (rows of names in several languages)
// and the language table (the languages of each map).  Texts are coded as
// indexes into a per-table alphabet of code values, so one language's names
// cost 6 to 8 bits a character.
//
// The readers take index files from outside: counts are checked against the
// stream before anything is allocated, and a text with no terminator ends
// the read instead of running on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "base/text/String.h"

namespace os {
class BitReader;
class BitWriter;
class InputStream;
class OutputStream;
class StreamSource;
}  // namespace os

namespace map {

// Code values in order of first appearance; a value is coded as its index in
// width() bits.
class IndexAlphabet {
public:
    // Appends a value that is not present yet.
    void add(std::uint32_t value);
    std::uint32_t count() const { return static_cast<std::uint32_t>(values_.size()); }
    // Bit length of count - 1 (0 for 0 or 1 values).
    std::uint32_t width() const { return width_; }
    const std::vector<std::uint32_t>& values() const { return values_; }

    void code(os::BitWriter& bits, std::uint32_t value) const;
    // The value at the index read, 0 for an index past the end.
    std::uint32_t decode(os::BitReader& bits) const;

    // A bit block of its own: the count in 16 bits, each value in 32.
    void write(os::OutputStream& stream) const;
    // Replaces the values with the block at the stream's position.
    void read(os::InputStream& stream);

private:
    std::vector<std::uint32_t> values_;
    std::unordered_map<std::uint32_t, std::uint32_t> indexOf_;
    std::uint32_t width_ = 0;
};

// The set of map file names.  Texts keep the order in which they were first
// added; that order decides their offsets.
class NameStoreBuilder {
public:
    // A text already in the set changes nothing.
    void add(const os::String& text);
    // -1 when the text is not in the set or the texts are not written yet.
    std::int32_t offsetOf(const os::String& text) const;
    std::uint32_t count() const { return static_cast<std::uint32_t>(items_.size()); }

    // Both return the position at which their block starts.
    std::uint32_t writeAlphabet(os::OutputStream& stream) const;
    // Sets every text's offset: the code units (terminators included) of
    // the texts before it.
    std::uint32_t writeTexts(os::OutputStream& stream);

private:
    struct Item {
        os::String text;
        std::int32_t offset = -1;
    };
    std::vector<Item> items_;
    std::unordered_map<std::u16string, std::uint32_t> itemOf_;
    IndexAlphabet alphabet_;
};

class LocalizedNameTableBuilder {
public:
    // defaultLanguage 0xFFFF: none.  Without any language the table is
    // written with 1033 alone, so rows keep empty names instead of making
    // the index impossible to write.
    LocalizedNameTableBuilder(std::vector<std::uint16_t> languages, std::uint16_t defaultLanguage);

    // The first equal row (same entries in the same order), or a new one.
    std::uint32_t addRow(const os::LocalizedNames& names);
    // -1 when no row is equal.
    std::int32_t rowOf(const os::LocalizedNames& names) const;
    std::uint32_t rowCount() const { return static_cast<std::uint32_t>(rows_.size()); }

    // Returns the table's position.  Throws os::Exception "Write string
    // storage failed." when the default is not among the languages.
    std::uint32_t write(os::OutputStream& stream);

private:
    std::vector<std::uint16_t> languages_;
    std::uint16_t defaultLanguage_;
    std::vector<os::LocalizedNames> rows_;
    IndexAlphabet alphabet_;
};

class LanguageTableBuilder {
public:
    static constexpr std::uint16_t kNoLanguage = 0xFFFF;

    // One language list and one default (kNoLanguage: none) per map.
    LanguageTableBuilder(const std::vector<std::vector<std::uint16_t>>& mapLanguages,
                         std::vector<std::uint16_t> defaults, std::uint32_t mapCount);

    const std::vector<std::uint16_t>& languages() const { return languages_; }
    const std::vector<std::uint8_t>& matrix() const { return matrix_; }

    void write(os::OutputStream& stream) const;
    // The default most maps share; maps without one do not vote.  When none
    // has one, the first language; kNoLanguage without any language.
    std::uint16_t mostFrequentDefault() const;
    std::uint16_t defaultLanguageOf(std::uint32_t map) const;
    void copyMapLanguages(std::uint32_t map, std::vector<std::uint16_t>& out) const;

private:
    bool hasLanguage(std::uint32_t map, std::uint32_t column) const;

    std::vector<std::uint16_t> languages_;
    std::vector<std::uint16_t> defaults_;
    std::uint32_t mapCount_;
    std::vector<std::uint8_t> matrix_;
};

// Reads one text of the name store or a localized table: the alphabet
// indexes from textPosition + offset * width bits up to the one of value 0.
// False when no terminator comes within a million code units.
bool readIndexText(os::InputStream& stream, const IndexAlphabet& alphabet, std::uint32_t textPosition,
                   std::uint32_t offset, os::String& out);

class NameStoreReader {
public:
    // Reads the alphabet now; stream errors are thrown.
    NameStoreReader(os::StreamSource& source, std::uint32_t alphabetPosition, std::uint32_t textPosition);
    ~NameStoreReader();

    bool readText(std::uint32_t offset, os::String& out);
    const IndexAlphabet& alphabet() const { return alphabet_; }

private:
    std::unique_ptr<os::InputStream> stream_;
    std::uint32_t textPosition_;
    IndexAlphabet alphabet_;
};

class LocalizedNameTableReader {
public:
    // Reads the table at the stream's position, once; the stream must stay
    // open for readRow.  Counts larger than the stream throw
    // os::EOFException.
    void load(os::InputStream& stream);

    // Languages in file order: the default first.
    const std::vector<std::uint16_t>& languages() const { return languages_; }
    std::uint32_t rowCount() const { return rowCount_; }
    // Sets the row's names that read; false for a row past the end.
    bool readRow(std::uint32_t row, os::LocalizedNames& out);

private:
    os::InputStream* stream_ = nullptr;
    std::vector<std::uint16_t> languages_;
    std::uint32_t rowCount_ = 0;
    std::vector<std::uint32_t> offsets_;
    std::uint32_t textPosition_ = 0;
    IndexAlphabet alphabet_;
};

class LanguageTableReader {
public:
    // Reads the table at the stream's position.  Counts larger than the
    // stream throw os::EOFException.
    void read(os::InputStream& stream);

    const std::vector<std::uint16_t>& languages() const { return languages_; }
    // Empty when the stored table kind is 0.
    const std::vector<std::uint16_t>& defaults() const { return defaults_; }
    const std::vector<std::uint8_t>& matrix() const { return matrix_; }

private:
    std::vector<std::uint16_t> languages_;
    std::vector<std::uint16_t> defaults_;
    std::vector<std::uint8_t> matrix_;
};

}  // namespace map
