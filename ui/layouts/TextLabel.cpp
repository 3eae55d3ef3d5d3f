/*
 * Keeps a text rectangle in step with the widget's box and draws the text into it. Construction,
 * setFlags, setText and setTextLayout run layout(), which asks measure() for the text's size and
 * then places and trims textRect_. paint() draws into the rectangle left there without measuring,
 * so a change of font or shrink steps made without a layout() is drawn in the old rectangle.
 * measure() and paint() both get their font from currentFont(), which looks it up in the current
 * skin at each call and applies shrinkSteps_.
 */
#include "ui/layouts/TextLabel.h"

#include <algorithm>

#include "base/text/Locale.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace ui {

namespace {

// How far text moves into the spare room of one axis: to the end for the far
// alignment bit, nowhere for the near one, to the middle for neither.
std::int32_t alignShift(std::int32_t spare, std::uint32_t flags, std::uint32_t nearBit,
                        std::uint32_t farBit) {
    // The far bit is tested first, so it wins when both are set. With 30 to spare the three
    // results are 30, 0 and 15.
    if (flags & farBit) return spare;
    if (flags & nearBit) return 0;
    return spare / 2;
}

}  // namespace

TextLabel::TextLabel(Widget* parent, const os::String& text, std::int32_t height, std::int32_t layoutFlags,
                     std::int32_t fontIndex, graphics::Color colour, bool singleLine,
                     graphics::TextLayoutBase* textLayout, bool framed)
    : Widget(parent, layoutFlags),
      text_(text),
      fontIndex_(fontIndex),
      colour_(colour),
      singleLine_(singleLine ? 1 : 0),
      framed_(framed ? 1 : 0),
      textLayout_(textLayout) {
    // construct() ends in layout(), which places the text vertically by height_, so the height has
    // to be in before it.
    height_ = height;
    construct();
}

TextLabel::TextLabel(WithStyle, Widget* parent, const os::String& text, graphics::Color colour,
                     graphics::Color shadowColour, graphics::Color outlineColour, std::int32_t height,
                     std::int32_t layoutFlags, std::int32_t fontIndex, bool singleLine,
                     graphics::TextLayoutBase* textLayout, bool framed)
    : Widget(parent, layoutFlags),
      text_(text),
      fontIndex_(fontIndex),
      colour_(colour),
      singleLine_(singleLine ? 1 : 0),
      framed_(framed ? 1 : 0),
      textLayout_(textLayout),
      shadowColour_(shadowColour),
      outlineColour_(outlineColour) {
    height_ = height;
    construct();
}

TextLabel* TextLabel::TextLabelWithStyle(Widget* parent, const os::String& text, graphics::Color colour,
                                         graphics::Color shadowColour, graphics::Color outlineColour,
                                         std::int32_t height, std::int32_t layoutFlags,
                                         std::int32_t fontIndex, bool singleLine,
                                         graphics::TextLayoutBase* textLayout, bool framed) {
    return new TextLabel(WithStyle{}, parent, text, colour, shadowColour, outlineColour, height, layoutFlags,
                         fontIndex, singleLine, textLayout, framed);
}

TextLabel::~TextLabel() = default;

void TextLabel::construct() {
    // Comes first because setFlags and layout below both measure through the drawer.
    if (!textLayout_) textLayout_ = std::make_unique<graphics::TextLayoutBase>();
    // Right-to-left interfaces read from the right: a label meant to start at
    // the reading edge moves there.  Centred labels stay centred.
    if (os::Locale::instance().isRightToLeft() && (layoutFlags_ & kAlignLeft)) {
        // The layout run by this call still has insets of 0; the one at the end repeats it with
        // the frame's insets. Mirroring happens only here, so flags passed to setFlags later are
        // kept as given.
        setFlags((layoutFlags_ & ~(kAlignLeft | kAlignRight)) | kAlignRight);
    }
    if (framed_) {
        // The frame is drawn by whoever holds the label; the label only keeps
        // its text clear of the frame's sides.
        if (graphics::ImageCache* cache = Toolkit::imageCache()) {
            // Serves only to read the side margins of the skin's image. Without an image cache
            // both insets stay 0.
            graphics::Picture picture(1, 1);
            setPictureImage(*cache, picture, graphics::img::kNpText);
            leftInset_ = picture.left;
            rightInset_ = picture.right;
        }
    }
    layout();
}

graphics::Font* TextLabel::currentFont() const {
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return nullptr;
    graphics::Font* font = skin->font(fontIndex_);
    // Without shrink steps the skin's own font is used as it is. With 3 steps a 12 pixel font
    // becomes 9, and with 12 or more it becomes 1.
    if (!font || shrinkSteps_ == 0) return font;
    const graphics::FontDescriptor* d = font->descriptor();
    if (!d) return font;
    // The smallest font there is, rather than a size that wrapped below zero.
    const std::uint32_t size = d->pixelSize > shrinkSteps_ ? d->pixelSize - shrinkSteps_ : 1;
    return skin->getFont(size, d->bold, d->antialias, d->outlineWidth);
}

void TextLabel::measure(Rect& out, bool normal) {
    // Goes in as the room between the insets, never below 0, and comes back from the drawer as the
    // size of the text.
    graphics::TextSize size{std::max(0, width_ - rightInset_ - leftInset_), std::max(0, height_)};
    std::uint32_t flags = singleLine_ ? kTextSingleRun : kTextParagraph;
    if (!normal) flags |= kTextNoWrap;
    graphics::Font* font = text_.isEmpty() ? nullptr : currentFont();
    if (font) {
        textLayout_->measureString(text_, *font, size, flags);
    } else {
        // Nothing to show, or nothing to show it with: the text takes no room.
        size = {0, 0};
    }
    const std::int32_t w = size.width;
    const std::int32_t h = size.height;
    std::int32_t left, top;
    if (layoutFlags_ & kAlignLeft) {
        left = x_;
    } else if (layoutFlags_ & kAlignRight) {
        left = x_ + width_ - w;
    } else {
        left = x_ + (width_ - w) / 2;
    }
    if (layoutFlags_ & kAlignTop) {
        top = y_;
    } else if (layoutFlags_ & kAlignBottom) {
        top = y_ + height_ - h;
    } else {
        top = y_ + (height_ - h) / 2;
    }
    // Placed against the full width, insets not counted. layout() uses only the width and height
    // of this result and works out the position anew.
    out = Rect(left, top, left + w, top + h);
}

void TextLabel::layout() {
    measure(textRect_, true);
    // At a fixed width the text can still come out wider than the widget after the first pass; it
    // is then measured again without wrapping.
    if (!autoWidth && width_ > 0 && textRect_.width() > width_) measure(textRect_, false);
    const std::int32_t tw = textRect_.width();
    const std::int32_t th = textRect_.height();

    textRect_.x0 = x_ + leftInset_;
    textRect_.x1 = textRect_.x0 + tw;
    if (autoWidth) {
        width_ = leftInset_ + rightInset_ + tw;
    } else {
        // The spare room leaves the insets out: a centred framed label sits
        // leftInset to the right of the middle.
        const std::int32_t spare = width_ - tw;
        if (spare > 0) {
            // With x_ 10, width_ 100, insets 4 and 6 and a text 40 wide, the rectangle starts as
            // 14..54; centring adds 60 / 2 and gives 44..84.
            const std::int32_t shift = alignShift(spare, layoutFlags_, kAlignLeft, kAlignRight);
            textRect_.x0 += shift;
            textRect_.x1 += shift;
        } else {
            // With no spare room the alignment no longer counts: the rectangle runs from the left
            // inset to the right one, 14..104 with the same box.
            textRect_.x1 = x_ + width_ - rightInset_;
        }
    }

    textRect_.y0 = y_;
    textRect_.y1 = y_ + th;
    if (autoHeight) {
        height_ = th;
    } else {
        const std::int32_t spare = height_ - th;
        if (spare > 0) {
            const std::int32_t shift = alignShift(spare, layoutFlags_, kAlignTop, kAlignBottom);
            textRect_.y0 += shift;
            textRect_.y1 += shift;
        } else {
            // A text that is too tall keeps its top at y_, even when bottom-aligned, and its
            // rectangle ends at the widget's lower edge.
            textRect_.y1 = y_ + height_;
        }
    }
    dirty_ = 1;
}

void TextLabel::setPosition(const Point& position) {
    // Taken from the old x_ and y_, so this has to come before the base class gets the new
    // position. A move from (10, 20) to (15, 18) shifts the rectangle by 5 and -2.
    const std::int32_t dx = position.x - x_;
    const std::int32_t dy = position.y - y_;
    textRect_ = Rect(textRect_.x0 + dx, textRect_.y0 + dy, textRect_.x1 + dx, textRect_.y1 + dy);
    Widget::setPosition(position);
}

bool TextLabel::canFocus(Widget*) { return false; }

void TextLabel::setFlags(std::int32_t flags) {
    // Replaces the whole set of flags, so a caller that wants to change one bit must pass the
    // others along too.
    layoutFlags_ = flags;
    layout();
    dirty_ = 1;
}

void TextLabel::paint(graphics::Canvas& canvas) {
    if (text_.isEmpty()) return;
    graphics::Font* font = currentFont();
    if (!font) return;
    std::uint32_t flags = 0;
    // Left and top have no drawer bit of their own here; leaving out the other two stands for
    // them.
    if (layoutFlags_ & kAlignRight) {
        flags |= graphics::kTextRight;
    } else if (!(layoutFlags_ & kAlignLeft)) {
        flags |= graphics::kTextCenter;
    }
    if (layoutFlags_ & kAlignBottom) {
        flags |= graphics::kTextBottom;
    } else if (!(layoutFlags_ & kAlignTop)) {
        flags |= graphics::kTextMiddle;
    }
    if (singleLine_) {
        flags |= kTextSingleRun;
        if (shorten) flags |= kTextShorten;
    }
    // noWrap is not passed on: the drawer reads 0x2000 as strike-through,
    // and a line it draws is never wrapped anyway.
    Point scroll;
    getScrollOffset(scroll);
    // The scroll offset goes into a copy, so textRect_ stays in unscrolled coordinates and
    // repeated paints do not add up.
    const Rect rect(textRect_.x0 + scroll.x, textRect_.y0 + scroll.y, textRect_.x1 + scroll.x,
                    textRect_.y1 + scroll.y);
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    textLayout_->drawString(pen, rect, *font, colour_, shadowColour_, outlineColour_, text_, flags);
}

void TextLabel::setTextLayout(graphics::TextLayoutBase* textLayout) {
    // Resetting the pointer to the drawer it already holds would delete that drawer and keep a
    // dangling pointer, so the same drawer only gets a new layout. Otherwise the old one is
    // deleted, and pointers got earlier from textLayout() go stale.
    if (textLayout != textLayout_.get()) {
        textLayout_.reset(textLayout ? textLayout : new graphics::TextLayoutBase());
    }
    layout();
    dirty_ = 1;
}

void TextLabel::setText(const os::String& text) {
    // shrinkSteps_ is left alone, so a text set after fitToWidth is still measured and drawn in
    // the smaller font.
    text_ = text;
    layout();
    dirty_ = 1;
}

void TextLabel::setColors(const TextColors& colours) {
    // No layout is needed, since measuring does not depend on the colours.
    colour_ = colours.text;
    outlineColour_ = colours.outline;
    shadowColour_ = colours.shadow;
    dirty_ = 1;
}

void TextLabel::fitToWidth(std::int32_t width, std::uint32_t maxSteps) {
    if (maxSteps == 0 || width <= 0) return;
    Rect r;
    measure(r, false);
    // 64-bit, so that the largest maxSteps still has a last step.
    const std::uint64_t last = static_cast<std::uint64_t>(maxSteps) + 1;
    // Steps count from the skin's full size, not from an earlier shrink, and a text that already
    // fits leaves shrinkSteps_ as it was. With maxSteps 2 the sizes 1 and 2 steps down are
    // measured; if neither fits, 3 is stored and the loop ends without measuring it.
    for (std::uint64_t step = 1; r.width() > width; ++step) {
        shrinkSteps_ = static_cast<std::uint32_t>(step);
        if (step == last) break;
        measure(r, false);
    }
}

void TextLabel::postClickCommand(UIEvent& event) {
    event.postCommand(new Command(kClickedCommand, this));
    event.handled = 1;
}

}  // namespace ui
