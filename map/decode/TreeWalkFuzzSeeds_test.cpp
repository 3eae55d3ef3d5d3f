// The treewalk_fuzz corpus, made by the map file writer: the walk's sample
// drawing data (every inner kind over every leaf kind) at the zoom of each of
// its levels and in the versions that change the node layout, a second tree
// of plain polygons, a root over a leaf and a group section's cells, and the
// demo town's drawing data at its town level and at its near level (with
// group sections).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/DrawingData.h"
#include "map/testing/FuzzSeeds.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map {
namespace {

namespace w = writer;

// Byte 0: the zoom and the name width less 8, then the data.
std::vector<std::uint8_t> seed(std::uint8_t zoom, const std::vector<std::uint8_t>& tins,
                               std::uint32_t nameWidth = testing::DrawingData::kNameWidth) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(zoom | (nameWidth - 8) << 5)};
    out.insert(out.end(), tins.begin(), tins.end());
    return out;
}

std::vector<std::uint8_t> coverage() {
    testing::DrawingData d;
    w::TinsNodeContent split;
    split.kind = 6;
    split.children = {d.plainPolygon({{100, 100}, {200, 100}, {200, 200}}, {0, 0, 0}, 0),
                      d.plainPolygon({{300, 300}, {400, 300}, {400, 400}, {300, 400}}, {0, 0, 0}, 2)};
    d.content().treeB = split;
    d.content().treeA = d.polyline(7, 0, false, {{0, 0}, {8, 8}}, {0, 0}, 0, 1);
    return d.write().bytes;
}

// Root kind 1 over a polyline and a kind-8 node whose cell holds a raised
// named area, a thick segment, a refined area and a line.
std::vector<std::uint8_t> groups() {
    testing::DrawingData d;
    w::GroupSectionFormat format;
    format.heights = true;
    format.nameWidth = testing::DrawingData::kNameWidth + 1;
    const auto ring = [](std::vector<w::GeometryPoint> points) {
        w::GroupPart part;
        part.points = std::move(points);
        return part;
    };
    w::GroupObject raised;
    raised.type = 3;
    raised.name = 4;
    raised.height = 9;
    raised.parts = {ring({{100, 100, 0}, {900, 100, 0}, {900, 900, 0}, {100, 900, 0}})};
    w::GroupObject thick;
    thick.type = 40;
    thick.geometryClass = 5;
    thick.segment = {w::GeometryPoint{100, 2000, 0}, w::GeometryPoint{3000, 2000, 0}};
    thick.width = 3;
    w::GroupObject refined;
    refined.type = 50;
    refined.parts = {ring({{4000, 4000, 0}, {6000, 4000, 0}, {6000, 6000, 0}, {4000, 6000, 0}})};
    w::GroupRefinement bend;
    bend.points = {{5000, 3800, 0}};
    refined.parts[0].refinements = {bend};
    w::GroupObject line;
    line.type = 100;
    line.geometryClass = 1;
    line.name = 6;
    line.parts = {ring({{0, 8000, 0}, {2000, 8400, 0}, {4000, 8000, 0}})};
    w::GroupCell cell;
    cell.objects = {raised, thick, refined, line};
    const w::GroupSections sections(format, {cell});
    w::TinsNodeContent root;
    root.kind = 1;
    root.children = {d.polyline(7, 0, false, {{0, 0}, {800, 800}}, {0, 0}, 0, 1), w::groupNode({0})};
    root.shrinks.assign(2, {0, 0, 0, 0, 0, 0});
    d.content().pointCapacity = 256;
    d.content().treeA = root;
    return d.writeWithGroups(sections).file.bytes;
}

TEST(MapPainterWalkTest, FuzzSeedCorpusIsTheWritersData) {
    testing::FuzzSeeds seeds;
    for (std::uint8_t zoom : {20, 12, 4})
        seeds.push_back({"sample_zoom" + std::to_string(zoom), seed(zoom, testing::sampleDrawing().tins)});
    for (std::uint32_t version : {3u, 8u})
        seeds.push_back(
            {"sample_v" + std::to_string(version), seed(12, testing::sampleDrawing(version).tins)});
    seeds.push_back({"coverage", seed(0, coverage())});
    seeds.push_back({"groups", seed(0, groups())});
    // The town's map of the demo atlas, at the zoom of its town level.
    const demo::DrawingMap town = demo::writeTownDrawingMap(demo::generateTown(1), 0);
    // The target's name widths start at 8: a town with fewer names is read
    // with wider name ids than it has, which garbles names but no more.
    ASSERT_LE(town.nameWidth, 15u);
    seeds.push_back({"town", seed(20, {town.bytes.begin() + demo::kDrawingDataAt, town.bytes.end()},
                                  std::max(town.nameWidth, 8u))});
    // And at the zoom of its near level, whose group sections the walk reads.
    seeds.push_back({"town_near", seed(24, {town.bytes.begin() + demo::kDrawingDataAt, town.bytes.end()},
                                       std::max(town.nameWidth, 8u))});
    testing::expectCommittedFuzzSeeds(__FILE__, "treewalk_fuzz", seeds);
}

}  // namespace
}  // namespace map
