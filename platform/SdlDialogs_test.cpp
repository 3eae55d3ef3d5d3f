/*
 * Checks the headless decision, the clipboard and the cursor both without SDL video and under the
 * offscreen driver. The fixture starts and ends video around its tests, and the plain tests first
 * assert that no video is running. Code that changes SDL_VIDEODRIVER puts the earlier value back,
 * since the environment is shared by the whole process.
 */
#include "platform/SdlDialogs.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// SDL video under the offscreen driver for the length of a test.
class OffscreenVideo : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        had_ = old != nullptr;
        if (old) old_ = old;
        // This must precede the initialisation below, which is when SDL picks its driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (had_)
            setenv("SDL_VIDEODRIVER", old_.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    bool had_ = false;
    std::string old_;
};

// The first driver asked for decides, as it does for SDL.
TEST(SdlDialogs, HeadlessWhenTheDriverAskedForHasNoScreen) {
    // With video running, the current driver could decide the answer before the variable is looked
    // at.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const char* old = std::getenv("SDL_VIDEODRIVER");
    const std::string keep = old ? old : "";
    const struct {
        const char* driver;
        bool headless;
    } cases[] = {
        {"offscreen", true},      {"dummy", true},       {"Dummy,x11", true}, {"x11", false},
        {"x11,offscreen", false}, {"offscreenx", false}, {"", false},         {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "unset");
        if (c.driver)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(dialogsHeadless(), c.headless);
    }
    if (old)
        setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlDialogs, WithoutVideoThereIsNoClipboardOrCursor) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(setClipboardText("text"));
    EXPECT_EQ(clipboardText(), "");
    WaitCursor cursor;
    EXPECT_FALSE(cursor.show(true));
    EXPECT_FALSE(cursor.show(false));
}

TEST_F(OffscreenVideo, ClipboardKeepsUtf8Text) {
    EXPECT_TRUE(dialogsHeadless());
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the digits 31 would become part of \xB0.
    const std::string text =
        "52\xC2\xB0"
        "31'N \xF0\x9F\x98\x80";
    ASSERT_TRUE(setClipboardText(text));
    EXPECT_EQ(clipboardText(), text);
    ASSERT_TRUE(setClipboardText(""));
    EXPECT_EQ(clipboardText(), "");
}

// The offscreen driver has no cursors at all: the switch says so instead
// of claiming a cursor it did not set.
TEST_F(OffscreenVideo, CursorTheDriverLacksIsReportedMissing) {
    // The cursor is destroyed at the end of the test body, before TearDown ends the video it
    // depends on.
    WaitCursor cursor;
    EXPECT_FALSE(cursor.show(true));
    EXPECT_FALSE(cursor.show(false));
}

TEST_F(OffscreenVideo, HeadlessDialogIsNotShown) {
    // An arbitrary start value that shows chosen is left alone when no box appears.
    std::int32_t chosen = 77;
    EXPECT_FALSE(
        showDialog(DialogIcon::Error, "caption", "text", {{1, "OK", DialogButton::kReturnKey}}, chosen));
    EXPECT_EQ(chosen, 77);
}

}  // namespace
}  // namespace platform
