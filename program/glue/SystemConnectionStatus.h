// The system's side of the connection permission: what this system says of
// its connections.
#pragma once

#include <string>

#include "app/online/ConnectionPermission.h"

namespace program {

// This system has no connection manager of its own and no radio: the
// cellular data connection is never the active one and roaming never
// happens, so permissions 2 and 3 fall back to the general check.  The
// network is usable when one of the kernel's routing tables, IPv4 or IPv6,
// has a default route.
class SystemConnectionStatus final : public app::ConnectionStatus {
public:
    // netFolder holds the tables "route" and "ipv6_route".
    explicit SystemConnectionStatus(std::string netFolder = "/proc/net") : netFolder_(std::move(netFolder)) {}
    bool cellularDataActive() override { return false; }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override;

private:
    bool hasIpv4DefaultRoute() const;
    bool hasIpv6DefaultRoute() const;

    std::string netFolder_;
};

}  // namespace program
