// The dialogs' timers on a clock that moves only when a test says so: while
// one exists it is installed as the dialog services' timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace os {
class Functor;
}

namespace ui::testing {

class FakeDialogTimers {
public:
    FakeDialogTimers();
    ~FakeDialogTimers();
    FakeDialogTimers(const FakeDialogTimers&) = delete;
    FakeDialogTimers& operator=(const FakeDialogTimers&) = delete;

    // Fires every expiry up to now + ms, in time order.
    void advance(std::uint32_t ms);
    bool running(std::int32_t id) const { return timers_.count(id) != 0; }
    // 0 for a timer that is not running.
    std::uint32_t period(std::int32_t id) const { return running(id) ? timers_.at(id).period : 0; }
    std::size_t count() const { return timers_.size(); }

private:
    struct Timer {
        std::uint32_t period;
        std::uint32_t due;
        os::Functor* target;
    };
    static inline FakeDialogTimers* current_ = nullptr;
    std::map<std::int32_t, Timer> timers_;
    std::uint32_t now_ = 0;
    std::int32_t nextId_ = 1;
};

}  // namespace ui::testing
