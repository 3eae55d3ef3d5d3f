/*
 * Implements the buttons drawn over the map: framed ones with a caption, their menu, events, tilt
 * and zoom forms, and context buttons with an icon beside the text. Painting stores the image,
 * caption and, for context buttons, the icon it used; changed() later evaluates them again and
 * compares. Subclasses mostly alter normalImage(), pressedImage() or caption(), and the shared
 * layout and painting follow from those. The factories choose between a plain and an external form
 * when a button is made.
 */
#include "screens/mapscreen/controls/FramedButtons.h"

#include <algorithm>

#include "app/core/Application.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace screens {

using graphics::ImageSpec;
namespace img = graphics::img;

namespace {

constexpr std::int32_t kNoCommand = 0;
// The skin colour of the texts the map's controls draw over the map.
constexpr std::int32_t kMapGaugeTextColour = 14;
constexpr os::TrText kNoCaption{nullptr, nullptr};

// Without an image cache the picture keeps its size but gets no image settings.
graphics::Picture pictureFor(const ImageSpec& image, const ui::Rect& rect) {
    graphics::Picture picture(rect.width(), rect.height());
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) ui::setPictureImage(*cache, picture, image);
    return picture;
}

// A null text stands for no caption and becomes an empty string without going through translation.
os::String translated(const os::TrText& text) { return text.text != nullptr ? os::tr(text) : os::String(); }

void postMessage(std::int32_t message) {
    // Without an application instance the message is dropped.
    if (app::Application* application = app::Application::instance()) application->postMessage(message, 0);
}

}  // namespace

void ExternalControls::registerName(const char16_t*) {}

void ExternalControls::publish(const char16_t*, bool) {}

// --- FramedButton --------------------------------------------------------------------------------

FramedButton::FramedButton(ui::Widget* parent, const ImageSpec& normal, const ImageSpec& pressed,
                           const ImageSpec& disabled, os::TrText caption, std::int32_t command,
                           std::int32_t captionFont)
    : OnMapButton(parent, normal, pressed),
      disabledImage_(disabled),
      command_(command),
      captionFont_(captionFont),
      caption_(caption) {}

// Decides whether the caption gets its own line under the icon. layout() and paint() both ask
// this, so the room reserved and the place drawn agree. It looks at normalImage(), not the pressed
// one, so a press does not move the caption.
bool FramedButton::captionBelowIcon() const {
    const ImageSpec image = normalImage();
    if (image.kind != 1 || caption().length() == 0) return false;
    // The question concerns the image's settings and not its size, so a rectangle of one pixel is
    // enough.
    return !ui::takesCaption(pictureFor(image, ui::Rect(0, 0, 1, 1)));
}

void FramedButton::layout() {
    // With both fill flags set the image has no say in the size, and the base class lays the
    // button out.
    if ((layoutFlags_ & kFillBoth) == kFillBoth) {
        OnMapButton::layout();
        return;
    }
    ui::Size size = drawnSizeOf(normalImage());
    // A caption that no frame takes goes on a line of its own below the icon.
    if (captionBelowIcon()) size.height += ui::kIconCaptionGap + ui::captionSize(caption(), captionFont_).y;
    // A single fill flag keeps the extent already in width_ or height_ and takes the other from
    // the image. An icon 40 high with a caption 12 high makes the height 52 plus the gap, unless
    // the height is to be filled.
    if ((layoutFlags_ & kFillWidth) != 0) size.width = width_;
    if ((layoutFlags_ & kFillHeight) != 0) size.height = height_;
    width_ = size.width;
    height_ = size.height;
}

ImageSpec FramedButton::normalImage() const { return isDisabled() ? disabledImage_ : normal_; }

ImageSpec FramedButton::pressedImage() const { return isDisabled() ? disabledImage_ : pressedImage_; }

// Measures normal_ directly, so the result stays the same when the button is disabled or a
// subclass shows another image.
ui::Size FramedButton::imageSize() { return naturalSizeOf(normal_); }

os::String FramedButton::caption() const { return translated(caption_); }

// caption() is virtual and evaluated anew here, so a text that varies at run time is noticed
// without anyone reporting it.
bool FramedButton::changed() { return OnMapButton::changed() || !caption().equals(drawnCaption_); }

void FramedButton::paint(graphics::Canvas& canvas) {
    const ui::Rect box = bounds();
    if (box.isEmpty()) return;
    // Stored even when there is no cache to draw with, since changed() compares the caption with
    // this record.
    drawnImage_ = currentImage();
    drawnCaption_ = caption();
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (captionBelowIcon()) {
        const ui::Size icon = drawnSizeOf(drawnImage_);
        // Centres the icon across the box: in a box from 10 to 110, an icon 40 wide runs from 40
        // to 80. Both edges are derived from the box, and the width is kept when the difference is
        // odd.
        const ui::Rect iconBox(box.x0 + (box.width() - icon.width) / 2, box.y0,
                               box.x0 + (box.width() + icon.width) / 2, box.y0 + icon.height);
        if (cache) ui::Frame::drawBox(*cache, canvas, iconBox, drawnImage_);
        // The clamp keeps the line's top from passing the box's bottom when the box is too low for
        // icon and gap; the line is then empty rather than inverted.
        const ui::Rect line(box.x0, std::min(iconBox.y1 + ui::kIconCaptionGap, box.y1), box.x1, box.y1);
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        if (skin)
            ui::drawCaptionLine(canvas, line, drawnCaption_, captionFont_, skin->colour(kMapGaugeTextColour),
                                0, 0);
        // Leaving here keeps the caption from being drawn a second time over the icon.
        return;
    }
    if (cache) ui::Frame::drawBox(*cache, canvas, box, drawnImage_);
    drawCaption(canvas, drawnImage_, drawnCaption_);
}

// The step a subclass replaces to draw its caption differently; CardInfoButton does so to place
// several lines.
void FramedButton::drawCaption(graphics::Canvas& canvas, const ImageSpec& image, const os::String& text) {
    if (text.length() == 0) return;
    const ui::Rect box = bounds();
    ui::Frame::drawText(canvas, box, pictureFor(image, box), text, captionFont_, nullptr);
}

// --- The menu button -----------------------------------------------------------------------------

MenuButton::MenuButton(ui::Widget* parent)
    : FramedButton(parent, img::kMbMenu, img::kMbMenuP, img::kMbMenu, {u"Menu", nullptr}, kCommand,
                   FramedFont::kMainMenuButton) {}

// --- The events button ---------------------------------------------------------------------------

EventsButton::EventsButton(ui::Widget* parent)
    : FramedButton(parent, img::kMbEvent, img::kMbEventP, img::kMbEvent, kNoCaption, kNoCommand,
                   FramedFont::kDialogButton) {
    layoutFlags_ = kAlignRight;
}

std::int32_t EventsButton::buttonId() const { return MapButtonId::kEvents; }

ImageSpec EventsButton::normalImage() const {
    // The disabled state wins over the vote mode, so a disabled button falls through to the base
    // class's disabled image.
    return voteMode_ != 0 && !isDisabled() ? img::kMbEventInfo : FramedButton::normalImage();
}

ImageSpec EventsButton::pressedImage() const {
    return voteMode_ != 0 && !isDisabled() ? img::kMbEventInfoP : FramedButton::pressedImage();
}

void EventsButton::onTap() {
    MapWindow* window = MapWindow::instance();
    if (window == nullptr) return;
    os::Point point;
    // The point is filled in by the window, which is why the tap does nothing without one.
    window->cursorOrFallbackPoint(point);
    RoadEventAccess::current().openAt(point);
}

void ExternalEventsButtonBase::setVoteMode(std::uint8_t mode) {
    // The mode is set before the refresh, so whatever refresh() reads from the button is already
    // the new state. The cast finds the external side of a derived class at run time and yields
    // null for a button that has none.
    EventsButton::setVoteMode(mode);
    if (auto* external = dynamic_cast<ExternalControl*>(this)) external->refresh();
}

// --- The 2D/3D switch ----------------------------------------------------------------------------

Switch3DButton::Switch3DButton(ui::Widget* parent, MapWindow& window, render::MapViewport& view)
    : FramedButton(parent, img::kMb3d, img::kMb3dP, img::kMb3dD, kNoCaption, kNoCommand,
                   FramedFont::kDialogButton),
      window_(window),
      view_(&view) {
    layoutFlags_ = kAlignRight;
}

std::int32_t Switch3DButton::buttonId() const { return MapButtonId::kSwitch3D; }

// Either direction is enough: a view at one end of its tilt range can still move the other way.
bool Switch3DButton::canTilt() const { return view_->canRaiseTilt() || view_->canLowerTilt(); }

ImageSpec Switch3DButton::normalImage() const {
    if (!canTilt()) return img::kMb3dD;
    // The picture shows the view a tap leads to: at the top-down tilt it is the 3D one, at any
    // other tilt the 2D one.
    return view_->tilt() != view_->topDownTilt() ? img::kMb2d : img::kMb3d;
}

ImageSpec Switch3DButton::pressedImage() const {
    if (!canTilt()) return img::kMb3dD;
    return view_->tilt() != view_->topDownTilt() ? img::kMb2dP : img::kMb3dP;
}

void Switch3DButton::onTap() {
    // Checked again at the tap, because the view may have changed since the button was drawn.
    if (!canTilt()) return;
    window_.toggle3D();
    window_.clearPressedControl();
}

// --- The zoom buttons ----------------------------------------------------------------------------

ZoomButton::ZoomButton(ui::Widget* parent, render::MapViewport& view, bool zoomIn)
    : FramedButton(parent, zoomIn ? img::kMbZoomIn : img::kMbZoomOut,
                   zoomIn ? img::kMbZoomInP : img::kMbZoomOutP, zoomIn ? img::kMbZoomInD : img::kMbZoomOutD,
                   kNoCaption, kNoCommand, FramedFont::kDialogButton),
      view_(&view),
      zoomIn_(zoomIn ? 1 : 0) {
    layoutFlags_ = kAlignRight;
}

std::int32_t ZoomButton::buttonId() const { return MapButtonId::kZoom; }

bool ZoomButton::canZoom() const { return zoomIn_ != 0 ? view_->canZoomIn() : view_->canZoomOut(); }

// The view's zoom limit picks the image, not isDisabled(), so the button turns to its disabled
// look when the limit is reached and back when it is left.
ImageSpec ZoomButton::normalImage() const { return canZoom() ? normal_ : disabledImage_; }

ImageSpec ZoomButton::pressedImage() const { return canZoom() ? pressedImage_ : disabledImage_; }

void ZoomButton::onClick(ui::UIEvent& event) {
    // The click just ends the press and is marked handled. It posts nothing, as the command has
    // already gone out in onPress().
    pressed_ = 0;
    event.handled = 1;
}

void ZoomButton::onPress(ui::UIEvent& event) {
    // The command is posted on the press and ahead of the base handling. At the zoom limit none is
    // posted, but the base class still sees the press.
    if (canZoom()) event.postCommand(new ui::Command(kClickCommand, this));
    FramedButton::onPress(event);
}

void ZoomButton::onTap() { postMessage(zoomIn_ != 0 ? kZoomInMessage : kZoomOutMessage); }

// --- External forms and their factories ----------------------------------------------------------

namespace {

constexpr const char16_t* kSwitchNames[] = {u"switch_2d", u"switch_3d"};
constexpr const char16_t* kZoomInNames[] = {u"zoom_in"};
constexpr const char16_t* kZoomOutNames[] = {u"zoom_out"};
constexpr const char16_t* kEventNames[] = {u"event", u"event_vote"};

}  // namespace

// The pointer serves to select the overload by type and is not read, so a null pointer of the
// right type will do. The spans refer to constant arrays and stay valid for the whole run.
std::span<const char16_t* const> externalNames(const Switch3DButton*) { return kSwitchNames; }
std::span<const char16_t* const> externalNames(const ZoomInButton*) { return kZoomInNames; }
std::span<const char16_t* const> externalNames(const ZoomOutButton*) { return kZoomOutNames; }
std::span<const char16_t* const> externalNames(const EventsButton*) { return kEventNames; }

std::unique_ptr<FramedButton> createSwitch3DButton(ui::Widget* parent, MapWindow& window,
                                                   render::MapViewport& view) {
    // The choice is made once, at creation; a later change of enabled() does not alter a button
    // that exists. The caller owns the result in either case.
    if (ExternalControls::enabled()) return std::make_unique<ExternalSwitch3DButton>(parent, window, view);
    return std::make_unique<Switch3DButton>(parent, window, view);
}

std::unique_ptr<FramedButton> createZoomInButton(ui::Widget* parent, render::MapViewport& view) {
    if (ExternalControls::enabled()) return std::make_unique<ExternalZoomInButton>(parent, view);
    return std::make_unique<ZoomInButton>(parent, view);
}

std::unique_ptr<FramedButton> createZoomOutButton(ui::Widget* parent, render::MapViewport& view) {
    if (ExternalControls::enabled()) return std::make_unique<ExternalZoomOutButton>(parent, view);
    return std::make_unique<ZoomOutButton>(parent, view);
}

std::unique_ptr<FramedButton> createEventsButton(ui::Widget* parent) {
    if (ExternalControls::enabled()) return std::make_unique<ExternalEventsButton>(parent);
    return std::make_unique<EventsButton>(parent);
}

// --- Context buttons -----------------------------------------------------------------------------

ContextButton::ContextButton(ui::Widget* parent, const ImageSpec& icon, os::TrText caption,
                             std::int32_t command)
    : OnMapButton(parent, img::kCmContextButton, img::kCmContextButtonP),
      command_(command),
      icon_(icon),
      caption_(caption) {
    layoutFlags_ = kFillBoth;
}

os::String ContextButton::caption() const { return translated(caption_); }

bool ContextButton::changed() {
    // The icon is compared as well as the caption, since icon() may give a different image from
    // the one last drawn.
    return OnMapButton::changed() || !caption().equals(drawnCaption_) ||
           ImageSpec::differs(icon(), drawnIcon_);
}

void ContextButton::paint(graphics::Canvas& canvas) {
    const ui::Rect box = bounds();
    // The three records are taken before the early return, so they are current even when nothing
    // can be drawn.
    drawnImage_ = currentImage();
    drawnIcon_ = icon();
    drawnCaption_ = caption();
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || box.isEmpty()) return;
    ui::Frame::drawBox(*cache, canvas, box, drawnImage_);
    const graphics::Picture picture = pictureFor(drawnImage_, box);
    const ui::Rect inner = ui::Frame::innerRect(picture, box, 0);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(captionFont_) : nullptr;
    const os::RefPtr<graphics::SharedImage> iconImage = cache->get(drawnIcon_, 1);
    const std::int32_t iconWidth = iconImage ? iconImage->size().x : 0;
    const std::int32_t iconHeight = iconImage ? iconImage->size().y : 0;
    os::String text;
    // The leading space is the gap between icon and text. Being part of the string, it is measured
    // with it and counts towards the centred width.
    if (drawnCaption_.length() != 0) text = os::String::format(u" %ls", drawnCaption_);
    graphics::TextSize textSize;
    if (font != nullptr && text.length() != 0)
        textSize = font->measureRun(text.c_str(), static_cast<std::int32_t>(text.length()));
    const std::int32_t whole = iconWidth + textSize.width;
    // Icon and text are centred as one: 24 plus 96 is 120, so in 200 they start 40 from the left.
    // When they are wider than the rectangle they start at its left edge, which keeps the icon and
    // the beginning of the text inside.
    const std::int32_t x = whole > inner.width() ? inner.x0 : inner.x0 + (inner.width() - whole) / 2;
    const std::int32_t iconY = inner.y0 + (inner.height() - iconHeight) / 2;
    drawnIconRect_ = ui::Rect(x, iconY, x + iconWidth, iconY + iconHeight);
    if (iconImage) canvas.drawImage(*iconImage, os::Point{x, iconY}, 255, 1);
    // Recorded before the return below, so the rectangle is updated for a button without text too.
    drawnCaptionRect_ = ui::Rect(x + iconWidth, inner.y0, x + whole, inner.y1);
    if (font == nullptr || text.length() == 0) return;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    // The box reaches to the rectangle's edge or to the end of the measured text, whichever is
    // further right, so it is never narrower than the text.
    const ui::Rect textBox(x + iconWidth, inner.y0, std::max(x + whole, inner.x1), inner.y1);
    graphics::drawTextPlain(*font, pen, text.c_str(), static_cast<std::int32_t>(text.length()), textBox,
                            graphics::kTextMiddle | graphics::kTextSingleLine, picture.colours[0]);
}

ToggleContextButton::ToggleContextButton(ui::Widget* parent, const ImageSpec& firstIcon,
                                         os::TrText firstCaption, const ImageSpec& secondIcon,
                                         os::TrText secondCaption, std::int32_t command)
    : ContextButton(parent, firstIcon, firstCaption, command),
      secondIcon_(secondIcon),
      secondCaption_(secondCaption) {}

os::String ToggleContextButton::caption() const {
    // Because the inherited changed() and paint() go through caption(), switching showFirst_ shows
    // up as a change when the two texts differ.
    return showFirst_ != 0 ? ContextButton::caption() : translated(secondCaption_);
}

}  // namespace screens
