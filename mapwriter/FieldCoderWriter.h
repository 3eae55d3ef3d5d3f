// The field coders of TINS drawing data as the code-table area stores them:
// a plain fixed-width number, one coded value (8, 16 or 32-bit base), two or
// three coded components, or a dictionary of one, two or three values per
// entry with the code of an entry's index.  A coder is made from the values
// it is to encode, and encodes them the way the readers decode them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

enum class CoderKind {
    FixedWidth,
    Int8,
    Int16,
    Int32,
    Pair,
    Triple,
    Int32Dictionary,
    PairDictionary,
    TripleDictionary
};

// Components a value of the kind has (a dictionary entry's values).
int componentCount(CoderKind kind);
bool isDictionary(CoderKind kind);

// A code table in encoding 0, 1 or 2.
void writeCodeTable(BitSink& out, const PrefixCode& code, int encoding);

class FieldCoderTables {
public:
    // width bits plus base.
    static FieldCoderTables fixedWidth(std::uint8_t width, std::int32_t base);
    // Codes covering every value given, per component, taken relative to
    // the bases (kept to 8 or 16 bits for those kinds).  A triple with
    // twoTables stores only the first two components.
    static FieldCoderTables coded(CoderKind kind, std::vector<std::int32_t> bases,
                                  const std::vector<std::vector<std::int32_t>>& values,
                                  bool twoTables = false);
    // A dictionary of these entries and a code over every index.
    static FieldCoderTables dictionary(CoderKind kind, std::vector<std::vector<std::int32_t>> entries);

    CoderKind kind() const { return kind_; }
    // Writes the tables in the reader's layout.
    void write(BitSink& out, int encoding) const;
    // Bits write() puts out (before any padding the area adds).
    std::size_t bitSize(int encoding) const;
    // A value: the components (the stored ones), or for a dictionary the
    // entry index.  Throws std::out_of_range for a value without a code.
    void encode(BitSink& out, const std::vector<std::int32_t>& values) const;
    void encodeIndex(BitSink& out, std::uint32_t index) const;

    // Damage: the count written for a dictionary instead of its entry count.
    std::optional<std::uint32_t> countOverride;

    const std::vector<std::int32_t>& bases() const { return bases_; }
    const std::vector<std::vector<std::int32_t>>& entries() const { return entries_; }

private:
    std::uint32_t tableValue(int component, std::int32_t value) const;

    CoderKind kind_ = CoderKind::FixedWidth;
    std::uint8_t width_ = 0;
    std::vector<std::int32_t> bases_;
    std::vector<PrefixCode> codes_;
    std::vector<std::vector<std::int32_t>> entries_;
};

}  // namespace map::writer
