// An icon and its one-line caption in one box, the caption beside or below
// the icon and never over it.  Skin icons are often full squares of colour
// whose opaque edge reads like a marker border: taken as a face, the caption
// would be drawn on the icon's own artwork.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Canvas;
struct Picture;
}  // namespace graphics

namespace ui {

// Whether a caption may be drawn into the picture's content area: it has
// one, and the area leaves some of the picture around it.  An area over the
// whole picture is an icon's edge, not a frame's.
bool takesCaption(const graphics::Picture& picture);

struct IconCaptionPlaces {
    graphics::Rect icon;
    graphics::Rect caption;
};

// The gap between an icon and its caption.
inline constexpr std::int32_t kIconCaptionGap = 4;

// An icon of iconSize and a one-line caption of captionSize in area: beside
// the icon when the area is at least twice as wide as high (or when the
// caption has no room below), else below it, the two together centred.  The
// icon keeps its size; the caption gets the rest of the area on its side,
// and never overlaps the icon.
IconCaptionPlaces placeIconAndCaption(const graphics::Rect& area, graphics::Point iconSize,
                                      graphics::Point captionSize);

// The largest part of area outside icon (below, right of, above or left of
// it): where a caption goes when a skin puts the icon into its caption area.
graphics::Rect besideIcon(const graphics::Rect& area, const graphics::Rect& icon);

// The caption on one line in rect, in the skin font of that index, centred
// in both directions and shortened with the ellipsis when it is too long.
void drawCaptionLine(graphics::Canvas& canvas, const graphics::Rect& rect, const os::String& text,
                     std::int32_t fontIndex, graphics::Color colour, graphics::Color shadow,
                     graphics::Color outline);

// The size of the caption on one line in the skin font of that index, at
// least a line high; 0 x 0 for an empty caption or without a skin.
graphics::Point captionSize(const os::String& text, std::int32_t fontIndex);

}  // namespace ui
