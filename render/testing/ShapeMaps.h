// Small maps of the drawing data's shape classes, written by the map writer
// and drawn through a render context: area leaves and plain polygons of an
// object tree, and cells of group sections (areas, thick segments, parts
// with refinements) read by the draw pass with a cache of decoded rows.
// Points are given in map units.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/Vector.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/decode/MapPainter.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/DrawingData.h"
#include "map/testing/GroupSectionFixture.h"
#include "map/testing/LeafDrawingContext.h"
#include "mapwriter/GroupSectionWriter.h"
#include "mapwriter/LeafRecordWriter.h"

namespace render {

class MapRenderContext;

namespace testing {

using Vertex = std::array<std::int32_t, 3>;

// A flat class-0 area: its vertices as one fan from the first, or (four
// vertices) as two strip triangles.
map::writer::AreaRecord fanArea(std::uint16_t code, std::vector<Vertex> vertices);
map::writer::AreaRecord stripQuad(std::uint16_t code, std::vector<Vertex> vertices);

// Drawing data of area leaves (kind 164) and plain polygons (kind 163)
// under one node of kind 6, with the painter that walks it.
class TreeMap {
public:
    TreeMap();
    void area(const map::writer::AreaRecord& record);
    void plain(const std::vector<Vertex>& points);
    void open();
    // A frame's walk of the map, and the end of its passes.
    void draw(MapRenderContext& ctx);
    std::uint32_t rows() { return painter_.cache().rowCount(); }

private:
    map::testing::DrawingData data_;
    std::vector<map::writer::TinsNodeContent> leaves_;
    std::unique_ptr<map::TinsDataBlock> block_;
    map::testing::NumberedNames names_;
    map::MapPainter painter_;
};

// Group sections on the coding grid of 1 (shift 0).
map::writer::GroupSectionFormat groupFormat();
map::writer::GroupPart ring(std::vector<map::writer::GeometryPoint> points);
map::writer::GroupObject groupArea(std::uint16_t type, std::vector<map::writer::GeometryPoint> points);
map::writer::GroupObject thickSegment(std::uint16_t type, map::writer::GeometryPoint from,
                                      map::writer::GeometryPoint to, std::int16_t width);
map::writer::GroupRefinement refinement(std::uint16_t edge, std::vector<map::writer::GeometryPoint> points);

// Cells drawn in the frame's passes by the draw pass's consumer, with a
// cache that keeps their rows for the next frames.
class GroupMap {
public:
    GroupMap(const std::vector<map::writer::GroupCell>& cells, bool mergeRefinements);
    bool loaded() const { return map_.loaded && cacheReady_; }
    void draw(MapRenderContext& ctx);
    std::uint32_t rows() const { return cache_.rowCount(); }

private:
    map::testing::GroupSectionMap map_;
    map::DecodedObjectCache cache_;
    bool cacheReady_ = false;
};

}  // namespace testing

}  // namespace render
