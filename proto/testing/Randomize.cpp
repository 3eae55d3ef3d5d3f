/*
 * Draws test values from a single 64-bit state, weighted towards edge cases such as small numbers,
 * extremes and zero bytes. The values depend on the order of calls, so one more draw anywhere
 * changes what follows it.
 */
#include "proto/testing/Randomize.h"

#include <cstring>
#include <limits>

namespace proto::testing {

std::uint64_t Random::next() {
    // splitmix64: the same sequence wherever it runs.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int32_t Random::int32() {
    // Cases 3 and 4 share the default, so two draws in five are any 32-bit value.
    switch (below(5)) {
    case 0:
        return static_cast<std::int32_t>(below(128));
    case 1:
        // Gives -1 to -1000; the extra 1 keeps zero out.
        return -static_cast<std::int32_t>(below(1000)) - 1;
    case 2:
        return below(2) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    default:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(next()));
    }
}

std::uint32_t Random::uint32() {
    switch (below(4)) {
    case 0:
        return below(128);
    case 1:
        return below(1u << 14);
    case 2:
        return below(2) ? 0xFFFFFFFFu : 0x80000000u;
    default:
        return static_cast<std::uint32_t>(next());
    }
}

float Random::real() {
    for (;;) {
        const std::uint32_t bits = static_cast<std::uint32_t>(next());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN payloads need not survive another reader's float handling.
        if (value == value) return value;
    }
}

os::String Random::text() {
    // At most 10 characters of two units each are written, so 20 units are the most needed.
    char16_t units[32];
    std::uint32_t n = 0;
    const std::uint32_t characters = below(11);
    for (std::uint32_t i = 0; i < characters; ++i) {
        switch (below(4)) {
        case 0:
            units[n++] = static_cast<char16_t>(0x20 + below(0x5F));
            break;
        case 1:
            units[n++] = static_cast<char16_t>(0x80 + below(0x800 - 0x80));
            break;
        case 2: {
            // Three-byte characters, the surrogate range left out.
            std::uint32_t c = 0x800 + below(0x10000 - 0x800 - 0x800);
            // The draw gives 0x800 to 0xF7FF. Values from 0xD800 up move by the size of the
            // surrogate range, so 0xD800 becomes 0xE000 and 0xF7FF becomes 0xFFFF.
            if (c >= 0xD800) c += 0x800;
            units[n++] = static_cast<char16_t>(c);
            break;
        }
        default: {
            const std::uint32_t c = 0x10000 + below(0x100000);
            // The 20 bits above 0x10000 are split in half: 0x10FFFF gives 0xDBFF and 0xDFFF.
            units[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            break;
        }
        }
    }
    return os::String(units, n);
}

os::ByteBuffer Random::bytes() {
    os::ByteBuffer out;
    const std::uint32_t n = below(13);
    out.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out.data()[i] = below(4) == 0 ? 0 : static_cast<std::uint8_t>(next());
    return out;
}

int Random::cycle(const int* values, std::size_t count) {
    // The position is kept by the array's address, so each array has its own turn. With three
    // values and a start of 2 the indexes run 2, 0, 1.
    auto [at, fresh] = cycles_.try_emplace(values, 0);
    if (fresh) at->second = below(static_cast<std::uint32_t>(count));
    return values[at->second++ % count];
}

}  // namespace proto::testing
