/*
 * Holds the installation's identifier under a lock and builds the user agent text on demand.
 * userAgent tries the normal text first and turns to the fallback only when encoding the platform
 * name throws. Both texts go through buildOnce, which shares one lock between them and sets a
 * separate flag for each; once its flag is set, a text is not written again.
 */
#include "app/servertalk/ClientIdentity.h"

#include <utility>

#include "base/system/Exception.h"
#include "base/system/VersionInfo.h"
#include "base/text/UrlCoding.h"

namespace app {

namespace {

// Guards all 32 bytes together, so that a reader cannot get half of an old identifier and half of
// a new one.
std::mutex deviceIdentifierLock;
DeviceIdentifier deviceIdentifierBytes{};

}  // namespace

void setDeviceIdentifier(const DeviceIdentifier& identifier) {
    const std::lock_guard<std::mutex> lock(deviceIdentifierLock);
    deviceIdentifierBytes = identifier;
}

DeviceIdentifier deviceIdentifier() {
    const std::lock_guard<std::mutex> lock(deviceIdentifierLock);
    return deviceIdentifierBytes;
}

ClientIdentity::ClientIdentity(std::function<os::String()> platformName)
    : platformName_(std::move(platformName)) {}

ClientIdentity& ClientIdentity::process() {
    static ClientIdentity identity([] { return os::String(kPlatformName); });
    return identity;
}

void ClientIdentity::buildNormal() {
    const os::VersionInfo& version = os::VersionInfo::instance();
    // Thrown out of buildOnce, the exception leaves the text unbuilt, so the
    // next call builds again.
    const os::String platform = os::UrlCoding::encode(platformName_());
    normal_ = os::String::format(u"Orvalis/%ls (%ls; %ls; %ls)", version.versionText(),
                                 version.buildFlavour(), version.buildFlavour(), platform);
    formats_.fetch_add(1, std::memory_order_acq_rel);
}

void ClientIdentity::buildFallback() {
    const os::VersionInfo& version = os::VersionInfo::instance();
    fallback_ = os::String::format(u"Orvalis/%ls (%ls; %ls; exception on encoding)", version.versionText(),
                                   version.buildFlavour(), version.buildFlavour());
    formats_.fetch_add(1, std::memory_order_acq_rel);
}

void ClientIdentity::buildOnce(std::atomic<bool>& built, void (ClientIdentity::*build)()) {
    if (built.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(buildLock_);
    // Another thread may have finished the build while this one waited for the lock. Relaxed order
    // is enough here, since the mutex already orders the two.
    if (built.load(std::memory_order_relaxed)) return;
    (this->*build)();
    // Set last, with release order: a thread that sees the flag through the acquire load above
    // also sees the finished text, and may copy it without the lock.
    built.store(true, std::memory_order_release);
}

os::String ClientIdentity::userAgent() {
    try {
        buildOnce(normalBuilt_, &ClientIdentity::buildNormal);
        return normal_;
    } catch (const os::UrlCodingException&) {
        // The fallback has its own flag, so building it does not stop the next call from trying
        // the normal text.
        buildOnce(fallbackBuilt_, &ClientIdentity::buildFallback);
        return fallback_;
    }
}

os::String userAgent() { return ClientIdentity::process().userAgent(); }

}  // namespace app
