/*
 * Spreads connections over a host's addresses by adding each attempt number to a start drawn at
 * attempt 0.
 */
#include "net/socket/TalkEndpoint.h"

#include <random>

#include "base/system/Clock.h"

namespace net {

TalkEndpoint::TalkEndpoint(const os::String& host, std::uint16_t port) : TCPSocket(host, port) {}

std::uint32_t TalkEndpoint::drawStart() {
    std::minstd_rand generator(os::getTickCount());
    return static_cast<std::uint32_t>(generator());
}

bool TalkEndpoint::getAddress(os::Event* cancel, std::uint32_t attempt) {
    if (attempt == 0) startIndex_ = static_cast<std::uint16_t>(drawStart());
    if (addressCount() == 0 && !TCPSocket::getAddress(cancel, 0)) return false;
    const std::uint32_t count = addressCount();
    if (attempt >= count) return false;
    // Adding in 32 bits keeps the walk from wrapping: start 65535 with 3 addresses gives 0, 1, 2.
    return TCPSocket::getAddress(cancel, (std::uint32_t{startIndex_} + attempt) % count);
}

}  // namespace net
