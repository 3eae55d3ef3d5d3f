// The two byte streams that carry HTTP over a socket lease.  Each holds a
// counted reference to the lease until it is closed (or, for input, until
// the peer ends the stream).
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace net {

class SocketLease;

class TCPOutputStream final : public os::OutputStream {
public:
    // Adds a reference to lease.
    explicit TCPOutputStream(SocketLease* lease);
    ~TCPOutputStream() override;

    void close() override;
    const os::String& name() const override;
    void flush() override {}
    // Both send everything or throw SocketException: "Socket is closed"
    // without a lease or when nothing could be sent, else the socket's
    // error text.
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override { return static_cast<std::int64_t>(sent_); }
    void seek(std::int64_t, std::int32_t) override {}

private:
    SocketLease* lease_;
    std::uint64_t sent_ = 0;
};

class TCPInputStream final : public os::InputStream {
public:
    // Adds a reference to lease.
    explicit TCPInputStream(SocketLease* lease);
    ~TCPInputStream() override;

    void close() override;
    const os::String& name() const override;
    std::uint64_t size() override { return 0xFFFFFFFFu; }
    // No lease: closed, or the peer ended the stream.
    bool atEnd() override { return lease_ == nullptr; }
    // The look-ahead byte first, then one receive (waiting up to 60 s or
    // until the cancel event); 0 at the end of the stream.  A receive
    // error throws SocketException with the socket's error text.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    void seek(std::int64_t, std::int32_t) override {}
    std::int64_t tell() override { return static_cast<std::int64_t>(received_); }
    // The next byte without taking it; -1 at the end.
    std::int32_t peekByte();

private:
    void drop();

    SocketLease* lease_;
    std::uint64_t received_ = 0;
    std::int32_t lookAhead_ = -1;
};

}  // namespace net
