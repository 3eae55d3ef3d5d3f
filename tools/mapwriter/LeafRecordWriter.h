// The object records in the leaves of TINS drawing data: point lists in two
// and three dimensions, triangle index lists (relative and absolute strips,
// fans with or without a ring list), normals, texture coordinates, colours
// and name records, each field coded with the coder of its descriptor word.
//
// Values are collected first and written at the end, because a field's
// code is made from every value it has to carry: the writer gives the
// level's coders (to put into TinsContent) and the record bits together.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/mapwriter/BitSink.h"
#include "tools/mapwriter/FieldCoderWriter.h"
#include "tools/mapwriter/PrefixCodeWriter.h"
#include "tools/mapwriter/TinsWriter.h"

namespace map::writer {

// The descriptor word of every leaf field.
namespace leaf_word {
inline constexpr int kFirstPoint3 = 33, kNextPoint3 = 35, kRunLength = 36, kHeight = 37, kIndexDelta = 38,
                     kRunStart = 39, kFirstTexCoord = 40, kNextTexCoord = 41, kNormalTable = 42,
                     kColourTable = 43, kTypeCode = 44, kObjectFlags = 46, kVertexCount = 48,
                     kIndexCount = 50, kPointCount = 51, kTexCoordTable = 52, kFirstPoint2 = 53,
                     kNextPoint2 = 54, kExtraValue = 55;
}

// One run of a strip list: its stored length and the indices it carries
// (both of a run of 1 or 2; every entry left for a plain list).
struct StripRun {
    std::uint16_t length = 0;
    std::vector<std::uint16_t> indices;
};

struct NameRecordContent {
    // No value: the has-name bit is 0.
    std::optional<std::uint32_t> nameId;
    // Alternative names (map flag 0x20): present bit, then the ids.
    std::optional<std::vector<std::uint32_t>> alternatives;
    // The anchor's stored components, through the first or next point field.
    std::optional<std::array<std::int32_t, 3>> anchor;
    bool anchorFirst = true;
    std::optional<std::array<std::uint32_t, 4>> attributes;
    // Attached bits that the reader skips.
    std::vector<bool> attached;
    std::optional<std::uint32_t> subEntries;
};

class LeafRecordWriter {
public:
    // Width of a name id in bits, the has-name bit included.
    explicit LeafRecordWriter(std::uint32_t nameWidth = 12) : nameWidth_(nameWidth) {}

    // One coded value of a word (its components, or a dictionary index).
    void field(int word, std::vector<std::int32_t> values);
    void bits(std::uint64_t value, int n);
    // The entries of a dictionary word (42 triples, 43 single values, 52
    // pairs).
    void setDictionary(int word, std::vector<std::vector<std::int32_t>> entries);

    // Points given in map units: the first relative to origin, the others
    // to the point before, each difference divided by 2^shift (it must
    // divide).  Heights (3D) are shifted the same way.
    void points2D(const std::vector<std::array<std::int32_t, 2>>& points, std::array<std::int32_t, 2> origin,
                  std::uint32_t shift);
    void points3D(const std::vector<std::array<std::int32_t, 3>>& points, std::array<std::int32_t, 3> origin,
                  std::uint32_t shift);

    // Each index as its difference to the index before (the first to base).
    void relativeStrips(const std::vector<StripRun>& runs, std::uint16_t base = 0);
    // Each run's first index from base, the others as differences.
    void absoluteStrips(const std::vector<StripRun>& runs, std::uint16_t base);
    // Fan run lengths as given (a terminating 0 or trailing 2s included).
    void fanRuns(const std::vector<std::uint16_t>& lengths);
    // The explicit form: run length 0, the ring lengths and their 0, then
    // relative strips.
    void fanRings(const std::vector<std::uint16_t>& rings, const std::vector<StripRun>& runs,
                  std::uint16_t base = 0);

    void normals(const std::vector<std::uint32_t>& indices);
    // Through the table (one index per vertex) or the first and next pairs.
    void texCoordIndices(const std::vector<std::uint32_t>& indices);
    void texCoords(const std::vector<std::array<std::int32_t, 2>>& coords);
    void colours(const std::vector<std::uint32_t>& indices);
    void nameRecord(const NameRecordContent& record);

    // The coders of every word used (a value-less word gets a coder too when
    // listed in alsoWords), the tree's words added by the caller.
    void addCoders(TinsLevelContent& level, bool heights = true,
                   const std::vector<int>& alsoWords = {}) const;
    // Tables 1 to 6 of the code-table area: attribute codes, skip lengths,
    // sub-entry counts.
    void addTables(TinsContent& content) const;
    // The record bits, coded with the coders addCoders makes.
    std::vector<std::uint8_t> bytes(bool heights = true) const;
    void write(BitSink& out, bool heights = true) const;

    // Many records coded with one set of coders (a level of a map): a mark
    // taken before each record, then the bit at which each mark's record
    // starts in what write() puts out.
    std::size_t mark() const { return items_.size(); }
    std::vector<std::size_t> bitPositions(const std::vector<std::size_t>& marks, bool heights = true) const;

private:
    struct Item {
        // 0: raw bits; > 0: a word; < 0: table -n of the code-table area.
        int word = 0;
        std::vector<std::int32_t> values;
        std::uint64_t raw = 0;
        int n = 0;
    };
    void table(int index, std::uint32_t value);
    // Marks in rising order; positions gets the bit of each.
    void writeMarked(BitSink& out, bool heights, const std::vector<std::size_t>& marks,
                     std::vector<std::size_t>* positions) const;
    FieldCoderTables coderOf(int word, bool heights) const;
    PrefixCode tableCode(int index) const;

    std::uint32_t nameWidth_;
    std::vector<Item> items_;
    std::map<int, std::vector<std::vector<std::int32_t>>> dictionaries_;
};

}  // namespace map::writer
