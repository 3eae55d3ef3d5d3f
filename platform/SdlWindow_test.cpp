#include "platform/SdlWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/SdlPresenter.h"
#include "platform/testing/SdlInjection.h"

namespace platform {
namespace {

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

    event.key.keysym.sym = SDLK_VOLUMEUP;
    EXPECT_FALSE(translateEvent(event, 7, input));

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
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK;
    ASSERT_TRUE(translateEvent(motion, 3, input));
    EXPECT_EQ(input.held, WindowInput::kPrimary | WindowInput::kSecondary);
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::useHeadlessVideo();
        ASSERT_TRUE(window.create("window test", 120, 90)) << SDL_GetError();
        drain();
    }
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
    ASSERT_TRUE(window.nextInput(input, 1000));
    EXPECT_EQ(input.kind, WindowInput::Kind::Wake);

    testing::refuseWakeEvents(true);
    EXPECT_FALSE(pushWakeEvent());
    testing::refuseWakeEvents(false);
    EXPECT_FALSE(window.nextInput(input, 0));
}

TEST_F(SdlWindowTest, TextTakesTheModifiersOfTheKeyBeforeIt) {
    ASSERT_TRUE(testing::pushKey(window.id(), "A", true, false, {false, false, true}));
    ASSERT_TRUE(testing::pushText(window.id(), "A"));
    WindowInput input;
    ASSERT_TRUE(window.nextInput(input, 0));
    ASSERT_TRUE(window.nextInput(input, 0));
    EXPECT_EQ(input.kind, WindowInput::Kind::Text);
    EXPECT_STREQ(input.text, "A");
    EXPECT_TRUE(input.shift);
    EXPECT_FALSE(input.control);
}

TEST_F(SdlWindowTest, MovesAndVisibilityReachTheCachedState) {
    EXPECT_FALSE(window.visible());
    window.show();
    window.move(5, 6, 200, 100);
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
    EXPECT_EQ(rgba[4 * 3 + 0], 0xFF);  // white bottom right
    EXPECT_EQ(rgba[4 * 3 + 2], 0xFF);
}

}  // namespace
}  // namespace platform
