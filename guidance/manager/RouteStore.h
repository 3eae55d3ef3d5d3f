// The active route's start point and targets in "DataRoute.bin" in the
// content root, so that a route survives a restart: no geometry, only the
// points, and the route is calculated again from them at the next start.
//
// The file is CRC-framed (base/streams/CrcFile.h).  Its payload:
//
//     "R" "5" | header length h (10) | extra length (0) | string count (0)
//     | u64 seconds since 1970 UTC | extra block | strings | point list
//
// all little-endian; the point list (u32 count, then records) is there only
// when the route has targets.  A record is a tag byte whose bits tell which
// parts follow (position, a flags word, a name and bytes the reader skips),
// an int32 shape count with its points, a 16-bit type and a 16-bit value.
// Positions are map units shifted left by one bit.  Strings are a u32 count
// of UTF-16 units and the units.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "app/route/RouteDescription.h"
#include "base/files/Path.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace guidance {

class RoutePoint;

// "DataRoute.bin" in the content root.
os::Path routeStorePath();

// Tag bits of a point record.
struct RouteStoreTag {
    static constexpr std::uint8_t kStart = 0x01;
    static constexpr std::uint8_t kPosition = 0x02;
    static constexpr std::uint8_t kFlagsWord = 0x04;
    static constexpr std::uint8_t kByte08 = 0x08;
    static constexpr std::uint8_t kName = 0x10;
    static constexpr std::uint8_t kByte20 = 0x20;
    static constexpr std::uint8_t kWord40 = 0x40;
};

// Writes the payload as of writtenAt (seconds since 1970 UTC).  Without a
// start only the header goes out.  The start, then every target that is a
// plan target or was not emitted by route building, each with its
// position, shape, name, type and tag; the other targets are left out.
// Failures of the stream pass through.
void writeRouteStorePayload(os::OutputStream& out, std::uint64_t writtenAt, const app::RoutePlanPoint* start,
                            std::span<const RoutePoint* const> targets);

// What a payload turned out to hold.
enum class StoredRoute {
    // "R1" to "R4": an older store, ignored.
    kOldVersion,
    // Written more than six hours before now.
    kExpired,
    // Nothing follows the header: no route.
    kHeaderOnly,
    // Points follow, and were not asked for.
    kNotRead,
    // The strings and points are in the description.
    kPoints,
};

// Reads a payload standing at its start at now (seconds since 1970 UTC);
// with readPoints the description gets the strings and points.  Throws
// os::IOException when the payload is damaged: another letter or version,
// a count beyond the bytes left, or fewer bytes than a value needs.
StoredRoute readRouteStorePayload(os::InputStream& payload, std::uint64_t now, bool readPoints,
                                  app::RouteDescription& out);

// What loading the store file came to.
enum class RouteStoreLoad {
    // Nothing to calculate again: no file, an older, expired or empty one,
    // or one whose points were not asked for.
    kNoRoute,
    // The description holds the route.
    kRoute,
    // The file is damaged and was forgotten; the user is to be told.
    kDamaged,
};

// The store file: what the route manager calls to save, load and forget the
// active route.
class RouteStore {
public:
    // Seconds since 1970 UTC.
    using Clock = std::function<std::uint64_t()>;

    // The file at path (routeStorePath in the program); an empty clock is
    // the system's.
    explicit RouteStore(os::Path path, Clock clock = Clock());

    const os::Path& path() const { return path_; }

    // Sets "LoadActiveRoute", writes "DataRoute.tmp" beside the file and
    // copies it over the file, keeping the old file as a backup (the file
    // name with ".tmp" added) until the copy succeeded.  Without a start a
    // header-only file results.  An exception while writing leaves the
    // file untouched and passes to the caller.
    void save(const app::RoutePlanPoint* start, std::span<const RoutePoint* const> targets);
    // Clears "LoadActiveRoute" and deletes the file.
    void forget();
    // Reads the file: kRoute when out holds a route to be calculated again
    // (within six hours, with "LoadActiveRoute" set, at least three points
    // or two at least 500 m apart).  A damaged file is forgotten and
    // reported as kDamaged; a missing or older file gives kNoRoute.
    RouteStoreLoad load(app::RouteDescription& out);

private:
    os::Path path_;
    Clock clock_;
};

}  // namespace guidance
