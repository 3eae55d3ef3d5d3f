// A write-once multimap from bucket numbers to 32-bit values, used by index
// builders: fill it with insert(), sort() once, then only look up.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"

namespace os {

// What index code asks of a bucket table; the index readers answer the same
// questions from a file.
class BucketLookup {
public:
    // Replaces the contents of out with every value stored for the bucket
    // (none when the bucket is empty).  False when out could not grow.
    virtual bool lookup(std::uint32_t bucket, Vector<std::uint32_t>& out) const = 0;
    virtual ~BucketLookup() = default;
};

class HashBuckets : public BucketLookup {
public:
    struct Pair {
        std::uint32_t bucket;
        std::uint32_t value;
    };
    static constexpr std::uint32_t kPairsPerBlock = 512;  // one 4096-byte block

    explicit HashBuckets(std::uint32_t modulus);
    HashBuckets(const HashBuckets&) = delete;
    HashBuckets& operator=(const HashBuckets&) = delete;
    ~HashBuckets() override;

    // The smallest power of two from b up that keeps n entries at a load of
    // at most 15/16.
    static std::uint32_t bucketCountFor(std::uint32_t b, std::uint32_t n);

    std::uint32_t modulus() const { return modulus_; }
    std::uint32_t pairCount() const;

    // Stores {key mod modulus, value}.  False when no block could be had.
    bool insert(std::uint32_t key, std::uint32_t value);
    // Orders the pairs by bucket number; call once after the last insert.
    void sort();
    bool lookup(std::uint32_t bucket, Vector<std::uint32_t>& out) const override;

    // No bounds check: i < pairCount().
    const Pair& pairAt(std::uint32_t i) const { return blocks_[i / kPairsPerBlock][i % kPairsPerBlock]; }

private:
    Pair& at(std::uint32_t i) { return blocks_[i / kPairsPerBlock][i % kPairsPerBlock]; }
    void swapPairs(std::uint32_t a, std::uint32_t b);
    std::int32_t search(std::uint32_t bucket) const;

    std::uint32_t fill_ = 0;
    PtrArray<Pair> blocks_;
    std::uint32_t modulus_;
};

}  // namespace os
