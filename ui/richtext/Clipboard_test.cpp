#include "ui/richtext/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "platform/SdlPresenter.h"

namespace ui {
namespace {

// Runs first in this program, before any test brings up video.
TEST(Clipboard, WithoutVideoNothingIsSetOrRead) {
    EXPECT_FALSE(Clipboard::instance().setText(u"lost"));
    EXPECT_TRUE(Clipboard::instance().getText().isEmpty());
}

// SDL video under a headless driver, which keeps a clipboard of its own, for
// the length of a test: the presenter holds the video up until it is gone.
class OffscreenClipboard : public ::testing::Test {
protected:
    // A driver the environment names stays.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
};

TEST_F(OffscreenClipboard, TextMakesTheRoundTrip) {
    const platform::SdlPresenter video("clipboard");
    Clipboard& clipboard = Clipboard::instance();
    EXPECT_EQ(&clipboard, &Clipboard::instance());
    // Outside the basic plane too: the surrogate pair must survive UTF-8.
    const os::String coordinate(u"52\u00b031'N 13\u00b024'E \U0001F600");
    ASSERT_TRUE(clipboard.setText(coordinate));
    EXPECT_EQ(clipboard.getText(), coordinate);
    ASSERT_TRUE(clipboard.setText(u"second"));
    EXPECT_EQ(clipboard.getText(), os::String(u"second"));
    ASSERT_TRUE(clipboard.setText(os::String()));
    EXPECT_TRUE(clipboard.getText().isEmpty());
}

}  // namespace
}  // namespace ui
