#include "ui/core/NinePatchImage.h"

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "ui/core/Frame.h"

namespace ui {

using graphics::Point;
using graphics::Rect;

class NinePatchImage::Drawer : public graphics::ImageDrawable {
public:
    explicit Drawer(NinePatchImage& owner) : owner_(owner) {}

    std::int32_t drawRegion(graphics::Canvas& canvas, const Rect& dest, const Point& source,
                            std::uint8_t opacity, std::uint8_t perPixelAlpha) override {
        if (owner_.cached_) {
            const os::RefPtr<graphics::Bitmap> bitmap = scaledBitmap();
            if (!bitmap) return 0;
            return graphics::Painter::blitAlpha(*bitmap, canvas.painter(), dest, source, opacity,
                                                perPixelAlpha != 0);
        }
        // The whole picture drawn where the region's source point lands, seen only
        // through the region.
        graphics::Painter& painter = canvas.painter();
        const Rect saved = painter.clip;
        Rect region{std::max(dest.x0, saved.x0), std::max(dest.y0, saved.y0), std::min(dest.x1, saved.x1),
                    std::min(dest.y1, saved.y1)};
        if (region.isEmpty()) return 0;
        painter.setClip(region);
        std::int32_t drawn = 0;
        try {
            drawn =
                stretchCells(painter, Point{dest.x0 - source.x, dest.y0 - source.y}, opacity, perPixelAlpha);
        } catch (...) {
            painter.setClip(saved);
            throw;
        }
        painter.setClip(saved);
        return drawn;
    }

    std::int32_t draw(graphics::Canvas& canvas, const Point& at, std::uint8_t opacity,
                      std::uint8_t perPixelAlpha) override {
        if (owner_.cached_) {
            const os::RefPtr<graphics::Bitmap> bitmap = scaledBitmap();
            if (!bitmap) return 0;
            return graphics::Painter::blit(*bitmap, canvas.painter(), at, opacity, perPixelAlpha != 0);
        }
        return stretchCells(canvas.painter(), at, opacity, perPixelAlpha);
    }

    // Drawn at the nearest whole pixel.
    std::int32_t drawAt(graphics::Canvas& canvas, const Point& fixedPosition) override {
        const Point at{(fixedPosition.x + 128) >> 8, (fixedPosition.y + 128) >> 8};
        return draw(canvas, at, 255, 1);
    }

private:
    os::RefPtr<graphics::Bitmap> scaledBitmap() {
        if (owner_.descriptor_.kind != 1) return nullptr;
        graphics::ImageSpec scaled = graphics::ImageSpec::scaledImage(owner_.size_, owner_.descriptor_,
                                                                      owner_.ratioX_, owner_.ratioY_);
        scaled.effect = owner_.descriptor_.effect;
        return owner_.cache_.getBitmap(scaled);
    }

    std::int32_t stretchCells(graphics::Painter& painter, const Point& at, std::uint8_t opacity,
                              std::uint8_t perPixelAlpha) {
        if (owner_.descriptor_.kind != 1 || owner_.size_.x <= 0 || owner_.size_.y <= 0) return 0;
        // The markers are read from the image without its effect, which may
        // recolour them; the cells are stretched from the image with it.
        graphics::ImageSpec plain = owner_.descriptor_;
        plain.effect = 0;
        const os::RefPtr<graphics::Bitmap> markers = owner_.cache_.getBitmap(plain);
        if (!markers) return 0;
        const os::RefPtr<graphics::Bitmap> source =
            owner_.descriptor_.effect != 0 ? owner_.cache_.getBitmap(owner_.descriptor_) : markers;
        if (!source || source->width() != markers->width() || source->height() != markers->height()) return 0;
        FrameSegments columns, rows;
        if (!Frame::layoutSegments(*markers, owner_.size_, owner_.ratioX_, owner_.ratioY_, columns, rows))
            return 0;
        // The cells end at the target size: a picture that cannot shrink that far is cut.
        const Rect bounds{at.x, at.y, at.x + owner_.size_.x, at.y + owner_.size_.y};
        const Rect saved = painter.clip;
        const Rect cut{std::max(bounds.x0, saved.x0), std::max(bounds.y0, saved.y0),
                       std::min(bounds.x1, saved.x1), std::min(bounds.y1, saved.y1)};
        if (cut.isEmpty() || rows.isEmpty() || columns.isEmpty()) return 0;
        painter.setClip(cut);
        try {
            for (const FrameSegment& r : rows)
                for (const FrameSegment& c : columns)
                    graphics::Painter::stretchBlend(*source, painter, at.x + c.destFirst, at.y + r.destFirst,
                                                    c.destLength(), r.destLength(), c.sourceFirst,
                                                    r.sourceFirst, c.sourceLength(), r.sourceLength(),
                                                    opacity, perPixelAlpha != 0);
        } catch (...) {
            painter.setClip(saved);
            throw;
        }
        painter.setClip(saved);
        return 1;
    }

    NinePatchImage& owner_;
};

NinePatchImage::NinePatchImage(graphics::ImageCache& cache, const graphics::ImageSpec& base, Point size,
                               float ratioX, float ratioY, std::uint8_t cached)
    : cache_(cache), descriptor_(base), size_(size), ratioX_(ratioX), ratioY_(ratioY), cached_(cached) {}

NinePatchImage::~NinePatchImage() { delete drawer_; }

graphics::ImageDrawable* NinePatchImage::drawable() {
    if (!drawer_) drawer_ = new Drawer(*this);
    return drawer_;
}

std::int32_t NinePatchImage::drawableQuery(std::int32_t /*argument*/) { return 0; }

}  // namespace ui
