/*
 * Reads tracks, routes and waypoints out of the record chain of a file, stepping from each record
 * head to the next and reading a body through a RecordInput bounded by that record. The track
 * readers are cursors: construction and rewind park them on the first usable record, and readPoint
 * consumes points and moves on by itself when a track is used up. The waypoint readers instead
 * walk the whole chain in one call and append to a list. In the database readers a 'D' record sets
 * the text encoding for the records behind it, so records must be visited in file order.
 */
#include "tracks/exchange/MapSourceReaders.h"

#include <cstring>

#include "app/route/RouteDescription.h"
#include "base/datetime/DateTime.h"
#include "base/streams/Stream.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/MapSourceRecords.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {

namespace {

// Names keep at most this many bytes; the rest up to the zero is skipped.
constexpr std::uint32_t kNameKeep = 255;
// A database text keeps at most this many bytes.
constexpr std::uint32_t kGdbTextKeep = 256;
// Latitude 4, longitude 4, altitude flag and double 9, time flag and value 5, depth flag and
// double 9: 31 bytes in all.
constexpr std::uint32_t kMpsPointSize = 31;
// A waypoint text that fills this limit is treated as damage, so the longest one accepted has 255
// bytes.
constexpr std::uint32_t kMpsTextLimit = 256;
// The smallest route link: a terminator, the two blocks, the box flag and
// the eight skipped bytes.
constexpr std::uint32_t kSmallestLink = 1 + 27 + 23 + 1 + 8;
// The description behind a route's texts is read up to this many bytes.
constexpr std::uint32_t kDescriptionKeep = 4096;

// The flags that setPosition clears. Heading and speeds are among them although no record supplies
// them, so that a fix object reused by the caller does not carry them over from the point before.
constexpr std::uint32_t kReadFlags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE |
                                     app::GpsFix::FIX_TIME | app::GpsFix::FIX_DEPTH |
                                     app::GpsFix::FIX_WATER_TEMPERATURE | app::GpsFix::FIX_HEADING |
                                     app::GpsFix::FIX_SPEED | app::GpsFix::FIX_VERTICAL_SPEED;

// The length in a head comes from the file and may reach past its end. A record said to end at 500
// in a file of 300 bytes is read up to 300.
std::uint64_t recordLimit(os::InputStream& stream, const RecordHead& head) {
    const std::uint64_t size = stream.size();
    return head.next() < size ? head.next() : size;
}

// Little-endian whatever the host's byte order, and fit for unaligned offsets: 01 02 00 00 gives
// 513. The caller guarantees that four bytes exist from offset on.
std::uint32_t wordAt(const std::uint8_t* bytes, std::uint32_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

double doubleAt(const std::uint8_t* bytes, std::uint32_t offset) {
    const std::uint64_t bits = static_cast<std::uint64_t>(wordAt(bytes, offset)) |
                               static_cast<std::uint64_t>(wordAt(bytes, offset + 4)) << 32;
    double value;
    // Copying the bits avoids an aliasing or misaligned access; the doubles lie at odd offsets
    // such as 9 and 23.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The value of a float field; a double beyond the float range would be
// undefined to convert.
float toFloat(double value) {
    // Only a NaN differs from itself. It has to be caught here, since it would pass both range
    // tests below.
    if (!(value == value)) {
        return 0.0f;
    }
    // Slightly under the largest float, about 3.4e38. Infinities are caught by these two
    // comparisons as well, so 1e300 and +infinity both give 3.0e38.
    if (value > 3.0e38) {
        return 3.0e38f;
    }
    if (value < -3.0e38) {
        return -3.0e38f;
    }
    return static_cast<float>(value);
}

// Must come before the other fields of a point are set, because it drops their flags. Flags
// outside kReadFlags survive, and the values behind cleared flags stay as they were, so callers
// have to go by the flags.
void setPosition(app::GpsFix& fix, std::int32_t lat, std::int32_t lon) {
    fix.flags = (fix.flags & ~kReadFlags) | app::GpsFix::FIX_POSITION;
    fix.latitude = semicirclesToDegrees(lat);
    fix.longitude = semicirclesToDegrees(lon);
}

void setTime(app::GpsFix& fix, std::uint32_t seconds) {
    fix.time = os::DateTime::fromUnixTime(seconds);
    fix.flags |= app::GpsFix::FIX_TIME;
}

// A 'D' record of the database: its version decides the texts and layout.
bool gdbUsesUtf8(os::InputStream& stream, const RecordHead& head) {
    // A 'D' record too short to hold a version counts as not UTF-8.
    RecordInput input(stream, head.body(), recordLimit(stream, head));
    const std::uint16_t version = input.u16();
    return !input.failed() && version > kGdbCodePageVersion;
}

// The 10 bytes "MapSource" and a zero that a database's 'A' record may have
// behind it, outside every record.
std::uint64_t afterApplication(os::InputStream& stream, const RecordHead& head) {
    RecordInput input(stream, head.next(), head.next() + 10);
    char bytes[10];
    // The literal's own terminator is the tenth byte compared. If fewer than ten bytes are left,
    // or they differ, the chain goes on right behind the record.
    if (input.bytes(bytes, sizeof bytes) && std::memcmp(bytes, "MapSource", 10) == 0) {
        return head.next() + 10;
    }
    return head.next();
}

// A corner of a bounding box: latitude, longitude and an optional altitude.
void skipCorner(RecordInput& input) {
    input.skip(8);
    double altitude;
    input.optionalDouble(altitude);
}

// Writes both cases in full, whereas setDepth leaves the waypoint untouched when there is no
// depth.
void setAltitude(Waypoint& waypoint, bool present, double altitude) {
    if (present) {
        waypoint.flags &= ~Waypoint::kNoAltitude;
        waypoint.altitude = toFloat(altitude);
    } else {
        waypoint.flags |= Waypoint::kNoAltitude;
        waypoint.altitude = 0;
    }
}

void setDepth(Waypoint& waypoint, bool present, double depth) {
    if (present) {
        waypoint.flags |= Waypoint::kHasDepth;
        waypoint.depth = toFloat(depth);
    }
}

}  // namespace

// --- MapSource tracks -------------------------------------------------------

MpsTrackReader::MpsTrackReader(std::unique_ptr<os::InputStream> stream) : ExchangeReader(std::move(stream)) {
    rewind();
}

// stopped_ has to be cleared before findTrack, which gives up at once while it is set.
void MpsTrackReader::rewind() {
    nextRecord_ = kFirstRecord;
    stopped_ = false;
    findTrack();
}

// Moves to the next 'T' record. The state is emptied first, so each false return leaves a reader
// without a track. nextRecord_ is advanced before the body is looked at, which lets the following
// call continue behind this record no matter how many points were read.
bool MpsTrackReader::findTrack() {
    hasTrack_ = false;
    name_.clear();
    count_ = 0;
    index_ = 0;
    motion_.forget();
    if (stopped_) {
        return false;
    }
    os::InputStream& file = stream();
    RecordHead head;
    while (readRecordHead(file, nextRecord_, head)) {
        nextRecord_ = head.next();
        if (head.type != 'T') {
            continue;
        }
        RecordInput input(file, head.body(), recordLimit(file, head));
        // Kept as raw bytes; currentName decodes them on request.
        input.text(name_, kNameKeep);
        input.u8();   // display
        input.u32();  // colour
        const std::uint32_t count = input.u32();
        // Widened before multiplying: 31 times a large 32-bit count would wrap and could appear to
        // fit.
        const std::uint64_t end = input.position() + static_cast<std::uint64_t>(kMpsPointSize) * count;
        // The points must fill the rest of the record exactly: a count of 3 needs 93 bytes between
        // here and the record's end. The file size is tested separately because head.next() itself
        // may lie past the end of the file.
        if (input.failed() || end > file.size() || end != head.next()) {
            // Later calls of findTrack then fail too, until rewind.
            stopped_ = true;
            name_.clear();
            return false;
        }
        hasTrack_ = true;
        count_ = count;
        pointPosition_ = input.position();
        return true;
    }
    return false;
}

// Gives an empty name as soon as the last point has been read, and for a track without points, so
// the name has to be fetched before the points are used up.
void MpsTrackReader::currentName(os::String& out) {
    out = trackEnded() ? os::String() : decodeText(name_, false);
}

// Points not yet read are dropped, since nextRecord_ already lies behind this track.
bool MpsTrackReader::nextTrack() {
    if (!hasTrack_) {
        return false;
    }
    return findTrack();
}

// Crosses into the next track without telling the caller, who has to ask trackEnded between points
// to see the boundary.
bool MpsTrackReader::readPoint(app::GpsFix& fix) {
    // A loop, not a single test, so that several tracks with no points in a row are passed over.
    while (hasTrack_ && index_ >= count_) {
        if (!findTrack()) {
            return false;
        }
    }
    if (!hasTrack_) {
        return false;
    }
    std::uint8_t b[kMpsPointSize];
    RecordInput input(stream(), pointPosition_, pointPosition_ + kMpsPointSize);
    if (!input.bytes(b, kMpsPointSize)) {
        // Marks the track as used up, so that the next call goes on with the following track
        // instead of trying the same bytes again.
        index_ = count_;
        return false;
    }
    pointPosition_ += kMpsPointSize;
    ++index_;
    setPosition(fix, static_cast<std::int32_t>(wordAt(b, 0)), static_cast<std::int32_t>(wordAt(b, 4)));
    // Each optional value is a flag byte with its value behind it: altitude at 8 and 9, time at 17
    // and 18, depth at 22 and 23. The value's bytes are there even when the flag is zero, which
    // keeps the offsets fixed.
    if (b[8] != 0) {
        fix.altitude = toFloat(doubleAt(b, 9));
        fix.flags |= app::GpsFix::FIX_ALTITUDE;
    }
    const bool hasTime = b[17] != 0;
    const std::uint32_t time = wordAt(b, 18);
    if (hasTime) {
        setTime(fix, time);
    }
    if (b[22] != 0) {
        fix.depth = toFloat(doubleAt(b, 23));
        fix.flags |= app::GpsFix::FIX_DEPTH;
    }
    // Comes last, when position and time are in place. findTrack calls forget on motion_, so each
    // track starts afresh.
    motion_.derive(fix, hasTime, time);
    return true;
}

bool MpsTrackReader::trackEnded() { return !hasTrack_ || index_ >= count_; }

// Stays false after the last point of the last track; it turns true when a further readPoint or
// nextTrack finds no track.
bool MpsTrackReader::atEnd() { return !hasTrack_; }

// --- Database tracks and routes ---------------------------------------------

GdbTrackReader::GdbTrackReader(std::unique_ptr<os::InputStream> stream) : ExchangeReader(std::move(stream)) {
    rewind();
}

void GdbTrackReader::rewind() {
    nextRecord_ = kFirstRecord;
    // The 'D' record is met again on the way from the first record and sets the flag anew.
    utf8_ = false;
    findItem();
}

// Stops at the next track or route and leaves position_ at its first point or link. Unlike
// findTrack it does not compare the count with the record's length, as points and links vary in
// size; readPoint and readRoute notice when the record runs out.
bool GdbTrackReader::findItem() {
    hasItem_ = false;
    isRoute_ = false;
    name_.clear();
    count_ = 0;
    index_ = 0;
    motion_.forget();
    os::InputStream& file = stream();
    RecordHead head;
    while (readRecordHead(file, nextRecord_, head)) {
        nextRecord_ = head.next();
        if (head.type == 'D') {
            utf8_ = gdbUsesUtf8(file, head);
            continue;
        }
        if (head.type == 'A') {
            // Replaces the position set above, so that the extra bytes are not taken for a record
            // head.
            nextRecord_ = afterApplication(file, head);
            continue;
        }
        if (head.type != 'T' && head.type != 'R') {
            continue;
        }
        // Kept in a member because the points and links are read in later calls, after this input
        // is gone.
        recordEnd_ = recordLimit(file, head);
        RecordInput input(file, head.body(), recordEnd_);
        input.text(name_, kNameKeep);
        if (head.type == 'T') {
            input.u8();   // display
            input.u32();  // colour
            count_ = input.u32();
        } else {
            input.u8();  // spare
            // Zero means that the box is present, unlike the flags of a point, where non-zero
            // means present.
            if (input.u8() == 0) {
                skipCorner(input);
                skipCorner(input);
            }
            count_ = input.u32();
            isRoute_ = true;
        }
        if (input.failed()) {
            // A head cut short: nothing of it can be read.
            name_.clear();
            count_ = 0;
            isRoute_ = false;
            continue;
        }
        position_ = input.position();
        hasItem_ = true;
        return true;
    }
    return false;
}

// The name stays available until the next item is looked for, also after the last point.
void GdbTrackReader::currentName(os::String& out) {
    out = hasItem_ ? decodeText(name_, utf8_) : os::String();
}

bool GdbTrackReader::nextTrack() {
    if (!hasItem_) {
        return false;
    }
    return findItem();
}

// Passes over used-up tracks but halts at a route, returning false and leaving it for readRoute.
// Only nextTrack or rewind moves on from a route, as readRoute does not advance either.
bool GdbTrackReader::readPoint(app::GpsFix& fix) {
    while (hasItem_ && !isRoute_ && index_ >= count_) {
        if (!findItem()) {
            return false;
        }
    }
    if (!hasItem_ || isRoute_) {
        return false;
    }
    RecordInput input(stream(), position_, recordEnd_);
    const std::int32_t lat = input.s32();
    const std::int32_t lon = input.s32();
    double altitude = 0;
    const bool hasAltitude = input.optionalDouble(altitude);
    const bool hasTime = input.u8() != 0;
    // The four time bytes exist only when the flag is set, so reading them regardless would shift
    // the fields behind them.
    const std::uint32_t time = hasTime ? input.u32() : 0;
    double depth = 0;
    const bool hasDepth = input.optionalDouble(depth);
    double temperature = 0;
    const bool hasTemperature = input.optionalDouble(temperature);
    if (input.failed()) {
        // The point would pass its record: the track ends here.
        index_ = count_;
        return false;
    }
    // Stored only after a complete point, because its size depends on which values are present.
    position_ = input.position();
    ++index_;
    setPosition(fix, lat, lon);
    if (hasAltitude) {
        fix.altitude = toFloat(altitude);
        fix.flags |= app::GpsFix::FIX_ALTITUDE;
    }
    if (hasTime) {
        setTime(fix, time);
    }
    if (hasDepth) {
        fix.depth = toFloat(depth);
        fix.flags |= app::GpsFix::FIX_DEPTH;
    }
    if (hasTemperature) {
        fix.waterTemperature = toFloat(temperature);
        fix.flags |= app::GpsFix::FIX_WATER_TEMPERATURE;
    }
    motion_.derive(fix, hasTime, time);
    return true;
}

// True for a route from the start, since it has no points for readPoint.
bool GdbTrackReader::trackEnded() { return !hasItem_ || isRoute_ || index_ >= count_; }

bool GdbTrackReader::atEnd() { return !hasItem_; }

// Joins the links into one list of points. A link's last point is left out, except that the one of
// the last link but one is held back and added at the end under the last link's name. With links A
// of 3 points, B of 2 and C of none, the route gets two points named A, one named B and one named
// C. A false return can leave points already added in route.
bool GdbTrackReader::readRoute(app::RouteDescription& route, os::ProgressBase& progressSink) {
    if (!hasItem_ || !isRoute_) {
        return false;
    }
    RecordInput input(stream(), position_, recordEnd_);
    // Keeps a damaged count from reserving huge memory. The smallest link takes 60 bytes, so with
    // 600 bytes left at most 11 places are reserved; the list can still grow, as a link may give
    // several points.
    const std::uint64_t room = input.remaining() / kSmallestLink + 1;
    route.points.reserve(static_cast<std::uint32_t>(count_ < room ? count_ : room));

    app::RoutePlanPoint aside;
    bool hasAside = false;
    // Declared outside the loop because the last link's name is needed after it.
    os::String linkName;
    for (std::uint32_t link = 0; link < count_; ++link) {
        if (input.remaining() == 0) {
            return false;
        }
        std::string nameBytes;
        input.text(nameBytes, kNameKeep);
        linkName = decodeText(nameBytes, utf8_);
        std::uint8_t block[27];
        input.bytes(block, sizeof block);
        // Some writers put eight more bytes, starting with FF, behind the block.
        if (input.remaining() > 0) {
            // Remembered so that a byte other than FF can be given back; it then belongs to the
            // link block. With FF, the byte read and the seven skipped make up the eight.
            const std::uint64_t at = input.position();
            if (input.u8() == 0xFF) {
                input.skip(7);
            } else {
                input.seek(at);
            }
        }
        std::uint8_t linkBlock[23];
        input.bytes(linkBlock, sizeof linkBlock);
        // Has to precede any use of the two blocks, which hold no defined values if a read fell
        // short.
        if (input.failed()) {
            return false;
        }
        // Matters only for a link with a single point: that point is its last one and is added
        // here only if one of these three words has all bits set.
        const bool marked = wordAt(block, 13) == 0xFFFFFFFF || wordAt(block, 17) == 0xFFFFFFFF ||
                            wordAt(block, 23) == 0xFFFFFFFF;
        const std::uint32_t points = wordAt(linkBlock, 19);
        // The count is not checked beforehand; a count too large for the record ends at the failed
        // test inside the loop.
        for (std::uint32_t i = 0; i < points; ++i) {
            const std::int32_t lat = input.s32();
            const std::int32_t lon = input.s32();
            double altitude;
            input.optionalDouble(altitude);
            if (input.failed()) {
                return false;
            }
            // The x coordinate comes first, so longitude precedes latitude, the reverse of their
            // order in the file.
            app::RoutePlanPoint point(os::Point{semicirclesToUnits(lon), semicirclesToUnits(lat)}, linkName);
            const bool last = i + 1 == points;
            if ((!last || (i == 0 && marked)) && !route.points.pushBack(point)) {
                return false;
            }
            // True in the last link but one, so a route of a single link holds nothing back.
            if (last && link + 2 == count_) {
                aside = point;
                hasAside = true;
            }
        }
        input.u8();  // box-absent flag: the box is there for every link but the last
        if (link + 1 < count_) {
            skipCorner(input);
            skipCorner(input);
        }
        input.skip(utf8_ ? 10 : 8);
        if (input.failed()) {
            return false;
        }
        progressSink.setValue(progress(100));
        if (progressSink.isCancelled()) {
            return false;
        }
    }
    if (hasAside) {
        aside.name = linkName;
        if (!route.points.pushBack(std::move(aside))) {
            return false;
        }
    }
    currentName(route.name);

    // The points are complete at this stage. Texts that are missing or cut short only leave
    // descriptions unset or shortened and do not fail the route.
    std::string text;
    if (utf8_) {
        const std::uint32_t texts = input.u32();
        // Each text replaces the one before, so the last one read is kept. The test of the read
        // also ends the loop when the count exceeds what the record holds.
        for (std::uint32_t i = 0; i < texts && input.text(text, kGdbTextKeep); ++i) {
            route.secondDescription = decodeText(text, true);
        }
        if (input.skip(5)) {
            const std::uint64_t left = input.remaining();
            std::string rest(static_cast<std::size_t>(left < kDescriptionKeep ? left : kDescriptionKeep),
                             '\0');
            input.bytes(rest.data(), static_cast<std::uint32_t>(rest.size()));
            // Cuts at the first zero byte. Without one, the string's own terminator ends the
            // search.
            rest.resize(std::strlen(rest.c_str()));
            route.firstDescription = decodeText(rest, true);
        }
    } else if (input.text(text, kGdbTextKeep)) {
        route.secondDescription = decodeText(text, false);
    }
    return true;
}

// --- Waypoints --------------------------------------------------------------

MpsWaypointReader::MpsWaypointReader(std::unique_ptr<os::InputStream> stream)
    : WaypointReader(std::move(stream)) {}

// Stops with false at the first damaged waypoint or at a version that is too old; waypoints
// appended before that remain in the list. A file without a 'D' record is read without a version
// check.
bool MpsWaypointReader::read(WaypointImportList& list) {
    os::InputStream& file = stream();
    RecordHead head;
    for (std::uint64_t next = kFirstRecord; readRecordHead(file, next, head); next = head.next()) {
        if (head.type == 'D') {
            RecordInput input(file, head.body(), recordLimit(file, head));
            const std::uint16_t version = input.u16();
            if (input.failed() || version < kMpsOldestVersion) {
                return false;
            }
            continue;
        }
        if (head.type != 'W') {
            continue;
        }
        RecordInput input(file, head.body(), recordLimit(file, head));
        std::string name;
        std::string comment;
        std::uint8_t block[45];
        std::uint8_t tail[41];
        input.text(name, kMpsTextLimit);
        input.bytes(block, sizeof block);
        input.text(comment, kMpsTextLimit);
        input.bytes(tail, sizeof tail);
        // Tested before append, so that a damaged record adds no half-filled waypoint.
        if (input.failed() || name.size() >= kMpsTextLimit || comment.size() >= kMpsTextLimit) {
            return false;
        }
        Waypoint* waypoint = list.append();
        if (!waypoint) {
            return false;
        }
        waypoint->name = decodeText(name, false);
        waypoint->description = decodeText(comment, false);
        // Longitude lies at 31 and latitude at 27; the point takes longitude first.
        waypoint->position = os::Point{semicirclesToUnits(static_cast<std::int32_t>(wordAt(block, 31))),
                                       semicirclesToUnits(static_cast<std::int32_t>(wordAt(block, 27)))};
        setAltitude(*waypoint, block[35] != 0, doubleAt(block, 36));
        waypoint->proximity = tail[0] != 0 ? toFloat(doubleAt(tail, 1)) : 0.0f;
        // Types the program does not know would make the waypoints file read
        // as damaged once saved: they take the default type.
        const std::int32_t type = (tail[17] | tail[18] << 8) & 0x3FFF;
        // Only the low 14 bits count as the type: bytes 05 40 form 0x4005, which gives type 5.
        waypoint->setType(type <= Waypoint::kLastType ? type : Waypoint::kDefaultType);
        waypoint->setLabelMode(tail[9] & 3);
        waypoint->extraByte = tail[13];
        setDepth(*waypoint, tail[25] != 0, doubleAt(tail, 26));
    }
    return true;
}

GdbWaypointReader::GdbWaypointReader(std::unique_ptr<os::InputStream> stream)
    : WaypointReader(std::move(stream)) {}

// Unlike in the other waypoint reader, the fields vary in length and have to be read in sequence;
// one left out would shift all those behind it.
bool GdbWaypointReader::read(WaypointImportList& list) {
    os::InputStream& file = stream();
    bool utf8 = false;
    RecordHead head;
    for (std::uint64_t next = kFirstRecord; readRecordHead(file, next, head); next = head.next()) {
        if (head.type == 'D') {
            utf8 = gdbUsesUtf8(file, head);
            continue;
        }
        if (head.type == 'A') {
            // next moves past the "MapSource" bytes when they are there.
            const std::uint64_t after = afterApplication(file, head);
            // The loop steps by head.next(), so the head is lengthened by 0 or 10 bytes to make
            // that step land behind the extra bytes.
            head.length += static_cast<std::uint32_t>(after - head.next());
            continue;
        }
        if (head.type != 'W') {
            continue;
        }
        RecordInput input(file, head.body(), recordLimit(file, head));
        std::string name;
        input.text(name, kGdbTextKeep);
        std::uint8_t block[35];
        input.bytes(block, sizeof block);
        if (input.failed()) {
            return false;
        }
        // A record whose first word is not zero is taken only if the word at 23 has all bits set.
        // Leaving the body half read does no harm, because the next record is found from the head.
        if (wordAt(block, 0) != 0 && wordAt(block, 23) != 0xFFFFFFFF) {
            continue;
        }
        double altitude = 0;
        const bool hasAltitude = input.optionalDouble(altitude);
        std::string comment;
        input.text(comment, kGdbTextKeep);
        double proximity = 0;
        input.optionalDouble(proximity);
        const std::uint32_t labelMode = input.u32();
        input.u32();  // colour
        const std::uint32_t type = input.u32();
        std::string ignored;
        // A limit of 0 keeps nothing, but the texts still have to be read to find where they end.
        for (int i = 0; i < 3; ++i) input.text(ignored, 0);  // city, state, facility
        input.u8();
        double depth = 0;
        const bool hasDepth = input.optionalDouble(depth);
        input.skip(6);
        input.text(ignored, 0);
        std::string notes;
        if (utf8) {
            const std::uint32_t count = input.u32();
            // Only the last text stays in notes. The failed test stops a count larger than the
            // record can hold.
            for (std::uint32_t i = 0; i < count && !input.failed(); ++i) {
                input.text(notes, kGdbTextKeep);
            }
        } else {
            input.text(notes, kGdbTextKeep);
        }
        input.skip(2);
        double temperature = 0;
        const bool hasTemperature = input.optionalDouble(temperature);
        const bool hasTime = input.u8() != 0;
        const std::uint32_t time = hasTime ? input.u32() : 0;
        if (utf8) {
            input.skip(6);
        }
        // An unknown type refuses the file here, whereas the MapSource document reader replaces it
        // with the default type.
        if (input.failed() || (type & 0x3FFF) > static_cast<std::uint32_t>(Waypoint::kLastType)) {
            return false;
        }
        Waypoint* waypoint = list.append();
        if (!waypoint) {
            return false;
        }
        waypoint->name = decodeText(name, utf8);
        waypoint->description = decodeText(comment, utf8);
        waypoint->notes = decodeText(notes, utf8);
        waypoint->position = os::Point{semicirclesToUnits(static_cast<std::int32_t>(wordAt(block, 31))),
                                       semicirclesToUnits(static_cast<std::int32_t>(wordAt(block, 27)))};
        setAltitude(*waypoint, hasAltitude, altitude);
        waypoint->proximity = toFloat(proximity);
        waypoint->setType(static_cast<std::int32_t>(type & 0x3FFF));
        waypoint->setLabelMode(static_cast<std::int32_t>(labelMode & 3));
        setDepth(*waypoint, hasDepth, depth);
        if (hasTemperature) {
            waypoint->flags |= Waypoint::kHasTemperature;
            waypoint->temperature = toFloat(temperature);
        }
        // Without a time in the record the waypoint keeps the one it had from append.
        if (hasTime) {
            waypoint->time = os::DateTime::fromUnixTime(time);
        }
    }
    return true;
}

// --- Entries ----------------------------------------------------------------

namespace {

// These functions give FileFormat a plain address to call for a new reader; ownership of the
// stream passes to the reader.
std::unique_ptr<ExchangeReader> makeMpsTrackReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<MpsTrackReader>(std::move(stream));
}
std::unique_ptr<ExchangeReader> makeGdbTrackReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<GdbTrackReader>(std::move(stream));
}
std::unique_ptr<WaypointReader> makeMpsWaypointReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<MpsWaypointReader>(std::move(stream));
}
std::unique_ptr<WaypointReader> makeGdbWaypointReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<GdbWaypointReader>(std::move(stream));
}

constexpr os::TrText kGdbName{u"Garmin GPS database", nullptr};
constexpr os::TrText kMpsName{u"MapSource Document", nullptr};

}  // namespace

// Tracks and waypoints of one file type are registered separately, with the same name, pattern and
// kind of detector; only the reader function differs.
void addGdbTrackFormat(os::FormatList& list) {
    list.add(new FileFormat(kGdbName, u"*.gdb", u"gdb", makeGdbDetector(), &makeGdbTrackReader));
}

void addMpsTrackFormat(os::FormatList& list) {
    list.add(new FileFormat(kMpsName, u"*.mps", u"mps", makeMapSourceDetector(), &makeMpsTrackReader));
}

void addGdbWaypointImportFormat(os::FormatList& list) {
    list.add(new FileFormat(kGdbName, u"*.gdb", u"gdb", makeGdbDetector(), &makeGdbWaypointReader));
}

void addMpsWaypointImportFormat(os::FormatList& list) {
    list.add(new FileFormat(kMpsName, u"*.mps", u"mps", makeMapSourceDetector(), &makeMpsWaypointReader));
}

}  // namespace tracks
