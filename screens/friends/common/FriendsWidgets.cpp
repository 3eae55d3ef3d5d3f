/*
 * Builds, measures and paints small widgets for the friends screens. The avatar and the captioned
 * button each use one drawing routine, drawIn(), for both jobs: with a null canvas it only works
 * out the box, with a canvas it paints, so size and look come from the same inputs. Setters for
 * texts, avatar pictures and decorations therefore end in a new measurement, which also sets
 * dirty_. The bar and the icon label instead wrap the layout of their base class: the bar hands
 * the panel's colours to its label beforehand, the icon label raises its height to the image
 * afterwards.
 */
#include "screens/friends/common/FriendsWidgets.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListRowHelpers.h"

namespace screens {

namespace {

using graphics::ImageSpec;
using graphics::Rect;

constexpr std::int32_t kBarSpacing = 6;

// Null when no skin is current. The pointer carries no reference to the skin, so use it at once
// and don't store it.
graphics::Font* skinFont(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(index) : nullptr;
}

// A missing font counts as a line of height 0, so measuring goes on and the line simply takes no
// room.
std::int32_t lineHeightOf(std::int32_t fontIndex) {
    graphics::Font* font = skinFont(fontIndex);
    return font != nullptr ? font->lineHeight() : 0;
}

// Sides are raised to at least 1, so a box not sized yet, 0 by 0, still gives a 1 by 1 picture.
// Without an image cache the picture comes back with no image set. Callers here read margins,
// colours and heights from it; they don't draw it.
graphics::Picture pictureOf(const ImageSpec& image, std::int32_t width, std::int32_t height) {
    graphics::Picture picture(std::max(width, 1), std::max(height, 1));
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) ui::setPictureImage(*cache, picture, image);
    return picture;
}

}  // namespace

// --- ServiceUnavailableBar ---------------------------------------------------------

ServiceUnavailableBar::ServiceUnavailableBar(ui::Widget* parent)
    : ui::ImageWidget(nullptr, graphics::img::kDlgTitle, 0, 1) {
    auto* row = new ui::HBox(nullptr, kBarSpacing, ui::Widget::kFillWidth);
    row->addWidget(new ui::ImageBox(nullptr, graphics::img::kPmFriendsServiceUnavailable), 0);
    label_ = new ui::TextLabel(nullptr, os::tr(u"Service is unavailable"), 0, ui::Widget::kFillWidth,
                               ui::kDefaultTextFont, 0, true);
    label_->autoHeight = 1;
    row->addWidget(label_, 0);
    addChild(row);
    layoutFlags_ = ui::Widget::kAlignBottom | ui::Widget::kFillWidth;
    // Joining the parent comes last, which is why the base class got a null parent above.
    // setSize() and layout() use label_ without a null test, so the label has to exist before a
    // parent can call them.
    if (parent != nullptr) parent->addChild(this);
}

void ServiceUnavailableBar::setSize(const ui::Size& size) {
    applyStyle();
    ui::ImageWidget::setSize(size);
}

void ServiceUnavailableBar::layout() {
    applyStyle();
    ui::ImageWidget::layout();
}

// Colours 0, 1 and 2 of the panel's picture are text, outline and shadow, the same order the
// captioned button uses. The frame's flags replace those given to the label at construction, so
// kFillWidth has to be joined in again.
void ServiceUnavailableBar::applyStyle() {
    ui::TextColors colours;
    colours.text = picture_.colours[0];
    colours.outline = picture_.colours[1];
    colours.shadow = picture_.colours[2];
    label_->setColors(colours);
    label_->setFlags(ui::Frame::flags(picture_) | ui::Widget::kFillWidth);
}

// --- AvatarWidget ------------------------------------------------------------------

AvatarWidget::AvatarWidget(ui::Widget* parent, const ImageSpec& picture, std::int32_t value)
    : ui::Widget(parent), picture_(picture), value_(value) {
    updateSize();
}

// Defined here because the header only forward-declares AvatarDecoration, and the unique_ptr needs
// the complete type to delete it.
AvatarWidget::~AvatarWidget() = default;

// Any value other than 0 gives the same look; the number itself goes no further than this test.
void AvatarWidget::drawIn(graphics::Canvas* canvas, Rect& box) {
    drawUserAvatar(canvas, box, picture_, value_ != 0, decoration_.get(), kAvatarSmallLook);
}

void AvatarWidget::paint(graphics::Canvas& canvas) {
    // A local copy, so whatever drawIn() does to the box leaves the widget's own position and size
    // alone.
    Rect box = bounds();
    drawIn(&canvas, box);
}

// Starts from an empty box at the widget's position and lets drawIn() grow it, so the old size has
// no influence and the widget can shrink as well as grow.
void AvatarWidget::updateSize() {
    Rect box{x_, y_, x_, y_};
    drawIn(nullptr, box);
    width_ = std::max(box.x1 - box.x0, 0);
    height_ = std::max(box.y1 - box.y0, 0);
    dirty_ = 1;
}

// Measures even when the picture is the same as before. Setting the same picture again after its
// image has reached the cache is thus a way to take on the new size.
void AvatarWidget::setPicture(const ImageSpec& picture, std::int32_t value) {
    picture_ = picture;
    value_ = value;
    updateSize();
}

// Null takes the decoration away. Pass one that isn't held here already, since reset() deletes the
// old object. The size is measured again because the decoration's width is part of it.
void AvatarWidget::setDecoration(AvatarDecoration* decoration) {
    decoration_.reset(decoration);
    updateSize();
}

// value_ isn't passed on, so it has no effect on how a group looks.
void GroupAvatarWidget::drawIn(graphics::Canvas* canvas, Rect& box) {
    drawGroupAvatar(canvas, box, picture_, decoration_.get());
}

// --- CaptionedImageButton ------------------------------------------------------------

CaptionedImageButton::CaptionedImageButton(ui::Widget* parent, const os::String& caption,
                                           const ImageSpec& normal, const ImageSpec& pressed,
                                           const ImageSpec& disabled)
    : CaptionedImageButton(parent, caption, normal, pressed, disabled, normal, pressed, disabled) {}

CaptionedImageButton::CaptionedImageButton(ui::Widget* parent, const os::String& caption,
                                           const ImageSpec& normal, const ImageSpec& pressed,
                                           const ImageSpec& disabled, const ImageSpec& badgeNormal,
                                           const ImageSpec& badgePressed, const ImageSpec& badgeDisabled)
    : ui::ClickableImage(parent, graphics::img::kSmMenuButton, &graphics::img::kSmMenuButtonP),
      caption_(caption),
      first_{normal, pressed, disabled},
      second_{badgeNormal, badgePressed, badgeDisabled} {
    // Has to wait until the captions and both picture sets are in place, as measuring reads them.
    // The badge is still empty here, so the first set decides the height.
    applySize(size());
}

// The reference points into the button's own arrays, so a later setPictures() changes what it
// shows.
const ImageSpec& CaptionedImageButton::pictureForState() {
    const ImageSpec* set = badgeText_.isEmpty() ? first_ : second_;
    switch (visualState()) {
    case 2:
    case kPressed:
    case kSelected:
        return set[1];
    case kDisabled:
        return set[2];
    default:
        return set[0];
    }
}

// Disabled has no frame of its own: it falls to the normal one, and only the picture tells the two
// states apart.
const ImageSpec& CaptionedImageButton::frameForState() {
    switch (visualState()) {
    case 2:
    case kPressed:
    case kSelected:
        return graphics::img::kSmMenuButtonP;
    default:
        return graphics::img::kSmMenuButton;
    }
}

void CaptionedImageButton::drawIn(graphics::Canvas* canvas, Rect& box) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    const ImageSpec& frame = frameForState();
    const graphics::Picture picture = pictureOf(frame, box.width(), box.height());
    const std::int32_t captionHeight = lineHeightOf(kCaptionFont);
    const std::int32_t secondHeight = lineHeightOf(kSecondTextFont);
    const ImageSpec& shown = pictureForState();
    // A spec of kind 0 is never looked up. Without an image the picture's size is 0 by 0 and just
    // the two lines and the margins count.
    os::RefPtr<graphics::SharedImage> image =
        cache != nullptr && shown.kind != 0 ? cache->get(shown, 1) : nullptr;
    const graphics::Point pictureSize = image ? image->size() : graphics::Point{0, 0};
    // Measuring comes before the cache test below, so it gives a height even without a cache. With
    // a picture 32 high, lines of 20 and 14 and margins of 8, the bottom lands 74 below the top.
    if (canvas == nullptr) {
        // The picture stands above the lines: the skin's frames keep no room
        // of their own for it.
        box.y1 =
            box.y0 + pictureSize.y + captionHeight + secondHeight + ui::Frame::verticalMargins(picture, 0);
        return;
    }
    if (cache == nullptr) return;
    ui::Frame::drawBox(*cache, *canvas, box, frame);
    const Rect inner = ui::Frame::innerRect(picture, box, 0);

    // The picture at the top of the inner box, the two lines at its bottom.
    const Rect pictureBox{inner.x0 + (inner.width() - pictureSize.x) / 2, inner.y0,
                          inner.x0 + (inner.width() + pictureSize.x) / 2, inner.y0 + pictureSize.y};
    // The picture keeps its own size and is centred: in an inner box from x 0 to 160, one 40 wide
    // stands from 60 to 100.
    if (image) canvas->drawImage(*image, graphics::Point{pictureBox.x0, pictureBox.y0}, 255, 1);

    ui::TextStyle style;
    style.colours.text = picture.colours[0];
    style.colours.outline = picture.colours[1];
    style.colours.shadow = picture.colours[2];
    style.alignment = graphics::kTextCenter;
    const std::int32_t textTop = inner.y1 - captionHeight - secondHeight;
    ui::drawStyledText(*canvas, Rect{inner.x0, textTop, inner.x1, textTop + captionHeight}, caption_, style,
                       kCaptionFont, 0);
    ui::drawStyledText(*canvas, Rect{inner.x0, textTop + captionHeight, inner.x1, inner.y1}, secondText_,
                       style, kSecondTextFont, 0);

    // Drawn last so that it lies over the picture, centred both ways in the picture's box.
    if (badgeText_.isEmpty()) return;
    ui::TextStyle badge;
    badge.colours.text = picture.colours[0];
    badge.colours.shadow = 0xFF000000u;
    badge.alignment = graphics::kTextCenter | graphics::kTextMiddle;
    ui::drawStyledText(*canvas, pictureBox, badgeText_, badge, font_, 0);
}

// Keeps the width asked for but works out the height. Asked for 160 by 10, with 74 needed by the
// contents and a frame 60 high, the button becomes 160 by 74. The result goes through storeSize(),
// because setSize() leads back here and would recurse.
void CaptionedImageButton::applySize(const ui::Size& size) {
    Rect box{x_, y_, x_ + size.width, y_ + size.height};
    drawIn(nullptr, box);
    const graphics::Picture picture = pictureOf(frameForState(), size.width, size.height);
    const std::int32_t frameHeight = std::max(picture.naturalHeight, picture.fixedHeight);
    storeSize(ui::Size{size.width, std::max(box.height(), frameHeight)});
    dirty_ = 1;
}

void CaptionedImageButton::setSize(const ui::Size& size) { applySize(size); }

void CaptionedImageButton::layout() { applySize(size()); }

void CaptionedImageButton::paint(graphics::Canvas& canvas) {
    Rect box = bounds();
    drawIn(&canvas, box);
}

// The second line's room depends on its font, not its text, so an empty text keeps the same
// height.
void CaptionedImageButton::setSecondText(const os::String& text) {
    secondText_ = text;
    applySize(size());
}

void CaptionedImageButton::setBadgeText(const os::String& text) {
    if (text.length() < 3) {
        badgeText_ = text;
    } else {
        badgeText_ = os::String(text.c_str(), 1);
        badgeText_.append(os::String(u".."));
    }
    // Measured after the text is stored: going from empty to non-empty, or back, switches the
    // picture set, and the other set's picture may have another height.
    applySize(size());
}

// Replaces the first set only. While a badge is shown the second set stays in view, and the new
// pictures appear once the badge text is empty.
void CaptionedImageButton::setPictures(const ImageSpec& normal, const ImageSpec& pressed,
                                       const ImageSpec& disabled) {
    first_[0] = normal;
    first_[1] = pressed;
    first_[2] = disabled;
    dirty_ = 1;
}

// --- IconTextLabel -------------------------------------------------------------------

namespace {

// Guarantees that a corner has exactly one vertical and one horizontal bit, which the bit tests
// further down rely on. A value such as 3, top and bottom at once, becomes top-left.
std::int32_t cornerOf(std::int32_t alignment) {
    switch (alignment) {
    case IconTextLabel::kBottomLeft:
    case IconTextLabel::kTopRight:
    case IconTextLabel::kBottomRight:
        return alignment;
    default:
        return IconTextLabel::kTopLeft;
    }
}

// The corner bits, as the text layout's box modes read them.
constexpr std::int32_t kTopBit = 0x1;
// The corner constants are sums of these bits: 5 is 1 + 4, 6 is 2 + 4, 9 is 1 + 8 and 10 is 2 + 8.
constexpr std::int32_t kBottomBit = 0x2;
constexpr std::int32_t kLeftBit = 0x4;
constexpr std::int32_t kRightBit = 0x8;

// Lines that flow beside a box and break between words only; a word wider
// than a line is cut where it must be.
class WordFlowLayout final : public graphics::TextLayout {
public:
    // Walks back from the proposed break and stops just after the nearest break character, which
    // so stays on the upper line. If there is none, position is left as it was and the word is cut
    // there. As p stays above lineStart, p[-1] never reads before the line.
    void findBreak(const char16_t* lineStart, const char16_t*& position) override {
        for (const char16_t* p = position; p > lineStart; --p) {
            if (isBreakChar(p[-1])) {
                position = p;
                return;
            }
        }
    }
};

}  // namespace

IconTextLabel::IconTextLabel(ui::Widget* parent, const os::String& text, const ImageSpec& image,
                             std::int32_t alignment, graphics::Color colour, std::int32_t height,
                             std::int32_t layoutFlags)
    : ui::TextLabel(parent, text, height, layoutFlags, ui::kDefaultTextFont, colour, false,
                    new WordFlowLayout()),
      corner_(cornerOf(alignment)) {
    // The layout handed to the base class above; the label owns it and flow_ only points to it.
    flow_ = static_cast<graphics::TextLayout*>(textLayout());
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) {
        image_ = cache->get(image, 1);
        if (image_) imageSize_ = image_->size();
    }
    // The frame's margins keep the text off the image.
    const graphics::Picture frame = pictureOf(graphics::img::kMbMessageBody, 1, 1);
    // A 24 by 24 image with margins of 6 across and 4 down reserves 30 by 28. imageSize_ stays
    // without margins, since drawing and the minimum height use the bare image.
    reserved_ = imageSize_;
    if (corner_ & (kLeftBit | kRightBit)) reserved_.x += ui::Frame::horizontalMargins(frame, 0);
    if (corner_ & (kTopBit | kBottomBit)) reserved_.y += ui::Frame::verticalMargins(frame, 0);
    flow_->setBox(graphics::TextSize{reserved_.x, reserved_.y}, corner_);
    // The lines have to be laid out once the box is known, as the base constructor ran before the
    // image was fetched.
    layout();
}

IconTextLabel::~IconTextLabel() = default;

void IconTextLabel::layout() {
    ui::TextLabel::layout();
    // Comes after the base layout, which may set a lower height for a short text.
    if (height_ < imageSize_.y) height_ = imageSize_.y;
}

// On the right the image ends where the text ends: with x_ 0, text to 150 and an image 24 wide, it
// starts at 126. If the text is narrower than the image, max() keeps it from starting left of x_.
// At the bottom it ends at the label's lower edge.
Rect IconTextLabel::imageRect() const {
    const Rect& text = textRect();
    const std::int32_t x = (corner_ & kRightBit) ? std::max(text.x1, x_ + imageSize_.x) - imageSize_.x : x_;
    const std::int32_t y = (corner_ & kBottomBit) ? y_ + height_ - imageSize_.y : y_;
    return Rect{x, y, x + imageSize_.x, y + imageSize_.y};
}

void IconTextLabel::paint(graphics::Canvas& canvas) {
    ui::TextLabel::paint(canvas);
    if (!image_) return;
    const Rect r = imageRect();
    canvas.drawImage(*image_, graphics::Point{r.x0, r.y0}, 255, 1);
}

}  // namespace screens
