// Opens the program's window (SDL's offscreen driver unless SDL_VIDEODRIVER
// names another) and, on the application thread, runs a screen modally that
// paints a test pattern through the back buffer and the frame hand-over;
// feeds the window pointer, key and text input as SDL events, which reach
// the screen through the host's queues and the touch tracker, and ends when
// the screen closes on Escape.  The frame the window shows is then read back, compared with the
// pattern and saved as a PNG (the path given, else window_demo.png).
//
// Exit status 0 when the frame matches and every input arrived in order.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/events/WindowEvents.h"
#include "app/window/MainDisplay.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/Window.h"
#include "app/window/WindowClassInfo.h"
#include "base/threads/Event.h"
#include "graphics/display/SdlDibPresenter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PngWriter.h"
#include "platform/SdlPresenter.h"
#include "platform/testing/SdlInjection.h"

namespace {

using graphics::Color;

Color patternColor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / (width > 1 ? width - 1 : 1));
    const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / (height > 1 ? height - 1 : 1));
    const std::uint32_t blue = ((x / 16 + y / 16) % 2) != 0 ? 255u : 0u;
    return graphics::color::make(red, green, blue);
}

// The demo's one screen: paints the pattern and notes the input the window
// layer hands it; Escape closes it.
class PatternWindow final : public app::Window {
public:
    void dimColor(std::uint32_t&, std::int32_t) override {}
    void paint(graphics::Painter& painter) override {
        for (std::int32_t y = 0; y < painter.height(); ++y)
            for (std::int32_t x = 0; x < painter.width(); ++x)
                painter.setPixel(x, y, patternColor(x, y, painter.width(), painter.height()));
        painted_.set();
    }
    bool pointerDown(std::int32_t x, std::int32_t y) override { return note("down", x, y); }
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t) override { return note("move", x, y); }
    bool pointerUp(std::int32_t x, std::int32_t y) override { return note("up", x, y); }
    void keyDown(std::uint16_t key) override {
        note("key down " + std::to_string(key & 0xFF) + " " + std::to_string(key >> 8));
        if (key == 0x0301) closed = true;  // Escape: kind 1, code 3
    }
    bool keyUp(std::uint16_t key) override {
        note("key up " + std::to_string(key & 0xFF) + " " + std::to_string(key >> 8));
        return true;
    }
    bool charInput(char16_t character) override {
        note("char " + std::to_string(static_cast<std::uint32_t>(character)));
        return true;
    }

    // Whether the first frame has been drawn.
    bool isPainted() { return painted_.isSet(); }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    bool note(const char* name, std::int32_t x, std::int32_t y) {
        note(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y));
        return true;
    }
    void note(const std::string& line) {
        std::printf("application thread: %s\n", line.c_str());
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(line);
    }

    os::Event painted_{true, false};
    std::mutex mutex_;
    std::vector<std::string> received_;
};

// The application of the demo: shows the main window and runs the pattern
// screen modally, as the program runs its map screen.
class DemoApplication final : public app::ApplicationBase {
public:
    explicit DemoApplication(PatternWindow& window) : window_(window) {}

    os::TrText productName() override { return {u"Orvalis", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override {}
    void checkInstallation() override {}
    void terminate(std::int32_t) override { endProcess(); }
    void initialize() override {
        presentMainWindow(false);
        // Input that never comes must not hang a test run: after ten idle
        // seconds the screen closes by itself, with another result.
        std::int32_t timer = startTimer(10000, &giveUp_);
        runModal(&window_);
        killTimer(timer);
    }
    void shutdown() override {}
    void handleCommand(std::int32_t, std::intptr_t) override {}
    void reportOutOfMemoryAgain(std::int64_t, std::size_t) override {}
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}

private:
    class GiveUp final : public os::Functor {
    public:
        explicit GiveUp(PatternWindow& window) : window_(window) {}
        void invoke(std::int32_t, std::intptr_t) override {
            window_.result = 2;
            window_.closed = true;
        }

    private:
        PatternWindow& window_;
    };

    PatternWindow& window_;
    GiveUp giveUp_{window_};
};

// The pointer goes first and the keys only once the screen has seen it: the
// pump serves key events before the touch tracker, so keys sent at the same
// time would close the screen before the pointer reached it.
bool injectPointer(std::uint32_t window) {
    using platform::testing::Button;
    return platform::testing::pushButton(window, Button::Primary, true, 100, 50) &&
           platform::testing::pushMotion(window, 120, 60, true, false) &&
           platform::testing::pushButton(window, Button::Primary, false, 130, 70);
}

bool injectKeys(std::uint32_t window) {
    return platform::testing::pushKey(window, "A", true, false) &&
           platform::testing::pushText(window, "Hi") &&
           platform::testing::pushKey(window, "A", false, false) &&
           platform::testing::pushKey(window, "Escape", true, false);
}

// Compares the frame with the pattern; 16-bit screens keep fewer bits.
bool matchesPattern(const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height,
                    std::int32_t pixelFormat) {
    const int tolerance = pixelFormat == 1 ? 0 : 8;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Color expected = patternColor(x, y, width, height);
            const std::uint8_t* shown = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const int channels[3] = {static_cast<int>(graphics::color::red(expected)),
                                     static_cast<int>(graphics::color::green(expected)),
                                     static_cast<int>(graphics::color::blue(expected))};
            for (int c = 0; c < 3; ++c) {
                if (std::abs(shown[c] - channels[c]) > tolerance) {
                    std::fprintf(stderr, "pixel %d,%d channel %d: %d, pattern %d\n", x, y, c, shown[c],
                                 channels[c]);
                    return false;
                }
            }
        }
    }
    return true;
}

bool savePng(const std::string& path, const std::vector<std::uint8_t>& rgba, std::int32_t width,
             std::int32_t height) {
    graphics::testing::PngPicture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        picture.rows.emplace_back(row, row + static_cast<std::size_t>(width) * 4);
    }
    const std::vector<std::uint8_t> file = graphics::testing::writePng(picture);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

int run(const std::string& pngPath) {
    platform::testing::useHeadlessVideo();
    app::WindowClassInfo description(os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)"));
    app::MainPlatformWindow platformWindow(description);
    app::MainWindow mainWindow(description);
    app::MainDisplay display(description, mainWindow);
    platformWindow.setDisplay(&display);

    PatternWindow screen;
    app::ApplicationEntry entry;
    entry.startup = [&](const os::String& programPath, const os::Vector<os::String>&) {
        DemoApplication application(screen);
        application.run(programPath);
        return screen.result;
    };
    platformWindow.setApplicationEntry(std::move(entry));

    if (!description.createWindow()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    enum class Step { WaitForFrame, WaitForPointer, Done } step = Step::WaitForFrame;
    while (description.runOnce(app::WindowClassInfo::kIdleWaitMs)) {
        bool pushed = true;
        if (step == Step::WaitForFrame && screen.isPainted()) {
            pushed = injectPointer(description.window().id());
            step = Step::WaitForPointer;
        } else if (step == Step::WaitForPointer && screen.received().size() >= 3) {
            pushed = injectKeys(description.window().id());
            step = Step::Done;
        }
        if (!pushed) std::fprintf(stderr, "SDL refused the input\n");
    }

    int status = platformWindow.applicationThread().result() == 0 ? 0 : 1;
    const app::NativeWindow::Size client = mainWindow.clientSize();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(client.width) * client.height * 4);
    graphics::SdlDibPresenter* shown = mainWindow.windowPresenter();
    if (shown == nullptr || !shown->window().readBack(rgba.data(), client.width * 4)) {
        std::fprintf(stderr, "the frame cannot be read back\n");
        status = 1;
    } else {
        if (!matchesPattern(rgba, client.width, client.height, display.pixelFormat())) status = 1;
        if (savePng(pngPath, rgba, client.width, client.height))
            std::printf("frame saved to %s\n", pngPath.c_str());
        else
            status = 1;
    }
    description.destroyWindow();

    const std::vector<std::string> expected = {
        "down 100 50", "move 120 60", "up 130 70",   "key down 0 65",
        "char 72",     "char 105",    "key up 0 65", "key down 1 3",
    };
    if (screen.received() != expected) {
        std::fprintf(stderr, "the input did not arrive as sent\n");
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc > 1 ? argv[1] : "window_demo.png"); }
