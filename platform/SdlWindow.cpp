/*
 * Runs one SDL window and turns SDL's event queue into WindowInput records. create() starts video
 * and makes a hidden window; nextInput() then takes one event at a time, has translateEvent()
 * convert it, and calls refresh() when the window's state may have changed. Size, position,
 * visibility and focus are kept in atomic fields written with release order, so they can be read
 * without asking SDL. pushWakeEvent() puts an event of a private type into the same queue, and
 * destroy() takes everything down in reverse order.
 */
#include "platform/SdlWindow.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/XErrorFilter.h"

namespace platform {

namespace {

// One event type of our own, taken from SDL once.
std::uint32_t wakeEventType() {
    // The type is registered on the first call and then reused, so pushWakeEvent and
    // translateEvent agree on the same number.
    static const std::uint32_t type = SDL_RegisterEvents(1);
    return type;
}

// One SDL key and the number reported for it. Several keys may share a number: both shift keys
// give 16, and Return and keypad Enter both give 13, so the receiver cannot tell them apart.
struct KeyEntry {
    SDL_Keycode key;
    std::int32_t virtualKey;
};

// Keys whose codes SDL does not keep in runs.
constexpr KeyEntry kKeyTable[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},          {SDLK_CLEAR, 12},         {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},     {SDLK_LSHIFT, 16},      {SDLK_RSHIFT, 16},        {SDLK_LCTRL, 17},
    {SDLK_RCTRL, 17},        {SDLK_LALT, 18},        {SDLK_RALT, 18},          {SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, 20},     {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},         {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},     {SDLK_END, 35},         {SDLK_HOME, 36},          {SDLK_LEFT, 37},
    {SDLK_UP, 38},           {SDLK_RIGHT, 39},       {SDLK_DOWN, 40},          {SDLK_SELECT, 41},
    {SDLK_EXECUTE, 43},      {SDLK_PRINTSCREEN, 44}, {SDLK_INSERT, 45},        {SDLK_DELETE, 46},
    {SDLK_LGUI, 91},         {SDLK_RGUI, 92},        {SDLK_APPLICATION, 93},   {SDLK_SLEEP, 95},
    {SDLK_KP_0, 96},         {SDLK_KP_1, 97},        {SDLK_KP_2, 98},          {SDLK_KP_3, 99},
    {SDLK_KP_4, 100},        {SDLK_KP_5, 101},       {SDLK_KP_6, 102},         {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},        {SDLK_KP_9, 105},       {SDLK_KP_MULTIPLY, 106},  {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},    {SDLK_KP_PERIOD, 110},  {SDLK_KP_DIVIDE, 111},    {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},  {SDLK_SEMICOLON, 186},  {SDLK_EQUALS, 187},       {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},       {SDLK_PERIOD, 190},     {SDLK_SLASH, 191},        {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},  {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
};

// Returns 0 for buttons other than left and right, which makes translateEvent drop the event.
std::uint8_t buttonOf(std::uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return WindowInput::kPrimary;
    case SDL_BUTTON_RIGHT:
        return WindowInput::kSecondary;
    default:
        return 0;
    }
}

// Sets nothing but the kind: the new size or position is read from SDL later by refresh(). Events
// not listed leave the kind at None.
void translateWindowEvent(const SDL_WindowEvent& event, WindowInput& out) {
    using Kind = WindowInput::Kind;
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
        out.kind = Kind::Shown;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        out.kind = Kind::Hidden;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.kind = Kind::Exposed;
        break;
    case SDL_WINDOWEVENT_MOVED:
        out.kind = Kind::Moved;
        break;
    // RESIZED is always followed by SIZE_CHANGED, which also covers sizes
    // the program set itself.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = Kind::SizeChanged;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.kind = Kind::Minimized;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        out.kind = Kind::Restored;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.kind = Kind::FocusGained;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.kind = Kind::FocusLost;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = Kind::CloseRequest;
        break;
    default:
        break;
    }
}

// SDL follows the first finger of a touch with mouse events of its own;
// the fingers themselves tell the whole touch, a second finger included,
// so those copies would only deliver the first finger twice.
bool madeUpFromTouch(std::uint32_t mouse) { return mouse == SDL_TOUCH_MOUSEID; }

// A fraction of the client area's side in whole pixels.  Rounded down, so
// that a finger just inside the right or bottom edge stays on its last
// pixel, and one slid off the left or top comes out negative.
std::int32_t fingerPixel(float fraction, std::int32_t side) {
    // For a side of 800, 0.999 gives 799.2 and so 799. A finger at -0.001 gives -0.8, which floor
    // turns into -1; a plain cast would give 0 and place it inside the window.
    return static_cast<std::int32_t>(std::floor(static_cast<double>(fraction) * side));
}

void translateFinger(const SDL_TouchFingerEvent& event, std::int32_t width, std::int32_t height,
                     WindowInput& out) {
    using Kind = WindowInput::Kind;
    // A touch SDL made up from the mouse, which arrives as the mouse already.
    if (event.touchId == SDL_MOUSE_TOUCHID) return;
    out.kind = event.type == SDL_FINGERDOWN ? Kind::FingerDown
               : event.type == SDL_FINGERUP ? Kind::FingerUp
                                            : Kind::FingerMotion;
    // The id tells the fingers of one touch apart, so that a motion or release can be matched to
    // its press.
    out.finger = event.fingerId;
    out.x = fingerPixel(event.x, width);
    out.y = fingerPixel(event.y, height);
}

void translateWheel(const SDL_MouseWheelEvent& event, WindowInput& out) {
    // SDL reports the scrolling preference's direction and says so: turned
    // back, a notch away from the user is always positive.
    const std::int32_t steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    // Sideways scrolling has no use here.
    if (steps == 0) return;
    out.kind = WindowInput::Kind::Wheel;
    out.wheelSteps = steps;
}

void translateKey(const SDL_KeyboardEvent& event, WindowInput& out) {
    using Kind = WindowInput::Kind;
    const bool down = event.type == SDL_KEYDOWN;
    if (event.keysym.sym == SDLK_HELP) {
        // The help key asks for help rather than typing anything.
        if (down) out.kind = Kind::Help;
        return;
    }
    // A key without a number leaves the kind at None, so neither its press nor its release is
    // reported.
    out.virtualKey = virtualKeyFor(event.keysym.sym);
    if (out.virtualKey == 0) return;
    out.kind = down ? Kind::KeyDown : Kind::KeyUp;
    out.repeat = down && event.repeat != 0;
    out.alt = (event.keysym.mod & KMOD_ALT) != 0;
    out.control = (event.keysym.mod & KMOD_CTRL) != 0;
    out.shift = (event.keysym.mod & KMOD_SHIFT) != 0;
}

}  // namespace

// Maps an SDL key code to its number, or to 0 when there is none. SDL names letter keys by their
// lower-case character, and the result is the upper-case one: SDLK_c gives 'A' + 2, which is 67.
// F5 gives 112 + 4 = 116. F13 to F24 need a line of their own because SDL's codes for them do not
// follow on from F12.
std::int32_t virtualKeyFor(std::int32_t keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return 112 + (keycode - SDLK_F1);
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return 124 + (keycode - SDLK_F13);
    for (const KeyEntry& entry : kKeyTable)
        if (entry.key == keycode) return entry.virtualKey;
    return 0;
}

// Fills out from one event and returns false when there is nothing to report, as for an event of
// another window. A quit request and the wake event belong to no window and pass without the id
// check. width and height serve only to turn finger positions, which SDL gives as fractions, into
// pixels.
bool translateEvent(const SDL_Event& event, std::uint32_t windowId, WindowInput& out, std::int32_t width,
                    std::int32_t height) {
    using Kind = WindowInput::Kind;
    // The helpers set only what they need and rely on the kind being None beforehand, so values
    // from an earlier event must not remain.
    out = WindowInput{};
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.windowID == windowId) translateWindowEvent(event.window, out);
        break;
    case SDL_QUIT:
        // Asked to end from outside (a signal, the session closing).
        out.kind = Kind::CloseRequest;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != windowId || madeUpFromTouch(event.button.which)) break;
        out.button = buttonOf(event.button.button);
        if (out.button == 0) break;
        out.kind = event.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp;
        out.x = event.button.x;
        out.y = event.button.y;
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != windowId || madeUpFromTouch(event.motion.which)) break;
        out.kind = Kind::Motion;
        out.x = event.motion.x;
        out.y = event.motion.y;
        // Motion reports the buttons held during the move as a set of bits, unlike a press or
        // release, which names a single button.
        if (event.motion.state & SDL_BUTTON_LMASK) out.held |= WindowInput::kPrimary;
        if (event.motion.state & SDL_BUTTON_RMASK) out.held |= WindowInput::kSecondary;
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.windowID == windowId) translateWheel(event.wheel, out);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (event.tfinger.windowID == windowId) translateFinger(event.tfinger, width, height, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.windowID == windowId) translateKey(event.key, out);
        break;
    case SDL_TEXTINPUT:
        if (event.text.windowID != windowId) break;
        out.kind = Kind::Text;
        // The copy takes the size from the destination, so both buffers must be equally long or it
        // would read past the event's text.
        static_assert(sizeof(out.text) == sizeof(event.text.text));
        std::memcpy(out.text, event.text.text, sizeof(out.text));
        out.text[sizeof(out.text) - 1] = 0;
        break;
    default:
        // The wake type is known only at run time and therefore cannot be a case label.
        if (event.type == wakeEventType()) out.kind = Kind::Wake;
        break;
    }
    return out.kind != Kind::None;
}

// Queues an event that makes a waiting nextInput() return with kind Wake. SDL accepts pushed
// events from other threads too. False means that nothing was queued, because SDL filtered the
// event out or failed.
bool pushWakeEvent() {
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = wakeEventType();
    return SDL_PushEvent(&event) == 1;
}

// True also when no video driver is running, since SDL then returns null for the name.
bool videoDriverPolls() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Selects the offscreen driver when the environment names neither a driver nor a display, and
// returns whether it did so. It has to run before create() starts video, because a driver already
// running is not exchanged.
bool chooseHeadlessVideo() {
    const auto given = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not given.
        return value != nullptr && *value != '\0';
    };
    if (given("SDL_VIDEODRIVER") || given("DISPLAY") || given("WAYLAND_DISPLAY")) return false;
    // The environment rather than a hint: SDL drops its hints when it quits.
    return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;
}

SdlWindow::~SdlWindow() { destroy(); }

// Makes the window, hidden, and leaves the reason in failure_ when it returns false. An existing
// window is left as it was. After a failed start no video reference is held, so create() can be
// called again.
bool SdlWindow::create(const char* titleUtf8, std::int32_t width, std::int32_t height) {
    if (window_ != nullptr) {
        failure_ = "the window exists already";
        return false;
    }
    failure_.clear();
    // The close button asks the program; it does not end SDL on its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    installXErrorFilter();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure_ = SDL_GetError();
        return false;
    }
    // SDL counts the starts of a subsystem. This flag records that one is ours, so that destroy()
    // gives it back exactly once.
    video_ = true;
    window_ =
        SDL_CreateWindow(titleUtf8 ? titleUtf8 : "", 0, 0, width > 0 ? width : 1, height > 0 ? height : 1,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        failure_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
        return false;
    }
    // A navigation screen must not blank while it is watched.
    SDL_DisableScreenSaver();
    // SDL sends text events only while text input is on, and the Text kind depends on them.
    SDL_StartTextInput();
    // nextInput() compares each window event with this id, so it must be stored before the first
    // event is read.
    id_.store(SDL_GetWindowID(window_), std::memory_order_release);
    float diagonal = 0;
    float horizontal = 0;
    float vertical = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &diagonal, &horizontal, &vertical) == 0 &&
        horizontal > 0 && vertical > 0) {
        // The smaller density is taken and rounded to the nearest whole number: 96.4 across and
        // 95.6 down give 95.6 + 0.5 = 96.1, stored as 96. If SDL knows no density, dpi_ keeps the
        // value it had.
        dpi_.store(static_cast<std::int32_t>((horizontal < vertical ? horizontal : vertical) + 0.5f),
                   std::memory_order_release);
    }
    // Publishes the real size and position at once, rather than with the first window event.
    refresh();
    return true;
}

// SDL calls this as an event is added to the queue, on the thread that adds it, so the callback
// must cope with running outside the window's thread. The event stays queued for nextInput(), and
// SDL ignores a watch's return value.
int SdlWindow::onArrival(void* self, SDL_Event* event) {
    // SDL marks each of its own polls with this event: no input.
    if (event->type == SDL_POLLSENTINEL) return 1;
    auto* window = static_cast<SdlWindow*>(self);
    if (window->arrived_ != nullptr) window->arrived_(window->arrivedContext_);
    return 1;
}

// Sets, replaces or, with null, removes the callback. The old watch is taken out first, so that
// one event does not report twice, and both fields are set before the new watch can fire.
void SdlWindow::watchArrivals(void (*arrived)(void* context), void* context) {
    if (arrived_ != nullptr) SDL_DelEventWatch(&SdlWindow::onArrival, this);
    arrived_ = arrived;
    arrivedContext_ = context;
    if (arrived_ != nullptr) SDL_AddEventWatch(&SdlWindow::onArrival, this);
}

// Can be called repeatedly or without a window. The watch goes first, so events raised by the
// teardown no longer reach the callback, and the window goes before the video subsystem it belongs
// to.
void SdlWindow::destroy() {
    watchArrivals(nullptr, nullptr);
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (video_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
    }
    id_.store(0, std::memory_order_release);
    width_.store(0, std::memory_order_release);
    height_.store(0, std::memory_order_release);
    visible_.store(false, std::memory_order_release);
    focused_.store(false, std::memory_order_release);
}

// Asks SDL for the current state instead of using the event's values, so a late event cannot bring
// back an outdated size.
void SdlWindow::refresh() {
    if (window_ == nullptr) return;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    const Uint32 flags = SDL_GetWindowFlags(window_);
    width_.store(w, std::memory_order_release);
    height_.store(h, std::memory_order_release);
    x_.store(x, std::memory_order_release);
    y_.store(y, std::memory_order_release);
    // A minimised window still carries SDL's shown flag, so both flags are needed to tell whether
    // it can be seen.
    visible_.store((flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0,
                   std::memory_order_release);
}

void SdlWindow::setTitle(const char* utf8) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, utf8 ? utf8 : "");
}

void SdlWindow::show() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    // Showing a window does not undo minimising, which takes a restore of its own.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
    refresh();
}

void SdlWindow::hide() {
    if (window_ == nullptr) return;
    SDL_HideWindow(window_);
    refresh();
}

void SdlWindow::minimize() {
    if (window_ == nullptr) return;
    SDL_MinimizeWindow(window_);
    refresh();
}

// Moves the window and resizes it too if both sides are positive; a width or height of 0 or less
// means a move alone.
void SdlWindow::move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (window_ == nullptr) return;
    SDL_SetWindowPosition(window_, x, y);
    // SDL keeps at least one pixel each way.
    if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
    refresh();
}

void SdlWindow::captureMouse(bool on) {
    // Refused without input focus and by headless drivers: releases outside
    // the window then simply do not arrive.
    if (window_ != nullptr) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

// Takes one event from the queue, waiting up to waitMs when that is positive and only polling
// otherwise. False means that no event came. True can come with kind None, for an event that has
// no use here, so a caller emptying the queue should go on until it gets false.
bool SdlWindow::nextInput(WindowInput& out, std::int32_t waitMs) {
    SDL_Event event;
    const int got = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event);
    if (got != 1) return false;
    translateEvent(event, id(), out, width(), height());
    using Kind = WindowInput::Kind;
    switch (out.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
        // SDL's text events carry no modifier state, so that of the last reported key is kept for
        // the text that follows it.
        lastAlt_ = out.alt;
        lastControl_ = out.control;
        lastShift_ = out.shift;
        break;
    case Kind::Text:
        // Text follows the key that typed it.
        out.alt = lastAlt_;
        out.control = lastControl_;
        out.shift = lastShift_;
        break;
    case Kind::FocusGained:
    case Kind::FocusLost:
        // Focus is taken from the event itself, as refresh() does not read it.
        focused_.store(out.kind == Kind::FocusGained, std::memory_order_release);
        refresh();
        break;
    case Kind::Shown:
    case Kind::Hidden:
    case Kind::Minimized:
    case Kind::Restored:
    case Kind::SizeChanged:
    case Kind::Moved:
        refresh();
        break;
    default:
        break;
    }
    return true;
}

}  // namespace platform
