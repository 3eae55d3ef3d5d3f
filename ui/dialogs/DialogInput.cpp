// The dialog's input side: events built from the window slots, the press
// with its tolerance rectangle, capture, hold and repeat timers, the focus
// moves and the cursor blink.
#include "app/base/ApplicationBase.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/KeyBindings.h"

namespace ui {

namespace {

// kPressTolerance counts size units and pointer positions are in pixels, so it is scaled by
// skinLogPixel(): 30 units at a log pixel of 2 give 60 pixels.
std::int32_t pressTolerance() { return BaseDlg::kPressTolerance * skinLogPixel(); }

}  // namespace

// --- Services ----------------------------------------------------------------------

void DialogServices::requestUpdate(bool continuous) {
    // An installed updateRequest_ replaces the plain repaint altogether. Only the hook hears about
    // continuous; the fallback asks for a single repaint either way.
    if (updateRequest_) {
        updateRequest_(continuous);
    } else {
        Toolkit::requestRepaint();
    }
}

// --- Delivery -----------------------------------------------------------------------

bool BaseDlg::dispatchEvent(UIEvent& event) { return deliver(event, false); }

// Every event the dialog sends comes through here: beforeEvent, the widget tree, the commands its
// handlers posted, then afterEvent. With captureTarget set, a handled event also makes its target
// the capture, and an unhandled one clears it. The result is read after afterEvent, so the hooks
// and commands can still change it.
bool BaseDlg::deliver(UIEvent& event, bool captureTarget) {
    Widget* tree = eventTree();
    beforeEvent(event);
    Widget::offerEvent(tree, event);
    // The capture is the press's liveness guard: the tree drops it when the
    // widget or an ancestor goes, so it has to be in place before the
    // commands run, as they may delete or rebuild the pressed widget.
    if (captureTarget) setCaptureWidget(event.handled ? event.target : nullptr);
    // Handlers only post commands, and these run once the tree has finished with the event, so a
    // command may delete widgets. The size is read again on each pass, so a command appended by an
    // earlier one runs too.
    for (std::uint32_t i = 0; i < event.commands.size(); ++i) {
        Command* command = event.commands[i];
        onWidgetCommand(reinterpret_cast<Widget*>(command->value), *command);
    }
    afterEvent(event);
    if (event.handled) DialogServices::requestUpdate();
    return event.handled != 0;
}

Widget* BaseDlg::capture() {
    Widget* content = contentWidget();
    return content ? content->root()->getCapture() : nullptr;
}

void BaseDlg::setCaptureWidget(Widget* widget) {
    if (Widget* content = contentWidget()) content->root()->setCapture(widget);
}

// --- Pointer ---------------------------------------------------------------------------

bool BaseDlg::pointerDown(std::int32_t x, std::int32_t y) {
    // The press point stays put until the next press, and drags and holds are reported from it.
    // lastX_ and lastY_ start there too but follow the drags.
    pressX_ = lastX_ = x;
    pressY_ = lastY_ = y;
    const std::int32_t d = pressTolerance();
    // A press at (110, 110) with a tolerance of 60 gives the rectangle from (50, 50) to (170,
    // 170).
    pressRect_ = Rect(x - d, y - d, x + d, y + d);
    pressInside_ = 1;

    UIEvent event(UIEvent::kPress, Point{x, y});
    event.clickDone = 0;
    // While the press handlers and their commands run, clickDone_ reads 1; the value the event
    // comes back with replaces it only near the end.
    clickDone_ = 1;
    // The previous hold timer is stopped first, so a second press without a release does not leave
    // two running. The new one starts before delivery, so the time spent in handlers counts
    // towards the hold delay.
    Toolkit::killTimer(holdTimer_);
    holdTimer_ = Toolkit::startTimer(static_cast<std::uint32_t>(holdDelay()), this);
    deliver(event, true);

    // Each step below may run handlers that delete the pressed widget; the
    // capture tells whether it is still there.
    if (event.handled) {
        Widget* pressed = capture();
        // The result of setFocus is ignored on purpose of the flow: a widget that cannot take the
        // focus still stays pressed.
        if (pressed && pressed != focusedWidget()) setFocus(pressed);
        Rect area;
        // A tap area replaces the tolerance rectangle rather than widening it, so it can be larger
        // or smaller.
        if ((pressed = capture()) != nullptr && pressed->getTapArea(area)) pressRect_ = area;
    } else {
        Toolkit::killTimer(holdTimer_);
    }
    Widget* pressed = capture();
    // A press on anything but the popup or its descendants closes the popup. If no widget took the
    // press, pressInside_ is cleared as well, so the release that follows does not also count as a
    // tap outside.
    if (popup_ && (!pressed || (pressed != popup_ && !pressed->isDescendantOf(popup_)))) {
        closePopup(true, true);
        if (!pressed) pressInside_ = 0;
    }
    clickDone_ = event.clickDone;
    pressed = capture();
    // A press can be handled and still lose its widget to a command or a focus handler; then there
    // is nothing left to hold, and the caller is told that nothing is pressed.
    if (!pressed) Toolkit::killTimer(holdTimer_);
    return pressed != nullptr;
}

bool BaseDlg::pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    // Leaving the rectangle is final for this press: nothing here sets pressInside_ again when the
    // pointer comes back, so the click is lost.
    if ((buttons & 1) && !pressRect_.containsPoint(Point{x, y})) pressInside_ = 0;
    Widget* target = capture();
    if ((buttons & 1) == 0 || !target) return false;
    // A drag carries three points: where the press began, where the pointer is and where the last
    // drag left it. After a press at 110 and moves to 120 and 130, the second drag reports 110,
    // 130 and 120.
    UIEvent event(UIEvent::kDrag, Point{pressX_, pressY_});
    event.target = target;
    event.current = Point{x, y};
    event.previous = Point{lastX_, lastY_};
    lastX_ = x;
    lastY_ = y;
    return dispatchEvent(event);
}

bool BaseDlg::pointerUp(std::int32_t x, std::int32_t y) {
    // Both timers stop before any handler runs, so no hold can follow the release.
    Toolkit::killTimer(holdTimer_);
    Toolkit::killTimer(repeatTimer_);
    Widget* target = capture();
    bool handled = false;
    if (target) {
        // The capture stays through the release: the release's commands may
        // delete the widget, and then there is nothing left to click.
        UIEvent release(UIEvent::kRelease, Point{x, y});
        release.target = target;
        release.clickDone = clickDone_;
        handled = dispatchEvent(release);
        target = capture();
        if (target && pressInside_) {
            UIEvent click(UIEvent::kClick, Point{x, y});
            click.target = target;
            click.clickDone = clickDone_;
            // The click is dispatched on the left of the ||, so it is sent even when the release
            // was already handled.
            handled = dispatchEvent(click) || handled;
            clickDone_ = click.clickDone;
        }
        setCaptureWidget(nullptr);
        clickDone_ = 1;
    } else if (pressInside_ && pointerUpOutside(x, y)) {
        Toolkit::playKeyClick();
        DialogServices::requestUpdate();
    }
    pressInside_ = 0;
    return handled;
}

// Tests a sliding pointer against the press rectangle without sending a drag. As in pointerMove,
// one point outside costs the press its click.
bool BaseDlg::slideInside(std::int32_t x, std::int32_t y) {
    const bool inside = pressRect_.containsPoint(Point{x, y});
    if (!inside) pressInside_ = 0;
    return inside;
}

bool BaseDlg::pointerHold(std::int32_t x, std::int32_t y) { return longTapAt(x, y); }

bool BaseDlg::longTapAt(std::int32_t x, std::int32_t y) {
    UIEvent event(UIEvent::kLongTap, Point{x, y});
    const bool handled = dispatchEvent(event);
    DialogServices::requestUpdate();
    return handled;
}

bool BaseDlg::fling(std::int32_t x, std::int32_t y, float vx, float vy) {
    UIEvent event(UIEvent::kFling, Point{x, y});
    event.velocityX = vx;
    event.velocityY = vy;
    return dispatchEvent(event);
}

// Holds go to the captured widget wherever the pointer is now. clickDone_ travels in and out with
// the event, so what a hold handler sets there reaches the later release and click.
bool BaseDlg::holdAt(std::int32_t x, std::int32_t y) {
    Widget* target = capture();
    if (!target) return false;
    UIEvent event(UIEvent::kHold, Point{x, y});
    event.target = target;
    event.clickDone = clickDone_;
    const bool handled = dispatchEvent(event);
    clickDone_ = event.clickDone;
    return handled;
}

void BaseDlg::cancelPress() {
    if (!capture()) return;
    // Clearing pressInside_ first makes pointerUp send the release without a click; pointerUp then
    // also stops the timers and frees the capture.
    pressInside_ = 0;
    pointerUp(-1, -1);
}

// --- Keys ---------------------------------------------------------------------------------

void BaseDlg::keyDown(std::uint16_t key) {
    // The high byte of key is the key code. A word with a zero low byte is ignored and leaves
    // pressedKey_ alone: 0x0901 records code 9, while 0x4100 records nothing.
    if ((key & 0xFF) == 0) return;
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (statusPanel_) {
        // While the status panel is up, only Enter with the focus on its Cancel is recorded. Other
        // keys store 0, so their key-up does not match.
        pressedKey_ = code == kEnterKey && statusCancel_ && focusedWidget() == statusCancel_ ? code : 0;
    } else {
        pressedKey_ = code;
    }
}

bool BaseDlg::keyUp(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    // A key-up counts only if it matches the last key-down recorded, so a key pressed before this
    // dialog was listening does nothing here.
    if (code != pressedKey_) return false;
    UIEvent event(UIEvent::kKey);
    event.key = key;
    const bool handled = dispatchEvent(event);
    DialogServices::requestUpdate();
    // Widgets get the key first, then unhandledKey; Tab and Enter have their default meaning only
    // when both decline.
    if (handled || unhandledKey(key)) return true;
    if (code == kTabKey) return focusNext();
    if (code == kEnterKey && focusedWidget()) {
        activateFocused();
        return true;
    }
    return false;
}

bool BaseDlg::charInput(char16_t character) {
    if (statusPanel_) return false;
    UIEvent event(UIEvent::kChar);
    event.key = static_cast<std::uint16_t>(character);
    const bool handled = dispatchEvent(event);
    DialogServices::requestUpdate();
    return handled;
}

bool BaseDlg::keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) {
    return KeyBindings::dispatch(key, pressed, extra, [this](int action) { return runAction(action); });
}

// --- Focus -----------------------------------------------------------------------------------

std::int32_t BaseDlg::setFocusOrder(Widget* widget, std::int32_t position) {
    if (!widget) return -1;
    return root_->moveInFocusOrder(widget, position);
}

bool BaseDlg::setFocus(Widget* widget) {
    if (!widget) return false;
    Widget* old = root_->focusedWidget();
    // The old focus is read before the change because the notification needs both widgets. A
    // refused change sends no events.
    if (!root_->setFocus(widget)) return false;
    notifyFocusChange(old, widget);
    // The focus handlers may have moved the focus on, so true means that the widget still has it.
    return root_->focusedWidget() == widget;
}

// Each expansion defines a BaseDlg method that calls the root's method of the same name and then
// tells both widgets. When the root finds no widget to move to, no event is sent and the result is
// false.
#define ORVALIS_FOCUS_MOVE(name)                \
    bool BaseDlg::name() {                      \
        Widget* old = root_->focusedWidget();   \
        Widget* now = root_->name(root_.get()); \
        if (!now) return false;                 \
        notifyFocusChange(old, now);            \
        return true;                            \
    }
ORVALIS_FOCUS_MOVE(focusNext)
ORVALIS_FOCUS_MOVE(focusPrev)
ORVALIS_FOCUS_MOVE(focusLeft)
ORVALIS_FOCUS_MOVE(focusRight)
ORVALIS_FOCUS_MOVE(focusUp)
ORVALIS_FOCUS_MOVE(focusDown)
#undef ORVALIS_FOCUS_MOVE

void BaseDlg::notifyFocusChange(Widget* oldFocus, Widget* newFocus) {
    // The old widget hears of its loss before the new one hears of its gain, and each event names
    // the other widget in other. With no earlier focus there is only the focus-in.
    if (oldFocus) {
        UIEvent out(UIEvent::kFocusOut);
        out.target = oldFocus;
        out.other = newFocus;
        dispatchEvent(out);
    }
    UIEvent in(UIEvent::kFocusIn);
    in.target = newFocus;
    in.other = oldFocus;
    dispatchEvent(in);
}

Widget* BaseDlg::focusedWidget() {
    Widget* content = contentWidget();
    return content ? content->root()->focusedWidget() : nullptr;
}

void BaseDlg::dropFocus() {
    Widget* focused = focusedWidget();
    if (focused) {
        UIEvent out(UIEvent::kFocusOut);
        out.target = focused;
        dispatchEvent(out);
    }
    root_->clearFocus();
}

bool BaseDlg::activateFocused() {
    if (Widget* focused = focusedWidget()) return activateWidget(focused);
    DialogServices::requestUpdate();
    return false;
}

bool BaseDlg::activateWidget(Widget* widget) {
    if (!widget) return false;
    // The event is placed at the widget's centre: a 50 x 40 widget at (100, 100) is activated at
    // (125, 120).
    UIEvent event(UIEvent::kActivate,
                  Point{widget->x() + widget->width() / 2, widget->y() + widget->height() / 2});
    event.target = widget;
    return dispatchEvent(event);
}

// Keeps the place in the focus list, not the pointer, so it outlives the widget. With nothing
// focused, an earlier saved place is left as it was.
void BaseDlg::saveFocus() {
    Widget* focused = focusedWidget();
    if (focused) savedFocus_ = focused->root()->focusListIndexOf(focused);
}

void BaseDlg::restoreFocus() {
    if (savedFocus_ == -1) return;
    // Goes straight to the root, so unlike BaseDlg::setFocus it does not call notifyFocusChange.
    // The saved place is used up even if no widget is found there.
    if (Widget* widget = root_->focusListAt(savedFocus_)) root_->setFocus(widget);
    savedFocus_ = -1;
}

// --- Timers ------------------------------------------------------------------------------------

void BaseDlg::onTimer(std::int32_t timerId) {
    // A stopped timer's member holds -1, so without this check an id of -1 would match whichever
    // timer is not running.
    if (timerId == -1) return;
    if (timerId == blinkTimer_) {
        blinkStep();
    } else if (timerId == popupTimer_) {
        closePopup(true, true);
    } else if (timerId == holdTimer_) {
        // The first hold swaps the one-time delay for the repeating timer. The swap comes before
        // holdAt, so a handler that ends the press also stops the repeats.
        Toolkit::killTimer(holdTimer_);
        Toolkit::killTimer(repeatTimer_);
        repeatTimer_ = Toolkit::startTimer(static_cast<std::uint32_t>(repeatDelay()), this);
        holdAt(pressX_, pressY_);
    } else if (timerId == repeatTimer_) {
        holdAt(pressX_, pressY_);
    }
}

void BaseDlg::blinkStep() {
    // The phase flips even when nothing is focused; only the event needs a focused widget.
    blinkPhase_ = blinkPhase_ ? 0 : 1;
    if (Widget* focused = focusedWidget()) {
        UIEvent event(UIEvent::kBlink);
        event.target = focused;
        event.phase = blinkPhase_;
        dispatchEvent(event);
    }
}

void BaseDlg::restartBlink() {
    // Starting from 0 makes blinkStep send phase 1 at once, and the new timer then gives that
    // phase a full period.
    blinkPhase_ = 0;
    blinkStep();
    Toolkit::killTimer(blinkTimer_);
    blinkTimer_ = Toolkit::startTimer(kBlinkPeriod, this);
}

void BaseDlg::resume() {
    DialogServices::postDeferredMessages();
    // A timer already running is left alone, so a second resume does not disturb the blink.
    if (blinkTimer_ == -1) restartBlink();
    DialogServices::requestUpdate();
}

void BaseDlg::suspend() {
    // Stopping the timer puts blinkTimer_ back to -1, which is what lets resume start the blink
    // again.
    Toolkit::killTimer(blinkTimer_);
    cancelPress();
    stopAnimations();
    DialogServices::requestUpdate();
}

void BaseDlg::killTimers() {
    Toolkit::killTimer(popupTimer_);
    Toolkit::killTimer(blinkTimer_);
    Toolkit::killTimer(holdTimer_);
    Toolkit::killTimer(repeatTimer_);
}

}  // namespace ui
