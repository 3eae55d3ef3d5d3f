// What the window layer puts on its window stack: every dialog and the main
// map screen.  A pure interface through which the layer runs a window
// modally, feeds it pointer, wheel, key and character input, asks it to paint,
// and tells it of screen sizes, status entries and cascading closes.  Its
// defaults answer 0, 1 or an empty string, or do nothing; the widget toolkit
// builds the real screens on it.
//
// Key words are 16 bits: the key's kind in the low byte (1 for the named
// keys, 0 for the others), its code in the high byte.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/threads/StatusFlags.h"

namespace graphics {
class Painter;
}

namespace app {

class Window {
public:
    // Results with a meaning to the window layer: close this window and the
    // one beneath it; close every window beneath that accepts it.
    static constexpr std::int32_t kCloseWithParent = -1;
    static constexpr std::int32_t kCloseAll = -2;
    // The command that closes a window, with the result as its value.
    static constexpr std::int32_t kCloseCommand = -4;
    // pointerMove's buttons: the finger or stylus is down; a move without
    // contact (the secondary button).
    static constexpr std::int32_t kPointerContact = 1;
    static constexpr std::int32_t kPointerNoContact = 4;

    virtual ~Window() = default;

    virtual void setCaption(const os::String&) {}
    virtual const os::String& caption() const { return os::String::emptyString(); }
    virtual const os::String& sourceCaption() const { return os::String::emptyString(); }
    virtual os::String titleText() const { return os::String(); }
    // Whether the window closes when the window above it closes with
    // kCloseWithParent or kCloseAll.
    virtual bool closesWithChild() { return true; }
    virtual bool needsRepaint(const os::Rect&) { return true; }
    // An overlay leaves the windows below it visible.
    virtual bool isOverlay() { return false; }
    // The background colour seen through `level` overlays above it.
    virtual void dimColor(std::uint32_t& colour, std::int32_t level) = 0;
    virtual void create() {}
    virtual void killTimers() {}
    virtual void show() {}
    virtual void resume() {}
    virtual void suspend() {}
    virtual bool onCommand(std::int32_t, std::intptr_t) { return false; }
    virtual bool pointerUp(std::int32_t, std::int32_t) { return false; }
    virtual bool pointerDown(std::int32_t, std::int32_t) { return false; }
    // A long press.
    virtual bool pointerHold(std::int32_t, std::int32_t) { return false; }
    virtual bool pointerPress(std::int32_t, std::int32_t) { return false; }
    // The secondary button: released, pressed.
    virtual bool pointerSignal1(std::int32_t, std::int32_t) { return false; }
    virtual bool pointerSignal2(std::int32_t, std::int32_t) { return false; }
    virtual bool reserved1() { return false; }
    virtual bool reserved2() { return false; }
    virtual bool pointerMove(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual bool pointerValue(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual void twoFingerDown(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void twoFingerMove(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    // The position of the finger that stays, or (-1, -1) when none does.
    virtual void twoFingerUp(std::int32_t, std::int32_t) {}
    // Velocities in pixels per millisecond.
    virtual bool fling(std::int32_t, std::int32_t, float, float) { return false; }
    // One notch of the mouse wheel: delta 1 turned away from the user, -1
    // towards them; a wheel turned several notches at once is as many
    // calls.  Whether the window took it.
    virtual bool wheel(std::int32_t) { return false; }
    virtual bool beginSlide(std::int32_t, std::int32_t) { return false; }
    virtual void slideTo(std::int32_t, std::int32_t) {}
    // direction: 0 no swipe, 1 towards the left, 2 towards the right.
    virtual void endSlide(std::int32_t, std::int32_t) {}
    virtual void keyDown(std::uint16_t) {}
    virtual bool keyUp(std::uint16_t) { return false; }
    virtual bool charInput(char16_t) { return false; }
    virtual bool keyBinding(std::uint16_t, bool, std::int32_t) { return false; }
    virtual void setScreenSize(std::int32_t, std::int32_t) {}
    virtual void paint(graphics::Painter&) {}
    // The status panel of a long operation: text, title and the flags the
    // panel's Cancel sets; then the value, with the flags to mark closed when
    // this window is already gone.
    virtual void beginStatus(const os::String&, const os::String&, const os::StatusFlagsRef&) {}
    virtual void setStatusValue(std::int32_t, const os::StatusFlagsRef&) {}
    virtual void setStatusText(const os::String&) {}
    virtual void endStatus() {}

    // The modal loop that runs the window ends when closed is set.
    bool closed = false;
    std::int32_t result = 0;
    // Animations under way on the window (kinetic flings, spring-backs,
    // widget animations); while above 0 the screen keeps being redrawn.
    std::int32_t animations = 0;
};

}  // namespace app
