#include "screens/mapscreen/CountingConnection.h"

#include "app/core/Application.h"
#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"

namespace screens {

CountingConnection::CountingConnection(std::unique_ptr<os::TCPSocket> endpoint,
                                       std::unique_ptr<app::ConnectionPermission> permission,
                                       app::TrafficCounters* counters)
    : os::SocketConnection(std::move(endpoint)), permission_(std::move(permission)), counters_(counters) {}

CountingConnection::~CountingConnection() = default;

os::String CountingConnection::name() const {
    if (permissionError_ != 0) return app::ConnectionPermission::message(permissionError_);
    return os::SocketConnection::name();
}

bool CountingConnection::open(std::uint32_t timeoutMs) {
    permissionError_ = permission_ != nullptr ? permission_->check() : app::ConnectionPermission::kAllowed;
    if (permissionError_ != app::ConnectionPermission::kAllowed) return false;
    return os::SocketConnection::open(timeoutMs);
}

std::int32_t CountingConnection::write(const void* data, std::uint32_t length, std::int32_t flags) {
    const std::int32_t sent = os::SocketConnection::write(data, length, flags);
    if (sent > 0 && counters_ != nullptr) counters_->add(0, static_cast<std::uint64_t>(sent));
    return sent;
}

std::int32_t CountingConnection::read(void* buffer, std::uint32_t size, std::int32_t flags) {
    const std::int32_t received = os::SocketConnection::read(buffer, size, flags);
    if (received > 0 && counters_ != nullptr) counters_->add(static_cast<std::uint64_t>(received), 0);
    return received;
}

std::unique_ptr<os::SocketConnection> PlainConnectionFactory::createConnection(const os::String& uri) {
    os::String host;
    std::uint16_t port = 0;
    if (!os::splitHostPort(uri, host, port)) return nullptr;
    app::TrafficCounters* counters = counters_;
    if (counters == nullptr) {
        if (app::Application* application = app::Application::instance())
            counters = application->trafficStats();
    }
    return std::make_unique<CountingConnection>(std::make_unique<os::SystemTcpSocket>(host, port),
                                                std::make_unique<app::ConnectionPermission>(), counters);
}

}  // namespace screens
