// A connection status that always finds the network usable, neither cellular
// nor roaming, for tests whose connections go to loopback servers.
#pragma once

#include "app/online/ConnectionPermission.h"

namespace net::testing {

class UsableNetwork final : public app::ConnectionStatus {
public:
    bool cellularDataActive() override { return false; }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override { return true; }
};

}  // namespace net::testing
