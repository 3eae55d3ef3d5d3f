// The icons of the skin: the icon of a POI category (by brand, by the
// interface icon ranges, or from its point style), the frame icons of line
// and area types with a sample of their style drawn inside, and the numbered
// skin images that serve as markers.  Also the icon answers of the skin
// services, which lists and dialogs draw with.
#include <algorithm>
#include <memory>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinProvider.h"
#include "render/draw/Skin.h"
#include "render/draw/WidthSpec.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Object kinds of the icon operations.
constexpr std::int32_t kKindPoi = 0;
constexpr std::int32_t kKindLine = 1;
constexpr std::int32_t kKindArea = 2;
constexpr std::int32_t kKindAreaToo = 3;
// The numbered image shown for a number that has none.
constexpr std::int32_t kFallbackNumberedImage = 18;
constexpr Color kWhite = 0xFFFFFFFFu;

bool namesIcon(const IconSpec& icon) { return icon.iconB >= 0 || icon.iconA >= 0; }

bool rangeMatches(const graphics::InterfaceIcon& item, std::uint16_t type) {
    return item.type == type || (item.type < type && item.rangeEnd != 0 && item.rangeEnd >= type);
}

// A sample width: the width's pixels with the mode reduced to fixed
// pixels (mode bit 0 set) or the map length, at most half the surface high.
std::int32_t sampleWidth(const MapViewport& view, WidthSpec width, const graphics::Painter& painter) {
    width.mode = (width.mode & 1) != 0 ? 1 : 2;
    return std::min(WidthSpec::toPixels(view, width), painter.height() / 2);
}

// A new transparent surface; null for an empty size.
os::RefPtr<graphics::Bitmap> offscreen(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto bitmap = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
    bitmap->fillRect(graphics::Rect(0, 0, width, height), 0);
    return bitmap;
}

void drawOn(graphics::Canvas& target, os::RefPtr<graphics::Bitmap> bitmap, std::int32_t x, std::int32_t y) {
    graphics::BitmapImage image(bitmap);
    target.drawImage(image, graphics::Point{x, y}, 255, 1);
}

}  // namespace

const InterfaceBrandIconRecord* Skin::interfaceBrandIcon(std::uint16_t type, const os::String& brand) {
    if (brand.isEmpty()) return nullptr;
    return interfaceBrandIcons_.find(NamedTypeKey{type, brand});
}

void Skin::poiIconSpec(std::uint16_t type, const os::String& brand, IconSpec& out) {
    if (const InterfaceBrandIconRecord* record = interfaceBrandIcon(type, brand)) {
        out = record->icon;
        return;
    }
    out = iconSpecs_[kInterfacePoints];
    if (interfaceIcons_.size() == 0) {
        StyleEntry<PointStyleBand>* entry =
            pointStyles_ ? pointStyles_->entryFor(styleKey(type, 0)) : nullptr;
        if (entry == nullptr || entry->bands.size() == 0) return;
        const PointStyleBand& band = entry->bands[0];
        out.iconB = band.iconB[0];
        out.iconA = band.iconA[0];
        out.widthB = static_cast<std::uint16_t>(band.number);
        out.widthA = static_cast<std::uint16_t>(band.number);
        out.set = band.layer1;
        out.layer = band.layer2;
        return;
    }
    // The items are sorted by their first type: the first, then the last,
    // then the middle of what is left.
    std::uint32_t low = 0;
    std::uint32_t high = interfaceIcons_.size() - 1;
    const graphics::InterfaceIcon* found = nullptr;
    if (rangeMatches(interfaceIcons_[low], type)) {
        found = &interfaceIcons_[low];
    } else if (rangeMatches(interfaceIcons_[high], type)) {
        found = &interfaceIcons_[high];
    } else {
        while (high - low > 1) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (rangeMatches(interfaceIcons_[middle], type)) {
                found = &interfaceIcons_[middle];
                break;
            }
            if (interfaceIcons_[middle].type < type)
                low = middle;
            else
                high = middle;
        }
    }
    if (found != nullptr) out = found->icon;
}

void Skin::poiIconForward(std::uint16_t type, const os::String& brand, IconSpec& out) {
    poiIconSpec(type, brand, out);
}

void Skin::poiIconSpecWithBrand(std::uint16_t type, const os::String& brand, IconSpec& out) {
    if (const InterfaceBrandIconRecord* record = interfaceBrandIcon(type, brand)) {
        out = record->icon;
        out.iconB = record->brandIcon;
        return;
    }
    poiIconSpec(type, brand, out);
    out.iconB = 0;
}

bool Skin::drawObjectIcon(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                          std::uint16_t type, const os::String& brand, std::int32_t x, std::int32_t y,
                          std::int32_t frameWidth, std::int32_t frameHeight, const ResolvedPen& samplePen) {
    IconSpec chosen;
    switch (kind) {
    case kKindPoi:
        poiIconSpec(type, brand, chosen);
        break;
    case kKindLine:
        chosen = iconSpecs_[kInterfacePolylines];
        break;
    case kKindArea:
    case kKindAreaToo:
        chosen = iconSpecs_[kInterfacePolygons];
        break;
    default:
        return false;
    }
    if (!namesIcon(chosen))
        return drawStyleSample(view, target, kind, type, samplePen, x, y, frameWidth, frameHeight);

    os::Rect inner{0, 0, frameWidth, frameHeight};
    const os::RefPtr<graphics::Bitmap> icon = provider_->iconBitmap(chosen, inner);
    if (icon == nullptr) return false;
    os::RefPtr<graphics::Bitmap> composed = offscreen(icon->width(), icon->height());
    if (composed == nullptr) return false;
    const graphics::Rect sample(inner.x0, inner.y0, inner.x1, inner.y1);
    if (kind == kKindArea || kind == kKindAreaToo) {
        composed->fillRect(sample, polygonFillColor(type));
    } else if (kind == kKindLine) {
        composed->fillRect(sample, kWhite);
        drawLineSample(view, *composed, inner.x0, inner.y0, std::max(0, inner.x1 - inner.x0),
                       std::max(0, inner.y1 - inner.y0), type);
    }
    graphics::Painter::blit(*icon, *composed, graphics::Point{0, 0}, 255, true);
    drawOn(target, composed, x, y);
    return true;
}

bool Skin::drawObjectIconDefault(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                                 std::uint16_t type, const os::String& brand, std::int32_t x, std::int32_t y,
                                 std::int32_t frameWidth, std::int32_t frameHeight) {
    return drawObjectIcon(view, target, kind, type, brand, x, y, frameWidth, frameHeight, greyPen_);
}

bool Skin::drawStyleSample(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                           std::uint16_t type, const ResolvedPen& pen, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h) {
    if (kind != kKindLine && kind != kKindArea && kind != kKindAreaToo) return false;
    os::RefPtr<graphics::Bitmap> sample = offscreen(w, h);
    if (sample == nullptr) return false;
    sample->fillRect(graphics::Rect(0, 0, w, h), kWhite);
    if (kind == kKindLine) {
        drawLineSample(view, *sample, 0, 0, w, h, type);
    } else {
        // The whole surface as a 24.8 polygon.
        const graphics::Point corners[4] = {{0, 0},
                                            {w * 256 - 1, 0},
                                            {w * 256 - 1, h * 256 - 1},
                                            {0, h * 256 - 1}};
        fillPolygonStyled(*sample, corners, 4, type);
    }
    sample->drawFrame(graphics::Rect(0, 0, w, h), pen.color, pen.width);
    drawOn(target, sample, x, y);
    return true;
}

void Skin::drawLineSample(const MapViewport& view, graphics::Painter& painter, std::int32_t x, std::int32_t y,
                          std::int32_t w, std::int32_t h, std::uint16_t type) {
    StyleEntry<LineStyleBand>* entry =
        polylineStyles_ ? polylineStyles_->entryFor(styleKey(type, 0)) : nullptr;
    if (entry == nullptr || entry->bands.size() == 0) return;
    const LineStyleBand& band = entry->bands[0];
    if (band.style1 == kPenNone) return;
    const std::int32_t width1 = sampleWidth(view, band.width1, painter);
    const std::int32_t width2 = band.style2 == kPenNone ? 0 : sampleWidth(view, band.width2, painter);
    const std::int32_t middle = y + h / 2 + h % 2 - 1;
    const graphics::Point line[2] = {{x, middle}, {x + w - 1, middle}};
    // Pen 1, then pen 2 over it when it has a width: with two solid pens a
    // double line (outer width 1 in colour 1, inner width 2 in colour 2),
    // else each pen in its own dash style.
    const ResolvedPen pen1{band.style1, width1, band.color1};
    painter.drawPolylinePen(line, 2, &pen1);
    if (width2 > 0) {
        const ResolvedPen pen2{band.style2, width2, band.color2};
        painter.drawPolylinePen(line, 2, &pen2);
    }
}

os::RefPtr<graphics::Bitmap> Skin::numberedImage(std::int32_t n) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp);
    const std::int32_t count = graphics::skinImageBlockSize(graphics::SkinImageBlock::Wp);
    if (n < 0 || n >= count || !provider_->hasImage(first + n)) n = kFallbackNumberedImage;
    return provider_->waypointBitmap(n);
}

std::unique_ptr<graphics::Painter> Skin::numberedImageCopy(std::int32_t n) {
    const os::RefPtr<graphics::Bitmap> image = numberedImage(n);
    if (image == nullptr) return nullptr;
    return std::make_unique<graphics::Painter>(static_cast<const graphics::Painter&>(*image));
}

os::RefPtr<graphics::BitmapImage> Skin::numberedBitmapImage(std::int32_t n) {
    os::RefPtr<graphics::Bitmap> image = numberedImage(n);
    if (image == nullptr) return nullptr;
    return os::RefPtr<graphics::BitmapImage>::adopt(new graphics::BitmapImage(image));
}

void Skin::drawNumberedImage(graphics::Painter& painter, const graphics::Point& at, std::int32_t n) {
    if (const os::RefPtr<graphics::Bitmap> image = numberedImage(n))
        graphics::Painter::blit(*image, painter, at, 255, true);
}

void Skin::drawNumberedImageAt(graphics::Canvas& target, std::int32_t x, std::int32_t y, std::int32_t n) {
    if (const os::RefPtr<graphics::BitmapImage> image = numberedBitmapImage(n))
        target.drawImage(*image, graphics::Point{x, y}, 255, 1);
}

// --- The skin services' icon answers ---------------------------------------------------------
// Lists and dialogs draw outside any map view: sizes of map lengths are
// taken at the main map view.  A POI icon of a list is the object icon of
// its kind (iconSet) and type (index); the two further arguments carry
// nothing the icon needs.

bool Skin::drawPoiIcon(graphics::Canvas& canvas, std::int32_t iconSet, std::int32_t index, std::int32_t,
                       std::int32_t, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) {
    return drawObjectIconDefault(MapViewport::main(), canvas, iconSet, static_cast<std::uint16_t>(index),
                                 os::String(), x, y, width, height);
}

graphics::Point Skin::poiIconSize() const { return pointIconSize(); }

bool Skin::drawImageById(graphics::Canvas& canvas, std::int32_t x, std::int32_t y, std::uint16_t id) {
    const os::RefPtr<graphics::BitmapImage> image = numberedBitmapImage(id);
    if (image == nullptr) return false;
    canvas.drawImage(*image, graphics::Point{x, y}, 255, 1);
    return true;
}

graphics::Point Skin::smallIconSize() const { return elementIconSize(); }

graphics::Point Skin::mapIconSize() const { return pointIconSize(); }

bool Skin::drawMapIcon(graphics::Canvas& canvas, graphics::Point at, std::uint16_t objectType) {
    const graphics::Point size = mapIconSize();
    return drawObjectIconDefault(MapViewport::main(), canvas, kKindPoi, objectType, os::String(), at.x, at.y,
                                 size.x, size.y);
}

graphics::Point Skin::legendSampleSize() const { return defaultIconSize(); }

// A legend sample is the object icon of the kind: value1 the type, the text
// its brand.
void Skin::drawLegendSample(graphics::Canvas& canvas, std::int32_t kind, std::int32_t value1, std::int32_t,
                            const os::String& text, graphics::Point at, graphics::Point size) {
    drawObjectIconDefault(MapViewport::main(), canvas, kind, static_cast<std::uint16_t>(value1), text, at.x,
                          at.y, size.x, size.y);
}

}  // namespace render
