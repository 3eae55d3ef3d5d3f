/*
 * Turns the active route, the last GPS fix and the battery reading into the texts and symbols of
 * six gauges. Fields fed by onFix store the values with a flag telling whether they may be shown,
 * and valueText formats them, leaving both strings empty when there is nothing to show. The route
 * and battery fields also draw: draw passes the skin's texts to drawWith, which gives the text the
 * left of the cell and puts a symbol at the right. Route data is not stored but asked from the
 * route manager on each call. addNavigationFields registers the factories.
 */
#include "screens/gauges/NavigationFields.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/pictures/GaugeIcons.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"

namespace screens {

namespace {

// Bits of a route item's flag word beside the route point bit.
constexpr std::uint32_t kRoundaboutBit = 0x100000;
// The route state in which guidance follows the route on the roads.
constexpr std::int32_t kFollowingState = 1;
// Arrow colours: the turn arrow's own, and the dimmed ones of a route that
// is not being followed or a direction without a heading.
constexpr std::int32_t kArrowStyle = 0;
constexpr std::int32_t kDimmedArrowStyle = 2;
// The roundabout's island takes the skin's background colour.
constexpr std::int32_t kIslandColour = 0;
// A heading below this speed is the receiver's noise.
constexpr float kHeadingSpeedKmh = 2.0f;
constexpr double kDegreesPerRadian = 57.29577791868204;

// Called first by each valueText here, so that an early return leaves both strings empty instead
// of holding what the caller passed in.
void clearNavigationTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

// A source that is set decides alone: if it returns null, the application is not asked as well.
// Callers have to handle null, which also results while no application exists.
app::RouteManagerSeam* routeManagerOf(const RouteManagerSource& routes) {
    if (routes) return routes();
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

// The symbol's square at the cell's right: as high as the cell with the
// extra inset above it.
graphics::Rect symbolSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::int32_t extra) {
    // For a cell at (10, 20) of 120 x 40 with an extra of 4 this gives (86, 16) to (130, 60), a
    // square of 44. The text must therefore end at width - height - extra, here 76, which is the
    // width the callers pass to drawValue.
    return graphics::Rect(x + width - height - extra, y - extra, x + width, y + height);
}

void drawRoutePointFlag(graphics::Canvas& canvas, const graphics::Rect& square, bool viaPoint) {
    const graphics::ImageSpec& image = viaPoint ? graphics::img::kRpYellow : graphics::img::kRpRed;
    const ui::Size size = gaugeImageSize(image);
    // Centred by halving the space left over in whole pixels: a 10 x 12 image in the square (86,
    // 16) to (130, 60) starts at (103, 32). An image larger than the square would get a negative
    // offset and stick out on both sides.
    const graphics::Point at{square.x0 + (square.x1 - square.x0 - size.width) / 2,
                             square.y0 + (square.y1 - square.y0 - size.height) / 2};
    drawGaugeImage(canvas, image, at);
}

}  // namespace

// --- ManeuverField ---------------------------------------------------------------------------

ManeuverField::ManeuverField(RouteManagerSource routes) : routes_(std::move(routes)) {}

void ManeuverField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearNavigationTexts(value, unit);
    app::RouteManagerSeam* route = routeManagerOf(routes_);
    // Without a route, or with no item ahead, the texts stay empty.
    if (route == nullptr || !route->hasRoute()) return;
    const std::unique_ptr<app::RouteItemIterator> items = route->getRouteIterator2(0);
    if (!items || !items->isValid()) return;
    // Items are measured to the end of the route, as the position is.
    const std::uint32_t position = route->positionMeasure();
    const std::uint32_t measure = items->current().measure;
    // Measures shrink towards the end of the route, so an item ahead has the smaller one: position
    // 5000 and item 4700 give 300 m. The comparison keeps the unsigned subtraction from wrapping
    // when the item is already behind; that shows as 0.
    const std::uint32_t metres = position >= measure ? position - measure : 0u;
    os::Units::distanceParts(value, unit, static_cast<float>(metres), units);
}

void ManeuverField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                         std::int32_t extraSize) {
    drawWith(GaugeText::skin(), canvas, mode, x, y, width, height, units, extraSize);
}

// Nothing is drawn, not even text, unless the route has an item ahead. After that the distance is
// drawn in any case, and the symbol depends on the kind of item.
void ManeuverField::drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height,
                             const os::UnitPreferences& units, std::int32_t extraSize) {
    app::RouteManagerSeam* route = routeManagerOf(routes_);
    if (route == nullptr || !route->hasRoute()) return;
    const std::unique_ptr<app::RouteItemIterator> items = route->getRouteIterator2(0);
    if (!items || !items->isValid()) return;
    const app::RouteItem item = items->current();
    drawValue(text, canvas, mode, x, y, width - height - extraSize, height, units);

    const graphics::Rect square = symbolSquare(x, y, width, height, extraSize);
    // The route point is tested before the maneuver, so an item that is both shows the flag.
    if (item.isRoutePoint()) {
        drawRoutePointFlag(canvas, square, item.viaPoint);
        return;
    }
    if (!item.hasManeuver) return;
    // The angle sits in nine bits from bit 11 up, stored with 180 added so that left turns fit:
    // 135 means -45 degrees, 270 means 90. The cast to a signed type comes before the subtraction,
    // since an unsigned 135 - 180 would wrap to a huge number.
    const float angle = static_cast<float>(static_cast<std::int32_t>((item.flags >> 11) & 0x1FF) - 180);
    const std::int32_t state = route->getState();
    const std::int32_t style = state == kFollowingState ? kArrowStyle : kDimmedArrowStyle;
    if ((item.flags & kRoundaboutBit) != 0) {
        // The reference is held while the colour is read. Without a skin the island falls back to
        // the white of the battery body.
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        const graphics::Color island = skin ? skin->colour(kIslandColour) : BatteryField::kBodyFill;
        graphics::ArrowIcon::drawManeuverIcon(canvas, square, angle, 7, style, island);
    } else if (state != 0) {
        // In state 0 a plain turn gets no arrow and only its distance shows, whereas a roundabout
        // above is still drawn, dimmed.
        graphics::ArrowIcon::drawTurnIcon(canvas, square, angle, style);
    }
}

// --- PointerField ----------------------------------------------------------------------------

PointerField::PointerField(RouteManagerSource routes) : routes_(std::move(routes)) {}

app::RouteManagerSeam* PointerField::routeManager() const { return routeManagerOf(routes_); }

// Position and heading are judged separately. Losing the position hides the distance and dims the
// arrow, but the last coordinates and the last usable heading remain stored, so a stop does not
// swing the arrow.
void PointerField::onFix(const app::GpsFix& fix) {
    positionKnown_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    // The heading counts only together with a speed above the threshold: at exactly 2.0 km/h it is
    // ignored, at 2.1 km/h it is taken.
    const bool headingUsable =
        fix.has(app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED) && fix.speed > kHeadingSpeedKmh;
    headingKnown_ = positionKnown_ && headingUsable;
    if (positionKnown_) {
        longitude_ = fix.longitude;
        latitude_ = fix.latitude;
    }
    if (headingUsable) heading_ = fix.heading;
}

void PointerField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearNavigationTexts(value, unit);
    if (!positionKnown_) return;
    app::RouteManagerSeam* route = routeManager();
    app::RoutePointRecord target;
    // The distance is taken to route point 0, asked directly, while the arrow's bearing comes from
    // the point iterator. A change to how the target is chosen has to cover both.
    if (route == nullptr || !route->getRoutePoint(0, target)) return;
    const float longitude = static_cast<float>(os::geo::unitsToDegrees(target.x));
    const float latitude = static_cast<float>(os::geo::unitsToDegrees(target.y));
    os::Units::distanceParts(value, unit,
                             os::geo::ellipsoidDistance(longitude_, latitude_, longitude, latitude), units);
}

float PointerField::relativeBearing() const {
    app::RouteManagerSeam* route = routeManager();
    if (route == nullptr) return 0;
    const std::unique_ptr<app::RouteIterator> points = route->getRouteIterator3(0);
    if (!points || !points->isValid()) return 0;
    const os::Point from{os::geo::degreesToUnits(longitude_), os::geo::degreesToUnits(latitude_)};
    const os::Point to{points->current().x, points->current().y};
    // The target's compass bearing less the heading, folded by one turn at most. A target due east
    // (90) with heading 460 gives -370 and folds to -10, while heading 350 gives -260 and stays,
    // which points the same way as 100.
    float bearing = os::geo::bearing(from, to) - heading_;
    if (bearing < -360.0f)
        bearing += 360.0f;
    else if (bearing >= 360.0f)
        bearing -= 360.0f;
    return bearing;
}

void PointerField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                        std::int32_t extraSize) {
    drawWith(GaugeText::skin(), canvas, mode, x, y, width, height, units, extraSize);
}

// Needs only a route. With no target or no position the text has no distance, yet the arrow is
// still drawn, dimmed.
void PointerField::drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height,
                            const os::UnitPreferences& units, std::int32_t extraSize) {
    app::RouteManagerSeam* route = routeManager();
    if (route == nullptr || !route->hasRoute()) return;
    drawValue(text, canvas, mode, x, y, width - height - extraSize, height, units);
    const std::unique_ptr<app::RouteIterator> points = route->getRouteIterator3(0);
    // headingKnown_ already implies a known position, so the full colour means that position,
    // heading and target are all there. Otherwise the arrow keeps its last direction or, without a
    // target, points at 0.
    const bool towardsTarget = headingKnown_ && points && points->isValid();
    graphics::ArrowIcon::drawDirection(canvas, symbolSquare(x, y, width, height, extraSize),
                                       relativeBearing(), towardsTarget ? kArrowStyle : kDimmedArrowStyle);
}

// --- MagneticVariationField ------------------------------------------------------------------

void MagneticVariationField::onFix(const app::GpsFix& fix) {
    // The old variation may stay in its field when the bit is missing, because valueText looks at
    // valid_ first.
    valid_ = (fix.flags & app::GpsFix::FIX_MAGNETIC_VARIATION) != 0;
    if (valid_) variation_ = fix.magneticVariation;
}

void MagneticVariationField::valueText(os::String& value, os::String& unit,
                                       const os::UnitPreferences& /*units*/) {
    clearNavigationTexts(value, unit);
    if (valid_) value = os::String::format(u"%.1f\u00B0", static_cast<double>(variation_));
}

// --- GlideRatioField -------------------------------------------------------------------------

void GlideRatioField::onFix(const app::GpsFix& fix) {
    // One of the two bits is enough. Both numbers are copied as the fix holds them, so the one
    // without its bit enters the result too.
    valid_ = (fix.flags & (app::GpsFix::FIX_SPEED | app::GpsFix::FIX_VERTICAL_SPEED)) != 0;
    speed_ = fix.speed;
    verticalSpeed_ = fix.verticalSpeed;
}

void GlideRatioField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearNavigationTexts(value, unit);
    if (!valid_) return;
    // True for descending as well as climbing: it means that there is vertical movement. The
    // comparison is strict, so exactly 0.01 m/s counts as level.
    const bool climbing = std::fabs(verticalSpeed_) > 0.01f;
    if (climbAngle_) {
        // Standing still has no angle. Level movement above 0.01 km/h passes and gives 0.0
        // degrees, and vertical movement passes even at speed 0, where atan2 yields 90 or -90
        // without a division.
        if (!climbing && !(speed_ > 0.01f)) return;
        // Metres per second become km/h, so that both sides of the angle have one unit: -1 m/s at
        // 36 km/h is atan2(-3.6, 36), about -5.7 degrees.
        const float verticalKmh = verticalSpeed_ * 3.6f;
        const double angle =
            std::atan2(static_cast<double>(verticalKmh), static_cast<double>(speed_)) * kDegreesPerRadian;
        value = os::String::format(u"%.1f\u00B0", angle);
        return;
    }
    // Level flight would divide by a value at or near zero, so it has no ratio.
    if (!climbing) return;
    // The minus sign makes a descent positive: 36 km/h at -1 m/s gives 10.0:1, and climbing at 2
    // m/s gives -5.0:1.
    const double ratio = -static_cast<double>(speed_) / (static_cast<double>(verticalSpeed_) * 3.6);
    value = os::String::format(u"%.1f:1", ratio);
}

// --- BatteryField ----------------------------------------------------------------------------

BatteryReading batteryReadingOf(const app::BatteryMonitor& monitor) {
    // The monitor is read when the returned function is called, not here, so a field created once
    // follows later polls.
    return [&monitor] {
        BatteryStatus status;
        status.charging = monitor.onExternalPower();
        status.percent = monitor.level() >= 0 ? monitor.level() : BatteryStatus::kNoCharge;
        return status;
    };
}

BatteryStatus BatteryField::status() const {
    BatteryStatus status = battery_ ? battery_() : BatteryStatus();
    // A reading below zero carries no figure either.
    if (status.percent < 0) status.percent = BatteryStatus::kNoCharge;
    return status;
}

void BatteryField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearNavigationTexts(value, unit);
    const BatteryStatus battery = status();
    if (battery.charging) {
        value = os::tr(u"Charging");
    } else if (battery.percent <= 100) {
        value = os::String::format(u"%d", battery.percent);
        unit = os::String(u"%");
    }
}

void BatteryField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                        std::int32_t extraSize) {
    drawWith(GaugeText::skin(), canvas, mode, x, y, width, height, units, extraSize);
}

void BatteryField::drawWith(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height,
                            const os::UnitPreferences& units, std::int32_t extraSize) {
    const BatteryStatus battery = status();
    // Charging takes precedence over any percentage, and the text gets the whole cell.
    if (battery.charging) {
        drawValue(text, canvas, mode, x, y, width, height, units);
        return;
    }
    const bool small = mode == kSmallMode;
    const std::int32_t s = text.pixelUnit();
    const std::int32_t bodyWidth = s * (small ? 13 : 18);
    const bool known = battery.percent <= 100;
    // The body reaches extraSize above the cell, as the route symbols do, and ends at the cell's
    // right and bottom edges.
    const graphics::Rect body(x + width - bodyWidth, y - extraSize, x + width, y + height);
    canvas.fillRectBordered(body, known ? kBodyFill : kNoChargeFill, kFrame);

    // The terminal on top, in the colour and width the skin outlines its
    // needles with.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const graphics::Color capColour = skin ? skin->colourSetLead(0) : kFrame;
    const std::int32_t capWidth = skin ? skin->needleParameter() : 1;
    const std::int32_t margin = s * (small ? 3 : 4);
    const std::int32_t capY = body.y0 - s;
    canvas.drawLine(body.x0 + margin, capY, body.x1 - margin, capY, capColour, capWidth);

    if (known) {
        // The bar has a margin of two units on each side, and its top moves down by the empty
        // share of the room between. With s = 2 and a body from 17 to 60, the room is 35: at 50 %
        // the top is 17 + 4 + 17 = 38, and at 0 % it meets the bottom at 56.
        const double empty = 1.0 - battery.percent * 0.01;
        const std::int32_t barTop =
            body.y0 + 2 * s + static_cast<std::int32_t>((body.y1 - 4 * s - body.y0) * empty);
        canvas.fillRectBordered(graphics::Rect(body.x0 + 2 * s, barTop, body.x1 - 2 * s, body.y1 - 2 * s),
                                kLevel, kLevel);
    }
    // The text gets what the body leaves, so its width changes with the mode and not with the
    // cell's height.
    drawValue(text, canvas, mode, x, y, width - bodyWidth, height, units);
}

// --- Registration ----------------------------------------------------------------------------

void addNavigationFields(GaugeFactories& factories, BatteryReading battery, RouteManagerSource routes) {
    // The factories hold copies of the source and pass a copy to each field, so the arguments need
    // not outlive this call. Whatever a source refers to must live as long as the fields.
    factories.add(u"maneuver", u"Next Turn",
                  u"Next maneuver on the active route (if any) and the remaining distance.",
                  [routes] { return std::make_unique<ManeuverField>(routes); });
    factories.add(u"pointer", u"Pointer", u"Indicates the direction and distance to next waypoint.",
                  [routes] { return std::make_unique<PointerField>(routes); });
    factories.add(u"magvar", u"Magnetic Variation",
                  u"Magnetic variation is the difference between true and magnetic north. The data is "
                  u"available only for NMEA-0183.",
                  [] { return std::make_unique<MagneticVariationField>(); });
    factories.add(u"glideratio", u"Glide Ratio",
                  u"The ratio of horizontal distance travelled to vertical distance travelled. The data is "
                  u"available only for Garmin and SiRF protocols.",
                  [] { return std::make_unique<GlideRatioField>(); });
    // The same class as the glide ratio; the true argument selects the angle.
    factories.add(u"incline", u"Climb angle",
                  u"Vertical inclination of the trajectory. The data is available only for Garmin and SiRF "
                  u"protocols.",
                  [] { return std::make_unique<GlideRatioField>(true); });
    factories.add(u"power", u"Battery",
                  u"Percentage of full battery charge remaining (this value is provided by the operating "
                  u"system).",
                  [battery] { return std::make_unique<BatteryField>(battery); });
}

}  // namespace screens
