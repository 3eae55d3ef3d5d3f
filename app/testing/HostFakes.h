// Headless stand-ins for the window layer's seams, for tests of the
// application base and the window host: a main window whose back buffer
// really holds pixels and keeps every frame handed over, a display and a
// platform window around it, a window that logs what is done to it, and an
// application that logs its operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/ApplicationBase.h"
#include "app/base/SceneContext.h"
#include "app/base/Splash.h"
#include "app/host/ApplicationHost.h"
#include "app/window/Display.h"
#include "app/window/NativeWindow.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/threads/Mutex.h"

namespace app::testing {

class FakeNativeWindow final : public NativeWindow {
public:
    FakeNativeWindow(std::int32_t width, std::int32_t height, std::int32_t format = Display::kFormat32);

    Size clientSize() override;
    Bounds screenBounds() override;
    void setBounds(const os::Rect& rectangle) override;
    void setTitle(const os::String& title) override;
    void setBackground(std::uint32_t colour) override;
    void hide() override { ++hides; }
    void minimize() override { ++minimizes; }
    void show() override;
    // Null once the surface is dropped.
    WindowSurface* lockSurface() override;
    // A pending frame is copied into frames and marked handed over.
    void unlockSurface() override;
    bool isForeground() override { return foreground; }

    // Whether the window is in front of the desktop's others.
    bool foreground = true;
    // Runs when the window is asked to show itself (where the window thread
    // would later raise the activation).
    std::function<void()> onShow;

    // The window loses its back buffer, or gets one of another size.
    void dropSurface();
    void resizeSurface(std::int32_t width, std::int32_t height);
    WindowSurface* surface() { return surface_.get(); }

    struct Frame {
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint32_t> pixels;  // 32-bit surfaces only
        std::uint32_t at(std::int32_t x, std::int32_t y) const {
            return pixels[static_cast<std::size_t>(y) * width + x];
        }
    };
    std::vector<Frame> frames;
    std::vector<std::uint32_t> backgrounds;
    std::vector<os::Rect> boundsSet;
    std::u16string title;
    std::int32_t shows = 0;
    std::int32_t hides = 0;
    std::int32_t minimizes = 0;
    std::int32_t locks = 0;
    std::int32_t unlocks = 0;

private:
    std::unique_ptr<WindowSurface> surface_;
    os::Mutex lock_;
};

class FakeDisplay final : public Display {
public:
    FakeDisplay(FakeNativeWindow& window, Metrics metrics, std::int32_t pixelFormat)
        : window_(window), metrics_(metrics), pixelFormat_(pixelFormat) {}

    Metrics metrics() override { return metrics_; }
    std::int32_t pixelFormat() override { return pixelFormat_; }
    NativeWindow* mainWindow() override { return &window_; }

private:
    FakeNativeWindow& window_;
    Metrics metrics_;
    std::int32_t pixelFormat_;
};

class FakePlatformWindow final : public PlatformWindow {
public:
    explicit FakePlatformWindow(Display* display) : display_(display) {}

    Display* display() override { return display_; }
    void setWaitCursor(bool on) override { waitCursor.push_back(on); }
    void messageBox(const os::String& caption, const os::String& text) override;
    std::int32_t askYesNoNever(const os::String&, const os::String&, const os::String&, const os::String&,
                               const os::String&) override {
        return kNo;
    }
    void notify(std::int32_t value) override { notified.push_back(value); }
    void close() override { ++closes; }

    // {caption, text} of each box shown.
    std::vector<std::pair<std::u16string, std::u16string>> boxes;
    std::vector<bool> waitCursor;
    std::vector<std::int32_t> notified;
    std::int32_t closes = 0;

private:
    Display* display_;
};

// A window that logs each operation as "<name>.<operation>" (with its
// arguments where they matter) into a log shared by the windows of a test.
class RecordingWindow : public Window {
public:
    RecordingWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    bool closesWithChild() override { return closesWithChild_; }
    bool needsRepaint(const os::Rect&) override { return needsRepaint_; }
    bool isOverlay() override { return overlay_; }
    // The window's colour plus the level.
    void dimColor(std::uint32_t& colour, std::int32_t level) override;
    void create() override { note("create"); }
    void killTimers() override { note("killTimers"); }
    void show() override { note("show"); }
    void resume() override { note("resume"); }
    void suspend() override { note("suspend"); }
    // The close command closes the window with its value as the result.
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    bool pointerDown(std::int32_t x, std::int32_t y) override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;
    bool wheel(std::int32_t delta) override;
    void keyDown(std::uint16_t key) override;
    bool keyUp(std::uint16_t key) override;
    bool charInput(char16_t character) override;
    bool keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    // Fills the whole painter with the window's colour.
    void paint(graphics::Painter& painter) override;

    RecordingWindow& overlay(bool on = true) {
        overlay_ = on;
        return *this;
    }
    RecordingWindow& closesWithChild(bool on) {
        closesWithChild_ = on;
        return *this;
    }
    RecordingWindow& needsRepaint(bool on) {
        needsRepaint_ = on;
        return *this;
    }
    RecordingWindow& colour(std::uint32_t value) {
        colour_ = value;
        return *this;
    }
    RecordingWindow& takesBindings(bool on) {
        takesBindings_ = on;
        return *this;
    }
    RecordingWindow& takesKeyUp(bool on) {
        takesKeyUp_ = on;
        return *this;
    }
    RecordingWindow& takesChars(bool on) {
        takesChars_ = on;
        return *this;
    }
    // Close now (for windows that are to be popped without a run).
    RecordingWindow& closeWith(std::int32_t result);

private:
    void note(const std::string& what);

    std::string name_;
    std::vector<std::string>& log_;
    bool overlay_ = false;
    bool closesWithChild_ = true;
    bool needsRepaint_ = false;
    bool takesBindings_ = false;
    bool takesKeyUp_ = false;
    bool takesChars_ = true;
    std::uint32_t colour_ = 0;
};

// An application for tests: every operation the base leaves to it is logged
// ("handleCommand 9 0", "onSuspend", ...); handleCommand and a few others
// can be given a behaviour.
class TestApplication final : public ApplicationBase {
public:
    TestApplication() = default;

    os::TrText productName() override { return {u"Orvalis Navigator", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override { note("reportOutOfMemory"); }
    void checkInstallation() override { note("checkInstallation"); }
    void terminate(std::int32_t code) override { note("terminate " + std::to_string(code)); }
    void initialize() override;
    void shutdown() override { note("shutdown"); }
    void onResume() override { note("onResume"); }
    void onSuspend() override;
    void onInput() override { ++inputs; }
    void onExit() override;
    void handleCommand(std::int32_t id, std::intptr_t parameter) override;
    void discardMessage(std::int32_t id, std::intptr_t parameter) override {
        if (onDiscard) onDiscard(id, parameter);
    }
    void onInstanceMessage(std::uint32_t command, const os::ByteBuffer& data) override;
    void onScreenSizeChanged(const ScreenSize& size) override;
    void reportOutOfMemoryAgain(std::int64_t, std::size_t) override { note("reportOutOfMemoryAgain"); }
    void reportException(const os::Exception& exception) override;
    void showException(const os::Exception& exception) override;
    void onScreenModeChanged(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    bool dispatchKeyAction(std::uint8_t code, std::int32_t modifiers) override;

    void note(const std::string& entry);
    // The log so far, cleared.
    std::vector<std::string> takeLog();

    std::function<void(std::int32_t, std::intptr_t)> onCommand;
    std::function<void(std::int32_t, std::intptr_t)> onDiscard;
    std::function<void()> onInitialize;
    std::function<void()> onExitHook;
    std::function<void()> onSuspendHook;
    // Codes dispatchKeyAction takes.
    std::vector<std::uint8_t> keyActions;
    std::int32_t inputs = 0;

private:
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// A splash that logs into a window log as "splash.<operation>", paints
// itself in its colour, and counts as closed while hidden.
class FakeSplash final : public Splash {
public:
    FakeSplash(std::vector<std::string>& log, std::uint32_t colour, bool* deleted = nullptr)
        : log_(log), colour_(colour), deleted_(deleted) {}
    ~FakeSplash() override;

    void setSize(std::int32_t width, std::int32_t height) override;
    void setMode(std::int32_t mode, std::intptr_t argument) override;
    void setStatus(const os::String& text, std::intptr_t argument) override;
    void paint(graphics::Painter& painter) override;
    void onResize(std::int32_t width, std::int32_t height) override;
    void setHidden(bool hidden) override;
    std::uint32_t backgroundColour() override { return colour_; }

private:
    void note(const std::string& what) { log_.push_back("splash." + what); }

    std::vector<std::string>& log_;
    std::uint32_t colour_;
    bool* deleted_;
};

// A scene context that binds to any surface and logs into a window log as
// "scene.<operation>".
class FakeSceneContext final : public SceneContext {
public:
    explicit FakeSceneContext(std::vector<std::string>& log) : log_(log) {}

    bool isBoundTo(const WindowSurface& surface, std::int32_t width, std::int32_t height) override {
        return bound_ == &surface && width_ == width && height_ == height;
    }
    bool bind(WindowSurface& surface, std::int32_t width, std::int32_t height) override;
    void release() override;
    bool isLit() override { return lit; }
    void finishFrame() override { log_.push_back("scene.finishFrame"); }
    std::int32_t brightness() override { return brightnessLevel; }
    std::int32_t contrast() override { return contrastLevel; }

    bool lit = false;
    bool refuses = false;
    std::int32_t brightnessLevel = kNeutralLevel;
    std::int32_t contrastLevel = kNeutralLevel;

private:
    std::vector<std::string>& log_;
    const WindowSurface* bound_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

// Pumps until nothing is left to run; the number of items that ran.
std::int32_t pumpAll(os::EventPump& pump);

// The surface is created and the window activated at width x height, as the
// window thread reports it when the window first shows; then pump runs
// until nothing is left.
void bringUp(NativeWindow& window, os::EventPump& pump, std::int32_t width, std::int32_t height);

// A started host on an 800 x 480 main window (160 dpi, 32-bit) that has not
// been activated yet.  Windows of a test log into windowLog.
class HostTest : public ::testing::Test {
protected:
    HostTest();
    ~HostTest() override;

    // The surface is created and the window activated at its size, as the
    // window thread reports it when the window first shows.
    void bringUp();
    void raiseOnWindow(os::EventBase& event) { window.eventDispatcher().dispatch(event); }
    void raiseOnPlatform(os::EventBase& event) { platform.eventDispatcher().dispatch(event); }
    std::int32_t pump() { return pumpAll(app.host().pump()); }
    // The window log so far, cleared.
    std::vector<std::string> takeWindowLog();

    std::vector<std::string> windowLog;
    FakeNativeWindow window{800, 480};
    FakeDisplay display{window, {800, 480, 160}, Display::kFormat32};
    FakePlatformWindow platform{&display};
    TestApplication app;
};

}  // namespace app::testing
