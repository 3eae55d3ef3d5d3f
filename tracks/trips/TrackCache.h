// A trip's polyline kept beside its position stream, already simplified for
// four map scale levels, so that the map draws a long trip without reading
// the stream.  The file (".gp", little-endian):
//   0-3   "MPF1"
//   4-7   uint32: the stream records the cache covers
//   then block sets to the end: one block per kept level (0, 5, 15, 20 in
//   that order), a block being a uint32 count n and n points of int32 x
//   then int32 y in map units.  The first set holds the levels as they were
//   when the file was made; every later set only the points one append
//   added, so a growing trip never rewrites what is on disk.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"

namespace tracks {

// Shared by the copies of a trip's record: the count lives in the object
// and starts at 1; release deletes it with the last reference.
class TripTrackCache {
public:
    static constexpr std::uint32_t kLevelCount = 29;
    static constexpr std::uint32_t kKeptLevelCount = 4;
    static constexpr std::uint32_t kKeptLevels[kKeptLevelCount] = {0, 5, 15, 20};
    // Metres a point may lie off the simplified line at each kept level.
    static constexpr float kTolerances[kKeptLevelCount] = {0.5f, 5.0f, 500.0f, 5000.0f};
    // Records read from the stream per append while refreshing, so that a
    // long trip is simplified a batch at a time.
    static constexpr std::uint32_t kRefreshBatch = 50000;

    // Loads the file at path.  A missing or damaged file leaves the cache
    // empty with total 0 and the file deleted, to be rebuilt by the next
    // refresh.
    explicit TripTrackCache(const os::String& path);
    TripTrackCache(const TripTrackCache&) = delete;
    TripTrackCache& operator=(const TripTrackCache&) = delete;

    void addRef() { ++references_; }
    // Deletes the object when this was the last reference.
    void release();
    std::int32_t referenceCount() const { return references_; }

    const os::String& path() const { return path_; }
    // The stream records the cache covers.
    std::uint32_t total() const { return total_; }

    // One batch of stream positions in map units, in order.  The batch is
    // simplified in place, level after level, so each kept level holds a
    // subset of the previous one's points; a batch of fewer than 3 points
    // is kept whole.  While the file holds data, the points each level
    // gained wait in a block set for the next save.
    void append(os::Vector<os::Point>& points);
    // Writes the file: all of it when it does not exist or is empty, else
    // the waiting block set at its end and the total again.  Failures are
    // swallowed, leaving the file as far as it was written.
    void save();
    // Every level emptied, total 0, the file deleted.
    void clear();
    // The first level from the given one down to 0 that holds points; level
    // 0's (possibly empty) when none does.  Levels above 28 count as 28.
    const os::Vector<os::Point>& pointsForLevel(std::uint32_t level) const;

    // Brings the cache up to the position stream at streamPath: the records
    // beyond those it covers are appended in batches of kRefreshBatch, then
    // the cache is saved.  Nothing happens when it covers them all already;
    // a stream that cannot be read leaves the cache as it was.
    void refreshFromStream(const os::String& streamPath);

private:
    ~TripTrackCache();
    // Throws os::IOException for a damaged file; the constructor clears.
    void load();

    std::int32_t references_ = 1;
    os::String path_;
    std::uint32_t total_ = 0;
    os::Vector<os::Point> levels_[kLevelCount];
    os::CBufferOutputStream pending_;
};

// The points the map layer walks: a first span, then a second (the stored
// points of a trip in progress, then its recent ones).
class TrackPolyline {
public:
    TrackPolyline(const os::Point* first, std::uint32_t firstCount, const os::Point* second,
                  std::uint32_t secondCount);

    bool hasPoint() const;
    // Moves to the next point; false, with the current point {0, 0}, past
    // the last.
    bool next();
    const os::Point& current() const { return current_; }

private:
    const os::Point* first_;
    std::uint32_t firstCount_;
    const os::Point* second_;
    std::uint32_t secondCount_;
    std::uint32_t index_ = 0;
    os::Point current_;
};

}  // namespace tracks
