/*
 * Checks how SDL events become WindowInput records and how a window keeps its state and pixels.
 * The translation tests build SDL events by hand and pass them straight to translateEvent, so they
 * need no window. The SdlWindowTest cases use a real 120 x 90 window on a headless driver: they
 * push events into SDL's queue and read them back through nextInput, or call the window and look
 * at its cached state. The last two tests draw frames through SdlPresenter and read the pixels
 * back. The fixture empties the queue first, so the first record a test reads comes from its own
 * push.
 */
#include "platform/SdlWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SdlPresenter.h"
#include "platform/testing/SdlInjection.h"

namespace platform {
namespace {

// The pairs sit where a plain offset from SDL's code would go wrong. SDL's letters are lower case,
// so 'a' (97) must become 65. F13 does not follow F12 in SDL's numbering, yet must give 124 after
// 123. Keypad 0 comes after keypad 9 in SDL but before it here, as 96 against 105. Keypad Enter
// shares 13 with Return, and a key without a number gives 0.
TEST(VirtualKeys, SdlKeysMapToThePlatformsKeyNumbers) {
    struct Case {
        SDL_Keycode key;
        std::int32_t virtualKey;
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},     {SDLK_RETURN, 13},  {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},    {SDLK_LEFT, 37},   {SDLK_UP, 38},      {SDLK_RIGHT, 39},    {SDLK_DOWN, 40},
        {SDLK_0, 48},        {SDLK_9, 57},      {SDLK_a, 65},       {SDLK_m, 77},        {SDLK_z, 90},
        {SDLK_F1, 112},      {SDLK_F12, 123},   {SDLK_F13, 124},    {SDLK_F24, 135},     {SDLK_LSHIFT, 16},
        {SDLK_RCTRL, 17},    {SDLK_LALT, 18},   {SDLK_DELETE, 46},  {SDLK_KP_0, 96},     {SDLK_KP_9, 105},
        {SDLK_COMMA, 188},   {SDLK_UNKNOWN, 0}, {SDLK_VOLUMEUP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(virtualKeyFor(c.key), c.virtualKey);
    }
}

// Clears the whole union, not just the common part, so fields a test leaves unset read as 0. The
// mouse tests count on this: a `which` of 0 is an ordinary mouse, while stray bytes could look
// like SDL_TOUCH_MOUSEID and get the event dropped.
SDL_Event blank(std::uint32_t type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    return event;
}

TEST(TranslateEvent, KeysCarryRepeatAndModifiersAndKeysWithoutNumberAreDropped) {
    SDL_Event event = blank(SDL_KEYDOWN);
    event.key.windowID = 7;
    event.key.keysym.sym = SDLK_a;
    // One modifier from the right side and one from the left: either side must set the flag, and
    // control, which is not pressed, must stay false.
    event.key.keysym.mod = KMOD_RALT | KMOD_LSHIFT;
    event.key.repeat = 1;
    WindowInput input;
    ASSERT_TRUE(translateEvent(event, 7, input));
    EXPECT_EQ(input.kind, WindowInput::Kind::KeyDown);
    EXPECT_EQ(input.virtualKey, 65);
    EXPECT_TRUE(input.repeat);
    EXPECT_TRUE(input.alt);
    EXPECT_TRUE(input.shift);
    EXPECT_FALSE(input.control);

    // The same event is reused with only the key changed, so window and modifiers still match and
    // the missing virtual key alone causes the refusal.
    event.key.keysym.sym = SDLK_VOLUMEUP;
    EXPECT_FALSE(translateEvent(event, 7, input));

    // The Help key turns into a kind of its own instead of a KeyDown.
    event.key.keysym.sym = SDLK_HELP;
    ASSERT_TRUE(translateEvent(event, 7, input));
    EXPECT_EQ(input.kind, WindowInput::Kind::Help);

    // Another window's key.
    event.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(translateEvent(event, 8, input));
}

TEST(TranslateEvent, PointerButtonsAndHeldButtons) {
    SDL_Event down = blank(SDL_MOUSEBUTTONDOWN);
    down.button.windowID = 3;
    down.button.button = SDL_BUTTON_RIGHT;
    // A position left of the window, as a captured pointer can report. It must come through as -4,
    // neither clamped to 0 nor wrapped.
    down.button.x = -4;
    down.button.y = 12;
    WindowInput input;
    ASSERT_TRUE(translateEvent(down, 3, input));
    EXPECT_EQ(input.kind, WindowInput::Kind::ButtonDown);
    EXPECT_EQ(input.button, WindowInput::kSecondary);
    EXPECT_EQ(input.x, -4);
    EXPECT_EQ(input.y, 12);

    down.button.button = SDL_BUTTON_MIDDLE;
    EXPECT_FALSE(translateEvent(down, 3, input));

    SDL_Event motion = blank(SDL_MOUSEMOTION);
    motion.motion.windowID = 3;
    // Three buttons are held, but the record has bits for two. The middle one must vanish without
    // disturbing the rest, so held is 1 | 2 = 3.
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK;
    ASSERT_TRUE(translateEvent(motion, 3, input));
    EXPECT_EQ(input.held, WindowInput::kPrimary | WindowInput::kSecondary);
}

// SDL's scrolling preference turns the sign and says so; the record always
// counts notches away from the user as positive.
TEST(TranslateEvent, WheelNotchesAwayFromTheUserArePositiveInEitherScrollingDirection) {
    struct Case {
        const char* name;
        std::int32_t y;
        std::uint32_t direction;
        std::uint32_t windowId;
        bool input;
        std::int32_t steps;
    };
    const Case cases[] = {
        {"one notch up", 1, SDL_MOUSEWHEEL_NORMAL, 5, true, 1},
        {"one notch down", -1, SDL_MOUSEWHEEL_NORMAL, 5, true, -1},
        {"three notches at once", 3, SDL_MOUSEWHEEL_NORMAL, 5, true, 3},
        {"flipped: up", -1, SDL_MOUSEWHEEL_FLIPPED, 5, true, 1},
        {"flipped: two down", 2, SDL_MOUSEWHEEL_FLIPPED, 5, true, -2},
        {"sideways only", 0, SDL_MOUSEWHEEL_NORMAL, 5, false, 0},
        {"another window's", 1, SDL_MOUSEWHEEL_NORMAL, 6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event event = blank(SDL_MOUSEWHEEL);
        event.wheel.windowID = c.windowId;
        // Every case also turns the wheel sideways by 4. That must not leak into wheelSteps, and
        // in the "sideways only" case, where y is 0, it must not count as input either.
        event.wheel.x = 4;
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        // A fresh record for each case, so the steps of the previous case cannot pass for the
        // result of this one.
        WindowInput input;
        EXPECT_EQ(translateEvent(event, 5, input), c.input);
        EXPECT_EQ(input.kind, c.input ? WindowInput::Kind::Wheel : WindowInput::Kind::None);
        EXPECT_EQ(input.wheelSteps, c.steps);
    }
}

TEST(TranslateEvent, FingersArePixelsOfTheClientAreaAndMadeUpCopiesAreDropped) {
    struct Case {
        const char* name;
        std::uint32_t type;
        float x;
        float y;
        WindowInput::Kind kind;
        std::int32_t pixelX;
        std::int32_t pixelY;
    };
    // A client area of 200 x 100 pixels; fractions SDL can hold exactly.
    const Case cases[] = {
        {"down", SDL_FINGERDOWN, 0.25f, 0.5f, WindowInput::Kind::FingerDown, 50, 50},
        {"motion", SDL_FINGERMOTION, 0.875f, 0.125f, WindowInput::Kind::FingerMotion, 175, 12},
        {"up at the corner", SDL_FINGERUP, 0.0f, 0.0f, WindowInput::Kind::FingerUp, 0, 0},
        {"just inside the far edges", SDL_FINGERMOTION, 0.99609375f, 0.99609375f,
         WindowInput::Kind::FingerMotion, 199, 99},
        {"slid off to the left and top", SDL_FINGERMOTION, -0.0625f, -0.0625f,
         WindowInput::Kind::FingerMotion, -13, -7},
    };
    // Pixels are the fraction times the size, rounded down. 0.125 of 100 is 12.5 and gives 12;
    // 0.99609375 of 200 is 199.2 and gives 199, still inside the window. Off the left edge -0.0625
    // of 200 is -12.5 and must give -13. Cutting towards zero would give -12 there, and would
    // place a finger just outside the edge on pixel 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event event = blank(c.type);
        event.tfinger.windowID = 9;
        event.tfinger.touchId = 3;
        // Wider than 32 bits on purpose: an id squeezed through a 32-bit integer on the way would
        // lose its top digits and fail the comparison.
        event.tfinger.fingerId = 0x7123456789;
        event.tfinger.x = c.x;
        event.tfinger.y = c.y;
        WindowInput input;
        ASSERT_TRUE(translateEvent(event, 9, input, 200, 100));
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.finger, 0x7123456789);
        EXPECT_EQ(input.x, c.pixelX);
        EXPECT_EQ(input.y, c.pixelY);
    }

    WindowInput input;
    SDL_Event finger = blank(SDL_FINGERDOWN);
    finger.tfinger.windowID = 9;
    finger.tfinger.touchId = 3;
    EXPECT_FALSE(translateEvent(finger, 8, input, 200, 100)) << "another window's finger";
    // The window id is right from here on, so only the touch id can be the reason for the refusal.
    finger.tfinger.touchId = SDL_MOUSE_TOUCHID;
    EXPECT_FALSE(translateEvent(finger, 9, input, 200, 100)) << "a touch made up from the mouse";

    // The mouse events SDL makes up from a touch; the same from a mouse pass.
    SDL_Event button = blank(SDL_MOUSEBUTTONDOWN);
    button.button.windowID = 9;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event motion = blank(SDL_MOUSEMOTION);
    motion.motion.windowID = 9;
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(translateEvent(button, 9, input));
    EXPECT_FALSE(translateEvent(motion, 9, input));
    // Only `which` changes between the refused and the accepted calls, which pins the refusal on
    // the touch mark and not on the button or the window. Width and height are left out, as mouse
    // events already carry pixels.
    button.button.which = 0;
    motion.motion.which = 0;
    EXPECT_TRUE(translateEvent(button, 9, input));
    EXPECT_TRUE(translateEvent(motion, 9, input));
}

class SdlWindowTest : public ::testing::Test {
protected:
    // The headless driver has to be chosen before create, because create starts SDL video.
    // Draining afterwards removes events left by making the window, which would otherwise come out
    // ahead of what a test pushes.
    void SetUp() override {
        testing::useHeadlessVideo();
        ASSERT_TRUE(window.create("window test", 120, 90)) << SDL_GetError();
        drain();
    }
    // Reads without waiting until nextInput reports an empty queue; the records are thrown away.
    void drain() {
        WindowInput input;
        while (window.nextInput(input, 0)) {
        }
    }

    SdlWindow window;
};

TEST_F(SdlWindowTest, WakeEventsArriveAndARefusedPushReportsFailure) {
    ASSERT_TRUE(pushWakeEvent());
    WindowInput input;
    // The 1000 ms are an upper limit, not a pause: the wake event is already queued, so the call
    // returns as soon as it sees it.
    ASSERT_TRUE(window.nextInput(input, 1000));
    EXPECT_EQ(input.kind, WindowInput::Kind::Wake);

    testing::refuseWakeEvents(true);
    EXPECT_FALSE(pushWakeEvent());
    // Pushes are allowed again before the last check, which shows that the refused event left
    // nothing behind in the queue.
    testing::refuseWakeEvents(false);
    EXPECT_FALSE(window.nextInput(input, 0));
}

TEST_F(SdlWindowTest, TextTakesTheModifiersOfTheKeyBeforeIt) {
    ASSERT_TRUE(testing::pushKey(window.id(), "A", true, false, {false, false, true}));
    ASSERT_TRUE(testing::pushText(window.id(), "A"));
    WindowInput input;
    // This first read takes the key press and is needed for more than skipping it: SDL's text
    // events carry no modifiers, so the window has to see the key to remember its shift. The
    // second read overwrites the record with the text.
    ASSERT_TRUE(window.nextInput(input, 0));
    ASSERT_TRUE(window.nextInput(input, 0));
    EXPECT_EQ(input.kind, WindowInput::Kind::Text);
    EXPECT_STREQ(input.text, "A");
    EXPECT_TRUE(input.shift);
    EXPECT_FALSE(input.control);
}

// Through SDL's queue: fingers are scaled to the window's own size, and a
// touch with SDL's mouse copy of it comes out once.
TEST_F(SdlWindowTest, InjectedWheelAndFingersComeOutAsRecords) {
    const std::uint32_t id = window.id();
    ASSERT_TRUE(testing::pushWheel(id, 3));
    ASSERT_TRUE(testing::pushWheel(id, 1, true));
    ASSERT_TRUE(testing::pushFinger(id, testing::Finger::Down, 41, 0.25f, 0.5f));
    ASSERT_TRUE(testing::pushButton(id, testing::Button::Primary, true, 30, 45, true));
    ASSERT_TRUE(testing::pushFinger(id, testing::Finger::Motion, 41, 0.75f, 0.25f));
    ASSERT_TRUE(testing::pushMotion(id, 90, 22, true, false, true));
    ASSERT_TRUE(testing::pushFinger(id, testing::Finger::Up, 41, 0.75f, 0.25f));
    ASSERT_TRUE(testing::pushButton(id, testing::Button::Primary, false, 90, 22, true));
    ASSERT_TRUE(testing::pushFinger(id, testing::Finger::Down, 1, 0.5f, 0.5f, true));

    // Nine events go in and five records are expected. The three mouse copies and finger 1 must be
    // missing; a mouse event that slipped through would add "mouse" and spoil the comparison.
    // Finger 41 goes down at 0.25 x 120 = 30 and 0.5 x 90 = 45, then moves to 90 and 22.5, rounded
    // down to 22.
    std::vector<std::string> records;
    WindowInput input;
    while (window.nextInput(input, 0)) {
        using Kind = WindowInput::Kind;
        if (input.kind == Kind::Wheel) records.push_back("wheel " + std::to_string(input.wheelSteps));
        const char* finger = input.kind == Kind::FingerDown     ? "finger down "
                             : input.kind == Kind::FingerMotion ? "finger motion "
                             : input.kind == Kind::FingerUp     ? "finger up "
                                                                : nullptr;
        if (finger != nullptr)
            records.push_back(finger + std::to_string(input.finger) + " " + std::to_string(input.x) + "," +
                              std::to_string(input.y));
        if (input.kind == Kind::ButtonDown || input.kind == Kind::ButtonUp || input.kind == Kind::Motion)
            records.push_back("mouse");
    }
    // 120 x 90 pixels.
    EXPECT_EQ(records, (std::vector<std::string>{"wheel 3", "wheel 1", "finger down 41 30,45",
                                                 "finger motion 41 90,22", "finger up 41 90,22"}));
}

TEST_F(SdlWindowTest, MovesAndVisibilityReachTheCachedState) {
    EXPECT_FALSE(window.visible());
    window.show();
    window.move(5, 6, 200, 100);
    // No nextInput runs between the calls and the checks, so show, move and hide must have brought
    // the cached state up to date by the time they return.
    EXPECT_TRUE(window.visible());
    EXPECT_EQ(window.width(), 200);
    EXPECT_EQ(window.height(), 100);
    window.hide();
    EXPECT_FALSE(window.visible());
}

// A presenter over a window it did not make draws into the window's corner
// and leaves its size alone.
TEST_F(SdlWindowTest, PresenterOverTheWindowKeepsItsSize) {
    window.show();
    SdlPresenter presenter(window.handle());
    // With the red mask in the lowest byte, the four values are red, green, blue and white, row by
    // row. A row is 2 pixels of 4 bytes, hence the stride of 8.
    const std::uint32_t pixels[2 * 2] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    FrameDescription frame;
    frame.width = 2;
    frame.height = 2;
    frame.bitCount = 32;
    frame.redMask = 0xFF;
    frame.greenMask = 0xFF00;
    frame.blueMask = 0xFF0000;
    frame.stride = 8;
    frame.pixels = pixels;
    ASSERT_EQ(presenter.present(frame), 2) << SDL_GetError();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window.handle(), &w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    std::vector<std::uint8_t> rgba(2 * 2 * 4);
    ASSERT_TRUE(presenter.readBack(rgba.data(), 2 * 4)) << SDL_GetError();
    EXPECT_EQ(rgba[0], 0xFF);  // red pixel top left
    EXPECT_EQ(rgba[1], 0x00);
    // Pixel (1, 1) is the fourth of the frame, so it starts at byte 4 * 3 = 12 of the read-back
    // buffer; 12 is its red and 14 its blue.
    EXPECT_EQ(rgba[4 * 3 + 0], 0xFF);  // white bottom right
    EXPECT_EQ(rgba[4 * 3 + 2], 0xFF);
}

// What the window shows after a presentation: a frame as large as the
// window replaces every pixel, and a smaller one leaves nothing of the last
// frame beside it.
TEST_F(SdlWindowTest, PresentationsLeaveNothingOfTheFrameBefore) {
    window.show();
    SdlPresenter presenter(window.handle());
    // Draws a frame of one colour. The lambda returns nothing because ASSERT_EQ needs a void
    // function; a failed assertion leaves the lambda only, and the test runs on.
    auto present = [&](std::int32_t width, std::int32_t height, std::uint32_t colour) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, colour);
        FrameDescription frame;
        frame.width = width;
        frame.height = height;
        frame.bitCount = 32;
        frame.redMask = 0xFF;
        frame.greenMask = 0xFF00;
        frame.blueMask = 0xFF0000;
        frame.stride = width * 4;
        frame.pixels = pixels.data();
        ASSERT_EQ(presenter.present(frame), height) << SDL_GetError();
    };
    // The window's own buffer, which the software renderer presents into.
    auto shown = [&](int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(window.handle());
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        if (surface == nullptr) return std::uint32_t{0};
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4,
                    4);
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
               static_cast<std::uint32_t>(b) << 16;
    };
    present(120, 90, 0xFF0000FFu);
    EXPECT_EQ(shown(0, 0), 0x0000FFu);
    EXPECT_EQ(shown(119, 89), 0x0000FFu);
    present(120, 90, 0xFFFF0000u);
    EXPECT_EQ(shown(0, 0), 0xFF0000u);
    EXPECT_EQ(shown(119, 89), 0xFF0000u);
    // The small frame covers columns and rows 0 and 1. (1, 1) is its last pixel and (2, 0) the
    // first one beside it; that one and the far corner must be black, not the blue of the frame
    // before.
    present(2, 2, 0xFF00FF00u);
    EXPECT_EQ(shown(1, 1), 0x00FF00u);
    EXPECT_EQ(shown(2, 0), 0u);
    EXPECT_EQ(shown(119, 89), 0u);
}

}  // namespace
}  // namespace platform
