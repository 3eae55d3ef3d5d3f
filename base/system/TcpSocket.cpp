#include "base/system/TcpSocket.h"

#include "platform/SocketError.h"

namespace os {

Socket::~Socket() = default;

std::int32_t Socket::captureError() {
    const std::int32_t error = platform::lastSocketError();
    if (error == platform::kWsaEWouldBlock) return error;
    if (error != 0) lastError_ = error;
    return lastError_;
}

TCPSocket::~TCPSocket() {
    delete socket_;
    socket_ = nullptr;
}

const std::uint8_t* TCPSocket::address() {
    if (!hasAddress()) resolve(0);
    return address_;
}

bool TCPSocket::hasAddress() const {
    return address_[0] != 0 || address_[1] != 0 || address_[2] != 0 || address_[3] != 0;
}

std::int32_t TCPSocket::lastError() const { return socket_ ? socket_->lastError() : 0; }

}  // namespace os
