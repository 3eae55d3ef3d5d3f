/*
 * Puts a permission check and byte counting around a socket connection. checkPermission stores the
 * permission's code, and errorText goes by that code to choose whose text to give. send and recv
 * hand the work to the base class and count what it reports. ServiceConnectionFactory makes these
 * connections from a URL, each with a new permission.
 */
#include "net/socket/CountingSocketStream.h"

#include <utility>

#include "app/core/Application.h"
#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "net/http/PermissionResult.h"

namespace net {

CountingSocketStream::CountingSocketStream(std::unique_ptr<TCPSocket> endpoint,
                                           std::unique_ptr<app::ConnectionPermission> permission,
                                           app::TrafficCounters* counters)
    : SocketConnection(std::move(endpoint)), permission_(std::move(permission)), counters_(counters) {}

CountingSocketStream::~CountingSocketStream() = default;

os::String CountingSocketStream::errorText() {
    if (permissionError_ != app::ConnectionPermission::kAllowed)
        return app::ConnectionPermission::message(permissionError_);
    return SocketConnection::errorText();
}

bool CountingSocketStream::checkPermission() {
    // Each check overwrites the code, so an allowed one clears an earlier refusal and errorText
    // gives the socket's text again.
    permissionError_ = permission_ ? permission_->check() : app::ConnectionPermission::kAllowed;
    return permissionError_ == app::ConnectionPermission::kAllowed;
}

std::int32_t CountingSocketStream::send(const void* data, std::uint32_t length, int flags) {
    const std::int32_t sent = SocketConnection::send(data, length, flags);
    // Counts what was sent, not what was asked for: 60 of 100 bytes add 60, and a result of 0 or
    // below adds nothing. add takes received bytes first and sent bytes second.
    if (sent > 0 && counters_) counters_->add(0, static_cast<std::uint64_t>(sent));
    return sent;
}

std::int32_t CountingSocketStream::recv(void* buffer, std::uint32_t length, int flags) {
    const std::int32_t received = SocketConnection::recv(buffer, length, flags);
    if (received > 0 && counters_) counters_->add(static_cast<std::uint64_t>(received), 0);
    return received;
}

app::TrafficCounters* countersOrApplications(app::TrafficCounters* given) {
    if (given) return given;
    app::Application* application = app::Application::instance();
    return application ? application->trafficStats() : nullptr;
}

std::unique_ptr<SocketConnection> ServiceConnectionFactory::createConnection(const os::String& url) {
    os::String host;
    std::uint16_t port = 0;
    // A URL without a known port gets no connection, as in the plain factory.
    if (!splitHostPort(url, host, port) || port == 0) return nullptr;
    return std::make_unique<CountingSocketStream>(std::make_unique<TCPSocket>(host, port),
                                                  std::make_unique<ServicesPermission>(),
                                                  countersOrApplications(counters_));
}

}  // namespace net
