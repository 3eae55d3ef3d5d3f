/*
 * Draws the state of the active route as a title over one of two pages, a progress bar with gauges
 * and a stop button, or a create button. The panel reads everything through its ActiveRoute; fixes
 * and route events end in update(), which picks page and title and then calls layout(). The bar
 * works in two stages: refreshViaMarks() and rebuildSegments() store marks and traffic runs as
 * route distances, and paint() turns them into pixels with the current remaining distance. The
 * coloured line therefore follows the vehicle without a rebuild on each fix. Route changes,
 * traffic updates and a new width do need a rebuild.
 */
#include "screens/mapscreen/route/RouteStatusPanel.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/route/JamSource.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/draw/SkinStores.h"
#include "render/view/MapViewport.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Shared by every bar and not owned: whoever installs an object must keep it alive while it is
// installed. Null selects the skin's own styles.
RouteProgressBar::Styles* gInstalledStyles = nullptr;

// The skin's route styles as the bar draws them.  The skin carries no
// transition styles or route background of its own: a joint is split
// between its two styles' colours, and the background is the route line's
// outline colour.
class SkinBarStyles final : public RouteProgressBar::Styles {
public:
    bool hasStyle(std::int16_t type) const override { return band(type) != nullptr; }
    // Kept at 1 or more because it is a factor of the traffic resolution in rebuildSegments(),
    // which a zero would reduce to nothing. Without a skin it is 1 too.
    std::int32_t scaleByte() const override {
        os::RefPtr<render::Skin> skin = render::SkinHolder::heldSkin();
        return skin ? std::max<std::int32_t>(1, skin->logPixel()) : 1;
    }
    void drawPiece(graphics::Canvas& canvas, const RouteProgressBar::Piece& piece, const ui::Rect& rect,
                   std::int32_t border, bool first, bool last) override {
        // Both halves are drawn without end edges, so the two colours meet with no outline between
        // them. For a joint from x 190 to 196 the colour changes at 193.
        if (piece.joint) {
            const std::int32_t middle = rect.x0 + (rect.x1 - rect.x0) / 2;
            fillStyle(canvas, piece.style, ui::Rect(rect.x0, rect.y0, middle, rect.y1), border, false, false);
            fillStyle(canvas, piece.nextStyle, ui::Rect(middle, rect.y0, rect.x1, rect.y1), border, false,
                      false);
            return;
        }
        fillStyle(canvas, piece.style, rect, border, first, last);
    }

private:
    // Null without a skin or without the style. hasStyle() then reports false, which sends
    // rebuildSegments() to its fallback numbers, and fillStyle() draws nothing.
    static const render::LineStyleBand* band(std::int16_t type) {
        os::RefPtr<render::Skin> skin = render::SkinHolder::heldSkin();
        if (!skin) return nullptr;
        return skin->objectStyle(render::MapViewport::main(), static_cast<std::uint32_t>(type), 0);
    }
    // A style without a pen is one flat fill. Otherwise the whole rectangle takes the outline
    // colour and the pen colour goes over it, inset by the border: 8 pixels high with a border of
    // 2 leaves a 4 pixel core. Left and right are inset only at the ends of the line, so
    // neighbouring pieces join without a gap.
    static void fillStyle(graphics::Canvas& canvas, std::int16_t type, const ui::Rect& rect,
                          std::int32_t border, bool first, bool last) {
        const render::LineStyleBand* style = band(type);
        // layPieces() can yield an empty piece, when a run is exactly as long as the joint before
        // it.
        if (style == nullptr || rect.isEmpty()) return;
        if (style->pen1.width == 0) {
            canvas.fillRect(rect, style->color0 != 0 ? style->color0 : style->pen1.color);
            return;
        }
        ui::Rect inner = rect;
        if (border > 0) {
            // A colour of 0 counts as not set, here and in the flat fill above; the outline then
            // becomes opaque black.
            canvas.fillRect(rect, style->pen2.color != 0 ? style->pen2.color : 0xFF000000u);
            inner.y0 += border;
            inner.y1 -= border;
            if (first) inner.x0 += border;
            if (last) inner.x1 -= border;
        }
        if (!inner.isEmpty()) canvas.fillRect(inner, style->pen1.color);
    }
};

// The object has no fields and looks the skin up on each call, so one instance serves all bars and
// follows a change of skin.
SkinBarStyles& skinBarStyles() {
    static SkinBarStyles styles;
    return styles;
}

}  // namespace

// --- Gauges --------------------------------------------------------------------------------

os::String gaugeCaption(const os::String& key) {
    const GaugeKind* kind = GaugeRegistry::findInstalled(key);
    return kind != nullptr ? kind->shownCaption() : os::String();
}

// Both texts are cleared first, so a missing field or one without a source leaves them empty
// instead of holding the caller's earlier values.
void gaugeValueAndUnit(const os::String& key, os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
    GaugeKind* kind = GaugeRegistry::findInstalled(key);
    if (kind != nullptr && kind->source() != nullptr)
        kind->source()->valueText(value, unit, os::ApplicationSeam::units());
}

FieldGauge::FieldGauge(ui::Widget* parent, const graphics::ImageSpec& frame, const char16_t* key)
    : GaugeButton(parent, frame, frame, kValueFont, kUnitFont, kTitleFont), key_(key) {}

// The key is looked up again on each call, so the gauge keeps no pointer into the registry and
// shows whatever field is installed at that moment.
os::String FieldGauge::titleText() const { return gaugeCaption(key_); }

void FieldGauge::valueTexts(os::String& value, os::String& unit) const {
    gaugeValueAndUnit(key_, value, unit);
}

// --- Progress bar --------------------------------------------------------------------------

RouteProgressBar::RouteProgressBar(ui::Widget* parent, ActiveRoute& route, bool compact)
    : ui::Widget(parent, 0), route_(route), compact_(compact) {
    height_ = barHeight();
}

RouteProgressBar::~RouteProgressBar() = default;

// Only the pointer changes. Segments already built keep the style numbers chosen with the former
// styles until the bar's next rebuildSegments().
void RouteProgressBar::installStyles(Styles* styles) { gInstalledStyles = styles; }

RouteProgressBar::Styles& RouteProgressBar::styles() const {
    return gInstalledStyles != nullptr ? *gInstalledStyles : skinBarStyles();
}

// Depends on the finish picture alone, not on the bar's size, so the panel's layout() can ask for
// it before the bar has one. A finish picture 20 high gives 20 when compact, else 30.
std::int32_t RouteProgressBar::barHeight() const {
    const std::int32_t finish = gaugeImageSize(img::kMbRouteEnd).height;
    return compact_ ? finish : os::floatToInt(static_cast<float>(finish) * 1.5f);
}

// The width decides how finely traffic is sampled, so a new width rebuilds the segments; the
// height has no part in them. Via marks are fractions of the route and stay valid at any size.
void RouteProgressBar::setSize(const ui::Size& size) {
    const std::int32_t oldWidth = width_;
    width_ = size.width;
    height_ = (layoutFlags_ & kFillHeight) != 0 ? size.height : barHeight();
    markDirty();
    if (width_ != oldWidth) rebuildSegments();
}

// Stores each via point's distance as a share of the route length: 20000 of 80000 gives 10000 *
// 20000 / 80000 = 2500. Without a route or a length the list stays empty. It does not mark the bar
// dirty; callers follow it with something that does.
void RouteProgressBar::refreshViaMarks() {
    os::MutexLock hold(lock_);
    viaMarks_.resize(0);
    const std::uint32_t length = route_.routeLength();
    guidance::CompositeRoute* route = route_.route();
    if (length == 0 || route == nullptr) return;
    for (const guidance::PlanRoutePoint& point : route->plan()) {
        // The plan is read up to the first point with no distance left, so a point at the finish
        // gets no mark under the finish picture.
        if (point.distance <= 0) break;
        // Widened to 64 bits because the product passes 32 bits once the distance exceeds about
        // 429,000.
        const std::uint64_t mark =
            static_cast<std::uint64_t>(kWholeRoute) * static_cast<std::uint32_t>(point.distance);
        if (!viaMarks_.pushBack(static_cast<std::int32_t>(mark / length))) break;
    }
}

// Fills segments_ with traffic runs of the route's legs, in travel order, or with one plain
// segment for the whole route. Must be called without lock_ held by the caller, as setSize() and
// the panel do, since it takes the lock itself.
void RouteProgressBar::rebuildSegments() {
    os::MutexLock hold(lock_);
    const std::uint32_t length = route_.routeLength();
    const std::uint32_t remaining = route_.remainingDistance();
    // The smaller of the two is subtracted because the values are unsigned: a remaining distance
    // above the length would wrap to a huge offset instead of giving 0.
    passedOffset_ = length - std::min(length, remaining);
    segments_.resize(0);
    Styles& skin = styles();
    if (width_ > 0) {
        const std::int32_t vehicle = settings::Settings::instance().RoutingVehicle.get();
        // Vehicle settings 0 and 1 get no traffic source, so their bar falls through to the plain
        // segment below.
        app::JamSource* jams = vehicle != 0 && vehicle != 1 ? route_.trafficSource() : nullptr;
        guidance::CompositeRoute* route = route_.route();
        if (jams != nullptr && route != nullptr) {
            // At least 1, since it divides the resolution below. With 10000 remaining, a scale of
            // 2 and 200 usable pixels, the resolution is 10000 * 8 * 2 / 200 = 800.
            const std::int32_t usable = std::max(1, width_ - gaugeImageSize(img::kMbRouteEnd).width);
            // The length of route that 8 scale units of the bar stand for.
            const std::int64_t resolution = std::int64_t{remaining} * 8 * skin.scaleByte() / usable;
            os::Vector<guidance::JamRun> runs;
            for (const std::unique_ptr<guidance::Route>& leg : route->legs()) {
                runs.resize(0);
                leg->jamRuns(static_cast<std::int32_t>(std::min<std::int64_t>(resolution, 0x7FFFFFFF)), runs,
                             jams);
                for (const guidance::JamRun& run : runs) {
                    // A status outside the known range is treated as no information, so it can
                    // never be added to a base style and pick an unrelated one.
                    const bool none = run.status == guidance::JamRun::kNoJamInformation || run.status < 0 ||
                                      run.status > guidance::JamRun::kNoJamInformation;
                    std::int16_t style =
                        none ? kNoTrafficStyle : static_cast<std::int16_t>(kTrafficStyle + run.status);
                    // The fallback keeps the same level: level 2 is style 327, or 280 when the
                    // skin lacks 327.
                    if (!skin.hasStyle(style))
                        style = none ? kFallbackNoTrafficStyle
                                     : static_cast<std::int16_t>(kFallbackTrafficStyle + run.status);
                    segments_.pushBack(Segment{style, run.length});
                }
            }
        }
    }
    // Reached without width, traffic source, route or runs. The segment spans the full length, so
    // layPieces() starts it at distance 0 and cuts off the driven part.
    if (segments_.size() == 0)
        segments_.pushBack(
            Segment{skin.hasStyle(kNoTrafficStyle) ? kNoTrafficStyle : kFallbackNoTrafficStyle, length});
    markDirty();
}

// Scales the travelled share to the room left for the arrow's left edge. With length 1000,
// remaining 250, width 220 and an arrow of 20 it is 200 * 750 / 1000 = 150. A remaining distance
// above the length counts as not started and gives 0.
std::int32_t RouteProgressBar::arrowOffset(std::uint32_t routeLength, std::uint32_t remaining,
                                           std::int32_t width, std::int32_t arrowWidth) {
    if (routeLength == 0) return 0;
    const std::uint32_t travelled = routeLength - std::min(routeLength, remaining);
    return static_cast<std::int32_t>(std::int64_t{width - arrowWidth} * travelled / routeLength);
}

// Marks count from the finish, so the offset is taken from the right: for mark 2500, width 220 and
// a finish of 20 it is 200 - 50 = 150. Mark 0 lands on the finish picture, mark 10000 at the left
// edge.
std::int32_t RouteProgressBar::viaOffset(std::int32_t mark, std::int32_t width, std::int32_t finishWidth) {
    const std::int32_t usable = width - finishWidth;
    return usable - static_cast<std::int32_t>(std::int64_t{usable} * mark / kWholeRoute);
}

// Take length 1000, remaining 400, width 220, arrow and finish 20, thickness 8, and runs of 300
// and 100. The line spans 10 to 210, a joint is 6 and the start is 10 + 120 = 130. The first run
// ends at 900, pixel 190, giving 130 to 190; then come a joint from 190 to 196 and the second run
// from 196 to 210.
void RouteProgressBar::layPieces(const os::Vector<Segment>& segments, std::uint32_t routeLength,
                                 std::uint32_t remaining, std::int32_t width, std::int32_t arrowWidth,
                                 std::int32_t finishWidth, std::int32_t thickness, os::Vector<Piece>& out) {
    out.resize(0);
    if (routeLength == 0 || segments.size() == 0) return;
    const std::int32_t lineStart = arrowWidth / 2;
    const std::int32_t usable = width - finishWidth / 2 - arrowWidth / 2;
    const std::int32_t lineEnd = lineStart + usable;
    const std::int32_t joint = thickness * 3 / 4;
    const std::uint64_t travelled = routeLength - std::min(routeLength, remaining);
    // Segments built from the rest of the route start where it starts.
    std::uint64_t total = 0;
    for (const Segment& segment : segments) total += segment.length;
    // Anchors the runs to the finish: 400 of traffic on a route of 1000 starts at 600. This holds
    // as the vehicle moves on, because it does not use the current remaining distance.
    std::uint64_t cumulative = total < routeLength ? routeLength - total : 0;
    const std::int32_t startAt = lineStart + arrowOffset(routeLength, remaining, width, arrowWidth);

    bool havePrevious = false;
    std::int16_t previousStyle = 0;
    std::int32_t previousEnd = startAt;
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        cumulative += segment.length;
        // Runs already behind the vehicle are dropped here, which lets segments built earlier be
        // reused on later paints.
        if (cumulative <= travelled) continue;
        std::int32_t end =
            lineStart +
            static_cast<std::int32_t>(
                static_cast<std::int64_t>(usable) *
                static_cast<std::int64_t>(std::min<std::uint64_t>(cumulative, routeLength)) / routeLength);
        bool last = i + 1 == segments.size();
        // A run ending within one joint of the line's end is stretched to it and closes the line,
        // as no room is left for another joint. With an end of 210 and a joint of 6 this applies
        // from pixel 204. The final run is always stretched, so rounding leaves no gap.
        if (last || end >= lineEnd - joint) {
            end = lineEnd;
            last = true;
        }
        std::int32_t from = startAt;
        if (havePrevious) {
            // Too short to show. previousEnd stays where it was, so the next visible run starts
            // its joint there and takes over these pixels: from 190, a run ending at 193 is passed
            // over when the joint is 6.
            if (end - previousEnd < joint) {
                if (last) out.pushBack(Piece{previousStyle, true, segment.style, previousEnd, lineEnd});
                if (last) break;
                continue;
            }
            out.pushBack(Piece{previousStyle, true, segment.style, previousEnd, previousEnd + joint});
            from = previousEnd + joint;
        }
        out.pushBack(Piece{segment.style, false, 0, from, end});
        previousEnd = end;
        previousStyle = segment.style;
        havePrevious = true;
        if (last) break;
    }
}

// Returns a copy made under the lock, so the caller can walk it while the bar rebuilds its own
// list.
os::Vector<std::int32_t> RouteProgressBar::viaMarks() {
    os::MutexLock hold(lock_);
    os::Vector<std::int32_t> copy;
    for (std::int32_t mark : viaMarks_) copy.pushBack(mark);
    return copy;
}

os::Vector<RouteProgressBar::Segment> RouteProgressBar::segments() {
    os::MutexLock hold(lock_);
    os::Vector<Segment> copy;
    for (const Segment& segment : segments_) copy.pushBack(segment);
    return copy;
}

// The order sets what lies on top: coloured pieces, the grey driven part, via points, finish, and
// the arrow last. Length and remaining distance are read anew, so each paint shows the current
// position.
void RouteProgressBar::paint(graphics::Canvas& canvas) {
    os::MutexLock hold(lock_);
    const std::int32_t w = width_;
    if (w <= 0) return;
    const ui::Size arrow = gaugeImageSize(img::kMbRouteArrow);
    const ui::Size finish = gaugeImageSize(img::kMbRouteEnd);
    const ui::Size via = gaugeImageSize(img::kMbRoutePoint);
    const std::int32_t thickness = std::max(1, gaugeImageSize(img::kMbRouteGrayRoute).height);
    const std::uint32_t length = route_.routeLength();
    const std::uint32_t remaining = route_.remainingDistance();
    const std::int32_t middle = y_ + height_ / 2;
    const std::int32_t top = middle - thickness / 2;
    const std::int32_t passed = arrowOffset(length, remaining, w, arrow.width);

    Styles& skin = styles();
    const std::int32_t scale = skin.scaleByte();
    // Half the scale but never 0, because a border of 0 would make fillStyle() leave out the
    // outline.
    const std::int32_t border = scale >= 2 ? scale / 2 : 1;
    layPieces(segments_, length, remaining, w, arrow.width, finish.width, thickness, pieces_);
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
        const Piece& piece = pieces_[i];
        skin.drawPiece(canvas, piece, ui::Rect(x_ + piece.from, top, x_ + piece.to, top + thickness), border,
                       i == 0, i + 1 == pieces_.size());
    }
    // Ends under the middle of the arrow, the same pixel where layPieces() starts the first piece,
    // so the arrow covers the seam.
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::Frame::drawBox(*cache, canvas, ui::Rect(x_, top, x_ + passed + arrow.width / 2, top + thickness),
                           img::kMbRouteGrayRoute);
    for (const std::int32_t mark : viaMarks_)
        drawGaugeImage(canvas, img::kMbRoutePoint,
                       ui::Point{x_ + viaOffset(mark, w, finish.width), middle - via.height / 2});
    drawGaugeImage(canvas, img::kMbRouteEnd, ui::Point{x_ + w - finish.width, middle - finish.height / 2});
    drawGaugeImage(canvas, img::kMbRouteArrow, ui::Point{x_ + passed, middle - arrow.height / 2});
}

// --- Panel ---------------------------------------------------------------------------------

RouteStatusPanel::RouteStatusPanel(ui::Widget* parent, ActiveRoute& route, Commands* commands)
    : ui::VBox(parent, 0, kFillWidth), route_(route), commands_(commands) {
    header_ = new ui::ImageWidget(this, img::kRouteWidgetHeader, 0, 0);
    titleLabel_ = new ui::TextLabel(header_, os::String(), 0, kFillBoth, kTitleFont, 0, true);
    pages_ = new ui::StackedLayout(this);

    body_ = new ui::ImageWidget(pages_, img::kRouteWidgetBody, 0, 0);
    body_->setFlags(kFillBoth);
    auto* column = new ui::VBox(body_, 0, kFillBoth);
    progress_ = new RouteProgressBar(nullptr, route_, false);
    progress_->setFlags(kFillWidth);
    column->addWidget(progress_, 0);
    auto* row = new ui::HBox(nullptr, 0, kFillWidth);
    column->addWidget(row, 0);
    row->addWidget(new FieldGauge(nullptr, img::kSmTimeLeftGauge, u"ete_final"), 0);
    row->addWidget(new FieldGauge(nullptr, img::kSmDistanceGauge, u"distance_final"), 0);
    row->addWidget(new FieldGauge(nullptr, img::kSmArrivalTimeGauge, u"eta_final"), 0);
    stop_ = new ui::ClickableImage(nullptr, img::kStopButton, &img::kStopButtonP);
    row->addWidget(stop_, 0);
    // The page numbers are written by hand and rely on body_ being created in pages_ before
    // create_. Swapping the two would show the wrong page.
    routePage_ = 0;

    create_ =
        new ui::OverlayButton(pages_, os::tr(u"Create route"), img::kRouteWidgetEmptyBody,
                              &img::kRouteWidgetEmptyBodyP, img::kSmCreateRoute, &img::kSmCreateRouteP, 0);
    create_->setFlags(kFillBoth);
    noRoutePage_ = 1;

    // Forced because hasRoute_ starts out false: without a route, a plain update would see no
    // change and never choose a page. It runs before the panel registers for events, when all
    // widgets exist.
    update(true);
    if (app::Application* application = app::Application::instance())
        if (app::FixDispatcher* fixes = application->fixDispatcher()) {
            fixes->subscribe(this, 0.0f, -1, true);
            subscribed_ = true;
        }
    route_.addListener(this);
}

// This body runs before ownRoute_ is destroyed, so route_ is still valid here even when the panel
// owns it. The exception is caught because one leaving a destructor would end the program.
RouteStatusPanel::~RouteStatusPanel() {
    if (subscribed_)
        if (app::Application* application = app::Application::instance())
            if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
    try {
        route_.removeListener(this);
    } catch (const os::Exception&) {
        // The manager going away first has nothing left to unregister.
    }
}

// A running demo counts as a route even when there is none. The page and via marks change only
// when that state flips or on force, while the title and layout are redone on each call.
void RouteStatusPanel::update(bool force) {
    const bool routed = route_.route() != nullptr || route_.routeDemoActive();
    if (force || routed != hasRoute_) {
        hasRoute_ = routed;
        pages_->setCurrent(routed ? routePage_ : noRoutePage_);
        if (routed) progress_->refreshViaMarks();
    }
    os::String title;
    if (!hasRoute_) {
        title = os::tr(u"No route");
    } else if (!route_.isRoadRoute() && settings::Settings::instance().RoutingStyle.get() == 1) {
        title = os::tr(u"Route on direct line");
    } else {
        title = route_.routeName();
        // A route without a name is titled by the compass point of its heading.
        if (title.isEmpty())
            os::Units::compassPointText(title, static_cast<std::int32_t>(
                                                   os::Units::compassSector(route_.heading())));
    }
    if (!(title == titleLabel_->text())) titleLabel_->setText(title);
    layout();
}

const os::String& RouteStatusPanel::title() const { return titleLabel_->text(); }

void RouteStatusPanel::layout() {
    // The header over the pages; the route page's body holds the bar over
    // the row of gauges and the stop button, inside the body picture's
    // margins.  The width is the one given.
    const std::int32_t w = width_;
    const std::int32_t headerHeight = gaugeImageSize(img::kRouteWidgetHeader).height;
    header_->setPosition(os::Point{x_, y_});
    header_->setSize(ui::Size{w, headerHeight});
    // The row of gauges counts as high as the stop button picture. A button of 40, margins of 6
    // and 6 and a bar of 30 make 82.
    const auto bodyHeight = [&] {
        const graphics::Picture& body = body_->picture();
        return gaugeImageSize(img::kStopButton).height + body.top + body.bottom + progress_->barHeight();
    };
    pages_->setPosition(os::Point{x_, y_ + headerHeight});
    std::int32_t pagesHeight = bodyHeight();
    pages_->setSize(ui::Size{w, pagesHeight});
    // The body's margins are known once its picture is laid out at a size.
    if (bodyHeight() != pagesHeight) {
        pagesHeight = bodyHeight();
        pages_->setSize(ui::Size{w, pagesHeight});
    }
    // The panel sets its own height from its parts; a height given from outside is not kept. Both
    // pages share this height, so the panel does not jump when they switch.
    height_ = headerHeight + pagesHeight;
    const graphics::Picture& header = header_->picture();
    titleLabel_->setColors(ui::TextColors{header.colours[0], header.colours[1], header.colours[2]});
    markDirty();
}

void RouteStatusPanel::onCreateRoute(ui::UIEvent& event) {
    event.postCommand(new ui::Command(kEditRouteCommand, this));
}

// The demo goes first: while it runs, a tap ends the demo and does not call clearRoute(). The menu
// is told to close in either case, even if there was nowhere to send the demo command.
void RouteStatusPanel::onStop(ui::UIEvent& event) {
    if (route_.routeDemoActive()) {
        if (commands_ != nullptr)
            commands_->dispatchApplicationCommand(kEndRouteDemoCommand);
        else if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->postMessage(kEndRouteDemoCommand, 0);
    } else {
        route_.clearRoute();
    }
    event.postCommand(new ui::Command(kCloseMenuCommand, this));
}

void RouteStatusPanel::requestRedraw() {
    markDirty();
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

void RouteStatusPanel::onFix(const app::GpsFix&) {
    try {
        update(false);
        requestRedraw();
    } catch (const os::Exception&) {
        // A fix comes again in a second; this one's update is dropped.
    }
}

// The via marks are refreshed here because update(false) does so only when a route appears.
// Replacing one route with another leaves hasRoute_ true and would keep the old marks.
void RouteStatusPanel::onRouteChanged() {
    progress_->refreshViaMarks();
    progress_->rebuildSegments();
    update(false);
    requestRedraw();
}

// Traffic affects only the segments; page, title and via marks stay as they are.
void RouteStatusPanel::onJamsUpdated() { progress_->rebuildSegments(); }

void RouteStatusPanel::onRouteCleared(bool) {
    update(false);
    requestRedraw();
}

// Without an application the panel uses the shared current route and the given manager is not
// used. The new panel has no parent, so the caller has to place it.
ui::Widget* RouteStatusPanel::make(guidance::RouteManager* routes) {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return new RouteStatusPanel(nullptr, ActiveRoute::current());
    auto route = std::make_unique<RouteManagerRoute>(*application, routes);
    auto* panel = new RouteStatusPanel(nullptr, *route);
    // Moving the pointer does not move the route object, so the references held by the panel and
    // its bar stay valid. Until this line the local pointer owns the route and frees it if the
    // panel's constructor throws.
    panel->ownRoute_ = std::move(route);
    return panel;
}

}  // namespace screens
