#include "ui/testing/NinePatchBuilder.h"

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace ui::testing {

using graphics::Color;

NinePatchBuilder::NinePatchBuilder(std::int32_t width, std::int32_t height, Color fill)
    : width_(width),
      height_(height),
      bitmap_(os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width + 2, height + 2))) {
    for (std::int32_t y = 0; y < height + 2; ++y)
        for (std::int32_t x = 0; x < width + 2; ++x) set(x, y, 0);
    paint(graphics::Rect{0, 0, width, height}, fill);
}

void NinePatchBuilder::set(std::int32_t x, std::int32_t y, Color c) {
    if (x < 0 || y < 0 || x >= width_ + 2 || y >= height_ + 2) return;
    *bitmap_->target->pixel32(x, y) = c;
}

NinePatchBuilder& NinePatchBuilder::stretchColumns(std::int32_t first, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) set(first + i + 1, 0, kMarker);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::stretchRows(std::int32_t first, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) set(0, first + i + 1, kMarker);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::contentColumns(std::int32_t first, std::int32_t count, Color marker) {
    for (std::int32_t i = 0; i < count; ++i) set(first + i + 1, height_ + 1, marker);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::contentRows(std::int32_t first, std::int32_t count, Color marker) {
    for (std::int32_t i = 0; i < count; ++i) set(width_ + 1, first + i + 1, marker);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::bottomPixel(std::int32_t column, Color pixel) {
    set(column + 1, height_ + 1, pixel);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::rightPixel(std::int32_t row, Color pixel) {
    set(width_ + 1, row + 1, pixel);
    return *this;
}

NinePatchBuilder& NinePatchBuilder::corner(Corner which, Color pixel) {
    const std::int32_t right = width_ + 1, bottom = height_ + 1;
    switch (which) {
    case Corner::TopLeft:
        set(0, 0, pixel);
        break;
    case Corner::TopRight:
        set(right, 0, pixel);
        break;
    case Corner::BottomLeft:
        set(0, bottom, pixel);
        break;
    case Corner::BottomRight:
        set(right, bottom, pixel);
        break;
    }
    return *this;
}

NinePatchBuilder& NinePatchBuilder::paint(const graphics::Rect& area, Color colour) {
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x)
            if (x >= 0 && y >= 0 && x < width_ && y < height_) set(x + 1, y + 1, colour);
    return *this;
}

os::RefPtr<graphics::Bitmap> NinePatchBuilder::build() const {
    return os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(*bitmap_));
}

Color NinePatchBuilder::premultiplied(Color straight) {
    const std::uint32_t a = graphics::color::alpha(straight);
    return graphics::color::make(graphics::color::red(straight) * a / 255,
                                 graphics::color::green(straight) * a / 255,
                                 graphics::color::blue(straight) * a / 255, a);
}

FixtureImageCache::~FixtureImageCache() = default;

graphics::ImageSpec FixtureImageCache::add(std::int32_t id, const os::RefPtr<graphics::Bitmap>& bitmap) {
    images_[id] = bitmap;
    graphics::ImageSpec descriptor;
    descriptor.initNamedById(id, 1, 1, nullptr);
    return descriptor;
}

std::int32_t FixtureImageCache::producedCount(std::int32_t id) const {
    const auto it = produced_.find(id);
    return it == produced_.end() ? 0 : it->second;
}

os::RefPtr<graphics::Bitmap> FixtureImageCache::produce(const graphics::ImageSpec& descriptor) {
    if (descriptor.kind != 1) return graphics::ImageCache::produce(descriptor);
    ++produced_[descriptor.named.id];
    const auto it = images_.find(descriptor.named.id);
    if (it == images_.end() || !it->second) return nullptr;
    // The cache may apply effects to what it is given: hand it a copy.
    return os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(*it->second));
}

}  // namespace ui::testing
