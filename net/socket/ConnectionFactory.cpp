/*
 * Reads the host and port out of a URL's text and makes a socket connection for them.
 * createConnection leaves the parsing to splitHostPort and adds one demand, that the port be
 * known.
 */
#include "net/socket/ConnectionFactory.h"

#include <string>

#include "base/text/Encoding.h"

namespace net {

std::unique_ptr<SocketConnection> TCPConnectionFactory::createConnection(const os::String& url) {
    os::String host;
    std::uint16_t port = 0;
    if (!splitHostPort(url, host, port) || port == 0) return nullptr;
    return std::make_unique<SocketConnection>(std::make_unique<TCPSocket>(host, port));
}

bool splitHostPort(const os::String& url, os::String& host, std::uint16_t& port) {
    std::string text = os::toUtf8String(url);
    std::uint32_t defaultPort = 0;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::string name = text.substr(0, scheme);
        if (name == "http") defaultPort = 80;
        if (name == "https") defaultPort = 443;
        text = text.substr(scheme + 3);
    }
    // Cut off before the colon is looked for, so that the colon in "example.org/a:b" is not taken
    // for a port's.
    const std::size_t path = text.find_first_of("/?#");
    if (path != std::string::npos) text.resize(path);
    std::uint32_t number = defaultPort;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        // Five digits make 99999 at most, so number cannot overflow before its range is checked.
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
    host = os::fromUtf8(text.data(), text.size());
    port = static_cast<std::uint16_t>(number);
    return true;
}

}  // namespace net
