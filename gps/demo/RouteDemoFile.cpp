/*
 * Stores a route as fixed-size records and reads them back by index. append stays one point
 * behind, because a record needs the distance and bearing to its successor; write encodes the
 * finished record into a buffered stream, and flushPending adds the last one and closes the
 * stream. readRecord closes the writer, seeks to the index and has the bytes checked while
 * decoding. Write failures are kept in failure_ until flushPending throws them, and reset clears
 * them.
 */
#include "gps/demo/RouteDemoFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "app/content/ContentFolders.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"

namespace gps {

namespace {

// Lowest byte first whatever the machine's own order: 0xDEADBEEF becomes EF BE AD DE.
void routeDemoPut32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t routeDemoGet32(const std::uint8_t* in) {
    // Each byte is widened before the shift, since a plain byte would become a signed int and
    // overflow when 0x80 or more is shifted by 24.
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
           std::uint32_t(in[3]) << 24;
}

bool routeDemoFlagByte(std::uint8_t byte) { return byte <= 1; }

[[noreturn]] void routeDemoDamaged() { throw os::FormatException(u"RouteDemo.bin: damaged record"); }

}  // namespace

void encodeRouteDemoRecord(const RouteDemoRecord& record, std::uint8_t (&out)[kRouteDemoRecordSize]) {
    // Negative coordinates pass through as their 32-bit pattern: -5 is stored as FB FF FF FF and
    // cast back when decoding.
    routeDemoPut32(out, static_cast<std::uint32_t>(record.x));
    routeDemoPut32(out + 4, static_cast<std::uint32_t>(record.y));
    routeDemoPut32(out + 8, record.value);
    out[12] = record.speed;
    out[13] = record.sharpTurn ? 1 : 0;
    out[14] = record.slowPoint ? 1 : 0;
    out[15] = record.noSignal ? 1 : 0;
    routeDemoPut32(out + 16, std::bit_cast<std::uint32_t>(record.segmentLength));
    routeDemoPut32(out + 20, std::bit_cast<std::uint32_t>(record.segmentBearing));
}

RouteDemoRecord decodeRouteDemoRecord(const std::uint8_t (&in)[kRouteDemoRecordSize]) {
    RouteDemoRecord record;
    record.x = static_cast<std::int32_t>(routeDemoGet32(in));
    record.y = static_cast<std::int32_t>(routeDemoGet32(in + 4));
    record.value = routeDemoGet32(in + 8);
    record.speed = in[12];
    if (record.speed < kRouteDemoSlowestSpeed) routeDemoDamaged();
    if (!routeDemoFlagByte(in[13]) || !routeDemoFlagByte(in[14]) || !routeDemoFlagByte(in[15]))
        routeDemoDamaged();
    record.sharpTurn = in[13] != 0;
    record.slowPoint = in[14] != 0;
    record.noSignal = in[15] != 0;
    record.segmentLength = std::bit_cast<float>(routeDemoGet32(in + 16));
    record.segmentBearing = std::bit_cast<float>(routeDemoGet32(in + 20));
    // The player divides by the speed and walks the lengths: a length that
    // is no number or runs backwards would move the vehicle nowhere sane.
    if (!(record.segmentLength >= 0.0f && record.segmentLength <= kRouteDemoLongestSegment))
        routeDemoDamaged();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(record.segmentBearing >= 0.0f && record.segmentBearing < 360.0f)) routeDemoDamaged();
    return record;
}

RouteDemoRecord readRouteDemoRecord(os::InputStream& in) {
    std::uint8_t bytes[kRouteDemoRecordSize];
    std::uint32_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the record is full.
    // Zero bytes mean the end, also in the middle of a record.
    while (got < kRouteDemoRecordSize) {
        const std::uint32_t n = in.read(bytes + got, kRouteDemoRecordSize - got);
        if (n == 0) throw os::EOFException();
        got += n;
    }
    return decodeRouteDemoRecord(bytes);
}

RouteDemoFile::RouteDemoFile(os::Path path) : path_(std::move(path)) {}

// A record still pending is not written here; flushPending has to be called before.
RouteDemoFile::~RouteDemoFile() {
    // The streams close quietly; the file stays for whoever wants to look.
    reader_.reset();
    writer_.reset();
}

const os::Path& RouteDemoFile::path() {
    if (path_.isEmpty()) path_ = app::ContentFolders::root().join(os::String(u"RouteDemo.bin"));
    return path_;
}

void RouteDemoFile::closeWriter() {
    if (!writer_) return;
    // Taken out of the member first: if close throws, writer_ is already empty and no later call
    // closes the same stream again.
    std::unique_ptr<os::BufferedOutputStream> writer = std::move(writer_);
    writer->close();
}

void RouteDemoFile::closeReader() { reader_.reset(); }

void RouteDemoFile::reset() {
    closeReader();
    try {
        closeWriter();
    } catch (const os::IOException&) {
        // The file goes anyway.
    }
    os::File::remove(path(), false);
    count_ = 0;
    hasPending_ = false;
    failure_.reset();
}

void RouteDemoFile::write(const RouteDemoRecord& record) {
    // After one failure nothing more is written, so no record can land at the index of a lost one.
    if (failure_) return;
    try {
        closeReader();
        if (!writer_) {
            auto* file = new os::FileOutputStream(path().text(), false);
            writer_ = std::make_unique<os::BufferedOutputStream>(file, kBufferSize);
            // A writer opened again after a read has records in front of it: with four in the
            // file, the next starts at byte 96.
            writer_->seek(0, os::kSeekEnd);
        }
        std::uint8_t bytes[kRouteDemoRecordSize];
        encodeRouteDemoRecord(record, bytes);
        os::OutputStream::writeAll(*writer_, bytes, kRouteDemoRecordSize);
        ++count_;
    } catch (const os::IOException& failure) {
        // Only the text is kept, and flushPending builds a new exception from it.
        failure_ = std::make_unique<os::String>(failure.messageText());
        writer_.reset();
    }
}

void RouteDemoFile::append(const RouteDemoPoint& point) {
    RouteDemoRecord next;
    next.x = point.position.x;
    next.y = point.position.y;
    next.value = point.value;
    // Clamped before narrowing: 3 becomes 5 and 300 becomes 255, where the cast alone would turn
    // 300 into 44.
    next.speed =
        static_cast<std::uint8_t>(std::clamp<std::int32_t>(point.speed, kRouteDemoSlowestSpeed, 255));
    next.sharpTurn = point.turnAngle >= kRouteDemoSharpTurn || point.turnAngle <= -kRouteDemoSharpTurn;
    next.slowPoint = point.slowPoint;
    next.noSignal = point.noSignal;
    if (hasPending_) {
        const os::Point from{pending_.x, pending_.y};
        pending_.segmentLength = os::geo::distance(from, point.position);
        const float bearing = os::geo::bearing(from, point.position);
        // The reader refuses a full turn; rounding must not produce one.
        pending_.segmentBearing = bearing >= 360.0f ? 0.0f : bearing;
        write(pending_);
    }
    pending_ = next;
    hasPending_ = true;
}

void RouteDemoFile::flushPending() {
    if (hasPending_) {
        // Cleared before the write, so a second flush does not store the last record twice. Its
        // length and bearing are still 0, as no successor has set them.
        hasPending_ = false;
        write(pending_);
    }
    if (!failure_) {
        try {
            // Closing can fail too, because buffered records may reach the file only now.
            closeWriter();
        } catch (const os::IOException& failure) {
            failure_ = std::make_unique<os::String>(failure.messageText());
        }
    }
    // failure_ stays set, so each further flush throws again until reset.
    if (failure_) throw os::IOException(*failure_);
}

RouteDemoRecord RouteDemoFile::readRecord(std::uint32_t index) {
    // Brings buffered records into the file before it is read. The pending record is not among
    // them.
    closeWriter();
    if (!reader_)
        reader_ =
            std::make_unique<os::BufferedInputStream>(new os::FileInputStream(path().text()), kBufferSize);
    // Widened to 64 bits before multiplying: in 32 bits, index 178956971 times 24 would wrap round
    // to byte 8.
    reader_->seek(std::int64_t(index) * kRouteDemoRecordSize, os::kSeekBegin);
    return readRouteDemoRecord(*reader_);
}

}  // namespace gps
