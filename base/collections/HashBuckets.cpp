#include "base/collections/HashBuckets.h"

#include "base/memory/Memory.h"

namespace os {

HashBuckets::HashBuckets(std::uint32_t modulus) : blocks_(true), modulus_(modulus) {}

HashBuckets::~HashBuckets() = default;

std::uint32_t HashBuckets::bucketCountFor(std::uint32_t b, std::uint32_t n) {
    std::uint64_t want = 16ull * n / 15;
    std::uint64_t count = b ? b : 1;
    while (count < want) count *= 2;
    // Beyond 2^31 a count no longer fits; no index is that large.
    return count > 0x80000000u ? 0x80000000u : static_cast<std::uint32_t>(count);
}

std::uint32_t HashBuckets::pairCount() const {
    std::uint32_t n = blocks_.count();
    return n == 0 ? 0 : (n - 1) * kPairsPerBlock + fill_;
}

bool HashBuckets::insert(std::uint32_t key, std::uint32_t value) {
    if (blocks_.count() == 0 || fill_ == kPairsPerBlock) {
        auto* block = static_cast<Pair*>(Memory::allocate(kPairsPerBlock * sizeof(Pair)));
        if (!block) return false;
        if (!blocks_.append(block)) {
            Memory::free(block);
            return false;
        }
        fill_ = 0;
    }
    // A table built with modulus 0 keeps the keys as they are rather than
    // divide by zero.
    blocks_[blocks_.count() - 1][fill_] = Pair{modulus_ ? key % modulus_ : key, value};
    ++fill_;
    return true;
}

void HashBuckets::swapPairs(std::uint32_t a, std::uint32_t b) {
    Pair t = at(a);
    at(a) = at(b);
    at(b) = t;
}

void HashBuckets::sort() {
    const std::uint32_t total = pairCount();
    if (total < 2) return;

    // Quicksort down to ranges of 32 pairs or fewer; those are left for the
    // insertion sort below.  The larger side of every split waits on the
    // stack while the smaller is worked on, so 32 entries always suffice.
    if (total > 4) {
        struct Range {
            std::uint32_t lo, hi;  // inclusive
        };
        Range stack[32];
        std::uint32_t depth = 0;
        std::uint32_t lo = 0, hi = total - 1;
        for (;;) {
            if (hi - lo + 1 > 32) {
                std::uint32_t mid = lo + (hi - lo) / 2;
                if (at(mid).bucket < at(lo).bucket) swapPairs(mid, lo);
                if (at(hi).bucket < at(lo).bucket) swapPairs(hi, lo);
                if (at(hi).bucket < at(mid).bucket) swapPairs(hi, mid);
                swapPairs(mid, hi - 1);
                const std::uint32_t pivot = at(hi - 1).bucket;
                std::uint32_t i = lo, j = hi - 1;
                for (;;) {
                    while (at(++i).bucket < pivot) {
                    }
                    while (pivot < at(--j).bucket) {
                    }
                    if (i >= j) break;
                    swapPairs(i, j);
                }
                swapPairs(i, hi - 1);
                // Left [lo, i - 1], right [i + 1, hi]; both non-empty here
                // because the median of three sits at each end.
                Range left{lo, i - 1}, right{i + 1, hi};
                bool leftLarger = (i - lo) > (hi - i);
                Range larger = leftLarger ? left : right;
                Range smaller = leftLarger ? right : left;
                if (depth < 32) {
                    stack[depth++] = larger;
                    lo = smaller.lo;
                    hi = smaller.hi;
                    continue;
                }
                // Cannot happen for 32-bit counts; finish the range by the
                // final pass rather than overflow the stack.
            }
            if (depth == 0) break;
            --depth;
            lo = stack[depth].lo;
            hi = stack[depth].hi;
        }
    }

    // The smallest pair lies among the first 33 (the first short range and
    // the pivot behind it); moving it to the front lets it guard the
    // insertion sort's inner loop.
    std::uint32_t first = total < 33 ? total : 33;
    std::uint32_t min = 0;
    for (std::uint32_t i = 1; i < first; ++i) {
        if (at(i).bucket < at(min).bucket) min = i;
    }
    swapPairs(0, min);
    for (std::uint32_t i = 2; i < total; ++i) {
        Pair p = at(i);
        std::uint32_t j = i;
        while (j > 0 && p.bucket < at(j - 1).bucket) {
            at(j) = at(j - 1);
            --j;
        }
        at(j) = p;
    }
}

std::int32_t HashBuckets::search(std::uint32_t bucket) const {
    std::uint32_t total = pairCount();
    if (total == 0) return -1;
    std::uint32_t b = pairAt(0).bucket;
    if (bucket < b) return -1;
    if (bucket == b) return 0;
    std::uint32_t hi = total - 1;
    b = pairAt(hi).bucket;
    if (bucket > b) return -1;
    if (bucket == b) return static_cast<std::int32_t>(hi);
    std::uint32_t lo = 0;
    while (lo != hi && hi - lo != 1) {
        std::uint32_t mid = (lo + hi) / 2;
        b = pairAt(mid).bucket;
        if (b < bucket)
            lo = mid;
        else if (b == bucket)
            return static_cast<std::int32_t>(mid);
        else
            hi = mid;
    }
    return -1;
}

bool HashBuckets::lookup(std::uint32_t bucket, Vector<std::uint32_t>& out) const {
    out.resize(0);
    std::int32_t found = search(bucket);
    if (found < 0) return true;
    std::uint32_t at = static_cast<std::uint32_t>(found);
    if (!out.pushBack(pairAt(at).value)) return false;
    for (std::uint32_t i = at; i > 0 && pairAt(i - 1).bucket == bucket; --i) {
        if (!out.pushBack(pairAt(i - 1).value)) return false;
    }
    std::uint32_t total = pairCount();
    for (std::uint32_t i = at + 1; i < total && pairAt(i).bucket == bucket; ++i) {
        if (!out.pushBack(pairAt(i).value)) return false;
    }
    return true;
}

}  // namespace os
