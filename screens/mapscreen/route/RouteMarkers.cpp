/*
 * Places the route's and the track's markers on a map frame and fits the map to the whole route.
 * The drawing half turns map points into screen points in 1/256 pixel, chooses a picture or colour
 * box for each and passes it to a canvas, whose frame version takes the bitmap from the toolkit's
 * image cache and blits it. A missing cache or bitmap leaves that marker out without stopping the
 * walk. The overview half gathers the bounds of the route and its points, shrinks the area by the
 * markers' room and lets a host apply the result. The map window's host is a short-lived adapter
 * made for one call.
 */
#include "screens/mapscreen/route/RouteMarkers.h"

#include <algorithm>
#include <iterator>

#include "app/route/RouteDescription.h"
#include "app/route/RouteRecords.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "guidance/route/CompositeRoute.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/lists/ListRowHelpers.h"

namespace screens {

namespace {

// Held as a plain pointer and not owned: whoever installs a list keeps it alive until another list
// or null is installed.
TrackPointList* gTrackPoints = nullptr;

// The final true makes blitTo take the point as the picture's middle; drawMarkerImage passes false
// with a corner it has worked out itself.
bool blitCentred(graphics::Painter& painter, const graphics::ImageSpec& image, const os::Point& middleQ8) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return false;
    const os::RefPtr<graphics::Bitmap> bitmap = cache->getBitmap(image);
    if (!bitmap) return false;
    const graphics::Painter& picture = *bitmap;
    return graphics::Painter::blitTo(picture, painter, middleQ8, true);
}

// A point's name as an unsigned number, its low 8 bits.
std::uint32_t colourIndexOf(const os::String& name) {
    // Reading stops at the first character that is not a digit: "12a" gives 12, while "red" and an
    // empty name give 0. A very long number wraps at 32 bits, which leaves the low 8 bits correct.
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.c_str()[i];
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    // "257" becomes 1 and "300" becomes 44.
    return value & 0xFFu;
}

}  // namespace

// --- Frame canvas --------------------------------------------------------------------------

std::int32_t FrameMarkerCanvas::iconSizeAtRow(std::int32_t row) const {
    if (view_.tiltInUse == render::MapViewport::topDownTilt()) return iconSize_;
    // The ground a pixel covers shrinks towards the bottom of a tilted view:
    // below the anchor's row the icons grow by the same ratio.  Above it they
    // keep their size, as the map's own icons do on every row; shrunk by the
    // ground's scale a marker near the horizon was a speck no one would see.
    os::Point anchor;
    view_.screenAnchor(anchor);
    // Both samples are taken in the anchor's column, so their ratio depends on the row alone.
    const float atAnchor = view_.tapRadiusAt(anchor.x, anchor.y);
    // A point may lie above or below the screen, so its row is first brought into it; a screen
    // height of 0 gives row 0.
    const float atRow = view_.tapRadiusAt(anchor.x, std::clamp(row, 0, std::max(0, screenHeight_ - 1)));
    // Without a positive radius at both rows there is no usable ratio, and dividing could be by
    // zero.
    if (atAnchor <= 0.0f || atRow <= 0.0f) return iconSize_;
    // Radii of 6 at the anchor and 4 at the row give 1.5, so an icon of 24 becomes 36. The lower
    // limit keeps rows above the anchor at the plain size, the upper one stops a 24 icon at 96.
    const float ratio = std::clamp(atAnchor / atRow, 1.0f, 4.0f);
    return static_cast<std::int32_t>(static_cast<float>(iconSize_) * ratio + 0.5f);
}

bool FrameMarkerCanvas::drawMarkerImage(const graphics::ImageSpec& image, const os::Point& screenQ8) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return false;
    const os::RefPtr<graphics::Bitmap> bitmap = cache->getBitmap(image);
    if (!bitmap) return false;
    const graphics::Painter& picture = *bitmap;
    // The anchor is worked out from the bitmap the cache delivered, not from the requested width,
    // so it fits the height the picture really has.
    const os::Point at =
        RouteMarkers::anchoredTopLeft(screenQ8, os::Point{picture.width(), picture.height()});
    return graphics::Painter::blitTo(picture, painter_, at, false);
}

bool FrameMarkerCanvas::drawColourBox(const os::String& colourName, const os::Point& middleQ8,
                                      std::int32_t size) {
    // Asked before any box is built, so that an unknown name returns false and drawRouteMarkers
    // can still try the point's index.
    if (!ui::SkinStyles::knowsColour(colourName)) return false;
    graphics::ImageSpec box;
    ui::SkinStyles::boxSpec(colourName, box, size);
    return blitCentred(painter_, box, middleQ8);
}

bool FrameMarkerCanvas::drawColourBoxForIndex(std::uint32_t index, const os::Point& middleQ8,
                                              std::int32_t size) {
    // The skin has two colours of its own.
    if (index > 1) return false;
    graphics::ImageSpec box;
    ui::SkinStyles::boxSpecForColor(static_cast<std::int32_t>(index), box, size);
    return blitCentred(painter_, box, middleQ8);
}

TrackPointList* TrackPointList::installed() { return gTrackPoints; }
void TrackPointList::install(TrackPointList* list) { gTrackPoints = list; }

// --- Markers -------------------------------------------------------------------------------

std::int32_t RouteMarkers::markerWidth(std::int32_t iconSize) {
    // 32 gives 44.16, with the half 44.66, so 44. A size of 0 stays 0, which drawMarker takes as
    // nothing to draw.
    return static_cast<std::int32_t>(static_cast<float>(iconSize) * 1.38f + 0.5f);
}

os::Point RouteMarkers::anchoredTopLeft(const os::Point& screenQ8, const os::Point& size) {
    // Multiplying before dividing keeps the part below a pixel: a 33 by 33 picture moves left by
    // 4224 and up by 3463, about 16.5 and 13.5 pixels.
    return os::Point{screenQ8.x - size.x * 256 / 2, screenQ8.y - size.y * 256 * 41 / 100};
}

const graphics::ImageSpec& RouteMarkers::imageOf(std::int32_t kind) {
    switch (kind) {
    case kStart:
        return graphics::img::kReStartVgpb;
    case kCheckpoint:
        return graphics::img::kReCheckpointVgpb;
    // Any kind other than start and checkpoint gets the finish picture.
    default:
        return graphics::img::kReFinishVgpb;
    }
}

void RouteMarkers::drawMarker(const render::MapViewport& view, MarkerCanvas& canvas, const os::Point& point,
                              std::int32_t kind) {
    os::Point screen;
    view.mapToScreenPoint(point, screen);
    // The shift turns 1/256 pixel into a whole row, so the marker is sized for the row its point
    // stands on.
    const std::int32_t width = markerWidth(canvas.iconSizeAtRow(screen.y >> 8));
    if (width <= 0) return;
    // The width is stored in 16 bits; without the limit 65536 would wrap to 0.
    const graphics::ImageSpec image =
        graphics::ImageSpec::vectorImage(-1, static_cast<std::int16_t>(imageOf(kind).named.id),
                                         static_cast<std::uint16_t>(std::min(width, 0xFFFF)), 1, 0, 0, 0.0f,
                                         0.0f);
    canvas.drawMarkerImage(image, screen);
}

void RouteMarkers::drawRouteMarkers(const render::MapViewport& view, MarkerCanvas& canvas) {
    os::Rect visible;
    view.visibleMapRect(view.screenSize, visible);
    // A calculation under way takes precedence: its request supplies the markers and the current
    // route's plan is not walked.
    const app::RouteDescription* calculation = route_.pendingCalculation();

    app::RoutePlanPoint start;
    bool hasStart = false;
    if (calculation != nullptr && calculation->points.size() != 0) {
        start = calculation->points[0];
        hasStart = true;
    } else {
        // Also reached when a calculation exists but lists no points yet; the start then comes
        // from the pending point, and no other marker follows.
        hasStart = route_.pendingPoint(start);
    }
    if (hasStart && view.isPointVisible(visible, start.position()))
        drawMarker(view, canvas, start.position(), kStart);

    // One point of the walk: a marker on a target, a colour box on a point
    // that names a colour of the skin, nothing on any other.
    const auto mark = [&](const os::Point& at, std::uint32_t bits, bool marked, const os::String& name,
                          bool last) {
        // The point is tested, not the extent of its picture.
        if (!view.isPointVisible(visible, at)) return;
        // The target bit wins over the colour bits, so a target that also names a colour gets its
        // marker and no box.
        if ((bits & kTargetBit) != 0) {
            drawMarker(view, canvas, at, last ? kFinish : kCheckpoint);
            return;
        }
        os::Point screen;
        view.mapToScreenPoint(at, screen);
        const std::int32_t size = markerWidth(canvas.iconSizeAtRow(screen.y >> 8));
        // A name the canvas does not know falls through to the next line, where a marked point can
        // still get a box by index.
        if ((bits & kColourNameBit) != 0 && canvas.drawColourBox(name, screen, size)) return;
        // The name is read as a number here: "1" asks for colour 1, and a name without leading
        // digits asks for colour 0. FrameMarkerCanvas draws nothing for an index above 1.
        if (marked) canvas.drawColourBoxForIndex(colourIndexOf(name), screen, size);
    };

    if (calculation != nullptr) {
        // The request lists its start first; its targets follow.
        const std::uint32_t n = calculation->points.size();
        // With three points, index 0 was drawn as the start above, 1 becomes a checkpoint and 2
        // the finish. A single point leaves just the start.
        for (std::uint32_t i = 1; i < n; ++i) {
            const app::RoutePlanPoint& point = calculation->points[i];
            mark(point.position(), kTargetBit, false, point.name, i + 1 == n);
        }
        return;
    }
    guidance::CompositeRoute* route = route_.route();
    if (route == nullptr) return;
    const auto& targets = route->plan();
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        // Last means the end of the plan, whatever that point's bits are. The finish is drawn if
        // this point is a target; earlier targets are checkpoints.
        const bool last = std::next(it) == targets.end();
        mark(it->position.xy(), it->bits(), it->isMarked(), it->name, last);
    }
}

void RouteMarkers::drawTrackPointMarkers(const render::MapViewport& view, MarkerCanvas& canvas) {
    TrackPointList* list = TrackPointList::installed();
    const os::Vector<std::int32_t>* words = list != nullptr ? list->pointWords() : nullptr;
    if (words == nullptr) return;
    // The division drops an incomplete entry at the end: 9 words make 2 points.
    const std::uint32_t n = words->size() / 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        const os::Point at{(*words)[4 * i + 2], (*words)[4 * i + 3]};
        // The start is tested first, so a list of one point shows a start and no finish. Unlike
        // the route's points, these are passed on without a visibility test.
        drawMarker(view, canvas, at, i == 0 ? kStart : i + 1 == n ? kFinish : kCheckpoint);
    }
}

// --- Route overview ------------------------------------------------------------------------

os::Rect routeOverviewArea(const os::Rect& routeBounds, const os::Rect& pointBounds,
                           const os::Point& markerSize, const os::Rect& area) {
    os::Rect out = area;
    // The sides become floats before the subtraction, so very wide bounds cannot overflow 32-bit
    // integers.
    const float routeHeight = static_cast<float>(routeBounds.y1) - static_cast<float>(routeBounds.y0);
    const float routeWidth = static_cast<float>(routeBounds.x1) - static_cast<float>(routeBounds.x0);
    float q = 0.0f;
    // q is the share of the route's height between the points' box and the route's, and stays 0
    // unless the points end before the route begins. A route from 0 to 1000 with points ending at
    // -50 gives 0.05.
    if (pointBounds.y1 < routeBounds.y0 && routeHeight > 0.0f)
        q = (static_cast<float>(routeBounds.y0) - static_cast<float>(pointBounds.y1)) / routeHeight;
    const float m = area.y1 - area.y0 > 0 ? static_cast<float>(area.y1 - area.y0) : 0.0f;
    // No height, no fraction of it: the edge stays.
    if (m != 0.0f) {
        const float r = static_cast<float>(markerSize.y) / m;
        // A marker 30 high in an area of 300 gives r = 0.1; with q = 0.05 the top moves down by
        // 15. When q is larger than r the edge stays, so it never moves outwards.
        if (r >= q) out.y0 = static_cast<std::int32_t>(static_cast<float>(area.y0) + (r - q) * m);
    }
    float qx = 0.0f;
    if (pointBounds.x1 < routeBounds.x0 && routeWidth > 0.0f)
        qx = (static_cast<float>(routeBounds.x0) - static_cast<float>(pointBounds.x1)) / routeWidth;
    const float mx = area.x1 - area.x0 > 0 ? static_cast<float>(area.x1 - area.x0) : 0.0f;
    if (mx != 0.0f) {
        const float r = static_cast<float>(markerSize.x) / mx;
        // The same for the right edge: a marker 20 wide in an area 400 wide, with qx = 0, moves it
        // from 400 to 380.
        if (r >= qx) out.x1 = static_cast<std::int32_t>(static_cast<float>(area.x1) - (r - qx) * mx);
    }
    return out;
}

void showWholeRoute(ActiveRoute& route, RouteOverviewHost& host) {
    // A screen not laid out yet has no room to fit anything into: every
    // level would be too coarse.
    const os::Point screen = host.screenSize();
    if (screen.x <= 0 || screen.y <= 0) return;
    os::Rect bounds;
    os::Rect points;
    guidance::CompositeRoute* active = route.route();
    // Without a route the bounds stay as constructed, and the fit and the switch to the free view
    // still run.
    if (active != nullptr) active->getBounds(bounds);
    app::RoutePlanPoint pending;
    if (route.pendingPoint(pending)) points.add(pending.position());
    if (active != nullptr)
        for (const guidance::PlanRoutePoint& target : active->plan()) points.add(target.position.xy());
    // The points influence just the area; the rectangle fitted below is the route's own bounds.
    const os::Rect area = routeOverviewArea(bounds, points, host.markerSize(), host.viewArea());
    render::MapViewport& view = host.view();
    // Turned north before the fit, so that showRect works on the view in its final direction.
    view.setRotation(0);
    view.showRect(host.screenSize(), host.units(), nullptr, bounds, &area);
    // Comes last because the host takes over the view as it stands, and it must already hold the
    // fit.
    host.leaveForFreeView();
}

namespace {

class WindowOverview final : public RouteOverviewHost {
public:
    explicit WindowOverview(MapWindow& window) : window_(window) {}
    render::MapViewport& view() override { return window_.view(); }
    os::Point screenSize() const override { return window_.screenSize(); }
    const os::UnitPreferences& units() const override { return units_; }
    os::Rect viewArea() const override {
        const os::Rect& free = window_.freeMapRect();
        // When the controls leave no free rectangle the whole screen is used.
        return free.isEmpty() ? os::Rect(0, 0, window_.screenSize().x, window_.screenSize().y) : free;
    }
    os::Point markerSize() const override {
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        // Without a cache the size is zero, and routeOverviewArea then reserves no room.
        return cache != nullptr ? cache->imageSize(graphics::img::kRpGreen) : os::Point{0, 0};
    }
    // Following ends first, so the controls and the redraw come after the change to the free view.
    void leaveForFreeView() override {
        // The window's drawn views move on to the new one by themselves.
        window_.leaveFollowing();
        window_.refreshControls();
        window_.markMapDirty();
        ui::DialogServices::requestUpdate();
    }

private:
    MapWindow& window_;
    os::SettingsUnitPreferences units_;
};

}  // namespace

void showWholeRoute(MapWindow& window) {
    // The host lives on the stack, which is enough because the call below uses it only while it
    // runs.
    WindowOverview host(window);
    showWholeRoute(ActiveRoute::current(), host);
}

}  // namespace screens
