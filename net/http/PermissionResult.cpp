#include "net/http/PermissionResult.h"

#include "app/online/ConnectionPermission.h"

namespace net {

os::String connectionPermissionText(std::int32_t code) { return app::ConnectionPermission::message(code); }

bool PermissionResult::allowsAttempt() {
    code_ = permission_ != nullptr ? permission_->check() : app::ConnectionPermission::kAllowed;
    return code_ == app::ConnectionPermission::kAllowed;
}

os::String PermissionResult::errorText(const os::String& socketText) const {
    return code_ != app::ConnectionPermission::kAllowed ? connectionPermissionText(code_) : socketText;
}

}  // namespace net
