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
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/FieldCoderWriter.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/TinsWriter.h"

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

// One point of a point group (leaf kind 161).  Its name record is written in
// form 3 with the point as anchor; anchor and sub-entry count are filled in
// by the writer.
struct GroupPoint {
    std::uint16_t code = 0;
    // Map units.
    std::array<std::int32_t, 3> point{};
    NameRecordContent name;
    // Written after every point's record: a name reference and one next
    // point (stored components) each.
    struct SubEntry {
        std::optional<std::uint32_t> nameId;
        std::optional<std::vector<std::uint32_t>> alternatives;
        std::array<std::int32_t, 3> offset{};
    };
    std::vector<SubEntry> subEntries;
    // The point's bit of the hidden-point bitmap (map flag 0x40).
    bool hidden = false;
};

// A polyline (leaf kind 162).
struct PolylineRecord {
    // 12 bits of code and 4 of class make the type word.
    std::uint16_t code = 0;
    std::uint8_t lineClass = 0;
    bool oneWay = false;
    // Map units.
    std::vector<std::array<std::int32_t, 2>> points;
    // Maps with extra values: the present bit, then the two values.
    std::optional<std::array<std::int32_t, 2>> extra;
    // Form 1: the anchor is ignored.
    NameRecordContent name;
};

// An area or mesh (leaf kinds 160 and 164).
struct AreaRecord {
    enum class Triangles { kNone, kAbsoluteStrips, kFans, kFanRings };

    std::uint16_t code = 0;
    std::uint8_t areaClass = 0;
    bool flatOnly = false;
    // 0x2 no triangles, 0x8 normals, 0x10 texture coordinates, 0x20 colours,
    // the high byte the shading kind.  The flags are written as given: a
    // record may claim what it does not carry.
    std::uint16_t flags = 0;
    // Class 0 only: the height bit and, when set, the height.
    std::optional<std::uint8_t> height;
    // Map units.
    std::vector<std::array<std::int32_t, 3>> vertices;
    // The stored triangle count; the runs may carry more or fewer.
    std::uint16_t triangleCount = 0;
    Triangles triangles = Triangles::kNone;
    // Absolute strips (base: the first vertex, 0) or the relative strips
    // after a ring list.
    std::vector<StripRun> strips;
    // Fan run lengths (terminating 0 included) or the ring list.
    std::vector<std::uint16_t> fans;
    std::vector<std::uint32_t> normals;
    // Texture coordinates: table indices (maps with the texture table) or
    // first and next pairs.
    std::vector<std::uint32_t> texCoordIndices;
    std::vector<std::array<std::int32_t, 2>> texCoords;
    std::vector<std::uint32_t> colours;
    // In the form of the class (1 unless the class is 2, 3 or 5 and so on:
    // the caller gives the anchor for forms with one).
    NameRecordContent name;

    std::uint32_t typeWord() const {
        return code | std::uint32_t{areaClass} << 16 | (flatOnly ? 1u << 24 : 0u);
    }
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

    // Whole leaf records.  Points are given in map units with the leaf's
    // origin and the level's shift, as the point lists above.
    // Kind 161: the stored count (storedCount when given, for damaged
    // groups), the points' records, their sub-entries and, with
    // hiddenBitmap, one bit per point.
    void pointGroup(const std::vector<GroupPoint>& points, std::array<std::int32_t, 3> origin,
                    std::uint32_t shift, bool hiddenBitmap, std::optional<std::uint32_t> storedCount = {});
    // Kind 162; extraValues: the map carries extra values (a present bit per
    // line).
    void polyline(const PolylineRecord& line, std::array<std::int32_t, 2> origin, std::uint32_t shift,
                  bool extraValues);
    // Kinds 160 and 164.
    void area(const AreaRecord& record, std::array<std::int32_t, 3> origin, std::uint32_t shift);
    // Kind 163: the vertex count and the points.
    void plainPolygon(const std::vector<std::array<std::int32_t, 3>>& points,
                      std::array<std::int32_t, 3> origin, std::uint32_t shift);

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
    // Several records of one level share its coders: take a mark before
    // each; bytes(from, to) gives the bits written between two marks, coded
    // as the whole writer codes them, and padded to whole bytes.
    std::size_t mark() const { return items_.size(); }
    std::vector<std::uint8_t> bytes(std::size_t from, std::size_t to, bool heights = true) const;
    // The records from each mark to the next (the last to the end), each
    // as bytes(from, to) gives it; the coders are made once for them all.
    std::vector<std::vector<std::uint8_t>> recordBytes(const std::vector<std::size_t>& marks,
                                                       bool heights = true) const;

    // A level whose words other users share (the tree, group sections):
    // collect() gives them every value of the records (dictionary entries
    // aside) and every table value; addCoders makes the dictionaries, and
    // the records are coded with the content's coders of the level and its
    // tables 1 to 6, which must cover these values.
    void collect(LevelValues& values) const;
    std::vector<std::vector<std::uint8_t>> recordBytes(const std::vector<std::size_t>& marks,
                                                       const TinsContent& content, std::uint32_t level) const;

private:
    struct Item {
        // 0: raw bits; > 0: a word; < 0: table -n of the code-table area.
        int word = 0;
        std::vector<std::int32_t> values;
        std::uint64_t raw = 0;
        int n = 0;
    };
    void table(int index, std::uint32_t value);
    void nameReference(const std::optional<std::uint32_t>& nameId,
                       const std::optional<std::vector<std::uint32_t>>& alternatives);
    struct Codes {
        std::map<int, FieldCoderTables> coders;
        std::map<int, PrefixCode> tables;
    };
    void writeItems(BitSink& out, std::size_t from, std::size_t to, bool heights) const;
    void writeItems(BitSink& out, std::size_t from, std::size_t to, bool heights, Codes& codes) const;
    FieldCoderTables coderOf(int word, bool heights) const;
    PrefixCode tableCode(int index) const;

    std::uint32_t nameWidth_;
    std::vector<Item> items_;
    std::map<int, std::vector<std::vector<std::int32_t>>> dictionaries_;
};

}  // namespace map::writer
