// The order of the road rows' segments by slope: numerator / denominator,
// compared by cross products while both denominators are non-zero with the
// same sign, else by the denominators alone (the larger first).
#pragma once

#include <algorithm>
#include <cstdint>

namespace render {

// -1, 0 or 1: a before b, equal, b before a.
std::int32_t compareSlopes(std::int32_t aNumerator, std::int32_t aDenominator, std::int32_t bNumerator,
                           std::int32_t bDenominator);

// Sorts records with numerator and denominator fields by compareSlopes,
// merging through buffer (room for count records), which the caller keeps
// from frame to frame.  The order is not transitive across denominators of
// mixed signs, so the sort must be one that stays inside the range whatever
// the comparator says: a stable merge sort, halves split at count / 2, the
// left record taken first unless the right one comes strictly before it.
template <class Item>
void sortBySlope(Item* items, std::uint32_t count, Item* buffer) {
    if (count <= 1) return;
    const std::uint32_t leftCount = count / 2;
    sortBySlope(items, leftCount, buffer);
    sortBySlope(items + leftCount, count - leftCount, buffer);
    std::uint32_t left = 0;
    std::uint32_t right = leftCount;
    std::uint32_t out = 0;
    while (left < leftCount && right < count) {
        const Item& a = items[left];
        const Item& b = items[right];
        if (compareSlopes(a.numerator, a.denominator, b.numerator, b.denominator) <= 0)
            buffer[out++] = items[left++];
        else
            buffer[out++] = items[right++];
    }
    // What is left of the right half already stands in its place.
    while (left < leftCount) buffer[out++] = items[left++];
    std::copy(buffer, buffer + out, items);
}

}  // namespace render
