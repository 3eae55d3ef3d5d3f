// The endpoint of the server talk connection.  When the server's name
// resolves to several addresses, each connection starts at a random one and
// walks the list cyclically from there, so that clients spread over the
// servers.
#pragma once

#include <cstdint>

#include "net/socket/TcpEndpoint.h"

namespace net {

class TalkEndpoint : public TCPSocket {
public:
    // The talk server's port.
    static constexpr std::uint16_t kTalkPort = 7390;

    TalkEndpoint(const os::String& host, std::uint16_t port);

    // Attempt 0 draws the start and resolves the host unless that was done
    // already; attempt n then makes address (start + n) modulo the count the
    // current one.  False once every address was visited, when the name does
    // not resolve or the resolution was cancelled.
    bool getAddress(os::Event* cancel, std::uint32_t attempt) override;

    std::uint16_t startIndex() const { return startIndex_; }

protected:
    // One value from a generator of this endpoint's own, seeded with the
    // tick count: reseeding the process-wide sequence on every connection
    // would restart it for everyone else who draws from it.
    virtual std::uint32_t drawStart();

private:
    std::uint16_t startIndex_ = 0;
};

}  // namespace net
