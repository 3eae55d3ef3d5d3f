/*
 * Reads the bit-packed header and house number ranges of street data, and turns ranges into single
 * house numbers with coordinates. interpolateHouseNumbers passes over ranges whose point indexes
 * lie outside the geometry and gives the others to interpolateRange, which measures the street,
 * settles how its two sides share that length and then walks the segments. A Side holds one side's
 * progress on that walk, and advance moves it on after each number written. On the reading side,
 * group counts and skips are checked against the bits left before the reader moves, so a damaged
 * count ends in an exception.
 */
#include "map/formats/StreetData.h"

#include <algorithm>
#include <cstdlib>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// A span of 199998 is 99999 steps of 2, which with the first number makes 100000: this limit and
// the next agree and must change together.
constexpr std::int64_t kMaxNumberSpan = 199998;
constexpr std::uint32_t kMaxNumbersPerSide = 100000;

// One side of the street while its numbers are placed.
struct Side {
    bool active = false;
    std::uint32_t first = 0;
    // Last number minus first, after parity and clamping; negative when the numbers fall along the
    // street.
    std::int64_t difference = 0;
    // Where the first number stands; set only for the side of a pair that starts second.
    std::uint64_t offset = 0;
    // The number span that the whole length is divided by; 0 for an unpaired side with a single
    // number.
    std::uint64_t divisor = 0;
    std::uint32_t placed = 0;
    // Distance from the range's first point, in the scaled units of segmentLength.
    std::uint64_t position = 0;
    std::uint32_t number = 0;
};

// The larger of the two is raised, so that "1 to 10" becomes "1 to 11" and
// "10 to 1" becomes "11 to 1": both ends on the same side of the street.
void matchParity(std::uint32_t& first, std::uint32_t& last) {
    if (((first ^ last) & 1) == 0) return;
    if (first > last) {
        ++first;
    } else {
        ++last;
    }
}

std::int64_t clampSpan(std::int64_t d) { return std::clamp(d, -kMaxNumberSpan, kMaxNumberSpan); }

std::uint64_t positionOf(const Side& side, std::uint64_t length) {
    // The divisor can be 0 while nothing is placed, so this return must stay ahead of the
    // division.
    if (side.placed == 0) return side.offset;
    const unsigned __int128 along =
        static_cast<unsigned __int128>(length) * (2 * std::uint64_t{side.placed}) / side.divisor;
    const unsigned __int128 at = along + side.offset;
    return at > length ? length : static_cast<std::uint64_t>(at);
}

// Moves to the next number; false when the side has placed its last.
void advance(Side& side, std::uint64_t length) {
    ++side.placed;
    const std::uint64_t steps = static_cast<std::uint64_t>(std::llabs(side.difference)) / 2;
    // From 1 to 9 the difference is 8 and steps is 4, so the side ends when placed reaches 5,
    // after 1, 3, 5, 7 and 9. A single number has 0 steps and ends here, before positionOf could
    // divide by its span.
    if (side.placed > steps || side.placed >= kMaxNumbersPerSide) {
        side.active = false;
        return;
    }
    const std::int64_t step = side.difference < 0 ? -2 : 2;
    // Number and position are worked out from the start each time, so rounding does not build up
    // along the street.
    side.number = static_cast<std::uint32_t>(side.first + step * side.placed);
    side.position = positionOf(side, length);
}

// Coordinates wrap around the world: differences are taken in 32 bits.
std::int32_t difference(std::int32_t from, std::int32_t to) {
    // From 2147483647 to -2147483648 this gives 1, not a step around the whole world.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

std::uint32_t segmentLength(const os::Point& a, const os::Point& b, std::int32_t cosine) {
    return os::hypot(os::mulDiv(difference(a.x, b.x), cosine, 32768), difference(a.y, b.y));
}

void interpolateRange(const std::vector<os::Point>& p, const HouseNumberRange& range, std::int32_t cosine,
                      std::vector<HouseNumber>& out) {
    std::uint64_t length = 0;
    for (std::uint32_t i = range.firstPoint; i < range.lastPoint; ++i)
        length += segmentLength(p[i], p[i + 1], cosine);
    // A range whose last point is not after its first also ends here, as it has no segments.
    if (length == 0) return;

    Side left;
    Side right;
    left.first = range.leftFirst;
    std::uint32_t leftLast = range.leftLast;
    right.first = range.rightFirst;
    std::uint32_t rightLast = range.rightLast;
    matchParity(left.first, leftLast);
    matchParity(right.first, rightLast);
    left.difference = clampSpan(std::int64_t{leftLast} - left.first);
    right.difference = clampSpan(std::int64_t{rightLast} - right.first);
    // matchParity raises only the larger end, so a first number of 0 is still 0 here and marks the
    // side as unused.
    left.active = left.first != 0;
    right.active = right.first != 0;
    const std::uint64_t absLeft = static_cast<std::uint64_t>(std::llabs(left.difference));
    const std::uint64_t absRight = static_cast<std::uint64_t>(std::llabs(right.difference));

    const bool paired = left.active && right.active &&
                        std::llabs(std::int64_t{left.first} - right.first) < 2 &&
                        std::llabs(std::int64_t{leftLast} - rightLast) < 2;
    if (paired) {
        // The two sides alternate: one starts at 0, the other a step later.
        const std::uint64_t n = std::max(absLeft, absRight) + (absLeft == absRight ? 1 : 0);
        // n is at least 1: equal spans add 1, and unequal ones have a larger span above 0.
        const std::uint64_t step = length / n;
        const bool leftDown = left.difference < 0;
        const bool rightDown = right.difference < 0;
        // The left side starts if its span is no shorter and it either runs the other way or has
        // the earlier first number. With left 3 to 1, right 2 to 2 and length 20, n is 2 and step
        // 10: 3 stands at 0, 2 at 10 and 1 at 20.
        const bool leftStarts =
            absLeft >= absRight &&
            (leftDown != rightDown || (!leftDown ? left.first < right.first : left.first > right.first));
        (leftStarts ? right : left).offset = step;
        left.divisor = right.divisor = n;
    } else {
        left.divisor = absLeft;
        right.divisor = absRight;
    }
    left.number = left.first;
    right.number = right.first;
    left.position = left.offset;
    right.position = right.offset;

    std::uint64_t start = 0;
    for (std::uint32_t i = range.firstPoint; i < range.lastPoint && (left.active || right.active); ++i) {
        const std::uint32_t segment = segmentLength(p[i], p[i + 1], cosine);
        const std::uint64_t end = start + segment;
        const std::int64_t dx = difference(p[i].x, p[i + 1].x);
        const std::int64_t dy = difference(p[i].y, p[i + 1].y);
        for (Side* side : {&left, &right}) {
            // The end is included, so a number on a corner belongs to the segment before it, and
            // the last number at the full length is still placed.
            while (side->active && side->position <= end) {
                if (out.size() >= AdditionalInfo::kMaxHouseNumbers) return;
                HouseNumber h{side->number, p[i].x, p[i].y};
                // On a segment without length the number takes its first point, which also avoids
                // dividing by 0.
                if (segment != 0) {
                    const std::int64_t along = static_cast<std::int64_t>(side->position - start);
                    // dx is unscaled while along and segment are both scaled, so their ratio is
                    // the true fraction of the segment: dx 42000, segment 21000 and along 1000
                    // move x by 2000. The unsigned sum lets coordinates wrap.
                    h.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[i].x) +
                                                    static_cast<std::uint32_t>(dx * along / segment));
                    h.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[i].y) +
                                                    static_cast<std::uint32_t>(dy * along / segment));
                }
                out.push_back(h);
                advance(*side, length);
            }
        }
        start = end;
    }
}

}  // namespace

void skipStreetBits(os::BitReader& reader, std::uint64_t n) {
    // Checked before the first skip, so a failing call leaves the reader where it was.
    if (n > bitsLeft(reader)) throw os::IOException(u"Street data: entry past the end of its section");
    while (n > 0) {
        const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0x80000000u));
        reader.skip(chunk);
        n -= chunk;
    }
}

std::uint32_t AdditionalInfo::checkRangeGroupCount(std::uint32_t count,
                                                   const std::array<std::uint8_t, 10>& widths,
                                                   os::BitReader& reader) {
    // The fixed part of a group, its two counts; the points and ranges they announce are checked
    // later by skipStreetBits.
    const std::uint32_t groupBits = std::uint32_t{widths[1]} + widths[3];
    // Groups of nothing cost no bits and hold nothing.
    if (groupBits == 0) return 0;
    // The reader gives zeros past the end: a count from a damaged entry
    // must not keep it turning there.
    if (std::uint64_t{count} * groupBits > bitsLeft(reader)) {
        throw os::IOException(u"Street data: range groups past the end of their section");
    }
    return count;
}

void AdditionalInfo::readExternalHeader(os::InputStream& stream, bool withExtraWidth, StreetDataHeader& out) {
    os::BitReader r = os::BitReader::BitReaderAt(stream, 0, 0);
    out.version = static_cast<std::uint8_t>(r.read(5));
    out.countWidth = static_cast<std::uint8_t>(r.read(5));
    std::uint32_t bits = 10;
    out.extraWidth = 0;
    if (withExtraWidth && out.version > 4) {
        out.extraWidth = static_cast<std::uint8_t>(r.read(5));
        bits += 5;
    }
    for (std::uint8_t& w : out.widths) w = static_cast<std::uint8_t>(r.read(5));
    bits += 50;
    // One less than the first whole byte after the header, so reference 1 means that byte: 60 bits
    // give base 7 and entries from byte 8.
    out.base = (bits + 7) / 8 - 1;
    out.stream = &stream;
}

void AdditionalInfo::skipRangeGroups(std::uint32_t count, const std::array<std::uint8_t, 10>& widths,
                                     os::BitReader& reader) {
    count = checkRangeGroupCount(count, widths, reader);
    std::uint64_t rangeBits = 0;
    for (int i = 4; i < 10; ++i) rangeBits += widths[i];
    for (std::uint32_t g = 0; g < count; ++g) {
        const std::uint32_t points = reader.read(widths[1]);
        const std::uint32_t ranges = reader.read(widths[3]);
        // The products are taken in 64 bits, since a damaged count times its width can pass 32
        // bits.
        skipStreetBits(reader, std::uint64_t{points} * widths[2] + std::uint64_t{ranges} * rangeBits);
    }
}

HouseNumberRange AdditionalInfo::readRange(const std::array<std::uint8_t, 10>& widths,
                                           os::BitReader& reader) {
    HouseNumberRange r;
    // Each read moves the reader on, so the order of these statements is the field order in the
    // data.
    r.firstPoint = reader.read(widths[4]);
    r.lastPoint = reader.read(widths[5]);
    r.leftFirst = reader.read(widths[6]);
    r.leftLast = reader.read(widths[7]);
    r.rightFirst = reader.read(widths[8]);
    r.rightLast = reader.read(widths[9]);
    return r;
}

void interpolateHouseNumbers(const std::vector<os::Point>& points,
                             const std::vector<HouseNumberRange>& ranges, std::int32_t cosine,
                             std::vector<HouseNumber>& out) {
    for (const HouseNumberRange& range : ranges) {
        // This check lets interpolateRange index points freely, and with no points it passes over
        // each range.
        if (range.firstPoint >= points.size() || range.lastPoint >= points.size()) continue;
        if (out.size() >= AdditionalInfo::kMaxHouseNumbers) return;
        interpolateRange(points, range, cosine, out);
    }
}

}  // namespace map
