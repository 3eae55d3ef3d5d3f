#include "ui/testing/FakeDialogTimers.h"

#include <algorithm>

#include "base/system/Functor.h"

namespace ui::testing {

FakeDialogTimers::FakeDialogTimers() { Toolkit::setTimers(this); }

FakeDialogTimers::~FakeDialogTimers() { Toolkit::setTimers(nullptr); }

std::int32_t FakeDialogTimers::start(std::uint32_t periodMs, os::Functor* target) {
    const std::int32_t id = nextId_++;
    timers_[id] = Timer{periodMs, now_ + periodMs, target};
    return id;
}

void FakeDialogTimers::advance(std::uint32_t ms) {
    const std::uint32_t end = now_ + ms;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
            return a.second.due < b.second.due;
        });
        if (next == timers_.end() || next->second.due > end) break;
        now_ = next->second.due;
        next->second.due += next->second.period;
        // The target may kill or start timers, so the entry is not used after.
        const std::int32_t id = next->first;
        next->second.target->invoke(id, 0);
    }
    now_ = end;
}

}  // namespace ui::testing
