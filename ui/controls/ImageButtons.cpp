/*
 * Draws skin-image buttons and turns taps on them into commands posted on the event. Input
 * handlers and setters mostly just store state; visualState ranks that state, imageForState turns
 * the result into a descriptor, and paint draws it and records what it drew. isAnimated compares
 * that record with the present look, which is how a change of state or caption leads to a new
 * paint without the setter asking for one. Sizes and drawing go through Toolkit::imageCache(),
 * which may be null: sizes then fall back and drawing is skipped. ImageButton and its subclasses
 * add caption measuring and placement on top of the same cycle.
 */
#include "ui/controls/ImageButtons.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WrappingTextLayout.h"

namespace ui {

using graphics::ImageSpec;
using graphics::Picture;

namespace {

// The text flag that keeps a measured caption on one line.
constexpr std::uint32_t kSingleLine = 0x20;

Size sizeOf(const graphics::Point& p) { return {p.x, p.y}; }

// Changes a copy, because the descriptors passed in are often shared skin images that other
// widgets draw too.
ImageSpec withEffect(const ImageSpec& image, std::int32_t effect) {
    ImageSpec copy = image;
    copy.effect = effect;
    return copy;
}

// The picture of a descriptor as the cache lays it out for width x height.
Picture pictureFor(const ImageSpec& image, std::int32_t width, std::int32_t height) {
    // Callers that need just margins, placement or natural size pass 1 x 1; facePicture passes the
    // button's real size. Without a cache the picture stays as constructed.
    Picture picture(width, height);
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

// The four looks of one check box style. All four are null for an unknown style, so users test a
// pointer before reading through it.
struct CheckImages {
    const ImageSpec* unchecked;
    const ImageSpec* uncheckedPressed;
    const ImageSpec* checked;
    const ImageSpec* checkedPressed;
};

CheckImages checkImages(std::int32_t style) {
    namespace img = graphics::img;
    switch (style) {
    case 0:
        return {&img::kDsCheckboxOff, &img::kDsCheckboxOffP, &img::kDsCheckboxOn, &img::kDsCheckboxOnP};
    case 1:
        return {&img::kDsCheckboxClassicOff, &img::kDsCheckboxClassicOffP, &img::kDsCheckboxClassicOn,
                &img::kDsCheckboxClassicOnP};
    default:
        return {nullptr, nullptr, nullptr, nullptr};
    }
}

// The size an icon is drawn at: a skin image's picture proper, without its
// marker border.
graphics::Point iconSizeOf(graphics::ImageCache& cache, const ImageSpec& icon) {
    // This kind carries its size in the descriptor, so no cache lookup is needed.
    if (icon.kind == 12) return graphics::Point{icon.vector.width, icon.vector.height};
    if (icon.kind == 1 || icon.kind == 6) {
        // These kinds are laid out first, so that the size read back is the content's and leaves
        // out the marker border.
        Picture content;
        setPictureImage(cache, content, icon);
        return graphics::Point{content.naturalWidth, content.naturalHeight};
    }
    return cache.naturalSize(icon);
}

// Returns a reference, so the fallback for a style without images is a static object that outlives
// the call. The button copies the result into image_.
const ImageSpec& uncheckedImage(std::int32_t style) {
    static const ImageSpec kNone;
    const CheckImages images = checkImages(style);
    return images.unchecked ? *images.unchecked : kNone;
}

}  // namespace

// --- ClickableImage ----------------------------------------------------------------------

ClickableImage::ClickableImage(Widget* parent, const ImageSpec& image, const ImageSpec* pressedImage,
                               const ImageSpec* disabledImage)
    : Widget(parent, 0), pressedImage_(pressedImage), disabledImage_(disabledImage), image_(image) {
    // Without a cache the widget keeps the size Widget gave it.
    if (graphics::ImageCache* cache = Toolkit::imageCache()) storeSize(sizeOf(cache->imageSize(image_)));
}

// An unchanged size returns early and leaves dirty_ alone, so repeated layouts with the same
// result cause no redraw.
void ClickableImage::storeSize(const Size& size) {
    if (size.width == width_ && size.height == height_) return;
    width_ = size.width;
    height_ = size.height;
    dirty_ = 1;
}

// A button hidden in mid-press may never get its release; clearing pressed_ when it is shown again
// keeps it from reappearing pressed.
bool ClickableImage::setHidden(bool hidden) {
    const bool changed = Widget::setHidden(hidden);
    if (changed && !hidden) pressed_ = 0;
    return changed;
}

void ClickableImage::setDisabled(bool disabled) {
    // Must run before the base call, while disabled_ still holds the old value. Repeating the
    // present value leaves a press in progress alone.
    if ((disabled ? 1 : 0) != disabled_) pressed_ = 0;
    Widget::setDisabled(disabled);
}

bool ClickableImage::canFocus(Widget* candidate) {
    if (candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void ClickableImage::setSize(const Size&) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    // The argument is ignored. Without a cache the present size is passed back, so Widget::setSize
    // runs in both cases.
    Widget::setSize(cache ? sizeOf(cache->imageSize(image_)) : size());
}

// Compares the look due now with the one paint last recorded. Setters such as setSelected rely on
// this and request no repaint themselves.
bool ClickableImage::isAnimated() { return ImageSpec::differs(imageForState(), drawnImage_); }

// Leaves pressed_ as it is; onRelease clears it.
void ClickableImage::onClick(UIEvent& event) {
    event.postCommand(new Command(kClickCommand, this));
    event.handled = 1;
}

void ClickableImage::onPress(UIEvent& event) {
    pressed_ = 1;
    event.handled = 1;
}

void ClickableImage::onRelease(UIEvent& event) {
    pressed_ = 0;
    event.handled = 1;
}

// While repeating, a hold posts the same command as a tap, so the receiver cannot tell the two
// apart. Otherwise the hold is left to Widget.
void ClickableImage::onHold(UIEvent& event) {
    if (!repeatWhileHeld_) {
        Widget::onHold(event);
        return;
    }
    event.postCommand(new Command(kClickCommand, this));
    event.handled = 1;
}

void ClickableImage::onType9(UIEvent& event) { event.handled = 1; }

void ClickableImage::paint(graphics::Canvas& canvas) {
    // Taken once, so that the look drawn and the look recorded below are the same.
    const ImageSpec drawn = imageForState();
    if (graphics::ImageCache* cache = Toolkit::imageCache()) {
        if (os::RefPtr<graphics::SharedImage> image = cache->get(drawn, 1))
            canvas.drawImage(*image, position(), 255, 1);
    }
    // Recorded even when there was no cache or image to draw, so isAnimated does not keep
    // reporting the same difference.
    drawnImage_ = drawn;
}

void ClickableImage::setSelected(std::uint8_t selected) { selected_ = selected; }

// The flag alone is not enough: after setSelected(1) this stays false until setSelectedImage
// supplies an image.
bool ClickableImage::isSelected() { return selected_ != 0 && selectedImage_ != nullptr; }

bool ClickableImage::isPressed() { return pressed_ != 0; }

// selected_ itself is kept, so a button that was selected counts as selected again as soon as it
// gets a new selected image.
void ClickableImage::forgetTapState() {
    selectedImage_ = nullptr;
    pressed_ = 0;
    repeatWhileHeld_ = 0;
}

// width_ and height_ are left alone here; a plain ClickableImage takes the new image's size at its
// next setSize.
void ClickableImage::setImages(const ImageSpec& image, const ImageSpec* pressedImage,
                               const ImageSpec* disabledImage) {
    image_ = image;
    pressedImage_ = pressedImage;
    disabledImage_ = disabledImage;
    forgetTapState();
}

void ClickableImage::setImage(const ImageSpec& image, const ImageSpec* pressedImage) {
    setImages(image, pressedImage, nullptr);
}

void ClickableImage::setSelectedImage(const ImageSpec* image) { selectedImage_ = image; }

// The order of the tests is the priority. A press shows just on an enabled, unselected button, and
// disabled beats selected: with pressed_ 1 and a selected image the result is kSelected (5), and
// disabling that button makes it kDisabled (4). Focus counts last, and while the widget is active.
std::int32_t ClickableImage::visualState() {
    if (pressed_ && !isDisabled() && !isSelected()) return kPressed;
    if (isDisabled()) return kDisabled;
    if (isSelected()) return kSelected;
    if (isFocused() && isActive()) return kFocused;
    return kNormal;
}

ImageSpec ClickableImage::imageForState() {
    // Clears the effect in the member itself, so an effect the main image arrived with is dropped
    // and the normal look is drawn plain.
    image_.effect = 0;
    const std::int32_t state = visualState();
    const ImageSpec* stateImage = nullptr;
    std::int32_t effect = 0;
    switch (state) {
    case kFocused:
    case kPressed:
        stateImage = pressedImage_;
        effect = kEffectHighlighted;
        break;
    case kDisabled:
        stateImage = disabledImage_;
        effect = kEffectGrey;
        break;
    case kSelected:
        stateImage = selectedImage_;
        effect = kEffectHighlighted;
        break;
    default:
        return image_;
    }
    // A state image is used as it stands; the effect is for the fallback. For example, a pressed
    // button without a pressed image gets image_ with effect 1, and a disabled one without a
    // disabled image gets effect 2.
    return stateImage ? *stateImage : withEffect(image_, effect);
}

// --- ImageButton -------------------------------------------------------------------------

ButtonMeasure::~ButtonMeasure() = default;

ImageButton::ImageButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                         const ImageSpec* pressedImage, std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, nullptr, fontIndex) {}

ImageButton::ImageButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                         const ImageSpec* pressedImage, const ImageSpec* disabledImage,
                         std::int32_t fontIndex)
    : ClickableImage(parent, image, pressedImage, disabledImage), fontIndex_(fontIndex), caption_(caption) {
    // Replaces the size the base constructor took from the bare image. The caption is not measured
    // until layout runs.
    const Picture picture = pictureFor(image_, 1, 1);
    storeSize(sizeOf(Frame::outerSize(picture, graphics::Point{0, 0}, 0)));
}

// Defined here because the header merely declares TextLayoutBase, and the unique_ptr needs the
// full type to delete it.
ImageButton::~ImageButton() = default;

// Deletes the layout held before, so a pointer obtained earlier from textLayout() is no longer
// valid.
void ImageButton::setTextLayout(graphics::TextLayoutBase* layout) { textLayout_.reset(layout); }

// Goes past ClickableImage::setSize, which would put the image's own size back.
void ImageButton::setSize(const Size& size) { Widget::setSize(size); }

void ImageButton::layout() {
    const std::int32_t flags = getFlags();
    // Compared with the whole mask, since a single fill bit must not count as both.
    if ((flags & kFillBoth) == kFillBoth) {
        Widget::layout();
        return;
    }
    const bool fillWidth = (flags & kFillWidth) != 0;
    // With kFillWidth and width_ 120, the caption is wrapped for a width of 120 and the height
    // follows from the lines. Without it the caption is measured on one line and the width
    // follows.
    const Size measured =
        measure(image_, caption_, fontIndex_, fillWidth, fillWidth ? width_ : 0, textLayout_.get());
    // storeSize and not setSize, which would lay out again from inside layout.
    storeSize(Size{fillWidth ? width_ : measured.width, (flags & kFillHeight) ? height_ : measured.height});
}

Size ImageButton::measure(const ImageSpec& image, const os::String& caption, std::int32_t fontIndex, bool fit,
                          std::int32_t minWidth, graphics::TextLayoutBase* layout) {
    // Without a skin or font no text is measured, and the result comes from the picture and an
    // empty caption.
    const Picture picture = pictureFor(image, 1, 1);
    graphics::TextSize text;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (graphics::Font* font = skin ? skin->font(fontIndex) : nullptr) {
        // The plain drawer, as a label measures with: both agree on a caption's width.
        graphics::TextLayoutBase plain;
        plain.measureString(caption, *font, text, picture.placement | kSingleLine);
        const std::int32_t margins = Frame::horizontalMargins(picture, 0);
        // Wrapping starts when the single line exceeds the image's own text width. With
        // naturalWidth 100, margins 20 and a text of 150, 150 > 80 holds; a minWidth of 120 then
        // gives a wrap width of max(120, 100) - 20 = 100. text goes in holding that limit and
        // comes back holding the wrapped size.
        if (fit && text.width > picture.naturalWidth - margins) {
            WrappingTextLayout wrapping;
            graphics::TextLayoutBase& drawer = layout ? *layout : wrapping;
            // At least one pixel: a width of 0 would measure without wrapping.
            text = graphics::TextSize{std::max(std::max(minWidth, picture.naturalWidth) - margins, 1), 0};
            drawer.measureString(caption, *font, text, picture.placement);
        }
    }
    const graphics::Point outer = Frame::outerSize(picture, graphics::Point{text.width, text.height}, 0);
    // The natural size is the lower bound, so a short caption never shrinks the button below its
    // image.
    return Size{std::max(picture.naturalWidth, outer.x), std::max(picture.naturalHeight, outer.y)};
}

// Answers a layout's question without changing the button. The fill flags play no part here; the
// caller decides through fit and minWidth.
Size ImageButton::invoke(bool fit, std::int32_t minWidth) {
    return measure(image_, caption_, fontIndex_, fit, minWidth, textLayout_.get());
}

// setText merely stores the caption; the difference from drawnCaption_ is what gets it redrawn.
// The size does not follow until the next layout.
bool ImageButton::isAnimated() { return ClickableImage::isAnimated() || caption_ != drawnCaption_; }

// Unlike the base version this adds no effect when a state image is missing: a pressed button then
// looks normal, and the grey of a disabled one is added in paintFaceImage.
ImageSpec ImageButton::imageForState() {
    switch (visualState()) {
    case kFocused:
    case kPressed:
        return pressedImage_ ? *pressedImage_ : image_;
    case kDisabled:
        return disabledImage_ ? *disabledImage_ : image_;
    case kSelected:
        return selectedImage_ ? *selectedImage_ : image_;
    default:
        return image_;
    }
}

void ImageButton::facePicture(const ImageSpec& face, Picture& out) const {
    out = pictureFor(face, width_, height_);
}

void ImageButton::paintFace(graphics::Canvas& canvas, Picture& out) {
    // Has to come first: it fills out, which holds the margins and colours the caption is drawn
    // with, and the caption must lie on top of the face.
    paintFaceImage(canvas, out);
    drawCaption(canvas, bounds(), out, caption_, fontIndex_, textLayout_.get());
    drawnCaption_ = caption_;
}

void ImageButton::paintFaceImage(graphics::Canvas& canvas, Picture& out) {
    const ImageSpec face = imageForState();
    const Rect box = bounds();
    facePicture(face, out);
    // Without a look of its own for the disabled state the face is greyed.
    const bool grey = isDisabled() && (!disabledImage_ || ImageSpec::equals(*disabledImage_, image_));
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        Frame::drawBox(*cache, canvas, box, withEffect(face, grey ? kEffectGrey : 0));
    // Recorded without the grey effect, in the form imageForState returns, because isAnimated
    // compares the two.
    drawnImage_ = face;
}

void ImageButton::paint(graphics::Canvas& canvas) {
    Picture picture;
    paintFace(canvas, picture);
}

void ImageButton::setText(const os::String& text) { caption_ = text; }

const os::String& ImageButton::text() { return caption_; }

void ImageButton::drawCaption(graphics::Canvas& canvas, const Rect& rect, const Picture& picture,
                              const os::String& caption, std::int32_t fontIndex,
                              graphics::TextLayoutBase* layout) {
    Frame::drawText(canvas, rect, picture, caption, fontIndex, layout);
}

// --- CheckButton -------------------------------------------------------------------------

CheckButton::CheckButton(Widget* parent, const os::String& caption, std::int32_t style,
                         std::int32_t fontIndex)
    : ImageButton(parent, caption, uncheckedImage(style), checkImages(style).uncheckedPressed, fontIndex) {
    // The table is read again here because the base constructor needed its images before these
    // members existed.
    const CheckImages images = checkImages(style);
    unchecked_ = images.unchecked;
    uncheckedPressed_ = images.uncheckedPressed;
    checkedImage_ = images.checked;
    checkedPressed_ = images.checkedPressed;
    // The width is given from outside; the caption wraps within it and the height follows.
    layoutFlags_ = kFillWidth;
}

// Assigns the fields directly, since setImages would also drop the press, the selected image and
// repeating. For a style without images image_ stays as it was and the pressed image is null.
void CheckButton::setChecked(std::uint8_t checked) {
    checked_ = checked;
    const ImageSpec* image = checked ? checkedImage_ : unchecked_;
    if (image) image_ = *image;
    pressedImage_ = checked ? checkedPressed_ : uncheckedPressed_;
}

void CheckButton::onClick(UIEvent& event) {
    // Flipped before the command is posted, so isChecked() already gives the new value to whoever
    // handles it.
    setChecked(checked_ ? 0 : 1);
    event.postCommand(new Command(kToggledCommand, this));
    event.handled = 1;
}

// A drag during a press on the mark is consumed here; one that began on the caption's side goes to
// Widget.
void CheckButton::onDrag(UIEvent& event) {
    if (pressed_)
        event.handled = 1;
    else
        Widget::onDrag(event);
}

void CheckButton::onPress(UIEvent& event) {
    Picture picture;
    // Margins depend on the laid-out size, so the picture is made for the button as it is now.
    // With x_ 10, width_ 200, left 8 and right 40, presses count from event.x 170 on; with left 40
    // and right 8 they count below 50. Equal margins choose the right side.
    facePicture(image_, picture);
    // The check mark sits on the side with the wider margin; the caption's side passes
    // the press on.
    const bool onMark =
        picture.right >= picture.left ? event.x >= x_ + width_ - picture.right : event.x < x_ + picture.left;
    // Returns with handled untouched. Just the press is limited to the mark; onClick tests no
    // position.
    if (!onMark) return;
    pressed_ = 1;
    event.handled = 1;
}

// --- OverlayButton -----------------------------------------------------------------------

OverlayButton::OverlayButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                             const ImageSpec* pressedImage, const ImageSpec& icon,
                             const ImageSpec* pressedIcon, std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, fontIndex), icon_(icon), pressedIcon_(pressedIcon) {}

OverlayButton::OverlayButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                             const ImageSpec* pressedImage, std::intptr_t handler, std::int32_t argument,
                             std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, fontIndex), handler_(handler), argument_(argument) {}

OverlayButton::OverlayButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                             const ImageSpec* pressedImage, const ImageSpec* disabledImage,
                             const ImageSpec& icon, const ImageSpec* pressedIcon,
                             const ImageSpec* disabledIcon, std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, disabledImage, fontIndex),
      icon_(icon),
      pressedIcon_(pressedIcon),
      disabledIcon_(disabledIcon) {}

// Through a ClickableImage pointer the same call changes the icon here, not the face in image_.
// The face's selected image is still cleared by forgetTapState.
void OverlayButton::setImages(const ImageSpec& icon, const ImageSpec* pressedIcon,
                              const ImageSpec* disabledIcon) {
    icon_ = icon;
    pressedIcon_ = pressedIcon;
    disabledIcon_ = disabledIcon;
    forgetTapState();
    iconsChanged();
}

void OverlayButton::setImage(const ImageSpec& icon, const ImageSpec* pressedIcon) {
    icon_ = icon;
    pressedIcon_ = pressedIcon;
    disabledIcon_ = nullptr;
    // From here on a disabled button shows its normal face greyed by paintFaceImage.
    disabledImage_ = nullptr;
    forgetTapState();
    iconsChanged();
}

void OverlayButton::iconsChanged() {
    // The face can be unchanged, so the update would not draw the new icon
    // without the dirty flag.
    markDirty();
    Toolkit::requestRepaint();
}

// Paints the face, picks the icon for the state, then places icon and caption in one of two ways:
// in the face's own icon area, or sharing the caption's area.
void OverlayButton::paint(graphics::Canvas& canvas) {
    Picture picture;
    paintFaceImage(canvas, picture);
    ImageSpec icon = icon_;
    switch (visualState()) {
    case kFocused:
    case kPressed:
    case kSelected:
        // A button without a pressed icon keeps showing its normal one.
        if (pressedIcon_) icon = *pressedIcon_;
        break;
    case kDisabled:
        // The grey icon goes with the face, which is greyed in the same way when it has no
        // disabled look of its own.
        icon = disabledIcon_ ? *disabledIcon_ : withEffect(icon_, kEffectGrey);
        break;
    default:
        break;
    }
    // paintFace is not used here, so the caption is recorded by hand, and before the early return;
    // otherwise isAnimated would go on reporting a changed caption.
    drawnCaption_ = caption_;
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    const Rect box = bounds();
    // A face with a content area of its own for the icon places it there;
    // the caption keeps its area unless the skin laid the two over each
    // other, and then takes the part beside the icon.
    Rect iconRect = box;
    // iconRect goes in as the whole button and, on success, comes back as the icon's area. Without
    // an icon the test stops at the kind and the shared layout below is used.
    if (icon.kind != 0 && Frame::contentRect(*cache, iconRect, picture, icon, 1)) {
        const Rect captionArea = Frame::innerRect(picture, box, 0);
        if (!captionArea.overlaps(iconRect)) {
            drawCaption(canvas, box, picture, caption_, fontIndex_, textLayout_.get());
        } else {
            // The overlapping case draws a single line in what is left beside the icon and
            // bypasses the virtual drawCaption and textLayout_.
            drawCaptionLine(canvas, besideIcon(captionArea, iconRect), caption_, fontIndex_,
                            picture.colours[0], picture.colours[2], picture.colours[1]);
        }
        // Drawn after the caption, so the icon lies on top where the two meet.
        drawIcon(canvas, iconRect, picture, icon);
        return;
    }
    // Else the icon and the caption share the caption's area.
    const Rect area = picture.stateMode != 0 ? Frame::innerRect(picture, box, 0) : box;
    // A missing icon counts as 0 x 0 and is not drawn, but the caption is still placed by the same
    // call.
    const graphics::Point iconSize = icon.kind != 0 ? iconSizeOf(*cache, icon) : graphics::Point{0, 0};
    const IconCaptionPlaces places = placeIconAndCaption(area, iconSize, captionSize(caption_, fontIndex_));
    if (icon.kind != 0) drawIcon(canvas, places.icon, picture, icon);
    drawCaptionLine(canvas, places.caption, caption_, fontIndex_, picture.colours[0], picture.colours[2],
                    picture.colours[1]);
}

void OverlayButton::drawIcon(graphics::Canvas& canvas, const Rect& rect, const Picture&,
                             const ImageSpec& icon) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache || rect.isEmpty()) return;
    // A skin image is drawn as its picture proper: its marker border is not drawn.
    if (icon.kind == 1 || icon.kind == 12) {
        // These kinds are fitted to the whole rect; the others below use just its top left corner
        // and are drawn from there.
        Frame::drawBox(*cache, canvas, rect, icon);
    } else if (os::RefPtr<graphics::SharedImage> image = cache->get(icon, 1)) {
        canvas.drawImage(*image, Point{rect.x0, rect.y0}, 255, 1);
    }
}

// --- IconButton --------------------------------------------------------------------------

IconButton::IconButton(Widget* parent)
    : ClickableImage(parent, graphics::img::kSmBlank, &graphics::img::kSmBlankP) {}

IconButton::~IconButton() = default;

void IconButton::setIcon(const os::RefPtr<graphics::SharedImage>& icon) {
    icon_ = icon;
    // The face itself has not changed, so the update would not draw the new icon without
    // the dirty flag.
    markDirty();
    Toolkit::requestRepaint();
}

void IconButton::paint(graphics::Canvas& canvas) {
    ClickableImage::paint(canvas);
    if (!icon_) return;
    const graphics::Point size = icon_->size();
    // Half the spare room goes on each side: a 20 wide icon on a 48 wide face starts 14 in. An
    // icon larger than the face gets a negative offset and overhangs, for example 40 on 32 starts
    // at -4.
    canvas.drawImage(*icon_, Point{x_ + (width_ - size.x) / 2, y_ + (height_ - size.y) / 2}, 255, 1);
}

// --- Factories ---------------------------------------------------------------------------

ImageButton* createButton(Widget* parent, const os::String& caption, const ImageSpec& image,
                          const ImageSpec* pressedImage, const ImageSpec& icon, const ImageSpec* pressedIcon,
                          std::int32_t fontIndex) {
    // When the icon is a complete face, image and pressedImage go unused and the icon takes their
    // place, pressed look included.
    if (takesCaption(pictureFor(icon, 1, 1)))
        return new ImageButton(parent, caption, icon, pressedIcon, fontIndex);
    return new OverlayButton(parent, caption, image, pressedImage, icon, pressedIcon, fontIndex);
}

ImageButton* createButtonWithIcons(Widget* parent, const os::String& caption, const ImageSpec& image,
                                   const ImageSpec* pressedImage, const ImageSpec* disabledImage,
                                   const ImageSpec& icon, const ImageSpec* pressedIcon,
                                   const ImageSpec* disabledIcon, std::int32_t fontIndex) {
    // Same choice as createButton; here the disabled icon becomes the button's disabled face, and
    // the disabledImage passed in goes unused.
    if (takesCaption(pictureFor(icon, 1, 1)))
        return new ImageButton(parent, caption, icon, pressedIcon, disabledIcon, fontIndex);
    return new OverlayButton(parent, caption, image, pressedImage, disabledImage, icon, pressedIcon,
                             disabledIcon, fontIndex);
}

}  // namespace ui
