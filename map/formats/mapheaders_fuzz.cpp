// Map and container headers come from outside: whatever a file's first bytes
// hold, reading its container header, walking to its trailer words and
// reading the map header in front of it or behind the container must end in
// an answer or the stream's IO error, never a crash or a read outside the
// data.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/formats/MapFileHeaders.h"

namespace {

// Every field, so that each accessor runs over the bytes that came.
std::uint64_t touch(const map::MapFileHeader& h) {
    std::uint64_t sum = h.version() + h.size() + h.identity() + h.levelValueA() + h.coordinateBits() +
                        h.levelValueB() + h.releaseYear() + h.releaseMonth() + h.releaseDay() +
                        h.descriptionWordA() + h.descriptionWordB() + h.flagWord() + h.optionWord() +
                        h.language() + h.dataOffset() + h.kindValue() + h.codeValue() + h.locationCodes();
    const os::Rect b = h.bounds();
    sum += static_cast<std::uint32_t>(b.x0) + static_cast<std::uint32_t>(b.y1);
    sum += h.isVectorMap() + h.is3dModel() + h.isRasterTexture() + h.hasKnownMagic() +
           h.isRoutingMapWithoutDataOffset() + h.isRoutingMap() + h.flag24() + h.graphFlag() +
           h.hasFirstLayoutFlag() + h.boundsInOrder();
    for (std::size_t at = 0; at < map::MapFileHeader::kSize; at += 4) sum += h.word(at);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    volatile std::uint64_t sink = 0;

    map::MapFileHeader front;
    front.read(stream);
    sink = sink + touch(front);

    map::MapContainerHeader container;
    std::uint32_t headerSize = 0;
    try {
        headerSize = container.size(stream);
    } catch (const os::IOException&) {
        return 0;
    }
    sink = sink + container.isValid(2) + container.contentLength() + container.word16() + container.word20();
    stream.seek(headerSize, os::kSeekBegin);
    map::MapFileHeader inner;
    inner.read(stream);
    sink = sink + touch(inner) + map::MapFileHeader::sameRelease(front, inner);
    // Behind the content, the next word, and one the last byte picks, far
    // ones included.
    const std::uint32_t far = static_cast<std::uint32_t>(data[size - 1]) * 0x01010101u;
    for (std::uint32_t i : {0u, 1u, far}) {
        try {
            if (i == 0)
                container.seekBehindContent(stream);
            else
                container.seekToTrailerWord(stream, i);
            sink = sink + stream.readUInt32();
        } catch (const os::IOException&) {
        }
    }
    return 0;
}
