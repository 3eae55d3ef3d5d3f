// A shared handle on a route under calculation: the worker hands each leg
// route to its request through one, and the request keeps it until the
// route is merged into the caller's route of legs.  Handles sharing a
// holder see the same route; none of them deletes it.  Whoever owns the
// route deletes it, and detach tells every sharer that it is gone (merged
// elsewhere).
#pragma once

#include <cstdint>

namespace guidance {

class Route;

class RouteHandle {
public:
    RouteHandle() = default;
    // A null route gives a null handle.  Throws std::bad_alloc when the
    // holder cannot be made.
    explicit RouteHandle(Route* route);
    RouteHandle(const RouteHandle& other) noexcept;
    RouteHandle& operator=(const RouteHandle& other) noexcept;
    ~RouteHandle();

    // The route, or null.
    Route* get() const { return holder_ != nullptr ? holder_->route : nullptr; }
    // Every handle sharing the holder reads null from now on.
    void detach() {
        if (holder_ != nullptr) holder_->route = nullptr;
    }
    bool isNull() const { return holder_ == nullptr; }

private:
    struct Holder {
        std::int32_t count;
        Route* route;
    };
    void release() noexcept;

    Holder* holder_ = nullptr;
};

}  // namespace guidance
