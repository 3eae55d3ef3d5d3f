/*
 * Shows the next maneuver of the route with its distance and, in the extended form, the one after
 * it. findItems() picks the items from a fresh route iterator, pictureOf() turns an item into a
 * picture, and distance() into rounded text. Distances, and the extended form's pictures, are kept
 * until resetCaches() drops them. paint() records everything it draws, and changed() compares
 * those records with the present state, so a value added to one must be added to the other.
 */
#include "screens/mapscreen/controls/ManeuverGauge.h"

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/SmallWidgets.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/lists/ListRowHelpers.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

// Skin fonts of the first and the second maneuver's distance.
constexpr std::int32_t kValueFont = 39;
constexpr std::int32_t kUnitFont = 40;
// The extended form has its own fonts for the first distance; the second distance is drawn in that
// form alone and keeps one pair throughout.
constexpr std::int32_t kExValueFont = 41;
constexpr std::int32_t kExUnitFont = 42;
constexpr std::int32_t kNextValueFont = 43;
constexpr std::int32_t kNextUnitFont = 44;
constexpr std::int32_t kTextColour = 14;
// The drawn arrows' road, outline, route and fourth colours.
constexpr std::uint32_t kArrowRoad = 0xFFFFFFFFu;
constexpr std::uint32_t kArrowOutline = 0xFF202020u;
constexpr std::uint32_t kArrowRoute = 0xFF2E7BD6u;
constexpr std::uint32_t kArrowFourth = 0xFF808080u;

// Passes the straight-on maneuvers: the item it stops at is shown.
bool skipToShown(app::RouteItemIterator& items) {
    // Doesn't move when the current item is already one to show, so a caller that wants the next
    // one must call advance() first. An item without a maneuver also stops the loop. False means
    // the route ran out.
    while (items.isValid()) {
        const app::RouteItem& item = items.current();
        if (!(item.hasManeuver && item.maneuver.kind == app::RouteManeuver::kStraightOn)) return true;
        items.advance();
    }
    return false;
}

}  // namespace

ManeuverGauge::ManeuverGauge(ui::Widget* parent, MapWindow* window)
    : OnMapButton(parent, img::kMbManeuverGauge, img::kMbManeuverGaugeP),
      window_(window),
      valueFont_(kValueFont),
      unitFont_(kUnitFont),
      nextValueFont_(kNextValueFont),
      nextUnitFont_(kNextUnitFont) {
    computeLimits();
    app::Application* application = app::Application::instance();
    if (application != nullptr && application->fixDispatcher() != nullptr)
        application->fixDispatcher()->subscribe(this, 0.0f, -1, false);
    // The pointer is kept so that the destructor removes the listener from the very object it was
    // added to, not from whatever routeManager() returns by then.
    subscribedRoute_ = application != nullptr ? application->routeManager() : nullptr;
    if (subscribedRoute_ != nullptr) subscribedRoute_->addListener(this);
    settings::Settings& s = settings::Settings::instance();
    s.registry().addListener(this, s.SystemLanguage);
    s.registry().addListener(this, s.OptionDistanceUnit);
}

ManeuverGauge::~ManeuverGauge() {
    settings::Settings& s = settings::Settings::instance();
    s.registry().removeListener(this, s.OptionDistanceUnit);
    s.registry().removeListener(this, s.SystemLanguage);
    if (subscribedRoute_ != nullptr) subscribedRoute_->removeListener(this);
    app::Application* application = app::Application::instance();
    if (application != nullptr && application->fixDispatcher() != nullptr)
        application->fixDispatcher()->unsubscribe(this);
}

app::RouteManagerSeam* ManeuverGauge::routeManager() const {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

bool ManeuverGauge::setCompact() {
    if (form_ == kCompact) return false;
    form_ = kCompact;
    setImages(img::kMbManeuverGauge, img::kMbManeuverGaugeP);
    valueFont_ = kValueFont;
    unitFont_ = kUnitFont;
    relayout();
    markDirty();
    return true;
}

bool ManeuverGauge::setExtended() {
    if (form_ == kExtended) return false;
    form_ = kExtended;
    setImages(img::kMbManeuverExGauge, img::kMbManeuverExGaugeP);
    valueFont_ = kExValueFont;
    unitFont_ = kExUnitFont;
    // Must follow the font change: the extended layout measures valueFont_ to size the text band.
    relayout();
    markDirty();
    return true;
}

// The requested size is ignored; the gauge is as large as the frame picture of its present form.
void ManeuverGauge::setSize(const ui::Size&) {
    OnMapButton::setSize(gaugeImageSize(normalImage()));
    relayout();
}

void ManeuverGauge::onTap() {
    if (window_ != nullptr) MapMenus::current().showRouteMenu(*window_, MapMenus::kAllRouteItems);
}

// Nothing is marked dirty here. The next changed() or paint() works the values out anew, and
// changed() then sees whether they differ from what was drawn.
void ManeuverGauge::resetCaches() {
    picturesComputed_ = 0;
    firstPicture_ = ImageSpec();
    secondPicture_ = ImageSpec();
    firstDistance_ = DistanceCache();
    secondDistance_ = DistanceCache();
}

void ManeuverGauge::onFix(const app::GpsFix& fix) {
    // A fix with no flags set leaves the caches alone, so the shown distance stays as it was.
    if (fix.flags != 0) resetCaches();
}

void ManeuverGauge::settingsChanged(const os::List<os::Setting*>&) { resetCaches(); }

void ManeuverGauge::onSkinChanged() {
    setSize(ui::Size{width_, height_});
    computeLimits();
}

void ManeuverGauge::computeLimits() {
    const ui::Size size = gaugeNaturalSize(img::kMbManeuverExGauge);
    const graphics::Picture frame = gaugePicture(img::kMbManeuverExGauge, size.width, size.height);
    // The second limit is taken from the first before either is capped by the frame's inner size.
    // A frame picture 210 wide gives 132 and then 73; an inner height of 60 cuts the second to 60.
    // The extended frame is measured whichever form is on, as both forms use the first limit.
    firstPictureLimit_ = static_cast<std::int32_t>(static_cast<float>(size.width) * 0.63f);
    secondPictureLimit_ = static_cast<std::int32_t>(static_cast<float>(firstPictureLimit_) * 0.56f);
    const std::int32_t innerWidth = size.width - frame.left - frame.right;
    const std::int32_t innerHeight = size.height - frame.top - frame.bottom;
    if (innerWidth < firstPictureLimit_) firstPictureLimit_ = innerWidth;
    if (innerHeight < secondPictureLimit_) secondPictureLimit_ = innerHeight;
}

// Cuts the longer side equally at both ends: a 100 by 60 rectangle at 0,0 becomes 20,0 to 80,60.
ui::Rect ManeuverGauge::fitSquare(const ui::Rect& r) {
    const std::int32_t w = r.width();
    const std::int32_t h = r.height();
    if (w > h) {
        const std::int32_t left = r.x0 + (w - h) / 2;
        return ui::Rect(left, r.y0, left + h, r.y1);
    }
    const std::int32_t top = r.y0 + (h - w) / 2;
    return ui::Rect(r.x0, top, r.x1, top + w);
}

// Gives the largest rectangle of the size's proportions that fits in r, held to its bottom left
// corner. For a square size, 0,0 to 100,50 loses its right half, and 0,0 to 50,100 its upper half.
// A size without width or height returns r unchanged. The products are 64-bit so that they can't
// overflow.
ui::Rect ManeuverGauge::fitProportions(const ui::Rect& r, const ui::Size& size) {
    ui::Rect out = r;
    const std::int64_t w = size.width;
    const std::int64_t h = size.height;
    const std::int64_t width = r.width();
    const std::int64_t height = r.height();
    if (w <= 0 || h <= 0) return out;
    if (w * height < h * width)
        out.x1 = out.x0 + static_cast<std::int32_t>((w * height) / h);
    else
        out.y0 = out.y1 - static_cast<std::int32_t>((h * width) / w);
    return out;
}

void ManeuverGauge::relayout() {
    const ui::Rect box = bounds();
    const graphics::Picture frame = gaugePicture(normalImage(), box.width(), box.height());
    const ui::Rect a = ui::Frame::innerRect(frame, box, 1);
    const ui::Rect b = ui::Frame::innerRect(frame, box, 0);
    if (form_ == kCompact) {
        pictureArea_ = fitSquare(a);
        firstText_.rect = b;
        secondPictureArea_ = ui::Rect(0, 0, 0, 0);
        secondText_.rect = ui::Rect(0, 0, 0, 0);
        return;
    }
    // Without a font both stay 0 and the text band is empty: the picture then gets the whole
    // height of a, and drawDistance() draws no first distance.
    std::int32_t descender = 0;
    std::int32_t capHeight = 0;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (graphics::Font* font = skin ? skin->font(valueFont_) : nullptr) {
        descender = font->metrics()->descender;
        capHeight = font->metrics()->capHeight;
    }
    const std::int32_t o = a.y1 + descender - capHeight;
    firstText_.rect = ui::Rect(a.x0, o, a.x1, a.y1);
    pictureArea_ = fitSquare(ui::Rect(a.x0, a.y0, a.x1, o));
    // The first picture's area is square, so this one is too. It sits at the left of b, and the
    // text takes what remains on its right.
    secondPictureArea_ = fitProportions(b, ui::Size{pictureArea_.width(), pictureArea_.height()});
    ui::Rect text(secondPictureArea_.x1, secondPictureArea_.y0, b.x1, b.y1);
    text = fitProportions(text, ui::Size{firstText_.rect.width(), firstText_.rect.height()});
    // fitProportions() leaves a shortened band at the bottom, so it is moved to the middle of b:
    // with b from 0 to 40, a band from 20 to 40 shifts by -10 to 10 to 30.
    const std::int32_t shift = (b.y0 + b.y1) / 2 - (text.y0 + text.y1) / 2;
    text.y0 += shift;
    text.y1 += shift;
    secondText_.rect = text;
}

bool ManeuverGauge::roundedDistance(std::uint32_t a, std::uint32_t m, std::int32_t& metres) {
    metres = 0;
    // Measures fall along the route, so a position below the item's has passed it; subtracting
    // then would wrap the unsigned value.
    if (a < m) return false;
    const float d = static_cast<float>(a - m);
    // Rounds to the nearest 20: 133 gives 6.65 + 0.5, so 7 and 140 metres. Anything under 10
    // becomes 0 and is reported as no distance.
    const std::int32_t n = static_cast<std::int32_t>(d * 0.05f + 0.5f);
    metres = 20 * n;
    return metres > 0;
}

ImageSpec ManeuverGauge::pictureOf(const app::RouteItem& item, std::int32_t limit) {
    ImageSpec picture;
    if (item.hasManeuver) {
        const app::RouteManeuver& maneuver = item.maneuver;
        if (maneuver.kind == app::RouteManeuver::kNamedPicture) {
            ui::SkinStyles::boxSpec(maneuver.text, picture, limit);
        } else if (maneuver.picture == -1) {
            // The low nine bits hold the angle shifted up by 180, so a stored 270 means 90.
            const std::int32_t angle = static_cast<std::int32_t>(maneuver.junctionAngle & 0x1FF) - 180;
            picture =
                ImageSpec::guidancePicture(graphics::Point{limit, limit}, angle, maneuver.kind, maneuver.side,
                                           0, kArrowRoad, kArrowOutline, kArrowRoute, kArrowFourth);
        } else {
            ui::SkinStyles::boxSpecForColor(maneuver.picture, picture, limit);
        }
        return picture;
    }
    if (item.isRoutePoint()) return item.viaPoint ? img::kReCheckpointVgpb : img::kReFinishVgpb;
    return picture;
}

// Returns how many items were found, 0 to 2. An argument beyond that count is left untouched, so
// callers must check the count before they read it.
std::int32_t ManeuverGauge::findItems(app::RouteItem& first, app::RouteItem& second) const {
    app::RouteManagerSeam* route = routeManager();
    std::unique_ptr<app::RouteItemIterator> items = route != nullptr ? route->getRouteIterator2(0) : nullptr;
    if (!items || !skipToShown(*items)) return 0;
    first = items->current();
    items->advance();
    if (!skipToShown(*items)) return 1;
    second = items->current();
    return 2;
}

const ManeuverGauge::DistanceCache& ManeuverGauge::distance(bool second) {
    DistanceCache& cache = second ? secondDistance_ : firstDistance_;
    if (cache.computed != 0) return cache;
    cache = DistanceCache();
    // Set before the lookups, so a failed one is remembered as nothing to show and isn't repeated
    // on each call.
    cache.computed = 1;
    app::RouteManagerSeam* route = routeManager();
    std::unique_ptr<app::RouteItemIterator> items = route != nullptr ? route->getRouteIterator2(0) : nullptr;
    if (!items || !skipToShown(*items)) return cache;
    std::uint32_t a = route->positionMeasure();
    // The second distance runs from the first item, not from the vehicle. With the position at
    // 5000 and the items at 4600 and 4480, the first shows 400 and the second 120.
    if (second) {
        a = items->current().measure;
        items->advance();
        if (!skipToShown(*items)) return cache;
    }
    std::int32_t metres = 0;
    if (!roundedDistance(a, items->current().measure, metres)) return cache;
    os::Units::distanceParts(cache.value, cache.unit, static_cast<float>(metres),
                             os::SettingsUnitPreferences());
    cache.shown = 1;
    return cache;
}

bool ManeuverGauge::changed() {
    if (form_ != lastForm_ || ImageSpec::differs(currentImage(), drawnFrame_)) return true;
    app::RouteManagerSeam* route = routeManager();
    const bool active = route != nullptr && route->hasRoute();
    if (active != (routeActive_ != 0)) return true;
    // No route now and none at the last paint: the remaining fields have nothing to be compared
    // with.
    if (!active) return false;
    app::RouteItem first;
    app::RouteItem second;
    const std::int32_t found = findItems(first, second);
    if ((found >= 1) != (hasFirst_ != 0)) return true;
    if (form_ == kExtended) {
        // The pictures stay as worked out until the next invalidation.
        computePictures();
        if ((found >= 2) != (hasSecondItem_ != 0)) return true;
        if (ImageSpec::differs(firstPicture_, shownFirst_) ||
            ImageSpec::differs(secondPicture_, drawnSecond_))
            return true;
    } else {
        const ImageSpec picture = found >= 1 ? pictureOf(first, firstPictureLimit_) : ImageSpec();
        if (ImageSpec::differs(picture, shownFirst_)) return true;
    }
    const DistanceCache& near = distance(false);
    // A distance that isn't shown counts as empty text, just as drawDistance() records it.
    if (!(near.shown != 0 ? near.value : os::String()).equals(firstText_.value)) return true;
    if (!(near.shown != 0 ? near.unit : os::String()).equals(firstText_.unit)) return true;
    // paint() leaves the second text blank when there is no second picture. Without this test a
    // distance worked out for such an item would differ from the blank on every call and the gauge
    // would never settle.
    if (form_ == kExtended && secondPicture_.kind != 0) {
        const DistanceCache& far = distance(true);
        if (!(far.shown != 0 ? far.value : os::String()).equals(secondText_.value)) return true;
        if (!(far.shown != 0 ? far.unit : os::String()).equals(secondText_.unit)) return true;
    }
    return false;
}

void ManeuverGauge::drawPicture(graphics::Canvas& canvas, const ImageSpec& picture, const ui::Rect& area,
                                bool fitted) {
    if (picture.kind == 0 || area.isEmpty()) return;
    ui::Size size = gaugeImageSize(picture);
    const std::int32_t limit = fitted ? secondPictureLimit_ : firstPictureLimit_;
    if (size.width <= 0 || size.height <= 0) size = ui::Size{limit, limit};
    if (fitted) {
        // Shrunk into the area in proportion, never enlarged.
        if (size.width > area.width()) {
            size.height = size.height * area.width() / size.width;
            size.width = area.width();
        }
        // Works on the size already cut to the width. A 120 by 160 picture in a 60 by 60 area
        // first becomes 60 by 80, then 45 by 60.
        if (size.height > area.height() && size.height > 0) {
            size.width = size.width * area.height() / size.height;
            size.height = area.height();
        }
    }
    const std::int32_t left = (area.x0 + area.x1 - size.width) / 2;
    const std::int32_t top = (area.y0 + area.y1 - size.height) / 2;
    drawGaugePicture(canvas, picture, ui::Rect(left, top, left + size.width, top + size.height));
}

void ManeuverGauge::drawDistance(graphics::Canvas& canvas, const DistanceCache& cache, DrawnText& text,
                                 std::int32_t valueFont, std::int32_t unitFont) {
    // Recorded before the early return, so changed() sees the present text even when nothing can
    // be drawn.
    text.value = cache.shown != 0 ? cache.value : os::String();
    text.unit = cache.shown != 0 ? cache.unit : os::String();
    if (text.value.length() == 0 || text.rect.isEmpty()) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const graphics::Color colour = skin ? skin->colour(kTextColour) : 0xFFFFFFFFu;
    drawValueUnit(canvas, text.rect, text.value, text.unit, valueFont, unitFont, colour, 0, 0, 1, false);
}

void ManeuverGauge::computePictures() {
    if (picturesComputed_ != 0) return;
    app::RouteItem first;
    app::RouteItem second;
    const std::int32_t found = findItems(first, second);
    // Each picture is built for its own limit, which is why the two are cached apart.
    firstPicture_ = found >= 1 ? pictureOf(first, firstPictureLimit_) : ImageSpec();
    secondPicture_ = found >= 2 ? pictureOf(second, secondPictureLimit_) : ImageSpec();
    picturesComputed_ = 1;
}

void ManeuverGauge::paint(graphics::Canvas& canvas) {
    // Bounds may have changed since the last layout, so the areas are worked out again before
    // anything is drawn.
    relayout();
    drawnFrame_ = currentImage();
    drawnImage_ = drawnFrame_;
    lastForm_ = form_;
    drawGaugeBox(canvas, bounds(), drawnFrame_);
    app::RouteManagerSeam* route = routeManager();
    routeActive_ = route != nullptr && route->hasRoute() ? 1 : 0;
    if (routeActive_ == 0) {
        shownFirst_ = ImageSpec();
        drawnSecond_ = ImageSpec();
        firstText_.value = os::String();
        secondText_.value = os::String();
        hasFirst_ = 0;
        return;
    }
    app::RouteItem first;
    app::RouteItem second;
    if (form_ == kCompact) {
        // The compact form builds its picture on every paint and leaves the picture cache alone,
        // as changed() does for this form.
        hasFirst_ = findItems(first, second) >= 1 ? 1 : 0;
        shownFirst_ = hasFirst_ != 0 ? pictureOf(first, firstPictureLimit_) : ImageSpec();
        drawPicture(canvas, shownFirst_, pictureArea_, false);
        drawDistance(canvas, distance(false), firstText_, valueFont_, unitFont_);
        drawnSecond_ = ImageSpec();
        secondText_.value = os::String();
        secondText_.unit = os::String();
        return;
    }
    const std::int32_t found = findItems(first, second);
    hasFirst_ = found >= 1 ? 1 : 0;
    hasSecondItem_ = found >= 2 ? 1 : 0;
    computePictures();
    shownFirst_ = firstPicture_;
    drawPicture(canvas, firstPicture_, pictureArea_, false);
    drawDistance(canvas, distance(false), firstText_, valueFont_, unitFont_);
    drawnSecond_ = secondPicture_;
    // Blanked before the return below, so that no text from an earlier second maneuver stays on
    // record.
    secondText_.value = os::String();
    secondText_.unit = os::String();
    if (secondPicture_.kind == 0) return;
    drawPicture(canvas, secondPicture_, secondPictureArea_, true);
    drawDistance(canvas, distance(true), secondText_, nextValueFont_, nextUnitFont_);
}

}  // namespace screens
