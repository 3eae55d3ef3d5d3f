#include "app/identity/RandomStartTcpSocket.h"

#include <random>
#include <string>

#include "base/system/Clock.h"
#include "base/text/Encoding.h"

namespace app {

std::vector<platform::IPv4Address> SystemAddressResolver::resolve(const os::String& host) {
    std::string name(host.length() * 4 + 1, '\0');
    const std::size_t written = os::toUtf8(host, name.data(), name.size());
    name.resize(written ? written - 1 : 0);
    return platform::resolveIPv4(name);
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
    std::minstd_rand generator(os::getTickCount());
    return static_cast<std::uint32_t>(generator());
}

void RandomStartTcpSocket::resolve(std::int32_t addressIndex) {
    if (addresses_.empty()) addresses_ = resolver_.resolve(host_);
    const bool inRange =
        addressIndex >= 0 && static_cast<std::size_t>(addressIndex) < addresses_.size();
    for (int i = 0; i < 4; ++i)
        address_[i] = inRange ? addresses_[static_cast<std::size_t>(addressIndex)][i] : 0;
}

std::int32_t RandomStartTcpSocket::address(const std::atomic<bool>& cancel,
                                           std::uint32_t attempt) {
    if (attempt == 0) {
        startIndex_ = static_cast<std::uint16_t>(drawStart());
        if (cancel.load(std::memory_order_acquire)) return 0;
        resolve(0);
        if (cancel.load(std::memory_order_acquire)) return 0;
    }
    const std::size_t count = addresses_.size();
    if (attempt >= count) return 0;
    const auto index = static_cast<std::uint16_t>(
        (static_cast<std::uint32_t>(startIndex_) + attempt) % count);
    resolve(index);
    return hasAddress() ? 1 : 0;
}

}  // namespace app
