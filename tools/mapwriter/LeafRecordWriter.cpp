/*
 * Collects records as one list of items (raw bits, values of a word, values of a code table) and
 * turns that list into bits on request. The point, strip, texture and name methods only append;
 * coderOf and tableCode later scan the whole list for the values of one word or table and build
 * its code from them. An item appended after addCoders or addTables can therefore change the
 * codes, so fill the writer first, then take coders, tables and bits, with the same heights value
 * for coders and bits. A dictionary word needs its setDictionary call before any of these.
 */
#include "tools/mapwriter/LeafRecordWriter.h"

#include <algorithm>
#include <stdexcept>

namespace map::writer {

namespace {

// With shift 4 a difference of 48 gives 3, while 50 throws because nothing may be rounded away.
// The difference of two 32-bit values can need 33 bits; the cast through uint32_t keeps the low
// 32, so a reader that adds modulo 2^32 still arrives at the right point.
std::int32_t inUnits(std::int64_t difference, std::uint32_t shift) {
    if (shift >= 32) throw std::invalid_argument("shift");
    const std::int64_t unit = std::int64_t{1} << shift;
    if (difference % unit != 0) throw std::invalid_argument("a difference that the shift does not divide");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(difference / unit));
}

// A table that no item uses still gets a code, made from the single pair {0, 0}, so addTables can
// fill its six entries whatever the records hold.
PrefixCode codeOf(const std::map<std::uint32_t, std::uint64_t>& frequencies) {
    if (frequencies.empty()) return PrefixCode::fromLengths({{0, 0}});
    return PrefixCode::fromFrequencies(frequencies, 24);
}

}  // namespace

void LeafRecordWriter::field(int word, std::vector<std::int32_t> values) {
    items_.push_back({word, std::move(values), 0, 0});
}

void LeafRecordWriter::bits(std::uint64_t value, int n) { items_.push_back({0, {}, value, n}); }

void LeafRecordWriter::table(int index, std::uint32_t value) {
    items_.push_back({-index, {static_cast<std::int32_t>(value)}, 0, 0});
}

void LeafRecordWriter::setDictionary(int word, std::vector<std::vector<std::int32_t>> entries) {
    dictionaries_[word] = std::move(entries);
}

// From origin {0, 0} with shift 2, the points {8, 4} and {12, 4} become {2, 1} and {1, 0}. An
// empty list appends nothing, and no count is written here: the caller has to store it.
void LeafRecordWriter::points2D(const std::vector<std::array<std::int32_t, 2>>& points,
                                std::array<std::int32_t, 2> origin, std::uint32_t shift) {
    auto previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        field(i == 0 ? leaf_word::kFirstPoint2 : leaf_word::kNextPoint2,
              {inUnits(std::int64_t{points[i][0]} - previous[0], shift),
               inUnits(std::int64_t{points[i][1]} - previous[1], shift)});
        previous = points[i];
    }
}

void LeafRecordWriter::points3D(const std::vector<std::array<std::int32_t, 3>>& points,
                                std::array<std::int32_t, 3> origin, std::uint32_t shift) {
    auto previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::vector<std::int32_t> d;
        for (int c = 0; c < 3; ++c) d.push_back(inUnits(std::int64_t{points[i][c]} - previous[c], shift));
        field(i == 0 ? leaf_word::kFirstPoint3 : leaf_word::kNextPoint3, std::move(d));
        previous = points[i];
    }
}

// The previous index carries over from run to run. From base 0 the runs {5, 3} and {4} give 5,
// 65534 and 1: the cast to 16 bits wraps a step back instead of storing a negative value.
void LeafRecordWriter::relativeStrips(const std::vector<StripRun>& runs, std::uint16_t base) {
    std::uint16_t previous = base;
    for (const StripRun& run : runs) {
        field(leaf_word::kRunLength, {run.length});
        for (std::uint16_t index : run.indices) {
            field(leaf_word::kIndexDelta, {static_cast<std::uint16_t>(index - previous)});
            previous = index;
        }
    }
}

// Unlike relativeStrips, each run starts afresh from base, so no run depends on the indices of the
// one before. A run without indices writes just its length.
void LeafRecordWriter::absoluteStrips(const std::vector<StripRun>& runs, std::uint16_t base) {
    for (const StripRun& run : runs) {
        field(leaf_word::kRunLength, {run.length});
        for (std::size_t i = 0; i < run.indices.size(); ++i) {
            if (i == 0)
                field(leaf_word::kRunStart, {static_cast<std::uint16_t>(run.indices[0] - base)});
            else
                field(leaf_word::kIndexDelta,
                      {static_cast<std::uint16_t>(run.indices[i] - run.indices[i - 1])});
        }
    }
}

void LeafRecordWriter::fanRuns(const std::vector<std::uint16_t>& lengths) {
    for (std::uint16_t r : lengths) field(leaf_word::kRunLength, {r});
}

void LeafRecordWriter::fanRings(const std::vector<std::uint16_t>& rings, const std::vector<StripRun>& runs,
                                std::uint16_t base) {
    field(leaf_word::kRunLength, {0});
    for (std::uint16_t r : rings) field(leaf_word::kRunStart, {r});
    field(leaf_word::kRunStart, {0});
    relativeStrips(runs, base);
}

void LeafRecordWriter::normals(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kNormalTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::texCoordIndices(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kTexCoordTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::texCoords(const std::vector<std::array<std::int32_t, 2>>& coords) {
    for (std::size_t i = 0; i < coords.size(); ++i) {
        if (i == 0) {
            field(leaf_word::kFirstTexCoord, {coords[0][0], coords[0][1]});
        } else {
            // The subtraction is done unsigned because coordinates far apart would overflow a
            // signed int, which is undefined; unsigned arithmetic wraps modulo 2^32.
            const auto dx =
                static_cast<std::uint32_t>(coords[i][0]) - static_cast<std::uint32_t>(coords[i - 1][0]);
            const auto dy =
                static_cast<std::uint32_t>(coords[i][1]) - static_cast<std::uint32_t>(coords[i - 1][1]);
            field(leaf_word::kNextTexCoord, {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)});
        }
    }
}

void LeafRecordWriter::colours(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kColourTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::nameRecord(const NameRecordContent& record) {
    // The width counts the has-name bit, so the default 12 leaves 11 bits for the id. Higher bits
    // of a larger id are dropped by BitSink::put without an error.
    const int idBits = static_cast<int>(nameWidth_) - 1;
    bits(record.nameId ? 1 : 0, 1);
    if (record.nameId) {
        bits(*record.nameId, idBits);
        if (record.alternatives) {
            bits(1, 1);
            const auto& ids = *record.alternatives;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                bits(ids[i], idBits);
                // A bit after each id tells whether another follows: three ids are followed by 1,
                // 1 and 0.
                bits(i + 1 < ids.size() ? 1 : 0, 1);
            }
        }
    }
    if (record.anchor) {
        const auto& a = *record.anchor;
        field(record.anchorFirst ? leaf_word::kFirstPoint3 : leaf_word::kNextPoint3, {a[0], a[1], a[2]});
    }
    bits(record.attributes ? 1 : 0, 1);
    if (record.attributes)
        for (int i = 0; i < 4; ++i) table(i + 1, (*record.attributes)[i]);
    // The count goes out even when it is 0, ahead of the bits it counts.
    table(5, static_cast<std::uint32_t>(record.attached.size()));
    for (bool b : record.attached) bits(b ? 1 : 0, 1);
    if (record.subEntries) table(6, *record.subEntries);
}

FieldCoderTables LeafRecordWriter::coderOf(int word, bool heights) const {
    const CoderKind kind = tinsCoderKind(word);
    if (isDictionary(kind)) {
        const auto found = dictionaries_.find(word);
        if (found == dictionaries_.end()) throw std::invalid_argument("a dictionary word without entries");
        return FieldCoderTables::dictionary(kind, found->second);
    }
    std::vector<std::vector<std::int32_t>> values;
    for (const Item& item : items_)
        if (item.word == word) values.push_back(item.values);
    // Without heights a triple is coded by its first two components only, though its items still
    // hold three.
    const bool two = kind == CoderKind::Triple && !heights;
    const int n = two ? 2 : componentCount(kind);
    // A word listed without values gets one all-zero value to build its coder from. It has the
    // full component count, like the collected items, even where two are coded.
    if (values.empty())
        values.push_back(std::vector<std::int32_t>(static_cast<std::size_t>(componentCount(kind)), 0));
    return FieldCoderTables::coded(kind, std::vector<std::int32_t>(static_cast<std::size_t>(n), 0), values,
                                   two);
}

PrefixCode LeafRecordWriter::tableCode(int index) const {
    std::map<std::uint32_t, std::uint64_t> frequencies;
    for (const Item& item : items_)
        if (item.word == -index) frequencies[static_cast<std::uint32_t>(item.values[0])]++;
    return codeOf(frequencies);
}

void LeafRecordWriter::addCoders(TinsLevelContent& level, bool heights,
                                 const std::vector<int>& alsoWords) const {
    std::vector<int> words = alsoWords;
    for (const Item& item : items_)
        if (item.word > 0) words.push_back(item.word);
    for (const auto& d : dictionaries_) words.push_back(d.first);
    // Each word's coder once: a map's records name a word many times.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (int word : words) level.coders.insert_or_assign(word, coderOf(word, heights));
}

void LeafRecordWriter::addTables(TinsContent& content) const {
    for (int i = 1; i <= 6; ++i) content.tables[static_cast<std::size_t>(i)].code = tableCode(i);
}

// With no marks the null positions pointer is never dereferenced.
void LeafRecordWriter::write(BitSink& out, bool heights) const { writeMarked(out, heights, {}, nullptr); }

// Encodes everything into a scratch sink, so the positions count from the start of this writer's
// output. If write() appends to a sink that already holds bits, add that sink's earlier
// bitCount().
std::vector<std::size_t> LeafRecordWriter::bitPositions(const std::vector<std::size_t>& marks,
                                                        bool heights) const {
    BitSink out;
    std::vector<std::size_t> positions;
    writeMarked(out, heights, marks, &positions);
    return positions;
}

void LeafRecordWriter::writeMarked(BitSink& out, bool heights, const std::vector<std::size_t>& marks,
                                   std::vector<std::size_t>* positions) const {
    // Each coder is built on first use and kept, as building one scans the whole item list.
    std::map<int, FieldCoderTables> coders;
    std::map<int, PrefixCode> tables;
    std::size_t next = 0;
    // Runs one step past the last item, so that a mark taken after it still gets a position: the
    // total bit count.
    for (std::size_t i = 0; i <= items_.size(); ++i) {
        // Equal marks, as an empty record leaves them, get the same position. The marks must rise:
        // after {5, 3} the 3 is never met, and it and the marks behind it get no position.
        for (; next < marks.size() && marks[next] == i; ++next) positions->push_back(out.bitCount());
        if (i == items_.size()) break;
        const Item& item = items_[i];
        if (item.word == 0) {
            out.put(item.raw, item.n);
        } else if (item.word < 0) {
            auto found = tables.find(-item.word);
            if (found == tables.end()) found = tables.emplace(-item.word, tableCode(-item.word)).first;
            found->second.encode(out, static_cast<std::uint32_t>(item.values[0]));
        } else {
            auto found = coders.find(item.word);
            if (found == coders.end()) found = coders.emplace(item.word, coderOf(item.word, heights)).first;
            found->second.encode(out, item.values);
        }
    }
}

std::vector<std::uint8_t> LeafRecordWriter::bytes(bool heights) const {
    BitSink out;
    write(out, heights);
    // Whole words, so that a reader's last word is the record's own.
    while (out.bitCount() % 32 != 0) out.put(0, 1);
    return out.bytes();
}

}  // namespace map::writer
