// Group sections of TINS drawing data: cells of objects stored back to back
// in the bit stream, each cell with its object count, style-bits flag,
// object records (header, coordinates, triangulations, thick segments,
// refinements, shared edges, names and number labels) and the trailer after
// its objects; and the kind-8 nodes whose references lead to the cells.
//
// Points are given as the reader rebuilds them (map units on the coding grid
// of 2^shift; heights are never shifted).  The writer works out what each
// point is coded against (the map's base, the cell's running point, the
// first part's first point, the previous point, a refinement's midpoint).
// Counts and flags can be written wrong on purpose, to make damaged cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/GroupGeometryWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map::writer {

// How the map codes its group sections.
struct GroupSectionFormat {
    std::uint8_t shift = 0;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    bool heights = false;
    // W: a name index takes W - 1 bits.
    std::uint8_t nameWidth = 8;
    bool multipleNames = false;
    bool styleIndexFlag = false;
    // Bits of an optional trailer value, plus one.
    std::uint8_t trailerValueWidth = 4;
};

// One edge refinement of a ring: the points that replace coarse edge
// edge -> edge + 1, and for triangulated parts how their triangles are
// coded (a fan from the edge's far vertex, a split at chain point k, or
// explicit entries: T's first vertex k, T's other two and the 3L new ones).
struct GroupRefinement {
    enum class Form { Fan, Split, Explicit };
    std::uint16_t edge = 0;
    std::vector<GeometryPoint> points;
    Form form = Form::Fan;
    std::uint16_t k = 0;
    std::vector<std::int32_t> entries;
};

struct GroupPart {
    // The coded points in order (the shared pair of the part before is not
    // among them).
    std::vector<GeometryPoint> points;
    // Triangulated parts: a fan, else strips and a plain list that ends them,
    // in vertex numbers of the final ring.
    bool fan = true;
    std::vector<std::vector<std::int32_t>> strips;
    std::vector<std::int32_t> tail;
    // In the order written (strictly descending edges for sound data).
    std::vector<GroupRefinement> refinements;
    // Shared with the next part: the vertex where the edge starts here and
    // where the pair goes in the next part.
    std::optional<std::array<std::int16_t, 2>> sharedEdge;
};

struct GroupObject {
    std::uint16_t type = 0;
    // 0 areas, 1 lines, 5 thick segments, others outlines or multi-part
    // shapes.
    std::uint8_t geometryClass = 0;
    std::uint8_t zRow = 0;
    bool flatOnly = false;
    std::uint16_t detail = 0;
    // Thick segments: a number label (0 to 63) instead of a name.
    std::optional<std::uint8_t> number;
    // -1: unnamed.
    std::int32_t name = -1;
    // With the map's multiple names: the further name indices.
    std::vector<std::uint32_t> furtherNames;
    bool oneWay = false;
    // Areas, as the map and the cell code their style: the style bit or the
    // style index byte.
    bool styleBit = false;
    std::uint8_t styleIndex = 100;
    std::optional<std::uint8_t> height;
    // Thick segments: two points and a width.
    std::array<GeometryPoint, 2> segment{};
    std::int16_t width = 0;
    std::vector<GroupPart> parts;
    // Damage: the part count written instead of the number of parts.
    std::optional<std::uint16_t> partCountOverride;
};

struct GroupTrailerRecord {
    std::optional<std::array<std::uint32_t, 4>> box;
    std::uint32_t textBits = 0;
    std::vector<TrailerEntry> entries;
};

struct GroupTrailer {
    // The first two box values given once for every record.
    std::optional<std::array<std::uint32_t, 2>> base;
    std::vector<GroupTrailerRecord> records;
};

struct GroupCell {
    std::vector<GroupObject> objects;
    // Written when the map has no style index flag.
    bool styleBits = false;
    // The cell's style selector (its group node's style marker) has a kind:
    // areas then carry no style index byte.
    bool styleHasKind = false;
    // Damage: the object count written instead of the number of objects.
    std::optional<std::uint16_t> countOverride;
    // Without one the cell ends with a 0 bit.
    std::optional<GroupTrailer> trailer;
};

struct GroupSectionData {
    // The cells, back to back.
    std::vector<std::uint8_t> data;
    // Bit offset of each cell in data.
    std::vector<std::size_t> cellBits;
};

// The level of the drawing data whose coders group sections use: level 1,
// or level 0 in data of one level.
std::uint32_t groupCodeLevel(std::size_t levelCount);

// Cells recorded field by field.  The coders they are written with belong
// to the drawing data's level (groupCodeLevel) and are shared with its tree
// and leaves: collect() gives the cells' values to the level's coders,
// encode() codes the cells with the coders made.
class GroupSections {
public:
    GroupSections(const GroupSectionFormat& format, const std::vector<GroupCell>& cells);

    const GroupSectionFormat& format() const { return format_; }
    void collect(LevelValues& values) const { writer_.collect(values); }
    // With content's level record (groupCodeLevel of its levels) and its
    // tables 1 to 6.
    GroupSectionData encode(const TinsContent& content) const;
    // Sets what the header says about the sections: the style-index flag
    // and the trailer value width in W3, the multiple-names flag (bit 5 of
    // the flags word).  The name width W is the text reference width of the
    // map holding the data, plus one.
    void describe(TinsContent& content) const;

private:
    GroupSectionFormat format_;
    GroupGeometryWriter writer_;
};

// A kind-8 node whose references lead to the cells of these indices (see
// writeGroupTins); it stores no children of its own.
TinsNodeContent groupNode(const std::vector<std::uint32_t>& cells,
                          std::optional<std::uint8_t> styleIndex = {});

// The coders of the level group sections share: the tree's coders
// (tinsTreeLevel), and each word with values coded over them and the
// tree's values.  values: the sections' and any leaves' of the level.
TinsLevelContent sharedLevel(const TinsContent& content, LevelValues values);

struct GroupTinsFile {
    TinsFile file;
    // Byte position of the cells' data.
    std::size_t dataAt = 0;
    // The cells as coded.
    GroupSectionData sections;
};

// The TINS data with the cells after its extra record, coded with the
// content's levels and tables (which must hold the sections' values); every
// kind-8 node of the trees has its references (cell indices) turned into
// the cells' bit offsets in the data.  The header describes the sections.
GroupTinsFile writeGroupTins(TinsContent content, const GroupSections& sections);

// Data of one level whose only users are the tree and the sections: the
// level and the tables made, then written as writeGroupTins does.
GroupTinsFile writeGroupTinsLevel(TinsContent content, const GroupSections& sections);

}  // namespace map::writer
