// Whether the online services may use the network now: the user's
// InetPermission choice, weighed against the state of the connection.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/Services.h"

namespace program {

// What the policy asks about the connection.
class ConnectionStatus {
public:
    virtual ~ConnectionStatus() = default;
    // The connection manager's state; 1 when it holds a connection.
    virtual std::int32_t managerState() = 0;
    // The two device checks of permission 3.
    virtual bool deviceChecksPass() = 0;
    // Whether any connection is up.
    virtual bool connected() = 0;
};

// This system has no connection manager of its own: its state is never 1
// and the device checks never pass, so permissions 2 and 3 fall back.  A
// connection is up when one of the kernel's routing tables, IPv4 or IPv6,
// has a default route.
class SystemConnectionStatus final : public ConnectionStatus {
public:
    // netFolder holds the tables "route" and "ipv6_route".
    explicit SystemConnectionStatus(std::string netFolder = "/proc/net") : netFolder_(std::move(netFolder)) {}
    std::int32_t managerState() override { return 0; }
    bool deviceChecksPass() override { return false; }
    bool connected() override;

private:
    bool hasIpv4DefaultRoute() const;
    bool hasIpv6DefaultRoute() const;

    std::string netFolder_;
};

class InternetPolicy final : public app::Service {
public:
    // status must outlive the policy.
    explicit InternetPolicy(ConnectionStatus& status) : status_(status) {}

    // From InetPermission: 0 gives the fallback; 2 gives 2 while the
    // connection manager holds a connection, else the fallback; 3 gives 3
    // when moreover the device checks pass, else the fallback; any other
    // value gives 1.  The fallback is 0 with a connection up, 4 without.
    std::int32_t permission();

private:
    std::int32_t fallback();

    ConnectionStatus& status_;
};

}  // namespace program
