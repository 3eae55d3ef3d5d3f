/*
 * Provides a movable map with its own zoom buttons, and on top of it a view that draws alternative
 * routes. Button clicks, steps and pinches change the scale through the base map, after which the
 * buttons' states are matched to the level. Smaller levels are closer, so zooming in counts down.
 * Routes, selection and start are only stored when set; each paint projects them again through the
 * current viewport, so they follow every pan and zoom. Projected points are relative to the view,
 * and the view's own position is added just before drawing.
 */
#include "screens/dialogs/route/RouteAlternativesMapView.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/controls/SpeedGauge.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The column of zoom buttons stands at the right and fills the height.
constexpr std::int32_t kZoomColumnFlags = ui::Widget::kAlignRight | ui::Widget::kFillHeight;
// The lines of the routes, in logical pixels: the others under the
// selected one.
constexpr std::int32_t kOtherLineWidth = 5;
constexpr std::int32_t kSelectedLineWidth = 7;
// Half the side of the start square: 6 makes it 12 logical pixels across.
constexpr std::int32_t kStartMarkHalf = 6;
constexpr graphics::Color kOtherLineColour = graphics::color::make(0x8C, 0x94, 0x9C);
constexpr graphics::Color kSelectedLineColour = graphics::color::make(0x1E, 0x64, 0xC8);
constexpr graphics::Color kLineEdgeColour = graphics::color::make(0x20, 0x20, 0x20);
constexpr graphics::Color kStartFillColour = graphics::color::make(0xFF, 0xFF, 0xFF);

// Scales a length by the skin's unit, so 5 becomes 10 at unit 2. A unit of 0 or less counts as 1,
// which keeps lines and marks from shrinking to nothing.
std::int32_t logicalPixels(std::int32_t n) {
    const std::int32_t unit = ui::skinLogPixel();
    return n * (unit > 0 ? unit : 1);
}

}  // namespace

// --- Zoom buttons -------------------------------------------------------------------------------

ZoomButtonsMapView::ZoomButtonsMapView(ui::Widget* parent, bool extras)
    : mapcontrol::InteractiveMapControl(parent, extras) {
    buildOverlay();
}

ZoomButtonsMapView::~ZoomButtonsMapView() = default;

// Runs at construction and again after each skin change. The previous holder is deleted then, so a
// pointer obtained earlier from zoomOverlay() must be fetched again.
void ZoomButtonsMapView::buildOverlay() {
    if (overlay_ != nullptr) {
        removeChild(overlay_);
        delete overlay_;
    }
    overlay_ = new ui::Widget(this, kFillBoth);
    overlay_->setFlags(kFillBoth);
    column_ = new ui::VBox(overlay_, 0, kZoomColumnFlags);
    zoomIn_ = new ui::ClickableImage(nullptr, img::kMbZoomIn, &img::kMbZoomInP, &img::kMbZoomInD);
    auto* scale = new ScaleGauge(nullptr, &view());
    scale->setHidden(true);
    scale_ = scale;
    zoomOut_ = new ui::ClickableImage(nullptr, img::kMbZoomOut, &img::kMbZoomOutP, &img::kMbZoomOutD);
    column_->addWidget(nullptr, 0);
    column_->addWidget(zoomIn_, 0);
    column_->addWidget(scale_, 1);
    column_->addWidget(zoomOut_, 0);
    column_->addWidget(nullptr, 0);
    // A fresh holder has neither the view's place nor the buttons' states. No setSize() need
    // follow a skin change, so both are set here.
    placeOverlay();
    updateZoomButtons(view().scale);
}

void ZoomButtonsMapView::placeOverlay() {
    if (overlay_ == nullptr) return;
    overlay_->setPosition(position());
    overlay_->setSize(ui::Size{width(), height()});
}

void ZoomButtonsMapView::setSize(const ui::Size& newSize) {
    // The base goes first because placeOverlay() reads the resulting width and height.
    mapcontrol::InteractiveMapControl::setSize(newSize);
    placeOverlay();
}

void ZoomButtonsMapView::onSkinChanged() {
    mapcontrol::InteractiveMapControl::onSkinChanged();
    buildOverlay();
}

void ZoomButtonsMapView::markDirty() {
    mapcontrol::InteractiveMapControl::markDirty();
    updateZoomButtons(view().scale);
}

void ZoomButtonsMapView::paint(graphics::Canvas& canvas) {
    // A step sets the buttons for its target level; here they follow the scale actually in view,
    // before the map is painted.
    updateZoomButtons(view().scale);
    mapcontrol::InteractiveMapControl::paint(canvas);
}

void ZoomButtonsMapView::updateZoomButtons(float level) {
    if (zoomIn_ == nullptr || zoomOut_ == nullptr) return;
    zoomIn_->setDisabled(level <= 0.0f);
    // Reaching the maximum already disables the button: with a maximum of 10, level 9.9 leaves it
    // enabled and 10 does not.
    zoomOut_->setDisabled(!(level < static_cast<float>(render::MapViewport::maxScaleLevel())));
}

void ZoomButtonsMapView::handleEvent(ui::UIEvent& event) {
    // The base handles the event first, so that click commands posted meanwhile are in the list
    // read below.
    mapcontrol::InteractiveMapControl::handleEvent(event);
    for (const ui::Command* command : event.commands) {
        if (command->id != ui::ClickableImage::kClickCommand) continue;
        // A click command is matched by its button's address. The cast to ui::Widget comes first
        // so that the address of the same base object is compared. The first match ends the
        // search, so one event makes at most one step.
        if (command->value == reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(zoomIn_))) {
            zoomInStep();
            return;
        }
        if (command->value == reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(zoomOut_))) {
            zoomOutStep();
            return;
        }
    }
}

void ZoomButtonsMapView::zoomByStep(std::int32_t step) {
    if (step > 0)
        zoomInStep();
    else
        zoomOutStep();
}

void ZoomButtonsMapView::zoomInStep() {
    if (!view().canZoomIn()) {
        updateZoomButtons(view().scale);
        return;
    }
    // Rounds to the nearest whole level, then goes one closer: 3.4 gives 3 and target 2, 3.6 gives
    // 4 and target 3.
    const auto target = static_cast<float>(static_cast<std::int32_t>(view().scale + 0.5f) - 1);
    zoomAroundPoint(os::Point{x() + width() / 2, y() + height() / 2}, target);
    // Uses the target, not view().scale, which may still be on its way there.
    updateZoomButtons(target);
}

void ZoomButtonsMapView::zoomOutStep() {
    if (!view().canZoomOut()) {
        updateZoomButtons(view().scale);
        return;
    }
    // The same rounding, one level farther out: 3.4 leads to 4, 3.6 to 5.
    const auto target = static_cast<float>(static_cast<std::int32_t>(view().scale + 0.5f) + 1);
    zoomAroundPoint(os::Point{x() + width() / 2, y() + height() / 2}, target);
    updateZoomButtons(target);
}

void ZoomButtonsMapView::beginTwoFinger(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    beginPinch(x1, y1, x2, y2);
    updateZoomButtons(view().scale);
}

void ZoomButtonsMapView::moveTwoFinger(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // The pinch is applied first, since it can change the scale read on the next line.
    updatePinch(x1, y1, x2, y2);
    updateZoomButtons(view().scale);
}

void ZoomButtonsMapView::endTwoFinger(std::int32_t x, std::int32_t y) {
    endPinch(x, y);
    updateZoomButtons(view().scale);
}

// --- Routes -------------------------------------------------------------------------------------

RouteAlternativesMapView::RouteAlternativesMapView(ui::Widget* parent) : ZoomButtonsMapView(parent, true) {}

RouteAlternativesMapView::~RouteAlternativesMapView() = default;

// Only the pointers are copied, so the routes must outlive their use here or be replaced by
// another call first. Null entries are allowed and are skipped when drawing. The selected index
// stays as it was.
void RouteAlternativesMapView::setRoutes(const std::vector<guidance::RouteBase*>& routes) {
    routes_ = routes;
    markDirty();
    ui::DialogServices::requestUpdate();
}

// Stores the values without asking for a refresh. The point is kept either way, but its mark is
// drawn only while pending.
void RouteAlternativesMapView::setStartPoint(const app::RoutePlanPoint& point, bool pending) {
    start_ = point;
    pending_ = pending ? 1 : 0;
}

// The index is not checked here. drawRoutes() tests it, and one outside the list, such as -1,
// leaves every route in the unselected style.
void RouteAlternativesMapView::setSelected(std::int32_t index) { selected_ = index; }

void RouteAlternativesMapView::onClick(ui::UIEvent& event) {
    // A zoom button over the map took it.
    if (event.handled) return;
    // Set before the drag test, so the click that ends a drag is consumed too.
    event.handled = 1;
    // The click that ends a drag is no tap.
    if (pannedLastPress()) return;
    // Window to view pixels: a click at (150, 90) on a view at (10, 40) becomes (140, 50).
    const os::Point screen{event.x - x(), event.y - y()};
    os::Point map;
    view().screenToMap(screen.x, screen.y, map);
    event.postCommand(new MapTapCommand(this, screen, map));
}

void RouteAlternativesMapView::routeLine(guidance::RouteBase& route, std::vector<os::Point>& out) const {
    out.clear();
    const auto collect = [&](guidance::RouteIteratorHolder points) {
        for (; points.isValid(); points->next()) {
            const guidance::RoutePoint& p = points->currentConst();
            os::Point screen;
            view().mapToScreenInt(p.position.x, p.position.y, screen);
            // Neighbouring points that land on the same pixel are merged, which shortens the line
            // when zoomed out. Only the last point is compared, so a line that later returns to a
            // pixel keeps it.
            if (out.empty() || !(out.back() == screen)) out.push_back(screen);
        }
    };
    collect(route.createShapeIterator(0));
    // A route without geometry of its own is drawn through its points.
    if (out.empty()) collect(route.createPointIterator(0));
}

void RouteAlternativesMapView::drawRoutes(graphics::Canvas& canvas) {
    const graphics::Rect clip = canvas.getClip();
    // Routes can run far beyond the visible map; the clip keeps them within the view. The former
    // clip is put back at the end.
    canvas.setClip(bounds());
    std::vector<os::Point> line;
    const auto draw = [&](guidance::RouteBase* route, graphics::Color colour, std::int32_t width) {
        if (route == nullptr) return;
        routeLine(*route, line);
        const std::int32_t inner = logicalPixels(width);
        // The edge shows on both sides: at unit 2 the selected line is 14 wide over an edge line
        // of 18, leaving 2 pixels each side.
        const std::int32_t outer = inner + logicalPixels(2);
        // The whole edge line is drawn before the coloured one. Done segment by segment, each new
        // edge would cut into the colour at the previous joint. A line of fewer than two points
        // draws nothing.
        for (std::int32_t pass = 0; pass < 2; ++pass)
            for (std::size_t i = 1; i < line.size(); ++i)
                canvas.drawLine(x() + line[i - 1].x, y() + line[i - 1].y, x() + line[i].x, y() + line[i].y,
                                pass == 0 ? kLineEdgeColour : colour, pass == 0 ? outer : inner);
    };
    const auto count = static_cast<std::int32_t>(routes_.size());
    for (std::int32_t i = 0; i < count; ++i)
        if (i != selected_) draw(routes_[static_cast<std::size_t>(i)], kOtherLineColour, kOtherLineWidth);
    if (selected_ >= 0 && selected_ < count)
        draw(routes_[static_cast<std::size_t>(selected_)], kSelectedLineColour, kSelectedLineWidth);
    // The border crossings, each under the flag whose size is its hit box.
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    const graphics::Point flag =
        cache != nullptr ? cache->imageSize(img::kDefaultFlag) : graphics::Point{0, 0};
    // Flags come after all the lines, so no route covers another route's flag.
    for (guidance::RouteBase* route : routes_) {
        if (route == nullptr || cache == nullptr || flag.x <= 0 || flag.y <= 0) continue;
        for (guidance::RouteIteratorHolder marks = route->createMarkIterator(0); marks.isValid();
             marks->next()) {
            const guidance::RoutePoint& point = marks->currentConst();
            if (!point.hasFlags(guidance::RoutePoint::kTransition)) continue;
            os::Point at;
            view().mapToScreenInt(point.position.x, point.position.y, at);
            // Centres the flag on the crossing: a 24 by 16 flag at (100, 60) starts at (88, 52).
            const std::int32_t left = x() + at.x - flag.x / 2, top = y() + at.y - flag.y / 2;
            ui::Frame::drawBox(*cache, canvas, {left, top, left + flag.x, top + flag.y}, img::kDefaultFlag);
        }
    }
    // Drawn last, so the start stays visible over lines and flags.
    if (pending_ != 0) {
        os::Point at;
        view().mapToScreenInt(start_.x, start_.y, at);
        const std::int32_t half = logicalPixels(kStartMarkHalf);
        canvas.fillRectBordered({x() + at.x - half, y() + at.y - half, x() + at.x + half, y() + at.y + half},
                                kStartFillColour, kLineEdgeColour);
    }
    canvas.setClip(clip);
}

void RouteAlternativesMapView::paint(graphics::Canvas& canvas) {
    // The map must be painted first, or it would cover the routes.
    ZoomButtonsMapView::paint(canvas);
    drawRoutes(canvas);
}

}  // namespace screens
