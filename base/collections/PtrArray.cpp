#include "base/collections/PtrArray.h"

#include <cstdint>
#include <cstring>

#include "base/memory/Memory.h"

namespace os {

PtrArrayBase::~PtrArrayBase() { freeBlock(); }

void PtrArrayBase::freeBlock() {
    Memory::free(items_);
    items_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

bool PtrArrayBase::reserve(std::uint32_t n) {
    if (capacity_ >= n) return true;
    std::uint64_t twice = 2ull * capacity_;
    return reallocate(twice < n ? static_cast<std::uint64_t>(n) + 1 : twice);
}

bool PtrArrayBase::reallocate(std::uint64_t cap) {
    // A block of 2^30 or more pointers is beyond any device; refuse it
    // rather than ask for an absurd size.
    if (cap >= (1ull << 30)) return false;
    auto** block = static_cast<void**>(Memory::allocate(cap * sizeof(void*)));
    if (!block) return false;
    if (count_ != 0) std::memcpy(block, items_, count_ * sizeof(void*));
    Memory::free(items_);
    items_ = block;
    capacity_ = static_cast<std::uint32_t>(cap);
    return true;
}

bool PtrArrayBase::appendItem(void* item) {
    if (count_ == UINT32_MAX) return false;
    // The first block has exactly 10 slots; the growth rule would make it 11.
    if (!(capacity_ == 0 ? reallocate(10) : reserve(count_ + 1))) return false;
    items_[count_++] = item;
    return true;
}

bool PtrArrayBase::insertItem(std::uint32_t index, void* item) {
    std::uint32_t old = count_;
    if (old == UINT32_MAX) return false;
    if (!reserve(old + 1)) return false;
    std::uint32_t at = index < old ? index : old;
    std::memmove(items_ + at + 1, items_ + at, (old - at) * sizeof(void*));
    items_[at] = item;
    count_ = old + 1;
    return true;
}

bool PtrArrayBase::resizeItems(std::uint32_t n, Deleter deleter) {
    if (!reserve(n)) return false;
    if (n < count_) {
        if (ownsItems_) {
            for (std::uint32_t i = n; i < count_; ++i) {
                if (items_[i]) deleter(items_[i]);
            }
        }
    } else {
        for (std::uint32_t i = count_; i < n; ++i) items_[i] = nullptr;
    }
    count_ = n;
    return true;
}

void PtrArrayBase::clearItems(Deleter deleter) {
    if (ownsItems_) {
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (items_[i]) deleter(items_[i]);
        }
    }
    count_ = 0;
}

void PtrArrayBase::removeItem(std::uint32_t index, Deleter deleter) {
    if (index >= count_) return;
    void* item = items_[index];
    std::memmove(items_ + index, items_ + index + 1, (count_ - index - 1) * sizeof(void*));
    --count_;
    // The array is consistent before the item's destructor runs: an item
    // that looks at its owner on the way out finds itself gone.
    if (ownsItems_ && item) deleter(item);
}

std::int32_t PtrArrayBase::indexOfItem(const void* item) const {
    for (std::uint32_t i = 0; i < count_ && i <= static_cast<std::uint32_t>(INT32_MAX); ++i) {
        if (items_[i] == item) return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace os
