#include "net/tls/TlsConnectionFactory.h"

#include "base/system/Exception.h"
#include "net/socket/TcpEndpoint.h"
#include "net/tls/NetStream.h"
#include "net/tls/TlsConnection.h"

namespace net {

namespace {

class TlsSecureConnection final : public SecureConnection {
public:
    TlsSecureConnection(const URI& target, app::ConnectionPermission* permission,
                        app::TrafficCounters* counters)
        : host_(target.host()),
          port_(target.port()),
          stream_(std::make_unique<TlsConnection>(std::make_unique<TCPSocket>(host_, port_), permission),
                  counters) {}

    bool open(os::Event* cancel) override { return stream_.connection().open(cancel, nullptr); }
    // An idle kept-alive connection has nothing to read: a readable one
    // was closed by the server (or holds bytes no request asked for).  A
    // closed connection throws, which the client takes as not alive.
    bool isAlive() override { return !stream_.connection().waitReadable(0); }
    os::InputStream& input() override { return stream_.input(); }
    os::OutputStream& output() override { return stream_.output(); }
    os::String errorText() override { return stream_.errorText(); }
    const os::String& host() const override { return host_; }
    std::uint16_t port() const override { return port_; }

private:
    os::String host_;
    std::uint16_t port_;
    NetStream stream_;
};

}  // namespace

std::unique_ptr<SecureConnection> TLSConnectionFactory::createConnection(const URI& target) {
    if (target.schemeIndex() != kSchemeHttps) return nullptr;
    return std::make_unique<TlsSecureConnection>(target, permission_, counters_);
}

}  // namespace net
