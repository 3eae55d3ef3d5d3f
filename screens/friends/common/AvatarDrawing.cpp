/*
 * Draws an avatar as a picture inside a frame, with an optional decoration at the right, using one
 * routine both to measure and to paint. Without a canvas the routine grows the box from its top
 * left corner; with one it takes the box as given and works inwards to the picture. The user and
 * group functions differ in the images they choose. The row function runs the user one twice,
 * first to learn the avatar's size and then to draw it centred.
 */
#include "screens/friends/common/AvatarDrawing.h"

#include <algorithm>

#include "base/text/String.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace {

using graphics::ImageSpec;
using graphics::Rect;

// The avatar's own picture once the cache holds it; until then the default.
const ImageSpec& shownPicture(graphics::ImageCache& cache, const ImageSpec& picture,
                              const ImageSpec& fallback) {
    // Kind 0 goes to the default without a cache lookup. The result refers to one of the two
    // arguments, so both must outlive its use.
    if (picture.kind != 0 && cache.find(picture)) return picture;
    return fallback;
}

void drawAvatar(graphics::Canvas* canvas, Rect& box, const ImageSpec& wanted, const ImageSpec& fallback,
                const ImageSpec& frame, AvatarDecoration* decoration) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    // Without a cache box keeps its incoming size; drawAvatarRow passes an empty one and so ends
    // up with the list's minimum height.
    if (cache == nullptr) return;
    const ImageSpec& picture = shownPicture(*cache, wanted, fallback);
    os::RefPtr<graphics::SharedImage> image = cache->get(picture, 1);
    // A missing image counts as 0 by 0, so the frame and the decoration are still measured and
    // drawn.
    const graphics::Point pictureSize = image ? image->size() : graphics::Point{0, 0};
    graphics::Picture framePicture(1, 1);
    ui::setPictureImage(*cache, framePicture, frame);
    const std::int32_t decorationWidth = decoration != nullptr ? decoration->width() : 0;
    if (canvas == nullptr) {
        const graphics::Point outer = ui::Frame::outerSize(framePicture, pictureSize, 0);
        // The decoration adds to the width only. With an outer size of 50 by 50 and a decoration
        // of 16, a box at (10, 20) becomes (10, 20, 76, 70).
        box.x1 = box.x0 + outer.x + decorationWidth;
        box.y1 = box.y0 + outer.y;
        return;
    }
    Rect frameBox = box;
    // Undoes the widening done when measuring: the frame must not cover the strip at the right
    // that the decoration gets below.
    frameBox.x1 -= decorationWidth;
    const Rect inner = ui::Frame::innerRect(framePicture, frameBox, 0);
    if (image) {
        // Centred in what the frame leaves, for pictures of another size.
        const graphics::Point at{inner.x0 + (inner.width() - pictureSize.x) / 2,
                                 inner.y0 + (inner.height() - pictureSize.y) / 2};
        canvas->drawImage(*image, at, 255, 1);
    }
    // Drawn after the picture, so the frame ends on top where the two overlap.
    ui::Frame::drawBox(*cache, *canvas, frameBox, frame);
    if (decoration != nullptr) decoration->draw(*canvas, Rect{frameBox.x1, box.y0, box.x1, box.y1});
}

}  // namespace

AvatarDecoration::~AvatarDecoration() = default;

void drawUserAvatar(graphics::Canvas* canvas, Rect& box, const ImageSpec& picture, bool online,
                    AvatarDecoration* decoration, std::int32_t look) {
    namespace img = graphics::img;
    // The look selects only the default picture; the frame depends on online alone.
    const bool small = look == kAvatarSmallLook;
    const ImageSpec& fallback = online ? (small ? img::kNpAvatarNoOnlineSmall : img::kNpAvatarNoOnline)
                                       : (small ? img::kNpAvatarNoOfflineSmall : img::kNpAvatarNoOffline);
    drawAvatar(canvas, box, picture, fallback, online ? img::kNpAvatarOnline : img::kNpAvatarOffline,
               decoration);
}

void drawGroupAvatar(graphics::Canvas* canvas, Rect& box, const ImageSpec& picture,
                     AvatarDecoration* decoration) {
    drawAvatar(canvas, box, picture, graphics::img::kNpAvatarGroupsNo, graphics::img::kNpAvatarGroupsFrame,
               decoration);
}

void drawAvatarRow(ui::ListAdapter& adapter, graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly,
                   bool shown, const graphics::ImageSpec& picture, bool online, AvatarDecoration* decoration,
                   const os::String& title, const os::String& subtitle) {
    graphics::Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    drawUserAvatar(nullptr, box, picture, online, decoration, kAvatarRowLook);
    const std::int32_t height = std::max(adapter.minContentHeight(), box.height());
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    if (!shown) return;
    // A row 60 high with an avatar of 40 leaves 10 above and below. The texts get the row's full
    // height, not the avatar's.
    const std::int32_t top = rect.y0 + (rect.height() - box.height()) / 2;
    graphics::Rect at(rect.x0, top, rect.x0 + box.width(), top + box.height());
    drawUserAvatar(canvas, at, picture, online, decoration, kAvatarRowLook);
    adapter.drawTexts(*canvas, graphics::Rect(at.x1, rect.y0, rect.x1, rect.y1), title, subtitle,
                      os::String());
}

}  // namespace screens
