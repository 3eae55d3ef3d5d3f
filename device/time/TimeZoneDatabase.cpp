/*
 * Finds the time zone for a position and a moment and hands it to a TimeZoneTarget.
 * setFromPosition() takes the lock and calls lookup(), which first tries the zone found last, kept
 * with its polygons in memory, and goes to the file only when that one does not fit. readIndex()
 * then makes a TimeZoneRecord for each zone listed in the blocks that are not over, and polygons
 * are loaded zone by zone as they are tested. File access goes through TimeZoneFile, which bounds
 * offsets and the bytes read in one lookup.
 */
#include "device/time/TimeZoneDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/geometry/PolygonGeometry.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"

namespace device {

namespace {

constexpr char kZoneFileMagic[8] = {'t', 'i', 'm', 'e', 'z', 'o', 'n', 'e'};
// Eight bytes, which hold the magic in block 0, and the number of zones.
constexpr std::uint32_t kBlockHeaderSize = 12;
// Two dates of 7 bytes each and the block's length in 4.
constexpr std::uint32_t kPeriodHeaderSize = 18;
// A kind byte and a 4-byte file offset; a chain has a direction byte in place of the kind.
constexpr std::uint32_t kPartSize = 5;
constexpr std::uint32_t kChainSize = 5;
constexpr std::uint32_t kPointSize = 4;
// One lookup may read the file this many times over (shared borders are
// read once from each zone), plus a little for tiny files.
constexpr std::uint64_t kReadsPerLookup = 64;
constexpr std::uint64_t kSpareBytes = 64 * 1024;

[[noreturn]] void throwDamaged() { throw os::IOException(u"Damaged time zone file", -1); }

std::uint32_t le32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 does not
    // fit an int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The cast brings the sign back: the bytes C4 FF make 0xFFC4, which is -60.
std::int16_t le16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// This and forEver() stand for open ends, so that open periods go through the same comparisons as
// dated ones.
os::DateTime sinceAlways() { return os::DateTime::fromFields(1, 1, 1, 0, 0, 0, 0, true); }
os::DateTime forEver() { return os::DateTime::fromFields(65535, 1, 1, 0, 0, 0, 0, true); }

// A period header's date (UTC; the day of the week is not used); year 0 is
// the open end given.
os::DateTime periodDate(const std::uint8_t* bytes, const os::DateTime& openEnd) {
    const PackedDate date = readPackedDate(bytes);
    if (date.year == 0) return openEnd;
    return os::DateTime::fromFields(date.year, date.month, date.day, date.hour, date.minute, 0, 0, true);
}

os::String utf16Name(const std::uint8_t* bytes) {
    // A name that fills all 32 units has no terminator, so the length is passed along with it.
    char16_t name[32];
    std::uint32_t n = 0;
    for (; n < 32; ++n) {
        name[n] = static_cast<char16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
        if (!name[n]) break;
    }
    return os::String(n ? name : nullptr, n);
}

// A coordinate of the file: the product in double precision, rounded to
// float, truncated toward zero.
std::int32_t fileUnits(float degrees, double fullRange) {
    // With a range of 360, 90 degrees gives 16383.5 and so 16383, and -90 gives -16383. 180
    // degrees gives 32767, so longitudes from -180 to 180 fit the file's 16-bit coordinates.
    const float value = static_cast<float>(static_cast<double>(degrees) * 65534.0 / fullRange);
    // Converting a float outside the range of int32 is undefined, so such values are clamped
    // first; 2147483520 is the largest float below 2^31. The test is negated so that NaN, which
    // fails every ordering comparison, lands here too and becomes 0.
    if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483520;
    if (value >= 2147483520.0f) return 2147483520;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// --- The file ---------------------------------------------------------------------

TimeZoneFile::TimeZoneFile(os::InputStream* stream) : stream_(stream), size_(stream->size()) {
    resetBudget();
}

TimeZoneFile::~TimeZoneFile() = default;

// A file of 1000 bytes may be read for 64000 + 65536 = 129536 bytes before read() gives up. This
// bounds the work when many references lead to the same large objects.
void TimeZoneFile::resetBudget() { budget_ = size_ * kReadsPerLookup + kSpareBytes; }

void TimeZoneFile::seek(std::uint64_t offset) {
    // The offsets come straight from the file, so this is where one past the end is caught. The
    // end itself is allowed: readIndex() seeks there after the last block.
    if (offset > size_) throwDamaged();
    stream_->seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
}

std::uint64_t TimeZoneFile::position() { return static_cast<std::uint64_t>(stream_->tell()); }

bool TimeZoneFile::atEnd() { return stream_->atEnd() || position() >= size_; }

void TimeZoneFile::read(void* buffer, std::uint32_t count) {
    // The whole count is charged before anything is read, so a read that fails part way has still
    // used its share.
    if (count > budget_) throwDamaged();
    budget_ -= count;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    // The stream may return fewer bytes than asked for, so the loop goes on until all are there; a
    // read of zero bytes means the file ended too early.
    while (done < count) {
        const std::uint32_t n = stream_->read(out + done, count - done);
        if (n == 0) throw os::EOFException();
        done += n;
    }
}

std::uint8_t TimeZoneFile::readU8() {
    std::uint8_t b;
    read(&b, 1);
    return b;
}

std::uint32_t TimeZoneFile::readU32() {
    std::uint8_t b[4];
    read(b, 4);
    return le32(b);
}

void TimeZoneFile::expect(std::uint64_t count, std::uint32_t itemSize) {
    const std::uint64_t at = position();
    // Called before a buffer is sized from a count in the file, so that a damaged count cannot ask
    // for gigabytes. Dividing avoids the overflow a product could have: with 1000 bytes left and
    // items of 5, up to 200 pass. The first test keeps the subtraction from wrapping.
    if (at > size_ || count > (size_ - at) / itemSize) throwDamaged();
}

// --- Polylines and polygons -------------------------------------------------------

void TimeZonePolyline::load(TimeZoneFile& file) {
    file.seek(offset_);
    const std::uint32_t count = file.readU32();
    file.expect(count, kPointSize);
    std::vector<std::uint8_t> bytes(std::size_t(count) * kPointSize);
    if (count) file.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    points_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        points_[i].x = le16(&bytes[i * kPointSize]);
        points_[i].y = le16(&bytes[i * kPointSize + 2]);
    }
}

void TimeZonePolygon::load(TimeZoneFile& file) {
    // Loading again starts from nothing instead of adding the chains twice.
    unload();
    file.seek(offset_);
    const std::uint32_t count = file.readU32();
    file.expect(count, kChainSize);
    // All references are read in one go, because loading a polyline moves the file position away
    // from the table.
    std::vector<std::uint8_t> refs(std::size_t(count) * kChainSize);
    if (count) file.read(refs.data(), static_cast<std::uint32_t>(refs.size()));
    chains_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Chain chain{refs[i * kChainSize],
                    std::make_unique<TimeZonePolyline>(le32(&refs[i * kChainSize + 1]))};
        chain.polyline->load(file);
        chains_.push_back(std::move(chain));
    }
    // Reached only when every polyline was read; an exception on the way leaves loaded_ false.
    loaded_ = true;
}

void TimeZonePolygon::unload() {
    chains_.clear();
    loaded_ = false;
}

// Joins the chains in order into one ring, turning round those marked 'r', so that two neighbours
// can share one stored border. With (0, 0), (10, 0) forward and (0, 10), (10, 10) reversed the
// ring is (0, 0), (10, 0), (10, 10), (0, 10). The polygon must be loaded, or the ring is empty.
bool TimeZonePolygon::contains(const os::Point& point) const {
    std::vector<os::Point> ring;
    for (const Chain& chain : chains_) {
        const std::vector<os::Point>& points = chain.polyline->points();
        if (chain.direction == 'r')
            ring.insert(ring.end(), points.rbegin(), points.rend());
        else
            ring.insert(ring.end(), points.begin(), points.end());
    }
    return os::geom::pointInPolygon(ring.data(), static_cast<std::uint32_t>(ring.size()), point);
}

// --- Zone records -----------------------------------------------------------------

TimeZoneRecord::TimeZoneRecord(TimeZoneFile& file, std::uint32_t offset, const os::DateTime& from,
                               const os::DateTime& until)
    : offset_(offset), from_(from), until_(until) {
    file.seek(offset);
    file.read(record_, kRecordSize);
    // The count follows two names of 64 bytes, two biases of 2 and two dates of 7, which makes
    // 146.
    const std::uint32_t parts = le32(record_ + 146);
    file.expect(parts, kPartSize);
    std::vector<std::uint8_t> refs(std::size_t(parts) * kPartSize);
    if (parts) file.read(refs.data(), static_cast<std::uint32_t>(refs.size()));
    for (std::uint32_t i = 0; i < parts; ++i) {
        // Only the polygons' offsets are kept here; loadPolygons() reads their points later. Parts
        // of other kinds are passed over.
        const std::uint8_t kind = refs[i * kPartSize];
        const std::uint32_t polygon = le32(&refs[i * kPartSize + 1]);
        if (kind == kOuter)
            outers_.emplace_back(polygon);
        else if (kind == kHole)
            holes_.emplace_back(polygon);
    }
}

bool TimeZoneRecord::holdsAt(const os::DateTime& when) const {
    // The start belongs to the period and the end does not, so of two periods that meet, only the
    // later one holds at the shared moment.
    return os::DateTime::compare(from_, when) <= 0 && os::DateTime::compare(when, until_) < 0;
}

// The getters decode the raw record kept in memory, so they need neither the file nor the
// polygons.
os::String TimeZoneRecord::keyName() const { return utf16Name(record_); }
os::String TimeZoneRecord::daylightName() const { return utf16Name(record_ + 64); }
std::int16_t TimeZoneRecord::bias() const { return le16(record_ + 128); }
std::int16_t TimeZoneRecord::daylightBias() const { return le16(record_ + 130); }
PackedDate TimeZoneRecord::standardDate() const { return readPackedDate(record_ + 132); }
PackedDate TimeZoneRecord::daylightDate() const { return readPackedDate(record_ + 139); }

// Finds where the zone's polygon data ends by following the references, without reading the
// points. A polyline at 1000 with four points ends at 1000 + 4 + 16 = 1020. The result is 0 for a
// zone without polygons.
std::uint64_t TimeZoneRecord::dataEnd(TimeZoneFile& file) const {
    std::uint64_t end = 0;
    for (const std::vector<TimeZonePolygon>* list : {&outers_, &holes_}) {
        for (const TimeZonePolygon& polygon : *list) {
            file.seek(polygon.offset());
            const std::uint32_t count = file.readU32();
            file.expect(count, kChainSize);
            std::vector<std::uint8_t> refs(std::size_t(count) * kChainSize);
            if (count) file.read(refs.data(), static_cast<std::uint32_t>(refs.size()));
            end = std::max(end, file.position());
            for (std::uint32_t i = 0; i < count; ++i) {
                file.seek(le32(&refs[i * kChainSize + 1]));
                const std::uint32_t points = file.readU32();
                // The point count is widened to 64 bits before it is multiplied. It is not checked
                // here, so the end may lie past the file; readIndex() then fails on its seek.
                end = std::max(end, file.position() + std::uint64_t(points) * kPointSize);
            }
        }
    }
    return end;
}

void TimeZoneRecord::loadPolygons(TimeZoneFile& file) {
    for (TimeZonePolygon& polygon : outers_) polygon.load(file);
    for (TimeZonePolygon& polygon : holes_) polygon.load(file);
    loaded_ = true;
}

void TimeZoneRecord::unloadPolygons() {
    for (TimeZonePolygon& polygon : outers_) polygon.unload();
    for (TimeZonePolygon& polygon : holes_) polygon.unload();
    loaded_ = false;
}

bool TimeZoneRecord::contains(const os::Point& point) const {
    // Holes come first, so a point in a hole is outside the zone even if an outer polygon covers
    // it. The polygons must be loaded.
    for (const TimeZonePolygon& hole : holes_)
        if (hole.contains(point)) return false;
    for (const TimeZonePolygon& outer : outers_)
        if (outer.contains(point)) return true;
    return false;
}

// --- Where a zone goes --------------------------------------------------------------

namespace {

class ProcessZoneTarget final : public TimeZoneTarget {
public:
    void setTimeZone(const os::String& keyName, const os::String& daylightName, std::int16_t bias,
                     std::int16_t daylightBias, const PackedDate& standardDate,
                     const PackedDate& daylightDate) override {
        // The qualification matters: a plain setTimeZone would find this method and call itself
        // without end.
        device::setTimeZone(keyName, daylightName, bias, daylightBias, standardDate, daylightDate);
    }
};

}  // namespace

TimeZoneTarget& TimeZoneTarget::process() {
    // Created on first use and kept until the program ends, so databases may hold the reference.
    static ProcessZoneTarget target;
    return target;
}

// --- The database ------------------------------------------------------------------

TimeZoneDatabase::TimeZoneDatabase(os::InputStream* stream, TimeZoneTarget& target,
                                   std::function<os::DateTime()> now)
    : file_(stream), target_(target), now_(std::move(now)) {}

TimeZoneDatabase::~TimeZoneDatabase() = default;

void TimeZoneDatabase::open(std::unique_ptr<TimeZoneDatabase>& holder, const os::String& programFolder) {
    open(holder, programFolder, TimeZoneTarget::process(), [] { return os::DateTime(true); });
}

void TimeZoneDatabase::open(std::unique_ptr<TimeZoneDatabase>& holder, const os::String& programFolder,
                            TimeZoneTarget& target, std::function<os::DateTime()> now) {
    // A database that is already open stays as it is; the other arguments are then ignored.
    if (holder) return;
    os::String path(programFolder);
    // The length is tested first because an empty folder has no last character to look at.
    if (path.length() == 0 || path.c_str()[path.length() - 1] != u'\\') path.appendChar(u'\\');
    path.append(os::String(kFileName));
    try {
        auto* file = new os::FileInputStream(path);
        holder = std::make_unique<TimeZoneDatabase>(new os::BufferedInputStream(file, kBlockSize), target,
                                                    std::move(now));
        // After a wrong header or an IOException the holder is empty again, so callers need only
        // test it.
        if (!holder->checkHeader()) holder.reset();
    } catch (const os::IOException&) {
        holder.reset();
    }
}

bool TimeZoneDatabase::checkHeader() {
    // A file shorter than a header is turned down here, as reading it would throw instead of
    // returning false.
    if (file_.size() < kBlockHeaderSize) return false;
    std::uint8_t header[kBlockHeaderSize];
    file_.seek(0);
    file_.read(header, kBlockHeaderSize);
    return std::memcmp(header, kZoneFileMagic, sizeof kZoneFileMagic) == 0;
}

os::Point TimeZoneDatabase::pointOf(float latitude, float longitude) {
    // x is the longitude and y the latitude, each scaled by its own full range: latitude 30 and
    // longitude 90 give (16383, 10922).
    return os::Point{fileUnits(longitude, 360.0), fileUnits(latitude, 180.0)};
}

void TimeZoneDatabase::readIndex() {
    // What an earlier lookup left behind when the file failed it.
    zones_.clear();
    const os::DateTime now = now_();
    os::DateTime from = sinceAlways();
    os::DateTime until = forEver();
    file_.seek(0);
    // Zero marks block 0, which has no period header. Afterwards next is the start of the
    // following block, and never zero again.
    std::uint64_t next = 0;
    for (;;) {
        bool skipped = false;
        if (next > 0) {
            std::uint8_t header[kPeriodHeaderSize];
            file_.read(header, kPeriodHeaderSize);
            from = periodDate(header, sinceAlways());
            until = periodDate(header + 7, forEver());
            // The length counts from the end of the period header, so each period moves on by at
            // least 18 bytes and the loop comes to an end.
            next = file_.position() + le32(header + 14);
            // When a skipped period's length runs past the file, the walk simply ends there; for a
            // period that is read, the seek to next throws.
            if (os::DateTime::compare(until, now) <= 0) {
                // A period that is over: none of its zones can be the answer.
                file_.seek(std::min(next, file_.size()));
                skipped = true;
            }
        }
        if (!skipped) {
            std::uint8_t header[kBlockHeaderSize];
            file_.read(header, kBlockHeaderSize);
            const std::uint32_t count = le32(header + 8);
            file_.expect(count, 4);
            // The offsets are copied out before any record is made, since each TimeZoneRecord
            // moves the file position.
            std::vector<std::uint8_t> offsets(std::size_t(count) * 4);
            if (count) file_.read(offsets.data(), static_cast<std::uint32_t>(offsets.size()));
            std::uint64_t end = file_.position();
            const std::size_t first = zones_.size();
            for (std::uint32_t i = 0; i < count; ++i) {
                zones_.push_back(std::make_unique<TimeZoneRecord>(file_, le32(&offsets[i * 4]), from, until));
                end = file_.position();
            }
            // For the later blocks next is already known from their header, and end is not used.
            if (next == 0) {
                // Block 0 has no length: it ends where its zones' data ends.
                for (std::size_t i = first; i < zones_.size(); ++i)
                    end = std::max(end, zones_[i]->dataEnd(file_));
                next = end;
            }
            file_.seek(next);
        }
        if (file_.atEnd()) break;
    }
}

// Returns true only when a zone was handed to the target. False covers a position that is not
// finite, one still inside the current zone, and one for which no zone was found.
bool TimeZoneDatabase::lookup(float latitude, float longitude, const os::DateTime& when) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    const os::Point point = pointOf(latitude, longitude);
    // The usual case for a device that moves little: no file access at all, because current_ keeps
    // its polygons loaded.
    if (current_ && current_->holdsAt(when) && current_->contains(point)) return false;
    if (current_) current_->unloadPolygons();

    // Each lookup gets the full allowance, whatever earlier ones used.
    file_.resetBudget();
    readIndex();
    file_.seek(0);
    // The range in which every zone accepted so far holds. From [2005, 2010), a zone valid in
    // [2007, 2012) is still tried because it starts later, and if it contains the point the range
    // becomes [2007, 2010). With equal periods the first zone found stays.
    os::DateTime bestFrom = sinceAlways();
    os::DateTime bestUntil = forEver();
    TimeZoneRecord* candidate = nullptr;
    for (const std::unique_ptr<TimeZoneRecord>& zone : zones_) {
        if (!zone->holdsAt(when)) continue;
        // Only a narrower period replaces a zone found already.
        if (candidate && os::DateTime::compare(zone->validFrom(), bestFrom) <= 0 &&
            os::DateTime::compare(zone->validUntil(), bestUntil) >= 0)
            continue;
        zone->loadPolygons(file_);
        if (zone->contains(point)) {
            // The zone replaced gives up its polygons, so that only the candidate keeps them
            // between two steps of the loop.
            if (candidate) candidate->unloadPolygons();
            candidate = zone.get();
            if (os::DateTime::compare(zone->validFrom(), bestFrom) > 0) bestFrom = zone->validFrom();
            if (os::DateTime::compare(zone->validUntil(), bestUntil) < 0) bestUntil = zone->validUntil();
        } else {
            zone->unloadPolygons();
        }
    }

    if (!candidate) {
        zones_.clear();
        return false;
    }
    // Moving the pointer leaves the record where it is, so candidate stays valid and its loaded
    // polygons serve the next lookup's first test. The other records go with zones_.clear().
    for (std::unique_ptr<TimeZoneRecord>& zone : zones_) {
        if (zone.get() == candidate) {
            current_ = std::move(zone);
            break;
        }
    }
    zones_.clear();
    target_.setTimeZone(current_->keyName(), current_->daylightName(), current_->bias(),
                        current_->daylightBias(), current_->standardDate(), current_->daylightDate());
    return true;
}

void TimeZoneDatabaseService::setFromPosition(float latitude, float longitude,
                                              const platform::SystemTime& fixTime) {
    // Held for the whole lookup, since file position, budget and current_ are shared between
    // calls.
    std::lock_guard<std::mutex> hold(lock_);
    if (!database_) return;
    try {
        database_->lookup(latitude, longitude, os::DateTime::fromSystemTime(fixTime, true));
    } catch (const os::Exception&) {
        // A damaged file costs this fix its zone, nothing more; the next fix
        // tries again.
    }
}

}  // namespace device
