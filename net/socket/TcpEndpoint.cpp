/*
 * Resolves an endpoint's host on demand and selects one of the addresses found. getAddress calls
 * resolveHost while the list is empty, and setCurrent then copies the chosen entry into the base
 * socket's address_. The answer reaches the waiting caller through list_ and its event.
 */
#include "net/socket/TcpEndpoint.h"

#include <memory>

#include "base/system/Clock.h"

namespace net {

HostAddressList::HostAddressList() : resolved_(false, false) {}

void HostAddressList::onResolved(const IPv4Address* addresses, std::uint32_t count) {
    if (addresses && count != 0) addresses_.assign(addresses, addresses + count);
    // Set after the addresses are stored, and for an empty answer too, so that the waiter wakes at
    // once and finds the list ready.
    resolved_.set();
}

TCPSocket::TCPSocket(const os::String& host, std::uint16_t port) : os::TCPSocket(nullptr, host, port) {}

TCPSocket::~TCPSocket() = default;

bool TCPSocket::resolveHost(os::Event* cancel) {
    list_.resolvedEvent().reset();
    std::shared_ptr<DnsResolver> resolver = DnsResolver::current();
    if (!resolver) return false;
    const DnsResolver::RequestId id = resolver->request(host_, list_);
    if (id != 0) {
        const os::Stopwatch watch(true);
        while (!list_.resolvedEvent().wait(static_cast<std::int32_t>(kResolveStepMs))) {
            // Without a cancel event the wait still ends: a lookup the
            // system never answers must not hold the caller for ever.
            if ((cancel && cancel->isSet()) || (!cancel && watch.elapsed() >= kResolveLimitMs)) {
                // The resolver holds a reference to list_, so the request is withdrawn before the
                // caller may destroy the endpoint.
                resolver->cancel(id);
                return false;
            }
        }
    }
    return list_.count() != 0;
}

bool TCPSocket::getAddress(os::Event* cancel, std::uint32_t index) {
    if (list_.count() == 0 && !resolveHost(cancel)) return false;
    const auto slot = static_cast<std::uint16_t>(index);
    if (slot >= list_.count()) return false;
    setCurrent(list_.at(slot));
    return true;
}

IPv4Address TCPSocket::currentAddress(os::Event* cancel) {
    // A virtual call: on a TalkEndpoint it draws a random start.
    if (!hasAddress()) getAddress(cancel, 0);
    return IPv4Address{address_[0], address_[1], address_[2], address_[3]};
}

void TCPSocket::resolve(std::int32_t addressIndex) {
    // Negative values are stopped before the cast, since -65536 would otherwise become slot 0.
    if (addressIndex < 0 || !getAddress(nullptr, static_cast<std::uint32_t>(addressIndex)))
        setCurrent(IPv4Address{0, 0, 0, 0});
}

void TCPSocket::setCurrent(const IPv4Address& address) {
    for (int i = 0; i < 4; ++i) address_[i] = address[static_cast<std::size_t>(i)];
}

}  // namespace net
