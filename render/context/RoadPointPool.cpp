/*
 * Hands out runs of points by moving one fill mark, used_, through storage that is sized once, so
 * pointers into it stay good.
 */
#include "render/context/RoadPointPool.h"

namespace render {

std::int32_t RoadPointPool::allocate(std::uint32_t count) {
    if (storage_.isEmpty() && !storage_.resize(kCapacity)) return -1;
    // Subtracting cannot wrap, as used_ stays within kCapacity; used_ + count could for a huge
    // count.
    if (count > kCapacity - used_) return -1;
    const auto first = static_cast<std::int32_t>(used_);
    used_ += count;
    return first;
}

os::Point* RoadPointPool::points(std::int32_t first) {
    if (first < 0 || static_cast<std::uint32_t>(first) > used_ || storage_.isEmpty()) return nullptr;
    return storage_.data() + first;
}

void RoadPointPool::shrink(std::int32_t first, std::uint32_t count, std::uint32_t kept) {
    if (first < 0 || kept >= count) return;
    const auto start = static_cast<std::uint64_t>(first);
    if (start + count == used_) used_ = static_cast<std::uint32_t>(start + kept);
}

}  // namespace render
