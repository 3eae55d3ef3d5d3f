// The TLS connections of the HTTPS client: each wraps an endpoint for the
// target's host and port in a TLS connection, with the streams that count
// its traffic.
#pragma once

#include <memory>

#include "net/http/HttpsConnection.h"

namespace app {
class ConnectionPermission;
class TrafficCounters;
}  // namespace app

namespace net {

class TLSConnectionFactory final : public SecureConnectionFactory {
public:
    // Both stay the caller's and may be null: without a permission every
    // attempt may connect; without counters nothing is counted.
    TLSConnectionFactory(app::ConnectionPermission* permission, app::TrafficCounters* counters)
        : permission_(permission), counters_(counters) {}

    // Null for a target that is not https.
    std::unique_ptr<SecureConnection> createConnection(const URI& target) override;

private:
    app::ConnectionPermission* permission_;
    app::TrafficCounters* counters_;
};

}  // namespace net
