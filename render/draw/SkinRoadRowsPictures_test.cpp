// Pictures of the road rows in the tilted calibrated view (half size) with
// the default skin's line styles: a crossing under a bridge, a tunnel with
// its walls, a ramp over two levels and the cursor between the rows.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinRoadRows.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

using testing::SkinnedFrame;

// Line codes of the default skin: motorway link (orange) and service road.
constexpr std::uint16_t kLink = 0x0B;
constexpr std::uint16_t kService = 0x07;

// Draws a box of the cursor's colour around the screen point north of the
// view's centre at the cursor's height.
class BoxCursor final : public CursorHook {
public:
    BoxCursor(const MapViewport& view, std::int32_t north, std::int32_t height)
        : view_(view), north_(north), height_(height) {}
    void drawCursor(graphics::Painter& painter, MapRenderContext&, os::Rect& covered) override {
        os::Point at{0, 0};
        const os::Point c = view_.projectedCenter;
        view_.projectedPoint3ToScreenQ8(os::Point3{c.x, c.y + north_, height_}, at);
        const os::Rect box((at.x >> 8) - 6, (at.y >> 8) - 6, (at.x >> 8) + 6, (at.y >> 8) + 6);
        painter.fillRect(box, 0xFF2020E0u);
        covered = box;
    }

private:
    const MapViewport& view_;
    std::int32_t north_;
    std::int32_t height_;
};

class RoadRowPictures : public testing::DefaultMapSkinLook {
protected:
    static constexpr std::int32_t kNorth = 120;

    RoadRowPictures()
        // The package holds no variant for the half-size screen: it is
        // loaded for the full calibrated screen.
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, testing::kScreen.x, testing::kScreen.y),
          painter_(graphics::Argb32, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y) {}

    void open() {
        MapViewport view = SkinnedFrame::halfView();
        view.setTilt(SkinnedFrame::kSize, 25);
        ctx_.begin(&painter_, os::Rect(0, 0, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y), view,
                   os::RefPtr<Skin>(skin_->skin()), SkinnedFrame::kScreen, nullptr, false, false);
        ctx_.beginDraw();
        painter_.fillRect(os::Rect(0, 0, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y),
                          ctx_.backgroundColour());
        unit_ = ctx_.view().pixelsToMap(1, 0);
        skin().clearOverlays();
    }

    Skin& skin() { return *skin_->skin(); }

    // A line of the type through points given in pixels of the ground from
    // a point north of the view's centre, which lies low on the screen (x
    // east, y north), with their heights, in the row.
    void add(std::int32_t row, std::uint16_t type, const std::vector<os::Point3>& pixels) {
        PolylineRecord record;
        record.roadType = type;
        record.row = static_cast<std::uint8_t>(row + 1);
        record.secondFlags = PolylineRecord::kKeepEndCaps;
        RoadPiece piece;
        ASSERT_TRUE(ctx_.buildRoadStyle(record, nullptr, piece.style)) << type;
        piece.type = type;
        piece.pointCount = static_cast<std::int32_t>(pixels.size());
        const os::Point c = ctx_.view().projectedCenter;
        std::vector<os::Point3> points;
        for (const os::Point3& p : pixels)
            points.push_back(os::Point3{c.x + p.x * unit_, c.y + (p.y + kNorth) * unit_, p.z});
        ASSERT_TRUE(ctx_.roadMesh()->addPiece(row, piece, points.data()));
    }

    void finish(const char* name) {
        skin().drawRoadRows(ctx_, 0);
        skin().clearOverlays();
        ctx_.endFrame();
        graphics::testing::saveForLooking(painter_, name);
        EXPECT_EQ(graphics::testing::compareWithGolden(painter_, __FILE__, name), "");
    }

    graphics::Painter painter_;
    testing::FixedUnits units_;
    MapRenderContext ctx_{SkinnedFrame::kScreen, nullptr, &units_, nullptr, false};
    std::int32_t unit_ = 1;
};

TEST_F(RoadRowPictures, CrossingUnderABridge) {
    open();
    add(4, kService, {{-200, 40, 0}, {200, 40, 0}});
    add(5, kLink, {{-120, -80, 0}, {-50, 10, 512}});
    add(6, kLink, {{-50, 10, 512}, {50, 90, 512}});
    add(5, kLink, {{50, 90, 512}, {120, 180, 0}});
    finish("road_rows_bridge");
}

TEST_F(RoadRowPictures, TunnelWithWalls) {
    open();
    add(3, kLink, {{-100, -100, 0}, {-60, -40, -512}});
    add(2, kLink, {{-60, -40, -512}, {0, 40, -512}, {80, 160, -512}});
    add(3, kLink, {{80, 160, -512}, {120, 220, 0}});
    add(4, kService, {{-200, 60, 0}, {200, 60, 0}});
    finish("road_rows_tunnel");
}

TEST_F(RoadRowPictures, RampOverTwoLevels) {
    open();
    add(4, kService, {{-200, 20, 0}, {200, 20, 0}});
    add(6, kService, {{-200, 100, 512}, {200, 100, 512}});
    add(5, kLink, {{-150, -80, 0}, {-40, 40, 512}});
    add(7, kLink, {{-40, 40, 512}, {60, 160, 1024}});
    add(8, kLink, {{60, 160, 1024}, {200, 160, 1024}});
    finish("road_rows_ramp");
}

TEST_F(RoadRowPictures, CursorBetweenTheGroundAndABridge) {
    open();
    BoxCursor cursor(ctx_.view(), kNorth * unit_, 0);
    skin().setCursorHook(0, &cursor);
    add(2, kLink, {{-20, -150, -512}, {-20, 150, -512}});
    add(4, kService, {{-200, 0, 0}, {200, 0, 0}});
    add(6, kLink, {{-200, -40, 512}, {200, -40, 512}});
    finish("road_rows_cursor");
}

}  // namespace

}  // namespace render
