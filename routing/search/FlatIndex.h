// An open-addressing map from 64-bit keys to 32-bit values, for the
// indexes a search fills and drops with every request (labels by node and
// class, turn tables by junction).  Linear probing over one table of at
// most half load: the chained maps' node hops and clustered buckets were a
// tenth of a search's time.
// Clearing keeps the table, so a warm search allocates nothing here.
#pragma once

#include <cstdint>

#include "base/memory/Memory.h"

namespace routing {

class FlatIndex {
public:
    FlatIndex() = default;
    FlatIndex(const FlatIndex&) = delete;
    FlatIndex& operator=(const FlatIndex&) = delete;
    ~FlatIndex() { os::Memory::free(slots_); }

    static std::uint64_t keyOf(std::uint32_t high, std::uint32_t low) {
        return (std::uint64_t{high} << 32) | low;
    }

    std::uint32_t count() const { return count_ + (hasReserved_ ? 1 : 0); }
    std::uint32_t capacity() const { return capacity_; }

    std::uint32_t* find(std::uint64_t key) {
        if (key == kEmpty) return hasReserved_ ? &reservedValue_ : nullptr;
        if (count_ == 0) return nullptr;
        for (std::uint32_t i = slotOf(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == kEmpty) return nullptr;
        }
    }
    const std::uint32_t* find(std::uint64_t key) const { return const_cast<FlatIndex*>(this)->find(key); }

    // Inserts the key or overwrites its value; null when the table could
    // not grow (the map is then as it was).
    std::uint32_t* insert(std::uint64_t key, std::uint32_t value) {
        if (key == kEmpty) {
            hasReserved_ = true;
            reservedValue_ = value;
            return &reservedValue_;
        }
        if ((count_ + 1) * 2 > capacity_ && !grow()) return nullptr;
        for (std::uint32_t i = slotOf(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) {
                s.value = value;
                return &s.value;
            }
            if (s.key == kEmpty) {
                s.key = key;
                s.value = value;
                ++count_;
                return &s.value;
            }
        }
    }

    // One probe for a key that may be inserted next: the value when the
    // key is present, else null, with hole set to where insertAt puts it.
    // The hole stays good while nothing else changes the table.
    std::uint32_t* findOrHole(std::uint64_t key, std::uint32_t& hole) {
        hole = kNoHole;
        if (key == kEmpty) return hasReserved_ ? &reservedValue_ : nullptr;
        if (capacity_ == 0) return nullptr;
        for (std::uint32_t i = slotOf(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == kEmpty) {
                hole = i;
                return nullptr;
            }
        }
    }

    // insert(key, value) for the key that findOrHole answered found and
    // hole for: the same growth and result, without probing again while
    // the table keeps its size.
    std::uint32_t* insertAt(std::uint64_t key, std::uint32_t* found, std::uint32_t hole,
                            std::uint32_t value) {
        if (key == kEmpty || (count_ + 1) * 2 > capacity_) return insert(key, value);
        if (found != nullptr) {
            *found = value;
            return found;
        }
        Slot& s = slots_[hole];
        s.key = key;
        s.value = value;
        ++count_;
        return &s.value;
    }

    void clear() {
        if (count_ != 0) {
            for (std::uint32_t i = 0; i < capacity_; ++i) slots_[i].key = kEmpty;
        }
        count_ = 0;
        hasReserved_ = false;
    }

private:
    struct Slot {
        std::uint64_t key;
        std::uint32_t value;
        std::uint32_t unused;
    };
    // The one key a slot cannot hold is kept beside the table.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    static constexpr std::uint32_t kFirstCapacity = 1024;
    static constexpr std::uint32_t kNoHole = 0xFFFFFFFFu;

    // Keys are (node or junction, class): the labels of 64 neighbouring
    // ids and their first eight classes share a run of slots, as nearby
    // ids tend to be searched together, and the runs are spread by a
    // multiplicative hash of the rest of the id.
    std::uint32_t slotOf(std::uint64_t key) const {
        const auto high = static_cast<std::uint32_t>(key >> 32);
        const auto low = static_cast<std::uint32_t>(key);
        const auto run = static_cast<std::uint32_t>((std::uint64_t{high >> 6} * 0x9E3779B97F4A7C15ull) >> 32);
        return ((run << 9) + ((high & 63u) << 3) + low) & mask_;
    }

    bool grow() {
        const std::uint64_t wanted = capacity_ == 0 ? kFirstCapacity : std::uint64_t{capacity_} * 2;
        if (wanted > (1u << 31)) return false;
        Slot* fresh = static_cast<Slot*>(os::Memory::allocate(sizeof(Slot) * wanted));
        if (fresh == nullptr) return false;
        for (std::uint64_t i = 0; i < wanted; ++i) fresh[i].key = kEmpty;
        Slot* old = slots_;
        const std::uint32_t oldCapacity = capacity_;
        slots_ = fresh;
        capacity_ = static_cast<std::uint32_t>(wanted);
        mask_ = capacity_ - 1;
        for (std::uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].key == kEmpty) continue;
            std::uint32_t j = slotOf(old[i].key);
            while (slots_[j].key != kEmpty) j = (j + 1) & mask_;
            slots_[j] = old[i];
        }
        os::Memory::free(old);
        return true;
    }

    Slot* slots_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t count_ = 0;
    bool hasReserved_ = false;
    std::uint32_t reservedValue_ = 0;
};

}  // namespace routing
