/*
 * Asks the connection permission before an attempt, keeps its code and picks the matching error
 * text.
 */
#include "net/http/PermissionResult.h"

#include "app/online/ConnectionPermission.h"
#include "net/socket/NetworkServices.h"

namespace net {

os::String connectionPermissionText(std::int32_t code) { return app::ConnectionPermission::message(code); }

std::int32_t ServicesPermission::check() {
    NetworkServices& services = NetworkServices::instance();
    // Services are started only if some are not running; if that fails, the settings are not
    // consulted.
    if (!services.allRunning() && !services.startAll()) return kNoNetwork;
    return app::ConnectionPermission::check();
}

bool PermissionResult::allowsAttempt() {
    // The code is overwritten each time, so an earlier refusal does not linger.
    code_ = permission_ != nullptr ? permission_->check() : app::ConnectionPermission::kAllowed;
    return code_ == app::ConnectionPermission::kAllowed;
}

os::String PermissionResult::errorText(const os::String& socketText) const {
    return code_ != app::ConnectionPermission::kAllowed ? connectionPermissionText(code_) : socketText;
}

}  // namespace net
