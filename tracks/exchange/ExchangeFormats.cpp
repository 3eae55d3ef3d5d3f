/*
 * Implements the format-independent half of import and export: reader defaults, list entries,
 * content probes and the motion values derived between points. An import passes its stream to
 * createReaderFor or createWaypointReaderFor, where detectEntry probes the entries of the wanted
 * kind in list order, and the first match receives the stream and makes the reader. The probes
 * share readHead and differ in what they compare. TrackMotion stands apart from this path: it
 * carries the previous point from one derive call to the next, so points must arrive in track
 * order with forget between tracks.
 */
#include "tracks/exchange/ExchangeFormats.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/geometry/Geometry.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/streams/Stream.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/threads/Progress.h"

namespace tracks {

// --- Readers ---------------------------------------------------------------------

ExchangeReader::ExchangeReader(std::unique_ptr<os::InputStream> stream) : stream_(std::move(stream)) {}
ExchangeReader::~ExchangeReader() = default;

bool ExchangeReader::nextName(os::String& out) {
    if (atEnd()) {
        out.release();
        return false;
    }
    // The name is taken before the move, because nextTrack changes which item currentName reports.
    currentName(out);
    nextTrack();
    return true;
}

bool ExchangeReader::isRoute() { return false; }

bool ExchangeReader::readRoute(app::RouteDescription&, os::ProgressBase&) { return false; }

namespace {
// 15 metres in map units: 15 over the metres of one unit (20037508 metres
// to 2^30 units), plus one half, truncated.
std::uint32_t routeTolerance() {
    // One unit is about 0.01866 metres, so 15 metres are 803.8 units; adding one half and
    // truncating gives 804.
    const double metresPerUnit = 20037508.0 / 1073741824.0;
    return static_cast<std::uint32_t>(15.0 / metresPerUnit + 0.5);
}
}  // namespace

bool ExchangeReader::readTrackAsRoute(app::RouteDescription& route, os::ProgressBase& progressSink) {
    std::vector<os::Point> points;
    app::GpsFix fix;
    for (;;) {
        // Clearing first keeps flags and values of the previous point from passing as those of
        // this one.
        fix.clear();
        if (!readPoint(fix)) break;
        // A point without a position adds nothing to the route but still moves the progress on.
        if (fix.flags & app::GpsFix::FIX_POSITION) {
            points.push_back(
                os::Point{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)});
        }
        progressSink.setValue(progress(100));
        // Asked after each point, because one more readPoint would go on into the next track. A
        // cancel also just ends the loop, so the points read so far still become a route.
        if (trackEnded() || progressSink.isCancelled()) break;
    }
    // Leaves the route untouched, fromTrack included, when no point had a position.
    if (points.empty()) return false;
    const std::uint32_t count = static_cast<std::uint32_t>(points.size());
    // simplifyPolyline returns how many points it dropped and leaves the remaining ones at the
    // front of the array, so only the first kept elements are valid afterwards. With 4 points and
    // 1 dropped, indexes 0 to 2 are copied.
    const std::uint32_t kept = count - os::geom::simplifyPolyline(points.data(), count, routeTolerance());
    for (std::uint32_t i = 0; i < kept; ++i) route.points.pushBack(app::RoutePlanPoint(points[i]));
    route.fromTrack = 1;
    return true;
}

std::int32_t ExchangeReader::progress(std::int32_t scale) {
    const std::int64_t size = static_cast<std::int64_t>(stream_->size());
    // Keeps an empty stream from causing a division by zero.
    if (size <= 0) return 0;
    // Position 2 of 5 bytes at scale 100 gives 40.
    return static_cast<std::int32_t>(os::muldiv64(stream_->tell(), scale, size));
}

WaypointReader::WaypointReader(std::unique_ptr<os::InputStream> stream) : stream_(std::move(stream)) {}
WaypointReader::~WaypointReader() = default;

// --- Entries -----------------------------------------------------------------------

FileFormat::FileFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                       os::FormatDetector* detector, TrackReaderMaker maker)
    : os::FileFormat(displayName, mask, extension, detector), trackMaker_(maker) {}

FileFormat::FileFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                       os::FormatDetector* detector, WaypointReaderMaker maker)
    : os::FileFormat(displayName, mask, extension, detector), waypointMaker_(maker) {}

std::unique_ptr<ExchangeReader> FileFormat::createReader(std::unique_ptr<os::InputStream> stream) const {
    // On this return the stream parameter is destroyed, so a refused stream is gone for the caller
    // too.
    if (!trackMaker_) return nullptr;
    return trackMaker_(std::move(stream));
}

std::unique_ptr<WaypointReader> FileFormat::createWaypointReader(
    std::unique_ptr<os::InputStream> stream) const {
    if (!waypointMaker_) return nullptr;
    return waypointMaker_(std::move(stream));
}

ExportFormat::ExportFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                           FormatWriterMaker maker)
    : os::FileType(displayName, mask, extension), maker_(maker) {}

std::unique_ptr<FormatWriter> ExportFormat::createWriter(const ExportContent& content) const {
    if (!maker_) return nullptr;
    return maker_(content);
}

namespace {
// The first entry of the list that makes the wanted kind of reader and whose
// probe accepts the stream.
const FileFormat* detectEntry(const os::FormatList& list, os::InputStream* stream, bool waypoints) {
    if (!stream) return nullptr;
    for (std::uint32_t i = 0; i < list.count(); ++i) {
        const auto* entry = dynamic_cast<const FileFormat*>(list.at(i));
        // The kind is checked before the probe, so a waypoint entry listed ahead of a track entry
        // cannot claim a track import, even when both probes accept the same content.
        if (!entry || entry->readsWaypoints() != waypoints) continue;
        if (entry->probe(stream)) return entry;
    }
    return nullptr;
}
}  // namespace

std::unique_ptr<ExchangeReader> createReaderFor(const os::FormatList& list,
                                                std::unique_ptr<os::InputStream> stream) {
    // The probe only borrows the stream; ownership moves on once an entry has matched, and without
    // a match the stream ends with this call.
    const FileFormat* entry = detectEntry(list, stream.get(), false);
    if (!entry) return nullptr;
    return entry->createReader(std::move(stream));
}

std::unique_ptr<WaypointReader> createWaypointReaderFor(const os::FormatList& list,
                                                        std::unique_ptr<os::InputStream> stream) {
    const FileFormat* entry = detectEntry(list, stream.get(), true);
    if (!entry) return nullptr;
    return entry->createWaypointReader(std::move(stream));
}

// --- Probes ------------------------------------------------------------------------

namespace {

// Up to count bytes from the start of the stream.
std::uint32_t readHead(os::InputStream& stream, char* buffer, std::uint32_t count) {
    // Starting from 0 makes the result independent of where the caller left the stream.
    stream.seek(0, os::kSeekBegin);
    std::uint32_t got = 0;
    // A read may deliver less than was asked for, so it repeats until the buffer is full or a read
    // returns nothing. The caller must compare the returned count before trusting the bytes.
    while (got < count) {
        const std::uint32_t n = stream.read(buffer + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// The MapSource family: a minimum size and a six-byte signature.
class SignatureDetector final : public os::FormatDetector {
public:
    explicit SignatureDetector(const char* signature) : signature_(signature) {}

private:
    bool recognise(os::InputStream& stream) override {
        if (stream.size() < 45) return false;
        char head[6];
        // memcmp rather than a string compare, so that the zero in the sixth byte counts as part
        // of the signature.
        return readHead(stream, head, 6) == 6 && std::memcmp(head, signature_, 6) == 0;
    }
    // Only the pointer is kept, so the text must outlive the detector; the literals passed below
    // do.
    const char* signature_;  // six bytes, the zero included
};

class GpxDetector final : public os::FormatDetector {
    bool recognise(os::InputStream& stream) override {
        if (stream.size() < 45) return false;
        // Eight bytes are just enough for both places: five for the text at offset 0, or three for
        // the mark plus five behind it.
        char head[8];
        if (readHead(stream, head, 8) != 8) return false;
        return std::memcmp(head, "<?xml", 5) == 0 || std::memcmp(head + 3, "<?xml", 5) == 0;
    }
};

// Changes A to Z only, whatever the locale, and leaves bytes above 127 alone.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One of a few text headers at the start, ASCII letters without case.  Only
// the first window bytes are looked at.
class HeaderDetector final : public os::FormatDetector {
public:
    // window must not exceed the 64 bytes of the buffer in recognise and must cover the longer
    // header, or that header could never match. second may be null for a format with a single
    // header.
    HeaderDetector(std::uint32_t window, const char* first, const char* second)
        : window_(window), first_(first), second_(second) {}

private:
    bool recognise(os::InputStream& stream) override {
        char head[64];
        const std::uint32_t got = readHead(stream, head, window_);
        return startsWith(head, got, first_) || (second_ && startsWith(head, got, second_));
    }
    static bool startsWith(const char* head, std::uint32_t got, const char* literal) {
        const std::size_t length = std::strlen(literal);
        // A file shorter than the header is refused here, before the loop could compare bytes that
        // were never read.
        if (got < length) return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (asciiLower(head[i]) != asciiLower(literal[i])) return false;
        }
        return true;
    }
    std::uint32_t window_;
    const char* first_;
    const char* second_;
};

}  // namespace

os::FormatDetector* makeMapSourceDetector() { return new SignatureDetector("MsRcd\0"); }
os::FormatDetector* makeGdbDetector() { return new SignatureDetector("MsRcf\0"); }
os::FormatDetector* makeGpxDetector() { return new GpxDetector(); }
os::FormatDetector* makePltDetector() {
    // The longer header has 31 characters, so a window of 32 holds either one; the other windows
    // likewise exceed their longest header by one.
    return new HeaderDetector(32, "OziExplorer Track Point File", "OziExplorer CE Track Point File");
}
os::FormatDetector* makeWptDetector() {
    return new HeaderDetector(29, "OziExplorer CE Waypoint File", "OziExplorer Waypoint File");
}
os::FormatDetector* makeRteDetector() {
    return new HeaderDetector(26, "OziExplorer CE Route File", "OziExplorer Route File");
}
os::FormatDetector* makeRt2Detector() {
    return new HeaderDetector(30, "H1,OziExplorer CE Route2 File", nullptr);
}

// --- Derived motion ----------------------------------------------------------------

void TrackMotion::forget() {
    // The old numbers stay in their fields; derive looks at them only while the matching flag is
    // set.
    hasPosition_ = false;
    hasTime_ = false;
    hasAltitude_ = false;
}

// Works in three steps: heading from the two positions, then speed and climb if both times are
// known, then remembering this point. Values that cannot be derived leave the fix and its flags as
// they came.
void TrackMotion::derive(app::GpsFix& fix, bool hasTime, double time) {
    const bool hasPosition = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    const bool hasAltitude = (fix.flags & app::GpsFix::FIX_ALTITUDE) != 0;
    // Everything derived hangs on this test, vertical speed included: without two positions, even
    // known times and altitudes yield nothing.
    if (hasPosition && hasPosition_) {
        // Degrees become metres at 111111.11 per degree, and a degree of longitude shrinks with
        // the cosine of the latitude. At latitude 50, a step of 0.001 degrees east is about 71
        // metres, and the same step north about 111.
        const double dx = (static_cast<double>(fix.longitude) - longitude_) * 111111.11 *
                          std::cos(static_cast<double>(fix.latitude) * 0.017453292);
        const double dy = (static_cast<double>(fix.latitude) - latitude_) * 111111.11;
        // Due north has dx 0, so only the GPX rules give it a heading.
        const bool headingDefined = rules_ == Rules::kGpx ? (dx != 0 || dy != 0) : (dx != 0 && dy != 0);
        if (headingDefined) {
            // atan2 counts anticlockwise from east, a heading clockwise from north. Due north
            // gives 90 - 90 = 0; due west gives 90 - 180 = -90, which the next line lifts to 270.
            double heading = 90.0 - std::atan2(dy, dx) * 57.295778;
            if (heading < 0) heading += 360.0;
            fix.heading = static_cast<float>(heading);
            fix.flags |= app::GpsFix::FIX_HEADING;
        }
        if (hasTime && hasTime_) {
            double dt = 0;
            bool speedDefined = false;
            bool climbDefined = false;
            switch (rules_) {
            case Rules::kMapSource: {
                // The subtraction is unsigned, so going back from 110 to 100 wraps to 4294967286
                // and still counts as a step.
                const std::uint32_t step =
                    static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(time_);
                dt = step;
                speedDefined = climbDefined = step != 0;
                break;
            }
            case Rules::kOzi: {
                // Ten seconds arrive as 10/86400 of a day; the zero test applies to the value
                // after rounding to float.
                const float step = static_cast<float>((time - time_) * 86400.0);
                dt = step;
                speedDefined = climbDefined = step != 0;
                break;
            }
            case Rules::kGpx:
                dt = time - time_;
                // A step back in time gives no speed but still a vertical speed, whose condition
                // is only that the times differ.
                speedDefined = dt > 0;
                climbDefined = dt != 0;
                break;
            }
            if (speedDefined) {
                // Metres per second times 3.6 are kilometres per hour: 111 metres in 10 seconds
                // give about 40.
                fix.speed = static_cast<float>(std::sqrt(dx * dx + dy * dy) * 3.6 / dt);
                fix.flags |= app::GpsFix::FIX_SPEED;
            }
            if (climbDefined && hasAltitude && hasAltitude_) {
                fix.verticalSpeed = static_cast<float>((static_cast<double>(fix.altitude) - altitude_) / dt);
                fix.flags |= app::GpsFix::FIX_VERTICAL_SPEED;
            }
        }
    }
    // Overwritten for every point, so one without a position breaks the chain and the next point
    // derives nothing. Time and altitude are replaced only when present and otherwise carry over
    // from an earlier point.
    hasPosition_ = hasPosition;
    longitude_ = fix.longitude;
    latitude_ = fix.latitude;
    if (hasTime) {
        hasTime_ = true;
        time_ = time;
    }
    if (hasAltitude) {
        hasAltitude_ = true;
        altitude_ = fix.altitude;
    }
}

}  // namespace tracks
