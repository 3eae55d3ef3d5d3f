#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/RecordingGL.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/context/StripBuilder.h"
#include "render/draw/GLMapRenderer.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render::building_tests {

namespace {

using graphics::color::make;

constexpr std::uint16_t kTower = 19;
constexpr std::uint16_t kShed = 21;
constexpr std::int32_t kFloorHeight = 300;
constexpr std::uint8_t kFloors = 4;
// Bytes as the skin stores them: red first.
constexpr graphics::Color kFill = make(100, 150, 200);
constexpr graphics::Color kWall = make(200, 100, 50);
constexpr graphics::Color kWallEdge = make(10, 20, 30, 128);
constexpr graphics::Color kRoofEdge = make(255, 255, 255, 64);
constexpr graphics::Color kAmbient = make(96, 96, 96);
constexpr graphics::Color kDiffuse = make(192, 192, 192);
// A directional light from (-k, k, -k), k = 0.57735 in 16.16.
constexpr graphics::GLfixed kLight[4] = {-37837, 37837, -37837, 0};
constexpr graphics::GLenum kFan = 6;
constexpr graphics::GLenum kTriangles = 4;

class ClearRecorder final : public GLES1MapRenderer {
public:
    explicit ClearRecorder(graphics::GLState& state) : GLES1MapRenderer(state) { install(this); }
    void clear(std::uint32_t colour, bool withDepth) override { clears.push_back({colour, withDepth}); }
    std::vector<std::pair<std::uint32_t, bool>> clears;
};

// What GL was asked to draw: each call with the colour in force and its
// vertices looked up through its indices when it is made.
struct GLDraw {
    std::int64_t mode = 0;
    std::vector<std::int64_t> colour;
    std::vector<os::Point3> vertices;
};

class DrawRecorder {
public:
    explicit DrawRecorder(graphics::RecordingGL& gl) {
        gl.onCall("glColor4x", [this](const graphics::GLCall& c) {
            colour_ = {c.integer(0), c.integer(1), c.integer(2), c.integer(3)};
            return 0;
        });
        gl.onCall("glVertexPointer", [this](const graphics::GLCall& c) {
            vertices_ = static_cast<const graphics::GLfixed*>(c.pointer(3));
            return 0;
        });
        gl.onCall("glDrawElements", [this](const graphics::GLCall& c) {
            GLDraw d;
            d.mode = c.integer(0);
            d.colour = colour_;
            const auto* indices = static_cast<const std::uint16_t*>(c.pointer(3));
            for (std::int64_t i = 0; i < c.integer(1); ++i) {
                const graphics::GLfixed* v = vertices_ + 3 * indices[i];
                d.vertices.push_back(os::Point3{v[0], v[1], v[2]});
            }
            draws.push_back(d);
            return 0;
        });
    }
    std::vector<GLDraw> draws;

private:
    std::vector<std::int64_t> colour_;
    const graphics::GLfixed* vertices_ = nullptr;
};

std::vector<std::int64_t> glColour(graphics::Color c) {
    return {graphics::color::red(c) << 8, graphics::color::green(c) << 8, graphics::color::blue(c) << 8,
            graphics::color::alpha(c) << 8};
}

testing::SkinDataBuilder buildingSkin() {
    testing::SkinDataBuilder data;
    graphics::PolygonStyle tower = testing::areaRecord(kTower, kTower, 30, kFill);
    tower.cn = kWall;
    tower.c6 = kWallEdge;
    tower.c7 = kRoofEdge;
    data.add(tower);
    // No wall colour and no outlines: walls in the fill colour.
    data.add(testing::areaRecord(kShed, kShed, 30, kFill));
    data.colour(67, kAmbient);
    data.colour(68, kDiffuse);
    data.general(4, kFloorHeight);
    return data;
}

class BuildingsTest : public ::testing::Test {
protected:
    BuildingsTest() : data_(buildingSkin()), frame_(data_) {}

    void SetUp() override {
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        scene_.glState()->setLightPosition(kLight);
        RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) = 0;
        frame_.ctx.meshStrips()->clear();
    }

    MapRenderContext& ctx() { return frame_.ctx; }

    // A square of 1024 units south-east of the view's centre, its west edge
    // on the centre's meridian, ring A (south-west), B, C, D.
    std::vector<os::Point> square() const {
        const os::Point c = frame_.ctx.view().center;
        return {{c.x, c.y - 1024}, {c.x, c.y}, {c.x + 1024, c.y}, {c.x + 1024, c.y - 1024}};
    }

    void addBuilding(std::uint16_t type, const std::vector<os::Point>& ring) {
        os::Rect bounds;
        bounds.extendPoints(ring.data(), static_cast<std::int32_t>(ring.size()));
        ctx().addPolygon(type, kFloors, ring.data(), rings_, kRoof, bounds, map::PackedStyle16());
    }

    // A map point relative to the eye, at the roof or on the ground.
    os::Point3 roof(const os::Point& p) const {
        const os::Point3& eye = frame_.ctx.perspective().eye;
        // The skin's storey is in centimetres: 3 m is 161 map units.
        return os::Point3{p.x - eye.x, p.y - eye.y, kFloors * 161 - eye.z};
    }
    os::Point3 ground(const os::Point& p) const {
        const os::Point3& eye = frame_.ctx.perspective().eye;
        return os::Point3{p.x - eye.x, p.y - eye.y, -eye.z};
    }

    static constexpr std::uint16_t rings_[2] = {4, 0};
    static constexpr std::uint16_t kRoof[7] = {6, 0, 1, 2, 0, 2, 3};

    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
};

TEST_F(BuildingsTest, WallsThatFaceTheCameraThenTheRoofThenTheOutlines) {
    ClearRecorder renderer(*scene_.glState());
    DrawRecorder recorder(gl_);
    const std::vector<os::Point> ring = square();
    addBuilding(kTower, ring);
    const os::Point &a = ring[0], &b = ring[1], &c = ring[2], &d = ring[3];
    ctx().drawTiltedPolygons3D();

    // The GL frame starts from the key colour that is left out when it is
    // laid over the page (red, green, blue in memory order): a clear to the
    // map's background would hide the page under it.
    ASSERT_EQ(renderer.clears.size(), 1u);
    const graphics::Color key = graphics::GLSceneHost::kKeyColour;
    EXPECT_EQ(renderer.clears[0],
              std::make_pair(graphics::color::red(key) | graphics::color::green(key) << 8 |
                                 graphics::color::blue(key) << 16,
                             true));
    // The west wall (A to B, straight up the screen) and the south wall
    // (the closing one, D to A); B to C runs left to right and C to D away
    // from the centre column, so both face away.
    ASSERT_EQ(recorder.draws.size(), 3u);
    const GLDraw& west = recorder.draws[0];
    EXPECT_EQ(west.mode, kFan);
    EXPECT_EQ(west.vertices, (std::vector<os::Point3>{roof(b), ground(b), ground(a), roof(a)}));
    // Its normal points west, away from the light: E = -37837, each channel
    // (192 x wall x E >> 24) + 96.
    EXPECT_EQ(west.colour, glColour(make(96 - 87, 96 - 44, 96 - 22)));
    const GLDraw& south = recorder.draws[1];
    EXPECT_EQ(south.mode, kFan);
    EXPECT_EQ(south.vertices, (std::vector<os::Point3>{roof(a), ground(a), ground(d), roof(d)}));
    // Facing south, toward the light: brighter than the ambient (about
    // 96 + 86, 96 + 43, 96 + 21).
    ASSERT_EQ(south.colour.size(), 4u);
    EXPECT_NEAR(south.colour[0] >> 8, 182, 2);
    EXPECT_NEAR(south.colour[1] >> 8, 139, 2);
    EXPECT_NEAR(south.colour[2] >> 8, 117, 2);
    EXPECT_EQ(south.colour[3], 255 << 8);
    const GLDraw& top = recorder.draws[2];
    EXPECT_EQ(top.mode, kTriangles);
    EXPECT_EQ(top.colour, glColour(kFill)) << "the roof keeps the fill, unblended";
    EXPECT_EQ(top.vertices, (std::vector<os::Point3>{roof(a), roof(b), roof(c), roof(a), roof(c), roof(d)}));
    EXPECT_EQ(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 2u + 2u + 6u);

    // Wall edges from roof to ground at A and B (the first wall) and at D
    // (the closing wall; A was drawn with the first), then the roof's loop.
    const StripBuilder& strips = *ctx().meshStrips();
    ASSERT_EQ(strips.heads().size(), 2u);
    EXPECT_EQ(strips.heads()[0].kind, 0);
    EXPECT_EQ(strips.heads()[0].colour, make(105, 60, 40)) << "colour 3 half over the wall";
    EXPECT_EQ(strips.heads()[0].count, 6);
    EXPECT_EQ(strips.heads()[1].kind, 1);
    EXPECT_EQ(strips.heads()[1].colour, make(138, 176, 213)) << "colour 4 a quarter over the fill";
    EXPECT_EQ(strips.heads()[1].first, 6);
    EXPECT_EQ(strips.heads()[1].count, 4);
    EXPECT_EQ(std::vector<os::Point3>(strips.points().begin(), strips.points().end()),
              (std::vector<os::Point3>{roof(a), ground(a), roof(b), ground(b), roof(d), ground(d), roof(a),
                                       roof(b), roof(c), roof(d)}));
}

TEST_F(BuildingsTest, WithoutAWallFacingTheCameraNoRoofAndNoOutline) {
    ClearRecorder renderer(*scene_.glState());
    DrawRecorder recorder(gl_);
    // A sliver on the centre column: every edge runs straight up or down the
    // screen by less than 5/256 of a pixel.
    const os::Point c = ctx().view().center;
    // The context keeps the points until the pass.
    const std::vector<os::Point> sliver = {{c.x, c.y}, {c.x, c.y + 1}, {c.x, c.y + 2}, {c.x, c.y + 1}};
    addBuilding(kTower, sliver);
    ctx().drawTiltedPolygons3D();
    EXPECT_TRUE(recorder.draws.empty());
    EXPECT_FALSE(ctx().meshStrips()->hasPoints());
    EXPECT_EQ(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 0u);
}

// The view's top row for fitting is in pixels, the walls' rows in 24.8: a
// building wholly above that row has no walls, the same one below has.
TEST_F(BuildingsTest, NoWallsAboveTheTopRowOfTheGround) {
    ClearRecorder renderer(*scene_.glState());
    DrawRecorder recorder(gl_);
    const std::int32_t top = ctx().view().fitTopRow;
    ASSERT_GT(top, 20);
    const std::vector<os::Point> above = frame_.box(100, top - 12, 140, top - 4);
    addBuilding(kShed, above);
    ctx().drawTiltedPolygons3D();
    EXPECT_TRUE(recorder.draws.empty());
    const std::vector<os::Point> below = frame_.box(100, top + 4, 140, top + 12);
    addBuilding(kShed, below);
    ctx().drawTiltedPolygons3D();
    EXPECT_FALSE(recorder.draws.empty());
}

TEST_F(BuildingsTest, FarthestFirstClearedOnceAndNothingWithoutARenderer) {
    DrawRecorder recorder(gl_);
    std::vector<os::Point> near = square();
    std::vector<os::Point> far = square();
    for (os::Point& p : far) p.y += 6000;
    addBuilding(kShed, near);
    addBuilding(kShed, far);
    // No renderer: the tilted view draws no buildings.
    ctx().drawTiltedPolygons3D();
    EXPECT_TRUE(recorder.draws.empty());

    ClearRecorder renderer(*scene_.glState());
    ctx().drawTiltedPolygons3D();
    ASSERT_EQ(ctx().tiltedPolygons().size(), 2u);
    EXPECT_GT(ctx().tiltedPolygons()[0].depthKey, ctx().tiltedPolygons()[1].depthKey);
    ASSERT_FALSE(recorder.draws.empty());
    // The first wall drawn belongs to the first record after the sort; the
    // shed's walls are lit from its fill, having no wall colour.
    const os::Point* first = ctx().tiltedPolygons()[0].points;
    EXPECT_EQ(recorder.draws[0].vertices.back(), roof(first[0]));
    EXPECT_EQ(renderer.clears.size(), 1u);
    EXPECT_FALSE(ctx().meshStrips()->hasPoints()) << "no outline colours";

    // Triangles already counted in this frame: no second clear.
    ctx().drawTiltedPolygons3D();
    EXPECT_EQ(renderer.clears.size(), 1u);
}

// --- The strip builder ------------------------------------------------------------------

TEST(StripBuilder, SegmentStripsOfOneColourGoOnPointStripsAlwaysStartAfresh) {
    StripBuilder s;
    const os::Point3 p{1, 2, 3}, q{4, 5, 6};
    s.beginStrip(0xFF0000FFu, false);
    s.addSegment(p, q);
    s.endStrip();
    s.beginStrip(0xFF0000FFu, false);
    s.addSegment(q, p);
    s.endStrip();
    s.beginStrip(0xFF00FF00u, false);
    s.endStrip();  // nothing added: dropped again
    const os::Point3 loop[3] = {{7, 7, 7}, {8, 8, 8}, {9, 9, 9}};
    s.beginStrip(0xFFFF0000u, true);
    s.addSegment(p, q);  // not into a point strip
    s.addPoints(loop, 3);
    s.endStrip();
    ASSERT_EQ(s.heads().size(), 2u);
    EXPECT_EQ(s.heads()[0].count, 4);
    EXPECT_EQ(s.heads()[0].first, 0);
    EXPECT_EQ(s.heads()[1].first, 4);
    EXPECT_EQ(s.heads()[1].count, 3);
    EXPECT_EQ(std::vector<std::uint16_t>(s.indices().begin(), s.indices().end()),
              (std::vector<std::uint16_t>{0, 1, 2, 3}));

    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    gl.clearCalls();
    const std::uint32_t segments = RenderCounters::at(RenderCounters::kStripSegments);
    s.draw(scene.glState()->functions());
    EXPECT_EQ(gl.trace(),
              (std::vector<std::string>{"glVertexPointer(3, 5132, 0, ptr)", "glColor4x(65280, 0, 0, 65280)",
                                        "glDrawElements(1, 4, 5123, ptr)", "glColor4x(0, 0, 65280, 65280)",
                                        "glDrawArrays(2, 4, 3)"}));
    EXPECT_EQ(RenderCounters::at(RenderCounters::kStripSegments) - segments, 7u);

    s.clear();
    EXPECT_FALSE(s.hasPoints());
    EXPECT_TRUE(s.heads().isEmpty());
}

TEST(StripBuilder, StopsAtTheLimitUntilCleared) {
    StripBuilder s;
    const os::Point3 p{1, 1, 1};
    s.beginStrip(1, false);
    for (std::uint32_t i = 0; i < StripBuilder::kMaxPoints / 2; ++i) s.addSegment(p, p);
    EXPECT_FALSE(s.overflowed()) << "exactly at the limit";
    EXPECT_EQ(s.points().size(), StripBuilder::kMaxPoints);
    s.addSegment(p, p);
    EXPECT_TRUE(s.overflowed());
    EXPECT_EQ(s.points().size(), StripBuilder::kMaxPoints);
    // Everything after is ignored, point strips too.
    s.beginStrip(2, true);
    s.addPoints(&p, 1);
    EXPECT_EQ(s.heads().size(), 1u);
    EXPECT_EQ(s.points().size(), StripBuilder::kMaxPoints);

    s.clear();
    EXPECT_FALSE(s.overflowed());
    std::vector<os::Point3> many(StripBuilder::kMaxPoints + 1, p);
    s.beginStrip(2, true);
    s.addPoints(many.data(), static_cast<std::uint32_t>(many.size()));
    EXPECT_TRUE(s.overflowed());
    EXPECT_FALSE(s.hasPoints());
}

}  // namespace

}  // namespace render::building_tests
