// How the program names itself to the online services: the HTTP user agent
// "Orvalis/<version> (<flavour>; <flavour>; <platform>)".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/text/String.h"

namespace app {

// The platform this build reports.
inline constexpr const char16_t* kPlatformName = u"Linux";

// The user agent of the process: built on the first call, from any thread,
// with or without an application object.
os::String userAgent();

// The 32 bytes that name this installation to the online services (the
// friends login, the market's "computerid"): zero until the program hands
// in the installation's identifier at start-up.  Safe from any thread.
using DeviceIdentifier = std::array<std::uint8_t, 32>;
void setDeviceIdentifier(const DeviceIdentifier& identifier);
DeviceIdentifier deviceIdentifier();

// The texts behind userAgent.  The normal text is built once, even when
// several threads ask at the same moment.  When the platform name cannot be
// encoded, the caller gets the fallback text ("exception on encoding" in
// place of the platform) and the next call tries the normal text again.
class ClientIdentity {
public:
    explicit ClientIdentity(std::function<os::String()> platformName);
    ClientIdentity(const ClientIdentity&) = delete;
    ClientIdentity& operator=(const ClientIdentity&) = delete;

    os::String userAgent();
    // How many texts were formatted so far, normal and fallback.
    std::uint32_t formatCount() const { return formats_.load(std::memory_order_acquire); }

    // The process's identity, reporting kPlatformName.
    static ClientIdentity& process();

private:
    void buildNormal();
    void buildFallback();
    // Runs build unless built is set, and sets it when build returns; a
    // build that throws leaves it unset for the next call.  (std::call_once
    // would do, but a throw out of it leaves its flag taken under the thread
    // sanitizer, and the next call waits forever.)
    void buildOnce(std::atomic<bool>& built, void (ClientIdentity::*build)());

    std::function<os::String()> platformName_;
    std::mutex buildLock_;
    std::atomic<bool> normalBuilt_{false};
    std::atomic<bool> fallbackBuilt_{false};
    os::String normal_;
    os::String fallback_;
    std::atomic<std::uint32_t> formats_{0};
};

}  // namespace app
