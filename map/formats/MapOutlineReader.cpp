/*
 * Decodes a bit-packed map outline ring by ring. The constructor places the bit reader where the
 * rings start and loads the first ring's count, so nextPoint can be called at once and nextRing
 * leads from the second ring onwards. Each count is checked against the bits left in the stream
 * before its points are read, which is why nextPoint makes no check of its own.
 */
#include "map/formats/MapOutlineReader.h"

#include <algorithm>

#include "base/streams/Stream.h"
#include "map/MapExceptions.h"

namespace map {
namespace {

// Joins the bytes low byte first, so 10 27 00 00 gives 0x2710 on any machine.
std::uint32_t word(const std::array<std::uint8_t, 176>& r, std::size_t at) {
    return std::uint32_t{r[at]} | std::uint32_t{r[at + 1]} << 8 | std::uint32_t{r[at + 2]} << 16 |
           std::uint32_t{r[at + 3]} << 24;
}

[[noreturn]] void invalid() { throw MapFormatException(u"Map outline: widths or counts beyond the data"); }

}  // namespace

GraphTableReader::~GraphTableReader() = default;

MapOutlineLayout MapOutlineLayout::fromRecord(const std::array<std::uint8_t, 176>& record) {
    MapOutlineLayout l;
    l.baseX = static_cast<std::int32_t>(word(record, 52));
    l.baseY = static_cast<std::int32_t>(word(record, 56));
    l.ringCount = word(record, 76);
    l.bitPosition = word(record, 80);
    l.coordinateBits = record[160];
    l.xWidth = record[164];
    l.yWidth = record[165];
    l.countWidth = record[169];
    return l;
}

MapOutlineReader::MapOutlineReader(const std::array<std::uint8_t, 176>* record, os::InputStream& stream)
    : record_(record),
      layout_(MapOutlineLayout::fromRecord(*record)),
      bits_(os::BitReader::BitReaderAt(stream, 0, layout_.bitPosition)) {
    if (layout_.countWidth > MapOutlineLayout::kMaxCountWidth || layout_.xWidth > 32 || layout_.yWidth > 32)
        invalid();
    const std::uint64_t size = stream.size() * 8;
    // Clamped to 0, as the unsigned subtraction would wrap to a huge size for a start past the
    // end.
    streamBits_ = size > layout_.bitPosition ? size - layout_.bitPosition : 0;
    readPointCount();
}

void MapOutlineReader::readPointCount() {
    bitsRead_ += layout_.countWidth;
    if (bitsRead_ > streamBits_) invalid();
    pointCount_ = bits_.read(layout_.countWidth);
    // Every point takes at least one bit of the file, also when both widths
    // are 0, so that a short file cannot make a long walk.
    const std::uint64_t pointBits = std::max(1u, std::uint32_t{layout_.xWidth} + layout_.yWidth);
    if (pointCount_ * pointBits > streamBits_ - bitsRead_) invalid();
}

bool MapOutlineReader::nextPoint(os::Point& out) {
    if (pointIndex_ >= pointCount_) return false;
    const std::uint32_t x = bits_.read(layout_.xWidth);
    const std::uint32_t y = bits_.read(layout_.yWidth);
    bitsRead_ += std::uint64_t{layout_.xWidth} + layout_.yWidth;
    // The record's coordinate bits are the graph's, set when the map opened.
    const std::uint32_t shift = 31u - (*record_)[160];
    // Coordinate bits of 24 give shift 7, so a sum of 1010 becomes 129280. Above 31 the
    // subtraction wraps and the result is 0.
    const auto scale = [shift](std::int32_t base, std::uint32_t v) {
        return shift >= 32 ? 0 : static_cast<std::int32_t>((static_cast<std::uint32_t>(base) + v) << shift);
    };
    out = {scale(layout_.baseX, x), scale(layout_.baseY, y)};
    ++pointIndex_;
    return true;
}

bool MapOutlineReader::nextRing() {
    if (ringIndex_ >= layout_.ringCount) return false;
    // Fewer than 2^24 points of at most 64 bits stay below 2^30 bits, so the cast to 32 bits loses
    // nothing.
    const std::uint64_t rest =
        std::uint64_t{pointCount_ - pointIndex_} * (std::uint32_t{layout_.xWidth} + layout_.yWidth);
    if (rest > 0) bits_.skip(static_cast<std::uint32_t>(rest));
    bitsRead_ += rest;
    readPointCount();
    ++ringIndex_;
    pointIndex_ = 0;
    return true;
}

}  // namespace map
