#include "mapwriter/IndexTextWriter.h"

#include <algorithm>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {
namespace {

// Code units in order of first appearance, 0 after each text.
class Alphabet {
public:
    void add(const std::u16string& text) {
        for (char16_t c : text) addValue(c);
        addValue(0);
    }
    int width() const { return values_.size() <= 1 ? 0 : bitWidth(values_.size() - 1); }
    void code(BitSink& bits, const std::u16string& text) const {
        for (char16_t c : text) codeValue(bits, c);
        codeValue(bits, 0);
    }
    void write(ByteSink& out) const {
        BitSink bits;
        bits.put(values_.size(), 16);
        for (std::uint32_t v : values_) bits.put(v, 32);
        out.bytes(bits.bytes());
    }

private:
    void addValue(std::uint32_t v) {
        if (std::find(values_.begin(), values_.end(), v) == values_.end()) values_.push_back(v);
    }
    void codeValue(BitSink& bits, std::uint32_t v) const {
        const auto at = std::find(values_.begin(), values_.end(), v) - values_.begin();
        bits.put(static_cast<std::uint64_t>(at), width());
    }
    std::vector<std::uint32_t> values_;
};

void align4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

void localizedTable(ByteSink& out, const LocalizedTableDescription& d, std::uint32_t base) {
    const std::size_t c = d.languages.size();
    Alphabet alphabet;
    for (const NameRow& row : d.rows) {
        for (const auto& entry : row) alphabet.add(entry.second);
        if (row.empty()) alphabet.add(u"");
    }
    std::vector<std::uint32_t> offsets(d.rows.size() * c, 0xFFFFFFFFu);
    BitSink bits;
    std::uint32_t o = 0;
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
        const NameRow& row = d.rows[r];
        std::u16string main;
        for (const auto& entry : row) {
            if (c > 0 && entry.first == d.languages[0]) {
                main = entry.second;
                break;
            }
        }
        if (c > 0) {
            offsets[r * c] = o;
            alphabet.code(bits, main);
            o += static_cast<std::uint32_t>(main.size() + 1);
        }
        for (const auto& entry : row) {
            const auto at = std::find(d.languages.begin(), d.languages.end(), entry.first);
            if (at == d.languages.end() || at == d.languages.begin()) continue;
            offsets[r * c + static_cast<std::size_t>(at - d.languages.begin())] = o;
            alphabet.code(bits, entry.second);
            o += static_cast<std::uint32_t>(entry.second.size() + 1);
        }
    }
    out.u32(static_cast<std::uint32_t>(c));
    for (std::uint16_t language : d.languages) out.u16(language);
    out.u32(static_cast<std::uint32_t>(d.rows.size()));
    for (std::uint32_t offset : offsets) out.u32(offset);
    const std::size_t textPositionAt = out.size();
    out.u32(0);
    alphabet.write(out);
    out.patchU32(textPositionAt, base + static_cast<std::uint32_t>(out.size()));
    out.bytes(bits.bytes());
}

}  // namespace

std::vector<std::uint8_t> writeLocalizedTable(const LocalizedTableDescription& d, std::uint32_t base) {
    ByteSink out;
    localizedTable(out, d, base);
    return out.data();
}

WrittenNameStore writeNameStore(const std::vector<std::u16string>& texts) {
    WrittenNameStore w;
    Alphabet alphabet;
    std::vector<std::u16string> unique;
    for (const std::u16string& text : texts) {
        if (std::find(unique.begin(), unique.end(), text) != unique.end()) continue;
        unique.push_back(text);
        alphabet.add(text);
    }
    ByteSink alphabetBytes;
    alphabet.write(alphabetBytes);
    w.alphabet = alphabetBytes.data();
    BitSink bits;
    std::uint32_t o = 0;
    for (const std::u16string& text : unique) {
        w.offsets.emplace_back(text, o);
        alphabet.code(bits, text);
        o += static_cast<std::uint32_t>(text.size() + 1);
    }
    w.texts = bits.bytes();
    return w;
}

std::vector<std::uint8_t> writeLanguageTable(const LanguageTableDescription& l) {
    ByteSink out;
    out.u16(static_cast<std::uint32_t>(l.languages.size()));
    out.u16(l.kind);
    for (std::uint16_t language : l.languages) out.u16(language);
    if (l.kind != 0) {
        out.u32(static_cast<std::uint32_t>(l.defaults.size()));
        for (std::uint16_t language : l.defaults) out.u16(language);
    }
    BitSink matrix;
    for (const auto& row : l.mapLanguages) {
        for (std::size_t j = 0; j < l.languages.size(); ++j) {
            matrix.putBit(std::find(row.begin(), row.end(), j) != row.end());
        }
    }
    out.u32(static_cast<std::uint32_t>(matrix.bytes().size()));
    out.bytes(matrix.bytes());
    return out.data();
}

WrittenIndexTexts writeIndexTexts(const IndexTextsDescription& d) {
    WrittenIndexTexts w;
    ByteSink out;
    out.zeros(156);

    const WrittenNameStore names = writeNameStore(d.storedNames);
    w.alphabet = static_cast<std::uint32_t>(out.size());
    out.bytes(names.alphabet);
    w.texts = static_cast<std::uint32_t>(out.size());
    out.bytes(names.texts);
    for (const auto& [name, offset] : names.offsets) w.nameOffsets.push_back(offset);

    align4(out);
    w.languageTable = static_cast<std::uint32_t>(out.size());
    out.bytes(writeLanguageTable(d.languageTable));

    align4(out);
    w.tableA = static_cast<std::uint32_t>(out.size());
    localizedTable(out, d.tableA, w.tableA);
    align4(out);
    w.tableB = static_cast<std::uint32_t>(out.size());
    localizedTable(out, d.tableB, w.tableB);

    out.patchU32(36, w.alphabet);
    out.patchU32(40, w.texts);
    out.patchU32(104, w.languageTable);
    out.patchU32(108, w.tableA);
    out.patchU32(144, w.tableB);
    w.bytes = out.data();
    return w;
}

}  // namespace map::writer
