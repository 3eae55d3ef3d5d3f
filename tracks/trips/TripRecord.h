// One recorded trip as the trips store keeps it: its start and finish
// points, the name of the position stream that holds its fixes, distance,
// average speed, bounds and whether the map shows it.  Copies share the
// trip's track cache.
//
// In files (little-endian; a text is one byte of length in UTF-16 units,
// 0 to 255, then that many UTF-16LE units):
//   u32 point count, per point: s32 time, s32 x, s32 y, text name;
//   u32 distance, s32 average speed, 4 x s32 bounds, u8 visible,
//   text stream file name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class DataReader;
class DataWriter;
}  // namespace os

namespace tracks {

class TripTrackCache;
class TrackPolyline;

struct TripPoint {
    os::String name;        // the place, may be empty
    std::int32_t time = 0;  // seconds since 1970-01-01 UTC
    std::int32_t x = 0;     // map units
    std::int32_t y = 0;
};

class TripRecord {
public:
    // Longer texts are stored cut to this many UTF-16 units.
    static constexpr std::uint32_t kMaxTextUnits = 255;
    // The track cache file is the stream file name followed by this.
    static constexpr const char16_t* kCacheSuffix = u".gp";

    TripRecord();
    // One point, distance and speed 0, hidden, the stream file name made
    // from the point, and its track cache created.
    explicit TripRecord(const TripPoint& start);
    TripRecord(const TripRecord& other);
    TripRecord& operator=(const TripRecord& other);
    ~TripRecord();

    // The 24 lowercase hexadecimal digits of the start's time, x and y as
    // little-endian int32 values, two digits a byte, high digit first.
    static os::String streamNameFor(const TripPoint& start);

    // Throws os::IOException when the stream fails.
    void writeTo(os::DataWriter& writer) const;
    // Throws os::IOException when the data ends inside the record.  A
    // visible record refreshes its cache afterwards.
    void readFrom(os::DataReader& reader);
    // The same without touching any file: the record has no cache after.
    void readFields(os::DataReader& reader);

    // A new cache on the stream's ".gp" file beside the stream (found in the
    // trip roots, else in the data folder), replacing the record's.
    void createCache();
    // Brings the cache up to the records of the stream; errors are ignored.
    void refreshCache();
    // Shown only when the stream file exists; showing refreshes the cache.
    void setVisible(bool show);
    // The cache's points for the map scale level as one span; empty without
    // a cache.
    TrackPolyline polyline(std::int32_t level) const;
    // Deletes the stream and cache files found in the trip roots; false on
    // an os::IOException.  Files that are not there are ignored.
    bool deleteFiles() const;

    // The time of the first point, 0 without points.
    std::int32_t startTime() const { return points.empty() ? 0 : points.front().time; }
    const std::shared_ptr<TripTrackCache>& cache() const { return cache_; }

    std::vector<TripPoint> points;
    os::String streamFileName;
    std::uint32_t distance = 0;     // metres
    std::int32_t averageSpeed = 0;  // km/h, nearest integer
    os::Rect bounds;                // map units
    bool visible = false;

private:
    std::shared_ptr<TripTrackCache> cache_;
};

// The folders that may hold trips' files, searched in order.  Built on first
// use, by default with the one data folder.
class TripRoots {
public:
    using Builder = std::function<void(std::vector<os::Path>& roots)>;

    static const std::vector<os::Path>& list();
    // Forgets the list; the next use builds it anew.
    static void clear();
    // How the list is built; null puts the data folder alone back.
    static void setBuilder(Builder builder);
    // The program's fixed folder of personal data, where new trip files go;
    // empty when it cannot be made.
    static os::Path dataFolder();
};

// The path of the file name in the first trip root that is a folder and
// holds it; empty when none does.
os::Path resolveTripFile(const os::String& name);

}  // namespace tracks
