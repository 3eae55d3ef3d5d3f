/*
 * Shows the driven speed with a limit sign and a warning, and the map's scale as a labelled bar.
 * Each fix sets the speed gauge's state, speed and limit, from which the texts, the background and
 * the sign are worked out; the warning sounds when the speed passes the limit plus a tolerance.
 * The sign narrows the space for the value. The scale gauge reads its level and bar length from
 * the map view when it is laid out or painted. Both remember what they last drew, so that their
 * change tests can tell when a repaint is due.
 */
#include "screens/mapscreen/controls/SpeedGauge.h"

#include <algorithm>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/system/Exception.h"
#include "base/text/SpeedUnits.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/SmallWidgets.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/core/IconCaption.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

constexpr std::int32_t kSpeedValueFont = 37;
constexpr std::int32_t kSpeedUnitsFont = 38;
constexpr std::int32_t kTitleFont = 27;
// The day look of the speed-limit signs.
constexpr std::int32_t kDaySigns = 1;

// Covers both an unset image and the skin's own entry for no image, so that callers need to test a
// single form, kind 0.
bool isNoSign(const ImageSpec& image) {
    return image.kind == 0 || ImageSpec::equals(image, ImageSpec::noImage());
}

}  // namespace

// --- SpeedGauge ----------------------------------------------------------------------------------

SpeedGauge::SpeedGauge(ui::Widget* parent)
    : GaugeButton(parent, img::kMapSpeedgaugeBg, img::kMapSpeedgaugeBg, kSpeedValueFont, kSpeedUnitsFont,
                  kTitleFont),
      alertImage_(img::kMapSpeedgaugeBg) {
    layoutFlags_ = kFillWidth;
    if (app::Application* application = app::Application::instance())
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->subscribe(this, 0.0f, -1, false);
    // A background with a title area of its own shows the unit as the
    // title; a plain one carries the unit beside the value.
    const ui::Size size = gaugeNaturalSize(img::kMapSpeedgaugeBg);
    // Decided once, from the normal background; the notify and alert backgrounds set later do not
    // alter where the unit goes.
    const graphics::Picture picture = gaugePicture(img::kMapSpeedgaugeBg, size.width, size.height);
    showUnitTitle_ = picture.stateCount >= 2 ? 1 : 0;
}

SpeedGauge::~SpeedGauge() {
    // Undoes the constructor's subscription, which handed out a pointer to this gauge; the
    // dispatcher must not call it once it is gone.
    if (app::Application* application = app::Application::instance())
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
}

std::int32_t SpeedGauge::currentRoadSpeedLimit() {
    app::Application* application = app::Application::instance();
    app::RouteManagerSeam* route = application != nullptr ? application->routeManager() : nullptr;
    app::RoadCandidate road;
    // No application, no route manager, no matching road and a road without a known limit all give
    // the same kUnknownLimit.
    if (route == nullptr || !route->findRouteCandidate(true, road)) return kUnknownLimit;
    return road.speedLimitKnown ? road.speedLimit : kUnknownLimit;
}

void SpeedGauge::onFix(const app::GpsFix& fix) {
    os::String oldValue;
    os::String oldUnit;
    // Taken before the state and speed are overwritten, to compare the shown texts afterwards.
    valueTexts(oldValue, oldUnit);
    try {
        state_ = (fix.flags & app::GpsFix::FIX_SPEED) != 0 ? kShown : kNoSpeed;
        speedKmh_ = fix.speed;
        app::Application* application = app::Application::instance();
        app::FixDispatcher* fixes = application != nullptr ? application->fixDispatcher() : nullptr;
        // The fix history's match: the receiver's speed is not shown there.
        if (app::FixHistory* history = fixes != nullptr ? fixes->fixHistory() : nullptr)
            if (history->matchFlag()) state_ = kTunnel;
        const os::SettingsUnitPreferences units;
        speedUser_ = os::Units::speedToUserFloat(speedKmh_, units);
        limitKmh_ = fix.flags == 0 ? kUnknownLimit : currentRoadSpeedLimit();
        // From here the limit exists twice: in km/h as the road has it, and in the user's unit as
        // a multiple of 5. The threshold, the sound and the spoken limit use the second.
        limitUser_ = os::Units::roundToMultiple(os::Units::speedToUser(limitKmh_, units), 5);

        os::String value;
        os::String unit;
        valueTexts(value, unit);
        // A fix that leaves both texts as they were asks for no update here.
        if (!value.equals(oldValue) || !unit.equals(oldUnit))
            if (application != nullptr) application->requestUpdate();

        settings::Settings& s = settings::Settings::instance();
        const std::int32_t tolerance = os::Units::speedToUser16(s.SpeedometerVisualOverspeed.get(), units);
        ImageSpec background = img::kMapSpeedgaugeBg;
        // With a limit of 50 km/h and a tolerance of 5, shown in km/h, 49 keeps the normal
        // background, 50 to just under 55 gives the notify one, and 55 the alert one.
        if (state_ == kShown && speedKmh_ >= static_cast<float>(limitKmh_)) {
            const float threshold = static_cast<float>(tolerance + limitUser_);
            background = speedUser_ < threshold ? img::kMapSpeedgaugeBgNotify : img::kMapSpeedgaugeBgAlert;
        }
        alertImage_ = background;
        setImages(background, background);

        // The warning sound: on the rising edge of "strictly above the
        // limit plus the tolerance" only.  The gauge's state is not looked
        // at, so a fix without a known limit re-arms it.
        const bool over = speedUser_ > static_cast<float>(tolerance + limitUser_);
        // At limit 50 and tolerance 5, speeds of 54, 56, 58, 55 and 57 warn at 56 and again at 57:
        // 58 is no change, and 55 is not strictly above, so it re-arms. The edge is recorded even
        // while muted, so unmuting during the same excess makes no sound.
        if (over != (overWarned_ != 0)) {
            overWarned_ = over ? 1 : 0;
            if (over && !s.SpeedLimitsSoundMute.get()) warn();
        }
    } catch (const os::IOException&) {
        // A failed read leaves the gauge without a speed until a later fix sets the state again.
        state_ = kNoSpeed;
    }
}

void SpeedGauge::warn() {
    const bool tone = settings::Settings::instance().SpeedLimitsSoundType.get() != 0;
    MapServices::current().playSpeedWarning(tone, limitUser_);
}

os::String SpeedGauge::titleText() const {
    if (showUnitTitle_ == 0 || state_ == kTunnel) return os::String();
    os::String value;
    os::String unit;
    // The speed of 0 is a dummy: the call is made for the unit's name, and the value is dropped.
    os::Units::formatSpeed(value, unit, 0.0f, os::SettingsUnitPreferences(), false);
    return unit;
}

void SpeedGauge::valueTexts(os::String& value, os::String& unit) const {
    value = os::String();
    unit = os::String();
    if (state_ == kTunnel) return;
    // Without a speed the gauge formats 0, whatever number the last fix left in speedKmh_.
    const float kmh = state_ == kShown ? speedKmh_ : 0.0f;
    os::Units::formatSpeed(value, unit, kmh, os::SettingsUnitPreferences(), showUnitTitle_ != 0);
}

ImageSpec SpeedGauge::limitSign() const {
    // With the alert setting on, the sign waits until the limit is exceeded: at a limit of 50
    // there is none at 50, but there is one at 51. With it off the sign does not depend on the
    // speed.
    if (settings::Settings::instance().SpeedLimitAlertOn.get() != 0 &&
        speedKmh_ <= static_cast<float>(limitKmh_))
        return ImageSpec();
    const ImageSpec& sign = graphics::SpeedSignImages::forSpeed(static_cast<float>(limitKmh_), kDaySigns);
    return isNoSign(sign) ? ImageSpec() : sign;
}

std::int32_t SpeedGauge::limitSignSize() const {
    if (limitSign().kind == 0) return 0;
    // A tenth taller than the gauge, rounded: a height of 80 gives 88, and centring then puts the
    // sign 4 pixels above the top edge and 4 below the bottom.
    return static_cast<std::int32_t>(static_cast<float>(height_) * 1.1f + 0.5f);
}

ui::Point SpeedGauge::limitSignOrigin() const {
    const std::int32_t size = limitSignSize();
    // The sign ends where the frame's content ends on the right.
    const graphics::Picture frame = gaugePicture(normalImage(), width_, height_);
    // For a gauge 200 wide, a sign of 88 and a right margin of 6 the inset is 94, so the sign runs
    // from 106 to 194.
    const std::int32_t inset = size + frame.right;
    return ui::Point{width_ - inset, (height_ - size) / 2};
}

void SpeedGauge::textAreas(ui::Rect& title, ui::Rect& value) {
    GaugeButton::textAreas(title, value);
    // The value ends where the sign begins, so the two do not overlap; the base must have set the
    // areas first.
    if (limitSignSize() > 0) value.x1 = x_ + limitSignOrigin().x;
}

bool SpeedGauge::changed() {
    if (GaugeButton::changed()) return true;
    return state_ != drawnState_ || ImageSpec::differs(limitSign(), drawnSign_);
}

void SpeedGauge::drawLimitSign(graphics::Canvas& canvas) {
    // Recorded before the size test, so that a sign which has gone is remembered as gone;
    // otherwise changed() would go on reporting a difference.
    drawnSign_ = limitSign();
    const std::int32_t size = limitSignSize();
    if (size <= 0) return;
    const ui::Point origin = limitSignOrigin();
    drawGaugePicture(canvas, drawnSign_,
                     ui::Rect(x_ + origin.x, y_ + origin.y, x_ + origin.x + size, y_ + origin.y + size));
}

void SpeedGauge::paint(graphics::Canvas& canvas) {
    GaugeButton::paint(canvas);
    drawLimitSign(canvas);
    drawnState_ = state_;
    // The remaining lines put the tunnel picture in the middle of the value area, which valueTexts
    // leaves without text in this state.
    if (state_ != kTunnel) return;
    ui::Rect title;
    ui::Rect value;
    textAreas(title, value);
    const ui::Size tunnel = gaugeImageSize(img::kMapSpeedgaugeTunnel);
    drawGaugeImage(canvas, img::kMapSpeedgaugeTunnel,
                   ui::Point{(value.x0 + value.x1 - tunnel.width) / 2,
                             (value.y0 + value.y1 - tunnel.height) / 2});
}

// --- ScaleGauge ----------------------------------------------------------------------------------

ScaleGauge::ScaleGauge(ui::Widget* parent, const render::MapViewport* view)
    : TextGauge(parent, img::kMbScale, kZoomFont, kUnitsFont), view_(view) {
    setContainer(true);
}

bool ScaleGauge::scaleChanged() const { return view_ != nullptr && view_->scaleLevel() != drawnLevel_; }

bool ScaleGauge::changed() { return scaleChanged() || ImageSpec::differs(image_, drawnImage_); }

void ScaleGauge::texts(os::String& value, os::String& unit) {
    unit = os::String();
    value = os::String();
    // A negative level must stop here, as the cast to unsigned below would turn -1 into a huge
    // level.
    if (view_ == nullptr || view_->scaleLevel() < 0) return;
    char16_t buffer[32] = {};
    render::MapViewport::scaleLabel(static_cast<std::uint32_t>(view_->scaleLevel()),
                                    os::SettingsUnitPreferences(), buffer, false);
    value = os::String(buffer);
}

bool ScaleGauge::iconOnly() const { return !ui::takesCaption(gaugePicture(image_)); }

void ScaleGauge::layout() {
    const graphics::Picture frame = gaugePicture(image_);
    const std::int32_t bar = view_ != nullptr ? view_->scaleBarLength() : 0;
    // The bar's length on the map plus the frame's left margin: a bar of 90 and a margin of 6 make
    // 96.
    width_ = bar + frame.left;
    height_ = gaugeNaturalSize(image_).height;
    if (iconOnly()) {
        // An icon and not a bar that takes the label: the label beside it.
        os::String value, unit;
        texts(value, unit);
        const ui::Size icon = gaugeImageSize(image_);
        // The label may need more room than the bar, so the larger width wins.
        width_ = std::max(width_, icon.width + ui::kIconCaptionGap + ui::captionSize(value, valueFont_).x +
                                      ui::captionSize(unit, unitFont_).x);
        height_ = icon.height;
    }
    setFlags(layoutFlags_);
}

// The requested size is ignored, because the width has to follow the scale bar and the height the
// picture.
void ScaleGauge::setSize(const ui::Size&) { layout(); }

void ScaleGauge::drawBackground(graphics::Canvas& canvas) {
    drawnImage_ = image_;
    if (iconOnly()) {
        drawGaugeImage(canvas, image_, position());
        return;
    }
    drawGaugeBox(canvas, bounds(), image_);
}

void ScaleGauge::drawTexts(graphics::Canvas& canvas) {
    texts(drawnValue_, drawnUnit_);
    if (drawnValue_.length() == 0) return;
    ui::Rect area;
    if (iconOnly()) {
        const ui::Rect box = bounds();
        // The left edge is held at the box's right edge, so a box narrower than icon and gap gives
        // an area of no width and not a reversed one.
        area = ui::Rect(std::min(box.x0 + gaugeImageSize(image_).width + ui::kIconCaptionGap, box.x1), box.y0,
                        box.x1, box.y1);
    } else {
        area = ui::Frame::innerRect(gaugePicture(image_, width_, height_), bounds(), 0);
    }
    drawValueUnit(canvas, area, drawnValue_, drawnUnit_, valueFont_, unitFont_, textColour(), 0, 0, 1, false);
}

void ScaleGauge::paint(graphics::Canvas& canvas) {
    // Stores the level being painted, which makes scaleChanged() false until the view's level
    // moves again.
    drawnLevel_ = view_ != nullptr ? view_->scaleLevel() : -1;
    TextGauge::paint(canvas);
}

}  // namespace screens
