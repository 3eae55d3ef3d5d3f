/*
 * Builds the coders of drawing fields in three forms (fixed width, base plus code table per
 * component, dictionary with a code over its indexes) and writes both their tables and their
 * values. The factories fill the private state that write() and encode() later branch on by kind.
 * Components pass through tableValue() both when counted and when encoded, so a code is looked up
 * by the same number it was built from.
 */
#include "mapwriter/FieldCoderWriter.h"

#include <map>
#include <stdexcept>

namespace map::writer {

int componentCount(CoderKind kind) {
    switch (kind) {
    case CoderKind::Pair:
    case CoderKind::PairDictionary:
        return 2;
    case CoderKind::Triple:
    case CoderKind::TripleDictionary:
        return 3;
    default:
        return 1;
    }
}

bool isDictionary(CoderKind kind) {
    return kind == CoderKind::Int32Dictionary || kind == CoderKind::PairDictionary ||
           kind == CoderKind::TripleDictionary;
}

namespace {

int baseBits(CoderKind kind) {
    switch (kind) {
    case CoderKind::Int8:
        return 8;
    case CoderKind::Int16:
        return 16;
    default:
        return 32;
    }
}

// Without frequencies the code is made from the single pair {0, 0}, so a coder given no values, or
// a dictionary without entries, still has a table to write.
PrefixCode codeOver(const std::map<std::uint32_t, std::uint64_t>& frequencies) {
    if (frequencies.empty()) return PrefixCode::fromLengths({{0, 0}});
    return PrefixCode::fromFrequencies(frequencies, 24);
}

}  // namespace

void writeCodeTable(BitSink& out, const PrefixCode& code, int encoding) { code.writeEncoded(out, encoding); }

FieldCoderTables FieldCoderTables::fixedWidth(std::uint8_t width, std::int32_t base) {
    FieldCoderTables t;
    t.kind_ = CoderKind::FixedWidth;
    t.width_ = width;
    t.bases_ = {base};
    return t;
}

FieldCoderTables FieldCoderTables::coded(CoderKind kind, std::vector<std::int32_t> bases,
                                         const std::vector<std::vector<std::int32_t>>& values,
                                         bool twoTables) {
    if (kind == CoderKind::FixedWidth || isDictionary(kind)) throw std::invalid_argument("not a coded field");
    FieldCoderTables t;
    t.kind_ = kind;
    const int n = twoTables ? 2 : componentCount(kind);
    if (static_cast<int>(bases.size()) != n) throw std::invalid_argument("one base per stored component");
    // Must come before the loop, since tableValue() reads kind_ and bases_.
    t.bases_ = std::move(bases);
    for (int i = 0; i < n; ++i) {
        std::map<std::uint32_t, std::uint64_t> frequencies;
        for (const auto& v : values) frequencies[t.tableValue(i, v.at(i))]++;
        t.codes_.push_back(codeOver(frequencies));
    }
    return t;
}

FieldCoderTables FieldCoderTables::dictionary(CoderKind kind,
                                              std::vector<std::vector<std::int32_t>> entries) {
    if (!isDictionary(kind)) throw std::invalid_argument("not a dictionary");
    FieldCoderTables t;
    t.kind_ = kind;
    for (const auto& e : entries)
        if (static_cast<int>(e.size()) != componentCount(kind)) throw std::invalid_argument("entry size");
    std::map<std::uint32_t, std::uint64_t> frequencies;
    // Equal weights: each index gets a code whether or not a record uses it.
    for (std::uint32_t i = 0; i < entries.size(); ++i) frequencies[i] = 1;
    t.codes_.push_back(codeOver(frequencies));
    t.entries_ = std::move(entries);
    return t;
}

// The difference wraps instead of going negative: for Int8 with base 10, value 5 gives 0xFFFFFFFB,
// cut to 251. 32-bit kinds skip the mask, as shifting 1u by 32 is undefined.
std::uint32_t FieldCoderTables::tableValue(int component, std::int32_t value) const {
    const std::uint32_t d =
        static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(bases_.at(component));
    const int bits = baseBits(kind_);
    return bits == 32 ? d : d & ((1u << bits) - 1);
}

void FieldCoderTables::write(BitSink& out, int encoding) const {
    switch (kind_) {
    case CoderKind::FixedWidth:
        out.put(width_, 8);
        out.put(static_cast<std::uint32_t>(bases_[0]), 32);
        return;
    case CoderKind::Int8:
    case CoderKind::Int16:
    case CoderKind::Int32:
    case CoderKind::Pair:
    case CoderKind::Triple:
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            out.put(static_cast<std::uint32_t>(bases_[i]), baseBits(kind_));
            writeCodeTable(out, codes_[i], encoding);
        }
        return;
    default:
        // An override changes only the count; the entries and the index code that follow stay
        // complete.
        out.put(countOverride.value_or(static_cast<std::uint32_t>(entries_.size())), 32);
        for (const auto& e : entries_)
            for (std::int32_t v : e) out.put(static_cast<std::uint32_t>(v), 32);
        writeCodeTable(out, codes_[0], encoding);
    }
}

// Measures by writing into a scratch sink, so the size follows write() through any change of
// layout.
std::size_t FieldCoderTables::bitSize(int encoding) const {
    BitSink s;
    write(s, encoding);
    return s.bitCount();
}

// A fixed-width value is its distance from the base, so 107 with base 100 and width 4 is written
// as 7. Coded kinds loop over the stored tables, not over the values, so the third component of a
// triple with two tables is ignored.
void FieldCoderTables::encode(BitSink& out, const std::vector<std::int32_t>& values) const {
    if (kind_ == CoderKind::FixedWidth) {
        out.put(static_cast<std::uint32_t>(values.at(0)) - static_cast<std::uint32_t>(bases_[0]), width_);
        return;
    }
    if (isDictionary(kind_)) {
        encodeIndex(out, static_cast<std::uint32_t>(values.at(0)));
        return;
    }
    for (std::size_t i = 0; i < codes_.size(); ++i)
        codes_[i].encode(out, tableValue(static_cast<int>(i), values.at(i)));
}

void FieldCoderTables::encodeIndex(BitSink& out, std::uint32_t index) const {
    codes_.at(0).encode(out, index);
}

}  // namespace map::writer
