#include "ui/core/IconCaption.h"

#include <algorithm>

#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Frame.h"

namespace ui {

using graphics::Point;
using graphics::Rect;

bool takesCaption(const graphics::Picture& picture) {
    if (picture.stateMode == 0) return false;
    return Frame::horizontalMargins(picture, 0) + Frame::verticalMargins(picture, 0) > 0;
}

IconCaptionPlaces placeIconAndCaption(const Rect& area, Point iconSize, Point captionSize) {
    const std::int32_t w = area.width(), h = area.height();
    const std::int32_t lineHeight = captionSize.y;
    const bool wide = w >= 2 * h;
    const bool fitsBelow = iconSize.y + kIconCaptionGap + lineHeight <= h;
    const bool roomBeside = w - iconSize.x - kIconCaptionGap >= 2 * lineHeight;
    IconCaptionPlaces places;
    if (captionSize.x <= 0 || lineHeight <= 0) {
        Point at{area.x0 + (w - iconSize.x) / 2, area.y0 + (h - iconSize.y) / 2};
        places.icon = Rect{at.x, at.y, at.x + iconSize.x, at.y + iconSize.y};
        places.caption = Rect{area.x0, area.y1, area.x1, area.y1};
        return places;
    }
    if (wide || (!fitsBelow && roomBeside)) {
        const std::int32_t group = std::min(w, iconSize.x + kIconCaptionGap + captionSize.x);
        const std::int32_t x = area.x0 + (w - group) / 2;
        const std::int32_t y = area.y0 + (h - iconSize.y) / 2;
        places.icon = Rect{x, y, x + iconSize.x, y + iconSize.y};
        // The caption's own width beside the icon, or what is left of the area.
        const std::int32_t left = std::min(places.icon.x1 + kIconCaptionGap, area.x1);
        places.caption = Rect{left, area.y0, std::min(area.x1, left + captionSize.x), area.y1};
        return places;
    }
    const std::int32_t group = iconSize.y + kIconCaptionGap + lineHeight;
    const std::int32_t y = area.y0 + std::max((h - group) / 2, 0);
    const std::int32_t x = area.x0 + (w - iconSize.x) / 2;
    places.icon = Rect{x, y, x + iconSize.x, y + iconSize.y};
    const std::int32_t top = std::min(places.icon.y1 + kIconCaptionGap, area.y1);
    places.caption = Rect{area.x0, top, area.x1, std::min(top + lineHeight, area.y1)};
    return places;
}

Rect besideIcon(const Rect& area, const Rect& icon) {
    if (!area.overlaps(icon)) return area;
    const Rect parts[] = {
        Rect{area.x0, std::min(icon.y1, area.y1), area.x1, area.y1},
        Rect{std::min(icon.x1, area.x1), area.y0, area.x1, area.y1},
        Rect{area.x0, area.y0, area.x1, std::max(icon.y0, area.y0)},
        Rect{area.x0, area.y0, std::max(icon.x0, area.x0), area.y1},
    };
    const Rect* best = &parts[0];
    for (const Rect& part : parts) {
        const auto size = [](const Rect& r) {
            return static_cast<std::int64_t>(std::max(r.width(), 0)) * std::max(r.height(), 0);
        };
        if (size(part) > size(*best)) best = &part;
    }
    return *best;
}

void drawCaptionLine(graphics::Canvas& canvas, const Rect& rect, const os::String& text,
                     std::int32_t fontIndex, graphics::Color colour, graphics::Color shadow,
                     graphics::Color outline) {
    if (text.isEmpty() || rect.isEmpty()) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    if (!font) return;
    graphics::TextLayoutBase drawer;
    drawer.drawOnCanvas(canvas, rect, *font, colour, shadow, outline, graphics::TextRange(text),
                        graphics::kTextCenter | graphics::kTextMiddle | graphics::kTextSingleLine |
                            graphics::kTextEllipsis);
}

Point captionSize(const os::String& text, std::int32_t fontIndex) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    if (!font || text.isEmpty()) return Point{0, 0};
    graphics::TextLayoutBase plain;
    graphics::TextSize size;
    plain.measureString(text, *font, size, graphics::kTextSingleLine);
    return Point{size.width, std::max(size.height, static_cast<std::int32_t>(font->lineHeight()))};
}

}  // namespace ui
