#include "map/formats/MapFormatDetectors.h"

#include <cstring>

#include "base/streams/Stream.h"

namespace map {

namespace {

std::uint32_t u32At(const std::uint8_t* b, std::uint32_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::int32_t i32At(const std::uint8_t* b, std::uint32_t at) {
    return static_cast<std::int32_t>(u32At(b, at));
}

std::uint32_t u16At(const std::uint8_t* b, std::uint32_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

bool magicIs(const std::uint8_t* b, const char* magic) { return std::memcmp(b, magic, 4) == 0; }

// Reads count bytes at offset.  A stream may hand out fewer bytes than asked
// per call, so it is asked until it has nothing more; a header that does not
// come whole is refused rather than tested on bytes that were never read.
bool readAt(os::InputStream& stream, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count) {
    std::memset(buffer, 0, count);
    stream.seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    std::uint32_t got = 0;
    while (got < count) {
        const std::uint32_t n = stream.read(buffer + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got == count;
}

// The low 32 bits of the stream's size, as every map header test takes it.
std::uint32_t size32(os::InputStream& stream) { return static_cast<std::uint32_t>(stream.size()); }

// The fields that the 3D model and raster texture detectors share.
bool plainHeaderFits(const std::uint8_t* h, std::uint32_t size) {
    return u32At(h, 8) <= size && i32At(h, 24) <= i32At(h, 32) && u32At(h, 92) == 0;
}

}  // namespace

bool VectorMapFormat::detectClassic(os::InputStream* stream, std::uint32_t version) {
    if (!stream) return false;
    const std::uint32_t size = size32(*stream);
    if (size < kVectorMapMinimumSize) return false;
    std::uint8_t h[kMapHeaderSize];
    if (!readAt(*stream, 0, h, sizeof h)) return false;
    return magicIs(h, "GYRM") && u32At(h, 4) == version && u32At(h, 8) <= size &&
           i32At(h, 24) <= i32At(h, 32) && u32At(h, 92) == 0 && (u32At(h, 68) & (1u << 27)) != 0;
}

bool VectorMapFormat::detectV20(os::InputStream* stream) { return detectClassic(stream, 20); }
bool VectorMapFormat::detectV21(os::InputStream* stream) { return detectClassic(stream, 21); }
bool VectorMapFormat::detectV22(os::InputStream* stream) { return detectClassic(stream, 22); }
bool VectorMapFormat::detectV23(os::InputStream* stream) { return detectClassic(stream, 23); }

bool VectorMapFormat::detectVersion(os::InputStream* stream, std::uint32_t version) {
    if (!stream) return false;
    if (size32(*stream) < kVectorMapMinimumSize) return false;
    std::uint8_t h[kMapHeaderSize];
    if (!readAt(*stream, 0, h, sizeof h)) return false;
    return magicIs(h, "GYRM") && u32At(h, 4) == version && i32At(h, 24) <= i32At(h, 32) && u32At(h, 92) != 0;
}

bool RasterTextureFormat::detect(os::InputStream* stream) {
    if (!stream) return false;
    const std::uint32_t size = size32(*stream);
    if (size < kMapHeaderSize) return false;
    std::uint8_t h[kMapHeaderSize];
    if (!readAt(*stream, 0, h, sizeof h)) return false;
    return magicIs(h, "GYRx") && u32At(h, 4) == 1 && plainHeaderFits(h, size);
}

bool ModelMapFormat::detect(os::InputStream* stream, std::uint32_t minimum, std::uint32_t maximum) {
    if (!stream) return false;
    const std::uint32_t size = size32(*stream);
    if (size < kMapHeaderSize) return false;
    std::uint8_t h[kMapHeaderSize];
    if (!readAt(*stream, 0, h, sizeof h)) return false;
    const std::uint32_t version = u32At(h, 4);
    return magicIs(h, "GY3d") && minimum <= version && version <= maximum && plainHeaderFits(h, size);
}

bool AtlasIndex::detect(const std::uint8_t* header) {
    const std::uint32_t version = u16At(header, 4);
    return magicIs(header, "YIDX") && version >= 68 && version <= 78;
}

bool AtlasIndex::readHeader(os::InputStream* stream, std::uint64_t base, std::uint8_t* header) {
    if (!stream) return false;
    const std::uint64_t size = stream->size();
    if (size < base || size - base < kHeaderSize) return false;
    return readAt(*stream, base, header, kHeaderSize);
}

bool AtlasIndex::isIndexStream(os::InputStream* stream) {
    std::uint8_t header[kHeaderSize];
    return readHeader(stream, 0, header) && detect(header);
}

bool AtlasFormat::detectIndexAt(os::InputStream* stream, std::uint64_t base) {
    std::uint8_t header[AtlasIndex::kHeaderSize];
    return AtlasIndex::readHeader(stream, base, header) && AtlasIndex::detect(header) &&
           u32At(header, 116) <= 23;
}

bool AtlasFormat::detectIndex(os::InputStream* stream) { return detectIndexAt(stream, 0); }

bool AtlasFormat::readContainer(os::InputStream* stream, std::uint32_t& headerSize,
                                std::uint32_t& contentLength) {
    if (!stream || stream->size() <= 11) return false;
    std::uint8_t h[24];
    if (!readAt(*stream, 0, h, 12)) return false;
    const std::uint32_t version = u32At(h, 4);
    if (!magicIs(h, "GYM3") || version > 4) return false;
    if (version == 0) {
        headerSize = 12;
        contentLength = u32At(h, 8);
        return true;
    }
    if (stream->size() < 24 || !readAt(*stream, 0, h, 24)) return false;
    headerSize = 24;
    contentLength = u32At(h, 12);
    return true;
}

bool AtlasFormat::isContainer(os::InputStream* stream) {
    std::uint32_t headerSize = 0;
    std::uint32_t contentLength = 0;
    return readContainer(stream, headerSize, contentLength);
}

bool AtlasFormat::detectContainer(os::InputStream* stream) {
    std::uint32_t headerSize = 0;
    std::uint32_t contentLength = 0;
    if (!readContainer(stream, headerSize, contentLength)) return false;
    if (stream->size() < contentLength) return false;
    return detectIndexAt(stream, headerSize);
}

}  // namespace map
