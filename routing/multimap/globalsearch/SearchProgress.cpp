/*
 * Turns the label cost of sampled nodes into a percentage of the cost expected for the whole
 * route, and passes cancellation back to the search. onVisit first asks the forwarder whether to
 * stop, then counts the visit for its side, and on a full count reads the node's label and may
 * report.
 */
#include "routing/multimap/globalsearch/SearchProgress.h"

#include "base/system/Geo.h"
#include "base/threads/Progress.h"

namespace routing::multimap {

void ProgressForwarder::report(std::uint32_t percent) {
    if (progress_ != nullptr) progress_->setPercent(static_cast<std::int32_t>(percent), false);
}

int ProgressForwarder::shouldStop(std::uint32_t, std::uint32_t) {
    return progress_ != nullptr && progress_->isCancelled() ? 1 : 0;
}

SearchProgress::SearchProgress(const os::Point& start, const os::Point& destination,
                               ProgressForwarder& callback, const SearchLabelStore& forward,
                               const SearchLabelStore& backward)
    : forward_(forward),
      backward_(backward),
      total_(expectedTotal(os::geo::distance(start, destination))),
      callback_(callback) {}

std::uint32_t SearchProgress::expectedTotal(float metres) {
    // The factor is a float and the rounding adds a half and truncates, as
    // the progress figures of earlier builds were computed.
    const float scaled = metres * 0.045f + 0.5f;
    const auto t = scaled > 0 ? static_cast<std::uint32_t>(scaled) : 0u;
    // Integer halving drops an odd t, so 45 gives 22 * 16 + 1 = 353. The added 1 keeps the total
    // above zero, as onVisit divides by it.
    return (t / 2) * 16 + 1;
}

bool SearchProgress::onVisit(std::uint32_t direction, std::uint32_t node) {
    if (callback_.shouldStop(direction, node) != 0) return false;
    std::uint32_t& counter = counter_[direction & 1];
    if (++counter < kVisitsPerReport) return true;
    const std::uint64_t cost = store(direction).record(node)[SearchLabelStore::kCostWord];
    // In 64 bits, since 100 * cost passes 32 bits from a cost of 42949673.
    const std::uint64_t p = 100 * cost / total_;
    // Blending with a larger p can only raise the value, so skipping the rest keeps it from
    // falling.
    if (smoothed_ < static_cast<float>(p)) {
        smoothed_ = static_cast<float>(0.4 * static_cast<double>(smoothed_) + 0.6 * static_cast<double>(p));
        callback_.report(static_cast<std::uint32_t>(smoothed_));
    }
    counter = 0;
    return true;
}

bool SearchProgress::withinTotal(std::uint32_t direction, std::uint32_t node) const {
    return store(direction).record(node)[SearchLabelStore::kCostWord] <= total_;
}

}  // namespace routing::multimap
