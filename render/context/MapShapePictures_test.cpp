// One picture per shape class of the map's drawing data, decoded from what
// the map writer wrote and drawn through the render context's batches in
// the calibrated view at half size: the tree's areas (leaves 160 and 164
// and plain polygons), and the group sections' flat meshes, thick segments
// and refined rings.  Each is compared pixel for pixel with its golden and
// drawn a second time from the decoded object cache, which must give the
// same pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "map/decode/MapPainter.h"
#include "mapwriter/GroupSectionWriter.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/ShapeMaps.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

namespace w = map::writer;
using P = w::GeometryPoint;

constexpr std::uint16_t kPark = 20;
constexpr std::uint16_t kWater = 60;
constexpr std::uint16_t kFields = 21;
constexpr std::uint16_t kBuilding = 13;
constexpr std::uint16_t kPlain = map::MapPainter::kPlainPolygonType;
constexpr std::uint16_t kPath = 40;
constexpr std::uint16_t kRail = 41;
constexpr std::uint32_t kParkColour = 0xFF50AF4Cu;
constexpr std::uint32_t kWaterColour = 0xFFF39621u;
constexpr std::uint32_t kFieldsColour = 0xFF3BC1E8u;
constexpr std::uint32_t kBuildingColour = 0xFF8D8D9Eu;
constexpr std::uint32_t kPlainColour = 0xFF0098FFu;
constexpr std::uint32_t kPathColour = 0xFF4A5E79u;
constexpr std::uint32_t kRailColour = 0xFF505050u;
constexpr std::uint32_t kBackground = 0xFFE6F0F5u;
constexpr std::int32_t kAreaPass = 2;

testing::SkinDataBuilder shapeSkin() {
    testing::SkinDataBuilder data;
    data.colour(Skin::kColorBackground, kBackground);
    data.add(testing::areaRecord(75, 75, 30, kBackground));
    for (const auto& [type, colour] :
         {std::pair{kPark, kParkColour}, std::pair{kWater, kWaterColour}, std::pair{kFields, kFieldsColour},
          std::pair{kBuilding, kBuildingColour}, std::pair{kPlain, kPlainColour},
          std::pair{kPath, kPathColour}, std::pair{kRail, kRailColour}})
        data.add(testing::areaRecord(type, type, 30, colour));
    return data;
}

// The view of the pictures: the calibrated view at half size, centred on a
// point of the data's own square.
MapViewport pictureView() {
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setCenter(nullptr, os::Point{1 << 14, 1 << 13});
    return view;
}

// A frame of the pictures' view and skin.
class PictureFrame {
public:
    PictureFrame() : data_(shapeSkin()), frame(data_) {}

    void open() {
        frame.open(nullptr, pictureView());
        frame.ctx.setStage(kAreaPass);
    }
    // Fills what the frame batched, closes it, and compares the picture.
    void finish(const char* name) {
        frame.ctx.flushPolygonBatches();
        frame.close();
        graphics::testing::saveForLooking(frame.painter, name);
        EXPECT_EQ(graphics::testing::compareWithGolden(frame.painter, __FILE__, name), "");
    }
    // Map points under screen points.
    std::array<std::int32_t, 3> at(std::int32_t x, std::int32_t y) const {
        const os::Point m = frame.mapPoint(x, y);
        return {m.x, m.y, 0};
    }
    P point(std::int32_t x, std::int32_t y) const {
        const os::Point m = frame.mapPoint(x, y);
        return P{m.x, m.y, 0};
    }
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const { return frame.pixel(x, y); }

private:
    testing::SkinDataBuilder data_;

public:
    testing::SkinnedFrame frame;
};

// --- Areas of the object tree ---------------------------------------------------------

// Two maps drawn one after the other, as a detail map over a coarser one:
// the coarser map's fields, then the detail map's park (a fan), lake
// (strips) and L-shaped block (a fan from its inner corner), and its plain
// polygon, which erases what the coarser map drew there.  The second frame
// draws every leaf from its cache row.
TEST(MapShapePictures, AreasOfTheObjectTree) {
    PictureFrame f;
    f.open();
    testing::TreeMap coarse;
    coarse.area(testing::stripQuad(kFields, {f.at(-10, 90), f.at(250, 90), f.at(250, 150), f.at(-10, 150)}));
    coarse.open();
    testing::TreeMap detail;
    detail.area(
        testing::fanArea(kPark, {f.at(15, 15), f.at(95, 8), f.at(112, 58), f.at(62, 98), f.at(8, 72)}));
    detail.area(testing::stripQuad(kWater, {f.at(124, 18), f.at(228, 26), f.at(220, 84), f.at(130, 76)}));
    detail.area(testing::fanArea(kBuilding, {f.at(60, 120), f.at(20, 120), f.at(20, 106), f.at(110, 106),
                                             f.at(110, 130), f.at(60, 130)}));
    detail.plain({f.at(140, 100), f.at(232, 100), f.at(186, 130)});
    detail.open();

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1) f.open();
        coarse.draw(f.frame.ctx);
        detail.draw(f.frame.ctx);
        f.finish("shapes_tree_areas");
        EXPECT_EQ(coarse.rows(), 1u);
        EXPECT_EQ(detail.rows(), 4u);
        EXPECT_EQ(f.pixel(55, 50), kParkColour);
        EXPECT_EQ(f.pixel(175, 50), kWaterColour);
        EXPECT_EQ(f.pixel(40, 112), kBuildingColour);
        EXPECT_EQ(f.pixel(40, 126), kFieldsColour) << "beside the block's inner corner";
        EXPECT_EQ(f.pixel(186, 108), kBackground) << "erased";
        EXPECT_EQ(f.pixel(130, 125), kFieldsColour);
    }
}

// --- Group sections ------------------------------------------------------------------

// A hexagon (fan), a quadrilateral (strips) and a triangle.
TEST(MapShapePictures, FlatMeshesOfGroupSections) {
    PictureFrame f;
    f.open();
    w::GroupCell cell;
    w::GroupObject hexagon = testing::groupArea(kPark, {f.point(60, 10), f.point(105, 35), f.point(105, 85),
                                                        f.point(60, 110), f.point(15, 85), f.point(15, 35)});
    w::GroupObject quad =
        testing::groupArea(kFields, {f.point(125, 12), f.point(230, 20), f.point(225, 70), f.point(120, 60)});
    quad.parts[0].fan = false;
    quad.parts[0].strips = {{1, 2, 0, 3}};
    w::GroupObject triangle =
        testing::groupArea(kWater, {f.point(130, 80), f.point(228, 90), f.point(150, 128)});
    cell.objects = {hexagon, quad, triangle};
    testing::GroupMap picture({cell}, false);
    ASSERT_TRUE(picture.loaded());
    picture.draw(f.frame.ctx);
    EXPECT_EQ(picture.rows(), 3u);
    f.finish("shapes_group_meshes");
    EXPECT_EQ(f.pixel(60, 60), kParkColour);
    EXPECT_EQ(f.pixel(175, 40), kFieldsColour);
    EXPECT_EQ(f.pixel(165, 100), kWaterColour);
    EXPECT_EQ(f.pixel(110, 120), kBackground);

    f.open();
    picture.draw(f.frame.ctx);
    f.finish("shapes_group_meshes");
}

// Segments along x, along y and slanted, of different widths: each a
// quadrilateral beside its centre line.
TEST(MapShapePictures, ThickSegmentsOfGroupSections) {
    PictureFrame f;
    f.open();
    const std::int32_t pixel = f.frame.ctx.pixelsToMap(1);
    const auto px = [&](std::int32_t n) { return static_cast<std::int16_t>(n * pixel); };
    w::GroupCell cell;
    cell.objects = {testing::thickSegment(kPath, f.point(20, 30), f.point(220, 30), px(4)),
                    testing::thickSegment(kRail, f.point(30, 50), f.point(30, 125), px(8)),
                    testing::thickSegment(kPath, f.point(60, 120), f.point(200, 60), px(6)),
                    testing::thickSegment(kWater, f.point(120, 110), f.point(225, 110), px(12))};
    testing::GroupMap picture({cell}, false);
    ASSERT_TRUE(picture.loaded());
    picture.draw(f.frame.ctx);
    f.finish("shapes_group_thick_segments");
    // Along growing x the width goes to -y on the map: below the line on
    // the screen.
    EXPECT_EQ(f.pixel(120, 32), kPathColour);
    EXPECT_EQ(f.pixel(120, 27), kBackground);
    EXPECT_EQ(f.pixel(170, 115), kWaterColour);

    f.open();
    picture.draw(f.frame.ctx);
    f.finish("shapes_group_thick_segments");
}

// A coarse square whose four edges are refined outward (the rings merged
// into one outline), and two parts that share an edge, the first refined.
TEST(MapShapePictures, RefinedRingsOfGroupSections) {
    PictureFrame f;
    f.open();
    using testing::refinement;
    w::GroupCell cell;
    // Corners clockwise on the screen from the top left; edge e runs from
    // corner e to corner e + 1.  Refinements in descending edge order.
    w::GroupObject blob =
        testing::groupArea(kWater, {f.point(25, 25), f.point(95, 25), f.point(95, 105), f.point(25, 105)});
    blob.parts[0].refinements = {
        refinement(3, {f.point(12, 85), f.point(8, 65), f.point(12, 45)}),
        refinement(2, {f.point(75, 118), f.point(60, 122), f.point(45, 118)}),
        refinement(1, {f.point(108, 45), f.point(112, 65), f.point(108, 85)}),
        refinement(0, {f.point(45, 12), f.point(60, 8), f.point(75, 12)}),
    };
    w::GroupObject pair;
    pair.type = kPark;
    w::GroupPart left =
        testing::ring({f.point(125, 20), f.point(175, 20), f.point(175, 120), f.point(125, 120)});
    left.sharedEdge = std::array<std::int16_t, 2>{1, 0};
    left.refinements = {refinement(3, {f.point(112, 70)})};
    w::GroupPart right = testing::ring({f.point(228, 20), f.point(228, 120)});
    pair.parts = {left, right};
    cell.objects = {blob, pair};
    testing::GroupMap picture({cell}, true);
    ASSERT_TRUE(picture.loaded());
    picture.draw(f.frame.ctx);
    f.finish("shapes_group_refined_rings");
    EXPECT_EQ(f.pixel(60, 65), kWaterColour);
    EXPECT_EQ(f.pixel(60, 14), kWaterColour) << "inside the refined top edge";
    EXPECT_EQ(f.pixel(20, 20), kBackground);
    EXPECT_EQ(f.pixel(200, 70), kParkColour) << "the second part";
    EXPECT_EQ(f.pixel(120, 70), kParkColour) << "the first part's refinement";

    f.open();
    picture.draw(f.frame.ctx);
    f.finish("shapes_group_refined_rings");
}

}  // namespace

}  // namespace render
