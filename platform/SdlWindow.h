// The program's one window on SDL2, as the window thread sees it: making
// and destroying it, the few window operations the window layer needs, and
// SDL's events for it turned into plain records.
//
// SDL video belongs to one thread: every member of SdlWindow must be called
// on the thread that created the window, except the cached state (size,
// position, visibility, focus, density), which any thread may read.
// pushWakeEvent may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace platform {

// One SDL event as the window layer needs it.
struct WindowInput {
    enum class Kind : std::uint8_t {
        None,  // of another window, or of no interest
        Wake,  // posted work waits (pushWakeEvent)
        Shown,
        Hidden,
        Minimized,
        Restored,
        SizeChanged,
        Moved,
        Exposed,
        FocusGained,
        FocusLost,
        CloseRequest,
        ButtonDown,
        ButtonUp,
        Motion,
        KeyDown,
        KeyUp,
        Text,
        Help,
        Wheel,
        FingerDown,
        FingerMotion,
        FingerUp,
    };
    // Buttons, and the bits of `held`.
    static constexpr std::uint8_t kPrimary = 1;
    static constexpr std::uint8_t kSecondary = 2;

    Kind kind = Kind::None;
    // Pointer or finger position in client pixels; negative left of or
    // above the window while the pointer is captured or a finger slid off.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t button = 0;      // ButtonDown, ButtonUp
    std::uint8_t held = 0;        // Motion: the buttons held
    std::int32_t virtualKey = 0;  // KeyDown, KeyUp: never 0
    bool repeat = false;          // KeyDown of a key held down
    // Modifiers of key and text input.
    bool alt = false;
    bool control = false;
    bool shift = false;
    char text[32] = {};  // Text: UTF-8, terminated
    // Wheel: the notches turned, positive away from the user whatever
    // direction the desktop's scrolling preference reports; never 0.
    std::int32_t wheelSteps = 0;
    // FingerDown, FingerMotion, FingerUp: SDL's id of the finger, the same
    // from its touch to its lift.
    std::int64_t finger = 0;
};

// The platform's virtual key of an SDL key code: Backspace 8, Tab 9,
// Return 13, Escape 27, Space 32, arrows 37-40, digits 48-57, letters
// 65-90, F1-F24 112-135 and so on; 0 for keys without one.
std::int32_t virtualKeyFor(std::int32_t keycode);

// The event as a record for the window of that id, whose client area is
// width x height pixels (SDL gives finger positions as fractions of it).
// False when the event is no input at all (the record is then of kind None).
//
// Touch reaches the window once, as fingers: the mouse events SDL makes up
// from a touch are dropped, and so are the touches it makes up from the
// mouse.
bool translateEvent(const SDL_Event& event, std::uint32_t windowId, WindowInput& out, std::int32_t width = 0,
                    std::int32_t height = 0);

// Puts one wake event into SDL's queue; false when SDL refused it (video
// not running, queue full, a filter dropped it).  Any thread.
bool pushWakeEvent();

// Whether the running video driver has nothing to block on: SDL then polls
// its queue about once a millisecond while it waits (the headless drivers),
// so the window layer waits for its own posts itself.
bool videoDriverPolls();

// For a start with no display to show on (neither DISPLAY nor
// WAYLAND_DISPLAY set) and no video driver asked for (SDL_VIDEODRIVER):
// chooses SDL's offscreen driver, as the run script does, where SDL would
// try the desktop drivers and fail with their own errors.  True when it
// chose it.  Call in main before any thread exists: it sets the
// environment.
bool chooseHeadlessVideo();

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Starts SDL video on the calling thread and makes a hidden, borderless,
    // resizable window at (0, 0).  Keeps the screensaver off and text input
    // on.  False when SDL fails or a window exists already; failure() then
    // tells why.
    bool create(const char* titleUtf8, std::int32_t width, std::int32_t height);
    // Why the last create() failed (SDL's own words where SDL failed); empty
    // after one that worked.
    const std::string& failure() const { return failure_; }
    void destroy();
    bool exists() const { return window_ != nullptr; }
    SDL_Window* handle() const { return window_; }

    void setTitle(const char* utf8);
    // Shows the window, restores it from the task bar and raises it.
    void show();
    void hide();
    // Nothing under a headless video driver.
    void minimize();
    // Places the window and sizes its client area.
    void move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // While captured, moves and releases outside the window still arrive.
    void captureMouse(bool on);

    // Calls arrived(context) whenever an event is about to enter SDL's
    // queue, from the thread that pushes it, until the window is destroyed
    // or another watch replaces this one (null arrived: none).  A driver
    // that polls has nothing to block on: the window thread then sleeps on
    // a wait of its own, which this wakes.  The call must not block.
    void watchArrivals(void (*arrived)(void* context), void* context);

    // Waits up to waitMs (0: does not wait) for SDL's next event and
    // translates it; false when none came.  Text input carries the
    // modifiers of the last key.
    bool nextInput(WindowInput& out, std::int32_t waitMs);

    // The state last seen on the window thread; any thread.
    std::uint32_t id() const { return id_.load(std::memory_order_acquire); }
    std::int32_t width() const { return width_.load(std::memory_order_acquire); }
    std::int32_t height() const { return height_.load(std::memory_order_acquire); }
    std::int32_t x() const { return x_.load(std::memory_order_acquire); }
    std::int32_t y() const { return y_.load(std::memory_order_acquire); }
    // Shown and not minimised.
    bool visible() const { return visible_.load(std::memory_order_acquire); }
    bool focused() const { return focused_.load(std::memory_order_acquire); }
    // Of the window's display; 0 when SDL cannot tell.
    std::int32_t dotsPerInch() const { return dpi_.load(std::memory_order_acquire); }

private:
    static int onArrival(void* self, SDL_Event* event);
    void refresh();

    void (*arrived_)(void* context) = nullptr;
    void* arrivedContext_ = nullptr;

    SDL_Window* window_ = nullptr;
    std::string failure_;
    bool video_ = false;
    bool lastAlt_ = false;
    bool lastControl_ = false;
    bool lastShift_ = false;
    std::atomic<std::uint32_t> id_{0};
    std::atomic<std::int32_t> width_{0};
    std::atomic<std::int32_t> height_{0};
    std::atomic<std::int32_t> x_{0};
    std::atomic<std::int32_t> y_{0};
    std::atomic<bool> visible_{false};
    std::atomic<bool> focused_{false};
    std::atomic<std::int32_t> dpi_{0};
};

}  // namespace platform
