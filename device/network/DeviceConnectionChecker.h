// Whether the machine is online and over what: the online services ask
// before they connect, so that a cellular connection can be refused when
// the settings forbid it.  The answers come from the kernel's interfaces:
// a connection is an interface other than the loopback that is up, has its
// link and carries an address beyond the link's own.  A cellular modem's
// interface gives kind 1, any other kind 2.
//
// Nothing here dials or switches a link on: the desktop's own network
// manager decides that, and asking never opens a connection.  Each
// question asks the kernel again; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/online/ConnectionPermission.h"

namespace platform {
struct NetworkInterface;
}

namespace device {

class DeviceConnectionChecker {
public:
    static constexpr std::int32_t kNoConnection = 0;
    static constexpr std::int32_t kCellular = 1;
    static constexpr std::int32_t kOther = 2;

    using InterfaceList = std::function<std::vector<platform::NetworkInterface>()>;

    // list: the interfaces at the time of each call (default: the kernel's).
    explicit DeviceConnectionChecker(InterfaceList list = {});

    bool isConnected() const;
    // Whether there is a connection after asking for one; as no connection
    // is ever made here, the same as isConnected.
    bool connect() const;
    // kOther when any connection other than a cellular one is up (it is the
    // one traffic takes), else kCellular when a cellular one is, else
    // kNoConnection.
    std::int32_t connectionKind() const;

private:
    InterfaceList list_;
};

// The connection permission's view of the machine: the cellular data
// connection is the active one when it is the only kind up.  This machine
// has no radio layer, so there is no radio and never roaming.
class DeviceConnectionStatus final : public app::ConnectionStatus {
public:
    explicit DeviceConnectionStatus(DeviceConnectionChecker::InterfaceList list = {})
        : checker_(std::move(list)) {}

    bool cellularDataActive() override {
        return checker_.connectionKind() == DeviceConnectionChecker::kCellular;
    }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override { return checker_.isConnected(); }

    const DeviceConnectionChecker& checker() const { return checker_; }

private:
    DeviceConnectionChecker checker_;
};

}  // namespace device
