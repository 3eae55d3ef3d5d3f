/*
 * Draws the caption of the map's message card as a button whose text is read afresh from a
 * CardTextSource. caption() reads the text and records where it breaks; paint() calls it and
 * passes the result to drawCaption(), which relies on those recorded breaks. The three therefore
 * share lineBreaks_, and drawing a text other than the one last read would cut it at the wrong
 * places.
 */
#include "screens/mapscreen/controls/CardInfoButton.h"

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/CursorCard.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace img = graphics::img;

CardInfoButton::CardInfoButton(ui::Widget* parent, CardTextSource* source)
    : FramedButton(parent, img::kInfo, img::kInfoP, img::kInfo, os::TrText{nullptr, nullptr}, kCommand,
                   kCaptionFont),
      source_(source) {
    // The line spans the card at its foot.
    layoutFlags_ = kFillWidth | kAlignBottom;
}

os::String CardInfoButton::caption() const {
    // An empty card returns before the record is touched, so captionRecord_ and lineBreaks_ keep
    // their earlier contents; drawCaption() returns on an empty text before it looks at them.
    if (source_ == nullptr || source_->isEmpty()) return os::String();
    captionRecord_ = os::String();
    source_->text(captionRecord_);
    // Without this reset, the breaks of earlier reads would pile up, as changed() and paint() both
    // come through here.
    lineBreaks_.resize(0);
    for (std::uint32_t i = 0; i < captionRecord_.length(); ++i)
        if (captionRecord_.c_str()[i] == u'\n') lineBreaks_.pushBack(i);
    return captionRecord_;
}

// Unlike the base paint(), this has no branch that puts the caption below an icon. The image and
// caption are stored because changed() compares against what was last drawn.
void CardInfoButton::paint(graphics::Canvas& canvas) {
    const ui::Rect box = bounds();
    if (box.isEmpty()) return;
    drawnImage_ = currentImage();
    drawnCaption_ = caption();
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::Frame::drawBox(*cache, canvas, box, drawnImage_);
    drawCaption(canvas, drawnImage_, drawnCaption_);
}

void CardInfoButton::drawCaption(graphics::Canvas& canvas, const graphics::ImageSpec& image,
                                 const os::String& text) {
    if (text.length() == 0) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kCaptionFont) : nullptr;
    if (font == nullptr) return;
    const ui::Rect box = bounds();
    graphics::Picture picture(box.width(), box.height());
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) ui::setPictureImage(*cache, picture, image);
    const ui::Rect inner = ui::Frame::innerRect(picture, box, 0);
    if (inner.isEmpty()) return;
    // The picture's placement bits are the text engine's alignment flags;
    // the lines go one under the other, the block placed as one.
    const std::uint32_t flags = picture.placement & (graphics::kTextCenter | graphics::kTextRight);
    const std::int32_t lineHeight = font->lineHeight();
    // One break makes two lines: at a line height of 20 the block is 40, so in a rectangle 100
    // high the middle placement starts 30 down.
    const std::int32_t block = lineHeight * static_cast<std::int32_t>(lineBreaks_.size() + 1);
    std::int32_t y = inner.y0;
    if ((picture.placement & graphics::kTextMiddle) != 0)
        y += (inner.height() - block) / 2;
    else if ((picture.placement & graphics::kTextBottom) != 0)
        y += inner.height() - block;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    std::uint32_t start = 0;
    // The bound is inclusive because the text after the last break is a line too.
    for (std::uint32_t line = 0; line <= lineBreaks_.size(); ++line, y += lineHeight) {
        const std::uint32_t end = line < lineBreaks_.size() ? lineBreaks_[line] : text.length();
        // An empty line draws nothing, but y still advances, so blank lines keep their space.
        if (end > start)
            graphics::drawTextPlain(*font, pen, text.c_str() + start, static_cast<std::int32_t>(end - start),
                                    ui::Rect(inner.x0, y, inner.x1, y + lineHeight),
                                    flags | graphics::kTextSingleLine, picture.colours[0]);
        // Steps over the newline: "Main Street\nRestaurant" gives 0 to 11, then 12 to 22.
        start = end + 1;
    }
}

}  // namespace screens
