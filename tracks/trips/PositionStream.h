// A trip's positions on disk: a version word, then one fixed-size record per
// GPS fix, appended while the trip runs and read back to draw, export, replay
// or centre on it.  Records keep one size so that a reader can seek straight
// to any of them (the last few hundred for a replay, the first one a track
// cache does not cover yet).
//
// Little-endian throughout.  A record:
//   0      0xFF
//   1-4    longitude in map units shifted right by 5 (arithmetic)
//   5-8    latitude likewise
//   9-12   altitude above the ellipsoid (the fix's geoid separation, flag
//          0x20) in decimetres, 0 for none
//   13-16  altitude above sea level in decimetres, 0 for none
//   17-20  seconds since 1970-01-01 UTC
//   21-24  speed in 0.1 km/h, 0xFFFFFFFF for none
//   25     horizontal dilution x 10, 255 for none or 25.0 and more
//   26     vertical dilution likewise
//   27     satellites used, 255 for none or 128 and more
//   28     fix mode (low 8 bits), 255 for none
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace tracks {

struct PositionStreamFormat {
    static constexpr std::int32_t kVersion = 1;
    static constexpr std::uint32_t kHeaderSize = 4;
    static constexpr std::uint32_t kRecordSize = 29;
    static constexpr std::uint8_t kFullRecord = 0xFF;
    // Coordinates are kept to 32 map units, so that a record's position fits
    // the shifted word and reads back on the same grid.
    static constexpr std::int32_t kCoordinateShift = 5;
};

// Reads the records of a stream that the caller owns (and, as a rule,
// buffers).  Holds no data of its own besides the last position read.
class PositionStreamReader {
public:
    // Reads the version word; one other than 1 throws os::IOException
    // "PositionStreamReader: Unsupported version format" (error code -1),
    // and so does a stream too short to hold it.
    explicit PositionStreamReader(os::InputStream& stream);

    // (size - 4) / 29; 0 for a stream of fewer than 4 bytes.
    std::uint32_t recordCount();
    // absolute: to record n (byte 4 + 29n); otherwise n records forward.
    // Throws os::IOException for a target beyond the end of the stream.
    void seek(std::uint32_t n, bool absolute);
    bool atEnd();
    // The next record into fix (cleared first).  False, with the fix
    // cleared, when the stream ends inside the record or the record is not
    // a full one; the record's bytes are consumed either way, so a caller
    // looping until atEnd always gets there.
    bool readNext(app::GpsFix& fix);

private:
    os::InputStream& stream_;
    std::int32_t previousX_ = 0;
    std::int32_t previousY_ = 0;
};

// Appends full records to a stream the caller owns; writes the version word
// first when the stream is empty.  Failures of the stream pass through as
// os::IOException.
class PositionStreamWriter {
public:
    // Moves the stream to its end.
    explicit PositionStreamWriter(os::OutputStream& stream);

    void write(const app::GpsFix& fix);
    // The fix last written; the empty fix before the first.
    const app::GpsFix& lastFix() const { return lastFix_; }

private:
    os::OutputStream& stream_;
    std::int32_t previousX_ = 0;
    std::int32_t previousY_ = 0;
    app::GpsFix lastFix_;
};

}  // namespace tracks
