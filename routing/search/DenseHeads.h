// A map from dense indexes (label indexes, elements of the graph) to 32-bit
// values, 0 for none: one plain array, grown as larger indexes come, for
// the chain heads a search keeps by label or element.  Hashing those keys
// cost a probe and often a cache miss per look-up, and the tables were
// rebuilt over every label.  Clearing zeroes only the part that was used,
// and keeps the array, so a warm search allocates nothing here.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/memory/Memory.h"

namespace routing {

class DenseHeads {
public:
    DenseHeads() = default;
    DenseHeads(const DenseHeads&) = delete;
    DenseHeads& operator=(const DenseHeads&) = delete;
    ~DenseHeads() { os::Memory::free(values_); }

    std::uint32_t get(std::uint32_t key) const { return key < used_ ? values_[key] : 0; }

    // False when the array could not grow (it is then as it was).
    bool set(std::uint32_t key, std::uint32_t value) {
        if (key >= used_) {
            if (key >= capacity_ && !grow(key)) return false;
            // Entries past the used part are zero: clear and grow keep them so.
            used_ = key + 1;
        }
        values_[key] = value;
        return true;
    }

    void clear() {
        if (used_ != 0) std::memset(values_, 0, sizeof(std::uint32_t) * used_);
        used_ = 0;
    }

    std::uint32_t capacity() const { return capacity_; }

private:
    static constexpr std::uint32_t kFirstCapacity = 1024;

    bool grow(std::uint32_t key) {
        std::uint64_t wanted = capacity_ == 0 ? kFirstCapacity : std::uint64_t{capacity_} * 2;
        while (wanted <= key) wanted *= 2;
        if (wanted > (std::uint64_t{1} << 31)) return false;
        auto* fresh = static_cast<std::uint32_t*>(os::Memory::allocate(sizeof(std::uint32_t) * wanted));
        if (fresh == nullptr) return false;
        if (used_ != 0) std::memcpy(fresh, values_, sizeof(std::uint32_t) * used_);
        std::memset(fresh + used_, 0, sizeof(std::uint32_t) * (wanted - used_));
        os::Memory::free(values_);
        values_ = fresh;
        capacity_ = static_cast<std::uint32_t>(wanted);
        return true;
    }

    std::uint32_t* values_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 0;
};

}  // namespace routing
