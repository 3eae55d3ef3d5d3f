// A label tile on its own: an owner that answers for the layout (record
// pools, a recording drawing target, the 480 x 272 screen, skin words that
// name themselves), a tile prepared over the calibrated view, and a frame
// over that view for the draw passes.  Positions are chosen in tile pixels
// and carried to map units through the tile, so that tests read in the
// units the placement works in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/system/Clock.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/testing/RecordingLabelTarget.h"
#include "render/testing/ViewFixtures.h"

namespace render::testing {

class FixtureTileOwner : public LabelTileOwner {
public:
    LabelRecordPools& recordPools() override { return pools; }
    StreetRegistry* streetRegistry() override { return nullptr; }
    LabelDrawTarget& drawTarget() override { return *target; }
    const os::Rect& screenRect() const override { return screen; }
    const os::Rect& screenRect16() const override { return screen16; }
    bool hasScreenMask() const override { return false; }
    bool isMasked(std::int32_t, std::int32_t) const override { return false; }
    bool overlapsExcluded(const os::Rect& rect16) const override {
        return !excluded16.isEmpty() && excluded16.overlapsPixels(rect16);
    }
    bool queueNeighbourLabel(LabelTile&, const MapViewport&, const os::Rect&, std::int32_t, std::int32_t,
                             const MapLabel&, bool) override {
        return false;
    }
    bool reserveLinePath(LabelTile&, std::int32_t, std::int32_t, const PathPoint*, std::uint32_t,
                         bool& suspended) override {
        suspended = false;
        return true;
    }
    std::int32_t scaleFactor() const override { return scale; }
    // Word w of the map style record reads 0xFF0000ww.
    std::uint32_t mapStyleWord(std::int32_t word) const override {
        return 0xFF000000u | static_cast<std::uint32_t>(word);
    }
    os::Point userPointMarkerSize() const override { return os::Point{8, 8}; }
    void pointIcon(const MapViewport&, std::uint16_t, const os::String&, std::uint8_t, LabelIconSpec& out,
                   bool& centered) override {
        out = kNoLabelIcon;
        centered = false;
    }
    void labelIcon(MapRenderContext&, std::uint16_t, const os::String&, std::uint8_t, std::int32_t, bool,
                   LabelIconSpec& out, bool& centered) override {
        out = kNoLabelIcon;
        centered = false;
    }
    std::uint16_t iconSizeClass(MapRenderContext&, std::int32_t) override { return 0; }
    bool hasOwnLabelIn(const os::String&, const os::Rect&) const override { return false; }

    LabelRecordPools pools;
    std::unique_ptr<RecordingLabelTarget> ownTarget = std::make_unique<RecordingLabelTarget>();
    LabelDrawTarget* target = ownTarget.get();
    os::Rect screen{0, 0, 480, 272};
    os::Rect screen16{0, 0, 480 << 16, 272 << 16};
    os::Rect excluded16;
    std::int32_t scale = 1;
};

// Font 1 has a line of 16 pixels, so the fine cell is 8 pixels; every
// other font has glyphs 6 pixels wide on a 12-pixel line.
class LabelTileFixture : public ::testing::Test {
protected:
    static constexpr FrameScreen kFrame{480, 272, 0};
    static constexpr std::int32_t kShift = 16;

    LabelTileFixture()
        : clock_(1000), ticks_(clock_), page_(480, 272), frame_(kFrame, nullptr, &units_, nullptr, false) {
        owner_.ownTarget->setFont(LabelTile::kTinyFont, 6, 16);
        owner_.ownTarget->setDefaultFont(6, 12);
        // The anchor in the middle of the screen, on the middle of the square
        // around the calibrated view's centre: the tile's middle pixel shows
        // at (240, 136).
        view_ = calibratedView();
        view_.setScreenRect(kScreen, 0);
        const os::Rect square = squareAtCentre();
        view_.setCenter(nullptr, os::Point{square.x0 + (square.x1 - square.x0) / 2,
                                           square.y0 + (square.y1 - square.y0) / 2});
    }
    ~LabelTileFixture() override {
        if (frame_.isDrawing()) frame_.endFrame();
    }

    // The aligned square of side 2^kShift around the view's centre.
    os::Rect squareAtCentre(std::int32_t dx = 0, std::int32_t dy = 0) const {
        const std::int32_t side = 1 << kShift;
        const std::int32_t x0 = (view_.center.x & ~(side - 1)) + dx * side;
        const std::int32_t y0 = (view_.center.y & ~(side - 1)) - dy * side;
        return os::Rect(x0, y0, x0 + side, y0 + side);
    }

    std::unique_ptr<LabelTile> makeTile(bool confined = false, std::int32_t dx = 0, std::int32_t dy = 0) {
        auto tile = std::make_unique<LabelTile>(owner_, confined);
        EXPECT_TRUE(tile->prepare(view_, squareAtCentre(dx, dy)));
        return tile;
    }

    // The tile's middle pixel, which the view shows in the middle of the
    // screen.
    static os::Point middle(const LabelTile& tile) {
        return os::Point{tile.pixelWidth() / 2, tile.pixelHeight() / 2};
    }

    // A map point that the tile puts on the pixel: the conversion back from
    // pixels may land a pixel short, so the nearest point that comes back
    // whole is searched for.
    static os::Point at(const LabelTile& tile, std::int32_t px, std::int32_t py) {
        const os::Point m = tile.pixelToMap(px, py);
        for (std::int32_t step = 0; step <= 512; step += 8)
            for (const os::Point d : {os::Point{step, 0}, os::Point{0, step}, os::Point{step, step},
                                      os::Point{-step, 0}, os::Point{0, -step}, os::Point{step, -step},
                                      os::Point{-step, step}, os::Point{-step, -step}}) {
                const os::Point c{m.x + d.x, m.y + d.y};
                if (tile.mapToPixel(c.x, c.y) == os::Point{px, py}) return c;
            }
        ADD_FAILURE() << "no map point lands on pixel " << px << ", " << py;
        return m;
    }

    // Opens a frame over the view for the draw passes.
    MapRenderContext& openFrame() {
        if (frame_.isDrawing()) frame_.endFrame();
        frame_.begin(&page_, screenRectOf(kFrame), view_, nullptr, kFrame, nullptr, true, false);
        frame_.beginDraw();
        return frame_;
    }

    RecordingLabelTarget& target() { return *owner_.ownTarget; }

    os::ManualTickSource clock_;
    os::ScopedTickSource ticks_;
    FixedUnits units_;
    graphics::Bitmap page_;
    MapViewport view_;
    MapRenderContext frame_;
    FixtureTileOwner owner_;
};

}  // namespace render::testing
