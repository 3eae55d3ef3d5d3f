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

// Sorts records with numerator and denominator fields by compareSlopes.
// The order is not transitive across denominators of mixed signs, so the
// sort must be one that stays inside the range whatever the comparator
// says: a merge sort.
template <class Item>
void sortBySlope(Item* items, std::uint32_t count) {
    std::stable_sort(items, items + count, [](const Item& a, const Item& b) {
        return compareSlopes(a.numerator, a.denominator, b.numerator, b.denominator) < 0;
    });
}

}  // namespace render
