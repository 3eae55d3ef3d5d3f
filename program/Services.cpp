/*
 * Builds, hands out and drops the navigator's services, and answers the small operations asked of
 * the navigator, a good number of them with an empty body or a fixed value. Services come from
 * parts_, which is given the navigator itself, and live in owning pointers, so a reset ends the
 * service. The net, talk and file index pointers are touched under serviceLock_; the keyboard, day
 * and night, and category ones are not. Answers backed by settings are read from the one Settings
 * instance at each call.
 */
#include <cstdio>

#include "base/system/Exception.h"
#include "base/threads/Mutex.h"
#include "program/Navigator.h"
#include "program/StartupParts.h"
#include "settings/Settings.h"

namespace program {

// --- Monitors and online start ------------------------------------------------------

void Navigator::createTalkConnection() {
    // The lock covers the building of the service as well as the assignment, so that work must not
    // wait for a thread that itself needs serviceLock_.
    os::MutexLock lock(serviceLock_);
    // A second call does not keep the first service: the new one is built, then the assignment
    // drops the old one, so both exist for a moment.
    talkConnection_ = parts_.service(ServiceId::TalkConnection, *this);
}

void Navigator::startOnlineServices() { onlineServicesStarted_ = true; }

std::int32_t Navigator::hereLocation(os::Point& point, bool useMatchedPosition) {
    (void)useMatchedPosition;
    // No position and no map: the centre of the world map.
    point = os::Point{};
    return 2;
}

void Navigator::defaultProfileName(os::String& name) { name = os::String(); }

// --- Accessors -------------------------------------------------------------------------

app::Service* Navigator::indexFiles() {
    // Test and creation share one lock; otherwise two threads could both find null and build the
    // service twice. The pointer returned is used after the lock is gone and stays owned by the
    // navigator.
    os::MutexLock lock(serviceLock_);
    if (indexFiles_ == nullptr) indexFiles_ = parts_.service(ServiceId::IndexFiles, *this);
    return indexFiles_.get();
}

app::Service* Navigator::keyboardLayouts() {
    // Built on first use like the file index, but with no lock, so first calls must not come from
    // two threads at once.
    if (keyboardLayouts_ == nullptr) keyboardLayouts_ = parts_.service(ServiceId::KeyboardLayouts, *this);
    return keyboardLayouts_.get();
}

// --- Service lifetimes -------------------------------------------------------------------

void Navigator::createNetService() {
    os::MutexLock lock(serviceLock_);
    netService_ = parts_.service(ServiceId::NetService, *this);
}

void Navigator::destroyNetService() {
    // The service's destructor runs with serviceLock_ held, so it must not wait for a thread that
    // wants the lock. With no service the reset does nothing.
    os::MutexLock lock(serviceLock_);
    netService_.reset();
}

void Navigator::destroyTalkConnection() {
    os::MutexLock lock(serviceLock_);
    talkConnection_.reset();
}

void Navigator::createDayNightSwitch() { dayNightSwitch_ = parts_.service(ServiceId::DayNightSwitch, *this); }

void Navigator::destroyDayNightSwitch() { dayNightSwitch_.reset(); }

void Navigator::startPoiCategoryListener() {
    // A listener already running is kept, unlike createDayNightSwitch(), which replaces its
    // service at each call. After a stop the pointer is null and the next start builds a fresh
    // listener.
    if (poiCategoryListener_ == nullptr)
        poiCategoryListener_ = parts_.service(ServiceId::PoiCategoryListener, *this);
}

void Navigator::stopPoiCategoryListener() { poiCategoryListener_.reset(); }

// --- Other operations ----------------------------------------------------------------------

void Navigator::redrawMap() {
    // Without a map window the request is dropped, not kept for a window that comes later.
    if (mapWindow() != nullptr) requestUpdate();
}

void Navigator::setContinuousRedraw(bool continuous) {
    // The choice is not remembered when there is no update request yet; the caller has to make it
    // again once one exists.
    if (updateRequest_ != nullptr) updateRequest_->setContinuous(continuous);
}

void Navigator::refreshVoicePacks() {}

// The traffic sources of this program hold no TMC source.
std::int32_t Navigator::tmcSourceState() { return 0; }

void Navigator::registerGpsSourceFactories() {}

void Navigator::createSettingListeners() {}

void Navigator::applyPowerSettings() {}

// This platform has no backlight device to switch.
std::int32_t Navigator::powerOffDialogCallback() { return 0; }

bool Navigator::loadTranslations(bool force) {
    (void)force;
    return false;
}

void Navigator::refreshHotelTypeFilter() {}

void Navigator::skinSetting(os::String& text) { text = settings::Settings::instance().Skin.get(); }

void Navigator::lastUsedVersion(os::String& text) {
    text = settings::Settings::instance().LastUsedOrvalisVersion.get();
}

void Navigator::currentProfile(os::String& text) { text = settings::Settings::instance().CurrentProfile.get(); }

void Navigator::offerJams() {}

bool Navigator::offerFriends() { return false; }

bool Navigator::offerCloud() { return false; }

// Pairs with restoreInternetPermission(), which needs the value given back in saved. A stored 2
// gives saved = 2 and a setting of 0, and the restore writes 2 again; a stored 0 is written by
// neither call.
void Navigator::allowInternetTemporarily(std::int32_t& saved) {
    auto& permission = settings::Settings::instance().InetPermission;
    // Filled before the write, so the caller has the old value even if set() throws.
    saved = static_cast<std::int32_t>(permission.get());
    if (saved != 0) permission.set(0);
}

void Navigator::restoreInternetPermission(std::int32_t saved) {
    if (saved == 0) return;
    // Only an IOException is swallowed; any other exception still reaches the caller.
    try {
        settings::Settings::instance().InetPermission.set(static_cast<std::uint32_t>(saved));
    } catch (const os::IOException&) {
        // The permission stays as the temporary one: nothing to undo.
    }
}

std::unique_ptr<app::Service> Navigator::makeInternetPolicy() {
    // The caller owns the policy; the navigator keeps no pointer to it.
    return parts_.service(ServiceId::InternetPolicy, *this);
}

bool Navigator::isYmFileExtension(const os::String& text) {
    // Exactly three characters, without the dot: "ym7" and "YM3" pass, "ym4" and ".ym7" do not.
    // The length test comes first because the charAt() calls below read positions 0 to 2.
    if (text.length() != 3) return false;
    const char16_t a = *text.charAt(0), b = *text.charAt(1), c = *text.charAt(2);
    return (a == u'y' || a == u'Y') && (b == u'm' || b == u'M') && (c == u'3' || c == u'7');
}

void Navigator::playPowerSound(std::int32_t value) { (void)value; }

void Navigator::playApplicationSound(std::int32_t value) { (void)value; }

void Navigator::applyScreenOrientation() {}

void Navigator::endScreenOrientation() {}

// --- The application base's operations ----------------------------------------------------

bool Navigator::isSoundOn() { return !settings::Settings::instance().SoundMute.get(); }

os::TrText Navigator::productName() { return {u"Orvalis Navigator", nullptr}; }

void Navigator::reportOutOfMemory(std::int64_t requestedBytes, std::size_t availableBytes) {
    // Fixed buffers on the stack: this method allocates nothing itself before showErrorBox().
    // snprintf cuts a longer text and still ends it with a zero. A request of 1572864 bytes reads
    // as 1.500 MB.
    char text[256];
    std::snprintf(text, sizeof text,
                  "Not enough free memory:\n %.3f MB are requested.\n %.3f MB are free (but may be highly "
                  "fragmented).\nPress ok to close application.",
                  static_cast<double>(requestedBytes) / 1048576.0,
                  static_cast<double>(availableBytes) / 1048576.0);
    char16_t wide[256];
    std::size_t i = 0;
    // Widening one char at a time is enough because the text is plain ASCII. The bound i + 1 < 256
    // keeps the last element free for the closing zero.
    for (; text[i] != 0 && i + 1 < sizeof wide / sizeof wide[0]; ++i) wide[i] = static_cast<char16_t>(text[i]);
    wide[i] = 0;
    showErrorBox(wide);
}

void Navigator::checkInstallation() {}

void Navigator::terminate(std::int32_t code) {
    // Comes first so that whatever runs during the closing steps already finds exiting_ set.
    notifyQuitting();
    if (code != 0) {
        // Windows close before shutdown() releases the map window object and the skin resources. A
        // zero code skips both steps and goes straight to endProcess().
        closeAllWindows();
        shutdown();
    }
    endProcess();
}

void Navigator::redraw(bool force) { app::Application::redraw(force); }

void Navigator::setSplashMode(std::int32_t mode, std::intptr_t argument) {
    app::Application::setSplashMode(mode, argument);
}

void Navigator::hideSplash() {
    // With the splash disabled the call is dropped here and never reaches the application base.
    if (splashEnabled_) app::Application::hideSplash();
}

void Navigator::onExit() {}

void Navigator::onInstanceMessage(std::uint32_t command, const os::ByteBuffer& data) {
    (void)command;
    (void)data;
}

void Navigator::reportException(const os::Exception& exception) { (void)exception; }

void Navigator::showException(const os::Exception& exception) {
    showErrorBox(translatedProductName(), os::String(exception.message()));
}

void Navigator::onScreenModeChanged(std::int32_t width, std::int32_t height, std::int32_t scale) {
    setScreenMode(width, height, scale);
}

}  // namespace program
