// The plain TCP connections of the online services: each asks the internet
// permission before it touches the network, and counts every byte it sends
// and receives into the application's traffic counters.  A refused
// connection names its reason, which the services show in their errors.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/SocketConnection.h"

namespace app {
class ConnectionPermission;
class TrafficCounters;
}  // namespace app

namespace screens {

class CountingConnection : public os::SocketConnection {
public:
    // Takes the endpoint and the permission; the counters (null: none) must
    // outlive the connection.
    CountingConnection(std::unique_ptr<os::TCPSocket> endpoint,
                       std::unique_ptr<app::ConnectionPermission> permission, app::TrafficCounters* counters);
    ~CountingConnection() override;

    // The reason of the last refusal, else the stream's own name.
    os::String name() const override;
    // Connects only when the permission allows it.
    bool open(std::uint32_t timeoutMs = 0) override;
    std::int32_t write(const void* data, std::uint32_t length, std::int32_t flags) override;
    std::int32_t read(void* buffer, std::uint32_t size, std::int32_t flags) override;

    // The permission's code at the last open; 0 before.
    std::int32_t permissionError() const { return permissionError_; }

private:
    std::unique_ptr<app::ConnectionPermission> permission_;
    app::TrafficCounters* counters_;
    std::int32_t permissionError_ = 0;
};

class PlainConnectionFactory final : public os::ConnectionFactory {
public:
    // counters null: the application's, looked up for each connection.
    explicit PlainConnectionFactory(app::TrafficCounters* counters = nullptr) : counters_(counters) {}

    // Unopened, over the system's resolver, with a permission of its own
    // that asks the installed connection status.
    std::unique_ptr<os::SocketConnection> createConnection(const os::String& uri) override;

private:
    app::TrafficCounters* counters_;
};

}  // namespace screens
