// A resizable set of bits in 64-bit words, held through a handle: one pointer
// to heap storage, null meaning "no set".  Most operations take a null handle
// (this or the other set) as an empty set.
//
// Bit i lives in word i / 64 at position i % 64 from the least significant
// bit.  Every bit beyond the bit count, up to the allocated capacity, is zero.
// Storage comes from os::Memory in its normal mode, so running out of memory
// is the allocator's business (its handler decides); an operation that is
// refused that way leaves the set as it was.
#pragma once

#include <cstdint>

namespace os {

class BitSet {
public:
    // A null handle.
    BitSet() noexcept = default;
    // n bits, all zero; the capacity is the smallest power of two of words
    // that holds them, at least 2.
    static BitSet create(std::uint32_t n);

    // A copy of the storage (same bit count and words), or null for null.
    BitSet(const BitSet& other);
    BitSet(BitSet&& other) noexcept : storage_(other.storage_) { other.storage_ = nullptr; }
    BitSet& operator=(const BitSet& other) {
        swapCopy(other);
        return *this;
    }
    BitSet& operator=(BitSet&& other) noexcept {
        BitSet gone(static_cast<BitSet&&>(other));
        swap(gone);
        return *this;
    }
    ~BitSet();

    bool isNull() const { return storage_ == nullptr; }

    // Assignment: copies other into a temporary, then exchanges.
    void swapCopy(const BitSet& other);
    void swap(BitSet& other) noexcept;

    // Null: creates n bits.  Else changes the bit count; a capacity that is
    // too small grows to the power of two strictly above the word count.
    // Bits beyond the new count are cleared.  Returns 1.
    int resize(std::uint32_t n);

    // The handle must not be null and bit i must lie within the allocated
    // words; neither is checked.
    void set(std::uint32_t i, bool value);
    int test(std::uint32_t i) const;
    // Sets or clears bits first to first + length - 1.  Not checked against the
    // bit count: the caller keeps the range within the allocated words.
    void setRange(std::uint32_t first, std::uint32_t length, bool value);

    // Zero every bit (nothing for null).
    void clear();
    // Invert every bit below the bit count (nothing for null).
    void flipAll();

    // Bit count; 0 for null.
    std::uint32_t size() const;
    // Number of set bits; 0 for null.
    std::uint32_t count() const;
    bool any() const;
    // True when no bit is set or the handle is null.
    bool none() const;
    // 1 with the lowest set bit at or after from in index; 0 when there is
    // none, for null, and when from lies beyond the last word.
    int findNext(std::uint32_t from, std::uint32_t& index) const;
    // A set bit in common within the words both sets have; false with null.
    bool intersects(const BitSet& other) const;

    // this |= other, growing this to the other's bit count.  Other null:
    // nothing; this null: becomes a copy of other.
    void orWith(const BitSet& other);
    // this &= other, growing this to the other's bit count; the words of this
    // beyond the other's are cleared.  Other null: this is cleared; this
    // null: nothing.
    void andWith(const BitSet& other);
    // this &= other over the words both sets have; the words of this beyond
    // them are kept.  Nothing when either is null.
    void andCommon(const BitSet& other);

    // The storage counts, 0 for null.
    std::uint64_t wordCount() const;
    std::uint64_t capacity() const;

private:
    struct Storage;
    explicit BitSet(Storage* storage) : storage_(storage) {}

    Storage* storage_ = nullptr;
};

}  // namespace os
