// The plain TCP connections of the online services: each asks the internet
// permission before it touches the network, and counts every byte it sends
// and receives into the application's traffic counters.  A refused
// connection names its reason, which the services show in their errors.
#pragma once

#include <cstdint>
#include <memory>

#include "net/socket/ConnectionFactory.h"
#include "net/socket/SocketLease.h"

namespace app {
class ConnectionPermission;
class TrafficCounters;
}  // namespace app

namespace net {

class CountingSocketStream : public SocketConnection {
public:
    // Takes the endpoint and the permission (null: always allowed); the
    // counters (null: none) must outlive the connection.
    CountingSocketStream(std::unique_ptr<TCPSocket> endpoint,
                         std::unique_ptr<app::ConnectionPermission> permission,
                         app::TrafficCounters* counters);
    ~CountingSocketStream() override;

    // The permission's text after a refusal, else the socket's.
    os::String errorText() override;
    // Asks the permission and keeps its code.
    bool checkPermission() override;
    std::int32_t send(const void* data, std::uint32_t length, int flags) override;
    std::int32_t recv(void* buffer, std::uint32_t length, int flags) override;

    // The permission's code at the last connect; 0 before.
    std::int32_t permissionError() const { return permissionError_; }

private:
    std::unique_ptr<app::ConnectionPermission> permission_;
    app::TrafficCounters* counters_;
    std::int32_t permissionError_ = 0;
};

// The counters given, or the application's when none are (null without an
// application): where the service connections count their traffic.
app::TrafficCounters* countersOrApplications(app::TrafficCounters* given);

// The connections of service calls: counting connections over a plain
// endpoint, each with a permission of its own that brings the network
// services up and asks the installed connection status.
class ServiceConnectionFactory final : public ConnectionFactory {
public:
    // counters null: the application's, looked up for each connection.
    explicit ServiceConnectionFactory(app::TrafficCounters* counters = nullptr) : counters_(counters) {}

    std::unique_ptr<SocketConnection> createConnection(const os::String& url) override;

private:
    app::TrafficCounters* counters_;
};

}  // namespace net
