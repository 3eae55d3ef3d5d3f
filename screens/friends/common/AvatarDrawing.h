// How the friends screens draw an avatar in a list row, a marker or a
// widget: the picture inside a frame, with an optional decoration (a check
// mark, a group's type) at the right end.  The picture is the avatar's own
// when the image cache already holds it, else a default picture; users have
// an online and an offline look, groups one look of their own.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {
class Canvas;
struct ImageSpec;
}  // namespace graphics
namespace os {
class String;
}  // namespace os
namespace ui {
class ListAdapter;
}  // namespace ui

namespace screens {

// Something drawn beside an avatar, inside the avatar's box.
class AvatarDecoration {
public:
    virtual ~AvatarDecoration();
    virtual std::int32_t width() = 0;
    virtual void draw(graphics::Canvas& canvas, const graphics::Rect& rect) = 0;
};

// The default pictures: the list rows' pair, or the small pair of the map's
// friend markers and the avatar widgets.
inline constexpr std::int32_t kAvatarRowLook = 0;
inline constexpr std::int32_t kAvatarSmallLook = 1;

// With a canvas the user's avatar is drawn into box; without one box only
// grows to what the drawing needs (its right and bottom move).
void drawUserAvatar(graphics::Canvas* canvas, graphics::Rect& box, const graphics::ImageSpec& picture,
                    bool online, AvatarDecoration* decoration, std::int32_t look);
// The same for a group's avatar.
void drawGroupAvatar(graphics::Canvas* canvas, graphics::Rect& box, const graphics::ImageSpec& picture,
                     AvatarDecoration* decoration);

// A row of one of adapter's lists: the user's avatar in the row look at
// its left, centred, and the title and subtitle beside it.  Measuring
// (or without a canvas) sets rect's bottom to the row's height; without a
// row (shown false) it is measured but nothing is drawn.
void drawAvatarRow(ui::ListAdapter& adapter, graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly,
                   bool shown, const graphics::ImageSpec& picture, bool online, AvatarDecoration* decoration,
                   const os::String& title, const os::String& subtitle);

}  // namespace screens
