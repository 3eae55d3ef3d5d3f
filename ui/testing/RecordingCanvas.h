// A canvas that draws nothing and records every drawing call, for tests that
// check what a widget drew and where.  Its bounds (and clip) are settable, so
// a test can draw through a canvas that covers only part of the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"

namespace ui::testing {

class RecordingCanvas final : public graphics::Canvas {
public:
    struct Call {
        // "fill", "fillArgb", "fillBordered", "frame", "line", "gradient",
        // "darken", "vline", "hline", "image", "imageRegion", "imageAt".
        std::string op;
        graphics::Rect rect{0, 0, 0, 0};
        graphics::Color colour = 0;
        // A second colour (border, gradient bottom), a thickness or a line
        // width, an opacity.
        std::uint32_t extra = 0;
        // Drawn images: the image, the source point of a region, the
        // per-pixel alpha flag (the opacity is in extra).
        graphics::Image* image = nullptr;
        graphics::Point source;
        std::uint8_t perPixelAlpha = 0;
    };

    explicit RecordingCanvas(const graphics::Rect& bounds = {0, 0, 800, 480});

    void setBounds(const graphics::Rect& bounds);
    // The calls so far, in order; take clears them.
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> take();
    // The calls of one kind.
    std::vector<Call> callsOf(const std::string& op) const;

    Canvas& attach(graphics::Painter*) override { return *this; }
    void detach() override {}
    std::int32_t width() const override { return bounds_.width(); }
    std::int32_t height() const override { return bounds_.height(); }
    graphics::Point getSize() const override { return {width(), height()}; }
    graphics::Rect getBounds() const override { return bounds_; }
    void drawFrame(const graphics::Rect& r, graphics::Color c, std::int32_t thickness) override;
    void fillRect(const graphics::Rect& r, graphics::Color c) override;
    void fillRectBordered(const graphics::Rect& r, graphics::Color fill, graphics::Color border) override;
    void fillRectArgb(const graphics::Rect& r, graphics::Color c) override;
    void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, graphics::Color c,
                  std::int32_t width) override;
    void fillGradient(const graphics::Rect& r, graphics::Color top, graphics::Color bottom) override;
    void darkenRect(const graphics::Rect& r) override;
    void drawVLine(std::int32_t yFrom, std::int32_t yTo, std::int32_t x, graphics::Color c) override;
    void drawHLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t y, graphics::Color c) override;
    void setAntialias(std::uint8_t a, std::uint8_t b) override {
        antialiasA_ = a;
        antialiasB_ = b;
    }
    void getAntialias(std::uint8_t& a, std::uint8_t& b) const override {
        a = antialiasA_;
        b = antialiasB_;
    }
    void copyAntialiasTo(graphics::Painter&) const override {}
    // A small bitmap of its own: text drawn through it lands nowhere visible.
    graphics::Painter& painter() const override { return painter_; }
    void drawImageRegion(graphics::Image& image, const graphics::Rect& dest, const graphics::Point& source,
                         std::uint8_t opacity, std::uint8_t perPixelAlpha) override;
    void drawImage(graphics::Image& image, const graphics::Point& at, std::uint8_t opacity,
                   std::uint8_t perPixelAlpha) override;
    void drawImageAt(graphics::Image& image, const graphics::Point& fixedPosition) override;
    void noOp() override {}
    void setClip(const graphics::Rect& r) override { clip_ = r; }
    graphics::Rect getClip() const override { return clip_; }
    void resetClip() override { clip_ = bounds_; }

private:
    void record(Call call) { calls_.push_back(std::move(call)); }

    graphics::Rect bounds_;
    graphics::Rect clip_;
    std::uint8_t antialiasA_ = 0;
    std::uint8_t antialiasB_ = 0;
    mutable graphics::Painter painter_;
    std::vector<Call> calls_;
};

}  // namespace ui::testing
