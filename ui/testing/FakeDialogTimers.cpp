#include "ui/testing/FakeDialogTimers.h"

#include <algorithm>

#include "base/system/Functor.h"
#include "ui/dialogs/DialogServices.h"

namespace ui::testing {

FakeDialogTimers::FakeDialogTimers() {
    current_ = this;
    DialogServices::setTimers(
        [](std::uint32_t period, os::Functor* target) {
            const std::int32_t id = current_->nextId_++;
            current_->timers_[id] = Timer{period, current_->now_ + period, target};
            return id;
        },
        [](std::int32_t id) { current_->timers_.erase(id); });
}

FakeDialogTimers::~FakeDialogTimers() {
    DialogServices::setTimers(nullptr, nullptr);
    current_ = nullptr;
}

void FakeDialogTimers::advance(std::uint32_t ms) {
    const std::uint32_t end = now_ + ms;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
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
