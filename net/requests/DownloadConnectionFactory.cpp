#include "net/requests/DownloadConnectionFactory.h"

#include <utility>

#include "app/core/Application.h"
#include "app/modules/ModuleSet.h"
#include "app/online/ConnectionPermission.h"
#include "base/threads/Event.h"
#include "net/http/PermissionResult.h"

namespace net {

std::uint32_t throttleDelay(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * 100) >> 10);
}

bool jamsUpdating() {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return false;
    app::ModuleSet* sources = application->modules().find<app::ModuleSet>();
    if (sources == nullptr) return false;
    app::TrafficSource* jams = sources->get(1);
    return jams != nullptr && jams->statusLevel() == app::TrafficSource::kUpdating;
}

ThrottledSocketStream::ThrottledSocketStream(std::unique_ptr<TCPSocket> endpoint,
                                             std::unique_ptr<app::ConnectionPermission> permission,
                                             app::TrafficCounters* counters, std::function<bool()> updating,
                                             std::function<void(std::uint32_t)> wait)
    : CountingSocketStream(std::move(endpoint), std::move(permission), counters),
      updating_(updating ? std::move(updating) : std::function<bool()>(&jamsUpdating)),
      wait_(wait ? std::move(wait) : std::function<void(std::uint32_t)>(&os::sleep)) {}

void ThrottledSocketStream::throttle(std::uint32_t length) {
    const std::uint32_t delay = throttleDelay(length);
    if (delay != 0 && updating_()) wait_(delay);
}

std::int32_t ThrottledSocketStream::send(const void* data, std::uint32_t length, int flags) {
    throttle(length);
    return CountingSocketStream::send(data, length, flags);
}

std::int32_t ThrottledSocketStream::recv(void* buffer, std::uint32_t length, int flags) {
    throttle(length);
    return CountingSocketStream::recv(buffer, length, flags);
}

std::unique_ptr<SocketConnection> DownloadConnectionFactory::createConnection(const os::String& url) {
    os::String host;
    std::uint16_t port = 0;
    if (!splitHostPort(url, host, port) || port == 0) return nullptr;
    return std::make_unique<ThrottledSocketStream>(std::make_unique<TCPSocket>(host, port),
                                                   std::make_unique<ServicesPermission>(),
                                                   countersOrApplications(counters_));
}

}  // namespace net
