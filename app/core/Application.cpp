#include "app/core/Application.h"

#include <algorithm>
#include <new>

#include "app/base/Splash.h"
#include "app/core/AppListener.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/KeyActionModule.h"
#include "app/route/RouteManagerSeam.h"
#include "app/servertalk/ClientIdentity.h"
#include "app/sound/VoicePack.h"
#include "app/window/Display.h"
#include "app/window/Window.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/FatalError.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "settings/Settings.h"

namespace app {
namespace {

std::atomic<Application*> gApplication{nullptr};

// Written on the application thread, read anywhere.
std::atomic<std::int32_t> gPlatformCode{0};
std::atomic<std::int32_t> gScreenWidth{0};
std::atomic<std::int32_t> gScreenHeight{0};
std::atomic<std::int32_t> gScreenScale{0};

// A fatal error gives the application its last word before the process ends.
void onFatalError(int) {
    Application* application = Application::instance();
    if (application == nullptr) return;
    // Whatever onExit throws, the process is ending anyway.
    try {
        application->onExit();
    } catch (...) {
    }
}

// Reports the shortage and lets the allocation fail.
int onOutOfMemory(os::OutOfMemoryInfo* info) {
    Application* application = Application::instance();
    if (application != nullptr && info != nullptr)
        application->reportOutOfMemory(static_cast<std::int64_t>(info->requestedBytes), info->availableBytes);
    return 0;
}

}  // namespace

ScreenMode screenMode() {
    return ScreenMode{gPlatformCode.load(), gScreenWidth.load(), gScreenHeight.load(), gScreenScale.load()};
}

Application* Application::instance() { return gApplication.load(std::memory_order_acquire); }

os::String Application::userAgent() { return app::userAgent(); }

std::array<std::uint8_t, 32> Application::deviceIdentifier() { return app::deviceIdentifier(); }

VoicePackLock Application::lockCurrentVoicePack() { return VoicePackLock(); }

Application::Application() {
    updateRequest_ = std::make_unique<UpdateRequest>(*this, host(), [this] { redraw(false); });
    updateRequest_->setCondition([this] { return topWindow() != nullptr; });
    fixDispatcher_ = std::make_unique<FixDispatcher>(&host());
    gApplication.store(this, std::memory_order_release);
    // This port reports a system major version above 4.
    gPlatformCode.store(kPlatformCode);
    previousFatalHandler_ = os::setFatalErrorHandler(&onFatalError);
    previousOutOfMemoryHandler_ = os::Memory::setOutOfMemoryHandler(&onOutOfMemory);
}

void Application::endApplication(const std::function<void()>& afterFixDispatcher,
                                 const std::function<void()>& afterModules) {
    if (ended_) return;
    ended_ = true;
    // The hooks reach the application through instance(): they go first.
    os::Memory::setOutOfMemoryHandler(previousOutOfMemoryHandler_);
    os::setFatalErrorHandler(previousFatalHandler_);
    fixDispatcher_.reset();
    if (afterFixDispatcher) afterFixDispatcher();
    startupOptions_.reset();
    screenSurface_ = nullptr;
    modules_.clear();
    if (afterModules) afterModules();
    deferredMessages_.clearAndFree();
    // The pacer's message and timer belong to the base, which goes last.
    updateRequest_.reset();
    Application* self = this;
    gApplication.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

Application::~Application() { endApplication(nullptr, nullptr); }

// --- Modal runs and status entries ---------------------------------------------------------

Window* Application::statusWindow() {
    Window* top = topWindow();
    return top != nullptr && !top->closed ? top : nullptr;
}

void Application::showStatusOn(Window* window) {
    if (window == nullptr || window->closed) return;
    const StatusEntry* entry = statusList_.newest();
    if (entry == nullptr) return;
    // The window takes the text first and the caption second.
    window->beginStatus(entry->text, entry->caption, entry->flags);
    window->setStatusValue(entry->value, entry->flags);
}

void Application::runModal(Window* window) {
    if (!statusList_.empty()) {
        if (Window* below = statusWindow()) below->endStatus();
    }
    showStatusOn(window);
    ApplicationBase::runModal(window);
    showStatusOn(topWindow());
}

void Application::showStatus(std::int32_t id, const os::String& caption, const os::String& text,
                             const os::StatusFlagsRef& flags) {
    statusList_.add(id, caption, text, flags);
    if (Window* window = statusWindow()) window->beginStatus(text, caption, flags);
}

void Application::showStatusValue(std::int32_t id, std::int32_t value, const os::StatusFlagsRef& flags) {
    StatusEntry* entry = statusList_.find(id);
    if (entry == nullptr) return;
    entry->value = value;
    entry->flags = flags;
    if (!statusList_.isNewest(id)) return;
    if (Window* window = statusWindow()) window->setStatusValue(value, flags);
}

void Application::showStatusText(std::int32_t id, const os::String& text) {
    StatusEntry* entry = statusList_.find(id);
    if (entry == nullptr) return;
    // The text the window replaces, so that a window shown later gets it too.
    entry->text = text;
    if (!statusList_.isNewest(id)) return;
    if (Window* window = statusWindow()) window->setStatusText(text);
}

void Application::removeStatus(std::int32_t id) {
    const bool wasShown = statusList_.isNewest(id);
    if (!statusList_.remove(id) || !wasShown) return;
    Window* window = statusWindow();
    if (window == nullptr) return;
    window->endStatus();
    // An operation that is still running takes the screen back.
    showStatusOn(window);
}

// --- Other operations of the base ------------------------------------------------------------

void Application::showSplash(Splash* splash) {
    // The argument is not used; what was handed over must not leak.
    if (splash != nullptr && splash != this->splash()) delete splash;
    if (!splashEnabled_) return;
    ApplicationBase::showSplash(nullptr);
    // The dialog that had stepped in front stays on screen until something
    // draws over it.
    requestUpdate();
}

void Application::onResume() {
    updateRequest_->enable();
    suspendTick_ = 0;
    suspended_ = 0;
    if (gpsReleasedOnSuspend_) resumeGps();
    gpsReleasedOnSuspend_ = false;
}

void Application::onSuspend() {
    updateRequest_->enable();
    suspendTick_ = os::getTickCount();
    suspended_ = 1;
    suspendGps();
}

void Application::suspendGps() {
    GpsControllerSeam* gps = gpsController();
    if (gps == nullptr || !gps->isHubRunning() || gps->isSwitchedOff()) return;
    const std::int32_t policy = gpsPowerPolicy();
    RouteManagerSeam* routes = routeManager();
    const bool release = policy == kReleaseGps ||
                         (policy == kReleaseGpsWithoutRoute && (routes == nullptr || !routes->hasRoute()));
    if (!release) return;
    gps->switchOnOrHold(GpsControllerSeam::kBackground);
    gpsReleasedOnSuspend_ = true;
}

void Application::resumeGps() {
    GpsControllerSeam* gps = gpsController();
    if (gps == nullptr || gps->isHubRunning() || gps->isSwitchedOff()) return;
    gps->switchOffOrResume(GpsControllerSeam::kBackground);
}

void Application::reportOutOfMemoryAgain(std::int64_t requestedBytes, std::size_t availableBytes) {
    reportOutOfMemory(requestedBytes, availableBytes);
}

bool Application::dispatchKeyAction(std::uint8_t code, std::int32_t modifiers) {
    KeyActionModule* keys = modules_.find<KeyActionModule>();
    return keys != nullptr && keys->dispatch(code, modifiers);
}

void Application::closeMap() {
    if (CurrentMapModule* maps = modules_.find<CurrentMapModule>()) maps->close();
}

void Application::applyLanguage() {
    // A catalogue that fails to load keeps the one in use; nothing else here
    // depends on it.
    loadTranslations(false);
    const auto mapLanguage = static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
    CurrentMapModule* maps = modules_.find<CurrentMapModule>();
    if (maps != nullptr && maps->map() != nullptr) {
        maps->map()->setLanguage(mapLanguage);
        // Hotel type names come from the map, in its language.
        refreshHotelTypeFilter();
    }
    if (RouteManagerSeam* routes = routeManager()) routes->setLanguage(mapLanguage);
    // The cached drawing holds names in the old language.
    if (mapWindow_ != nullptr) mapWindow_->flushMapView();
    redrawMap();
}

// --- Redraws, listeners and deferred messages -------------------------------------------------

void Application::requestUpdate() {
    // Only the application thread may read the window stack; other threads
    // leave the check to the request's condition.
    if (isApplicationThread() && topWindow() == nullptr) return;
    updateRequest_->post();
}

void Application::requestUpdateOf(Application* application) {
    if (application != nullptr) application->requestUpdate();
}

void Application::notifySkinChanged() {
    AppListener::notifySkinChanged();
    requestUpdate();
}

void Application::deferMessage(std::int32_t id, std::intptr_t parameter) {
    if (!deferredMessages_.pushBack(DeferredMessage{id, parameter})) throw std::bad_alloc();
}

void Application::postDeferredMessages() {
    // Posting may defer again: those wait for the next call.
    os::Vector<DeferredMessage> messages(std::move(deferredMessages_));
    for (std::uint32_t i = 0; i < messages.size(); ++i) postMessage(messages[i].id, messages[i].parameter);
}

// --- Command line ------------------------------------------------------------------------

void Application::parseCommandLine(const os::Vector<os::String>& arguments) {
    startupOptions_.reset();
    startupOptions_ = std::make_unique<StartupOptions>(arguments);
}

// --- Screen ----------------------------------------------------------------------------------

os::RefPtr<graphics::Surface> Application::screenSurface() {
    if (screenSurface_ == nullptr) {
        Display* display = host().display();
        const std::int32_t format = display != nullptr ? display->pixelFormat() : graphics::Argb32;
        screenSurface_ = os::RefPtr<graphics::Surface>::adopt(new graphics::Surface(format));
    }
    return screenSurface_;
}

void Application::setScreenMode(std::int32_t width, std::int32_t height, std::int32_t scale) {
    screenWidth_ = width;
    screenHeight_ = height;
    screenScale_ = scale;
    gPlatformCode.store(kPlatformCode);
    gScreenWidth.store(width);
    gScreenHeight.store(height);
    gScreenScale.store(scale);
}

}  // namespace app
