// A render context for the atlas's map selection: a flat view of a screen
// of pixels, each unitsPerPixel map units wide and high (screen y grows with
// map y), and a real cell raster into which polygons are painted cell by
// cell: a cell takes the value when its middle lies inside the polygon.  It
// records what the atlas draws, one entry for each map's pass.
// Header-only, for the bench as well as the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/testing/PlainRenderContext.h"

namespace map::testing {

// PlainViewport with a tilt of its own.
class TiltedPlainViewport : public PlainViewport {
public:
    std::int32_t tilt() const override { return tiltValue; }
    std::int32_t tiltValue = topDownTilt();
};

class CellGridContext : public MapRenderContextSeam {
public:
    struct Drawn {
        std::int32_t map = -1;
        std::int32_t stage = 0;
        bool detail = false;
        bool clipped = false;
        bool masked = false;
        bool operator==(const Drawn&) const = default;
    };

    CellGridContext() { sync(); }

    // Moves the view: map point origin at the screen's top-left pixel.
    void show(const os::Point& at, std::int32_t unitsPerPixel, const os::Point& pixels) {
        origin = at;
        units = unitsPerPixel;
        screen = pixels;
        sync();
    }

    std::int32_t stage() const override { return stage_; }
    void setStage(std::int32_t stage) override { stage_ = stage; }
    void drawQueuedObjects() override {}
    bool dualClip() const override { return false; }
    void setDualClip(bool) override {}
    const graphics::MapViewportSeam& viewport() const override { return view; }
    std::uint32_t backgroundColour() const override { return 0; }
    graphics::Painter* painter() override { return raster_; }
    bool isRectVisible(const os::Rect& rect) const override { return view.visible.overlaps(rect); }
    os::Rect clipRect() const override { return view.visible; }
    std::int32_t scaleLevel() const override { return view.level; }
    std::int32_t currentLevelScale() const override { return levelValue; }

    void fillSurface(std::uint32_t value) override {
        if (raster_) raster_->fillRect(os::Rect(0, 0, raster_->width(), raster_->height()), value);
    }

    void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t value) override {
        ++fills;
        if (!raster_ || count < 3) return;
        for (std::int32_t cy = 0; cy < raster_->height(); ++cy) {
            auto* row = reinterpret_cast<std::uint32_t*>(raster_->target->row(cy));
            for (std::int32_t cx = 0; cx < raster_->width(); ++cx) {
                // The cell's middle in map units.
                const std::int64_t px = std::int64_t{cx} * cell_ + cell_ / 2 - margin_;
                const std::int64_t py = std::int64_t{cy} * cell_ + cell_ / 2 - margin_;
                const std::int64_t mx = origin.x + px * units + units / 2;
                const std::int64_t my = origin.y + py * units + units / 2;
                if (inside(points, count, mx, my)) row[cx] = value;
            }
        }
    }

    os::Point screenSize() const override {
        return os::Point{screen.x + 2 * margin_, screen.y + 2 * margin_};
    }
    void setScreenMargin(std::int32_t pixels) override {
        margin_ = pixels;
        sync();
    }
    void setCellRaster(graphics::Painter* raster, std::int32_t cell) override {
        raster_ = raster;
        cell_ = cell;
    }
    std::uint8_t skinCellFactor() const override { return factor; }
    std::int32_t horizonOffset() const override { return horizon; }
    bool is3D() const override { return threeD; }
    bool modelDetail() const override { return false; }
    ObjectSelection* modelTypeSelection() override { return selection; }
    void beginFrame() override { ++frames; }
    void setCurrentMapNumber(std::int32_t n) override { current_ = n; }
    void setDetailFlag(bool on) override { detail_ = on; }
    void setHighestLevel(std::int32_t level) override { highestLevel = level; }
    void flushLevel() override { drawn.push_back(Drawn{-1, stage_, false, false, false}); }
    void finishMapPasses() override { drawn.push_back(Drawn{current_, stage_, detail_, clipped_, masked_}); }
    void setCellMask(const graphics::Painter* mask, std::uint32_t, std::int32_t) override {
        masked_ = mask != nullptr;
    }
    void setClipPolygons(const std::vector<std::vector<os::Point>>* polygons) override {
        clipped_ = polygons != nullptr;
        if (polygons) clipRings = *polygons;
    }

    TiltedPlainViewport view;
    os::Point origin{0, 0};
    std::int32_t units = 100;
    os::Point screen{64, 32};
    std::int32_t levelValue = 20;
    std::uint8_t factor = 1;
    std::int32_t horizon = 0;
    bool threeD = false;
    ObjectSelection* selection = nullptr;

    std::vector<Drawn> drawn;
    std::vector<std::vector<os::Point>> clipRings;
    std::uint32_t fills = 0;
    std::uint32_t frames = 0;
    std::int32_t highestLevel = -1;

private:
    void sync() {
        const std::int64_t x0 = std::int64_t{origin.x} - std::int64_t{margin_} * units;
        const std::int64_t y0 = std::int64_t{origin.y} - std::int64_t{margin_} * units;
        const std::int64_t x1 = std::int64_t{origin.x} + std::int64_t{screen.x + margin_} * units - 1;
        const std::int64_t y1 = std::int64_t{origin.y} + std::int64_t{screen.y + margin_} * units - 1;
        view.visible = os::Rect(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1));
    }

    // Even-odd, boundary points counted inside through the half-open rule.
    static bool inside(const os::Point* p, std::uint32_t count, std::int64_t x, std::int64_t y) {
        bool in = false;
        for (std::uint32_t i = 0, j = count - 1; i < count; j = i++) {
            const std::int64_t xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
            if ((yi > y) == (yj > y)) continue;
            // x of the edge at y, compared without division.
            const __int128 lhs = static_cast<__int128>(x - xi) * (yj - yi);
            const __int128 rhs = static_cast<__int128>(xj - xi) * (y - yi);
            if ((yj > yi) ? lhs < rhs : lhs > rhs) in = !in;
        }
        return in;
    }

    graphics::Painter* raster_ = nullptr;
    std::int32_t cell_ = 32;
    std::int32_t margin_ = 0;
    std::int32_t stage_ = 0;
    std::int32_t current_ = -1;
    bool detail_ = false;
    bool clipped_ = false;
    bool masked_ = false;
};

}  // namespace map::testing
