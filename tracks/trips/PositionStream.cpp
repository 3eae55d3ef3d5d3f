/*
 * Converts GPS fixes to fixed-size binary records and back. The writer scales and clamps a fix
 * into a stack buffer and appends it in one call, putting the version word in front when the
 * stream stands at 0. The reader checks that word once, on construction; after that readNext and
 * seek move through the records. Values that may be absent have a reserved code, 0 for the two
 * altitudes and all ones for the others, and the reader sets a value's flag only when it finds
 * something else. The stream's own position is the sole cursor, so anyone who moves it between
 * calls must leave it on a record boundary.
 */
#include "tracks/trips/PositionStream.h"

#include <cmath>
#include <cstring>

#include "base/datetime/DateTime.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"

namespace tracks {

namespace {

using Format = PositionStreamFormat;

// The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more shifted by
// 24 would overflow an int. FE FF FF FF gives -2.
std::int32_t readS32At(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU32At(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Truncates toward zero, held to the int32 range; NaN gives 0, so that a
// wild value from a receiver cannot make the conversion undefined.
std::int32_t truncateToInt32(float value) {
    // NaN has to go first: it compares false with both limits below and would reach the cast.
    if (std::isnan(value)) return 0;
    // As a float this limit rounds up to 2^31, so the test catches the first value that does not
    // fit; the next float below, 2147483520, still converts.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// The same into [0, 0xFFFFFFFE]: the top value stands for "none".
std::uint32_t truncateToSpeed(float value) {
    // Written as a negated comparison so that NaN ends here too, along with zero and negative
    // speeds.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967294.0f) return 0xFFFFFFFEu;
    return static_cast<std::uint32_t>(value);
}

// A dilution of 25.0 and more does not fit the byte's scale and is kept as
// none.  Tenths are taken in single precision, so 24.9 gives 249.
std::uint8_t dilutionByte(const app::GpsFix& fix, std::uint32_t flag, float value) {
    // The negated comparison also sends NaN to none. Below 25.0 the scaled value is at most 250,
    // so a real dilution never collides with 0xFF.
    if (!fix.has(flag) || !(value < 25.0f)) return 0xFF;
    if (!(value > 0.0f)) return 0;
    return static_cast<std::uint8_t>(value * 10.0f);
}

// The shifted coordinate back in map units, in wrapping arithmetic for the
// values no writer makes.
std::int32_t unshift(std::int32_t shifted) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(shifted) << Format::kCoordinateShift);
}

// A read may deliver fewer bytes than asked for, so it is repeated until count is reached; a read
// of 0 bytes is taken as the end and throws, which keeps the loop from spinning.
void readFully(os::InputStream& stream, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t got = stream.read(buffer + done, count - done);
        if (got == 0) throw os::EOFException();
        done += got;
    }
}

}  // namespace

// --- Reader -------------------------------------------------------------------------------------------

PositionStreamReader::PositionStreamReader(os::InputStream& stream) : stream_(stream) {
    std::uint8_t version[Format::kHeaderSize];
    // Measured from the current position, while absolute seeks and recordCount assume the version
    // word at byte 0, so the stream should be handed over at its start. Checking the length before
    // reading gives a short stream the same exception as a wrong version.
    const std::int64_t left = static_cast<std::int64_t>(stream_.size()) - stream_.tell();
    if (left < static_cast<std::int64_t>(Format::kHeaderSize)) {
        throw os::IOException(u"PositionStreamReader: Unsupported version format", -1);
    }
    readFully(stream_, version, Format::kHeaderSize);
    if (readS32At(version) != Format::kVersion) {
        throw os::IOException(u"PositionStreamReader: Unsupported version format", -1);
    }
}

// Works from the size alone and leaves the position as it is. The division drops a cut tail: 101
// bytes give 97 / 29 = 3 records. Records of another kind are counted as well.
std::uint32_t PositionStreamReader::recordCount() {
    const std::uint64_t size = stream_.size();
    if (size < Format::kHeaderSize) return 0;
    const std::uint64_t count = (size - Format::kHeaderSize) / Format::kRecordSize;
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

void PositionStreamReader::seek(std::uint32_t n, bool absolute) {
    // Widened before the multiplication, since 32 bits would wrap from n = 148102321 on.
    const std::int64_t bytes = static_cast<std::int64_t>(n) * Format::kRecordSize;
    if (absolute) {
        stream_.seek(Format::kHeaderSize + bytes, os::kSeekBegin);
    } else {
        stream_.seek(bytes, os::kSeekCurrent);
    }
}

bool PositionStreamReader::atEnd() { return stream_.atEnd(); }

bool PositionStreamReader::readNext(app::GpsFix& fix) {
    fix.clear();
    const std::int64_t size = static_cast<std::int64_t>(stream_.size());
    const std::int64_t left = size - stream_.tell();
    if (left < static_cast<std::int64_t>(Format::kRecordSize)) {
        // A record cut by the end of the file: nothing of it is trusted, and
        // the reader stands at the end afterwards.
        if (left > 0) stream_.seek(size, os::kSeekBegin);
        return false;
    }
    std::uint8_t r[Format::kRecordSize];
    // A read that fails is reported as false instead of an exception; the fix is still in its
    // cleared state, as nothing is stored in it before this point.
    try {
        readFully(stream_, r, Format::kRecordSize);
    } catch (const os::IOException&) {
        return false;
    }
    // Only full records are written; a record of another kind is stepped
    // over whole, so the records after it keep their places.
    if (r[0] != Format::kFullRecord) return false;

    // These keep the shifted words as stored, not map units; unshift is applied only for the
    // conversion to degrees.
    previousX_ = readS32At(r + 1);
    previousY_ = readS32At(r + 5);
    const std::int32_t ellipsoid = readS32At(r + 9);
    const std::int32_t seaLevel = readS32At(r + 13);
    const std::uint32_t seconds = static_cast<std::uint32_t>(readS32At(r + 17));
    const std::uint32_t speed = static_cast<std::uint32_t>(readS32At(r + 21));

    fix.longitude = static_cast<float>(os::geo::unitsToDegrees(unshift(previousX_)));
    fix.latitude = static_cast<float>(os::geo::unitsToDegrees(unshift(previousY_)));
    fix.flags |= app::GpsFix::FIX_POSITION;
    fix.time = os::DateTime::fromUnixTime(seconds);
    fix.flags |= app::GpsFix::FIX_TIME;
    // 0 means none, so an altitude that truncated to 0 when written, such as 0.05 m, comes back
    // without its flag. A stored 473 gives 47.3 m.
    if (ellipsoid != 0) {
        fix.geoidSeparation = static_cast<float>(ellipsoid * 0.1);
        fix.flags |= app::GpsFix::FIX_GEOID_SEPARATION;
    }
    if (seaLevel != 0) {
        fix.altitude = static_cast<float>(seaLevel * 0.1);
        fix.flags |= app::GpsFix::FIX_ALTITUDE;
    }
    // Unlike the altitudes, a speed of 0 is a real value here: standing still keeps FIX_SPEED.
    if (speed != 0xFFFFFFFFu) {
        fix.speed = static_cast<float>(speed * 0.1);
        fix.flags |= app::GpsFix::FIX_SPEED;
    }
    if (r[25] != 0xFF) {
        fix.hdop = static_cast<float>(r[25] * 0.1);
        fix.flags |= app::GpsFix::FIX_HDOP;
    }
    if (r[26] != 0xFF) {
        fix.vdop = static_cast<float>(r[26] * 0.1);
        fix.flags |= app::GpsFix::FIX_VDOP;
    }
    if (r[27] != 0xFF) {
        fix.satellitesUsed = r[27];
        fix.flags |= app::GpsFix::FIX_SATELLITES_USED;
    }
    if (r[28] != 0xFF) {
        fix.fixMode = r[28];
        fix.flags |= app::GpsFix::FIX_MODE;
    }
    return true;
}

// --- Writer -------------------------------------------------------------------------------------------

PositionStreamWriter::PositionStreamWriter(os::OutputStream& stream) : stream_(stream) {
    // write() takes position 0 to mean an empty stream, which holds only because the position is
    // at the end.
    stream_.seek(0, os::kSeekEnd);
}

void PositionStreamWriter::write(const app::GpsFix& fix) {
    if (stream_.tell() == 0) {
        std::uint8_t version[Format::kHeaderSize];
        writeU32At(version, static_cast<std::uint32_t>(Format::kVersion));
        os::OutputStream::writeAll(stream_, version, Format::kHeaderSize);
    }
    // Position and time are stored without looking at their flags, and the reader sets both flags
    // for every full record, so callers should pass only fixes that have them.
    const std::int32_t x = os::geo::degreesToUnits(static_cast<double>(fix.longitude));
    const std::int32_t y = os::geo::degreesToUnits(static_cast<double>(fix.latitude));
    // The arithmetic shift rounds down, not toward zero: -33 becomes -2 and reads back as -64,
    // while 33 becomes 1 and reads back as 32.
    const std::int32_t shiftedX = x >> Format::kCoordinateShift;
    const std::int32_t shiftedY = y >> Format::kCoordinateShift;

    std::uint8_t r[Format::kRecordSize];
    r[0] = Format::kFullRecord;
    writeU32At(r + 1, static_cast<std::uint32_t>(shiftedX));
    writeU32At(r + 5, static_cast<std::uint32_t>(shiftedY));
    const std::int32_t ellipsoid =
        fix.has(app::GpsFix::FIX_GEOID_SEPARATION) ? truncateToInt32(fix.geoidSeparation * 10.0f) : 0;
    const std::int32_t seaLevel =
        fix.has(app::GpsFix::FIX_ALTITUDE) ? truncateToInt32(fix.altitude * 10.0f) : 0;
    writeU32At(r + 9, static_cast<std::uint32_t>(ellipsoid));
    writeU32At(r + 13, static_cast<std::uint32_t>(seaLevel));
    writeU32At(r + 17, fix.time.toUnixTime());
    writeU32At(r + 21, fix.has(app::GpsFix::FIX_SPEED) ? truncateToSpeed(fix.speed * 10.0f) : 0xFFFFFFFFu);
    r[25] = dilutionByte(fix, app::GpsFix::FIX_HDOP, fix.hdop);
    r[26] = dilutionByte(fix, app::GpsFix::FIX_VDOP, fix.vdop);
    // The range is checked before narrowing, as a count of 300 would otherwise be stored as a
    // believable 44.
    r[27] = fix.has(app::GpsFix::FIX_SATELLITES_USED) && fix.satellitesUsed >= 0 && fix.satellitesUsed < 128
                ? static_cast<std::uint8_t>(fix.satellitesUsed)
                : 0xFF;
    r[28] = fix.has(app::GpsFix::FIX_MODE) ? static_cast<std::uint8_t>(fix.fixMode & 0xFF) : 0xFF;
    os::OutputStream::writeAll(stream_, r, Format::kRecordSize);

    // Updated only after the whole record went out, so a write that throws leaves lastFix() at the
    // previous fix.
    lastFix_ = fix;
    previousX_ = shiftedX;
    previousY_ = shiftedY;
}

}  // namespace tracks
