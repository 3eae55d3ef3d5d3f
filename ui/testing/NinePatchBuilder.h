// Skin pictures with a marker border, built in memory for tests, and an
// image cache that serves them as named skin images.
//
// Coordinates given to the builder are those of the picture proper (inside
// the border): column 0 is image column 1.
#pragma once

#include <cstdint>
#include <map>

#include "base/memory/RefObject.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {
class Bitmap;
}

namespace ui::testing {

class NinePatchBuilder {
public:
    // The plain marker: opaque black, which carries no colour.
    static constexpr graphics::Color kMarker = 0xFF000000u;

    enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

    // A picture of width x height, every pixel fill, with an empty border.
    NinePatchBuilder(std::int32_t width, std::int32_t height, graphics::Color fill = 0xFF808080u);

    // Marks columns (top row) or rows (left column) first .. first + count - 1 as stretching.
    NinePatchBuilder& stretchColumns(std::int32_t first, std::int32_t count);
    NinePatchBuilder& stretchRows(std::int32_t first, std::int32_t count);
    // A content run on the bottom row (columns) or the right column (rows), every pixel
    // marker.
    NinePatchBuilder& contentColumns(std::int32_t first, std::int32_t count,
                                     graphics::Color marker = kMarker);
    NinePatchBuilder& contentRows(std::int32_t first, std::int32_t count, graphics::Color marker = kMarker);
    // One pixel of the bottom row or the right column, as stored (premultiplied).
    NinePatchBuilder& bottomPixel(std::int32_t column, graphics::Color pixel);
    NinePatchBuilder& rightPixel(std::int32_t row, graphics::Color pixel);
    NinePatchBuilder& corner(Corner which, graphics::Color pixel);
    // Paints part of the picture (picture coordinates, x1 and y1 exclusive).
    NinePatchBuilder& paint(const graphics::Rect& area, graphics::Color colour);

    // A new bitmap (count 1) of (width + 2) x (height + 2).
    os::RefPtr<graphics::Bitmap> build() const;

    // A straight colour as a marker pixel stores it: each channel times alpha / 255.
    static graphics::Color premultiplied(graphics::Color straight);

private:
    void set(std::int32_t x, std::int32_t y, graphics::Color c);

    std::int32_t width_, height_;
    os::RefPtr<graphics::Bitmap> bitmap_;
};

// An image cache whose named skin images (kind 1) are the bitmaps given to it by id;
// other kinds are made as usual.  Counts how often each named image was produced.
class FixtureImageCache : public graphics::ImageCache {
public:
    FixtureImageCache() : graphics::ImageCache(graphics::Point{800, 480}) {}
    ~FixtureImageCache() override;

    // A kind-1 descriptor of the id; the bitmap is served for it (null: none).
    graphics::ImageSpec add(std::int32_t id, const os::RefPtr<graphics::Bitmap>& bitmap);
    std::int32_t producedCount(std::int32_t id) const;

protected:
    os::RefPtr<graphics::Bitmap> produce(const graphics::ImageSpec& descriptor) override;

private:
    std::map<std::int32_t, os::RefPtr<graphics::Bitmap>> images_;
    std::map<std::int32_t, std::int32_t> produced_;
};

}  // namespace ui::testing
