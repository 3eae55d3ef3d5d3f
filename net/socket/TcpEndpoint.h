// A TCP endpoint: the host text and port a connection goes to, and the IPv4
// addresses the host-name resolver found for it.  The host is resolved the
// first time an address is asked for; once addresses are known they are
// kept for the endpoint's life, while a failed resolution is tried again by
// the next ask.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/TcpSocket.h"
#include "base/text/String.h"
#include "base/threads/Event.h"
#include "net/socket/DnsResolver.h"

namespace net {

// The resolver's answer for one endpoint, handed over through an event.
class HostAddressList final : public DnsResolver::Listener {
public:
    HostAddressList();

    // On the resolver's thread (or the asking one, for an answer at hand).
    void onResolved(const IPv4Address* addresses, std::uint32_t count) override;

    std::uint32_t count() const { return static_cast<std::uint32_t>(addresses_.size()); }
    const IPv4Address& at(std::uint32_t index) const { return addresses_[index]; }
    // Auto-reset; set by each answer.
    os::Event& resolvedEvent() { return resolved_; }

private:
    std::vector<IPv4Address> addresses_;
    os::Event resolved_;
};

class TCPSocket : public os::TCPSocket {
public:
    // How often a resolution looks at the cancel event, and how long one
    // without a cancel event waits at most.
    static constexpr std::uint32_t kResolveStepMs = 100;
    static constexpr std::uint32_t kResolveLimitMs = 60000;

    TCPSocket(const os::String& host, std::uint16_t port);
    ~TCPSocket() override;

    // Makes address number index (taken as 16 bits) the current one,
    // resolving the host first while no address is known.  False when the
    // host does not resolve, the resolution was cancelled or timed out, or
    // index is past the last address.
    virtual bool getAddress(os::Event* cancel, std::uint32_t index);
    // The current address; getAddress(cancel, 0) first while none is set.
    // All zero when there is none.
    IPv4Address currentAddress(os::Event* cancel);
    std::uint32_t addressCount() const { return list_.count(); }

    // Sets the address of that index, all zero when there is none.
    void resolve(std::int32_t addressIndex) override;

protected:
    // Asks the process's resolver and waits for its answer; false when the
    // list is still empty after it.
    bool resolveHost(os::Event* cancel);
    const HostAddressList& addressList() const { return list_; }
    void setCurrent(const IPv4Address& address);

private:
    HostAddressList list_;
};

}  // namespace net
