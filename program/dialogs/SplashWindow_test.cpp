// The splash screen: its fade-out on the application's timer, the command it
// posts when the fade is over, and its look with the default skin (saved as
// splash_look.png in the look folder).
#include "program/dialogs/SplashWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "ui/core/Widget.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

// Timers that expire as a manual clock moves on, and a record of what the
// splash asked of the application.
struct FakeSplashHost final : SplashHost {
    struct Record {
        os::ManualTickSource clock;
        struct Timer {
            std::uint32_t interval;
            std::uint32_t due;
            os::Functor* target;
        };
        std::map<std::int32_t, Timer> running;
        std::int32_t lastId = 0;
        std::vector<std::int32_t> posted;
        std::int32_t redraws = 0;
        std::int32_t mapDraws = 0;
        bool hasMapWindow = false;
        // The next redraw request throws.
        bool redrawThrows = false;
        // No timer thread: startTimer refuses.
        bool noTimers = false;
        app::ScreenSize screen{80, 48};
        // Where the splash's orientation hold goes; none when null.
        os::EventDispatcher events;
        program::DisplayRotation* rotation = nullptr;
        bool orientationState = false;

        // Runs every timer that falls due by then, in time order.
        void advance(std::uint32_t ms) {
            const std::uint32_t end = clock.ticks() + ms;
            for (;;) {
                auto next = running.end();
                for (auto it = running.begin(); it != running.end(); ++it)
                    if (it->second.due <= end && (next == running.end() || it->second.due < next->second.due))
                        next = it;
                if (next == running.end()) break;
                clock.set(next->second.due);
                next->second.due += next->second.interval;
                next->second.target->invoke(next->first, 0);
            }
            clock.set(end);
        }
    };

    explicit FakeSplashHost(Record& record) : r(record) {}

    std::int32_t startTimer(std::uint32_t periodMs, os::Functor* target) override {
        if (r.noTimers) return -1;
        r.running[++r.lastId] = {periodMs, r.clock.ticks() + periodMs, target};
        return r.lastId;
    }
    void killTimer(std::int32_t id) override { r.running.erase(id); }
    void postCommand(std::int32_t id) override { r.posted.push_back(id); }
    void requestRedraw() override {
        ++r.redraws;
        if (r.redrawThrows) {
            r.redrawThrows = false;
            throw std::runtime_error("redraw failed");
        }
    }
    bool drawMapWindow(graphics::Painter&) override {
        if (!r.hasMapWindow) return false;
        ++r.mapDraws;
        return true;
    }
    app::ScreenSize screenSize() override { return r.screen; }
    std::unique_ptr<ScreenOrientationHolder> orientationHolder() override {
        if (r.rotation == nullptr) return nullptr;
        return std::make_unique<ScreenOrientationHolder>(r.events, true, r.orientationState, *r.rotation);
    }

    Record& r;
};

TEST(SplashFade, FadesOutInTenStepsOfFiftyMsThenPostsCommand31OnTheEleventhTick) {
    FakeSplashHost::Record host;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    EXPECT_EQ(splash.timerId(), -1);
    EXPECT_TRUE(splash.isFadingIn());

    splash.setMode(0, 0);
    EXPECT_FALSE(splash.isFadingIn());
    ASSERT_EQ(host.running.size(), 1u);
    EXPECT_EQ(host.running.begin()->second.interval, SplashWindow::kFadeIntervalMs);

    // The tenth tick draws no frame: the ninth stays.
    const std::uint8_t expected[] = {255, 254, 228, 203, 177, 152, 126, 101, 75, 75};
    for (std::uint32_t tick = 1; tick <= 10; ++tick) {
        host.advance(50);
        EXPECT_EQ(splash.fadeStep(), tick);
        EXPECT_EQ(splash.lastOpacity(), expected[tick - 1]) << "tick " << tick;
        EXPECT_EQ(host.redraws, static_cast<std::int32_t>(tick));
        EXPECT_TRUE(host.posted.empty()) << "tick " << tick;
    }
    host.advance(50);
    EXPECT_EQ(host.posted, std::vector<std::int32_t>{SplashWindow::kFadeEndCommand});
    EXPECT_EQ(SplashWindow::kFadeEndCommand, 31);
    EXPECT_TRUE(host.running.empty()) << "the fade timer is stopped";
    EXPECT_EQ(splash.timerId(), -1);
    EXPECT_EQ(splash.lastOpacity(), 75) << "the last faded frame stays until the splash goes";
    // Nothing more after the end.
    host.advance(500);
    EXPECT_EQ(host.posted.size(), 1u);
}

// Without a composed picture (a splash of no area) the ticks only ask for
// redraws, and the fade still ends on the eleventh.
TEST(SplashFade, WithoutAPictureTheElevenTicksOnlyRedrawAndEnd) {
    FakeSplashHost::Record host;
    host.screen = {0, 0};
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    splash.setMode(0, 0);
    for (std::uint32_t tick = 1; tick <= 10; ++tick) {
        host.advance(50);
        EXPECT_EQ(splash.fadeStep(), tick);
        EXPECT_EQ(host.redraws, static_cast<std::int32_t>(tick));
        EXPECT_EQ(splash.lastOpacity(), 255) << "no frame at tick " << tick;
        EXPECT_TRUE(host.posted.empty()) << "tick " << tick;
    }
    host.advance(50);
    EXPECT_EQ(host.posted, std::vector<std::int32_t>{SplashWindow::kFadeEndCommand});
    EXPECT_EQ(host.redraws, 10) << "the eleventh tick only ends the fade";
    EXPECT_TRUE(host.running.empty());
    graphics::Painter target(graphics::Argb32, 4, 4);
    target.fillRect(graphics::Rect(0, 0, 4, 4), 0xFF00FF00u);
    splash.paint(target);
    EXPECT_EQ(target.target->pixel32(1, 1)[0], 0xFF00FF00u) << "nothing to draw";
}

// A tick that throws does not stop the fade: the next ticks run and the
// fade ends as usual.
TEST(SplashFade, ATickThatThrowsLeavesTheLaterTicksRunning) {
    FakeSplashHost::Record host;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    splash.setMode(0, 0);
    host.redrawThrows = true;
    EXPECT_THROW(host.advance(50), std::runtime_error);
    EXPECT_EQ(splash.fadeStep(), 1u);
    host.advance(50);
    EXPECT_EQ(splash.fadeStep(), 2u) << "the tick after the throw was dropped";
    host.advance(50 * 9);
    EXPECT_EQ(host.posted, std::vector<std::int32_t>{SplashWindow::kFadeEndCommand});
}

// Without a timer thread the fade cannot run: the splash asks to go at once
// instead of waiting for ever.
TEST(SplashFade, WithoutATimerTheFadeEndsAtOnce) {
    FakeSplashHost::Record host;
    host.noTimers = true;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    splash.setMode(0, 0);
    EXPECT_EQ(splash.timerId(), -1);
    EXPECT_EQ(host.posted, std::vector<std::int32_t>{SplashWindow::kFadeEndCommand});
}

// The platform's side of an orientation hold, logged.
class LoggingRotation final : public DisplayRotation {
public:
    std::int32_t current() override { return 4; }
    bool set(std::int32_t orientation, bool) override {
        log.push_back("set " + std::to_string(orientation));
        return true;
    }
    void restore() override { log.push_back("restore"); }
    std::vector<std::string> log;
};

// The splash holds the display's orientation while it shows, lets it go
// while aside and when it goes.
TEST(SplashOrientation, HeldWhileShownReleasedAsideAndAtTheEnd) {
    FakeSplashHost::Record host;
    LoggingRotation rotation;
    host.rotation = &rotation;
    {
        SplashWindow splash(std::make_unique<FakeSplashHost>(host));
        EXPECT_EQ(rotation.log, (std::vector<std::string>{"set 4"}));
        splash.setHidden(true);
        EXPECT_EQ(rotation.log, (std::vector<std::string>{"set 4", "restore"}));
        splash.setHidden(false);
        EXPECT_EQ(rotation.log, (std::vector<std::string>{"set 4", "restore", "set 4"}));
    }
    EXPECT_EQ(rotation.log, (std::vector<std::string>{"set 4", "restore", "set 4", "restore"}));
}

TEST(SplashFade, OpacityTableBothWays) {
    struct Case {
        std::uint32_t step;
        std::uint8_t fadingOut;
        std::uint8_t fadingIn;
    };
    for (const Case& c : {Case{0, 255, 0}, Case{1, 255, 25}, Case{2, 254, 51}, Case{5, 177, 127},
                          Case{9, 75, 229}, Case{10, 50, 255}, Case{11, 50, 255}}) {
        EXPECT_EQ(SplashWindow::fadeOpacity(c.step, false), c.fadingOut) << c.step;
        EXPECT_EQ(SplashWindow::fadeOpacity(c.step, true), c.fadingIn) << c.step;
    }
}

// The faded frame is the splash laid over its own colour: with the map
// window first when there is one, then the faded frame in place of the
// splash's own picture.
TEST(SplashFade, PaintShowsTheFadedFrameAndDrawsTheMapWindowFirstOnce) {
    FakeSplashHost::Record host;
    host.hasMapWindow = true;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    graphics::Painter screen(graphics::Argb32, 80, 48);
    splash.paint(screen);
    EXPECT_EQ(host.mapDraws, 0) << "no map before the fade";
    std::uint32_t before = *screen.target->pixel32(40, 24);
    EXPECT_EQ(before, splash.backgroundColour());

    splash.setMode(0, 0);
    host.advance(50 * 5);
    screen.fillRect(graphics::Rect(0, 0, 80, 48), 0xFF00FF00u);
    splash.paint(screen);
    splash.paint(screen);
    EXPECT_EQ(host.mapDraws, 1);
    // A plain splash faded over its own colour is that colour.
    EXPECT_EQ(*screen.target->pixel32(40, 24), splash.backgroundColour());
}

// Resizes while the splash stepped aside wait until it comes back; a resize
// to the size it has does not build it again.
TEST(SplashAside, ResizesWaitWhileAsideAndSameSizeDoesNothing) {
    FakeSplashHost::Record host;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    graphics::Painter small(graphics::Argb32, 80, 48);
    splash.setHidden(true);
    splash.onResize(48, 80);
    EXPECT_EQ(splash.width(), 48);
    graphics::Painter tall(graphics::Argb32, 48, 80);
    tall.fillRect(graphics::Rect(0, 0, 48, 80), 0xFF00FF00u);
    splash.paint(tall);
    // Still the 80 x 48 picture: the bottom left corner stays green.
    EXPECT_EQ(*tall.target->pixel32(2, 78), 0xFF00FF00u);
    splash.setHidden(false);
    splash.paint(tall);
    EXPECT_EQ(*tall.target->pixel32(2, 78), splash.backgroundColour());
}

// Stepped aside, the splash no longer covers the windows (the base draws
// the window stack for a closed splash); back, it covers them again.
TEST(SplashAside, StepsAsideForTheWindowsAndComesBack) {
    FakeSplashHost::Record host;
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    EXPECT_FALSE(splash.closed);
    splash.setHidden(true);
    EXPECT_TRUE(splash.closed);
    EXPECT_TRUE(splash.isAside());
    splash.setHidden(false);
    EXPECT_FALSE(splash.closed);
    EXPECT_FALSE(splash.isAside());
}

// --- With the default skin ------------------------------------------------------------

class SplashLook : public render::testing::DefaultMapSkinLook {
protected:
    SplashLook() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    static std::int32_t differing(const graphics::Painter& a, const graphics::Painter& b,
                                  const graphics::Rect& r) {
        std::int32_t n = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x)
                n += *a.target->pixel32(x, y) != *b.target->pixel32(x, y);
        return n;
    }
};

TEST_F(SplashLook, PictureColourStatusAndVersionWithTheDefaultSkin) {
    FakeSplashHost::Record host;
    host.screen = {800, 480};
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));

    // The colour is the first pixel of the skin's splash colour picture.
    const os::RefPtr<graphics::Bitmap> colour = skin_->imageCache().getBitmap(graphics::img::kSplashColor);
    ASSERT_TRUE(colour);
    graphics::Color first = 0;
    colour->getPixel(first, 0, 0);
    EXPECT_EQ(splash.backgroundColour(), first | 0xFF000000u);
    EXPECT_EQ(splash.status(), os::String(u"Loading.."));
    EXPECT_EQ(splash.versionText(), os::String(u"version 1.0.0"));

    graphics::Painter loading(graphics::Argb32, 800, 480);
    splash.paint(loading);
    splash.setStatus(u"Initializing maps...", 0);
    graphics::Painter maps(graphics::Argb32, 800, 480);
    splash.paint(maps);
    graphics::testing::saveForLooking(maps, "splash_look");

    // The corners show the splash colour; the picture sits in the upper half.
    EXPECT_EQ(*maps.target->pixel32(0, 0), splash.backgroundColour());
    EXPECT_EQ(*maps.target->pixel32(799, 479), splash.backgroundColour());
    const os::RefPtr<graphics::Bitmap> picture = skin_->imageCache().getBitmap(graphics::img::kSplashBg);
    ASSERT_TRUE(picture);
    const std::int32_t px = (800 - picture->width()) / 2;
    const std::int32_t py = (240 - picture->height()) / 2;
    EXPECT_GT(pixelsOtherThan(maps, graphics::Rect(px, py, px + picture->width(), py + picture->height()),
                              splash.backgroundColour()),
              picture->width() * picture->height() / 10);

    // The status line changed only in its own row, and its new text is drawn there.
    const graphics::Rect row = splash.statusRow();
    ASSERT_GT(row.height(), 0);
    EXPECT_GE(row.y0, 240) << "the status row is in the lower half";
    EXPECT_GT(differing(loading, maps, row), 50);
    EXPECT_EQ(differing(loading, maps, graphics::Rect(0, 0, 800, row.y0)), 0);
    EXPECT_EQ(differing(loading, maps, graphics::Rect(0, row.y1, 800, 480)), 0);

    // A line wider than the frame and then a short one: nothing of the wide
    // one is left around the frame.
    splash.setStatus(u"A status line much wider than the status frame of the splash screen", 0);
    splash.setStatus(u"Loading..", 0);
    graphics::Painter again(graphics::Argb32, 800, 480);
    splash.paint(again);
    EXPECT_EQ(differing(loading, again, graphics::Rect(0, 0, 800, 480)), 0);

    // The fade lays the splash over its colour at less and less opacity; the
    // last faded frame stays on screen after the fade has ended.
    splash.setMode(0, 0);
    host.advance(50 * 10);
    graphics::Painter tenth(graphics::Argb32, 800, 480);
    splash.paint(tenth);
    const graphics::Rect pictureArea(px, py, px + picture->width(), py + picture->height());
    EXPECT_GT(differing(again, tenth, pictureArea), picture->width() * picture->height() / 10);
    EXPECT_LT(pixelsOtherThan(tenth, pictureArea, splash.backgroundColour()),
              pixelsOtherThan(again, pictureArea, splash.backgroundColour()) + 1);
    host.advance(50);
    ASSERT_EQ(host.posted, std::vector<std::int32_t>{SplashWindow::kFadeEndCommand});
    graphics::Painter ended(graphics::Argb32, 800, 480);
    splash.paint(ended);
    EXPECT_EQ(differing(tenth, ended, graphics::Rect(0, 0, 800, 480)), 0);
}

// The layout: a grid over the whole screen holding the version, status and
// copy frames in rows 0 to 2 of its one column, the status line in the status
// frame and the version text in the copy frame.  Every frame takes the width;
// the version frame's picture stretches in height, so it takes what the two
// status rows leave, and they keep their pictures' heights at the foot.
TEST_F(SplashLook, TheFramesFillAGridOverTheScreenTheVersionRoomTakingTheRest) {
    FakeSplashHost::Record host;
    host.screen = {800, 480};
    SplashWindow splash(std::make_unique<FakeSplashHost>(host));
    ASSERT_NE(splash.layoutRoot(), nullptr);
    ASSERT_EQ(splash.layoutRoot()->childCount(), 1u);
    auto* grid = dynamic_cast<ui::GridLayout*>(splash.layoutRoot()->childAt(0));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getFlags(), ui::Widget::kFillBoth);
    EXPECT_EQ(splash.layoutRoot()->getFlags(), ui::Widget::kFillBoth);
    EXPECT_EQ(grid->widgetAt(0, 0), splash.versionFrame());
    EXPECT_EQ(grid->widgetAt(0, 1), splash.statusFrame());
    EXPECT_EQ(grid->widgetAt(0, 2), splash.copyFrame());
    EXPECT_EQ(splash.versionFrame()->childCount(), 0u) << "the version frame has no label";
    EXPECT_EQ(splash.statusLabel()->parent(), splash.statusFrame());
    EXPECT_EQ(splash.versionLabel()->parent(), splash.copyFrame());
    EXPECT_EQ(splash.statusLabel()->text(), os::String(u"Loading.."));
    EXPECT_EQ(splash.versionLabel()->text(), os::String(u"version 1.0.0"));

    struct Case {
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case& c : {Case{800, 480}, Case{480, 272}, Case{320, 240}, Case{480, 800}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        splash.setSize(c.width, c.height);
        splash.setStatus(u"Initializing maps...", 0);
        ASSERT_NE(splash.layoutRoot(), nullptr);
        EXPECT_EQ(splash.layoutRoot()->width(), c.width);
        EXPECT_EQ(splash.layoutRoot()->height(), c.height);
        EXPECT_EQ(splash.statusLabel()->text(), os::String(u"Initializing maps..."));
        const ui::ImageWidget* version = splash.versionFrame();
        const ui::ImageWidget* status = splash.statusFrame();
        const ui::ImageWidget* copy = splash.copyFrame();
        for (const ui::ImageWidget* frame : {version, status, copy}) {
            EXPECT_EQ(frame->x(), 0);
            EXPECT_EQ(frame->width(), c.width);
            const bool tall = (frame->picture().stretch & 2u) != 0;
            EXPECT_EQ((frame->getFlags() & ui::Widget::kFillHeight) != 0, tall);
            EXPECT_NE(frame->getFlags() & ui::Widget::kFillWidth, 0);
        }
        EXPECT_EQ(version->y(), 0);
        EXPECT_EQ(status->height(), status->picture().naturalHeight);
        EXPECT_EQ(copy->height(), copy->picture().naturalHeight);
        EXPECT_EQ(version->height(), c.height - status->height() - copy->height());
        EXPECT_EQ(status->y(), version->height());
        EXPECT_EQ(copy->y(), status->y() + status->height());
        EXPECT_EQ(splash.statusRow(),
                  graphics::Rect(0, status->y(), c.width, status->y() + status->height()));
        graphics::Painter look(graphics::Argb32, c.width, c.height);
        splash.paint(look);
        graphics::testing::saveForLooking(look, "splash_layout_" + std::to_string(c.width) + "x" +
                                                    std::to_string(c.height));
    }
}

// Start-up draws the splash after the splash pictures alone; the first
// status after the whole skin loaded brings the rows and their text.
TEST_F(SplashLook, ASplashBuiltBeforeTheFontsShowsItsRowsWithTheFirstStatusAfterThem) {
    FakeSplashHost::Record host;
    host.screen = {800, 480};
    SplashWindow whole(std::make_unique<FakeSplashHost>(host));
    whole.setStatus(u"Load skin...", 0);
    graphics::Painter expected(graphics::Argb32, 800, 480);
    whole.paint(expected);

    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::SkinServices::setCurrent(nullptr);
    SplashWindow early(std::make_unique<FakeSplashHost>(host));
    graphics::Painter before(graphics::Argb32, 800, 480);
    early.paint(before);
    EXPECT_EQ(early.statusRow().height(), 0) << "no rows without the fonts";
    EXPECT_GT(differing(before, expected, graphics::Rect(0, 240, 800, 480)), 100);

    graphics::SkinServices::setCurrent(skin.get());
    early.setStatus(u"Load skin...", 0);
    graphics::Painter after(graphics::Argb32, 800, 480);
    early.paint(after);
    EXPECT_EQ(differing(after, expected, graphics::Rect(0, 0, 800, 480)), 0);
}

}  // namespace
}  // namespace program
