/*
 * Steps one process-wide 32-bit state through a linear congruential generator, with an atomic
 * exchange per draw.
 */
#include "base/system/Random.h"

#include <atomic>

namespace os {

namespace {

std::atomic<std::uint32_t> gState{1};

constexpr std::uint32_t advance(std::uint32_t s) { return s * 1103515245u + 12345u; }

}  // namespace

std::int32_t randomInt() {
    std::uint32_t s = gState.load(std::memory_order_relaxed);
    // A failed exchange puts the current state into s, so next is worked out again from it.
    std::uint32_t next = advance(s);
    while (!gState.compare_exchange_weak(s, next, std::memory_order_relaxed)) next = advance(s);
    return static_cast<std::int32_t>((next >> 16) & 0x7FFF);
}

void seedRandom(std::uint32_t seed) { gState.store(seed, std::memory_order_relaxed); }

}  // namespace os
