// The device's connection as one of the network services a connection
// needs: running while the machine is online, started by the same test (a
// link is never dialled here: the desktop's network manager brings links
// up), and its state the kind of connection traffic takes.
#pragma once

#include <cstdint>
#include <utility>

#include "device/network/DeviceConnectionChecker.h"
#include "net/socket/NetworkServices.h"

namespace device {

class ConnectivityService final : public net::NetworkService {
public:
    explicit ConnectivityService(DeviceConnectionChecker::InterfaceList list = {})
        : checker_(std::move(list)) {}

    bool isRunning() override { return checker_.isConnected(); }
    bool start() override { return checker_.connect(); }
    // 0 no connection, 1 a cellular one only, 2 another.
    std::int32_t state() override { return checker_.connectionKind(); }
    void stop() override {}

private:
    DeviceConnectionChecker checker_;
};

}  // namespace device
