#include "base/streams/BitWriter.h"

#include "base/streams/Stream.h"

namespace os {

bool BitWriter::write(std::uint32_t n, std::uint32_t value) {
    if (n < 32) value &= (1u << n) - 1;
    accumulator |= value << count;
    count += n;
    if (count >= 32) {
        const std::uint8_t bytes[4] = {std::uint8_t(accumulator), std::uint8_t(accumulator >> 8),
                                       std::uint8_t(accumulator >> 16), std::uint8_t(accumulator >> 24)};
        OutputStream::writeAll(*stream, bytes, 4);
        count -= 32;
        // The bits of value that did not fit; none when they all did (a
        // shift by 32 would be undefined).
        accumulator = count ? value >> (n - count) : 0;
    }
    return true;
}

bool BitWriter::flush() {
    if (count) {
        stream->writeByte(std::uint8_t(accumulator));
        while (count > 8) {
            accumulator >>= 8;
            count -= 8;
            stream->writeByte(std::uint8_t(accumulator));
        }
    }
    accumulator = 0;
    count = 0;
    return true;
}

}  // namespace os
