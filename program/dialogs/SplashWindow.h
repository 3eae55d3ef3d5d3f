// The splash screen that covers the start-up: the skin's splash picture
// centred in the upper half on the splash colour, and over it a grid over the
// whole screen of three framed rows (the version picture, the status line,
// the version text), each frame as tall as its picture unless its picture
// stretches in height, which then takes the room the others leave.  When the map window is ready the splash
// fades out in ten steps of 50 ms and then asks the application to take it down (command 31).
//
// It draws into an off-screen painter of the screen size and copies that, or
// the faded frame during the fade, to the window; the drawing with the 3D
// scene is not part of this program.
#pragma once

#include <cstdint>
#include <memory>

#include "app/base/ScreenSize.h"
#include "app/base/Splash.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "graphics/raster/core/GeometryNames.h"
#include "program/glue/ScreenOrientationHolder.h"
#include "program/root/Commands.h"

namespace graphics {
class Painter;
}  // namespace graphics

namespace ui {
class GridLayout;
class ImageWidget;
class TextLabel;
class Widget;
}  // namespace ui

namespace program {

// What the splash needs of the application.
class SplashHost {
public:
    virtual ~SplashHost() = default;
    // -1 when no timer can run.
    virtual std::int32_t startTimer(std::uint32_t periodMs, os::Functor* target) = 0;
    virtual void killTimer(std::int32_t id) = 0;
    virtual void postCommand(std::int32_t id) = 0;
    virtual void requestRedraw() = 0;
    // Draws the map window on the painter; false when there is none.
    virtual bool drawMapWindow(graphics::Painter& painter) = 0;
    virtual app::ScreenSize screenSize() = 0;
    // The hold on the display's orientation the splash keeps while shown;
    // null when nothing is to be held.
    virtual std::unique_ptr<ScreenOrientationHolder> orientationHolder() { return nullptr; }
};

class SplashWindow final : public app::Splash {
public:
    static constexpr std::uint32_t kFadeIntervalMs = 50;
    static constexpr std::uint32_t kFadeSteps = 10;
    // Posted when the fade has ended: the application takes the splash down.
    static constexpr std::int32_t kFadeEndCommand = command::kSplashGone;

    // The opacity the splash is laid with at a fade step (1 to 10).
    static std::uint8_t fadeOpacity(std::uint32_t step, bool fadingIn);

    // Pictures, fonts and colours come from the skin the toolkit and the
    // skin services hold now; without them the splash is a plain fill.  The
    // splash owns its host, so that it can stop its timer whenever it goes.
    explicit SplashWindow(std::unique_ptr<SplashHost> host);
    ~SplashWindow() override;
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    void setSize(std::int32_t width, std::int32_t height) override;
    // 0 starts the fade-out; 1 builds the splash again at its size.
    void setMode(std::int32_t mode, std::intptr_t argument) override;
    void setStatus(const os::String& text, std::intptr_t argument) override;
    void paint(graphics::Painter& painter) override;
    void onResize(std::int32_t width, std::int32_t height) override;
    // Aside, the splash lets the display's orientation go; back, it holds
    // it again.
    void setHidden(bool hidden) override;
    std::uint32_t backgroundColour() override { return backgroundColour_; }

    // --- State, for the application and for tests ---------------------------
    std::uint32_t fadeStep() const { return fadeStep_; }
    bool isFadingIn() const { return fadingIn_; }
    bool isAside() const { return aside_; }
    std::int32_t timerId() const { return timerId_; }
    // The opacity of the last faded frame; 255 before the fade.
    std::uint8_t lastOpacity() const { return lastOpacity_; }
    const os::String& status() const { return status_; }
    const os::String& versionText() const { return versionText_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // Where the status line is drawn (the status frame); empty before the
    // frames are built.
    graphics::Rect statusRow() const;
    // The layout's widgets; null before it is built.
    ui::Widget* layoutRoot() const { return root_.get(); }
    ui::ImageWidget* versionFrame() const { return versionFrame_; }
    ui::ImageWidget* statusFrame() const { return statusFrame_; }
    ui::ImageWidget* copyFrame() const { return copyFrame_; }
    ui::TextLabel* statusLabel() const { return statusLabel_; }
    ui::TextLabel* versionLabel() const { return versionLabel_; }

    // One tick of the fade timer.
    void onFadeTimer();

private:
    class FadeTimer final : public os::Functor {
    public:
        explicit FadeTimer(SplashWindow& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.onFadeTimer(); }

    private:
        SplashWindow& owner_;
    };

    void rebuild(std::int32_t width, std::int32_t height);
    void dropLayout();
    // The colour, the background picture and the layout on the painter.
    void compose();
    // Builds the layout when the skin is loaded; false without a skin.
    bool buildFrames();
    graphics::Point backgroundPosition() const;

    std::unique_ptr<SplashHost> ownedHost_;
    SplashHost& host_;
    FadeTimer fadeTimer_{*this};
    bool aside_ = false;
    std::int32_t timerId_ = -1;
    // Set while a fade tick runs.
    bool fadeTickRunning_ = false;
    os::Mutex lock_;
    std::unique_ptr<graphics::Painter> painter_;
    std::unique_ptr<graphics::Painter> fadedFrame_;
    std::uint32_t fadeStep_ = 0;
    bool fadingIn_ = true;
    bool drawMapFirst_ = false;
    std::uint8_t lastOpacity_ = 255;
    os::String versionText_;
    os::String status_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t backgroundColour_ = 0xFF000000u;
    std::unique_ptr<ui::Widget> root_;
    ui::GridLayout* grid_ = nullptr;
    ui::ImageWidget* versionFrame_ = nullptr;
    ui::ImageWidget* statusFrame_ = nullptr;
    ui::ImageWidget* copyFrame_ = nullptr;
    ui::TextLabel* statusLabel_ = nullptr;
    ui::TextLabel* versionLabel_ = nullptr;
    std::unique_ptr<ScreenOrientationHolder> orientation_;
};

}  // namespace program
