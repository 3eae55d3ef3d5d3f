/*
 * Shares one connection among counted leases, each of which keeps the connection's lock from open
 * until its last release. Data passes from the lease through the connection's virtual send and
 * recv to the socket calls, and the lease adds the cancel check, the wait and one retry. The lock
 * is not held by a scope guard, so a path that leaves open without a lease must unlock it itself.
 */
#include "net/socket/SocketLease.h"

#include <utility>

#include "base/threads/Event.h"

namespace net {

SocketConnection::SocketConnection(std::unique_ptr<TCPSocket> endpoint) : endpoint_(std::move(endpoint)) {}

// Closes the handle directly, so onClosed does not run: a derived class's part is already
// destroyed at this point.
SocketConnection::~SocketConnection() {
    os::MutexLock guard(lock_);
    handle_.close();
}

os::String SocketConnection::errorText() { return socketErrorText(handle_); }

std::int32_t SocketConnection::send(const void* data, std::uint32_t length, int flags) {
    return socketSend(handle_, data, length, flags);
}

std::int32_t SocketConnection::recv(void* buffer, std::uint32_t length, int flags) {
    return socketRecv(handle_, buffer, length, flags);
}

bool SocketConnection::connect(os::Event* cancel) {
    if (!endpoint_ || !checkPermission()) return false;
    for (std::uint32_t index = 0;; ++index) {
        // Running out of addresses is the normal end of the loop. Past index 0 the error of the
        // last failed connect stays; 11001 is stored just when not even the first address came.
        if (!endpoint_->getAddress(cancel, index)) {
            // Nothing to try at all: the name did not resolve.
            if (index == 0 && !(cancel && cancel->isSet())) handle_.setLastError(kWsaHostNotFound);
            return false;
        }
        if (connectAddress(handle_, endpoint_->currentAddress(cancel), endpoint_->port(), cancel))
            return true;
        // Without this check a cancelled attempt would move on to the next address.
        if (cancel && cancel->isSet()) return false;
    }
}

SocketLease* SocketConnection::open(os::Event* cancel) {
    // Taken before the connect, so that two threads never connect one
    // socket at once.
    lock_.lock();
    if (!handle_.isOpen() && !connect(cancel)) {
        lock_.unlock();
        return nullptr;
    }
    auto* lease = new SocketLease(*this, cancel);
    ++uses_;
    return lease;
}

void SocketConnection::close() {
    handle_.close();
    onClosed();
}

bool SocketLease::waitReadable(std::uint32_t milliseconds) {
    if (!isOpen()) return false;
    return waitSocket(connection_->handle_, true, false, cancel_, milliseconds);
}

bool SocketLease::waitWritable(std::uint32_t milliseconds) {
    if (!isOpen()) return false;
    return waitSocket(connection_->handle_, false, true, cancel_, milliseconds);
}

std::int32_t SocketLease::send(const void* data, std::uint32_t length, int flags) {
    SocketHandle& handle = connection_->handle_;
    if (!handle.isOpen() || (cancel_ && cancel_->isSet())) return -1;
    const std::int32_t sent = connection_->send(data, length, flags);
    if (sent != -1) return sent;
    if (socketLastError(handle) != kWsaEWouldBlock) {
        handle.close();
        return -1;
    }
    if (!waitSocket(handle, false, true, cancel_, kIoTimeoutMs)) return -1;
    return connection_->send(data, length, flags);
}

std::int32_t SocketLease::recv(void* buffer, std::uint32_t length, int flags) {
    SocketHandle& handle = connection_->handle_;
    if (!handle.isOpen() || (cancel_ && cancel_->isSet())) return -1;
    const std::int32_t received = connection_->recv(buffer, length, flags);
    // A 0 goes back as it is, since socketRecv has already closed the socket.
    if (received != -1) return received;
    if (socketLastError(handle) != kWsaEWouldBlock) {
        handle.close();
        return -1;
    }
    if (!waitSocket(handle, true, false, cancel_, kIoTimeoutMs)) return -1;
    return connection_->recv(buffer, length, flags);
}

// Has to run on the thread that opened the lease, because that thread owns the lock.
void SocketLease::release() {
    if (--count_ > 0) return;
    // Copied because the member is gone after the delete, while the unlock must come last, when
    // the socket is already closed.
    SocketConnection* connection = connection_;
    if (--connection->uses_ == 0) connection->close();
    delete this;
    connection->lock_.unlock();
}

}  // namespace net
