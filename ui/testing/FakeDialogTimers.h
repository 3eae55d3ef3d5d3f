// The toolkit's timers on a clock that moves only when a test says so: while
// one exists it is installed as the toolkit's timer source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "ui/core/Toolkit.h"

namespace ui::testing {

class FakeDialogTimers final : public Toolkit::Timers {
public:
    FakeDialogTimers();
    ~FakeDialogTimers() override;
    FakeDialogTimers(const FakeDialogTimers&) = delete;
    FakeDialogTimers& operator=(const FakeDialogTimers&) = delete;

    // Fires every expiry up to now + ms, in time order.
    void advance(std::uint32_t ms);
    bool running(std::int32_t id) const { return timers_.count(id) != 0; }
    // 0 for a timer that is not running.
    std::uint32_t period(std::int32_t id) const { return running(id) ? timers_.at(id).period : 0; }
    std::size_t count() const { return timers_.size(); }

    std::int32_t start(std::uint32_t periodMs, os::Functor* target) override;
    void kill(std::int32_t id) override { timers_.erase(id); }

private:
    struct Timer {
        std::uint32_t period;
        std::uint32_t due;
        os::Functor* target;
    };
    std::map<std::int32_t, Timer> timers_;
    std::uint32_t now_ = 0;
    std::int32_t nextId_ = 1;
};

}  // namespace ui::testing
