#include "ui/controls/TitleBar.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WrappingTextLayout.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace {

constexpr graphics::Color kCaptionColour = 0xFF000000u;
// Wider than any screen, far from overflowing the text engine's sums.
constexpr std::int32_t kMeasuringWidth = 1 << 20;

std::int32_t fontLineHeight(std::int32_t fontIndex) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    return font ? font->lineHeight() : 0;
}

// The caption box's frame; without an image cache it has no margins.
graphics::Picture captionFrame() {
    graphics::Picture picture(1, 1);
    if (graphics::ImageCache* cache = Toolkit::imageCache()) {
        setPictureImage(*cache, picture, graphics::img::kNpLabelEditbox);
    }
    return picture;
}

// Not a single-run label: that path never wraps, whatever layout it is given, and a
// fixed caption width must wrap a long caption.  The plain layout of a fitted caption
// keeps it on one line all the same, the box being as wide as the text.
TextLabel* makeCaption(const os::String& text, std::int32_t height) {
    return new TextLabel(nullptr, text, height, Widget::kAlignLeft, TitleBar::kCaptionFont, kCaptionColour,
                         false, nullptr, false);
}

}  // namespace

TitleBar::TitleBar(Widget* parent, const os::String& caption, TextEdit* field) : Widget(parent, kFillWidth) {
    if (!field) {
        field = new TextEdit(nullptr, os::String(), TextEdit::kSizeLines, 1, false, kFieldFont, false,
                             &graphics::img::kNpLabeledEditbox);
    }
    setContent(makeCaption(caption, fontLineHeight(kCaptionFont)), field);
}

TitleBar::TitleBar(Widget* parent, const os::TrText& caption, std::int32_t lines, std::int32_t inputKind,
                   graphics::TextLayoutBase* fieldLayout)
    : Widget(parent, kFillWidth) {
    TextEdit* field;
    if (inputKind == kPlainField) {
        field = new TextEdit(nullptr, os::String(), TextEdit::kSizeLines, lines, false, kFieldFont, false,
                             &graphics::img::kNpLabeledEditbox, fieldLayout);
    } else {
        field = new DialogTextEdit(nullptr, os::String(), TextEdit::kSizeLines, lines, kFieldFont,
                                   &graphics::img::kNpLabeledEditbox, inputKind, os::String(caption.text),
                                   caption.context ? os::String(caption.context) : os::String(), fieldLayout);
    }
    setContent(makeCaption(os::tr(caption), field->height()), field);
}

void TitleBar::setContent(TextLabel* caption, TextEdit* field) {
    caption_ = caption;
    field_ = field;
    addChild(caption);
    addChild(field);
    setCaptionWidth(0);
}

void TitleBar::setCaptionWidth(std::int32_t w) {
    if (!caption_) return;
    if (w > 0) {
        captionWidth_ = w;
        caption_->setTextLayout(new WrappingTextLayout());
    } else {
        caption_->setTextLayout(new graphics::TextLayoutBase());
        // The label measures inside its own width, which is still the last box's (or
        // none at all): the caption's natural width needs room enough.
        const Size kept = caption_->size();
        caption_->setSize({kMeasuringWidth, kept.height});
        Rect measured;
        caption_->measure(measured, false);
        caption_->setSize(kept);
        captionWidth_ = measured.width() + Frame::horizontalMargins(captionFrame(), 0);
    }
}

void TitleBar::layout() {
    if (!caption_ || !field_) return;
    const graphics::Picture frame = captionFrame();
    const Rect b = bounds();
    const std::int32_t contentWidth = std::max(0, captionWidth_ - Frame::horizontalMargins(frame, 0));

    // A wrapping caption is measured at the width it gets, not at whatever width it
    // had before: its height depends on it.
    caption_->setSize({contentWidth, caption_->height()});
    Rect measured;
    caption_->measure(measured, true);

    captionRect_ = Rect(b.x0, b.y0, b.x1, b.y0 + measured.height());
    Rect content = Frame::innerRect(frame, captionRect_, 0);
    content.x1 = content.x0 + contentWidth;
    content.y1 = content.y0 + std::max(fontLineHeight(kCaptionFont), content.height());
    caption_->setPosition({content.x0, content.y0});
    caption_->setSize({content.width(), content.height()});
    captionRect_ = Frame::outerRect(frame, content, 0);

    field_->setPosition({captionRect_.x1, b.y0});
    field_->setSize({b.x1 - captionRect_.x1, b.height()});
    const Rect fieldBounds = field_->bounds();
    if (fieldBounds.y0 != captionRect_.y0 || fieldBounds.y1 != captionRect_.y1) {
        // The field keeps its own height; the caption box follows it.
        captionRect_ = Rect(captionRect_.x0, b.y0, captionRect_.x1, b.y0 + fieldBounds.height());
        content = Frame::innerRect(frame, captionRect_, 0);
        caption_->setPosition({content.x0, content.y0});
        caption_->setSize({content.width(), content.height()});
        field_->setPosition({fieldBounds.x0, fieldBounds.y0});
        field_->setSize({fieldBounds.width(), fieldBounds.height()});
    }

    height_ = captionRect_.height();
    width_ = field_->bounds().x1 - captionRect_.x0;
}

void TitleBar::setFlags(std::int32_t flags) {
    Widget::setFlags(flags);
    if (caption_) caption_->setFlags((flags & kFillHeight) | kAlignLeft);
    if (field_) field_->setFlags((flags & kFillHeight) | kFillWidth | kAlignLeft);
}

void TitleBar::handleEvent(UIEvent& event) {
    if (event.type == UIEvent::kClick && field_) event.target = field_;
    Widget::handleEvent(event);
}

void TitleBar::onPress(UIEvent& event) { event.handled = 1; }

void TitleBar::onRelease(UIEvent& event) { event.handled = 1; }

void TitleBar::paint(graphics::Canvas& canvas) {
    if (graphics::ImageCache* cache = Toolkit::imageCache()) {
        Frame::drawBox(*cache, canvas, captionRect_, graphics::img::kNpLabelEditbox);
    }
}

}  // namespace ui
