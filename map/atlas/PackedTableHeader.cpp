/*
 * Decodes the header that gives a packed table's record count and field widths, and works out from
 * them the bits per record and per header. read does the decoding and remembers the position of
 * its last success; skip calls read and uses the two sizes to move the stream behind the records.
 */
#include "map/atlas/PackedTableHeader.h"

#include "base/streams/BitReader.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"

namespace map {

namespace {

constexpr std::uint8_t kTag[4] = {'Y', 'A', 'I', 'O'};

// A stored C or D of 0 means the full word.
std::uint32_t pairWidth(std::uint32_t stored) { return stored == 0 ? 32 : stored; }

}  // namespace

PackedTableHeader::PackedTableHeader(os::InputStream& stream, std::uint32_t indexVersion)
    : stream_(stream), tagged_(indexVersion <= kLastTaggedVersion) {}

// Fields that the flags leave out keep this 0, and so do the getters after a failed read.
void PackedTableHeader::clearFields() {
    recordCount_ = indexWidth_ = flags_ = 0;
    valueA_ = valueB_ = valueI_ = 0;
    widthC_ = widthD_ = widthE_ = widthF_ = widthG_ = widthH_ = widthJ_ = widthK_ = widthL_ = 0;
    recordBits_ = headerBits_ = 0;
}

bool PackedTableHeader::read(std::uint64_t position) {
    if (remembered_ && position == lastPosition_) return true;
    // Dropped before the fields change, so that a failure or a throw further down cannot leave the
    // old position matched with new or empty fields.
    remembered_ = false;
    clearFields();

    stream_.seek(static_cast<std::int64_t>(position), os::kSeekBegin);
    const std::uint64_t size = stream_.size();
    os::DataReader data(stream_);
    if (tagged_) {
        std::uint8_t tag[4] = {};
        if (stream_.read(tag, 4) != 4) return false;
        for (int i = 0; i < 4; ++i)
            if (tag[i] != kTag[i]) return false;
        if (stream_.atEnd() || data.readVarUInt() == 0) return false;
    }
    if (stream_.atEnd()) return false;
    recordCount_ = data.readVarUInt();
    indexWidth_ = os::bitsFor(recordCount_);
    // Counted from the stream's own position: at the end of data a number
    // reads on without moving it, and the end check below catches that.
    const std::uint64_t numberBytes = static_cast<std::uint64_t>(stream_.tell()) - position;

    os::BitReader bits(stream_, 0);
    std::uint32_t bitCount = 0;
    auto take = [&](std::uint32_t n) {
        bitCount += n;
        return bits.read(n);
    };
    flags_ = take(5);
    if (flags_ & (kHasPairAB | kDoublePairs)) {
        valueA_ = take(32);
        valueB_ = take(32);
        widthC_ = pairWidth(take(5));
        widthD_ = pairWidth(take(5));
    }
    widthE_ = take(5);
    widthF_ = take(5);
    widthG_ = take(5);
    widthH_ = take(5);
    valueI_ = take(32);
    widthJ_ = take(5);
    if (flags_ & kHasWidthsKL) {
        widthK_ = take(5);
        widthL_ = take(5);
    }

    std::uint32_t pairs = 0;
    // With C = 3 and D = 4, flags 2 gives 7 * 2 = 14 bits and flags 3 gives 7 * 3 = 21.
    if (flags_ & kDoublePairs)
        pairs = (widthC_ + widthD_) * ((flags_ & kHasPairAB) + 2);
    else if (flags_ & kHasPairAB)
        pairs = widthC_ + widthD_;
    recordBits_ = pairs + widthF_ + widthG_ + widthH_ + widthJ_ + widthL_;
    headerBits_ = static_cast<std::uint32_t>(8 * numberBytes) + bitCount;

    // A header that ends exactly at the end of the stream is accepted.
    if (position + (headerBits_ + 7) / 8 > size) {
        clearFields();
        return false;
    }
    remembered_ = true;
    lastPosition_ = position;
    return true;
}

bool PackedTableHeader::skip(std::uint64_t position) {
    if (!read(position)) return false;
    // The product needs 64 bits, as the count alone may fill 32. The sum is rounded up to whole
    // bytes: 85 bits take 11. The seek is needed even when read answered from memory, which leaves
    // the stream where it was.
    const std::uint64_t tableBits = std::uint64_t{headerBits_} + std::uint64_t{recordCount_} * recordBits_;
    stream_.seek(static_cast<std::int64_t>(position + (tableBits + 7) / 8), os::kSeekBegin);
    return true;
}

}  // namespace map
