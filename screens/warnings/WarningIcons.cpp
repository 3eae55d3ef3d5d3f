/*
 * Picks the picture that stands for a warning, gives it a size and draws it through a WarningSkin.
 * A warning's alert record, route point or place is turned into an ImageSpec, which sizedPicture
 * puts on a base where there is one; the skin then measures and draws the result. drawInBox runs
 * that whole path for a gauge, while mapIcon yields just the spec. An ImageSpec without a picture
 * means "nothing to show" throughout, and hasPicture is the test for it. The installed skin keeps
 * no state and asks the image cache and the current skins at each call, so before those exist
 * sizes fail and nothing is drawn.
 */
#include "screens/warnings/WarningIcons.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "guidance/route/RoutePoint.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListRowHelpers.h"
#include "warnings/objects/WarningObject.h"
#include "warnings/types/SpeedcamTypes.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;
using warnings::SpeedcamTypes;

namespace {

// The value and unit colours when a frame's style gives none.
constexpr graphics::Color kIconsValueColour = 0xFFFFFFFFu;

// A pixelSize of 0 or less asks for the font in the skin's own size. For another size the skin is
// asked for a font with the same weight, smoothing and outline; a font without a descriptor is
// returned as it is. The result is null without a skin or without that font, so callers check it,
// and they do not release it.
graphics::Font* warningSkinFont(std::int32_t id, std::int32_t pixelSize) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return nullptr;
    graphics::Font* font = skin->font(id);
    if (font == nullptr || pixelSize <= 0) return font;
    const graphics::FontDescriptor* d = font->descriptor();
    if (d == nullptr || static_cast<std::int32_t>(d->pixelSize) == pixelSize) return font;
    return skin->getFont(static_cast<std::uint32_t>(pixelSize), d->bold, d->antialias, d->outlineWidth);
}

// Image n of the point-icon block; kind 0 outside it.
ImageSpec pointIconImage(std::int32_t n) {
    // n counts from the start of the block. The range is checked before the block's first id is
    // added, since -1 or a number past the end would otherwise name a picture of a neighbouring
    // block.
    if (n < 0 || n >= graphics::skinImageBlockSize(graphics::SkinImageBlock::Poi)) return ImageSpec();
    ImageSpec image;
    image.initNamedById(graphics::skinImageBlockFirst(graphics::SkinImageBlock::Poi) + n, 0, 1, nullptr);
    return image;
}

// The skin used outside tests. Its methods tolerate a missing cache, picture or font by returning
// false, zero or the input unchanged, so the gauges need no checks of their own before asking.
class InstalledWarningSkin final : public WarningSkin {
public:
    // The bitmap itself is fetched to learn its size, so a spec that carries a size is measured as
    // it will be drawn. On false, size is left untouched and must not be relied on.
    bool imageSize(const ImageSpec& image, ui::Size& size) const override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || !WarningIcons::hasPicture(image)) return false;
        const os::RefPtr<graphics::Bitmap> bitmap = cache->getBitmap(image);
        if (!bitmap) return false;
        const graphics::Painter& picture = *bitmap;
        size = {picture.width(), picture.height()};
        return true;
    }

    ui::Rect innerRect(const ImageSpec& frame, const ui::Rect& rect, std::int32_t state) const override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || !WarningIcons::hasPicture(frame) || rect.isEmpty()) return rect;
        // The picture object serves only to read the frame's inner area at the size of rect;
        // nothing is drawn. Without a frame the whole rect counts as inner area.
        graphics::Picture picture(rect.width(), rect.height());
        ui::setPictureImage(*cache, picture, frame);
        return ui::Frame::innerRect(picture, rect, state);
    }

    // The skin's frame pictures carry no spacing of their own.
    std::int32_t frameSpacing(const ImageSpec&) const override { return 0; }

    void frameColours(const ImageSpec& frame, graphics::Color& value, graphics::Color& unit) const override {
        // Both outputs are set before the first early return, so the caller gets usable colours
        // whatever fails below.
        value = unit = kIconsValueColour;
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || !WarningIcons::hasPicture(frame)) return;
        const graphics::Point size = cache->naturalSize(frame);
        if (size.x <= 0 || size.y <= 0) return;
        graphics::Picture picture(size.x, size.y);
        ui::setPictureImage(*cache, picture, frame);
        // A first colour of 0 means the style names none and the default stays. Otherwise value
        // and unit share that one colour.
        if (picture.colours[0] != 0) value = unit = picture.colours[0];
    }

    bool drawImage(graphics::Canvas& canvas, const ImageSpec& image, const ui::Point& at) const override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || !WarningIcons::hasPicture(image)) return false;
        // The reference keeps the picture alive until the canvas has drawn it.
        const os::RefPtr<graphics::SharedImage> picture = cache->get(image, 1);
        if (!picture) return false;
        canvas.drawImage(*picture, at, 255, 1);
        return true;
    }

    void drawFrame(graphics::Canvas& canvas, const ui::Rect& rect, const ImageSpec& frame) const override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || !WarningIcons::hasPicture(frame) || rect.isEmpty()) return;
        ui::Frame::drawBox(*cache, canvas, rect, frame);
    }

    // Asks with size 0 to get the font unchanged, so the answer is the skin's own pixel size, or 0
    // without a font.
    std::int32_t fontPixelSize(std::int32_t font) const override {
        graphics::Font* f = warningSkinFont(font, 0);
        const graphics::FontDescriptor* d = f != nullptr ? f->descriptor() : nullptr;
        return d != nullptr ? static_cast<std::int32_t>(d->pixelSize) : 0;
    }

    std::int32_t lineHeight(std::int32_t font, std::int32_t pixelSize) const override {
        graphics::Font* f = warningSkinFont(font, pixelSize);
        return f != nullptr ? f->lineHeight() : 0;
    }

    // Measures with the same font choice and the same arguments as drawText, so a layout based on
    // this width agrees with what is drawn.
    std::int32_t textWidth(std::int32_t font, std::int32_t pixelSize, const os::String& text) const override {
        graphics::Font* f = warningSkinFont(font, pixelSize);
        if (f == nullptr || text.length() == 0) return 0;
        return f->measureText(text.c_str(), static_cast<std::int32_t>(text.length()), true).width;
    }

    void drawText(graphics::Canvas& canvas, std::int32_t font, std::int32_t pixelSize, const os::String& text,
                  const ui::Point& at, graphics::Color colour) const override {
        graphics::Font* f = warningSkinFont(font, pixelSize);
        if (f == nullptr || text.length() == 0) return;
        const std::int32_t count = static_cast<std::int32_t>(text.length());
        const graphics::TextSize size = f->measureText(text.c_str(), count, true);
        // The point is the text's top left corner. The box is exactly the measured width and one
        // line high, which leaves no room for alignment to shift the text.
        const graphics::Rect box{at.x, at.y, at.x + size.width, at.y + f->lineHeight()};
        graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
        graphics::drawTextPlain(*f, pen, text.c_str(), count, box, graphics::kTextSingleLine, colour);
    }

    bool colourBox(const os::String& name, std::int32_t size, ImageSpec& box) const override {
        // An unknown name is refused before the box is written, which lets gaugeIcon go on to its
        // next choice.
        if (!ui::SkinStyles::knowsColour(name)) return false;
        ui::SkinStyles::boxSpec(name, box, size);
        return true;
    }

    bool colourBoxForIndex(std::uint32_t index, std::int32_t size, ImageSpec& box) const override {
        // The skin has two colours of its own.
        if (index > 1) return false;
        ui::SkinStyles::boxSpecForColor(static_cast<std::int32_t>(index), box, size);
        return true;
    }

    // The held map skin's icon of the place's type code (the second word of
    // a place's id), as numbered images of the point-icon block.
    bool placeIcon(const warnings::WarningObject& place, const os::String& brand, ImageSpec& icon,
                   ImageSpec& background) const override {
        const std::int32_t category = place.category();
        // Other categories have no icon here; a camera is refused at this point too, unless it
        // carries one of these two categories.
        if (category != warnings::kFuelCategory && category != warnings::kFoodCategory) return false;
        const os::RefPtr<render::Skin> skin = render::SkinHolder::heldSkin();
        if (!skin) return false;
        render::IconSpec icons;
        skin->poiIconForward(static_cast<std::uint16_t>(place.id().word(1)), brand, icons);
        // Either number may lie outside the block and then gives an empty spec. Only the icon
        // decides about success: a place without a background is still drawn, just without a base.
        icon = pointIconImage(icons.iconA);
        background = pointIconImage(icons.iconB);
        return WarningIcons::hasPicture(icon);
    }
    // The brand of a place comes with its record, which the places ahead do
    // not hand out yet: no place has a brand badge until then.
    std::int32_t brandNumber(const warnings::WarningObject&) const override { return 0; }
    // Asked for only with a brand number, which no place has yet.
    os::String brandName(std::int32_t) const override { return os::String(); }
};

// A route point's name read as an unsigned decimal number, its low 8 bits.
std::uint32_t colourIndexOfName(const os::String& name) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.c_str()[i];
        // Reading stops at the first character that is not a digit: "12a" gives 12, and a name
        // that is empty or starts with a letter gives 0.
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    // "257" becomes 1. A very long number wraps in 32 bits, which does not disturb the low 8 bits
    // kept here.
    return value & 0xFFu;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t roundIcon(float v) { return static_cast<std::int32_t>(std::lround(v)); }

// A picture at a size: w x h where 1 on one side follows the aspect.  The
// skin's vector files are laid out by the vector renderer; numbered bitmaps
// (the point icons) are scaled, on their background when they have one.
ImageSpec sizedPicture(const ImageSpec& base, const ImageSpec& picture, std::int32_t w, std::int32_t h,
                       const WarningSkin& skin) {
    // A numbered picture has kind 1 and a null name. The distinction matters because the two sorts
    // are sized differently: here the missing side must be computed, while a vector file is passed
    // on with its 1.
    const bool numbered = picture.kind == 1 && picture.named.name == nullptr;
    if (numbered) {
        ui::Size natural;
        // Without a natural size there is no aspect to follow, so the picture goes back unscaled.
        if (!skin.imageSize(picture, natural) || natural.width <= 0 || natural.height <= 0) return picture;
        // A 64 x 32 picture asked for as 48 x 1 becomes 48 x 24. The lower limit of 1 keeps a very
        // flat picture from vanishing. When both sides are 1, neither branch applies and the size
        // stays 1 x 1.
        if (h == 1 && w != 1)
            h = std::max(1, roundIcon(static_cast<float>(w) * natural.height / natural.width));
        if (w == 1 && h != 1)
            w = std::max(1, roundIcon(static_cast<float>(h) * natural.width / natural.height));
        const graphics::Point size{w, h};
        if (!WarningIcons::hasPicture(base)) return ImageSpec::scaledImage(size, picture, -1.0f, -1.0f);
        const std::int32_t content = picture.named.id;
        return ImageSpec::scaledFrame(size, base, &content, -1.0f, -1.0f);
    }
    // -1 tells the vector image that it has no base. The sizes below are clamped before they are
    // narrowed to 16 bits, since 70000 would otherwise wrap to 4464.
    const std::int16_t baseId =
        WarningIcons::hasPicture(base) ? static_cast<std::int16_t>(base.named.id) : -1;
    return ImageSpec::vectorImage(baseId, static_cast<std::int16_t>(picture.named.id),
                                  static_cast<std::uint16_t>(std::clamp(w, 1, 0xFFFF)),
                                  static_cast<std::uint16_t>(std::clamp(h, 1, 0xFFFF)), 0, 0, 0.0f, 0.0f);
}

// The box's smaller side wins: 1 x h when h < w, else w x 1.
void fitToBox(std::int32_t w, std::int32_t h, std::int32_t& outW, std::int32_t& outH) {
    if (h < w) {
        outW = 1;
        outH = h;
    } else {
        outW = w;
        outH = 1;
    }
}

// Type 2 in the round look becomes "re_warn_2_circle.vgpb". The built name is needed only for the
// lookup, and a name that is not registered gives an empty spec.
ImageSpec numberedSymbol(std::int32_t type, bool round) {
    std::u16string name = u"re_warn_";
    for (const char c : std::to_string(type)) name.push_back(static_cast<char16_t>(c));
    if (round) name += u"_circle";
    name += u".vgpb";
    return WarningIcons::named(name.c_str());
}

const ImageSpec& speedSign(const warnings::SpeedcamAlertRecord& record, std::int32_t variant) {
    return graphics::SpeedSignImages::forSpeed(static_cast<float>(record.speedLimit), variant);
}

}  // namespace

// Made at the first call and shared from then on; one object is enough because the skin has no
// members.
const WarningSkin& WarningSkin::installed() {
    static const InstalledWarningSkin skin;
    return skin;
}

bool WarningIcons::hasPicture(const ImageSpec& image) {
    // Kind 0 is an empty spec. Of kind 1, a null name is a numbered picture and counts, while an
    // empty name does not; other kinds count as pictures.
    if (image.kind == 0) return false;
    // Numbered images carry no name; the empty name is "no picture".
    return !(image.kind == 1 && image.named.name != nullptr && image.named.name[0] == 0);
}

// The name must end in a zero. The registered spec is returned as a copy, so a caller may change
// it without touching the registry.
ImageSpec WarningIcons::named(const char16_t* name) {
    std::uint32_t length = 0;
    while (name[length] != 0) ++length;
    const std::int32_t slot = ImageSpec::findRegistered(name, length);
    if (slot < 0) return ImageSpec();
    return *ImageSpec::ms_registeredImages[static_cast<std::uint32_t>(slot)];
}

// The round look exists for types 2, 3, 4 and 9 alone; the others ignore the flag. Speed signs
// come in variant 1 for average-speed types and in variant 0 otherwise. Type 26 shows its limit
// when the record has one and falls back to its own symbol at 0.
ImageSpec WarningIcons::symbol(const warnings::SpeedcamAlertRecord& record, bool round) {
    const std::int32_t type = record.type;
    switch (type) {
    case 0:
        return speedSign(record, 0);
    case 1:
    case SpeedcamTypes::kAverageZoneEnd:
        return speedSign(record, 1);
    case 2:
    case 3:
    case 4:
    case 9:
        return numberedSymbol(type, round);
    case 26:
        return record.speedLimit > 0 ? speedSign(record, 0) : numberedSymbol(26, false);
    // The two no-overtaking ends name their picture by a literal number, not through the type
    // value as the general case below does.
    case SpeedcamTypes::kNoOvertakingZoneEnd:
        return numberedSymbol(43, false);
    case SpeedcamTypes::kNoOvertakingTrucksZoneEnd:
        return numberedSymbol(44, false);
    default:
        break;
    }
    // Types handled above have already returned. A negative type or one past 41 without a case of
    // its own gets no picture, and the caller decides what that means.
    if (type >= 5 && type <= 41) return numberedSymbol(type, false);
    return ImageSpec();
}

// An empty spec here makes sizedPicture leave the base out, which is how hazards end up without a
// camera base.
ImageSpec WarningIcons::cameraBase(std::int32_t type) {
    if (!SpeedcamTypes::isCameraType(type) || type < 0) return ImageSpec();
    return type == 1 || type == SpeedcamTypes::kAverageZoneEnd ? img::kCameraBaseAvgVgpb
                                                               : img::kCameraBaseVgpb;
}

// Unlike gaugeIcon this has no fallback picture: an unknown type yields an empty spec. A size of 0
// or less takes the natural width of the camera warning picture. The height of 1 lets it follow
// the aspect.
ImageSpec WarningIcons::mapIcon(const warnings::SpeedcamAlertRecord& record, std::int32_t size,
                                const WarningSkin& skin) {
    const ImageSpec picture = symbol(record, true);
    if (!hasPicture(picture)) return ImageSpec();
    const std::int32_t width = size > 0 ? size : naturalSize(img::kWarnCam, skin).width;
    return sizedPicture(cameraBase(record.type), picture, width, 1, skin);
}

// The 16 x 16 stands in for a picture that cannot be measured, so a width taken from here is not
// zero for that reason.
ui::Size WarningIcons::naturalSize(const ImageSpec& image, const WarningSkin& skin) {
    ui::Size size;
    if (!skin.imageSize(image, size)) return {16, 16};
    return size;
}

float WarningIcons::arrowAngle(const warnings::SpeedcamAlertRecord& record) {
    // The remainder keeps the sign of the dividend, so negative results are lifted by 360. Heading
    // 90 gives 0; heading 0 gives -90, then 270 degrees, about 4.71 radians.
    std::int32_t degrees = (record.heading - 90) % 360;
    if (degrees < 0) degrees += 360;
    return static_cast<float>(degrees) * 0.0174533f;
}

void WarningIcons::drawAt(graphics::Canvas& canvas, const os::Point& screenQ8, const ImageSpec& image,
                          const WarningSkin& skin) {
    ui::Size size;
    if (!skin.imageSize(image, size)) return;
    // The coordinates are in 1/256 pixel. Division cuts toward zero, so the half added must have
    // the sign of the value: 384 gives 2 and -384 gives -2, where adding +128 to both would turn
    // the second into -1.
    const os::Point middle{(screenQ8.x + (screenQ8.x >= 0 ? 128 : -128)) / 256,
                           (screenQ8.y + (screenQ8.y >= 0 ? 128 : -128)) / 256};
    skin.drawImage(canvas, image, ui::Point{middle.x - size.width / 2, middle.y - size.height / 2});
}

// Looks at the alert record first, then at a route point, then at a place, and returns a spec
// without drawing it. The plain look drops both the round symbol and the camera base.
ImageSpec WarningIcons::gaugeIcon(const warnings::WarningObject& warning, std::int32_t w, std::int32_t h,
                                  bool plain, const WarningSkin& skin) {
    ImageSpec picture;
    ImageSpec placeBase;
    const warnings::SpeedcamAlertRecord* record = warning.alertRecord();
    // Held for the whole method, because routePoint refers to data obtained through this view. The
    // cast below is valid since the view was asked for exactly that class.
    const os::RefPtr<warnings::WarningDataView> view = warning.dataView();
    const void* routePoint = view ? view->as(warnings::WarningDataView::routePointClass()) : nullptr;
    if (record != nullptr) {
        picture = symbol(*record, !plain);
    } else if (routePoint != nullptr) {
        const auto& point = *static_cast<const guidance::RoutePoint*>(routePoint);
        ImageSpec box;
        // A colour box is already complete at width w, so it is returned directly and skips the
        // fitting below. If the skin does not know the colour, the point goes on to the marked
        // check and then to the route pictures.
        if ((point.bits() & kColourNameBit) != 0 && skin.colourBox(point.name, w, box)) return box;
        if (point.isMarked() && skin.colourBoxForIndex(colourIndexOfName(point.name), w, box)) return box;
        // The destination is the point with nothing left to drive after it.
        picture = point.distance != 0 ? img::kReCheckpointVgpb : img::kReFinishVgpb;
    } else {
        ImageSpec icon;
        if (skin.placeIcon(warning, os::String(), icon, placeBase)) {
            // Places are drawn a tenth smaller than the box: 40 becomes 36.
            w = roundIcon(static_cast<float>(w) * 0.9f);
            h = roundIcon(static_cast<float>(h) * 0.9f);
            picture = icon;
        }
    }
    // Catches record types without a symbol, and warnings that are neither a route point nor a
    // place with an icon.
    if (!hasPicture(picture)) picture = img::kRePointVgpb;

    if (plain || record == nullptr || !SpeedcamTypes::isCameraType(record->type)) {
        std::int32_t fw = 0, fh = 0;
        fitToBox(w, h, fw, fh);
        return sizedPicture(placeBase, picture, fw, fh, skin);
    }
    // For a camera the width rules even in a low box; the height follows the aspect, and drawInBox
    // centres the result.
    return sizedPicture(cameraBase(record->type), picture, w, 1, skin);
}

ImageSpec WarningIcons::brandBadge(const warnings::WarningObject& warning, std::int32_t w, std::int32_t h,
                                   const WarningSkin& skin) {
    const std::int32_t brand = skin.brandNumber(warning);
    // The number, the name and the icon must each be present; the first one lacking ends in an
    // empty spec, which drawInBox takes as no badge.
    if (brand < 1 || brand > 65534) return ImageSpec();
    const os::String name = skin.brandName(brand);
    if (name.length() == 0) return ImageSpec();
    ImageSpec icon, background;
    if (!skin.placeIcon(warning, name, icon, background) || !hasPicture(icon)) return ImageSpec();
    std::int32_t fw = 0, fh = 0;
    // The badge is fitted into 68 percent of the box, so a side of 40 gives 27.
    fitToBox(roundIcon(0.68f * static_cast<float>(w)), roundIcon(0.68f * static_cast<float>(h)), fw, fh);
    return sizedPicture(background, icon, fw, fh, skin);
}

void WarningIcons::drawInBox(graphics::Canvas& canvas, const warnings::WarningObject& warning,
                             const ui::Rect& box, bool plain, const WarningSkin& skin) {
    const std::int32_t w = box.width();
    const std::int32_t h = box.height();
    const ImageSpec icon = gaugeIcon(warning, w, h, plain, skin);
    ui::Size size;
    std::int32_t margin = 0;
    if (skin.imageSize(icon, size)) {
        const ui::Point at{box.x0 + (w - size.width) / 2, box.y0 + (h - size.height) / 2};
        // Half the free height, which is also the gap below the icon. The badge uses it to stand
        // on the icon's lower edge: a 36 high icon in a 40 high box lifts the badge by 2. It stays
        // 0 when the icon cannot be measured.
        margin = (h - size.height) / 2;
        skin.drawImage(canvas, icon, at);
    }
    const ImageSpec badge = brandBadge(warning, w, h, skin);
    ui::Size badgeSize;
    if (!skin.imageSize(badge, badgeSize)) return;
    // Drawn after the icon and so on top of it, starting at 60 percent of the width: in a box 40
    // wide, 24 pixels from its left edge.
    skin.drawImage(canvas, badge,
                   ui::Point{box.x0 + roundIcon(0.6f * static_cast<float>(w)),
                             box.y1 - badgeSize.height - margin});
}

}  // namespace screens
