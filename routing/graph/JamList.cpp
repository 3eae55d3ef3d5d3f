/*
 * Sums the delays met on each jam in one word, the total above a reported bit, and queues the
 * jam's node when the total reaches its threshold.
 */
#include "routing/graph/JamList.h"

namespace routing {

JamList::JamList(JamStoreView* source) : source_(source) {
    if (source_ != nullptr) accumulated_.assign(source_->jamCount(), 0);
}

void JamList::addDelay(std::uint32_t key, std::uint32_t delay) {
    if (source_ == nullptr) return;
    scratch_.clear();
    if (!source_->jamsOn(key, scratch_)) return;
    for (const std::uint32_t j : scratch_) {
        // The store's element lists may name jams it no longer counts.
        if (j >= accumulated_.size()) continue;
        std::uint32_t& value = accumulated_[j];
        if ((value & 1u) != 0) continue;
        const std::uint32_t sum = value >> 1;
        // Testing against kMaxDelay - delay keeps the sum from wrapping: with 0x40000000 held, a
        // delay of 0x3FFFFFFF fails the strict test and stores the cap 0x7FFFFFFF.
        if (delay < kMaxDelay && sum < kMaxDelay - delay) {
            value = ((sum + delay) << 1) | (value & 1u);
        } else {
            value = (kMaxDelay << 1) | (value & 1u);
        }
        const JamRecordView record = source_->jam(j);
        if ((value >> 1) >= record.threshold) {
            reopened_.push_back(record.node);
            value |= 1u;
        }
    }
}

}  // namespace routing
