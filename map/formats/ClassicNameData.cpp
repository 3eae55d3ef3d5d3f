// The classic map's name-search section: two words of the additional-
// sections record that no other reader of the record uses name it, the
// header at 20 and the first byte at 28, each from the record's base.
#include <algorithm>
#include <memory>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

constexpr std::size_t kSectionHeaderWord = 20;
constexpr std::size_t kSectionStartWord = 28;
constexpr std::uint32_t kSectionMagic = 0x53495259;  // "YRIS" as a little-endian word

std::uint32_t littleEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
           static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::unique_ptr<os::InputStream> ClassicVectorMap::nameData(std::uint32_t& length, std::uint32_t& header) {
    length = 0;
    header = 0;
    std::uint32_t base = 0;
    const std::uint8_t* record = getAdditionalSections(&base);
    if (record == nullptr || !streamSource()) return nullptr;
    const std::uint32_t headerOffset = littleEndian(record + kSectionHeaderWord);
    const std::uint32_t startOffset = littleEndian(record + kSectionStartWord);
    if (headerOffset == 0 || startOffset == 0) return nullptr;

    const std::uint64_t size = streamSource()->size();
    const std::uint64_t first = std::uint64_t{base} + startOffset;
    const std::uint64_t at = std::uint64_t{base} + headerOffset;
    // The fixed part of the longest header: magic, version, 8 x 32 bits.
    std::uint8_t head[40] = {};
    if (at < first || at >= size || size - at < 8) throwDamaged(u"name-search section outside the file");
    const std::unique_ptr<os::InputStream> probe(streamSource()->openStream(at, 0));
    if (!probe) throwDamaged(u"name-search section outside the file");
    const auto got =
        probe->read(head, static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof head, size - at)));

    // The header's bits as its version lays them out: 7 words without the
    // magic, the magic, the version and 8 words for version 1, and from
    // version 2 on the flags, the offset width w and 8 offsets of w bits.
    std::uint64_t headerBits = 7 * 32;
    if (littleEndian(head) == kSectionMagic) {
        if (got < 10) throwDamaged(u"name-search section outside the file");
        const std::uint32_t version = littleEndian(head + 4);
        headerBits = version == 1 ? 64 + 8 * 32 : 64 + 13 + 8 * std::uint64_t{head[9] & 0x1Fu};
    }
    // The reader's checksum runs to the end of the word that holds the first
    // bit after the header, aligned in the file; the copy reaches as far.
    const std::uint64_t endBit = at * 8 + headerBits;
    const std::uint64_t end = (endBit / 32 + 1) * 4;
    if (end > size || end - first > 0xFFFFFFFFu) throwDamaged(u"name-search section outside the file");
    length = static_cast<std::uint32_t>(end - first);
    header = static_cast<std::uint32_t>(at - first);
    std::unique_ptr<os::InputStream> stream(streamSource()->openStream(first, length));
    if (!stream) throwDamaged(u"name-search section outside the file");
    return stream;
}

}  // namespace map
