// The connections of file downloads: counted TCP streams that, while the
// traffic jams are being updated, slow themselves to about 10 KB a second
// so that the jam data keeps its bandwidth.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "net/socket/CountingSocketStream.h"

namespace net {

// The milliseconds a transfer of n bytes waits while jams are updated:
// n × 100 / 1024, so fewer than 11 bytes never wait.
std::uint32_t throttleDelay(std::uint32_t n);

// Whether the application's traffic jams source (kind 1 of its traffic
// source set) is updating its data; false without an application or source.
bool jamsUpdating();

class ThrottledSocketStream final : public CountingSocketStream {
public:
    // updating and wait default to jamsUpdating and os::sleep.
    ThrottledSocketStream(std::unique_ptr<TCPSocket> endpoint,
                          std::unique_ptr<app::ConnectionPermission> permission,
                          app::TrafficCounters* counters, std::function<bool()> updating = {},
                          std::function<void(std::uint32_t)> wait = {});

    // Each waits first (see throttleDelay), then moves and counts as the base.
    std::int32_t send(const void* data, std::uint32_t length, int flags) override;
    std::int32_t recv(void* buffer, std::uint32_t length, int flags) override;

private:
    void throttle(std::uint32_t length);

    std::function<bool()> updating_;
    std::function<void(std::uint32_t)> wait_;
};

class DownloadConnectionFactory final : public ConnectionFactory {
public:
    // counters null: the application's, looked up for each connection.
    explicit DownloadConnectionFactory(app::TrafficCounters* counters = nullptr) : counters_(counters) {}

    std::unique_ptr<SocketConnection> createConnection(const os::String& url) override;

private:
    app::TrafficCounters* counters_;
};

}  // namespace net
