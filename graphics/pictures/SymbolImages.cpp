/*
 * Turns what lists, route points and the tool bar need into ImageSpec descriptors, and leaves
 * producing the pixels to the caller's ImageGetter. Flags and indexed vector images share one
 * sizing path, which falls back to the current skin's font height. A via point goes through
 * symbolDescriptor first and reaches the getter only if that yields a descriptor; the pins skip
 * this step. The tool bar asks for an image only when its two colours differ.
 */
#include "graphics/pictures/SymbolImages.h"

#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"

namespace graphics {

namespace {

// A width of 0 asks for the height of the skin's first font.
std::int32_t widthOrFontHeight(std::int32_t width) {
    // Only 0 is replaced; a negative width passes through unchanged. Skin, font and metrics may
    // each be null, and then the width stays 0.
    if (width != 0) return width;
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    Font* font = skin ? skin->font(0) : nullptr;
    const FontMetrics* metrics = font ? font->metrics() : nullptr;
    return metrics ? metrics->lineHeight : 0;
}

// The id is narrowed to 16 signed bits and the width to 16 unsigned bits, so a width of 65560
// would arrive as 24.
ImageSpec vectorOfWidth(std::int32_t id, std::int32_t width) {
    return ImageSpec::vectorImage(-1, static_cast<std::int16_t>(id),
                                  static_cast<std::uint16_t>(widthOrFontHeight(width)), 1, 0, 0, 0.0f, 0.0f);
}

}  // namespace

ImageSpec SymbolImages::flag(const os::String& code, std::int32_t width, SkinProvider* skin) {
    if (skin == nullptr) return ImageSpec();
    std::int32_t at = skin->findFlag(code);
    // A negative index means not found, while 0 is a valid flag. The index counts from the start
    // of the flag block, so a flag at 3 becomes the block's first id plus 3.
    if (at < 0) at = skin->findFlag(os::String(u"default"));
    if (at < 0) return ImageSpec();
    return vectorOfWidth(skinImageBlockFirst(SkinImageBlock::Flag) + at, width);
}

ImageSpec SymbolImages::vectorByIndex(std::int32_t index, std::int32_t width) {
    const ImageSpec& named = index == 1 ? img::kVig01Vgpb : img::kVigDefaultVgpb;
    return vectorOfWidth(named.named.id, width);
}

void RoutePointIcon::symbolDescriptor(std::int32_t size, const RoutePointIconData& point, SkinProvider* skin,
                                      ImageSpec& out) {
    // The flag is tested first and wins over a vector index. If no flag is found, out becomes the
    // empty descriptor; there is no fall through to the guidance picture.
    if (point.pictureType == 11) {
        out = SymbolImages::flag(point.country, size, skin);
    } else if (point.vectorImageIndex != 255) {
        out = SymbolImages::vectorByIndex(point.vectorImageIndex, size);
    } else {
        const os::RefPtr<SkinServices> look = SkinServices::current();
        const RouteStyleColours colours = look ? look->routeStyle() : RouteStyleColours();
        out = ImageSpec::guidancePicture(Point{size, size}, point.turnAngle, point.pictureType,
                                         point.trafficOnLeft, point.exitWord, colours.road, colours.outline,
                                         colours.route, colours.fourth);
    }
}

os::RefPtr<SharedImage> RoutePointIcon::image(std::int32_t width, std::int32_t height,
                                              const RoutePointIconData& point, SkinProvider* skin,
                                              const ImageGetter& getImage) {
    static_cast<void>(height);  // icons are square: the symbol takes the width
    ImageSpec descriptor;
    switch (point.kind) {
    case 0:
        descriptor = img::kRpGreen;
        break;
    case 1:
        descriptor = img::kRpYellow;
        break;
    case 2:
        descriptor = img::kRpRed;
        break;
    case 3:
        symbolDescriptor(width, point, skin, descriptor);
        // An empty descriptor ends here, so the getter is never asked for a picture that does not
        // exist.
        if (descriptor.kind == 0) return nullptr;
        break;
    default:
        return nullptr;
    }
    return getImage(descriptor);
}

void ToolBarBackground::paint(Canvas& canvas, const Rect& rect, const ImageGetter& getImage) {
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    if (!skin) return;
    const ToolBarStyle style = skin->toolBarStyle();
    if (style.first == style.second) {
        canvas.fillRect(rect, style.first);
        return;
    }
    const auto extent = [](std::int32_t from, std::int32_t to) {
        // The subtraction is done in 64 bits because the distance between two 32-bit edges can
        // exceed 32 bits. An inverted span such as 40 to 30 gives -10 and is clamped to 0.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, INT32_MAX));
    };
    const Point size{extent(rect.x0, rect.x1), extent(rect.y0, rect.y1)};
    // The second colour is passed first, as the fade starts from it. The image is requested at the
    // rectangle's own size, so it only needs placing at the top left corner.
    const os::RefPtr<SharedImage> image = getImage(ImageSpec::fadeGradient(size, style.second, style.first));
    if (image) canvas.drawImage(*image, Point{rect.x0, rect.y0}, 255, 0);
}

}  // namespace graphics
