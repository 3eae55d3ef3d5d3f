// TINS drawing data: the header of versions 0 to 8 with its level
// descriptors and level entries, the code-table area (the six shared tables
// and the coders of every level), the texture directory, the address
// directory with its record tables, model records and up to two node trees.
// Leaves are written as the renderer's opaque payload after their kind.
// Every field can be set to a damaged value; the layout facts of the
// written data are returned beside the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "mapwriter/FieldCoderWriter.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

// One stored node.  Its children (after any references) follow its record
// in order; the walk reads it with the coders of the tree's level.
struct TinsNodeContent {
    // 1-4, 6, 8 inner nodes, 160-164 leaves; anything else is damage.
    std::uint8_t kind = 1;
    // A style marker (kind 5) with this index before the kind.
    std::optional<std::uint8_t> styleIndex;
    // Kind 8: the reference values (27 bits each); with referencesStored
    // clear only their count is written and every child is stored.
    std::vector<std::uint32_t> references;
    bool referencesStored = true;
    // The child number written instead of the number of children.
    std::optional<std::uint8_t> childNumber;
    // Kinds 2 and 4.
    std::uint16_t value = 0;
    // Kind 3, per child: C, A, B (C is not written before version 5).
    std::vector<std::array<std::uint8_t, 3>> levels;
    // Per child except for kinds 6 and 8: the box shrinks, low x, y, z then
    // high x, y, z (z not written without heights), in units of 2^shift.
    std::vector<std::array<std::int32_t, 6>> shrinks;
    std::vector<TinsNodeContent> children;
    // Leaves: the renderer's bytes after the kind.
    std::vector<std::uint8_t> payload;
};

// A table item of the code-table area: a code, or (tables 1 to 4 and 6)
// the fixed-width form of a count.  Absent items are written empty.
struct TinsTableItem {
    std::optional<PrefixCode> code;
    std::optional<std::uint32_t> fixedCount;
};

struct TinsLevelContent {
    // The coders of the level by descriptor word; a word without a coder
    // is written as -1 (absent).
    std::map<int, FieldCoderTables> coders;
};

struct TinsAddressRecord {
    // As stored (a street's is one below what the reader answers).
    std::uint32_t parent = 0;
    // -1: no text.
    std::int32_t text = -1;
};

struct TinsTextureContent {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t spare = 0;
    std::uint8_t pixelFormat = 1;
    std::vector<std::uint8_t> pixels;
};

struct TinsModelContent {
    std::int32_t id = 0;
    struct Level {
        std::uint8_t level = 0;
        std::vector<std::int32_t> ids;
    };
    std::vector<Level> levels;
    // Footprints of points in stored units (shifted by 32 - precision when
    // read).
    std::vector<std::vector<std::array<std::int32_t, 2>>> footprints;
};

struct TinsContent {
    std::uint32_t version = 1;
    std::uint8_t encoding = 2;
    bool heights = true;
    bool extraField = false;
    bool dictionary = false;
    // min x, min y, min z, max x, max y, max z.
    std::array<std::int32_t, 6> box{};
    std::int32_t pointCapacity = 0;
    std::vector<TinsLevelContent> levels;
    // The level count written instead of the number of levels.
    std::optional<std::uint8_t> levelCount;
    // a, b, c, d.
    std::array<std::int32_t, 4> w1{};
    std::uint8_t precision = 31;
    std::uint8_t c1 = 0, c2 = 0, c3 = 0;
    // min x, min y, max x, max y in units of 2^(31 - precision).
    std::array<std::uint32_t, 4> bounds{};
    // With an extra record the data has an address directory position.
    std::optional<std::array<std::uint8_t, 32>> extraRecord;
    // Written right after the extra record (a 3D model map's object ids and
    // object-kind index).
    std::vector<std::uint8_t> extraBody;
    // Tables of the address directory in its order: country, region, city,
    // sub-area, street, extra names, parish, district; an empty table is
    // written as absent (position 0).
    std::array<std::vector<TinsAddressRecord>, 8> address;
    // Bits of a text reference field (presence bit included).
    std::uint32_t textWidth = 8;
    // Four text lists ({key, values} groups) after the directory; the
    // header has no place for their positions, the file reports them.
    std::array<std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>, 4> textLists;
    std::vector<TinsTextureContent> textures;
    std::uint64_t flags = 0;
    std::array<std::int32_t, 2> w2{};
    // Version 3 and later: model records when set.
    std::optional<std::vector<TinsModelContent>> models;
    std::uint8_t modelPrecision = 32;
    // Version 3 and later: L - 1 entries (first byte, second byte).
    std::vector<std::array<std::uint8_t, 2>> levelEntries;
    std::uint16_t u1 = 0, u2 = 0;
    std::int32_t w3 = 0;
    // Items 0 to 6 of the code-table area.
    std::array<TinsTableItem, 7> tables;
    // The trees and the level whose coders they are written with.
    std::optional<TinsNodeContent> treeA;
    std::optional<TinsNodeContent> treeB;
    std::uint32_t treeLevel = 0;
};

struct TinsFile {
    std::vector<std::uint8_t> bytes;
    std::size_t rootA = 0;
    std::size_t rootB = 0;
    std::size_t levelCountAt = 0;
    std::size_t codeTableAt = 0;
    std::size_t textureDirectoryAt = 0;
    std::size_t directoryAt = 0;
    std::size_t extraAt = 0;
    std::size_t modelsAt = 0;
    // The tables of the section's four coders (first point, next point,
    // footprint count, point count).
    std::array<std::size_t, 4> modelCodersAt{};
    // The record count of the model section.
    std::size_t modelCountAt = 0;
    // Start of each texture's pixels.
    std::vector<std::size_t> texturePixelsAt;
    // Byte positions of the address tables (0 for absent ones).
    std::array<std::size_t, 8> addressAt{};
    std::array<std::size_t, 4> textListAt{};
    // Byte position of every stored node, in pre-order, each tree after the
    // other (A first).
    std::vector<std::size_t> nodeAt;
};

// The values every user of one level gives its descriptor words (the tree,
// the leaves and the group sections) and the shared tables 1 to 6 (leaf
// attributes, group trailers).  Where users share a word its coder has to
// cover all of them, so each coder is made once, over everything collected.
struct LevelValues {
    std::map<int, std::vector<std::vector<std::int32_t>>> words;
    std::array<std::vector<std::uint32_t>, 7> tables;

    void add(int word, std::vector<std::int32_t> values) { words[word].push_back(std::move(values)); }
    void addTable(int index, std::uint32_t value) {
        tables.at(static_cast<std::size_t>(index)).push_back(value);
    }
};

// The tree's values: 45 kinds, 47 child numbers, 32 box shrinks, 57
// reference counts (version 5 and later), 61 style indexes (version 8).
void collectTreeValues(const TinsContent& content, LevelValues& values);
// A coder of the word's kind over the values (a small one without values).
FieldCoderTables tinsCoderOver(int word, std::vector<std::vector<std::int32_t>> values, bool heights);
// Every word with values gets its coder over them all, replacing one the
// level had; every table with values gets its code.
void addLevelCoders(TinsLevelContent& level, const LevelValues& values, bool heights);
void addSharedTables(TinsContent& content, const LevelValues& values);

// The standard coders of a level: the tree's words (45 kinds, 47 child
// numbers, 57 reference counts for version 5 and later, 61 style indexes
// for version 8, 32 box shrinks, 30 and 31 delta widths) made for the trees
// given, plus the words in extraWords with small coders of their kind.
TinsLevelContent tinsTreeLevel(const TinsContent& content, const std::vector<int>& extraWords = {});

// The model record coders of the header's code-table encoding.
TinsFile writeTins(const TinsContent& content);

// "TINS", version 0, root position A (23 bytes) and nothing more.
std::vector<std::uint8_t> writeTinsVersion0(std::uint32_t rootA = 23);

// The descriptor words in stored order and the code-table order.
const std::vector<int>& tinsDescriptorOrder();
const std::vector<int>& tinsTableOrder();
CoderKind tinsCoderKind(int word);

}  // namespace map::writer
