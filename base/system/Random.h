// The program's small pseudo-random source: 15-bit values from a linear
// congruential generator, the same sequence for the same seed, so that
// dithering and the tests that check it are reproducible.
#pragma once

#include <cstdint>

namespace os {

// The next value, 0..32767.  One sequence for the whole process; calls from
// several threads each get a value of it and never corrupt the state.
std::int32_t randomInt();
// The largest value randomInt gives: 0x7FFF.
constexpr std::int32_t randomMax() { return 0x7FFF; }
// Restarts the sequence; the process starts as if seeded with 1.
void seedRandom(std::uint32_t seed);

}  // namespace os
