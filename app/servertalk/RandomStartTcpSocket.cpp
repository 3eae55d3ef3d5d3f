/*
 * Resolves the server's name on a detached helper thread and gives the connect loop one address
 * per attempt. Attempt 0 draws the start index and fills the list; later attempts only step
 * through that list, so they depend on attempt 0 having run. The helper and the waiting caller
 * share a Resolution and nothing else of the endpoint, which lets the caller give up at any step.
 */
#include "app/servertalk/RandomStartTcpSocket.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "base/system/Clock.h"
#include "base/text/Encoding.h"

namespace app {

std::vector<platform::IPv4Address> SystemAddressResolver::resolve(const os::String& host) {
    return platform::resolveIPv4(os::toUtf8String(host));
}

SystemAddressResolver& SystemAddressResolver::instance() {
    static SystemAddressResolver resolver;
    return resolver;
}

RandomStartTcpSocket::RandomStartTcpSocket(const os::String& host, std::uint16_t port,
                                           AddressResolver* resolver)
    : os::TCPSocket(new os::Socket(), host, port),
      resolver_(resolver ? *resolver : SystemAddressResolver::instance()) {}

std::uint32_t RandomStartTcpSocket::drawStart() {
    // Endpoints that draw within the same tick get the same start.
    std::minstd_rand generator(os::getTickCount());
    return static_cast<std::uint32_t>(generator());
}

namespace {

// What the caller and the helper thread of one resolution share; whichever
// lets go last frees it.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    // Tells a finished resolution with no addresses from one still running.
    bool done = false;
    std::vector<platform::IPv4Address> addresses;
};

}  // namespace

bool RandomStartTcpSocket::resolveHost(const std::atomic<bool>* cancel) {
    auto resolution = std::make_shared<Resolution>();
    // The thread holds its own copy of the name and nothing of the
    // endpoint, which may be gone by the time the resolver answers.
    std::thread([resolution, resolver = &resolver_, host = os::String(host_)] {
        std::vector<platform::IPv4Address> found;
        // An exception that left the thread function would end the whole process.
        try {
            found = resolver->resolve(host);
        } catch (...) {
            // An unresolvable name, as far as the connect loop is concerned.
            found.clear();
        }
        const std::lock_guard<std::mutex> lock(resolution->mutex);
        resolution->addresses = std::move(found);
        resolution->done = true;
        resolution->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(resolution->mutex);
    for (;;) {
        // Looked at before the cancel flag, so an answer that is already there is taken even when
        // the flag is set too.
        if (resolution->done) break;
        if (cancel && cancel->load(std::memory_order_acquire)) return false;
        // Waiting gives up the mutex, which the helper needs to deliver. The timeout bounds how
        // late a cancel is noticed; an early wake-up only runs the checks again.
        resolution->finished.wait_for(lock, std::chrono::milliseconds(kResolveStepMs));
    }
    addresses_ = std::move(resolution->addresses);
    // Set for an empty list as well, so a name that did not resolve is not looked up again by this
    // endpoint.
    resolved_ = true;
    return true;
}

void RandomStartTcpSocket::resolve(std::int32_t addressIndex) {
    if (!resolved_) resolveHost(nullptr);
    const bool inRange = addressIndex >= 0 && static_cast<std::size_t>(addressIndex) < addresses_.size();
    for (int i = 0; i < 4; ++i)
        address_[i] = inRange ? addresses_[static_cast<std::size_t>(addressIndex)][i] : 0;
}

std::int32_t RandomStartTcpSocket::address(const std::atomic<bool>& cancel, std::uint32_t attempt) {
    if (attempt == 0) {
        startIndex_ = static_cast<std::uint16_t>(drawStart());
        if (cancel.load(std::memory_order_acquire)) return 0;
        if (!resolved_ && !resolveHost(&cancel)) return 0;
        // Sets the first address for now, or clears it to zeros when the list is empty; the
        // attempt's own choice follows below.
        resolve(0);
        if (cancel.load(std::memory_order_acquire)) return 0;
    }
    const std::size_t count = addresses_.size();
    // Also catches the empty list, which would otherwise make the modulo below divide by zero.
    if (attempt >= count) return 0;
    const auto index =
        static_cast<std::uint16_t>((static_cast<std::uint32_t>(startIndex_) + attempt) % count);
    resolve(index);
    return hasAddress() ? 1 : 0;
}

}  // namespace app
