// A socket connection to one endpoint, and the leases through which it is
// used.  The connection connects on demand when a lease is opened and
// tries the endpoint's addresses in turn; the socket stays open while some
// lease lives and is closed by the end of the last one.  A failed send or
// receive, an orderly close by the peer or an error seen by a wait close it
// too; the next open connects again without resolving the host again.
//
// A live lease holds the connection's lock (re-entrant for its thread), so
// two threads never use one socket at the same time.  Failures are results
// (false, null, -1) with the reason in errorText; nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "net/socket/SocketHandle.h"
#include "net/socket/TcpEndpoint.h"

namespace os {
class Event;
}

namespace net {

class SocketLease;

class SocketConnection {
public:
    // Takes the endpoint (may be null: such a connection never connects).
    explicit SocketConnection(std::unique_ptr<TCPSocket> endpoint);
    virtual ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // The text of the last socket error.
    virtual os::String errorText();
    // Whether a connection may be made now.
    virtual bool checkPermission() { return true; }
    // Runs after every close.
    virtual void onClosed() {}
    // One send() or receive on the socket; -1 on failure, 0 from receive
    // when the peer closed.
    virtual std::int32_t send(const void* data, std::uint32_t length, int flags);
    virtual std::int32_t recv(void* buffer, std::uint32_t length, int flags);

    // Tries the endpoint's addresses in turn until one connects.  False
    // without an endpoint, without permission, when the host does not
    // resolve (last error 11001) or no address connects.
    bool connect(os::Event* cancel);
    // A lease on the connection, connecting first while the socket is
    // closed; null when that fails.  The lease holds the lock until its
    // release.
    SocketLease* open(os::Event* cancel);
    // Closes the socket if open, then onClosed.
    void close();

    SocketHandle& handle() { return handle_; }
    TCPSocket* endpoint() { return endpoint_.get(); }
    std::int32_t useCount() const { return uses_.load(); }

private:
    friend class SocketLease;

    SocketHandle handle_;
    std::unique_ptr<TCPSocket> endpoint_;
    os::Mutex lock_;
    std::atomic<std::int32_t> uses_{0};
};

// One counted use of a connection by one thread.
class SocketLease {
public:
    SocketLease(const SocketLease&) = delete;
    SocketLease& operator=(const SocketLease&) = delete;

    bool isOpen() const { return connection_->handle_.isOpen(); }
    // False when the socket is closed, else waitSocket with the lease's
    // cancel event.
    bool waitReadable(std::uint32_t milliseconds);
    bool waitWritable(std::uint32_t milliseconds);
    // -1 when the socket is closed or the cancel event is set, without I/O.
    // A call that would block waits (at most kIoTimeoutMs) and tries once
    // more; any other failure closes the socket.  Callers that need a
    // whole buffer loop.
    std::int32_t send(const void* data, std::uint32_t length, int flags);
    std::int32_t recv(void* buffer, std::uint32_t length, int flags);

    void addRef() { ++count_; }
    // At the last release the lease ends: the last lease of the connection
    // closes it, the lock is released and the lease deleted.
    void release();

    SocketConnection& connection() { return *connection_; }

private:
    friend class SocketConnection;
    SocketLease(SocketConnection& connection, os::Event* cancel)
        : connection_(&connection), cancel_(cancel) {}
    ~SocketLease() = default;

    // Changed by its one thread only.
    std::int32_t count_ = 1;
    SocketConnection* connection_;
    os::Event* cancel_;
};

struct SocketLeaseRelease {
    void operator()(SocketLease* lease) const {
        if (lease) lease->release();
    }
};
// A lease released when it goes out of scope.
using SocketLeasePtr = std::unique_ptr<SocketLease, SocketLeaseRelease>;

}  // namespace net
