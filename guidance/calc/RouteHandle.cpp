/*
 * Counts the handles that share one holder and deletes the holder, but never the route, when the
 * last of them goes.
 */
#include "guidance/calc/RouteHandle.h"

namespace guidance {

RouteHandle::RouteHandle(Route* route) {
    if (route != nullptr) holder_ = new Holder{1, route};
}

RouteHandle::RouteHandle(const RouteHandle& other) noexcept : holder_(other.holder_) {
    if (holder_ != nullptr) ++holder_->count;
}

RouteHandle& RouteHandle::operator=(const RouteHandle& other) noexcept {
    // Covers self-assignment and two null handles; releasing first could delete the holder about
    // to be shared.
    if (holder_ == other.holder_) return *this;
    release();
    holder_ = other.holder_;
    if (holder_ != nullptr) ++holder_->count;
    return *this;
}

RouteHandle::~RouteHandle() { release(); }

void RouteHandle::release() noexcept {
    if (holder_ != nullptr && --holder_->count == 0) delete holder_;
    holder_ = nullptr;
}

}  // namespace guidance
