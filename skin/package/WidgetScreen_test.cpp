// A settings screen of widgets drawn with the default skin at 800 x 480 and
// compared pixel for pixel with the drawing a person checked by eye
// (testdata/widget_screen_expected.png; testdata/widget_screen_expected.txt
// says what it was made with and how to renew it).  Any change of pixels
// fails, and the new drawing is saved beside the test's output to be looked
// at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "skin/testing/WidgetScreen.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"
#include "ui/core/WidgetFrames.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

std::string hostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string testdata(const std::string& name) {
    const std::string here(__FILE__);
    return here.substr(0, here.find_last_of('/') + 1) + "testdata/" + name;
}

class WidgetScreenLook : public testing::DefaultSkinLook {
protected:
    WidgetScreenLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    // The screen on a surface cleared to the skin's background colour, as a
    // window clears before it draws.
    graphics::Painter draw(ui::Widget& screen) {
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), skin_->colour(0) | 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        screen.render(canvas);
        return page;
    }
};

TEST_F(WidgetScreenLook, MatchesTheExpectedDrawing) {
    testing::WidgetScreen screen = testing::makeWidgetScreen(kWidth, kHeight);
    graphics::Painter page = draw(*screen.root);
    const std::string saved = graphics::testing::saveForLooking(page, "widget_screen");
    const std::string drawn =
        saved.empty() ? std::string("(not saved)") : std::filesystem::absolute(saved).string();

    // Not the background alone: an expected image made from a screen that
    // drew nothing would pass forever.
    const graphics::Color background = skin_->colour(0) | 0xFF000000u;
    std::int32_t painted = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) painted += *page.target->pixel32(x, y) != background;
    EXPECT_GT(painted, kWidth * kHeight / 20);

    const std::string expectedBytes = hostFile(testdata("widget_screen_expected.png"));
    ASSERT_FALSE(expectedBytes.empty())
        << "no expected drawing: look at " << drawn << " and, if it is right, copy it to "
        << testdata("widget_screen_expected.png");
    os::CMemoryInputStream stream(expectedBytes.data(), static_cast<std::uint32_t>(expectedBytes.size()));
    const std::unique_ptr<graphics::Surface> expected(
        graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->width, kWidth);
    ASSERT_EQ(expected->height, kHeight);
    std::int32_t differing = 0, firstX = -1, firstY = -1;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            if (*page.target->pixel32(x, y) == *expected->pixel32(x, y)) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "); the new drawing is " << drawn
                            << "; see " << testdata("widget_screen_expected.txt") << " before renewing";
}

std::int32_t differingPixels(const graphics::Painter& a, const graphics::Painter& b) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) n += *a.target->pixel32(x, y) != *b.target->pixel32(x, y);
    return n;
}

// What a state change redraws through the changed widget's rectangle alone
// (as a window repaints its damage) matches a full redraw.
TEST_F(WidgetScreenLook, AChangeRedrawnThroughItsRectangleMatchesAFullRedraw) {
    testing::WidgetScreen screen = testing::makeWidgetScreen(kWidth, kHeight);
    graphics::Painter page = draw(*screen.root);
    const graphics::Painter before = draw(*screen.root);
    EXPECT_EQ(differingPixels(page, before), 0);

    for (std::size_t i : {std::size_t{1}, std::size_t{6}}) {
        ui::CheckButton* check = screen.checkButtons[i];
        check->setChecked(check->isChecked() ? 0 : 1);
        graphics::PainterCanvas canvas(&page);
        canvas.setClip(check->bounds());
        screen.root->render(canvas);
    }
    const graphics::Painter full = draw(*screen.root);
    EXPECT_GT(differingPixels(before, full), 20);
    EXPECT_EQ(differingPixels(page, full), 0);
}

}  // namespace
}  // namespace skin
