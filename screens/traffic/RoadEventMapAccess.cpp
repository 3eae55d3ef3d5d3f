/*
 * Connects the map screen to the road events service: it draws the events into a frame, finds the
 * one under a tap or near a map point, and sends votes and new events. drawEvents() keeps a copy
 * of the frame's view, icon size and screen beside the drawn positions, and pickAt() tests a tap
 * against that copy. A successful pick is remembered with its map point, and cardEvent() and
 * isAt() consult it. Lookups by map point go through findNear(), which asks the service using the
 * current view.
 */
#include "screens/traffic/RoadEventMapAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/SkinServices.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/route/RouteMarkers.h"
#include "screens/traffic/RoadEventActions.h"
#include "screens/traffic/RoadEventDlg.h"
#include "screens/traffic/RoadEventInfoDlg.h"
#include "screens/traffic/RoadEventLayer.h"
#include "screens/traffic/RoadEventTypes.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "ui/core/Toolkit.h"

namespace screens {

using services::traffic::RoadEventAction;

namespace {

// A view of the map as a frame drew it: the icon sizes grow towards the
// bottom of a tilted view as the map's markers do.
class ViewportLayerView : public RoadEventLayerView {
public:
    ViewportLayerView(const render::MapViewport& view, std::int32_t iconSize, const os::Point& screen)
        : view_(view), screen_(screen), sizes_(scratch_, view, iconSize, screen.y) {}

    std::int32_t scaleLevel() const override { return static_cast<std::int32_t>(view_.level); }
    bool mercator() const override { return render::ProjectionMode::isMercator(); }
    os::Point screenSize() const override { return screen_; }
    bool isPointVisible(const os::Point& point) const override {
        os::Rect visible;
        view_.visibleMapRect(screen_, visible);
        return visible.containsPoint(point);
    }
    // The result stays in 1/256 pixel, so the layer does the rounding in one place for drawing and
    // for the tap test.
    os::Point toScreenQ8(const os::Point& point) const override {
        os::Point screen;
        view_.mapToScreenQ8(point.x, point.y, screen);
        return screen;
    }
    std::int32_t iconSizeAtRow(std::int32_t row) const override { return sizes_.iconSizeAtRow(row); }
    // The tap radius is known in map units, so the tap point goes to the map, a square of that
    // radius is set around it, and two opposite corners are projected back. The differences are
    // taken without sign because the corners may come out in either order on the screen.
    os::Point tapToleranceAt(const os::Point& screen) const override {
        os::Point centre;
        view_.screenToMap(screen.x, screen.y, centre);
        os::Rect square;
        square.setAround(centre, view_.tapRadiusAtMapPoint(centre));
        os::Point a, b;
        view_.mapToScreenInt(square.x0, square.y0, a);
        view_.mapToScreenInt(square.x1, square.y1, b);
        return os::Point{std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
    // Empty because this class also serves the tap test, which measures icons but paints none; the
    // frame's view overrides it.
    void drawIcon(const graphics::ImageSpec&, const os::Point&, std::int32_t) override {}

protected:
    const render::MapViewport& view_;
    os::Point screen_;

private:
    // The marker sizes read the view only; nothing is drawn on this.
    graphics::Painter scratch_{graphics::Argb32, 1, 1};
    // Has to stay declared after scratch_, view_ and screen_: members are built in declaration
    // order, and the constructor passes scratch_ to this one.
    FrameMarkerCanvas sizes_;
};

// The frame being drawn: the icons go onto its painter.
class FrameLayerView final : public ViewportLayerView {
public:
    FrameLayerView(const render::MapRenderContext& ctx, graphics::Painter& painter, std::int32_t iconSize)
        : ViewportLayerView(ctx.view(), iconSize, ctx.screen().size()), ctx_(ctx), painter_(painter) {}

    bool isPointVisible(const os::Point& point) const override { return ctx_.isPointVisible(point, false); }
    // Without an image cache, a positive size or a bitmap the icon is left out silently. The layer
    // has stored the position by then, so the event can still be tapped.
    void drawIcon(const graphics::ImageSpec& icon, const os::Point& screen, std::int32_t size) override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        if (cache == nullptr || size <= 0) return;
        // The size is capped before the cast to 16 bits, where 65536 would otherwise wrap to 0.
        const graphics::ImageSpec scaled =
            graphics::ImageSpec::vectorImage(-1, static_cast<std::int16_t>(icon.named.id),
                                             static_cast<std::uint16_t>(std::min(size, 0xFFFF)), 1, 0, 0,
                                             0.0f, 0.0f);
        const os::RefPtr<graphics::Bitmap> bitmap = cache->getBitmap(scaled);
        if (!bitmap) return;
        // The whole pixel is scaled back to 1/256 units for the painter: column 100 is passed as
        // 25600.
        graphics::Painter::blitTo(*bitmap, painter_, os::Point{screen.x * 256, screen.y * 256}, true);
    }

private:
    const render::MapRenderContext& ctx_;
    graphics::Painter& painter_;
};

std::int64_t systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The map's icons are the frame's skin's size, else the loaded skin's.
std::int32_t mapIconSize(const render::MapRenderContext& ctx) {
    if (ctx.skin() != nullptr) return ctx.skin()->mapIconSize().x;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->mapIconSize().x : 0;
}

// Null while there is no map window, in which case view() falls back to the last frame's copy.
const render::MapViewport* mapWindowView() {
    MapWindow* window = MapWindow::instance();
    return window != nullptr ? &window->viewport() : nullptr;
}

}  // namespace

// An empty std::function tests false and is replaced by the default, so viewSource_ and clock_ can
// be called later without a check; calling an empty one would throw.
RoadEventMapAccess::RoadEventMapAccess(services::traffic::RoadEventsControl& events, ViewSource view,
                                       Clock clock)
    : events_(events),
      viewSource_(view ? std::move(view) : ViewSource(&mapWindowView)),
      clock_(clock ? std::move(clock) : Clock(&systemSeconds)) {}

RoadEventMapAccess::~RoadEventMapAccess() = default;

RoadEventSummary RoadEventMapAccess::summaryOf(const os::Point& position,
                                               const app::StatusText& description) {
    RoadEventSummary event;
    event.type = description.kind;
    event.lanes = description.lanes;
    event.messageOnly = description.readOnly;
    event.comment = description.text;
    event.created = description.time;
    event.position = position;
    return event;
}

// The reverse of summaryOf(), except that the position has no place in the record and must be
// passed along separately, as showDetails() does.
app::StatusText RoadEventMapAccess::recordOf(const RoadEventSummary& event) {
    app::StatusText record;
    record.kind = event.type;
    record.lanes = event.lanes;
    record.readOnly = event.messageOnly;
    record.text = event.comment;
    record.time = static_cast<std::uint32_t>(event.created);
    return record;
}

// The live view comes first. The last frame's copy stands in for it once a frame was drawn, so
// null means there is neither.
const render::MapViewport* RoadEventMapAccess::view() const {
    if (const render::MapViewport* current = viewSource_()) return current;
    return framed_ ? &frameView_ : nullptr;
}

bool RoadEventMapAccess::findNear(const os::Point& point, os::Point& position,
                                  app::StatusText& description) const {
    const render::MapViewport* map = view();
    if (map == nullptr) return false;
    // position goes into the search as the point to look around and comes back as the event's own.
    // Callers use it and the description only after true.
    position = point;
    return roadEventFindNear(events_, *map, position, description);
}

void RoadEventMapAccess::drawEvents(render::MapRenderContext& ctx, const CursorCard&) {
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    // The view is copied, not referenced, since taps arrive after the frame's context is done
    // with. These four fields and drawn_ must change together: pickAt() projects the positions
    // with this view, and a mismatch would shift the hit squares. Without a painter all of them
    // keep the former frame's state.
    frameView_ = ctx.view();
    frameIconSize_ = mapIconSize(ctx);
    frameScreen_ = ctx.screen().size();
    framed_ = true;
    FrameLayerView view(ctx, *painter, frameIconSize_);
    RoadEventLayer layer(view, drawn_);
    os::Rect region;
    ctx.view().visibleMapRect(frameScreen_, region);
    layer.collect(events_, region);
}

bool RoadEventMapAccess::cardEvent(const CursorCard& card, RoadEventSummary& out) const {
    const os::Point point = card.point();
    // The picked event goes first because a tap may land on the edge of an icon, where a search
    // around the tapped point could settle on a different event or on none.
    if (picked_ && point == pickedAt_) {
        out = pickedEvent_;
        return true;
    }
    os::Point position;
    app::StatusText description;
    if (!findNear(point, position, description)) return false;
    out = summaryOf(position, description);
    return true;
}

bool RoadEventMapAccess::pickAt(const CursorCard&, const os::Point& screen) {
    // Dropped before anything is tested, so a tap that misses also forgets the earlier pick.
    picked_ = false;
    if (!framed_) return false;
    const ViewportLayerView drawnView(frameView_, frameIconSize_, frameScreen_);
    os::Point hit;
    if (!RoadEventLayer::hitTest(drawn_, drawnView, screen, hit)) return false;
    os::Point position = hit;
    app::StatusText description;
    // The layer keeps positions only, so the description is fetched again from the service at the
    // hit position. An event that is no longer found there counts as a miss.
    if (!roadEventFindAtPoints(events_, frameView_, std::span<const os::Point>(&hit, 1), position,
                               description))
        return false;
    pickedEvent_ = summaryOf(position, description);
    // Where the map window puts the card for this tap.
    view()->screenToMap(screen.x, screen.y, pickedAt_);
    picked_ = true;
    return true;
}

bool RoadEventMapAccess::isAt(const RoadEventSummary& event, const os::Point& point) const {
    if (event.position == point) return true;
    // The tapped point is rarely the event's exact position, so the remembered tap point counts as
    // well, but for the picked event alone.
    return picked_ && point == pickedAt_ && event.position == pickedEvent_.position;
}

os::String RoadEventMapAccess::typeName(std::int32_t type) const { return roadEventTypeShortName(type); }

// True means the vote was handed to the service, not that it was accepted. Any value other than 0
// confirms.
bool RoadEventMapAccess::vote(const RoadEventSummary& event, std::int32_t value) {
    if (!events_.canSubmit()) return false;
    RoadEventAction action;
    action.position = event.position;
    action.action = value != 0 ? RoadEventAction::kConfirm : RoadEventAction::kReject;
    events_.submitAction(action);
    return true;
}

void RoadEventMapAccess::showDetails(const RoadEventSummary& event) {
    RoadEventInfoDlg::run(events_, event.position, recordOf(event), nowSeconds());
}

std::int64_t RoadEventMapAccess::nowSeconds() const { return clock_(); }

// text is left as it was when no event is found.
bool RoadEventMapAccess::eventAt(const os::Point& point, os::String& text) {
    os::Point position;
    app::StatusText description;
    if (!findNear(point, position, description)) return false;
    text = description.text;
    return true;
}

void RoadEventMapAccess::openAt(const os::Point& point) {
    // Checked before the search, so without the right to submit even an existing event's dialog
    // stays closed.
    if (!events_.canSubmit()) return;
    os::Point position;
    app::StatusText description;
    if (findNear(point, position, description)) {
        RoadEventInfoDlg::run(events_, position, description, nowSeconds());
        return;
    }
    app::StatusText fresh;
    // The record holds the time in 32 unsigned bits, enough for seconds since 1970 until the year
    // 2106.
    fresh.time = static_cast<std::uint32_t>(nowSeconds());
    // The dialog works on fresh itself, and what it leaves there is sent. The new event is placed
    // at point, because position belongs to the search that failed.
    if (RoadEventDlg::run(fresh, true)) roadEventSendNew(events_, point, fresh);
}

}  // namespace screens
