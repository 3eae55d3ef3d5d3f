#include "net/http/TcpStreams.h"

#include "base/text/Translate.h"
#include "net/socket/SocketLease.h"
#include "net/socket/StreamExceptions.h"

namespace net {

namespace {

[[noreturn]] void throwClosed() { throw SocketException(os::tr(u"Socket is closed")); }

}  // namespace

TCPOutputStream::TCPOutputStream(SocketLease* lease) : lease_(lease) {
    if (lease_) lease_->addRef();
}

TCPOutputStream::~TCPOutputStream() { close(); }

void TCPOutputStream::close() {
    if (lease_) lease_->release();
    lease_ = nullptr;
}

const os::String& TCPOutputStream::name() const {
    static const os::String name(u"TCPOutputStream");
    return name;
}

void TCPOutputStream::writeByte(std::uint8_t byte) { write(&byte, 1); }

std::uint32_t TCPOutputStream::write(const void* buffer, std::uint32_t count) {
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        if (!lease_) throwClosed();
        const std::int32_t sent = lease_->send(data + done, count - done, 0);
        if (sent < 0) throw SocketException(lease_->connection().errorText());
        if (sent == 0) throwClosed();
        done += static_cast<std::uint32_t>(sent);
        sent_ += static_cast<std::uint32_t>(sent);
    }
    return count;
}

TCPInputStream::TCPInputStream(SocketLease* lease) : lease_(lease) {
    if (lease_) lease_->addRef();
}

TCPInputStream::~TCPInputStream() { drop(); }

void TCPInputStream::drop() {
    if (lease_) lease_->release();
    lease_ = nullptr;
}

void TCPInputStream::close() { drop(); }

const os::String& TCPInputStream::name() const {
    static const os::String name(u"TCPInputStream");
    return name;
}

std::uint32_t TCPInputStream::read(void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    if (lookAhead_ >= 0) {
        out[done++] = static_cast<std::uint8_t>(lookAhead_);
        lookAhead_ = -1;
        ++received_;
        if (done == count) return done;
    }
    if (!lease_) return done;
    const std::int32_t got = lease_->recv(out + done, count - done, 0);
    if (got < 0) {
        const os::String text = lease_->connection().errorText();
        throw SocketException(text);
    }
    if (got == 0) {
        drop();
        return done;
    }
    received_ += static_cast<std::uint32_t>(got);
    return done + static_cast<std::uint32_t>(got);
}

std::int32_t TCPInputStream::readByte() {
    std::uint8_t byte;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::int32_t TCPInputStream::peekByte() {
    if (lookAhead_ < 0) {
        lookAhead_ = readByte();
        // The byte is counted when it is taken.
        if (lookAhead_ >= 0) --received_;
    }
    return lookAhead_;
}

}  // namespace net
