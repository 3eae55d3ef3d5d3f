/*
 * Builds writer records for simple shapes and draws them through the real decoding code into a
 * render context. A TreeMap gathers leaves through area and plain, turns them into a readable
 * block in open, and can be drawn only after that. A GroupMap gets its cells in the constructor
 * and can be drawn repeatedly, with its row cache living across the draws.
 */
#include "render/testing/ShapeMaps.h"

#include <utility>

#include "map/decode/DrawConsumer.h"
#include "map/decode/RoadLines.h"
#include "map/formats/MapDrawParams.h"
#include "render/context/MapRenderContext.h"

namespace render::testing {

namespace w = map::writer;

w::AreaRecord fanArea(std::uint16_t code, std::vector<Vertex> vertices) {
    w::AreaRecord r;
    r.code = code;
    // A fan of n vertices has n - 2 triangles: five vertices give 3. At least three are needed,
    // since the subtraction is unsigned. The counts are taken before the vector is moved away
    // below.
    r.triangleCount = static_cast<std::uint16_t>(vertices.size() - 2);
    r.triangles = w::AreaRecord::Triangles::kFans;
    r.fans = {static_cast<std::uint16_t>(vertices.size()), 0};
    r.vertices = std::move(vertices);
    r.name.subEntries = 0;
    return r;
}

w::AreaRecord stripQuad(std::uint16_t code, std::vector<Vertex> vertices) {
    w::AreaRecord r;
    r.code = code;
    r.vertices = std::move(vertices);
    r.triangleCount = 2;
    r.triangles = w::AreaRecord::Triangles::kAbsoluteStrips;
    // One strip of four indices. Its triangles are 1, 2, 0 and 2, 0, 3, which share the diagonal
    // 0-2, so the vertices must come in order around the outline.
    r.strips = {{4, {1, 2, 0, 3}}};
    r.name.subEntries = 0;
    return r;
}

TreeMap::TreeMap() {
    data_.content().heights = false;
    data_.content().pointCapacity = 64;
}

void TreeMap::area(const w::AreaRecord& record) {
    // One leaf goes with one record, in the same order; plain does likewise.
    leaves_.push_back(data_.leaf(164));
    data_.records().area(record, {0, 0, 0}, 0);
}

void TreeMap::plain(const std::vector<Vertex>& points) {
    leaves_.push_back(data_.leaf(163));
    data_.records().plainPolygon(points, {0, 0, 0}, 0);
}

void TreeMap::open() {
    w::TinsNodeContent root;
    root.kind = 6;
    // The leaves are copied here, so shapes added after open do not reach the root already handed
    // over.
    root.children = leaves_;
    data_.content().treeA = root;
    block_ = data_.open();
    block_->setTextSource(&names_, map::testing::DrawingData::kNameWidth);
}

void TreeMap::draw(MapRenderContext& ctx) {
    painter_.drawInContext(ctx, *block_);
    ctx.finishMapPasses();
}

w::GroupSectionFormat groupFormat() {
    w::GroupSectionFormat format;
    format.shift = 0;
    format.nameWidth = 8;
    return format;
}

w::GroupPart ring(std::vector<w::GeometryPoint> points) {
    w::GroupPart part;
    part.points = std::move(points);
    return part;
}

w::GroupObject groupArea(std::uint16_t type, std::vector<w::GeometryPoint> points) {
    w::GroupObject o;
    o.type = type;
    o.parts = {ring(std::move(points))};
    return o;
}

w::GroupObject thickSegment(std::uint16_t type, w::GeometryPoint from, w::GeometryPoint to,
                            std::int16_t width) {
    w::GroupObject o;
    o.type = type;
    // Objects of this class carry their two ends and a width in place of the parts that groupArea
    // fills.
    o.geometryClass = 5;
    o.segment = {from, to};
    o.width = width;
    return o;
}

w::GroupRefinement refinement(std::uint16_t edge, std::vector<w::GeometryPoint> points) {
    w::GroupRefinement r;
    r.edge = edge;
    r.points = std::move(points);
    return r;
}

GroupMap::GroupMap(const std::vector<w::GroupCell>& cells, bool mergeRefinements)
    : map_(groupFormat(), cells), cacheReady_(cache_.init()) {
    map_.params.mergeRefinements = mergeRefinements;
}

void GroupMap::draw(MapRenderContext& ctx) {
    map::MapDrawParams::init(map_.params, &ctx);
    // The consumer is new for each draw, while the cache it is given belongs to the map; that is
    // what lets decoded rows last into the next frame.
    map::DrawConsumer consumer(map_.params, map::MapLineTraits{}, &cache_, &map_.deferred);
    map_.read(consumer);
}

}  // namespace render::testing
