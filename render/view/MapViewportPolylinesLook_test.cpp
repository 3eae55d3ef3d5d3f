// A grid, a ring and a road through the view's polyline operations in the
// flat, Mercator, tilted and globe views, drawn with the raster painter and
// saved for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using testing::degrees;
using testing::FixedUnits;
using testing::kScreen;
using testing::ProjectionScope;
using testing::RecordedScene;

constexpr graphics::Color kLand = graphics::color::make(242, 238, 226);
constexpr graphics::Color kSea = graphics::color::make(170, 205, 235);
constexpr graphics::Color kGrid = graphics::color::make(150, 150, 160);
constexpr graphics::Color kPark = graphics::color::make(150, 210, 140);
constexpr graphics::Color kParkEdge = graphics::color::make(60, 130, 60);
constexpr graphics::Color kCasing = graphics::color::make(120, 70, 20);
// The pixel count at the end of drawAndSave looks for exactly this colour, so nothing else in the
// picture may use it. A shape sharing it could let a test pass with no road drawn.
constexpr graphics::Color kRoad = graphics::color::make(250, 190, 60);

std::int32_t clampLatitude(std::int64_t y) {
    // Sums reach this function in 64 bits and are narrowed only after the clamp. In the globe
    // scene, 12 spacings of 15 degrees run far past the pole, and those points all collapse onto
    // 88 degrees north or south.
    const std::int64_t limit = degrees(0, 88).y;
    return static_cast<std::int32_t>(y > limit ? limit : y < -limit ? -limit : y);
}

// What the scene is made of, in map units around a centre, with a spacing
// that gives the grid about 48 pixels a cell.
struct Scene {
    std::vector<std::vector<Point>> grid;
    // Holds 64 points with the first not repeated at the end. drawAndSave passes that count as a
    // literal, so both must change together.
    std::vector<Point> ring;
    std::vector<Point> road;
};

// The ring's middle lies ringX and ringY spacings from the centre.
Scene sceneAround(const Point& c, std::int64_t spacing, std::int32_t latCos, double ringX = 1.0,
                  double ringY = 1.2) {
    Scene s;
    // latCos counts 0x8000 as one: 0x8000 leaves the east-west spacing equal to the north-south
    // one, and 0x4000 doubles it. The floor of 0x1000 limits the stretch to eight times and keeps
    // the divisor above zero.
    const std::int64_t xSpacing = spacing * 0x8000 / (latCos > 0x1000 ? latCos : 0x1000);
    for (std::int32_t k = -12; k <= 12; ++k) {
        std::vector<Point> meridian, parallel;
        // Each line runs 12 spacings either way in quarter steps, 97 points in all, so that it can
        // bend with the projection instead of joining two distant ends.
        for (std::int32_t j = -48; j <= 48; ++j) {
            meridian.push_back(
                Point{static_cast<std::int32_t>(c.x + k * xSpacing), clampLatitude(c.y + j * spacing / 4)});
            parallel.push_back(
                Point{static_cast<std::int32_t>(c.x + j * xSpacing / 4), clampLatitude(c.y + k * spacing)});
        }
        s.grid.push_back(meridian);
        s.grid.push_back(parallel);
    }
    for (std::int32_t j = 0; j < 64; ++j) {
        const double a = j * 2 * std::numbers::pi / 64;
        s.ring.push_back(
            Point{static_cast<std::int32_t>(c.x + xSpacing * (ringX + 2.2 * std::cos(a))),
                  clampLatitude(c.y + static_cast<std::int64_t>(spacing * (ringY + 1.6 * std::sin(a))))});
    }
    // 81 points cover 10 spacings either side of the centre, and the wave keeps y between 2.5
    // spacings below the centre's and 0.5 above it.
    for (std::int32_t j = -40; j <= 40; ++j) {
        const double t = j / 4.0;
        s.road.push_back(
            Point{static_cast<std::int32_t>(c.x + xSpacing * t),
                  clampLatitude(c.y - static_cast<std::int64_t>(spacing * (1.0 + 1.5 * std::sin(t * 0.8))))});
    }
    return s;
}

// Draws the scene through the view and saves it; answers the painter's
// pixels that show the road.
std::uint32_t drawAndSave(const MapViewport& view, const Scene& scene, const std::string& name) {
    graphics::Painter painter =
        graphics::testing::makePainter(graphics::Argb32, kScreen.x, kScreen.y,
                                       graphics::color::toNative(graphics::Argb32, kLand));
    // Both buffers are reused. Projecting at offset 0 replaces the earlier contents of q8, so each
    // line has to be stroked before the next one is projected.
    os::Vector<Point> q8;
    os::Vector<Point> whole;
    if (view.isGlobe()) {
        // The sea: the globe's disc.
        painter.fillRect(Rect{0, 0, kScreen.x, kScreen.y}, graphics::color::make(30, 30, 50));
        Point disc[72];
        const std::int32_t radius = os::mulDiv(1 << 30, view.ratioNum, view.ratioDen);
        // A quarter turn is 0x20000000, so a whole turn is one more than the largest 32-bit value,
        // and the arc stops a single unit short of it. Repeated points are dropped, so n may be
        // less than 72.
        const std::uint32_t n = view.horizonArcQ8(0, 0x7FFFFFFF, radius, 72, disc, nullptr);
        painter.fillPolygon(disc, static_cast<std::int32_t>(n), kSea);
    }
    if (view.tiltInUse != 90) {
        painter.fillRect(Rect{0, 0, kScreen.x, view.skyRow}, graphics::color::make(200, 225, 250));
    }
    // The ring filled as a polygon (whole pixels, made 24.8 for the fill)
    // and outlined as a closed line.
    const std::uint32_t filled = view.projectPolygonScaled(scene.ring.data(), 64, whole, true, 1, 1);
    // The added 128 is half a pixel and moves each corner to its pixel's centre: column 10 becomes
    // 2688, which is 10.5 in 24.8.
    for (Point& p : whole) p = Point{p.x * 256 + 128, p.y * 256 + 128};
    painter.fillPolygon(whole.data(), static_cast<std::int32_t>(filled), kPark);
    for (const std::vector<Point>& line : scene.grid) {
        const std::uint32_t n = view.projectPolylineQ8(line.data(), static_cast<std::uint32_t>(line.size()),
                                                       ScreenPointBuffer{&q8, 0}, false, nullptr);
        // A grid line that is wholly out of view can leave no points, and fewer than two make no
        // stroke.
        if (n >= 2) painter.strokePolylineFixedPx(q8.data(), n, kGrid, 1);
    }
    std::uint32_t n = view.projectPolylineQ8(scene.ring.data(), 64, ScreenPointBuffer{&q8, 0}, true, nullptr);
    // The closed projection leaves out the return to the first point, so that point is appended
    // here and counted by n + 1. If it cannot be appended, the outline is skipped.
    if (n >= 2 && q8.pushBack(q8[0])) painter.strokePolylineFixedPx(q8.data(), n + 1, kParkEdge, 2);
    n = view.projectPolylineQ8(scene.road.data(), static_cast<std::uint32_t>(scene.road.size()),
                               ScreenPointBuffer{&q8, 0}, false, nullptr);
    if (n >= 2) {
        // The casing goes first, so the narrower road on top leaves about 1.5 pixels of it showing
        // on each side.
        painter.strokePolylineFixedPx(q8.data(), n, kCasing, 7);
        painter.strokePolylineFixedPx(q8.data(), n, kRoad, 4);
    }
    // A fatal assertion cannot be used in a function that returns a value; after a failed save the
    // road is still counted.
    EXPECT_FALSE(graphics::testing::saveForLooking(painter, name).empty()) << name;
    std::uint32_t road = 0;
    const std::uint32_t roadValue = graphics::color::toNative(graphics::Argb32, kRoad);
    for (std::int32_t y = 0; y < kScreen.y; ++y)
        for (std::int32_t x = 0; x < kScreen.x; ++x)
            road += graphics::testing::nativeAt(painter, x, y) == roadValue;
    return road;
}

MapViewport viewAt(float scale, const Point& center, std::int32_t anchorMode) {
    const FixedUnits metric;
    MapViewport view;
    view.setScreenRect(kScreen, anchorMode);
    view.setScale(kScreen, metric, nullptr, scale);
    view.setCenter(nullptr, center);
    return view;
}

TEST(ViewPolylinesLook, GridRingAndRoadInEveryProjection) {
    RecordedScene gl;
    {
        const MapViewport flat = viewAt(18.0f, degrees(10, 50), 0);
        ASSERT_TRUE(flat.isFlatProjection());
        EXPECT_GT(drawAndSave(flat, sceneAround(flat.center, flat.pixelsToMap(48, 0), flat.latCos),
                              "view_polylines_flat"),
                  100u);
    }
    {
        // Declared before the view, the scope covers both its set-up and its drawing, and it ends
        // with this block, before the tilted view is built.
        const ProjectionScope mercator(ProjectionMode::kMercator);
        const MapViewport view = viewAt(17.0f, degrees(10, 50), 0);
        EXPECT_GT(drawAndSave(view, sceneAround(view.center, view.pixelsToMap(48, 0), 0x8000),
                              "view_polylines_mercator"),
                  100u);
    }
    {
        MapViewport tilted = viewAt(3.0f, degrees(37.6, 55.75), 2);
        tilted.setRotation(20);
        tilted.setTilt(kScreen, 25);
        // The tilt in use is checked first, since a picture drawn at another tilt would not show
        // what its name says.
        ASSERT_EQ(tilted.tiltInUse, 25);
        EXPECT_GT(drawAndSave(tilted, sceneAround(tilted.center, tilted.pixelsToMap(48, 0), tilted.latCos),
                              "view_polylines_tilted"),
                  100u);
    }
    {
        const MapViewport globe = viewAt(28.0f, degrees(20, 35), 0);
        ASSERT_TRUE(globe.isGlobe());
        // The ring reaches round the globe's edge: its hidden part closes
        // along the rim.
        EXPECT_GT(drawAndSave(globe, sceneAround(globe.center, degrees(0, 15).y, 0x8000, 4.8, 0.3),
                              "view_polylines_globe"),
                  100u);
    }
}

}  // namespace
}  // namespace render
