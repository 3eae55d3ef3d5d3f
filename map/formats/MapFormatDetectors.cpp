/*
 * Decides from the leading bytes of a stream which kind of map or atlas it holds. Map detectors
 * load the common header through one helper and then test its magic, version and size word or
 * offsets; atlas detectors read an index header, either at the start or behind a container header.
 * A stream that is null, too short or only partly readable gives false. The functions keep no
 * state and move the stream as they work.
 */
#include "map/formats/MapFormatDetectors.h"

#include <cstring>

#include "base/streams/Stream.h"

namespace map {

namespace {

// Low byte first. The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more
// does not reach the sign bit of an int.
std::uint32_t u32At(const std::uint8_t* b, std::uint32_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t u16At(const std::uint8_t* b, std::uint32_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

// Compares exactly four bytes and no terminator, so both arguments must have at least four.
bool magicIs(const std::uint8_t* b, const char* magic) { return std::memcmp(b, magic, 4) == 0; }

// Reads count bytes at offset.  A stream may hand out fewer bytes than asked
// per call, so it is asked until it has nothing more; a header that does not
// come whole is refused rather than tested on bytes that were never read.
bool readAt(os::InputStream& stream, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count) {
    // Clears the buffer first, so after a short read the tail holds zeros instead of stale bytes.
    std::memset(buffer, 0, count);
    stream.seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    std::uint32_t got = 0;
    while (got < count) {
        const std::uint32_t n = stream.read(buffer + got, count - got);
        // Zero means that the stream has ended; without this exit a short stream would keep the
        // loop running forever.
        if (n == 0) break;
        got += n;
    }
    return got == count;
}

// The low 32 bits of the stream's size, as every map header test takes it.
std::uint32_t size32(os::InputStream& stream) { return static_cast<std::uint32_t>(stream.size()); }

// The map header from the start of a stream of at least minimumSize bytes;
// false when the stream is shorter or the header does not come whole.
bool readMapHeader(os::InputStream* stream, std::uint32_t minimumSize, MapFileHeader& header) {
    // Only the low 32 bits count here: a stream of 4 GiB plus 100 bytes is measured as 100 and
    // refused.
    if (!stream || size32(*stream) < minimumSize) return false;
    stream->seek(0, os::kSeekBegin);
    // The result is not used, because it is true for a header cut after its bounds. Completeness
    // is tested below, and magic and bounds by the detectors.
    header.read(*stream);
    return header.bytesRead() == MapFileHeader::kSize;
}

// The fields that the 3D model and raster texture detectors share.
bool plainHeaderFits(const MapFileHeader& h, std::uint32_t size) {
    return h.size() <= size && h.boundsInOrder() && h.dataOffset() == 0;
}

}  // namespace

// Shared by the four classic versions. A zero data offset is what separates this layout from the
// routing one, so a version 21 stream can match detectV21 or detectVersion, but not both.
bool VectorMapFormat::detectClassic(os::InputStream* stream, std::uint32_t version) {
    MapFileHeader h;
    if (!readMapHeader(stream, kVectorMapMinimumSize, h)) return false;
    return h.isVectorMap() && h.version() == version && h.size() <= size32(*stream) && h.boundsInOrder() &&
           h.dataOffset() == 0 && h.hasFirstLayoutFlag();
}

bool VectorMapFormat::detectV20(os::InputStream* stream) { return detectClassic(stream, 20); }
bool VectorMapFormat::detectV21(os::InputStream* stream) { return detectClassic(stream, 21); }
bool VectorMapFormat::detectV22(os::InputStream* stream) { return detectClassic(stream, 22); }
bool VectorMapFormat::detectV23(os::InputStream* stream) { return detectClassic(stream, 23); }

bool VectorMapFormat::detectVersion(os::InputStream* stream, std::uint32_t version) {
    MapFileHeader h;
    if (!readMapHeader(stream, kVectorMapMinimumSize, h)) return false;
    // Unlike the classic test, this one neither compares the size word with the stream nor looks
    // at the layout flag.
    return h.isVectorMap() && h.version() == version && h.boundsInOrder() && h.dataOffset() != 0;
}

bool RasterTextureFormat::detect(os::InputStream* stream) {
    MapFileHeader h;
    // The plain 208-byte header is enough here; only vector maps need the 288-byte extension as
    // well, 496 in all.
    if (!readMapHeader(stream, kMapHeaderSize, h)) return false;
    return h.isRasterTexture() && h.version() == 1 && plainHeaderFits(h, size32(*stream));
}

bool ModelMapFormat::detect(os::InputStream* stream, std::uint32_t minimum, std::uint32_t maximum) {
    MapFileHeader h;
    if (!readMapHeader(stream, kMapHeaderSize, h)) return false;
    return h.is3dModel() && minimum <= h.version() && h.version() <= maximum &&
           plainHeaderFits(h, size32(*stream));
}

bool AtlasIndex::detect(const std::uint8_t* header) {
    // Read before the magic is known to match, so the caller must supply at least six bytes.
    const std::uint32_t version = u16At(header, 4);
    return magicIs(header, "YIDX") && version >= 68 && version <= 78;
}

bool AtlasIndex::readHeader(os::InputStream* stream, std::uint64_t base, std::uint8_t* header) {
    if (!stream) return false;
    const std::uint64_t size = stream->size();
    // The first test has to come before the subtraction: with a size of 10 and a base of 24, the
    // unsigned difference would wrap to a huge number and pass.
    if (size < base || size - base < kHeaderSize) return false;
    return readAt(*stream, base, header, kHeaderSize);
}

bool AtlasIndex::isIndexStream(os::InputStream* stream) {
    std::uint8_t header[kHeaderSize];
    // The buffer is not initialised, so detect may look at it only after readHeader has succeeded;
    // the short circuit sees to that.
    return readHeader(stream, 0, header) && detect(header);
}

bool AtlasFormat::detectIndexAt(os::InputStream* stream, std::uint64_t base) {
    std::uint8_t header[AtlasIndex::kHeaderSize];
    return AtlasIndex::readHeader(stream, base, header) && AtlasIndex::detect(header) &&
           u32At(header, 116) <= 23;
}

bool AtlasFormat::detectIndex(os::InputStream* stream) { return detectIndexAt(stream, 0); }

bool AtlasFormat::readContainer(os::InputStream* stream, MapContainerHeader& header) {
    // The short container header takes 12 bytes, so anything smaller cannot hold one.
    if (!stream || stream->size() <= 11) return false;
    return header.read(*stream) && header.isValid(MapContainerHeader::kMaxVersion);
}

bool AtlasFormat::isContainer(os::InputStream* stream) {
    MapContainerHeader header;
    return readContainer(stream, header);
}

bool AtlasFormat::detectContainer(os::InputStream* stream) {
    MapContainerHeader header;
    if (!readContainer(stream, header)) return false;
    if (stream->size() < header.contentLength()) return false;
    // The index starts at 12 or 24, depending on the container form. A long-form container
    // therefore needs at least 24 + 156 = 180 bytes to be accepted.
    return detectIndexAt(stream, header.headerSize());
}

bool AtlasIndexDetector::recognise(os::InputStream& stream) { return AtlasIndex::isIndexStream(&stream); }

bool AtlasBareIndexDetector::recognise(os::InputStream& stream) { return AtlasFormat::detectIndex(&stream); }

bool AtlasContainerDetector::recognise(os::InputStream& stream) {
    return AtlasFormat::detectContainer(&stream);
}

}  // namespace map
