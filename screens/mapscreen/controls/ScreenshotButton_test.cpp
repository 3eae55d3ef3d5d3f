// The screenshot button on a started application in the default skin: the
// lowest free number is taken, the saved picture (read back with the
// program's own BMP reader) shows the screen without the button, the screen
// is drawn again with it afterwards, the developer command decides whether
// the button shows, and a file that cannot be written leaves it ready again.
#include "screens/mapscreen/controls/ScreenshotButton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/modules/DevCommandModule.h"
#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/display/Screen.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/controls/OffscreenPainters.h"
#include "skin/testing/DefaultSkinLook.h"

namespace screens {
namespace {

constexpr graphics::Color kShotBackground = 0xFF204080u;
constexpr std::int32_t kShotWidth = 800;
constexpr std::int32_t kShotHeight = 480;

class ScreenshotWaypoint final : public app::NamedWaypoint {
public:
    os::String displayName() const override { return os::String(u"DevCmd_Screenshot"); }
};

// A full-screen window: a plain fill with the button over it.  Each paint
// notes whether the button was capturing.
class ShotWindow final : public app::Window {
public:
    ShotWindow() : button(nullptr) {}
    void dimColor(std::uint32_t&, std::int32_t) override {}
    void paint(graphics::Painter& painter) override {
        painter.fillRect(graphics::Rect(0, 0, painter.width(), painter.height()), kShotBackground);
        graphics::PainterCanvas canvas(&painter);
        button.paint(canvas);
        paintedWhileBusy.push_back(button.isBusy());
    }

    ScreenshotButton button;
    std::vector<bool> paintedWhileBusy;
};

class ScreenshotButtonTest : public skin::testing::DefaultSkinLook {
protected:
    ScreenshotButtonTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kShotWidth, kShotHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::DevCommandFlags::reset();
        application_.host().start();
        app::testing::bringUp(nativeWindow_, application_.host().pump(), kShotWidth, kShotHeight);
        developer_ = std::make_unique<app::DevCommandModule>([] {}, [](const char*) { return "1"; });
        app::WaypointListeners::notifyAdded(ScreenshotWaypoint());
        window_ = std::make_unique<ShotWindow>();
        window_->button.setHidden(false);
        window_->button.setPosition(ui::Point{300, 200});
        application_.windowStack().push(window_.get());
    }
    void TearDown() override {
        application_.windowStack().clear();
        window_.reset();
        developer_.reset();
        app::DevCommandFlags::reset();
        DefaultSkinLook::TearDown();
    }
    // A tap as the map layer hands it on.
    void click() { window_->button.onTap(); }
    std::string contentFile(const char* name) const { return "OrvalisContent/" + std::string(name); }
    // The picture in the file, read back as the program reads bitmaps.
    std::unique_ptr<graphics::Painter> readBack(const char* name) const {
        auto picture = std::make_unique<graphics::Painter>(graphics::Argb32);
        os::FileInputStream stream(
            app::ContentFolders::root().join(os::fromUtf8(name, std::strlen(name))).text());
        EXPECT_TRUE(graphics::BitmapFile::read(stream, *picture, 0, false)) << name;
        return picture;
    }

    std::vector<std::string> windowLog_;
    app::testing::FakeNativeWindow nativeWindow_{kShotWidth, kShotHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kShotWidth, kShotHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication application_;
    std::unique_ptr<app::DevCommandModule> developer_;
    // Built once the skin is there: the button takes its picture's size.
    std::unique_ptr<ShotWindow> window_;
};

TEST_F(ScreenshotButtonTest, TheLowestFreeNumberIsTaken) {
    app::ContentFolders::root();
    root_.writeFile(contentFile("Screenshot0.bmp"), "kept");
    root_.writeFile(contentFile("Screenshot2.bmp"), "kept");
    click();
    EXPECT_TRUE(root_.existsOnHost(contentFile("Screenshot1.bmp")));
    click();
    EXPECT_TRUE(root_.existsOnHost(contentFile("Screenshot3.bmp")));
    EXPECT_EQ(root_.readFile(contentFile("Screenshot0.bmp")), "kept");
    EXPECT_EQ(root_.readFile(contentFile("Screenshot2.bmp")), "kept");
    EXPECT_FALSE(root_.existsOnHost(contentFile("Screenshot4.bmp")));
}

TEST_F(ScreenshotButtonTest, ThePictureShowsTheScreenWithoutTheButton) {
    // The button as the screen shows it.
    graphics::Painter screen(graphics::Argb32, kShotWidth, kShotHeight);
    window_->paint(screen);
    const ui::Rect button = window_->button.bounds();
    ASSERT_GT(button.width(), 0);
    ASSERT_GT(pixelsOtherThan(screen, button, kShotBackground), button.width() * button.height() / 10)
        << "the button is drawn when not capturing";
    window_->paintedWhileBusy.clear();

    window_->button.capture();
    EXPECT_FALSE(window_->button.isBusy());
    const std::unique_ptr<graphics::Painter> shot = readBack("Screenshot0.bmp");
    graphics::testing::saveForLooking(*shot, "screenshot_button_capture");
    ASSERT_EQ(shot->width(), kShotWidth);
    ASSERT_EQ(shot->height(), kShotHeight);
    EXPECT_EQ(pixelsOtherThan(*shot, graphics::Rect(0, 0, kShotWidth, kShotHeight), kShotBackground), 0)
        << "only the window's fill is in the picture";
    // The disabled picture is the button's own.
    window_->button.setDisabled(true);
    EXPECT_EQ(window_->button.normalImage().named.id, graphics::img::kMbZoomInD.named.id);
    // Captured while busy, then drawn again on the screen with the button.
    EXPECT_EQ(window_->paintedWhileBusy, (std::vector<bool>{true, false}));
}

TEST_F(ScreenshotButtonTest, ShownOnlyWhileTheDeveloperCommandIsOn) {
    ScreenshotButton& button = window_->button;
    EXPECT_FALSE(button.isHidden());
    app::WaypointListeners::notifyRemoved(ScreenshotWaypoint());
    ASSERT_FALSE(app::DevCommandFlags::screenshotAllowed());
    button.setHidden(false);
    EXPECT_TRUE(button.isHidden()) << "a request to show it is refused";
    app::WaypointListeners::notifyAdded(ScreenshotWaypoint());
    button.setHidden(false);
    EXPECT_FALSE(button.isHidden());
    button.setHidden(true);
    EXPECT_TRUE(button.isHidden());
}

TEST_F(ScreenshotButtonTest, AFileThatCannotBeWrittenLeavesTheButtonReady) {
    app::ContentFolders::root();
    // The file goes through a temporary name; a folder there stops it.
    root_.makeFolder(contentFile("Screenshot0.bmp.tmp"));
    EXPECT_THROW(window_->button.capture(), os::IOException);
    EXPECT_FALSE(window_->button.isBusy());
    EXPECT_FALSE(root_.existsOnHost(contentFile("Screenshot0.bmp")));
}

TEST(OffscreenPainters, SizesFormatsAndTheSharedCount) {
    const ScreenPainter natural(64, 20, -1);
    EXPECT_EQ(natural.width(), 64);
    EXPECT_EQ(natural.height(), 20);
    EXPECT_EQ(natural.target->format, graphics::ScreenInfo::pixelFormat());
    auto* shared = new SharedPainter(30, 10);
    EXPECT_EQ(shared->target->format, graphics::Argb32);
    EXPECT_EQ(shared->references(), 1);
    SharedPainter* second = shared;
    shared->addReference();
    SharedPainter::release(shared);
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(second->references(), 1) << "still held once";
    SharedPainter::release(second);
    EXPECT_EQ(second, nullptr);
    SharedPainter::release(second);  // an empty holder is left alone
}

}  // namespace
}  // namespace screens
