// The map control of the map point dialogs that the user can move: a press
// dragged on it pans the map under the finger, a release while moving flings
// it on, two fingers zoom it around the place between them, the zoom keys step
// it one level, and a zoom can keep any point of the map still.  A press that
// stays within the pan slop is a tap: the cursor card moves to the point
// tapped, and the dialog hears the click as before.
//
// The motions after the finger (the fling, the zoom steps) run as the
// control's layer, on the application's timers; a new press or pinch ends
// the one under way.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "render/view/MapGestureTracker.h"
#include "screens/mapscreen/MapAnimations.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"

namespace screens::mapcontrol {

class InteractiveMapControl : public MapControl {
public:
    InteractiveMapControl(ui::Widget* parent, bool extras);
    ~InteractiveMapControl() override;

    // --- The dialog's gestures -------------------------------------------------------------------
    // Points are the window's pixels, as the window layer reports them.
    // The second finger came down.
    void beginPinch(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // The fingers moved: the view follows them, zoomed and moved so that the
    // map first touched stays under the fingers.  Begins a pinch that has
    // not begun.
    void updatePinch(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // (x, y): the finger that stays, or (-1, -1).  The view settles on the
    // whole level the fingers were heading for, around the place between
    // them.
    void endPinch(std::int32_t x, std::int32_t y);
    // One level finer or coarser, smoothly; nothing at the end of the level
    // range.  A step while one is under way goes on from where that one was
    // going.
    void zoomIn();
    void zoomOut();
    // To the level (clamped to the view's range), smoothly, the map point
    // under the window point staying where it is.
    void zoomAroundPoint(const os::Point& window, float level);

    bool pinching() const { return gestures_.active; }
    bool panning() const { return drag_ == Drag::kPanning; }
    // The last press panned the map: its click is no tap.
    bool pannedLastPress() const { return panned_ != 0; }

    // The timers the motions run on; null: the application's.  For tests.
    void setAnimationTimers(AnimationTimers* timers) { timers_ = timers; }

    // --- Widget ----------------------------------------------------------------------------------
    // The view's screen is the control from the start, so that a press
    // before the first frame finds the right map point.
    void setSize(const ui::Size& size) override;
    void onPress(ui::UIEvent& event) override;
    void onDrag(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    // A tap; the click of a press that panned is no tap.
    void onClick(ui::UIEvent& event) override;
    void onFling(ui::UIEvent& event) override;
    // The dialog goes under another window: the motion stops with it.
    void stopAnimation() override;

private:
    enum class Drag : std::uint8_t { kIdle, kPressed, kPanning };

    os::Point toLocal(const os::Point& window) const;
    // A fling stops where it is, a zoom lands on its target.
    void endMotion();
    // Runs the move as the layer; one that has nothing to run on lands at
    // once.
    void startMove(std::unique_ptr<ViewMoveAnimation> move);
    void stepLevel(std::int32_t direction);
    // The view at the level, around the view's anchor.
    render::MapViewport viewAtLevel(float level) const;
    void zoomAroundLocal(const os::Point& local, float level);
    void redraw();

    Drag drag_ = Drag::kIdle;
    // The last press panned: its click is no tap, its release may fling.
    std::uint8_t panned_ = 0;
    // Where the press went down, in the control's pixels, and the map point
    // there, which the pan keeps under the finger.
    os::Point press_{0, 0};
    os::Point pressMap_{0, 0};
    render::MapGestureTracker gestures_;
    // The view's rotation when the pinch began: the fingers zoom and move
    // this map, they do not turn it.
    std::int32_t pinchRotation_ = 0;
    AnimationTimers* timers_ = nullptr;
};

}  // namespace screens::mapcontrol
