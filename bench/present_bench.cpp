// An 800x480 frame handed from the application thread to the screen
// through the main window's back buffer and the frame hand-over, beside the
// same pixels put on the screen directly with SDL_UpdateTexture,
// SDL_RenderCopy and SDL_RenderPresent, in the same run.  SDL's offscreen
// driver and software renderer unless SDL_VIDEODRIVER names another.
//
//   Os_BackBufferHandOver: lock the back buffer, mark the frame pending,
//     unlock; the unlock posts the update to the window thread and waits
//     until the window thread has presented the frame.
//   Sdl_DirectPresent: one thread uploads the pixels and presents them.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/window/MainDisplay.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowClassInfo.h"
#include "base/threads/Event.h"
#include "graphics/raster/core/Painter.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

void useHeadlessVideo() {
    setenv("ORVALIS_SCREEN", "800x480", 1);
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

void fillPattern(std::uint32_t* pixels) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / kWidth) |
                                     static_cast<std::uint32_t>(y * 255 / kHeight) << 8;
}

// The window layer on a thread of its own, which is the window thread: the
// benchmark's thread stands for the application thread.
class WindowThread {
public:
    WindowThread() {
        thread_ = std::thread([this] { run(); });
        ready_.wait();
    }
    ~WindowThread() {
        // The application's run ends, and with it the window, as the
        // program's own run closes it.
        finished_.set();
        thread_.join();
    }
    app::MainWindow* mainWindow() { return mainWindow_; }

private:
    void run() {
        app::WindowClassInfo description(os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)"));
        app::MainPlatformWindow platformWindow(description);
        // The platform window starts the application thread once the window
        // is made, and closes the window when that thread's run returns: an
        // empty run would close it at once, under the bench.  The bench's
        // thread is the application; this run only lasts as long as it.
        app::ApplicationEntry entry;
        entry.startup = [this](const os::String&, const os::Vector<os::String>&) {
            finished_.wait();
            return 0;
        };
        platformWindow.setApplicationEntry(std::move(entry));
        app::MainWindow mainWindow(description);
        app::MainDisplay display(description, mainWindow);
        platformWindow.setDisplay(&display);
        if (description.createWindow()) {
            mainWindow.show();
            // Until the back buffer exists.
            for (int turns = 0; turns < 1000 && !mainWindow.hasSurface(); ++turns) description.runOnce(5);
            mainWindow_ = &mainWindow;
        }
        ready_.set();
        if (mainWindow_ != nullptr) {
            while (description.runOnce(app::WindowClassInfo::kIdleWaitMs)) {
            }
        }
        description.destroyWindow();
        mainWindow_ = nullptr;
    }

    std::thread thread_;
    os::Event ready_{true, false};
    os::Event finished_{true, false};
    app::MainWindow* mainWindow_ = nullptr;
};

void Os_BackBufferHandOver(benchmark::State& state) {
    useHeadlessVideo();
    WindowThread window;
    app::MainWindow* mainWindow = window.mainWindow();
    if (mainWindow == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    // The same pixels as the direct side.
    if (app::WindowSurface* surface = mainWindow->lockSurface()) {
        graphics::Painter& painter = surface->painter();
        std::vector<std::uint32_t> pattern(static_cast<std::size_t>(kWidth) * kHeight);
        fillPattern(pattern.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) painter.setPixel(x, y, pattern[y * kWidth + x]);
        mainWindow->unlockSurface();
    }
    std::int64_t late = 0;
    for (auto _ : state) {
        app::WindowSurface* surface = mainWindow->lockSurface();
        if (surface == nullptr) {
            state.SkipWithError("no back buffer");
            return;
        }
        // The application's drawing is not measured, only what it costs to
        // get a drawn frame onto the screen.
        surface->pending = 1;
        if (mainWindow->unlockAndHandOver() != app::MainWindow::HandOver::Shown) ++late;
    }
    state.counters["late"] = static_cast<double>(late);
}
BENCHMARK(Os_BackBufferHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Sdl_DirectPresent(benchmark::State& state) {
    useHeadlessVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_Window* window =
        SDL_CreateWindow("direct", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                                        SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                    : nullptr;
    std::vector<std::uint32_t> pattern(static_cast<std::size_t>(kWidth) * kHeight);
    fillPattern(pattern.data());
    if (texture == nullptr) {
        state.SkipWithError("no renderer");
    } else {
        for (auto _ : state) {
            SDL_UpdateTexture(texture, nullptr, pattern.data(), kWidth * 4);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(Sdl_DirectPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
