// Two NetConnections joined in memory: what one writes the other reads, in
// order, and a close on either side ends the other's reads once it has
// taken what was sent before.  For the tests of what runs over a
// connection (message transports, streams) without a socket or a server.
// Both ends start closed; each opens on its own (open never fails unless
// refuse is set).  Any thread; every wait is bounded by its argument.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "net/socket/TcpEndpoint.h"
#include "net/tls/NetConnection.h"

namespace net::testing {

class MemoryConnectionPair {
public:
    // The endpoint each end reports, for a caller that compares hosts.
    explicit MemoryConnectionPair(const std::string& host = "memory.test", std::uint16_t port = 1);
    ~MemoryConnectionPair();
    MemoryConnectionPair(const MemoryConnectionPair&) = delete;
    MemoryConnectionPair& operator=(const MemoryConnectionPair&) = delete;

    // The ends while the pair holds them.
    NetConnection& first();
    NetConnection& second();
    // Hands an end over (to a NetStream, say); the shared state lives on
    // with the ends.  Each once.
    std::unique_ptr<NetConnection> takeFirst();
    std::unique_ptr<NetConnection> takeSecond();

    // How long a read waits for bytes before it gives -1 (a time-out).
    void setReadTimeout(std::uint32_t milliseconds);
    // The next opens of either end fail with this permission code (0 lets
    // them succeed again).
    void refuse(std::int32_t permissionCode);

private:
    class End;
    struct Shared;

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<End> first_;
    std::unique_ptr<End> second_;
};

}  // namespace net::testing
