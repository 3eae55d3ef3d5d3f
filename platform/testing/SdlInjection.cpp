/*
 * Builds input and window events by hand and queues them, so a test can drive a window's event
 * handling without real devices. Each push function takes a zeroed event from blank, fills in the
 * fields for its kind and hands it to push, which reports whether SDL queued it. Queuing changes
 * none of SDL's own keyboard or mouse state, so held buttons and modifiers exist only inside the
 * event. The window id is passed on unchecked.
 */
#include "platform/testing/SdlInjection.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform::testing {

namespace {

// SDL answers 1 when queued, 0 when a filter dropped the event and a negative number on error;
// only the first counts as success.
bool push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

// Zeroing the whole union gives every field a caller leaves alone a defined value.
SDL_Event blank(std::uint32_t type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    return event;
}

// Lets through everything but user events (the wake events are the only
// ones the program registers).
int refuseUserEvents(void*, SDL_Event* event) { return event->type < SDL_USEREVENT ? 1 : 0; }

}  // namespace

void useHeadlessVideo() {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

bool pushButton(std::uint32_t windowId, Button button, bool down, std::int32_t x, std::int32_t y,
                bool fromTouch) {
    SDL_Event event = blank(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    event.button.windowID = windowId;
    event.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    event.button.button = button == Button::Primary     ? SDL_BUTTON_LEFT
                          : button == Button::Secondary ? SDL_BUTTON_RIGHT
                                                        : SDL_BUTTON_MIDDLE;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return push(event);
}

bool pushMotion(std::uint32_t windowId, std::int32_t x, std::int32_t y, bool primaryHeld, bool secondaryHeld,
                bool fromTouch) {
    SDL_Event event = blank(SDL_MOUSEMOTION);
    event.motion.windowID = windowId;
    event.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    // A mask of the buttons held during the move, not one button's number: left alone is 1, right
    // alone 4, both 5.
    event.motion.state = (primaryHeld ? SDL_BUTTON_LMASK : 0u) | (secondaryHeld ? SDL_BUTTON_RMASK : 0u);
    event.motion.x = x;
    event.motion.y = y;
    return push(event);
}

bool pushWheel(std::uint32_t windowId, std::int32_t steps, bool flipped) {
    SDL_Event event = blank(SDL_MOUSEWHEEL);
    event.wheel.windowID = windowId;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    // Two steps away from the user become y = -2 when flipped; a reader that honours the direction
    // negates it back to 2.
    event.wheel.y = flipped ? -steps : steps;
    event.wheel.preciseY = static_cast<float>(event.wheel.y);
    return push(event);
}

bool pushFinger(std::uint32_t windowId, Finger action, std::int64_t finger, float x, float y,
                bool fromMouse) {
    SDL_Event event = blank(action == Finger::Down ? SDL_FINGERDOWN
                            : action == Finger::Up ? SDL_FINGERUP
                                                   : SDL_FINGERMOTION);
    event.tfinger.windowID = windowId;
    // Any id of a real touch device will do; SDL's own marks the made-up ones.
    event.tfinger.touchId = fromMouse ? SDL_MOUSE_TOUCHID : 1;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = action == Finger::Up ? 0.0f : 1.0f;
    return push(event);
}

bool pushKey(std::uint32_t windowId, const char* keyName, bool down, bool repeat, KeyModifiers modifiers) {
    SDL_Event event = blank(down ? SDL_KEYDOWN : SDL_KEYUP);
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = SDL_GetKeyFromName(keyName);
    // The scancode follows from the key through SDL's current keyboard layout, so the two agree.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    Uint16 mod = 0;
    if (modifiers.alt) mod |= KMOD_LALT;
    if (modifiers.control) mod |= KMOD_LCTRL;
    if (modifiers.shift) mod |= KMOD_LSHIFT;
    event.key.keysym.mod = mod;
    // SDL gives SDLK_UNKNOWN for a name it does not know, so a misspelt key fails here instead of
    // queuing a meaningless event.
    if (event.key.keysym.sym == SDLK_UNKNOWN) return false;
    return push(event);
}

bool pushText(std::uint32_t windowId, const char* utf8) {
    SDL_Event event = blank(SDL_TEXTINPUT);
    event.text.windowID = windowId;
    const std::size_t length = std::strlen(utf8);
    // The terminator must fit too: with SDL2's 32-byte buffer, 31 bytes pass and 32 are refused.
    // Cutting the text instead could split a UTF-8 character.
    if (length >= sizeof(event.text.text)) return false;
    std::memcpy(event.text.text, utf8, length + 1);
    return push(event);
}

bool pushWindowEvent(std::uint32_t windowId, WindowChange change) {
    SDL_Event event = blank(SDL_WINDOWEVENT);
    event.window.windowID = windowId;
    switch (change) {
    case WindowChange::FocusGained:
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case WindowChange::FocusLost:
        event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case WindowChange::Close:
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case WindowChange::Exposed:
        event.window.event = SDL_WINDOWEVENT_EXPOSED;
        break;
    }
    return push(event);
}

// SDL holds a single event filter, so this replaces one set earlier, and off leaves none. Setting
// it also discards the events already queued, in both directions, so push what a test needs
// afterwards.
void refuseWakeEvents(bool on) { SDL_SetEventFilter(on ? &refuseUserEvents : nullptr, nullptr); }

const char* windowTitle(std::uint32_t windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr ? SDL_GetWindowTitle(window) : "";
}

}  // namespace platform::testing
