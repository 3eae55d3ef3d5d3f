#include "app/base/ApplicationBase.h"

#include <atomic>

#include "app/base/SceneContext.h"
#include "app/base/Splash.h"
#include "app/host/ApplicationHost.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/log/Log.h"
#include "base/memory/Memory.h"
#include "base/streams/BlockCache.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/FatalError.h"
#include "graphics/raster/core/Painter.h"

namespace app {
namespace {

std::atomic<ApplicationBase*> gInstance{nullptr};

std::atomic<ApplicationBase::ProcessEnd> gProcessEnd{nullptr};

const ApplicationBase::MemoryProbe kMemory{&os::Memory::isLow, &os::Memory::availableBytes};
std::atomic<const ApplicationBase::MemoryProbe*> gMemoryProbe{nullptr};

// The platform extension slot of the application base, numbered with the
// others during start-up.
const std::uint32_t kExtensionSlot = PlatformWindow::nextExtensionSlot();

}  // namespace

ApplicationBase* ApplicationBase::instance() { return gInstance.load(std::memory_order_acquire); }

ApplicationBase::ApplicationBase() : host_(std::make_unique<ApplicationHost>(*this)) {
    gInstance.store(this, std::memory_order_release);
    functorRunner_.id = registerMessage(&functorRunner_);
    // The block cache is sized now, from the memory free when the program
    // starts, rather than at its first use by some reader later on.
    os::Cache::configure(os::CacheSizing::forAvailableBytes(os::Memory::availableBytes()));
    os::Cache::instance();
}

ApplicationBase::~ApplicationBase() {
    host_->stop();
    host_.reset();
    ApplicationBase* self = this;
    gInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    unregisterMessage(functorRunner_.id);
    functorRunner_.deletePending();
}

// --- Messages --------------------------------------------------------------------------

void ApplicationBase::postMessage(std::int32_t id, std::intptr_t parameter) {
    host_->postMessage(id, parameter);
}

void ApplicationBase::dispatchMessage(std::int32_t id, std::intptr_t parameter) {
    if (id <= FirstRegisteredMessage)
        dispatch(id, parameter);
    else
        handleCommand(id, parameter);
}

void ApplicationBase::dispatch(std::int32_t id, std::intptr_t parameter) {
    runRegisteredMessage(id, parameter);
}

void ApplicationBase::postToHandler(os::Functor* functor) {
    if (functor == nullptr) return;
    functorRunner_.keep(functor);
    postMessage(functorRunner_.id, reinterpret_cast<std::intptr_t>(functor));
}

void ApplicationBase::FunctorRunner::keep(os::Functor* functor) {
    os::MutexLock lock(mutex_);
    if (!pending_.pushBack(functor)) {
        delete functor;
        throw std::bad_alloc();
    }
}

bool ApplicationBase::FunctorRunner::take(os::Functor* functor) {
    os::MutexLock lock(mutex_);
    std::uint32_t index = 0;
    if (!pending_.indexOf(functor, index)) return false;
    pending_.eraseAt(index);
    return true;
}

void ApplicationBase::FunctorRunner::deletePending() {
    os::MutexLock lock(mutex_);
    pending_.deleteAll();
}

void ApplicationBase::FunctorRunner::invoke(std::int32_t messageId, std::intptr_t parameter) {
    auto* functor = reinterpret_cast<os::Functor*>(parameter);
    // Only items this runner handed out are run, each once.
    if (!take(functor)) return;
    std::unique_ptr<os::Functor> owned(functor);
    try {
        functor->invoke(messageId, parameter);
    } catch (const os::Exception& exception) {
        owner_.showException(exception);
    }
}

// --- Modal runs and the window stack ---------------------------------------------------

void ApplicationBase::runModal(Window* window) {
    if (window == nullptr) return;
    windows_.deactivateTop();
    windows_.push(window);
    try {
        const ScreenSize size = host_->screenSize();
        window->create();
        window->setScreenSize(size.width, size.height);
        window->show();
        // What the user is looking at, for whoever reads the log after the
        // fact: each captioned screen, page, menu and box as it opens.
        if (!window->sourceCaption().isEmpty())
            os::Log::printf(u"window: \"%ls\" shown", window->sourceCaption());
        windows_.activateTop();
        host_->setTopWindow(window);
        adjustOverlayDepth(true);
        redraw(false);
        while (!window->closed) host_->pump().pumpOnce();
    } catch (...) {
        // The caller destroys the window: it must not stay on the stack.
        if (windows_.top() == window) {
            const ScreenSize size = host_->screenSize();
            windows_.pop(size.width, size.height);
            adjustOverlayDepth(false);
        }
        host_->setTopWindow(windows_.top());
        throw;
    }
    const ScreenSize size = host_->screenSize();
    windows_.pop(size.width, size.height);
    adjustOverlayDepth(false);
    host_->setTopWindow(windows_.top());
}

void ApplicationBase::adjustOverlayDepth(bool push) {
    Window* top = windows_.top();
    if (top == nullptr) return;
    if (top->isOverlay()) {
        if (push)
            ++overlayDepth_;
        else if (overlayDepth_ > 0)
            --overlayDepth_;
        if (windows_.windowAt(true) == nullptr) return;
    } else {
        overlayDepth_ = 0;
    }
    updateBackground();
}

void ApplicationBase::updateBackground() {
    std::uint32_t colour = 0;
    if (isSplashActive()) {
        colour = splash_->backgroundColour();
    } else {
        Window* window = windows_.top();
        if (window != nullptr && window->isOverlay()) window = windows_.windowAt(true);
        if (window == nullptr) return;
        window->dimColor(colour, overlayDepth_);
    }
    if (NativeWindow* main = host_->mainWindow()) main->setBackground(colour);
}

// --- Drawing and the splash ------------------------------------------------------------

void ApplicationBase::redraw(bool force) {
    const std::uint32_t start = os::getTickCount();
    if (isSplashActive())
        host_->drawSplash(scene_, *splash_);
    else
        host_->drawFrame(scene_, windows_, force);
    lastFrameTime_ = os::getTickCount() - start;
}

bool ApplicationBase::isSplashActive() const { return splash_ != nullptr && !splash_->closed; }

void ApplicationBase::showSplash(Splash* splash) {
    if (splash != nullptr) splash_.reset(splash);
    if (splash_ == nullptr) return;
    splash_->setHidden(false);
    updateBackground();
    const ScreenSize size = screenSize();
    splash_->setSize(size.width, size.height);
}

void ApplicationBase::setSplashMode(std::int32_t mode, std::intptr_t argument) {
    if (splash_ != nullptr) splash_->setMode(mode, argument);
}

void ApplicationBase::setSplashStatus(const os::String& text, std::intptr_t argument) {
    if (splash_ != nullptr) splash_->setStatus(text, argument);
    if (isSplashActive()) redraw(false);
}

void ApplicationBase::hideSplash() {
    if (!isSplashActive()) return;
    splash_->setHidden(true);
    updateBackground();
    returnScreenToWindows();
}

void ApplicationBase::destroySplash() {
    if (splash_ == nullptr) return;
    splash_.reset();
    updateBackground();
    returnScreenToWindows();
    if (PlatformWindow* platform = PlatformWindow::instance()) {
        os::PtrArray<RegisteredNativeWindow>& windows = platform->nativeWindows();
        for (std::uint32_t i = 0; i < windows.count(); ++i) windows[i]->minimize();
    }
}

void ApplicationBase::returnScreenToWindows() {
    const ScreenSize size = screenSize();
    onScreenSizeChanged(size);
    windows_.broadcastToWindows(size.width, size.height);
    redraw(false);
}

ScreenSize ApplicationBase::screenSize() { return host_->screenSize(); }

os::String ApplicationBase::translatedProductName() { return os::tr(productName()); }

// --- Timers ----------------------------------------------------------------------------

std::int32_t ApplicationBase::startTimer(std::uint32_t periodMs, os::Functor* target) {
    return host_->startTimer(periodMs, target);
}

void ApplicationBase::killTimer(std::int32_t& id) {
    if (id == -1) return;
    host_->killTimer(id);
    id = -1;
}

// --- Platform --------------------------------------------------------------------------

void ApplicationBase::setWaitCursor(bool on) {
    if (PlatformWindow* platform = PlatformWindow::instance()) platform->setWaitCursor(on);
}

void ApplicationBase::showErrorBox(const os::String& caption, const os::String& text) {
    if (PlatformWindow* platform = PlatformWindow::instance())
        platform->messageBox(caption, text);
    else
        os::ApplicationBaseSeam::showErrorBox(text.c_str());
}

void ApplicationBase::showErrorBox(const char16_t* text) {
    showErrorBox(os::String(productName().text), os::String(text));
}

os::EventQueue& ApplicationBase::eventQueue() { return host_->messageQueue(); }

PlatformExtension* ApplicationBase::platformExtension() {
    PlatformWindow* platform = PlatformWindow::instance();
    return platform != nullptr ? platform->extension(kExtensionSlot) : nullptr;
}

void ApplicationBase::notifyPlatform(std::int32_t value) {
    if (PlatformWindow* platform = PlatformWindow::instance()) platform->notify(value);
}

NativeWindow::Scale ApplicationBase::coordinateScale() { return host_->coordinateScale(); }

// --- Run and end -----------------------------------------------------------------------

void ApplicationBase::run(const os::String& programPath) {
    startTick_ = os::getTickCount();
    programPath_ = programPath;
    host_->start();
    initialize();
    shutdown();
    host_->stop();
}

void ApplicationBase::endProcess() {
    try {
        onExit();
    } catch (const os::Exception&) {
    }
    ProcessEnd end = gProcessEnd.load();
    if (end != nullptr)
        end();
    else
        os::fatalExit();
}

ApplicationBase::ProcessEnd ApplicationBase::setProcessEnd(ProcessEnd end) {
    return gProcessEnd.exchange(end);
}

// --- Main window -----------------------------------------------------------------------

void ApplicationBase::presentMainWindow(bool startHidden) { host_->showMainWindow(startHidden); }

void ApplicationBase::suspendHost() { host_->hideMainWindow(); }

bool ApplicationBase::isMainWindowShown() const { return host_->isMainWindowShown(); }

void ApplicationBase::showMainWindow() {
    if (NativeWindow* main = host_->mainWindow()) main->show();
}

void ApplicationBase::hideMainWindow() {
    if (NativeWindow* main = host_->mainWindow()) main->hide();
}

void ApplicationBase::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    host_->setGesturesEnabled(enabled);
}

bool ApplicationBase::hasPendingPointerInput() {
    return host_->hasPendingPointerInput() && !isSplashActive();
}

void ApplicationBase::bindSceneSurface() { host_->bindSceneSurface(); }

void ApplicationBase::setMemoryProbe(const MemoryProbe* probe) { gMemoryProbe.store(probe); }

std::unique_ptr<graphics::Painter> ApplicationBase::captureScreen() {
    NativeWindow* main = host_->mainWindow();
    if (main == nullptr) return nullptr;
    WindowSurface* surface = main->lockSurface();
    if (surface == nullptr) return nullptr;
    struct Unlock {
        NativeWindow* window;
        ~Unlock() { window->unlockSurface(); }
    } unlock{main};

    const MemoryProbe* probe = gMemoryProbe.load();
    if (probe == nullptr) probe = &kMemory;
    if (probe->isLow() || probe->availableBytes() <= kCaptureReserve) return nullptr;
    auto copy = std::make_unique<graphics::Painter>(surface->painter());
    if (!copy->isValid()) return nullptr;
    return copy;
}

}  // namespace app
