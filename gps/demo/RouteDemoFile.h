// "RouteDemo.bin": the active route's points as the route demo drives them.
// The demo source records the route into it on the application thread and
// its player thread reads it back point by point, so the route itself is
// never touched by the player.  The file is a flat run of 24-byte
// little-endian records, one per route point in route order:
//
//   0  int32   x, map units
//   4  int32   y, map units
//   8  uint32  the route point's value word, carried unchanged
//  12  uint8   speed in km/h, at least 5
//  13  uint8   1 when the point turns by 30 degrees or more
//  14  uint8   1 for a slow point
//  15  uint8   1 for a point without GPS signal
//  16  float   metres to the next point (0 in the last record)
//  20  float   bearing to the next point in degrees (0 in the last record)
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"

namespace os {
class BufferedInputStream;
class BufferedOutputStream;
class InputStream;
}  // namespace os

namespace gps {

inline constexpr std::uint32_t kRouteDemoRecordSize = 24;
// The slowest speed a point is driven at, in km/h.
inline constexpr std::int32_t kRouteDemoSlowestSpeed = 5;
// A turn of at least this many degrees either way makes a sharp turn.
inline constexpr std::int32_t kRouteDemoSharpTurn = 30;
// No two map points lie further apart than this many metres; a longer
// segment comes from a damaged file.
inline constexpr float kRouteDemoLongestSegment = 5.0e7f;

struct RouteDemoRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t value = 0;
    std::uint8_t speed = kRouteDemoSlowestSpeed;
    bool sharpTurn = false;
    bool slowPoint = false;
    bool noSignal = false;
    float segmentLength = 0.0f;
    float segmentBearing = 0.0f;

    bool operator==(const RouteDemoRecord&) const = default;
};

void encodeRouteDemoRecord(const RouteDemoRecord& record, std::uint8_t (&out)[kRouteDemoRecordSize]);
// The record the bytes hold.  Bytes that no recorder writes (a speed below
// 5, flag bytes other than 0 and 1, a length or bearing that is no number,
// negative or out of range) throw os::FormatException naming the file.
RouteDemoRecord decodeRouteDemoRecord(const std::uint8_t (&in)[kRouteDemoRecordSize]);
// The next record of the stream; fewer than 24 bytes left throw
// os::EOFException.
RouteDemoRecord readRouteDemoRecord(os::InputStream& in);

// What the recorder takes of one route point.
struct RouteDemoPoint {
    os::Point position{0, 0};
    std::uint32_t value = 0;
    // km/h; raised to 5, cut to 255.
    std::int32_t speed = 0;
    // Degrees, positive to the right.
    std::int32_t turnAngle = 0;
    bool slowPoint = false;
    bool noSignal = false;
};

// Writes the records of one route and reads them back.  At most one of its
// streams is open at a time: reading closes the writer and writing the
// reader.  Not locked: the demo resets and fills it only while its player
// thread is not running, and the player alone reads it.
class RouteDemoFile {
public:
    static constexpr std::uint32_t kBufferSize = 4096;

    // The file; an empty path stands for "RouteDemo.bin" in the content
    // root, looked up on first use.
    explicit RouteDemoFile(os::Path path = os::Path());
    ~RouteDemoFile();
    RouteDemoFile(const RouteDemoFile&) = delete;
    RouteDemoFile& operator=(const RouteDemoFile&) = delete;

    // Closes both streams, deletes the file, and forgets the records and
    // any failure.
    void reset();
    // Completes the pending record with the length and bearing to this
    // point and writes it; the point becomes the pending record.  A write
    // failure is kept for flushPending rather than thrown here.
    void append(const RouteDemoPoint& point);
    // Writes the pending record and closes the writer, so that everything
    // lies in the file; throws os::IOException when this or an earlier
    // write failed.
    void flushPending();
    // Record index as it lies in the file; os::IOException (or a subclass)
    // when the file does not hold it, os::FormatException when it is
    // damaged.
    RouteDemoRecord readRecord(std::uint32_t index);

    // Records written.
    std::uint32_t count() const { return count_; }
    const os::Path& path();

private:
    void write(const RouteDemoRecord& record);
    void closeWriter();
    void closeReader();

    os::Path path_;
    std::uint32_t count_ = 0;
    std::unique_ptr<os::BufferedInputStream> reader_;
    std::unique_ptr<os::BufferedOutputStream> writer_;
    RouteDemoRecord pending_;
    bool hasPending_ = false;
    // The message of the first write that failed since the last reset.
    std::unique_ptr<os::String> failure_;
};

}  // namespace gps
