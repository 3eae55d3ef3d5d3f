// How the view follows the vehicle and when it stops: KeepVisible, browse
// mode and its timers, 2D and 3D, north up and track up, and fitting points
// into the part of the screen the controls leave free.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "base/system/Clock.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/SkinHolder.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/route/RouteMarkers.h"
#include "settings/Settings.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

namespace {

settings::Settings& theSettings() { return settings::Settings::instance(); }

// False as well when there is no application or it has no GPS controller, so callers need no null
// checks of their own.
bool gpsOn() {
    app::Application* application = app::Application::instance();
    app::GpsControllerSeam* gps = application ? application->gpsController() : nullptr;
    return gps != nullptr && gps->isHubRunning();
}

bool isTopDownView(const render::MapViewport& view) { return view.tilt() == view.topDownTilt(); }

}  // namespace

// The return timer is restarted on every call, even when following is already off, so each further
// pan or zoom puts the return off again. The controls are refreshed only when KeepVisible really
// changes.
void MapWindow::leaveFollowing() {
    restartFollowReturn();
    if (theSettings().KeepVisible.get()) {
        theSettings().KeepVisible.set(false);
        refreshControls();
    }
}

void MapWindow::returnToFollowing() {
    stopTimer(kFollowReturnTimer);
    followReturnMs_ = -1;
    setRotation(0, false, false);
    refreshControls();
    if (!theSettings().KeepVisible.get()) {
        theSettings().KeepVisible.set(true);
        refreshControls();
    }
    // Runs after KeepVisible is set, because onPositionTimer recentres on the vehicle only while
    // that setting is on.
    if (gpsOn()) onPositionTimer();
}

// Calling it again while browsing only restarts the countdown. A FollowObjectTime of 10 gives
// 10000 ms; 0 starts no timer, so browse mode then lasts until something calls leaveBrowse.
void MapWindow::enterBrowse() {
    stopTimer(kBrowseTimer);
    const bool was = browsing_ != 0;
    browsing_ = 1;
    const std::int32_t seconds = theSettings().FollowObjectTime.get();
    if (seconds != 0) startTimer(kBrowseTimer, static_cast<std::uint32_t>(seconds) * 1000u);
    if (!was) refreshControls();
}

void MapWindow::leaveBrowse() {
    stopTimer(kBrowseTimer);
    const bool was = browsing_ != 0;
    browsing_ = 0;
    // Both flags must be set before the position update: applyAutoZoom does nothing while
    // browsing_ is set, and onPositionTimer calls it only when followPending_ is set.
    followPending_ = 1;
    onPositionTimer();
    if (was) refreshControls();
}

// The argument reads the other way round from the name: true leaves browse mode, false enters it.
void MapWindow::setBrowse(bool leave) {
    if (!leave) {
        enterBrowse();
        return;
    }
    // Cleared first because leaveBrowse can run the auto zoom filter at once, which would
    // otherwise still hold samples from before browsing.
    autoZoomSample_.clear();
    leaveBrowse();
}

void MapWindow::followVehicle() {
    returnToFollowing();
    autoZoomSample_.clear();
    leaveBrowse();
    scroller_.stop();
    hideCursorCard();
}

// A turned map or an open card counts as free even without GPS. Otherwise there must be a matched
// vehicle position, and the view must be either not following it or in browse mode.
bool MapWindow::isFreeMap() {
    if (manualRotation_ || !card_.hidden()) return true;
    if (!gpsOn()) return false;
    app::VehiclePosition* history = host_->vehiclePosition();
    std::int32_t x = 0, y = 0;
    if (history == nullptr || !history->matchedPosition(x, y)) return false;
    return !theSettings().KeepVisible.get() || browsing_;
}

// Mode 1 asks for the tilted view, any other value for the flat one. The tilt is compared before
// and after because the view may refuse, and then the controls need no refresh.
void MapWindow::set3D(std::int32_t mode) {
    const bool wasTopDown = isTopDownView(*view_);
    view_->set3D(screenSize(), mode == 1);
    if (wasTopDown != isTopDownView(*view_)) refreshControls();
    markMapDirty();
}

void MapWindow::setMapView(std::int32_t mode) {
    if (theSettings().MapView.get() == mode) return;
    set3D(mode);
    // A view that cannot tilt here stores 2D.
    theSettings().MapView.set(isTopDownView(*view_) ? 0 : 1);
}

// If the view refused to tilt, 0 is still stored, so the next toggle asks for 3D again.
void MapWindow::toggle3D() { setMapView(theSettings().MapView.get() != 1 ? 1 : 0); }

void MapWindow::applyOrientation() {
    const bool trackUp = theSettings().MapOrientation.get() == 1;
    view_->setScreenRect(screenSize(), anchorMode());
    if (trackUp) {
        setRotation(view_->rotation, false, false);
        refreshControls();
        onPositionTimer();
    } else {
        setRotation(0, true, false);
    }
    // Copied after the anchor and rotation are settled, so that the drawn views start out equal to
    // the new view.
    lastDrawnView_ = *view_;
    frameView_ = *view_;
    markMapDirty();
}

std::int32_t MapWindow::anchorMode() const { return theSettings().MapOrientation.get() == 1 ? 2 : 1; }

// Choosing the stored mode again reapplies it directly; a different mode is only written to the
// setting here.
void MapWindow::setOrientation(std::int32_t mode) {
    if (theSettings().MapOrientation.get() == mode)
        applyOrientation();
    else
        theSettings().MapOrientation.set(mode);
}

void MapWindow::toggleOrientation() { setOrientation(theSettings().MapOrientation.get() == 0 ? 1 : 0); }

void MapWindow::onPositionChanged() { onPositionTimer(); }

// Reads the matched position, runs a pending auto zoom, recentres if following, and marks the map
// dirty only when the vehicle's move can be seen. A target of (0,0) stands for no position
// throughout.
void MapWindow::onPositionTimer() {
    app::VehiclePosition* history = host_->vehiclePosition();
    std::int32_t x = 0, y = 0;
    const bool valid = history != nullptr && history->matchedPosition(x, y);
    // The request is used up even without a valid position. The zoom comes before the screen
    // positions below are computed, since it can change the scale they depend on.
    if (followPending_) {
        followPending_ = 0;
        // The history keeps no speed flag of its own: the fix processor's
        // speed goes with a valid position.
        applyAutoZoom(os::Point{x, y}, valid, valid);
    }
    os::Point target{0, 0};
    if (valid) {
        target = os::Point{x, y};
        os::Point onScreen, anchor, last;
        view_->mapToScreenInt(x, y, onScreen);
        view_->screenAnchor(anchor);
        if (theSettings().KeepVisible.get() && !(onScreen == anchor)) {
            view_->setCenter(&positionStore_, target);
        } else if (!(lastFollowed_ == os::Point{0, 0})) {
            // A move within one pixel is dropped: if the old and new points both land on 240,180,
            // target goes back to the old point and nothing is redrawn. As lastFollowed_ keeps the
            // older point, slow steps add up until they cross a pixel.
            view_->mapToScreenInt(lastFollowed_.x, lastFollowed_.y, last);
            if (last == onScreen) target = lastFollowed_;
        }
    }
    if (!(target == lastFollowed_)) {
        os::Rect visible;
        view_->visibleMapRect(screenSize(), visible);
        // Either end of the move is enough: a vehicle that left the screen, or whose position was
        // lost, must still be erased from where it was drawn.
        const bool targetShows = !(target == os::Point{0, 0}) && visible.containsPoint(target);
        const bool lastShows = !(lastFollowed_ == os::Point{0, 0}) && visible.containsPoint(lastFollowed_);
        if (targetShows || lastShows) markMapDirty();
    }
    lastFollowed_ = target;
    if (theSettings().GpsEnableExtrapolation.get() && gpsOn()) {
        stopTimer(kExtrapolationTimer);
        if (visible_ || isOnTop()) startTimer(kExtrapolationTimer, kExtrapolationMs);
    }
}

void MapWindow::showFitRect(std::int32_t rotation, const os::Rect& rect) {
    setRotation(rotation, true, false);
    // With KeepVisible left on, the next position update would centre on the vehicle and lose the
    // rectangle.
    leaveFollowing();
    const os::Rect* area = freeRect_.isEmpty() ? nullptr : &freeRect_;
    view_->showRect(screenSize(), units_, &positionStore_, rect, area);
    reanchorCard(false);
    scroller_.stop();
    ui::DialogServices::requestUpdate();
}

void MapWindow::fitRoute() {
    // A fling still under way would carry the view off the route again.
    scroller_.stop();
    showWholeRoute(*this);
    reanchorCard(false);
}

void MapWindow::centerOn(const os::Point& point, std::int32_t rotation, std::int32_t level) {
    view_->setCenter(&positionStore_, point);
    setRotation(rotation, true, false);
    leaveFollowing();
    setLevel(level, true);
    scroller_.stop();
    ui::DialogServices::requestUpdate();
}

void MapWindow::panBy(std::int32_t dx, std::int32_t dy) {
    os::Point anchor;
    view_->screenAnchor(anchor);
    // The shift is given as a drag between two screen points: with the anchor at 240,300, a dx of
    // 10 drags from there to 250,300.
    view_->panByScreenDelta(&positionStore_, anchor, os::Point{anchor.x + dx, anchor.y + dy});
    leaveFollowing();
    ui::DialogServices::requestUpdate();
}

void MapWindow::reanchorCard(bool clearAnchor) {
    // Without a card there is nothing to keep in place: the drawn view goes
    // on stepping toward the new scale (and the wheel's catch-up measures
    // against it).
    if (card_.hidden()) {
        if (clearAnchor) panAnchorSet_ = 0;
        return;
    }
    // With a card open the drawn view takes the new scale at once, then shifts so that the
    // anchored map point returns to its screen place. If scaling moved it from 200,150 to 180,140,
    // the pan brings it back by 20,10.
    frameView_.setScale(screenSize(), units_, nullptr, view_->scale);
    if (panAnchorSet_) {
        os::Point now;
        frameView_.mapToScreenInt(panAnchorMap_.x, panAnchorMap_.y, now);
        frameView_.panByScreenDelta(nullptr, now, panAnchorScreen_);
    }
    if (clearAnchor) panAnchorSet_ = 0;
    resetCardTolerance();
}

void MapWindow::resetCardTolerance() {
    os::Point at;
    view_->mapToScreenInt(card_.point().x, card_.point().y, at);
    card_.setRadius(view_->tapRadiusAt(at.x, at.y));
}

// Without a current map the view keeps its place, but the scene and the map are still refreshed.
void MapWindow::refitView() {
    if (map::Map::currentMap() != nullptr) fitToMaps();
    if (app::Application* application = app::Application::instance()) application->postMessage(13, 0);
    refreshScene3D();
    markMapDirty();
}

// Shrinks the window rectangle control by control. Each control still overlapping the free part
// cuts off one side, keeping the strip above, left, below or right of it that scores highest.
// Strips are measured across the whole window, not the part still free.
void MapWindow::computeFreeMapRect() {
    const os::Rect area(0, 0, width_, height_);
    os::Rect free = area;
    for (const os::Rect& r : controlRects_) {
        const os::Rect cut = os::Rect::intersection(r, free);
        if (cut.isEmpty()) continue;
        const std::int64_t w = area.width(), h = area.height();
        const std::int32_t vertical = std::min(cut.y0 - area.y0, area.y1 - cut.y1);
        const std::int32_t horizontal = std::min(cut.x0 - area.x0, area.x1 - cut.x1);
        // Weights the side strips by the nearest window edge. In an 800 by 480 window, a button at
        // 10,0 to 110,100 is nearest the top, so k is 0.7: right scores 690*480*0.7 = 231840,
        // below 800*380 = 304000, and the free part starts at y 100. Unweighted, right would win
        // with 331200.
        const double k = vertical < horizontal ? 0.7 : (vertical > horizontal ? 1.3 : 1.0);
        const double above = static_cast<double>(w * (cut.y0 - area.y0));
        const double below = static_cast<double>(w * (area.y1 - cut.y1));
        const double left = static_cast<double>((cut.x0 - area.x0) * h) * k;
        const double right = static_cast<double>((area.x1 - cut.x1) * h) * k;
        // Ties go in the order above, left, below, right.
        const double best = std::max({above, left, below, right});
        if (best == above)
            free.y1 = std::min(free.y1, cut.y0);
        else if (best == left)
            free.x1 = std::min(free.x1, cut.x0);
        else if (best == below)
            free.y0 = std::max(free.y0, cut.y1);
        else
            free.x0 = std::max(free.x0, cut.x1);
    }
    // When the controls leave nothing free, the previous rectangle stays in use.
    if (!free.isEmpty()) freeRect_ = free;
}

}  // namespace screens

namespace screens {

void MapWindow::applyAutoZoom(const os::Point& position, bool valid, bool speedValid) {
    if (browsing_ || !valid) return;
    render::SkinHolder* skins = render::SkinHolder::instance();
    render::Skin* skin = skins ? skins->skin().get() : nullptr;
    std::int32_t level = 0;
    const std::span<const os::Rect> rects(controlRects_.data(), controlRects_.size());
    if (!autoZoom_.computeLevel(skin, units_, *view_, position, rects, true, speedValid, level)) return;
    const auto current = static_cast<std::int32_t>(view_->scaleLevel());
    // The filter is fed even when the computed level equals the current one, because the
    // comparison comes after it.
    autoZoomSample_.filter(level, current, os::getTickCount());
    if (level == current) return;
    applyLevel(level);
    refreshControls();
}

}  // namespace screens
