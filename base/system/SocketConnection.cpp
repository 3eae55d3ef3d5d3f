#include "base/system/SocketConnection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "platform/HostAddresses.h"
#include "platform/SocketError.h"
#include "platform/TcpConnection.h"

namespace os {

namespace {

// One call moves no more than its signed count can say.
constexpr std::uint32_t kMostPerCall = 0x7FFFFFFF;

}  // namespace

void SystemTcpSocket::resolve(std::int32_t addressIndex) {
    const std::vector<platform::IPv4Address> found = platform::resolveIPv4(toUtf8String(host_));
    const bool inRange = addressIndex >= 0 && static_cast<std::size_t>(addressIndex) < found.size();
    for (int i = 0; i < 4; ++i) address_[i] = inRange ? found[static_cast<std::size_t>(addressIndex)][i] : 0;
}

SocketConnection::SocketConnection(std::unique_ptr<TCPSocket> endpoint) : endpoint_(std::move(endpoint)) {}

SocketConnection::~SocketConnection() { close(); }

String SocketConnection::name() const {
    String text(endpoint_->host());
    text.appendChar(u':');
    const std::string port = std::to_string(endpoint_->port());
    for (const char c : port) text.appendChar(static_cast<char16_t>(c));
    return text;
}

void SocketConnection::captureError() {
    const std::int32_t error = platform::lastSocketError();
    if (error != 0 && error != platform::kWsaEWouldBlock) lastError_ = error;
}

bool SocketConnection::open(std::uint32_t timeoutMs) {
    close();
    const std::uint8_t* bytes = endpoint_->address();
    if (!endpoint_->hasAddress()) {
        // The name did not resolve: host not found.
        lastError_ = 11001;
        return false;
    }
    const platform::IPv4Address address{bytes[0], bytes[1], bytes[2], bytes[3]};
    descriptor_ = platform::tcpConnect(address, endpoint_->port(), timeoutMs);
    if (descriptor_ < 0) {
        captureError();
        return false;
    }
    return true;
}

std::int32_t SocketConnection::write(const void* data, std::uint32_t length, std::int32_t flags) {
    if (descriptor_ < 0) return -1;
    const std::int64_t sent = platform::tcpSend(descriptor_, data, std::min(length, kMostPerCall), flags);
    if (sent < 0) captureError();
    return static_cast<std::int32_t>(sent);
}

std::int32_t SocketConnection::read(void* buffer, std::uint32_t size, std::int32_t flags) {
    if (descriptor_ < 0) return -1;
    const std::int64_t received =
        platform::tcpReceive(descriptor_, buffer, std::min(size, kMostPerCall), flags);
    if (received < 0) captureError();
    return static_cast<std::int32_t>(received);
}

void SocketConnection::close() {
    platform::tcpClose(descriptor_);
    descriptor_ = -1;
}

bool splitHostPort(const String& uri, String& host, std::uint16_t& port) {
    std::string text = toUtf8String(uri);
    std::uint32_t defaultPort = 0;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::string name = text.substr(0, scheme);
        if (name == "http") defaultPort = 80;
        if (name == "https") defaultPort = 443;
        text = text.substr(scheme + 3);
    }
    const std::size_t path = text.find_first_of("/?#");
    if (path != std::string::npos) text.resize(path);
    std::uint32_t number = defaultPort;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5) return false;
        number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (number == 0 || number > 65535) return false;
        text.resize(colon);
    }
    if (text.empty()) return false;
    host = fromUtf8(text.data(), text.size());
    port = static_cast<std::uint16_t>(number);
    return true;
}

}  // namespace os
