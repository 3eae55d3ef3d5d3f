/*
 * Reads fixed-size bit records from a stream by index, or by a hit code that packs language,
 * record index and variant. The constructor rejects widths above 32, which the shifts and bit
 * reads later rely on. readEntry splits the code and leaves the record itself to readRecord, which
 * checks the index and the stream's end before it writes to the output. setCodeLanguage changes a
 * code without touching the stream.
 */
#include "map/formats/objects/ObjectRecordTable.h"

#include <climits>
#include <utility>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"

namespace map {

namespace {

// The low n bits (n up to 32) of a hit code; 64-bit so that n = 32 is defined.
std::uint32_t lowBits(std::uint32_t code, std::uint32_t n) {
    // For n = 4 the mask is 15, so code 50 gives 2; for n = 0 the result is 0.
    return static_cast<std::uint32_t>(code & ((std::uint64_t(1) << n) - 1));
}

// Adds as unsigned, where wrapping is defined: the raw value 0xFFFFFFFF on a base of INT_MIN gives
// INT_MAX.
std::int32_t plus(std::uint32_t value, std::int32_t base) {
    return static_cast<std::int32_t>(value + static_cast<std::uint32_t>(base));
}

}  // namespace

ObjectRecordTable::ObjectRecordTable(std::unique_ptr<os::InputStream> stream, Layout layout)
    : stream_(std::move(stream)), layout_(std::move(layout)) {
    const Layout& l = layout_;
    for (const std::uint8_t width :
         {l.xWidth, l.yWidth, l.kindWidth, l.mapIndexWidth, l.objectIdWidth, l.dataReferenceWidth,
          l.detailWidth, l.languageBits, l.recordIndexBits}) {
        if (width > 32) throw MapFormatException(u"Object record table: field wider than 32 bits");
    }
}

ObjectRecordTable::~ObjectRecordTable() = default;

bool ObjectRecordTable::readRecord(std::uint32_t index, ObjectRecord& out) {
    const Layout& l = layout_;
    if (l.firstBit == 0 || index >= l.recordCount || !stream_) return false;
    // Worked out in 64 bits, since byte offset times 8 and index times record size can each pass
    // 32 bits.
    const std::uint64_t start =
        std::uint64_t(l.firstByte) * 8 + l.firstBit + std::uint64_t(index) * l.recordBits;
    if (start + l.recordBits > stream_->size() * 8) return false;
    // Inside the stream, so its byte offset fits the reader's 32 bits.
    os::BitReader r =
        os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(start / 8), std::uint32_t(start % 8));
    // The fields follow one another without gaps, so the order of the reads below is the record
    // format itself.
    if (l.present & kPosition) {
        out.position.x = plus(r.read(l.xWidth), l.baseX);
        out.position.y = plus(r.read(l.yWidth), l.baseY);
    } else {
        out.position = os::Point{0, 0};
    }
    if (l.present & kBounds) {
        out.bounds.x0 = plus(r.read(l.xWidth), l.baseX);
        out.bounds.y0 = plus(r.read(l.yWidth), l.baseY);
        out.bounds.x1 = plus(r.read(l.xWidth), l.baseX);
        out.bounds.y1 = plus(r.read(l.yWidth), l.baseY);
    } else {
        out.bounds = os::Rect();
    }
    out.kind = plus(r.read(l.kindWidth), l.kindBase);
    out.mapIndex = static_cast<std::uint16_t>(r.read(l.mapIndexWidth));
    out.objectId = r.read(l.objectIdWidth);
    out.dataReference = static_cast<std::uint32_t>(plus(r.read(l.dataReferenceWidth), l.dataReferenceBase));
    out.detail = (l.present & kDetail) ? static_cast<std::uint8_t>(r.read(l.detailWidth) + l.detailBase) : 0;
    return true;
}

bool ObjectRecordTable::readEntry(std::uint32_t hitCode, ObjectRecord& out) {
    const Layout& l = layout_;
    const std::uint32_t index =
        lowBits(static_cast<std::uint32_t>(std::uint64_t(hitCode) >> l.languageBits), l.recordIndexBits);
    // 0xFFFF stays when the code has no language bits and the table does not list exactly one
    // language.
    std::uint16_t language = 0xFFFF;
    if (l.languageBits > 0) {
        const std::uint32_t at = lowBits(hitCode, l.languageBits);
        if (at >= l.languages.size()) return false;
        language = l.languages[at];
    } else if (l.languages.size() == 1) {
        language = l.languages[0];
    }
    if (!readRecord(index, out)) return false;
    out.language = language;
    const std::uint32_t below = std::uint32_t(l.languageBits) + l.recordIndexBits;
    // With 32 or more bits used below it there is no variant, and a shift that wide would be
    // undefined.
    out.variant = below >= 32 ? 0 : static_cast<std::uint8_t>(hitCode >> below);
    return true;
}

bool ObjectRecordTable::setCodeLanguage(std::uint16_t language, std::uint32_t& hitCode) const {
    const Layout& l = layout_;
    if (l.languageBits == 0) return false;
    std::uint32_t at = 0;
    while (at < l.languages.size() && l.languages[at] != language) ++at;
    if (at == l.languages.size() || lowBits(hitCode, l.languageBits) == at) return false;
    // An index that does not fit the language bits cannot be named.
    if (lowBits(at, l.languageBits) != at) return false;
    const std::uint64_t mask = (std::uint64_t(1) << l.languageBits) - 1;
    // With 2 language bits, code 72 and language index 2 give 74; the record and variant bits
    // stay.
    hitCode = static_cast<std::uint32_t>((hitCode & ~mask) | at);
    return true;
}

}  // namespace map
