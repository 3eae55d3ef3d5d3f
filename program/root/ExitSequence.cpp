#include <memory>

#include "app/events/WindowEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/window/Display.h"
#include "app/window/NativeWindow.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/threads/EventHandlers.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"

namespace program {

namespace {

// Route manager states of a running calculation.
constexpr std::int32_t kCalculating = 4;
constexpr std::int32_t kRecalculating = 5;
// How long the exit sequence waits before it looks again at a busy route
// calculation or map drawing: posting the step at once would spin the
// application thread for as long as they take.
constexpr std::uint32_t kExitWaitMs = 100;

}  // namespace

void Navigator::beginExit() {
    subsystems_.run(Step::StopMusic);
    subsystems_.run(Step::StopAudioOutput);
    exiting_ = true;
    postMessage(command::kExitStep, 0);
}

void Navigator::exitStep() {
    notifyQuitting();
    app::Window* const mapWindow = mapWindowObject_.get();
    app::Window* const top = topWindow();
    if (top != nullptr && top != mapWindow) {
        // One window per step: the next step finds the one beneath on top.
        top->closed = true;
        top->result = app::Window::kCloseAll;
        beginExit();
        return;
    }
    const std::int32_t routeState = subsystems_.query(Query::RouteManagerState);
    if (routeState == kCalculating || routeState == kRecalculating ||
        subsystems_.query(Query::MapDrawingBusy) != 0) {
        if (exitWaitTimer_ != -1) return;
        exitWaitTimer_ = startTimer(kExitWaitMs, &exitWait_);
        // -1 only once the host has stopped, when no step could run
        // anyway; a later step then asks for the wait again.
        return;
    }
    if (mapWindow != nullptr) {
        mapWindow->closed = true;
        mapWindow->result = 0;
    }
}

void Navigator::ExitWait::invoke(std::int32_t, std::intptr_t) {
    owner_.killTimer(owner_.exitWaitTimer_);
    owner_.beginExit();
}

void Navigator::quitSilently() {
    if (desktopQuitRequested_ || exiting_) return;
    desktopQuitRequested_ = true;
    quit(false, true);
}

void Navigator::watchDesktopClose() {
    app::PlatformWindow* platform = app::PlatformWindow::instance();
    app::Display* display = platform != nullptr ? platform->display() : nullptr;
    app::NativeWindow* window = display != nullptr ? display->mainWindow() : nullptr;
    if (window == nullptr) return;
    desktopClose_ = std::make_unique<os::EventConnections>(this);
    desktopClose_->addQueued<&Navigator::onDesktopClose>(window->eventDispatcher(), eventQueue());
    // Only once the close reaches the exit sequence may the host stop
    // handing it to the top window: else a close would do nothing at all.
    host().leaveCloseRequestToApplication();
}

void Navigator::onDesktopClose(app::CloseRequestEvent&) { quitSilently(); }

}  // namespace program
