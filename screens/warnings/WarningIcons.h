// Which skin picture stands for which warning: the speed signs and symbols
// of the camera types on their camera base, the route points' markers and
// colour boxes, the places' category icons with their brand badges, and the
// direction of a camera's arrow.  The map layer, the event gauge's rows and
// the notify gauge with its road strip all draw their icons from here.
//
// Everything the icons need of the loaded skin goes through WarningSkin, so
// the geometry can be checked with pictures of fixed sizes.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"

namespace graphics {
class Canvas;
}

namespace warnings {
class WarningObject;
struct SpeedcamAlertRecord;
}  // namespace warnings

namespace screens {

// The skin and image cache as the warning display sees them.  installed()
// answers from the loaded skin and the toolkit's image cache.
class WarningSkin {
public:
    // Skin font numbers of "WarningDataFont" and "WarningUnitsFont".
    static constexpr std::int32_t kDataFont = 120;
    static constexpr std::int32_t kUnitsFont = 121;

    virtual ~WarningSkin() = default;

    // The size of the bitmap the image cache makes for the image; false when
    // it cannot be had.
    virtual bool imageSize(const graphics::ImageSpec& image, ui::Size& size) const = 0;
    // The rectangle less the frame picture's content margins of that state
    // (frames mark up to three content areas).
    virtual ui::Rect innerRect(const graphics::ImageSpec& frame, const ui::Rect& rect,
                               std::int32_t state) const = 0;
    // The room the frame picture's style leaves between frames of it; may be
    // negative.
    virtual std::int32_t frameSpacing(const graphics::ImageSpec& frame) const = 0;
    // The value and unit text colours of the frame picture's style.
    virtual void frameColours(const graphics::ImageSpec& frame, graphics::Color& value,
                              graphics::Color& unit) const = 0;
    // The bitmap of the image with its top-left corner at the point; false
    // when the image is missing.
    virtual bool drawImage(graphics::Canvas& canvas, const graphics::ImageSpec& image,
                           const ui::Point& at) const = 0;
    // The frame picture stretched over the rectangle.
    virtual void drawFrame(graphics::Canvas& canvas, const ui::Rect& rect,
                           const graphics::ImageSpec& frame) const = 0;

    // The font's pixel size in the skin; 0 without the font.
    virtual std::int32_t fontPixelSize(std::int32_t font) const = 0;
    // Measured in the font at that pixel size.
    virtual std::int32_t lineHeight(std::int32_t font, std::int32_t pixelSize) const = 0;
    virtual std::int32_t textWidth(std::int32_t font, std::int32_t pixelSize,
                                   const os::String& text) const = 0;
    // One line from the top-left corner.
    virtual void drawText(graphics::Canvas& canvas, std::int32_t font, std::int32_t pixelSize,
                          const os::String& text, const ui::Point& at, graphics::Color colour) const = 0;

    // The colour box of the skin colour of that name, size pixels high;
    // false when the skin has no such colour.
    virtual bool colourBox(const os::String& name, std::int32_t size, graphics::ImageSpec& box) const = 0;
    // The box of the skin colour of that index.
    virtual bool colourBoxForIndex(std::uint32_t index, std::int32_t size,
                                   graphics::ImageSpec& box) const = 0;
    // The skin's icon of the place's category with that brand name (empty
    // for the plain category icon): the foreground picture and its
    // background (kind 0 when none); false for a warning that is no place.
    virtual bool placeIcon(const warnings::WarningObject& place, const os::String& brandName,
                           graphics::ImageSpec& icon, graphics::ImageSpec& background) const = 0;
    // The place's brand number (0 none) and the brand's name from the atlas.
    virtual std::int32_t brandNumber(const warnings::WarningObject& place) const = 0;
    virtual os::String brandName(std::int32_t brandNumber) const = 0;

    static const WarningSkin& installed();
};

struct WarningIcons {
    // Bit 28 of a route point's bits word: its name names a skin colour.
    static constexpr std::uint32_t kColourNameBit = 1u << 28;

    // The symbol of the alert record's type; round picks the round variant
    // of the four types that have one.
    static graphics::ImageSpec symbol(const warnings::SpeedcamAlertRecord& record, bool round);
    // The base a camera type stands on; kind 0 for the other types.
    static graphics::ImageSpec cameraBase(std::int32_t type);
    // For the map: the round symbol on its camera base, size pixels wide (0:
    // the natural width of "warn_cam.png"), the height by aspect.  Kind 0
    // when the type has no picture.
    static graphics::ImageSpec mapIcon(const warnings::SpeedcamAlertRecord& record, std::int32_t size,
                                       const WarningSkin& skin);
    // The bitmap size; 16 x 16 when the image cannot be had.
    static ui::Size naturalSize(const graphics::ImageSpec& image, const WarningSkin& skin);
    // The heading less 90 degrees, brought into 0 to 360, in radians.
    static float arrowAngle(const warnings::SpeedcamAlertRecord& record);
    // The bitmap of the image with its middle on the screen point (1/256
    // pixel); nothing when it is missing.
    static void drawAt(graphics::Canvas& canvas, const os::Point& screenQ8, const graphics::ImageSpec& image,
                       const WarningSkin& skin);

    // The icon of a warning in a w x h box of a gauge: plain for the notify
    // gauge's header, round for the rows and the road strip.
    static graphics::ImageSpec gaugeIcon(const warnings::WarningObject& warning, std::int32_t w,
                                         std::int32_t h, bool plain, const WarningSkin& skin);
    // The brand badge of a branded place, fitted into 68 % of the box; kind
    // 0 for anything else.
    static graphics::ImageSpec brandBadge(const warnings::WarningObject& warning, std::int32_t w,
                                          std::int32_t h, const WarningSkin& skin);
    // The gauge icon in the middle of the box, then the badge at 60 % of its
    // width, bottom-aligned with the icon.
    static void drawInBox(graphics::Canvas& canvas, const warnings::WarningObject& warning,
                          const ui::Rect& box, bool plain, const WarningSkin& skin);

    // A picture stands in the descriptor: not kind 0 and not the registered
    // empty name.
    static bool hasPicture(const graphics::ImageSpec& image);
    // The registered skin picture of that name; kind 0 when none is.
    static graphics::ImageSpec named(const char16_t* name);
};

}  // namespace screens
