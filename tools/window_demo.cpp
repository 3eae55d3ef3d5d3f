// Opens the program's window (SDL's offscreen driver unless SDL_VIDEODRIVER
// names another), paints a test pattern from the application thread through
// the back buffer and the frame hand-over, feeds the window pointer, key and
// text input as SDL events, and closes when the application thread sees
// Escape.  The frame the window shows is then read back, compared with the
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

#include "app/events/WindowEvents.h"
#include "app/window/MainDisplay.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowClassInfo.h"
#include "base/threads/Event.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/EventPump.h"
#include "base/threads/EventQueue.h"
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

// The application thread of the demo: paints once, then handles input from
// its queue until Escape.
class Application {
public:
    explicit Application(app::MainPlatformWindow& platformWindow, app::MainWindow& mainWindow)
        : platformWindow_(platformWindow), mainWindow_(mainWindow) {}

    std::int32_t run() {
        os::EventPump pump;
        os::EventQueue queue(&pump);
        {
            os::EventConnections connections(this);
            os::EventDispatcher& window = mainWindow_.eventDispatcher();
            os::EventDispatcher& keys = platformWindow_.eventDispatcher();
            connections.addQueued<&Application::onPointerDown>(window, queue);
            connections.addQueued<&Application::onPointerMove>(window, queue);
            connections.addQueued<&Application::onPointerUp>(window, queue);
            connections.addQueued<&Application::onKeyDown>(keys, queue);
            connections.addQueued<&Application::onKeyUp>(keys, queue);
            connections.addQueued<&Application::onChar>(keys, queue);
            if (!paint()) return 1;
            ready_.set();
            // Give up after about ten idle seconds: input that never comes
            // must not hang a test run.
            int idle = 0;
            while (!done_ && idle < 100) idle = pump.pumpOnce() ? 0 : idle + 1;
        }
        return done_ ? 0 : 2;
    }

    // Whether the first frame has been handed over.
    bool isReady() { return ready_.isSet(); }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    bool paint() {
        app::WindowSurface* surface = mainWindow_.lockSurface();
        if (surface == nullptr) return false;
        graphics::Painter& painter = surface->painter();
        const app::WindowSurface::Size size = surface->size();
        for (std::int32_t y = 0; y < size.height; ++y)
            for (std::int32_t x = 0; x < size.width; ++x)
                painter.setPixel(x, y, patternColor(x, y, size.width, size.height));
        surface->pending = 1;
        const app::MainWindow::HandOver result = mainWindow_.unlockAndHandOver();
        std::printf("frame %dx%d handed over: %s\n", size.width, size.height,
                    result == app::MainWindow::HandOver::Shown ? "shown" : "not confirmed");
        return true;
    }

    void note(const std::string& line) {
        std::printf("application thread: %s\n", line.c_str());
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(line);
    }
    static std::string point(const char* name, const app::PointerEvent& event) {
        return std::string(name) + " " + std::to_string(event.x) + " " + std::to_string(event.y);
    }
    static std::string key(const char* name, const app::KeyEvent& event) {
        return std::string(name) + " " + std::to_string(event.kind) + " " +
               std::to_string(event.code);
    }

    void onPointerDown(app::PointerDownEvent& event) { note(point("down", event)); }
    void onPointerMove(app::PointerMoveEvent& event) { note(point("move", event)); }
    void onPointerUp(app::PointerUpEvent& event) { note(point("up", event)); }
    void onKeyDown(app::KeyDownEvent& event) {
        note(key("key down", event));
        if (event.kind == 1 && event.code == 3) done_ = true;  // Escape
    }
    void onKeyUp(app::KeyUpEvent& event) { note(key("key up", event)); }
    void onChar(app::CharEvent& event) {
        note("char " + std::to_string(static_cast<std::uint32_t>(event.character)));
    }

    app::MainPlatformWindow& platformWindow_;
    app::MainWindow& mainWindow_;
    os::Event ready_{true, false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<std::string> received_;
};

bool inject(std::uint32_t window) {
    using platform::testing::Button;
    return platform::testing::pushButton(window, Button::Primary, true, 100, 50) &&
           platform::testing::pushMotion(window, 120, 60, true, false) &&
           platform::testing::pushButton(window, Button::Primary, false, 130, 70) &&
           platform::testing::pushKey(window, "A", true, false) &&
           platform::testing::pushText(window, "Hi") &&
           platform::testing::pushKey(window, "A", false, false) &&
           platform::testing::pushKey(window, "Escape", true, false);
}

// Compares the frame with the pattern; 16-bit screens keep fewer bits.
bool matchesPattern(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                    std::int32_t height, std::int32_t pixelFormat) {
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
                    std::fprintf(stderr, "pixel %d,%d channel %d: %d, pattern %d\n", x, y, c,
                                 shown[c], channels[c]);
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
    app::WindowClassInfo description(os::String(u"orvalis"),
                                     os::String(u"Orvalis Navigator (Auto)"));
    app::MainPlatformWindow platformWindow(description);
    app::MainWindow mainWindow(description);
    app::MainDisplay display(description, mainWindow);
    platformWindow.setDisplay(&display);

    Application application(platformWindow, mainWindow);
    app::ApplicationEntry entry;
    entry.startup = [&](const os::String&, const os::Vector<os::String>&) {
        return application.run();
    };
    platformWindow.setApplicationEntry(std::move(entry));

    if (!description.createWindow()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    bool injected = false;
    while (description.runOnce(app::WindowClassInfo::kIdleWaitMs)) {
        if (!injected && application.isReady()) {
            injected = inject(description.window().id());
            if (!injected) std::fprintf(stderr, "SDL refused the input\n");
        }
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
    if (application.received() != expected) {
        std::fprintf(stderr, "the input did not arrive as sent\n");
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc > 1 ? argv[1] : "window_demo.png"); }
