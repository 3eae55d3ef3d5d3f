/*
 * Handles touch, visibility and painting for the controls lying over the map. Press and release
 * set pressed_, currentImage() turns that state into a picture, and paint() records what it showed
 * in the drawn fields that changed() compares later, so an override that shows something new has
 * to record it too. StatusButton puts in animation frames and places the picture by alignment,
 * BadgeButton builds on its paintPicture() to add a text, and GaugeButton draws a frame around
 * texts from its virtual methods. Where the image cache, the skin or a font is null, the drawing
 * that needs it is left out.
 */
#include "screens/mapscreen/controls/OnMapButton.h"

#include "app/core/Application.h"
#include "app/mapbuttons/MapButtons.h"
#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/NotificationBalloon.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WrappingTextLayout.h"
#include "ui/dialogs/BaseDlg.h"

namespace screens {

using graphics::ImageSpec;

namespace {

// The kind of a picture of the skin package, and of one frame of an
// animation strip.
constexpr std::int32_t kNamedKind = 1;
constexpr std::int32_t kFrameKind = 10;
// The skin colour of the texts over the map's gauges.
constexpr std::int32_t kMapGaugeTextColour = 14;

ui::Size sizeOf(const graphics::Point& p) { return {p.x, p.y}; }

// Without an image cache the picture has only its size and no image set.
graphics::Picture pictureFor(const ImageSpec& image, const ui::Rect& rect) {
    graphics::Picture picture(rect.width(), rect.height());
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) ui::setPictureImage(*cache, picture, image);
    return picture;
}

}  // namespace

// --- OnMapButton ---------------------------------------------------------------------------------

OnMapButton::OnMapButton(ui::Widget* parent, const ImageSpec& normal, const ImageSpec& pressed)
    : ui::Widget(parent, 0), normal_(normal), pressedImage_(pressed) {
    // The size is taken once, here. A picture of kind 0, or a missing cache, leaves the widget 0 x
    // 0 until something sizes it.
    const ui::Size size = drawnSizeOf(normal_);
    width_ = size.width;
    height_ = size.height;
}

ui::Size OnMapButton::drawnSizeOf(const ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr && image.kind != 0 ? sizeOf(cache->imageSize(image)) : ui::Size{};
}

ui::Size OnMapButton::naturalSizeOf(const ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr && image.kind != 0 ? sizeOf(cache->naturalSize(image)) : ui::Size{};
}

// The widget keeps its size. The new pictures show up through changed(), which compares them with
// the one last drawn.
void OnMapButton::setImages(const ImageSpec& normal, const ImageSpec& pressed) {
    normal_ = normal;
    pressedImage_ = pressed;
}

MapWindow* OnMapButton::shownBalloonWindow() const {
    if (isHidden() || balloonWindow_ == nullptr) return nullptr;
    // A map window that is not on the window stack shows no popup: it
    // would wait there unseen and hold the ones after it.
    app::Application* app = app::Application::instance();
    return app != nullptr && app->windowStack().contains(balloonWindow_) ? balloonWindow_ : nullptr;
}

void OnMapButton::showBalloon(const os::String& text, std::int32_t time) {
    if (MapWindow* window = shownBalloonWindow()) window->showBalloonText(x_ + width_ / 2, 0, text, time);
}

void OnMapButton::showBalloonWidget(ui::Widget* widget, std::int32_t time) {
    MapWindow* window = shownBalloonWindow();
    if (window == nullptr) {
        // Ownership has already passed to this method, so a widget that cannot be shown is freed
        // here and the caller must not touch it again.
        delete widget;
        return;
    }
    window->showBalloon(x_ + width_ / 2, 0, widget, time);
}

void OnMapButton::showBalloon(const os::String& title, const os::String& text, std::int32_t time) {
    MapWindow* window = shownBalloonWindow();
    if (window == nullptr) return;
    ButtonAnchor anchor(*this);
    showMessageBalloon(anchor, window->root()->size(), title, text, time);
}

bool OnMapButton::setHidden(bool hidden) {
    const std::int32_t id = buttonId();
    // The table can only force hiding: a request to hide stands even when the table would show the
    // button. An id of -1 skips the lookup.
    if (id != -1 && !app::isMapButtonVisible(id, state())) hidden = true;
    // When the base reports false, the press flags stay as they are, so a repeated call does not
    // disturb a press in progress.
    if (!ui::Widget::setHidden(hidden)) return false;
    if (!hidden)
        pressed_ = 0;
    else if (pressed_ != 0)
        pressedWhileHidden_ = 1;
    return true;
}

void OnMapButton::setDisabled(bool disabled) {
    // Disabling drops a press, and so does enabling a disabled button. Only enabling a button that
    // is already enabled keeps the press.
    if (disabled || isDisabled()) pressed_ = 0;
    ui::Widget::setDisabled(disabled);
}

// True keeps the event from the button. After hiding during a press the events still pass, so that
// onRelease() can clear both flags; from then on they are filtered again.
bool OnMapButton::filterEvent(ui::UIEvent&) { return isHidden() && pressedWhileHidden_ == 0; }

bool OnMapButton::getTapArea(ui::Rect& area) {
    // For a button at x 100 and 50 wide the area runs from 70 to 180. It is not cut to the screen
    // or to neighbouring buttons, so the areas of close buttons overlap.
    area = ui::Rect(x_ - kTouchMargin, y_ - kTouchMargin, x_ + width_ + kTouchMargin,
                    y_ + height_ + kTouchMargin);
    return true;
}

bool OnMapButton::canFocus(ui::Widget*) { return false; }

void OnMapButton::onClick(ui::UIEvent& event) {
    // A disabled button posts no command but still marks the event handled, so the tap ends here.
    if (!isDisabled()) event.postCommand(new ui::Command(kClickCommand, this));
    event.handled = 1;
}

void OnMapButton::onPress(ui::UIEvent& event) {
    if (!isDisabled() && !isHidden()) {
        pressedWhileHidden_ = 0;
        pressed_ = 1;
    }
    event.handled = 1;
}

void OnMapButton::onRelease(ui::UIEvent& event) {
    // A release without a recorded press, for example after the button was disabled under the
    // finger, changes no flag and is still swallowed.
    if (pressed_ != 0) {
        pressed_ = 0;
        pressedWhileHidden_ = 0;
    }
    event.handled = 1;
}

void OnMapButton::onType9(ui::UIEvent& event) { event.handled = 1; }

void OnMapButton::onHold(ui::UIEvent& event) { event.handled = 1; }

void OnMapButton::onFling(ui::UIEvent& event) { event.handled = 1; }

ui::Size OnMapButton::imageSize() { return naturalSizeOf(currentImage()); }

ImageSpec OnMapButton::currentImage() {
    // canFocus() is false in this class, so the focused look appears only in a derived class that
    // overrides it.
    const bool focusedLook = isActive() && canFocus(this);
    return pressed_ != 0 || focusedLook ? pressedImage() : normalImage();
}

bool OnMapButton::changed() { return ImageSpec::differs(currentImage(), drawnImage_); }

void OnMapButton::paint(graphics::Canvas& canvas) {
    // Recorded before the cache is asked, so a picture that cannot be found counts as painted and
    // changed() does not keep reporting it.
    drawnImage_ = currentImage();
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        if (os::RefPtr<graphics::SharedImage> image = cache->get(drawnImage_, 1))
            canvas.drawImage(*image, position(), 255, 1);
}

// --- StatusButton --------------------------------------------------------------------------------

StatusButton::StatusButton(ui::Widget* parent, const ImageSpec& normal, const ImageSpec& pressed)
    : OnMapButton(parent, normal, pressed), animStart_(os::getTickCount()) {
    layoutFlags_ = kFillWidth;
}

void StatusButton::setStretch(float stretch) {
    // 0 becomes 1 too, so full stretch is the result of passing 0. The unstretched width remains
    // only while this has not been called, as stretch_ starts at 0.
    stretch_ = stretch <= 0.0f || stretch > 1.0f ? 1.0f : stretch;
}

std::int32_t StatusButton::slotWidth() {
    const float factor = alignMode_ != kCentred ? 1.5f : 2.0f;
    return static_cast<std::int32_t>(static_cast<float>(imageSize().width) * factor);
}

void StatusButton::setSize(const ui::Size&) {
    const ui::Size natural = imageSize();
    // A centred picture 40 wide has a slot of 80; a stretch of 0.5 adds half of the 40 between
    // them, giving 60. Aligned to a side, the slot is 60 and the width 50.
    const float extra = static_cast<float>(slotWidth() - natural.width) * stretch_;
    const std::int32_t width = static_cast<std::int32_t>(static_cast<float>(natural.width) + extra);
    OnMapButton::setSize(ui::Size{width, natural.height});
}

ImageSpec StatusButton::currentImage() {
    const ImageSpec image = OnMapButton::currentImage();
    // Single-frame pictures and other kinds pass through unchanged; only a strip is replaced by
    // the frame due now, counted from animStart_.
    if (image.kind != kNamedKind || image.named.frames <= 1) return image;
    frameImage_ = ImageSpec::animationFrame(image, animStart_);
    return frameImage_;
}

bool StatusButton::changed() {
    const ImageSpec image = currentImage();
    // The second test catches an animation that has moved on to another frame.
    return ImageSpec::differs(image, drawnImage_) || !ImageSpec::sameAnimationFrame(image, drawnImage_);
}

std::int32_t StatusButton::pictureX(std::int32_t pictureWidth) const {
    switch (alignMode_) {
    case kLeft:
        return x_;
    case kRight:
        return x_ + width_ - pictureWidth;
    default:
        // With x 10, width 80 and a picture 40 wide this gives (20 + 80 - 40) / 2 = 30, which
        // leaves 20 on either side.
        return (2 * x_ + width_ - pictureWidth) / 2;
    }
}

bool StatusButton::paintPicture(graphics::Canvas& canvas, const ImageSpec& image, ui::Rect& drawn) {
    const ui::Rect box = bounds();
    // Nothing is drawn outside the clip, and the caller then leaves its drawn state alone, so
    // changed() can go on asking for a paint.
    if (box.isEmpty() || !box.overlaps(canvas.getClip())) return false;
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return false;
    // A frame of an animation keeps the screen repainting while it shows.
    if (image.kind == kFrameKind) ui::BaseDlg::markTopDirty();
    const os::RefPtr<graphics::SharedImage> picture = cache->get(image, 1);
    if (!picture) return false;
    const std::int32_t width = picture->size().x;
    const std::int32_t height = picture->size().y;
    const os::Point at{pictureX(width), y_};
    canvas.drawImage(*picture, at, 255, 1);
    drawn = ui::Rect(at.x, at.y, at.x + width, at.y + height);
    return true;
}

void StatusButton::paint(graphics::Canvas& canvas) {
    const ImageSpec image = currentImage();
    ui::Rect drawn;
    // Remembered only after a real draw, unlike in the base class, so a picture that was not
    // available yet is tried again.
    if (paintPicture(canvas, image, drawn)) drawnImage_ = image;
}

// --- BadgeButton ---------------------------------------------------------------------------------

BadgeButton::BadgeButton(ui::Widget* parent, const ImageSpec& normal, const ImageSpec& pressed,
                         std::int32_t badgeFont)
    : StatusButton(parent, normal, pressed), badgeFont_(badgeFont) {}

// The badge is asked for anew on each check, so badge() should stay cheap and give equal texts
// while nothing has changed.
bool BadgeButton::changed() { return StatusButton::changed() || !badge().equals(badgeText_); }

void BadgeButton::paint(graphics::Canvas& canvas) {
    const ImageSpec image = currentImage();
    const bool frame = image.kind == kFrameKind;
    // An animation frame is drawn as it is; any other picture is first scaled to its natural size.
    const ImageSpec shown =
        frame ? image
              : ImageSpec::scaledImage(graphics::Point{imageSize().width, imageSize().height}, image, -1.0f,
                                       -1.0f);
    ui::Rect drawn;
    if (!paintPicture(canvas, shown, drawn)) return;
    // The unscaled picture is stored, because changed() compares with currentImage(), which is
    // unscaled as well. Storing the scaled one could make the button look changed after every
    // paint.
    drawnImage_ = image;
    badgeText_ = badge();
    // The badge was recorded just above even though a frame shows no text, so a new badge during
    // an animation is reported only once.
    if (frame || badgeText_.length() == 0) return;
    const graphics::Picture picture = pictureFor(image, drawn);
    if (ui::takesCaption(picture)) {
        ui::Frame::drawText(canvas, drawn, picture, badgeText_, badgeFont_, nullptr);
        return;
    }
    // A picture that takes no text (an icon): the badge stands beside it, in
    // the map gauges' text colour, shortened when the button has no room.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    ui::drawCaptionLine(canvas, ui::besideIcon(bounds(), drawn), badgeText_, badgeFont_,
                        skin->colour(kMapGaugeTextColour), 0, 0);
}

// --- GaugeButton ---------------------------------------------------------------------------------

GaugeButton::GaugeButton(ui::Widget* parent, const ImageSpec& frame, const ImageSpec& pressed,
                         std::int32_t valueFont, std::int32_t unitFont, std::int32_t titleFont)
    : OnMapButton(parent, frame, pressed),
      valueFont_(valueFont),
      unitFont_(unitFont),
      titleFont_(titleFont) {}

void GaugeButton::textAreas(ui::Rect& title, ui::Rect& value) {
    const ui::Rect box = bounds();
    const graphics::Picture picture = pictureFor(currentImage(), box);
    title = ui::Frame::innerRect(picture, box, 1);
    value = ui::Frame::innerRect(picture, box, 0);
}

void GaugeButton::textLines(os::Vector<os::String>& values, os::Vector<os::String>& units) const {
    // Two empty lists are the sign for shownTexts() to use valueTexts() instead.
    values.resize(0);
    units.resize(0);
}

void GaugeButton::valueTexts(os::String& value, os::String& unit) const {
    value = os::String();
    unit = os::String();
}

void GaugeButton::shownTexts(os::String& values, os::String& units) const {
    os::Vector<os::String> valuePieces;
    os::Vector<os::String> unitPieces;
    textLines(valuePieces, unitPieces);
    if (valuePieces.isEmpty() && unitPieces.isEmpty()) {
        valueTexts(values, units);
        return;
    }
    values = os::String();
    units = os::String();
    // Pieces are joined without a separator: values 1 and 20 with units h and min give "120" and
    // "hmin".
    for (const os::String& piece : valuePieces) values.append(piece);
    for (const os::String& piece : unitPieces) units.append(piece);
}

bool GaugeButton::changed() {
    if (OnMapButton::changed()) return true;
    os::String values;
    os::String units;
    shownTexts(values, units);
    return !values.equals(drawnValues_) || !units.equals(drawnUnits_);
}

void GaugeButton::setSize(const ui::Size& size) {
    // Measured from the normal picture, so a press cannot resize the gauge. With a 120 x 60 frame,
    // a 200 x 80 cell and only the width flag set, the result is 200 x 60.
    const ui::Size frame = drawnSizeOf(normalImage());
    ui::Size used = frame;
    if ((layoutFlags_ & kFillWidth) != 0) used.width = size.width;
    if ((layoutFlags_ & kFillHeight) != 0) used.height = size.height;
    OnMapButton::setSize(used);
}

void GaugeButton::paint(graphics::Canvas& canvas) {
    const ImageSpec frame = currentImage();
    const ui::Rect box = bounds();
    // The picture and texts are recorded before the early return, so a gauge with an empty box
    // counts as painted and does not ask for repaints.
    drawnImage_ = frame;
    shownTexts(drawnValues_, drawnUnits_);
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || box.isEmpty()) return;
    ui::Frame::drawBox(*cache, canvas, box, frame);
    ui::Rect titleArea;
    ui::Rect valueArea;
    textAreas(titleArea, valueArea);
    const graphics::Picture picture = pictureFor(frame, box);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const os::String title = titleText();
    if (graphics::Font* font = skin && title.length() != 0 ? skin->font(titleFont_) : nullptr) {
        ui::WrappingTextLayout wrapping;
        wrapping.drawOnCanvas(canvas, titleArea, *font, picture.colours[0], picture.colours[2],
                              picture.colours[1], graphics::TextRange(title), picture.placement);
    }
    graphics::Font* valueFont = skin ? skin->font(valueFont_) : nullptr;
    graphics::Font* unitFont = skin ? skin->font(unitFont_) : nullptr;
    // Both fonts are needed even when the unit is empty, and a unit without a value is not drawn.
    if (valueFont == nullptr || unitFont == nullptr || drawnValues_.length() == 0) return;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    graphics::drawValueWithUnit(pen, valueArea, drawnValues_, drawnUnits_, *valueFont, *unitFont,
                                picture.colours[0], picture.colours[2], picture.colours[1],
                                graphics::kTextCenter, false, false);
}

}  // namespace screens
