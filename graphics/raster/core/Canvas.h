// The drawing interface of widgets, dialogs, gauges and map layers.  A canvas
// turns each call into one operation of the painter it is attached to, so the
// same drawing code serves the screen frame, an off-screen bitmap or nothing
// at all (a detached canvas draws nothing and answers empty values).
//
// Colours are Color values (0xAABBGGRR); the painter converts them to its
// surface's format.  Rectangles are {x0, y0, x1, y1} with x1 and y1
// exclusive; sizes are Points {width, height}.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

class Painter;
class Image;

class Canvas {
public:
    // The operations in the order of the interface.
    virtual ~Canvas();
    virtual Canvas& attach(Painter* painter) = 0;
    virtual void detach() = 0;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    virtual Point getSize() const = 0;
    virtual Rect getBounds() const = 0;
    // Thickness 0: a one-pixel outline; a thickness reaching the clipped
    // width or height fills the rectangle.
    virtual void drawFrame(const Rect& r, Color c, std::int32_t thickness) = 0;
    virtual void fillRect(const Rect& r, Color c) = 0;
    // The fill, then a one-pixel closed outline on the rectangle's edge pixels.
    virtual void fillRectBordered(const Rect& r, Color fill, Color border) = 0;
    // Blended with the colour's own alpha: 0 draws nothing.
    virtual void fillRectArgb(const Rect& r, Color c) = 0;
    virtual void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c,
                          std::int32_t width) = 0;
    // Vertical, from the top colour in the first clipped row to the bottom
    // colour in the last.
    virtual void fillGradient(const Rect& r, Color top, Color bottom) = 0;
    // Halves every colour channel, alpha kept.
    virtual void darkenRect(const Rect& r) = 0;
    // Both ends inclusive, in either order, clamped to the clip.
    virtual void drawVLine(std::int32_t yFrom, std::int32_t yTo, std::int32_t x, Color c) = 0;
    virtual void drawHLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t y, Color c) = 0;
    virtual void setAntialias(std::uint8_t a, std::uint8_t b) = 0;
    virtual void getAntialias(std::uint8_t& a, std::uint8_t& b) const = 0;
    // Gives another painter this canvas's antialias flags.
    virtual void copyAntialiasTo(Painter& other) const = 0;
    // The attached painter, or the default bitmap (Painter::current) when
    // detached: images are drawn through it.
    virtual Painter& painter() const = 0;
    virtual bool isDirect() const;
    // The image operations work detached too: they draw into painter().
    virtual void drawImageRegion(Image& image, const Rect& dest, const Point& source, std::uint8_t opacity,
                                 std::uint8_t perPixelAlpha) = 0;
    virtual void drawImage(Image& image, const Point& at, std::uint8_t opacity,
                           std::uint8_t perPixelAlpha) = 0;
    // At a 24.8 fixed-point position.
    virtual void drawImageAt(Image& image, const Point& fixedPosition) = 0;
    virtual void noOp() = 0;
    // Clamped to the surface.
    virtual void setClip(const Rect& r) = 0;
    virtual Rect getClip() const = 0;
    virtual void resetClip() = 0;

    // A process-wide canvas attached to the default bitmap, made on first
    // use.
    static Canvas& defaultCanvas();

protected:
    Canvas() = default;
    Canvas(const Canvas&) = default;
    Canvas& operator=(const Canvas&) = default;
};

// The canvas over one painter that it never owns.
class PainterCanvas : public Canvas {
public:
    PainterCanvas() = default;
    explicit PainterCanvas(Painter* painter) { attach(painter); }
    ~PainterCanvas() override;

    Canvas& attach(Painter* painter) override;
    void detach() override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    Point getSize() const override;
    Rect getBounds() const override;
    void drawFrame(const Rect& r, Color c, std::int32_t thickness) override;
    void fillRect(const Rect& r, Color c) override;
    void fillRectBordered(const Rect& r, Color fill, Color border) override;
    void fillRectArgb(const Rect& r, Color c) override;
    void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c,
                  std::int32_t width) override;
    void fillGradient(const Rect& r, Color top, Color bottom) override;
    void darkenRect(const Rect& r) override;
    void drawVLine(std::int32_t yFrom, std::int32_t yTo, std::int32_t x, Color c) override;
    void drawHLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t y, Color c) override;
    void setAntialias(std::uint8_t a, std::uint8_t b) override;
    void getAntialias(std::uint8_t& a, std::uint8_t& b) const override;
    void copyAntialiasTo(Painter& other) const override;
    Painter& painter() const override;
    void drawImageRegion(Image& image, const Rect& dest, const Point& source, std::uint8_t opacity,
                         std::uint8_t perPixelAlpha) override;
    void drawImage(Image& image, const Point& at, std::uint8_t opacity, std::uint8_t perPixelAlpha) override;
    void drawImageAt(Image& image, const Point& fixedPosition) override;
    void noOp() override;
    void setClip(const Rect& r) override;
    Rect getClip() const override;
    void resetClip() override;

    // Null while detached.
    Painter* attached() const { return painter_; }

private:
    Painter* painter_ = nullptr;
};

}  // namespace graphics
