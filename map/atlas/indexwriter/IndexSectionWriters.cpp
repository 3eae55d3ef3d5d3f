/*
 * Puts parts of the atlas index into an output stream: plain numbers as little-endian 32-bit
 * words, outline points as packed bit fields. Each section function after the header returns the
 * position it started at, for the header or an entry to refer to. The header is therefore written
 * twice, first to hold its place and again by finishIndexHeader once the positions are known. An
 * entry must pass through writeOutlineBlock before writeEntryTable encodes it, because its outline
 * fields are filled there.
 */
#include "map/atlas/indexwriter/IndexSectionWriters.h"

#include "base/geometry/Geometry.h"
#include "base/streams/BitWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapOutlineReader.h"

namespace map {
namespace {

// Lowest byte first on any machine: 0xCAFE becomes FE CA 00 00.
void putU32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Positions are stored in 32 bits, so one beyond 0xFFFFFFFF stops the writing instead of wrapping
// round to a wrong place.
std::uint32_t position32(os::OutputStream& stream) {
    const std::int64_t at = stream.tell();
    if (at < 0 || at > 0xFFFFFFFFll) throw os::IOException(u"Atlas index larger than 4 GiB", -1);
    return static_cast<std::uint32_t>(at);
}

// At position 5 the remainder is 1, so three zero bytes bring the stream to 8; at 8 nothing is
// written.
std::uint32_t align4(os::OutputStream& stream) {
    const std::uint32_t at = position32(stream);
    static const std::uint8_t zeros[3] = {0, 0, 0};
    if (at % 4 != 0) stream.write(zeros, 4 - at % 4);
    return position32(stream);
}

void writeU32(os::OutputStream& stream, std::uint32_t v) {
    std::uint8_t b[4];
    putU32(b, v);
    stream.write(b, 4);
}

}  // namespace

void writeIndexHeader(os::OutputStream& stream, const AtlasIndexHeader& header) {
    std::uint8_t bytes[AtlasIndexHeader::kSize];
    header.encode(bytes);
    stream.write(bytes, sizeof bytes);
}

void finishIndexHeader(os::OutputStream& stream, AtlasIndexHeader& header) {
    header.flags |= AtlasIndexHeader::kComplete;
    // The end is noted before seeking, since the rewrite leaves the stream just behind the header,
    // where a further write would overwrite the sections.
    const std::int64_t end = stream.tell();
    stream.seek(0, os::kSeekBegin);
    writeIndexHeader(stream, header);
    stream.seek(end, os::kSeekBegin);
}

std::uint32_t writeEntryTable(os::OutputStream& stream, const std::vector<AtlasIndexEntry>& entries) {
    const std::uint32_t position = align4(stream);
    for (const AtlasIndexEntry& entry : entries) {
        std::uint8_t bytes[AtlasIndexEntry::kSize];
        entry.encode(bytes);
        stream.write(bytes, sizeof bytes);
    }
    return position;
}

std::uint32_t writeOutlineBlock(os::OutputStream& stream, GraphTableReader& outline, AtlasIndexEntry& entry) {
    // Checked before the shift below is formed, which a precision above 31 would make negative.
    if (entry.precision > 31) throw MapFormatException(u"Atlas index: outline precision out of range");
    const std::uint32_t position = position32(stream);
    entry.outlinePosition = position;
    entry.outlineRingCount = outline.ringCount();
    entry.outlineBaseX = outline.baseX();
    entry.outlineBaseY = outline.baseY();
    entry.ringWidth = outline.countWidth();
    entry.xWidth = outline.xWidth();
    entry.yWidth = outline.yWidth();
    if (entry.ringWidth > 32 || entry.xWidth > 32 || entry.yWidth > 32)
        throw MapFormatException(u"Atlas index: outline widths out of range");
    // Points arrive in full coordinates and are stored as differences from the base at the entry's
    // precision. With precision 22 the shift is 9: x = -2048 becomes -4, and with base -6 the
    // field holds 2.
    const int shift = 31 - entry.precision;
    // A difference that does not fit its width would come back as another
    // point; the index must not hold a silently wrong outline.
    const auto field = [](std::int64_t v, std::uint32_t width) {
        // Width 4 takes 0 to 15, so 16 is refused; at width 32 the last test sets the limit.
        if (v < 0 || (width < 32 && v >= (std::int64_t{1} << width)) || v > 0xFFFFFFFFll)
            throw MapFormatException(u"Atlas index: outline point outside its widths");
        return static_cast<std::uint32_t>(v);
    };
    os::BitWriter bits(stream);
    for (std::uint32_t r = 0; r < entry.outlineRingCount; ++r) {
        // The reader already stands on its first ring, so it is moved on only from the second ring
        // onwards.
        if (r != 0 && !outline.nextRing()) throw MapFormatException(u"Atlas index: outline ends early");
        bits.write(entry.ringWidth, field(outline.pointCount(), entry.ringWidth));
        os::Point p;
        while (outline.nextPoint(p)) {
            bits.write(entry.xWidth, field(std::int64_t{p.x >> shift} - entry.outlineBaseX, entry.xWidth));
            bits.write(entry.yWidth, field(std::int64_t{p.y >> shift} - entry.outlineBaseY, entry.yWidth));
        }
    }
    bits.flush();
    return position;
}

std::uint32_t writeGraphStampTable(os::OutputStream& stream, const std::vector<AtlasGraphStampSlot>& slots) {
    const std::uint32_t position = align4(stream);
    writeU32(stream, position);
    for (const AtlasGraphStampSlot& slot : slots) {
        writeU32(stream, slot.position);
        writeU32(stream, slot.length);
    }
    return position;
}

std::uint32_t writeTrailer(os::OutputStream& stream, const std::vector<SubAtlasStamp>& subAtlases) {
    const std::uint32_t position = position32(stream);
    for (const SubAtlasStamp& s : subAtlases) writeU32(stream, subAtlasTrailerKey(s.relativePath, s.stamp));
    // The count follows the keys, so a reader has to take the last word first to know how many
    // keys precede it.
    writeU32(stream, static_cast<std::uint32_t>(subAtlases.size()));
    return position;
}

}  // namespace map
