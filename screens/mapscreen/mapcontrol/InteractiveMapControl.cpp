#include "screens/mapscreen/mapcontrol/InteractiveMapControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "screens/mapscreen/MapInput.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"

namespace screens::mapcontrol {

namespace {

float clampLevel(float level) {
    const auto finest = 0.0f;
    const auto coarsest = static_cast<float>(render::MapViewport::maxScaleLevel());
    return std::clamp(level, finest, coarsest);
}

}  // namespace

InteractiveMapControl::InteractiveMapControl(ui::Widget* parent, bool extras) : MapControl(parent, extras) {}

// The layer goes with the base, which knows it; its timer dies with it.
InteractiveMapControl::~InteractiveMapControl() = default;

os::Point InteractiveMapControl::toLocal(const os::Point& window) const {
    return os::Point{window.x - x(), window.y - y()};
}

void InteractiveMapControl::redraw() {
    markDirty();
    ui::DialogServices::requestUpdate();
}

// --- Motions --------------------------------------------------------------------------------------

void InteractiveMapControl::endMotion() {
    ViewAnimation* motion = layer();
    if (motion == nullptr) return;
    if (auto* move = dynamic_cast<ViewMoveAnimation*>(motion))
        move->finish();
    else
        motion->stop();
    setLayer(nullptr);
    redraw();
}

void InteractiveMapControl::startMove(std::unique_ptr<ViewMoveAnimation> move) {
    ViewMoveAnimation* started = move.get();
    setLayer(std::move(move));
    // A view already at the target starts no timer, and neither does a
    // program without timers: a layer that never steps would keep every
    // frame a quick one.
    if (layer() == started && !started->running()) {
        started->finish();
        setLayer(nullptr);
    }
    redraw();
}

render::MapViewport InteractiveMapControl::viewAtLevel(float level) const {
    render::MapViewport target = view();
    target.setScale(size(), units(), nullptr, level);
    return target;
}

void InteractiveMapControl::stepLevel(std::int32_t direction) {
    // From where a step under way was going, else from the view; a view
    // between two levels steps to the next whole one.
    const auto* running = dynamic_cast<const ViewMoveAnimation*>(layer());
    const float from = running != nullptr ? running->target().scale : view().scale;
    const float level = clampLevel(direction < 0 ? std::ceil(from) - 1.0f : std::floor(from) + 1.0f);
    if (level == from) return;
    startMove(std::make_unique<ViewMoveAnimation>(view(), this, *this, viewAtLevel(level), timers_));
}

void InteractiveMapControl::zoomIn() { stepLevel(-1); }

void InteractiveMapControl::zoomOut() { stepLevel(1); }

void InteractiveMapControl::zoomAroundPoint(const os::Point& window, float level) {
    zoomAroundLocal(toLocal(window), level);
}

void InteractiveMapControl::zoomAroundLocal(const os::Point& local, float level) {
    os::Point focus;
    view().screenToMap(local.x, local.y, focus);
    startMove(std::make_unique<ZoomAroundPointAnimation>(view(), this, *this, viewAtLevel(clampLevel(level)),
                                                         focus, timers_));
}

// --- Pinch -----------------------------------------------------------------------------------------

void InteractiveMapControl::beginPinch(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    endMotion();
    drag_ = Drag::kIdle;
    os::Point anchor;
    view().screenAnchor(anchor);
    // As the main map: the tracker's thresholds at its own defaults.
    gestures_.prepare(view(), anchor, render::MapGestureTracker::Screen{width(), height(), 0});
    const os::Point a = toLocal(os::Point{x1, y1}), b = toLocal(os::Point{x2, y2});
    gestures_.beginPinch(view(), a.x, a.y, b.x, b.y);
    pinchRotation_ = view().rotation;
    setQuick(true);
}

void InteractiveMapControl::updatePinch(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!gestures_.active) beginPinch(x1, y1, x2, y2);
    const os::Point a = toLocal(os::Point{x1, y1}), b = toLocal(os::Point{x2, y2});
    if (!gestures_.updatePinch(view(), a.x, a.y, b.x, b.y)) return;
    if (gestures_.targetRotation != pinchRotation_) {
        // The twist stays out: the center is worked out again for the
        // unturned map.
        gestures_.targetRotation = pinchRotation_;
        gestures_.applyToView(a.x, a.y, b.x, b.y);
    }
    setScale(gestures_.targetScale);
    setCenter(gestures_.targetCenter);
    redraw();
}

void InteractiveMapControl::endPinch(std::int32_t, std::int32_t) {
    if (!gestures_.active) return;
    // The whole level the fingers were heading for: coarser when the last
    // step zoomed out, else finer.
    const float scale = gestures_.targetScale;
    const float level = gestures_.scaleGrew ? std::ceil(scale) : std::floor(scale);
    const render::MapGestureTracker::Fingers& last = gestures_.lastFingers;
    const os::Point between{(last.v[0] + last.v[2]) / 2, (last.v[1] + last.v[3]) / 2};
    gestures_.reset();
    setQuick(false);
    zoomAroundLocal(between, level);
}

// --- Pointer ---------------------------------------------------------------------------------------

void InteractiveMapControl::setSize(const ui::Size& newSize) {
    MapControl::setSize(newSize);
    view().setScreenRect(os::Point{width(), height()}, kAnchorMode);
}

void InteractiveMapControl::onPress(ui::UIEvent& event) {
    endMotion();
    drag_ = Drag::kPressed;
    panned_ = 0;
    press_ = toLocal(event.position());
    view().screenToMap(press_.x, press_.y, pressMap_);
    event.handled = 1;
}

void InteractiveMapControl::onDrag(ui::UIEvent& event) {
    if (drag_ == Drag::kIdle) return;
    event.handled = 1;
    const os::Point to = toLocal(event.current);
    if (drag_ == Drag::kPressed) {
        const std::int32_t slop = panSlopPixels();
        if (std::abs(to.x - press_.x) <= slop && std::abs(to.y - press_.y) <= slop) return;
        drag_ = Drag::kPanning;
        panned_ = 1;
        setQuick(true);
    }
    // From where the pressed point is now, not from the last move, so that
    // rounding never piles up over a long drag.
    os::Point from;
    view().mapToScreenInt(pressMap_.x, pressMap_.y, from);
    if (from == to) return;
    view().panByScreenDelta(nullptr, from, to);
    redraw();
}

void InteractiveMapControl::onRelease(ui::UIEvent& event) {
    if (drag_ == Drag::kIdle) return;
    event.handled = 1;
    if (drag_ == Drag::kPanning) {
        // The frame in full now that the finger is off.
        setQuick(false);
        redraw();
    }
    drag_ = Drag::kIdle;
}

void InteractiveMapControl::onClick(ui::UIEvent& event) {
    if (panned_) {
        event.handled = 1;
        return;
    }
    const os::Point at = toLocal(event.position());
    os::Point point;
    view().screenToMap(at.x, at.y, point);
    showCard(point, 0.0f, nullptr);
    redraw();
    MapControl::onClick(event);
}

void InteractiveMapControl::onFling(ui::UIEvent& event) {
    if (!panned_ || drag_ != Drag::kIdle) return;
    panned_ = 0;
    const os::Point from = toLocal(event.position());
    setLayer(std::make_unique<FlingAnimation>(view(), this, *this, event.velocityX, event.velocityY, from.x,
                                              from.y, timers_));
    // Without timers it would never step, and keep every frame a quick one.
    if (layer() != nullptr && !layer()->running()) setLayer(nullptr);
    event.handled = 1;
    redraw();
}

void InteractiveMapControl::stopAnimation() {
    MapControl::stopAnimation();
    endMotion();
    if (gestures_.active) {
        gestures_.reset();
        setQuick(false);
    }
    drag_ = Drag::kIdle;
}

}  // namespace screens::mapcontrol
