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

bool pushButton(std::uint32_t windowId, Button button, bool down, std::int32_t x, std::int32_t y);
bool pushMotion(std::uint32_t windowId, std::int32_t x, std::int32_t y, bool primaryHeld, bool secondaryHeld);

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
