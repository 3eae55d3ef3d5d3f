// When and how the map screen draws a frame: only on demand, a top-down pan
// as the exposed strips over a shifted copy of the previous image, tilted
// views through the offscreen buffer.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/position/VehiclePosition.h"
#include "base/system/Clock.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "render/context/TrafficJamOverlay.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/frame/MapFrame.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/view/PositionMarker.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/UpcomingWarnings.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "settings/Settings.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

namespace {

// The next frame may not reuse the previous image.
bool gFullRedraw = true;

os::RefPtr<render::Skin> currentSkin() {
    render::SkinHolder* holder = render::SkinHolder::instance();
    return holder ? holder->skin() : os::RefPtr<render::Skin>();
}

bool topDownView(const render::MapViewport& view) { return view.tilt() == view.topDownTilt(); }

// The map rectangle under a screen rectangle of a top-down view: from two
// opposite corners while the view is not turned, from all four otherwise.
os::Rect mapRectOf(const render::MapViewport& view, const os::Rect& screen, bool turned) {
    os::Point a, b;
    view.screenToMap(screen.x0, screen.y0, a);
    view.screenToMap(screen.x1, screen.y1, b);
    os::Rect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    if (turned) {
        os::Point c, d;
        view.screenToMap(screen.x1, screen.y0, c);
        view.screenToMap(screen.x0, screen.y1, d);
        r.extendByRect(
            os::Rect(std::min(c.x, d.x), std::min(c.y, d.y), std::max(c.x, d.x), std::max(c.y, d.y)));
    }
    return r;
}

}  // namespace

std::uint32_t MapWindow::backgroundColourNow() const {
    const os::RefPtr<render::Skin> skin = currentSkin();
    if (!skin) return 0xFF000000u;
    return skin->polygonColor(frameView_, 75);
}

void MapWindow::fillBackground(graphics::Painter& painter, const os::Rect& rect) const {
    painter.fillRect(rect, backgroundColourNow());
}

// --- The 3D scene --------------------------------------------------------------------------------

std::uint32_t MapWindow::drawStateFlags() {
    settings::Settings& s = settings::Settings::instance();
    std::uint32_t level = s.glDraw3DSceneDistance.get();
    if (level > 6) {
        level = 3;
        s.glDraw3DSceneDistance.set(level);
    }
    return render::MapDrawStateGL::screenFlags(static_cast<std::int32_t>(level), topDownView(frameView_),
                                               static_cast<std::int32_t>(frameView_.level));
}

render::MapDrawState* MapWindow::sceneForFrame() {
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    graphics::GLState* gl = scene != nullptr ? scene->glState() : nullptr;
    // Lit: a scene bound to a surface of the window, with a complete GL and
    // the map renderer made at start-up.
    if (gl == nullptr || !gl->entryPointsComplete() || !scene->windowSurfaceFlag() ||
        render::GLMapRenderer::instance() == nullptr)
        return nullptr;
    const std::uint32_t flags = drawStateFlags();
    if (!scene3D_) scene3D_ = std::make_unique<render::MapDrawStateGL>(gl, flags);
    scene3D_->setFlags(flags);
    return scene3D_.get();
}

render::JamOverlay* MapWindow::shownJamOverlay() {
    app::TrafficSource* jams = MapServices::current().shownJams();
    if (jams != jamOverlaySource_) {
        jamOverlay_ = jams != nullptr ? std::make_unique<render::TrafficJamOverlay>(*jams) : nullptr;
        jamOverlaySource_ = jams;
    }
    return jamOverlay_.get();
}

void MapWindow::refreshScene3D() {
    if (scene3D_) scene3D_->clearBatches();
}

bool MapWindow::needsRepaint(const os::Rect& rect) {
    if (mapDirty_) return true;
    if (!viewMoving() && !frameComplete_) return true;
    const bool idle = current_ == press_ && !view_->differs(lastDrawnView_) && buffer_ &&
                      buffer_->width() == width_ && buffer_->height() == height_ && !scroller_.isRunning();
    render::SkinHolder* skins = render::SkinHolder::instance();
    const bool sameSkin = skins == nullptr || (skins->isNight() ? 1 : 0) == nightDrawn_;
    if (idle && sameSkin) return BaseDlg::needsRepaint(rect);
    return true;
}

bool MapWindow::viewMoving() const {
    return dragState_ == kPanning || dragState_ == kRotating || gestures_.active || scroller_.isRunning() ||
           frameView_.differs(*view_);
}

void MapWindow::paint(graphics::Painter& painter) {
    // A page of its own is on its way over the map: it paints, not the map.
    if (PageDlg::record().paintSuppressed) return;
    const os::Rect all(0, 0, painter.width(), painter.height());
    if (!firstPaint_ || frameComplete_) {
        drawMapLayer(painter);
    } else {
        // The very first paint: the background only, and at once another
        // paint, so that the window shows before the first frame is ready.
        fillBackground(painter, all);
        ui::DialogServices::requestUpdate();
    }
    firstPaint_ = 0;
    BaseDlg::paint(painter);
}

void MapWindow::drawMapLayer(graphics::Painter& painter) {
    const os::Rect all(0, 0, painter.width(), painter.height());
    if (!currentSkin()) return;
    if (map::Map::currentMap() == nullptr) {
        fillBackground(painter, all);
        return;
    }
    bool rendered = false;
    if (shown_) rendered = renderFrame(painter);
    if (!rendered) {
        fillBackground(painter, all);
        if (!shown_) return;
    }
    MapOverlays& overlays = this->overlays();
    if (!card_.hidden() && !overlays.popupOpen()) overlays.drawCursorCard(painter, lastDrawnView_, card_);
}

void MapWindow::updateWarningsPanel() {
    os::RefPtr<UpcomingWarning> picked[2];
    std::size_t count = 0;
    MapWarningsDisplay* display = controls_ ? &controls_->warningsDisplay() : nullptr;
    const bool shows =
        display != nullptr && !isFreeMap() &&
        static_cast<std::uint32_t>(frameView_.scaleLevel()) <= render::MapViewport::rotationLimitLevel();
    if (shows) {
        // The first filling station and the first food place ahead.
        for (const std::int32_t kind : {3, 5})
            if (os::RefPtr<UpcomingWarning> w = display->firstOfKind(kind)) picked[count++] = w;
        if (count == 2 && display->comesBefore(*picked[1], *picked[0])) std::swap(picked[0], picked[1]);
        if (count == 2 && display->numericValue(*picked[1]) != display->numericValue(*picked[0])) count = 1;
    }
    if (count == 0) {
        warningsPanel_.reset();
        return;
    }
    if (!warningsPanel_) {
        warningsPanel_ = display->makePanel();
        if (!warningsPanel_) return;
        overlayLayer_->addChild(&warningsPanel_->widget());
        ui::DialogServices::requestUpdate();
    }
    if (!warningsPanel_->takeWarnings(std::span<const os::RefPtr<UpcomingWarning>>(picked, count)))
        warningsPanel_.reset();
}

void MapWindow::drawOverlays(render::MapRenderContext& ctx) {
    MapOverlays& overlays = this->overlays();
    settings::Settings& s = settings::Settings::instance();
    overlays.beginOverlays(ctx);
    const bool friends = s.FriendsServiceEnabled.get();
    if (topDownView(ctx.view())) {
        if (!markersDrawn_) {
            markersDrawn_ = 1;
            overlays.drawMarkers(ctx);
        }
        // The vehicle's marker while GPS is on; the tilted view's road rows
        // draw it between the roads of its height instead.
        app::VehiclePosition* vehicle = ctx.vehicle();
        graphics::Painter* painter = ctx.framePainter();
        if (vehicle != nullptr && painter != nullptr && vehicle->gpsConnected()) {
            os::Rect covered;
            render::PositionMarker::draw(*painter, ctx, *vehicle, covered);
        }
        overlays.drawDispatchVehicles(ctx);
        overlays.drawFriends(ctx, friends);
    } else {
        overlays.drawDispatchVehicles(ctx);
        overlays.drawFriends(ctx, friends);
        if (spareBuffers_[0] && spareBuffers_[1])
            overlays.drawWaypoints3D(ctx, *spareBuffers_[0], *spareBuffers_[1]);
    }
    overlays.drawPostPass(ctx);
    if (s.ShowWaypoints.get()) overlays.drawWaypoints(ctx);
    if (s.EnableEvents.get()) overlays.drawRoadEvents(ctx, card_);
    if (s.ShowWaypoints.get()) overlays.drawWaypointLabels(ctx);
}

bool MapWindow::renderFrame(graphics::Painter& painter) {
    if (width_ <= 0 || height_ <= 0) return false;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application != nullptr && !application->hasWindow(this)) return false;
    const bool drawn = prepareAndDraw(painter);
    // No module animates the map yet: while the view moves or the frame was
    // cut short another frame follows, otherwise the window goes idle.
    if (!frameComplete_ || view_->differs(lastDrawnView_) || scroller_.isRunning() ||
        frameView_.differs(*view_))
        ui::DialogServices::requestUpdate();
    return drawn;
}

bool MapWindow::partialShiftFits(std::int32_t dx, std::int32_t dy) const {
    const std::int32_t s = std::abs(frameView_.rotationSin);
    const std::int32_t c = std::abs(frameView_.rotationCos);
    const std::int32_t ax = std::abs(dx), ay = std::abs(dy);
    if (s == 0) return ax < width_ / 2 && ay < height_ / 2;
    return s * ay + c * ax < (s * height_ + c * width_) / 4 &&
           s * ax + c * ay < (s * width_ + c * height_) / 4;
}

bool MapWindow::prepareAndDraw(graphics::Painter& painter) {
    if (mapDirty_) {
        gFullRedraw = true;
        frameComplete_ = 0;
        mapDirty_ = 0;
    }
    const os::Point size = screenSize();

    // The pan since the last frame: a drag from the press point to where the
    // finger is, or the fling's motion.
    bool panned = false;
    os::Point from = press_, to = current_;
    if (scroller_.isRunning()) {
        const ui::ScrollDelta step = scroller_.step();
        if (step.dx != 0 || step.dy != 0) {
            from = current_;
            to = os::Point{current_.x + step.dx, current_.y + step.dy};
            press_ = current_ = to;
            panned = true;
        }
    } else if (current_ != press_ && dragState_ == kPanning) {
        panned = true;
        leaveFollowing();
        press_ = current_;
    }

    // The waypoint layer's spare buffers: gone with another size or skin,
    // made for a tilted view.
    const bool night = render::SkinHolder::instance() != nullptr && render::SkinHolder::instance()->isNight();
    if (spareBuffers_[0] && (spareBuffers_[0]->width() != width_ || spareBuffers_[0]->height() != height_ ||
                             spareNight_ != (night ? 1 : 0))) {
        spareBuffers_[0].reset();
        spareBuffers_[1].reset();
    }
    if (!topDownView(*view_) && !spareBuffers_[0]) {
        for (std::unique_ptr<graphics::Painter>& spare : spareBuffers_)
            spare = std::make_unique<graphics::Painter>(painter.format(), width_, height_);
        spareNight_ = night ? 1 : 0;
    }

    if (!buffer_ || buffer_->width() != width_ || buffer_->height() != height_) {
        buffer_ = std::make_unique<graphics::Painter>(painter.format(), width_, height_);
        fillBackground(*buffer_, os::Rect(0, 0, width_, height_));
        gFullRedraw = true;
    }

    std::int32_t dx = 0, dy = 0;
    if (panned) {
        // Neither end of the pan may lie above the view's top margin (the
        // sky of a tilted view has no ground under it).
        const std::int32_t top = view_->skyLine();
        const std::int32_t raise = std::max(0, top - std::min(from.y, to.y));
        from.y += raise;
        to.y += raise;
        dx = to.x - from.x;
        dy = to.y - from.y;
        view_->panByScreenDelta(&positionStore_, from, to);
        frameView_.center = view_->center;
    }

    // The route panel may keep the vehicle off the middle of the screen.
    const std::int32_t anchor = controls_ ? controls_->routePanelAnchor() : -1;
    if (anchor >= 0) {
        frameView_.setAnchorOverride(anchor);
        view_->setAnchorOverride(anchor);
    } else if (view_->anchorOverrideX >= 0 || frameView_.anchorOverrideX >= 0) {
        frameView_.clearAnchorOverride();
        view_->clearAnchorOverride();
    }

    settings::Settings& s = settings::Settings::instance();
    if (frameView_.rotation != view_->rotation && !s.KeepVisible.get() && !autoLevelBlocked_) {
        view_->setRotation(frameView_.rotation);
        manualRotation_ = 0;
        refreshControls();
    }

    const bool scaleDiffered = frameView_.scale != view_->scale;
    if (scaleDiffered || frameView_.rotation != view_->rotation) gFullRedraw = true;
    frameView_.animateTowards(*view_, size, units_, s.SmoothZoom.get());
    if (scaleDiffered && frameView_.scale == view_->scale) reanchorCard(false);

    const bool topDown = topDownView(frameView_);
    graphics::Painter& target = topDown ? painter : *buffer_;

    render::FrameRequest request;
    bool partial = false;
    if (panned && !gFullRedraw && topDown && !frameView_.isGlobe()) {
        if (partialShiftFits(dx, dy)) {
            partial = true;
            const bool turned = frameView_.rotationSin != 0;
            // The band the pan uncovered along the top or bottom, and the
            // one along the left or right over the rows the first leaves.
            os::Rect band(0, 0, width_, 0);
            if (dy > 0)
                band = os::Rect(0, 0, width_, dy);
            else if (dy < 0)
                band = os::Rect(0, height_ + dy, width_, height_);
            os::Rect side(0, 0, 0, 0);
            const std::int32_t rowsTop = dy > 0 ? dy : 0;
            const std::int32_t rowsBottom = dy < 0 ? height_ + dy : height_;
            if (dx > 0)
                side = os::Rect(0, rowsTop, dx, rowsBottom);
            else if (dx < 0)
                side = os::Rect(width_ + dx, rowsTop, width_, rowsBottom);
            if (!band.isEmpty()) fillBackground(target, band);
            if (!side.isEmpty()) fillBackground(target, side);
            const os::Rect first = band.isEmpty() ? side : band;
            const os::Rect second = side.isEmpty() ? band : side;
            request.dualClip = true;
            request.dualA = mapRectOf(frameView_, first, turned);
            request.dualB = mapRectOf(frameView_, second, turned);
            request.fillBackground = false;
        } else {
            gFullRedraw = true;
        }
    }

    os::Rect visible;
    frameView_.visibleMapRect(size, visible);
    const bool moving = viewMoving();
    bool complete = false;
    const std::uint32_t start = os::getTickCount();
    markersDrawn_ = 0;
    if (visible.isEmpty()) {
        fillBackground(target, os::Rect(0, 0, width_, height_));
        complete = true;
    } else {
        request.painter = &target;
        request.drawRect = os::Rect(0, 0, width_, height_);
        request.view = &frameView_;
        request.skin = currentSkin();
        request.screen = render::FrameScreen{width_, height_, 0};
        request.isMain = true;
        request.drawState = sceneForFrame();
        request.busy = moving;
        request.vehicle = host_->vehiclePosition();
        if (routePainters_) request.routes = &routePainters_->frameRoutes();
        request.jams = shownJamOverlay();
        ctx_->setInteractive(moving);
        complete = render::MapFrame::runFrame(*ctx_, request);
        ctx_->setInteractive(false);
    }
    const std::uint32_t elapsed = os::getTickCount() - start;
    frameComplete_ = complete ? 1 : 0;
    if (isOnTop()) averager_.add(elapsed);

    if (partial) {
        // The rest of the picture is the previous frame's, moved with the pan.
        const std::int32_t x0 = std::max(0, dx), y0 = std::max(0, dy);
        const std::int32_t w = width_ - std::abs(dx), h = height_ - std::abs(dy);
        if (w > 0 && h > 0) graphics::Painter::blitRect(*buffer_, target, x0, y0, w, h, x0 - dx, y0 - dy);
    }
    if (topDown)
        graphics::Painter::blitRect(painter, *buffer_, 0, 0, width_, height_, 0, 0);
    else
        graphics::Painter::blitRect(*buffer_, painter, 0, 0, width_, height_, 0, 0);

    lastDrawnView_ = frameView_;
    lastFramePartial_ = partial ? 1 : 0;
    if (render::SkinHolder* skins = render::SkinHolder::instance()) nightDrawn_ = skins->isNight() ? 1 : 0;
    if ((complete && !partial) || (!complete && moving)) gFullRedraw = false;
    ++framesDrawn_;

    // The card's popup follows it: the friend or else the object under it,
    // while no popup is open and no drag runs.
    MapOverlays& overlays = this->overlays();
    if (!card_.hidden() && !overlays.popupOpen() && dragState_ != kPanning && dragState_ != kRotating)
        overlays.showPopupUnderCard(card_, s.FriendsServiceEnabled.get());
    overlays.followView(lastDrawnView_);
    updateWarningsPanel();
    return true;
}

}  // namespace screens
