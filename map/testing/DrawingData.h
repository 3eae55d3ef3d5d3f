// TINS drawing data for the tests and fuzz seeds of the map object tree walk
// and its leaves: a node tree written by the map file writer whose leaves are
// real object records (point groups, polylines, areas, plain polygons), all
// coded with one level's coders, opened as a TinsDataBlock or wrapped as a
// 3D model map file.
//
// A leaf is made by leaf(kind) (or one of the record helpers); what is
// written to records() from then until the next leaf is its record.  The
// leaf nodes carry their record number until write() puts the record bits
// in their place, so the records may be written in any order the tree is
// built in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "map/formats/decoding/TinsData.h"
#include "mapwriter/GroupSectionWriter.h"
#include "mapwriter/LeafRecordWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map::testing {

class DrawingData {
public:
    // The content box the root's box is.
    static constexpr std::array<std::int32_t, 6> kBox = {0, 0, 0, 1 << 20, 1 << 20, 4096};
    // Bits of a name id, its has-name bit included.
    static constexpr std::uint32_t kNameWidth = 12;
    // Levels of identical coders: a walk may go down this many detail levels
    // and decode with each level's record.
    static constexpr std::uint32_t kLevels = 4;

    struct GroupPoint {
        std::uint16_t code = 0;
        std::array<std::int32_t, 2> point{};
        std::optional<std::uint32_t> nameId;
        std::uint32_t subEntries = 0;
    };

    // nameWidth: bits of a name id as the map that holds the data reads
    // them (a 3D model map takes the width of its string section).
    explicit DrawingData(std::uint32_t version = 5, std::uint32_t nameWidth = kNameWidth);

    writer::TinsContent& content() { return content_; }
    writer::LeafRecordWriter& records() { return records_; }

    // A leaf of the kind whose record is written next.
    writer::TinsNodeContent leaf(std::uint8_t kind);
    // Kind 162: points in map units relative to origin, in units of
    // 2^shift; a name record of form 1.
    writer::TinsNodeContent polyline(std::uint16_t code, std::uint8_t objectClass, bool oneWay,
                                     const std::vector<std::array<std::int32_t, 2>>& points,
                                     std::array<std::int32_t, 2> origin, std::uint32_t shift,
                                     std::optional<std::uint32_t> nameId,
                                     std::optional<std::array<std::uint32_t, 4>> attributes = {});
    // Kind 161: each point's type and its name record of form 3 anchored
    // at the point (the first relative to origin, each further one to the
    // point before), then the sub-entries (a name reference without id and
    // a point each).
    writer::TinsNodeContent pointGroup(const std::vector<GroupPoint>& points,
                                       std::array<std::int32_t, 2> origin, std::uint32_t shift);
    // Kind 163: the vertex count and the points (z 0).
    writer::TinsNodeContent plainPolygon(const std::vector<std::array<std::int32_t, 2>>& points,
                                         std::array<std::int32_t, 3> origin, std::uint32_t shift);
    // Kind 160 (absolute strips) or 164 (fans): a class-0 area, raised by
    // height steps when height is not 0, whose vertices make one fan (0,
    // k - 1, k); a name record of form 0 (no anchor without a name).
    writer::TinsNodeContent area(std::uint8_t kind, std::uint16_t code,
                                 const std::vector<std::array<std::int32_t, 2>>& points,
                                 std::array<std::int32_t, 3> origin, std::uint32_t shift,
                                 std::optional<std::uint32_t> nameId, std::uint8_t height = 0);

    // The data with the trees given to content() (treeA, treeB): the leaf
    // records in their nodes, the level coders and tables made.
    writer::TinsFile write() const;
    // write() opened (openDrawingData).
    std::unique_ptr<TinsDataBlock> open() const;
    // The data of two levels with the group sections' cells after it: level
    // 0 codes the tree and the leaves, level 1 the sections (whose kind-8
    // nodes' references are cell indices).  The shared tables are the
    // leaves' name record codes, so the cells may carry no trailers.
    writer::GroupTinsFile writeWithGroups(const writer::GroupSections& groups) const;
    // write() as a 3D model map file of the map version.
    std::vector<std::uint8_t> modelMapFile(std::uint32_t mapVersion = 1) const;

private:
    // The leaf records in their nodes.
    void fillRecords(writer::TinsContent& s) const;

    writer::TinsContent content_;
    std::uint32_t nameWidth_;
    writer::LeafRecordWriter records_;
    std::vector<std::size_t> marks_;
};

// Drawing data opened as a block (header and tables read; throws when the
// data cannot be opened), without a text source but with DrawingData's name
// width.
std::unique_ptr<TinsDataBlock> openDrawingData(std::vector<std::uint8_t> tins,
                                               std::uint32_t nameWidth = DrawingData::kNameWidth);

// A tree of every inner kind over leaves of every kind, for the walk's
// tests and the fuzz seeds:
//   root kind 1, two children with boxes:
//     [0] kind 3 (levels; C, A, B = 20/20/30, 12/12/28, 4/4/26) whose three
//         levels hold a kind-4 language node (value 7) over a polyline of
//         type 10 + level (shift 32 - B), and kind 1 for the coarsest;
//     [1] kind 2 (choice, value 3) over
//         [0] kind 6 (area split) with a polyline, a point group of three
//             points, an area (160) and a plain polygon (163), and
//         [1] kind 1 with a cached area (164).
// The levels' alternative shift bytes equal their shift bytes.  leaves
// gives the leaves' node positions in the order listed.
struct SampleDrawing {
    std::vector<std::uint8_t> tins;
    std::vector<std::uint32_t> leaves;
    // Name the leaves above: the three level polylines, then the kind-6
    // node's four leaves, then the 164.
    enum Leaf {
        kLevel0Line,
        kLevel1Line,
        kLevel2Line,
        kSplitLine,
        kSplitPoints,
        kSplitArea,
        kSplitPlain,
        kChoiceCached
    };
};
SampleDrawing sampleDrawing(std::uint32_t version = 5, std::uint32_t nameWidth = DrawingData::kNameWidth);

}  // namespace map::testing
