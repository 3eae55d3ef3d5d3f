#include "map/sections/DeltaDecoder.h"

#include <algorithm>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

constexpr std::uint32_t kWidestDelta = 32;

[[noreturn]] void badPacket() { throw routing::jams::JamFormatException(u"Incorrect jam packet format"); }

// The bit the reader stands at, counted from the stream's start.
std::int64_t bitAt(const os::BitReader& r) { return (r.basePosition + r.wordOffset) * 8 + r.bitPosition; }

}  // namespace

bool DeltaDecoder::readTable() {
    fewestDeltaBits_ = kNoDelta;
    try {
        if (!widths_.read(bits_, 1)) return false;
    } catch (const os::IOException&) {
        return false;
    }
    widths_.forEachCode([&](std::uint32_t value, std::uint32_t length) {
        const std::uint32_t width = value & 0xFFFFu;
        if (width <= kWidestDelta)
            fewestDeltaBits_ = std::min<std::uint64_t>(fewestDeltaBits_, length + width);
    });
    return true;
}

std::uint32_t DeltaDecoder::readDelta() {
    // Past the end the reader delivers zeros, which a code may well cover:
    // a width whose code runs beyond the stream is refused too.
    const std::int64_t end = static_cast<std::int64_t>(bits_.stream->size()) * 8;
    std::uint32_t width = 0;
    try {
        width = widths_.decode(bits_) & 0xFFFFu;
    } catch (const os::IOException&) {
        badPacket();
    }
    if (bitAt(bits_) > end || width > kWidestDelta || width > bitsLeft(bits_)) badPacket();
    return bits_.read(width);
}

}  // namespace map
