// What the map does with pointer, wheel, two-finger and key input: pans,
// rotation by a slide along the bottom strip, flings, pinches and zoom steps.

#include <cmath>
#include <cstdlib>

#include "app/base/ApplicationBase.h"
#include "app/fixdispatch/PositionSimulation.h"
#include "base/system/Clock.h"
#include "graphics/display/Screen.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "render/context/MapRenderContext.h"
#include "screens/mapscreen/MapInput.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/StdDlg.h"

namespace screens {

namespace {

// The key codes the map reacts to (the window layer's virtual keys).
constexpr std::uint8_t kKeyEnter = 13;
// Up and Down share the repeat-limited zoom steps with the plus and minus keys; see onKey.
constexpr std::uint8_t kKeyUp = 38;
constexpr std::uint8_t kKeyDown = 40;

// Degrees a left or right key turns the simulated heading.
constexpr std::int32_t kSimulatedTurn = 5;

// The fling's motion keeps this share of its speed every step.
constexpr float kFlingDecay = 0.94f;

}  // namespace

// --- The window layer's slots -------------------------------------------------------------------

bool MapWindow::pointerDown(std::int32_t x, std::int32_t y) {
    // Comes before the base class gets the press, so the buttons return even when a control takes
    // it.
    showButtons();
    if (BaseDlg::pointerDown(x, y)) return true;
    return onPointerDown(x, y);
}

bool MapWindow::pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    if (BaseDlg::pointerMove(x, y, buttons)) return true;
    // Moves without the first button are ignored only while no drag is running; a drag under way
    // still gets them.
    if ((buttons & 1) == 0 && dragState_ == kIdle) return false;
    return onPointerMove(x, y);
}

bool MapWindow::pointerUp(std::int32_t x, std::int32_t y) {
    // Read before onPointerUp, which sets dragState_ back to idle; the tap decision below needs
    // the state from before the release.
    const std::int32_t state = dragState_;
    // Even when the base class takes the release, a press the map holds must still be ended, or
    // the drag state would outlive it.
    if (BaseDlg::pointerUp(x, y) && state == kIdle) return true;
    // A press that never became a pan or a rotation is a tap.
    const bool tap = state == kPressed || state == kPressedInStrip;
    const bool taken = onPointerUp(x, y);
    if (tap) onTap(x, y);
    return taken;
}

bool MapWindow::fling(std::int32_t x, std::int32_t y, float vx, float vy) {
    if (BaseDlg::fling(x, y, vx, vy)) return true;
    // onPointerUp records lastDragState_, so a fling has to arrive after the release. Only a pan
    // carries on moving; a tap or rotation does not.
    if (lastDragState_ != kPanning) return false;
    // At 0.94 a step, about 54 percent of the speed is left after ten steps.
    scroller_.start(vx, vy, kFlingDecay);
    ui::DialogServices::requestUpdate();
    return true;
}

void MapWindow::twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    BaseDlg::twoFingerDown(x1, y1, x2, y2);
    catchUp();
    // Closes the gap between the two points, so the next frame finds no leftover one-finger pan to
    // apply.
    current_ = press_;
    scroller_.stop();
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application != nullptr && !application->hasWindow(this)) return;
    closePopup(false, false);
    showButtons();
    restartHideTimers();
    pinchStart();
    gestures_.beginPinch(*view_, x1, y1, x2, y2);
}

// Runs before beginPinch, from the second finger's press or from a move that finds no active
// gesture. The state it sets is only a starting point: twoFingerMove changes it to rotating once
// the target angle departs from the view's.
void MapWindow::pinchStart() {
    os::Point anchor;
    view_->screenAnchor(anchor);
    gestures_.prepare(*view_, anchor, render::MapGestureTracker::Screen{width_, height_, 0});
    dragState_ = kPressedInStrip;
    manualRotation_ = 0;
    view_->setRotation(view_->rotation);
    refreshControls();
}

void MapWindow::twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!gestures_.active) {
        pinchStart();
        gestures_.beginPinch(*view_, x1, y1, x2, y2);
    }
    if (!gestures_.updatePinch(*view_, x1, y1, x2, y2)) return;
    // Taken before the view changes below, so the screen point belongs to the same view as the map
    // point under the pinch centre.
    panAnchorMap_ = gestures_.pinchCenterMap;
    view_->mapToScreenInt(panAnchorMap_.x, panAnchorMap_.y, panAnchorScreen_);
    if (dragState_ == kPressedInStrip && gestures_.targetRotation != view_->rotation) dragState_ = kRotating;
    setRotation(gestures_.targetRotation, true, true);
    view_->setScale(screenSize(), units_, &positionStore_, gestures_.targetScale);
    view_->setCenter(&positionStore_, gestures_.targetCenter);
    // The whole view is copied, so the drawn frame follows the fingers directly and has no
    // difference left to animate away.
    frameView_ = *view_;
    leaveFollowing();
    ui::DialogServices::requestUpdate();
}

void MapWindow::twoFingerUp(std::int32_t x, std::int32_t y) {
    current_ = press_ = os::Point{x, y};
    scroller_.stop();
    if (!gestures_.active) return;
    if (settings::Settings::instance().AutoZoom.get()) enterBrowse();
    const float scale = gestures_.targetScale;
    // The drawn view keeps the fractional scale of the fingers while view_ gets a whole level
    // below; the frames that follow animate from one to the other.
    frameView_.setScale(screenSize(), units_, nullptr, scale);
    auto level = static_cast<std::int32_t>(scale);
    // The cast drops the fraction, and a zooming pinch then goes up to the next level: 4.3 becomes
    // 5 while zooming but 4 otherwise, and exactly 4.0 stays 4. The result is kept between 0 and
    // the highest level.
    if (gestures_.zooming && static_cast<float>(level) != scale) ++level;
    const auto maxLevel = static_cast<std::int32_t>(render::MapViewport::maxScaleLevel());
    if (level > maxLevel) level = maxLevel;
    if (level < 0) level = 0;
    view_->setScale(screenSize(), units_, &positionStore_, static_cast<float>(level));
    // Two coordinates of -1 end the drag. Any other point starts a new press there, which can grow
    // into a pan without lifting the finger.
    dragState_ = x == -1 && y == -1 ? kIdle : kPressed;
    setRotation(gestures_.targetRotation, true, true);
    view_->setCenter(&positionStore_, gestures_.targetCenter);
    // Only after the target scale, rotation and centre have been read above.
    gestures_.reset();
    markMapDirty();
    reanchorCard(false);
    ui::DialogServices::requestUpdate();
}

void MapWindow::keyDown(std::uint16_t key) {
    BaseDlg::keyDown(key);
    onKey(key);
}

bool MapWindow::keyUp(std::uint16_t key) {
    // The key code sits in the high byte: 0x2600 gives 0x26, which is 38, the Up key.
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    // A release counts only if it matches the key recorded as pressed.
    if (code != pressedKey()) return false;
    if (BaseDlg::keyUp(key)) return true;
    switch (code) {
    case kKeyEnter: {
        // Enter acts as a tap on the view's anchor point, as there is no pointer position to use.
        os::Point anchor;
        view_->screenAnchor(anchor);
        return onTap(anchor.x, anchor.y);
    }
    case ui::StdDlg::kRejectKey:
    case ui::StdDlg::kBackKey:
        stepBack();
        return true;
    case ui::StdDlg::kAcceptKey:
    case ui::StdDlg::kAcceptKey2:
        return true;
    default:
        // The menu and Find keys.
        return MainMenu::onKeyUp(*this, key);
    }
}

// --- Pointer ------------------------------------------------------------------------------------

bool MapWindow::onPointerDown(std::int32_t x, std::int32_t y) {
    scroller_.stop();
    current_ = press_ = os::Point{x, y};
    // The bottom strip, where a sideways slide turns the map, is as tall as
    // the menu button's picture.
    std::int32_t stripHeight = 0;
    // Without an image cache the height stays 0 and there is no strip. With a picture 60 high on a
    // map 480 high, the strip starts at y = 420.
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        stripHeight = cache->imageSize(graphics::img::kMbMenu).y;
    dragState_ = y < height_ - stripHeight ? kPressed : kPressedInStrip;
    return true;
}

bool MapWindow::onPointerMove(std::int32_t x, std::int32_t y) {
    if (dragState_ == kIdle) return false;
    const std::int32_t dx = x - press_.x, dy = y - press_.y;
    if (dragState_ == kPressed) {
        // Both axes must stay within the threshold for the press to remain a tap; passing it on
        // either one starts the pan.
        const auto threshold = panSlopPixels();
        if (std::abs(dx) <= threshold && std::abs(dy) <= threshold) return true;
        dragState_ = kPanning;
    }
    if (x == press_.x && y == press_.y) return true;
    if (dragState_ == kPressedInStrip) {
        // The check above has ruled out a zero distance, so the division below is defined.
        const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        const std::int32_t dpi = graphics::WindowHost::current().metrics().dpi;
        if (d < static_cast<double>(dpi) * 10.0 / 254.0) return true;
        // The ratio is the cosine of the slide's angle to the horizontal, so only slides within
        // about 21 degrees of it rotate. A slide of 30 across and 10 down gives 0.95 and rotates;
        // 30 across and 15 down gives 0.89 and pans.
        dragState_ = std::abs(dx) / d > 0.93 ? kRotating : kPanning;
    }
    if (dragState_ == kRotating) {
        // One degree a 360th of the screen's width; at most four whole
        // degrees a move, plus one so that the slowest slide still turns.
        const std::int32_t pixelsPerDegree = width_ / 360 > 0 ? width_ / 360 : 1;
        // Measured from the press point, which a rotation leaves in place, so the turn grows with
        // the finger's distance from it. At a width of 1080 a degree is 3 pixels: 7 pixels to the
        // left give 2, plus one, so 3 degrees.
        std::int32_t step = std::abs(x - press_.x) / pixelsPerDegree;
        if (step > 4) step = 4;
        const std::int32_t change = x < press_.x ? step + 1 : -(step + 1);
        setRotation(view_->rotation + change, true, true);
    }
    stopTimer(kDragSettleTimer);
    // Only current_ moves here. The frame code pans by the gap from press_ to current_ and then
    // closes it, so several moves between two frames become one pan.
    current_ = os::Point{x, y};
    ui::DialogServices::requestUpdate();
    // Restarted by each move that gets here, so it runs out only once the finger has rested for
    // the whole delay.
    startTimer(kDragSettleTimer, kDragSettleMs);
    return true;
}

bool MapWindow::onPointerUp(std::int32_t x, std::int32_t y) {
    if (buttonsHidden_) showButtons();
    if (dragState_ == kIdle) return true;
    lastDragState_ = dragState_;
    dragState_ = kIdle;
    // The angle stays the same; the call brings the drawn view to it and keeps the manual flag as
    // it was.
    setRotation(view_->rotation, true, manualRotation_ != 0);
    refreshControls();
    if (x != press_.x || y != press_.y) {
        if (lastDragState_ == kPanning) current_ = os::Point{x, y};
    }
    // needsRepaint treats a gap between these points as pending work, so a tap or rotation must
    // not leave one.
    if (lastDragState_ != kPanning) current_ = press_;
    stopTimer(kDragSettleTimer);
    markMapDirty();
    return true;
}

// --- Zoom -----------------------------------------------------------------------------------------

bool MapWindow::onWheel(std::int32_t delta) {
    // One level per event, whatever the size of the delta.
    if (delta <= 0)
        zoomOut();
    else
        zoomIn();
    return true;
}

// Keeps quick zoom steps from running far ahead of the picture: with level 8 drawn and 5 wanted,
// the target goes back to 7. A gap of one level is left alone.
void MapWindow::catchUp() {
    const auto drawn = static_cast<std::int32_t>(frameView_.scaleLevel());
    const auto wanted = static_cast<std::int32_t>(view_->scaleLevel());
    if (std::abs(drawn - wanted) > 1) setLevel(wanted < drawn ? drawn - 1 : drawn + 1, true);
}

void MapWindow::zoomIn() {
    catchUp();
    reanchorCard(false);
    // Lower levels are closer in, so zooming in subtracts one.
    if (view_->canZoomIn()) setLevel(static_cast<std::int32_t>(view_->scaleLevel()) - 1, true);
    if (!settings::Settings::instance().KeepVisible.get()) restartFollowReturn();
    scroller_.stop();
}

void MapWindow::zoomOut() {
    catchUp();
    reanchorCard(false);
    if (view_->canZoomOut()) setLevel(static_cast<std::int32_t>(view_->scaleLevel()) + 1, true);
    if (!settings::Settings::instance().KeepVisible.get()) restartFollowReturn();
    scroller_.stop();
}

void MapWindow::setLevel(std::int32_t level, bool reanchor) {
    const auto maxLevel = static_cast<std::int32_t>(render::MapViewport::maxScaleLevel());
    const auto current = static_cast<std::int32_t>(view_->scaleLevel());
    // Asking for the current level still goes through when the scale lies between levels, which
    // settles it on the whole one.
    if (level < 0 || level > maxLevel || (level == current && view_->scale == static_cast<float>(current)))
        return;
    if (settings::Settings::instance().AutoZoom.get()) enterBrowse();
    // The card stays where it is on the screen while the map zooms around it.
    panAnchorSet_ = 0;
    if (!card_.hidden()) {
        os::Point at;
        view_->mapToScreenInt(card_.point().x, card_.point().y, at);
        // A card outside the window is not held in place.
        if (at.x >= 0 && at.y >= 0 && at.x < width_ && at.y < height_) {
            panAnchorSet_ = 1;
            panAnchorScreen_ = at;
            panAnchorMap_ = card_.point();
        }
    }
    const bool wasGlobe = view_->isGlobe();
    const float before = view_->scale;
    applyLevel(level);
    // The card is not held when the view is a globe on either side of the change.
    if (wasGlobe || view_->isGlobe()) panAnchorSet_ = 0;
    if (panAnchorSet_) {
        os::Point now;
        view_->mapToScreenInt(panAnchorMap_.x, panAnchorMap_.y, now);
        // Pans the card's point back to where it was: if the zoom moved it from (300, 200) to
        // (350, 240), the map shifts by (-50, -40).
        view_->panByScreenDelta(&positionStore_, now, panAnchorScreen_);
    }
    refreshControls();
    if (reanchor || view_->scale != before) reanchorCard(false);
    ui::DialogServices::requestUpdate();
}

void MapWindow::applyLevel(std::int32_t level) {
    const std::uint32_t limit = render::MapViewport::rotationLimitLevel();
    if (settings::Settings::instance().MapOrientation.get() == 1) {
        const auto r = static_cast<std::int32_t>(limit);
        const auto current = static_cast<std::int32_t>(view_->scaleLevel());
        // True only for the step that crosses the limit outwards. With a limit of 12, going from
        // 12 to 13 turns the map to 0 and sets the block, 13 to 14 changes nothing, and a return
        // to 12 lifts it. While set, the block stops prepareAndDraw from copying the drawn
        // rotation into view_.
        if (r >= current && r < level) {
            autoLevelBlocked_ = 1;
            setRotation(0, true, false);
        } else if (r >= level) {
            autoLevelBlocked_ = 0;
        }
    }
    view_->setScale(screenSize(), units_, &positionStore_, static_cast<float>(level));
}

void MapWindow::setRotation(std::int32_t angle, bool alsoSnapshot, bool manual) {
    // The remainder keeps the sign of the angle, hence the correction below: -30 becomes 330 and
    // 725 becomes 5.
    angle %= 360;
    if (angle < 0) angle += 360;
    view_->setRotation(angle);
    if (alsoSnapshot) frameView_.setRotation(angle);
    manualRotation_ = manual ? 1 : 0;
}

// --- Keys ------------------------------------------------------------------------------------------

bool MapWindow::onKey(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    switch (code) {
    case kKeyUp:
    case kKeyPlus:
    case kKeyEquals:
        return onRepeatZoomIn();
    case kKeyDown:
    case kKeyMinus:
    case kKeyDash:
        return onRepeatZoomOut();
    default:
        return false;
    }
}

// The left and right keys come through their key bindings ("To the left",
// "To the right"), which fire on the release; taking the press here as well
// stepped two pages a press.  The simulated vehicle turns while a simulation
// runs; else the pages step.
bool MapWindow::leftAction() {
    // turnHeading reports whether it used the key; the page steps only if it did not.
    if (!app::PositionSimulation::current().turnHeading(-kSimulatedTurn)) PageDlg::previousPage();
    return true;
}

bool MapWindow::rightAction() {
    if (!app::PositionSimulation::current().turnHeading(kSimulatedTurn)) PageDlg::nextPage();
    return true;
}

bool MapWindow::runAction(std::int32_t action) {
    switch (action) {
    case kActionClose:
        stepBack();
        return true;
    case kActionIncrease:
        zoomIn();
        return true;
    case kActionDecrease:
        zoomOut();
        return true;
    default:
        return PageDlg::runAction(action);
    }
}

bool MapWindow::onRepeatZoomIn() {
    const std::uint32_t now = os::getTickCount();
    // Zero means no step has been taken yet, so a real tick of 0 is stored as 1. The unsigned
    // difference stays right when the counter wraps. A repeat that comes too soon is still
    // reported as handled.
    if (lastZoomInTick_ != 0 && now - lastZoomInTick_ < static_cast<std::uint32_t>(kRepeatDelay)) return true;
    lastZoomInTick_ = now == 0 ? 1 : now;
    zoomIn();
    return true;
}

bool MapWindow::onRepeatZoomOut() {
    const std::uint32_t now = os::getTickCount();
    // Timed apart from zooming in, so a change of direction does not have to wait out the other
    // key's delay.
    if (lastZoomOutTick_ != 0 && now - lastZoomOutTick_ < static_cast<std::uint32_t>(kRepeatDelay))
        return true;
    lastZoomOutTick_ = now == 0 ? 1 : now;
    zoomOut();
    return true;
}

}  // namespace screens
