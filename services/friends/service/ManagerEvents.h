// What the friends managers post to the application thread: a call of one
// of their listeners' operations that take nothing, and the map's redraw
// after a change the map shows.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "base/system/Functor.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

template <class Listener>
class ListenerCallEvent final : public ListenerEvent<Listener> {
public:
    using Operation = void (Listener::*)();

    explicit ListenerCallEvent(Operation operation) : operation_(operation) {}

protected:
    void deliver(Listener& listener) override { (listener.*operation_)(); }

private:
    Operation operation_;
};

// Runs the given redraw; an empty one marks the application's map window
// dirty when it exists.
class MapRedrawWork final : public os::Functor {
public:
    explicit MapRedrawWork(std::function<void()> redraw) : redraw_(std::move(redraw)) {}
    void invoke(std::int32_t, std::intptr_t) override;

private:
    std::function<void()> redraw_;
};

}  // namespace services
