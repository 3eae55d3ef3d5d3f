// The zones of the world as polygons, read from "timezones.tz" in the
// program folder, so that the device can follow the vehicle across time
// zones: for a position and a fix time the database finds the zone that
// holds them and makes it the device's zone.
//
// The file is organised in validity periods: block 0 holds zones valid at
// all times, each later block the zones of one period.  Neighbouring zones
// share their borders (polylines), referenced forward from one zone and
// reversed from the other.  All numbers are little-endian; offsets are
// absolute.
//
// The file is outside data: every count and offset is checked against the
// file, and one lookup reads a bounded multiple of the file's size, so a
// damaged file gives os::IOException, never a crash or an endless read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "device/time/TimeZones.h"
#include "platform/DeviceClock.h"

namespace device {

// Reads the zone file: bounds-checked reads under a budget of bytes.
class TimeZoneFile {
public:
    // Takes the stream.
    explicit TimeZoneFile(os::InputStream* stream);
    ~TimeZoneFile();
    TimeZoneFile(const TimeZoneFile&) = delete;
    TimeZoneFile& operator=(const TimeZoneFile&) = delete;

    std::uint64_t size() const { return size_; }
    void seek(std::uint64_t offset);
    std::uint64_t position();
    bool atEnd();
    // Exactly count bytes, or os::EOFException.
    void read(void* buffer, std::uint32_t count);
    std::uint8_t readU8();
    std::uint32_t readU32();
    // Throws unless count items of itemSize bytes fit between the position
    // and the end of the file.
    void expect(std::uint64_t count, std::uint32_t itemSize);
    // A new allowance of bytes, for one lookup.
    void resetBudget();

private:
    std::unique_ptr<os::InputStream> stream_;
    std::uint64_t size_;
    std::uint64_t budget_ = 0;
};

class TimeZonePolyline {
public:
    explicit TimeZonePolyline(std::uint32_t offset) : offset_(offset) {}
    void load(TimeZoneFile& file);
    const std::vector<os::Point>& points() const { return points_; }

private:
    std::uint32_t offset_;
    std::vector<os::Point> points_;
};

class TimeZonePolygon {
public:
    explicit TimeZonePolygon(std::uint32_t offset) : offset_(offset) {}
    std::uint32_t offset() const { return offset_; }
    bool isLoaded() const { return loaded_; }
    void load(TimeZoneFile& file);
    void unload();
    // The chains joined into one ring, edges and corners inside.
    bool contains(const os::Point& point) const;

private:
    struct Chain {
        std::uint8_t direction;
        std::unique_ptr<TimeZonePolyline> polyline;
    };
    std::uint32_t offset_;
    std::vector<Chain> chains_;
    bool loaded_ = false;
};

class TimeZoneRecord {
public:
    static constexpr std::uint32_t kRecordSize = 150;
    static constexpr std::uint8_t kOuter = 'o';
    static constexpr std::uint8_t kHole = 'i';

    // Reads the record at offset with its part references.
    TimeZoneRecord(TimeZoneFile& file, std::uint32_t offset, const os::DateTime& from,
                   const os::DateTime& until);

    std::uint32_t offset() const { return offset_; }
    const os::DateTime& validFrom() const { return from_; }
    const os::DateTime& validUntil() const { return until_; }
    bool holdsAt(const os::DateTime& when) const;

    // At most 32 characters, up to the first zero.
    os::String keyName() const;
    os::String daylightName() const;
    std::int16_t bias() const;
    std::int16_t daylightBias() const;
    PackedDate standardDate() const;
    PackedDate daylightDate() const;

    const std::vector<TimeZonePolygon>& outers() const { return outers_; }
    const std::vector<TimeZonePolygon>& holes() const { return holes_; }
    // Where the record's data ends: the greatest end of its polygons' chain
    // lists and of their polylines.
    std::uint64_t dataEnd(TimeZoneFile& file) const;

    void loadPolygons(TimeZoneFile& file);
    void unloadPolygons();
    bool polygonsLoaded() const { return loaded_; }
    // In no hole and in at least one outer ring.
    bool contains(const os::Point& point) const;

private:
    std::uint32_t offset_;
    std::uint8_t record_[kRecordSize] = {};
    std::vector<TimeZonePolygon> outers_;
    std::vector<TimeZonePolygon> holes_;
    bool loaded_ = false;
    os::DateTime from_;
    os::DateTime until_;
};

// Where a zone that was found goes.
class TimeZoneTarget {
public:
    virtual ~TimeZoneTarget() = default;
    virtual void setTimeZone(const os::String& keyName, const os::String& daylightName, std::int16_t bias,
                             std::int16_t daylightBias, const PackedDate& standardDate,
                             const PackedDate& daylightDate) = 0;
    // The process's zone (device::setTimeZone).
    static TimeZoneTarget& process();
};

class TimeZoneDatabase {
public:
    static constexpr const char16_t* kFileName = u"timezones.tz";
    static constexpr std::uint32_t kBlockSize = 4096;

    // Reads stream (taken); now gives the current UTC time, which decides
    // which periods are over.
    TimeZoneDatabase(os::InputStream* stream, TimeZoneTarget& target, std::function<os::DateTime()> now);
    ~TimeZoneDatabase();
    TimeZoneDatabase(const TimeZoneDatabase&) = delete;
    TimeZoneDatabase& operator=(const TimeZoneDatabase&) = delete;

    // When holder is empty, opens "timezones.tz" in programFolder (a device
    // path); a missing file or one that does not start right leaves it empty.
    static void open(std::unique_ptr<TimeZoneDatabase>& holder, const os::String& programFolder);
    static void open(std::unique_ptr<TimeZoneDatabase>& holder, const os::String& programFolder,
                     TimeZoneTarget& target, std::function<os::DateTime()> now);
    static void close(std::unique_ptr<TimeZoneDatabase>& holder) { holder.reset(); }
    static bool isSupported() { return true; }

    // Whether the file starts with "timezone".
    bool checkHeader();
    // True when a zone holding the position at when (UTC) was found and made
    // the zone; false when the current zone still holds or none does.
    // A damaged file throws os::IOException.
    bool lookup(float latitude, float longitude, const os::DateTime& when);

    // The file's coordinates of a position: 32767 is 180 degrees of
    // longitude and 90 of latitude.
    static os::Point pointOf(float latitude, float longitude);

    const TimeZoneRecord* current() const { return current_.get(); }
    // Reads every block's zones into zones(); public for the fuzz target.
    void readIndex();
    const std::vector<std::unique_ptr<TimeZoneRecord>>& zones() const { return zones_; }

private:
    TimeZoneFile file_;
    TimeZoneTarget& target_;
    std::function<os::DateTime()> now_;
    std::vector<std::unique_ptr<TimeZoneRecord>> zones_;
    std::unique_ptr<TimeZoneRecord> current_;
};

// The fix processor's zone service over the database, when it is open.
class TimeZoneDatabaseService final : public platform::TimeZoneService {
public:
    // The fix processor asks from the thread that hands it fixes while the
    // application opens and closes the database: the database is held
    // under a lock.
    void open(const os::String& programFolder) {
        std::lock_guard<std::mutex> hold(lock_);
        TimeZoneDatabase::open(database_, programFolder);
    }
    void open(std::unique_ptr<TimeZoneDatabase> database) {
        std::lock_guard<std::mutex> hold(lock_);
        database_ = std::move(database);
    }
    void close() {
        std::lock_guard<std::mutex> hold(lock_);
        TimeZoneDatabase::close(database_);
    }
    bool isOpen() const {
        std::lock_guard<std::mutex> hold(lock_);
        return database_ != nullptr;
    }
    // Does nothing while closed; a damaged file leaves the zone as it is.
    void setFromPosition(float latitude, float longitude, const platform::SystemTime& fixTime) override;

private:
    mutable std::mutex lock_;
    std::unique_ptr<TimeZoneDatabase> database_;
};

}  // namespace device
