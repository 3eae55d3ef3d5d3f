// SDL events put into SDL's queue as the system would deliver them to a
// window, for tests of code that may not include SDL itself.  Every push
// returns false when SDL refused the event.
#pragma once

#include <cstdint>

namespace platform::testing {

// Makes SDL use a headless video driver (offscreen) unless the environment
// names one already.  Call before the first window is made.
void useHeadlessVideo();

enum class Button { Primary, Secondary, Middle };

// fromTouch: the copy of a touch SDL makes for programs that know only the
// mouse.
bool pushButton(std::uint32_t windowId, Button button, bool down, std::int32_t x, std::int32_t y,
                bool fromTouch = false);
bool pushMotion(std::uint32_t windowId, std::int32_t x, std::int32_t y, bool primaryHeld, bool secondaryHeld,
                bool fromTouch = false);
// Notches of the vertical wheel, positive away from the user.  flipped: as
// SDL reports them under a reversed (natural) scrolling preference, the
// sign turned and the event marked so.
bool pushWheel(std::uint32_t windowId, std::int32_t steps, bool flipped = false);

enum class Finger { Down, Motion, Up };
// A finger of a touch screen at (x, y), fractions of the window's width and
// height.  fromMouse: the touch SDL makes up from the mouse when asked to.
bool pushFinger(std::uint32_t windowId, Finger action, std::int64_t finger, float x, float y,
                bool fromMouse = false);

struct KeyModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
};
// The key by SDL's name of it ("A", "Escape", "Space", "Left", "F1", "1").
bool pushKey(std::uint32_t windowId, const char* keyName, bool down, bool repeat,
             KeyModifiers modifiers = {});
bool pushText(std::uint32_t windowId, const char* utf8);

enum class WindowChange { FocusGained, FocusLost, Close, Exposed };
bool pushWindowEvent(std::uint32_t windowId, WindowChange change);

// While on, SDL refuses the window layer's wake events, as when its queue is
// full.
void refuseWakeEvents(bool on);

// SDL's title of the window.
const char* windowTitle(std::uint32_t windowId);

}  // namespace platform::testing
