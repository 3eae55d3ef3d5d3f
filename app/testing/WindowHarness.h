// The window layer as the program builds it (window description, platform
// window, main window, display) on the calling thread, which acts as the
// window thread, with SDL's headless video driver.  Tests inject SDL events
// (platform/testing/SdlInjection.h) and turn the loop themselves; the events
// the windows raise are kept as text.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/MainDisplay.h"
#include "app/window/MainPlatformWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/ScreenOutput.h"
#include "app/window/WindowClassInfo.h"
#include "base/threads/Event.h"
#include "base/threads/EventDispatcher.h"

namespace graphics {
class Presenter;
}

namespace app::testing {

// Every window-layer event raised on the dispatchers it watches, as one
// line each: "PointerDown 1 10 -5", "KeyDown 1 3 2", "Char 97 8", ...
class EventLog final : public os::EventObserver {
public:
    EventLog() = default;
    ~EventLog() override;
    void watch(os::EventDispatcher& dispatcher);
    void onEvent(os::EventBase& event) override;

    std::vector<std::string> lines();
    // The lines so far, then forgets them.
    std::vector<std::string> take();
    void clear();

    static std::string describe(const os::EventBase& event);

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<os::EventDispatcher*> watched_;
};

// A message payload that counts, when it is freed, into a counter: what a
// queued message owns must be freed whether or not it is delivered.
struct CountedPayload {
    explicit CountedPayload(std::atomic<int>* counter) : freed(counter) {}
    CountedPayload(CountedPayload&& other) noexcept : freed(other.freed) { other.freed = nullptr; }
    ~CountedPayload() {
        if (freed) ++*freed;
    }
    std::atomic<int>* freed;
};

class WindowHarness {
public:
    WindowHarness(graphics::Presenter* presenter = nullptr,
                  std::unique_ptr<ScreenOutput> screenOutput = nullptr);
    // Lets a parked application thread end, waits for its run, destroys the
    // window (dropping what is still queued) and tears the layer down in the
    // program's order.
    ~WindowHarness();

    // Makes the window and handles what creation queued, the start of the
    // application thread included; then shows it, as the application does
    // once it runs, which makes the back buffer.  Unless the test installed
    // an entry, the application thread then waits until the harness goes.
    bool open(bool show = true);
    // Everything queued now; false once the loop would end.
    bool pump() { return description.processPending(); }
    // Runs the loop as the program does until it ends.
    void runLoop();
    std::uint32_t windowId() const { return description.window().id(); }
    // Installs the application thread's entry (before open).
    void setEntry(ApplicationEntry entry);

    WindowClassInfo description;
    MainPlatformWindow platformWindow;
    MainWindow mainWindow;
    MainDisplay display;
    EventLog events;

private:
    os::Event release_{true, false};
    bool entryInstalled_ = false;
};

}  // namespace app::testing
