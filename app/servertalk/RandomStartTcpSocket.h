// The TCP endpoint of the server talk connection.  When the server's name
// resolves to several addresses, each connection starts at a random one and
// walks the list cyclically from there, so that clients spread over the
// servers.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/system/TcpSocket.h"
#include "platform/HostAddresses.h"

namespace app {

// Where the endpoint gets a host's addresses.
class AddressResolver {
public:
    virtual ~AddressResolver() = default;
    // In the resolver's order; empty when the name does not resolve.  Runs
    // on a helper thread of the endpoint, which may outlive the endpoint.
    virtual std::vector<platform::IPv4Address> resolve(const os::String& host) = 0;
};

// The system's resolver (platform::resolveIPv4).
class SystemAddressResolver final : public AddressResolver {
public:
    std::vector<platform::IPv4Address> resolve(const os::String& host) override;
    static SystemAddressResolver& instance();
};

class RandomStartTcpSocket : public os::TCPSocket {
public:
    // The talk server's port.
    static constexpr std::uint16_t kTalkPort = 7390;

    // The steps in which a resolution checks the cancel flag.
    static constexpr std::uint32_t kResolveStepMs = 100;

    // A null resolver is the system's; a given one must outlive every
    // resolution started on it, also those the endpoint gave up on.
    RandomStartTcpSocket(const os::String& host, std::uint16_t port, AddressResolver* resolver = nullptr);

    // The connect loop calls this with the attempts 0, 1, 2, ... and
    // connects to the address it sets each time: 1 when the attempt's
    // address is set, 0 when none is left or the resolution was cancelled.
    // Attempt 0 draws the start and resolves the host, unless that was
    // done already; a cancelled resolution gives 0 within kResolveStepMs and
    // is left to finish on its own.
    virtual std::int32_t address(const std::atomic<bool>& cancel, std::uint32_t attempt);
    using os::TCPSocket::address;

    // Sets the address of that index of the host's list (resolved first
    // while the list is empty); all zero when there is none.
    void resolve(std::int32_t addressIndex) override;

    std::uint16_t startIndex() const { return startIndex_; }
    std::uint32_t addressCount() const { return static_cast<std::uint32_t>(addresses_.size()); }
    // The four bytes the attempt set.
    const std::uint8_t* currentAddress() const { return address_; }

protected:
    // One value from a generator of this endpoint's own, seeded with the
    // tick count: reseeding the process-wide sequence on every connection
    // would restart it for everyone else who draws from it.
    virtual std::uint32_t drawStart();

private:
    // Fills the list on a helper thread while waiting for it in steps of
    // kResolveStepMs; false, with the list left as it was, when cancel (if
    // any) is set first.
    bool resolveHost(const std::atomic<bool>* cancel);

    AddressResolver& resolver_;
    bool resolved_ = false;
    std::vector<platform::IPv4Address> addresses_;
    std::uint16_t startIndex_ = 0;
};

}  // namespace app
