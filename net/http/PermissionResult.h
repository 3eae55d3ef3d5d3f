// The permission result a connection keeps: every plain, TLS, talk,
// service and download connection asks the connection permission before
// each attempt, goes no further when it refuses, and then reports the
// refusal's text as its error in place of a socket error.
//
// One object per connection, used by the thread that runs it.
#pragma once

#include <cstdint>

#include "app/online/ConnectionPermission.h"
#include "base/text/String.h"

namespace net {

// The translated text of a permission code: "Connection forbidden by
// settings." (1), "GPRS connection forbidden by settings." (2), "GPRS
// connection in roaming forbidden by settings." (3), "Can't establish
// network connection." (4); empty for 0 and for any other code.
os::String connectionPermissionText(std::int32_t code);

// The program's connection permission: before it weighs the setting against
// the connections, it brings the network services (the gate, the resolver's
// worker, the device's connection) up whenever they are not all running, so
// that the first connection attempt starts them.  Services that cannot start
// (after the shut-down the gate stays closed for good) mean no network.
class ServicesPermission final : public app::ConnectionPermission {
public:
    using app::ConnectionPermission::ConnectionPermission;
    std::int32_t check() override;
};

class PermissionResult {
public:
    // The permission stays the caller's; without one every attempt is
    // allowed (connections no policy applies to).
    explicit PermissionResult(app::ConnectionPermission* permission) : permission_(permission) {}

    // Asks the permission for this attempt and keeps its code; true when
    // the attempt may connect.  Each attempt asks anew, so a change of
    // setting or of network shows on the next one.
    bool allowsAttempt();
    // The code of the last attempt; 0 before the first.
    std::int32_t code() const { return code_; }
    bool refused() const { return code_ != 0; }
    // The connection's error text: the refusal's text after a refused
    // attempt, else the socket's own text.
    os::String errorText(const os::String& socketText) const;

private:
    app::ConnectionPermission* permission_;
    std::int32_t code_ = 0;
};

}  // namespace net
