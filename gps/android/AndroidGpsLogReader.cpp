/*
 * Plays back a text log of Android GPS events: each call of next reads on until a line yields a
 * satellite, a status or a position, and tells how long to wait before it. Opening counts the
 * lines, rewinds, and skips the part the start setting asks for; what is skipped is never parsed.
 * The waits come from the lines' times of day, measured from a shared reference time that moves
 * only when a wait has been given out or a Today line appears. Playback, opening, closing and
 * setting changes share one lock.
 */
#include "gps/android/AndroidGpsLogReader.h"

#include <cmath>
#include <limits>

#include "base/collections/List.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"

namespace gps {

namespace {

// Playback runs 2^k times faster; beyond 2^30 the factor would leave the
// 32-bit range, and a negative k from a damaged settings file means 1.
constexpr std::int32_t kLongestSpeedShift = 30;

// A logged float taken to the nearest whole number; values no int32 holds
// end at its limits, NaN at 0.
std::int32_t androidRounded(float value) {
    // Halves go up, so 2.5 gives 3 and -2.5 gives -2. The checks below must come before the cast,
    // which is undefined for NaN or a value outside the int32 range.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (std::isnan(rounded)) return 0;
    if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// Every line's time stands on 1 January of year 1: only the time of day
// counts.
std::int64_t androidMillisecondsOfDay(const os::DateTime& time) {
    // 01:02:03 and 4 ms give 3723004.
    return ((std::int64_t(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
}

// Tells whether the text at the given index begins with the prefix. The index may lie past the end
// of the line, which gives false; after is written only on success and then points just behind the
// prefix.
bool androidPayloadStarts(const os::String& line, std::uint32_t at, const char16_t* prefix,
                          std::uint32_t& after) {
    std::uint32_t n = 0;
    for (; prefix[n] != 0; ++n)
        if (at + n >= line.length() || *line.charAt(at + n) != prefix[n]) return false;
    after = at + n;
    return true;
}

}  // namespace

// Lines of the open stream through a 4096-byte buffer, each cut to the
// longest line the reader keeps.
class AndroidGpsLogReader::LineSource {
public:
    explicit LineSource(std::unique_ptr<os::InputStream> stream)
        : buffered_(std::make_unique<os::BufferedInputStream>(stream.release(), 4096)) {}

    // False at the end of the data.  Bytes are taken one for one: every
    // character a payload is made of is ASCII.
    bool readLine(os::String& line) {
        // An empty line still returns true with an empty string; only a read that meets the end at
        // once returns false. So "a\n\nb\n" gives three lines, and the final line break adds no
        // fourth.
        line.release();
        std::int32_t byte = buffered_->readByte();
        if (byte < 0) return false;
        char16_t kept[kMaxLineLength];
        std::uint32_t length = 0;
        while (byte >= 0 && byte != '\n') {
            // The rest of an overlong line is read but dropped, so that the next call starts on a
            // new line and not in the middle of this one.
            if (length < kMaxLineLength) kept[length++] = static_cast<char16_t>(byte);
            byte = buffered_->readByte();
        }
        line.assign(kept, length);
        return true;
    }

    // Counts with readLine itself, so the total is in the same units as the lines skipped later,
    // then goes back to the start so that playback can read the same data.
    std::uint32_t countLines() {
        std::uint32_t count = 0;
        os::String line;
        while (readLine(line))
            if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
        buffered_->seek(0, os::kSeekBegin);
        return count;
    }

private:
    std::unique_ptr<os::BufferedInputStream> buffered_;
};

AndroidGpsLogReader::AndroidGpsLogReader() {
    settings::Settings& options = settings::Settings::instance();
    options.registry().addListener(this, options.GpsDemoSpeed);
    options.registry().addListener(this, options.GpsDemoStart);
    listening_ = true;
}

AndroidGpsLogReader::~AndroidGpsLogReader() {
    close();
    if (listening_) settings::Settings::instance().removeListenerFromAll(this);
}

// The old log is dropped before the new file is opened: if opening throws, the reader is closed
// instead of playing the former file. The path is already kept by then, so a later change of the
// start setting tries it again.
void AndroidGpsLogReader::open(const os::String& path) {
    os::MutexLock guard(lock_);
    lines_.reset();
    isOpen_ = false;
    path_ = path;
    openLocked(std::make_unique<os::FileInputStream>(path));
}

void AndroidGpsLogReader::open(std::unique_ptr<os::InputStream> stream) {
    os::MutexLock guard(lock_);
    // An empty path tells settingsChanged that there is nothing to reopen; with a plain stream, a
    // new start setting does not move the playback.
    path_.release();
    openLocked(std::move(stream));
}

void AndroidGpsLogReader::close() {
    os::MutexLock guard(lock_);
    lines_.reset();
    isOpen_ = false;
}

// Called with the lock held. A speed of 3 gives the factor 8. A start above 100 counts as 0, and a
// negative one skips nothing, since the skip loop never runs.
void AndroidGpsLogReader::readSettings() {
    settings::Settings& options = settings::Settings::instance();
    const std::int32_t speed = options.GpsDemoSpeed.get();
    speedFactor_ =
        speed <= 0 ? 1 : std::int32_t(1) << (speed < kLongestSpeedShift ? speed : kLongestSpeedShift);
    const std::int32_t start = options.GpsDemoStart.get();
    startPercent_ = start <= 100 ? start : 0;
}

// The caller holds the lock. The reader counts as open only after the last step, so an exception
// on the way leaves it closed. The settings must be read before the skip, which uses the
// percentage.
void AndroidGpsLogReader::openLocked(std::unique_ptr<os::InputStream> stream) {
    lines_.reset();
    isOpen_ = false;
    auto lines = std::make_unique<LineSource>(std::move(stream));
    lineCount_ = lines->countLines();
    linesRead_ = 0;
    readSettings();
    lines_ = std::move(lines);
    // The division comes first: a file of fewer than 100 lines starts at
    // its beginning whatever the percentage.
    if (startPercent_ <= 100) {
        // For 1250 lines and 50 percent this is 50 * 12 = 600 lines.
        const std::int64_t skip = std::int64_t(startPercent_) * (lineCount_ / 100);
        os::String line;
        while (linesRead_ < skip && lines_->readLine(line)) ++linesRead_;
    }
    isOpen_ = true;
}

void AndroidGpsLogReader::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& options = settings::Settings::instance();
    bool speedChanged = false;
    bool startChanged = false;
    for (os::Setting* setting : changed) {
        speedChanged = speedChanged || setting == &options.GpsDemoSpeed;
        startChanged = startChanged || setting == &options.GpsDemoStart;
    }
    os::MutexLock guard(lock_);
    if (speedChanged) {
        // readSettings takes both values, but the start belongs to the opening of the log, so the
        // old one is put back; openLocked reads the new one if the file is reopened. A new speed
        // applies from the next delay without reopening.
        const std::int32_t start = startPercent_;
        readSettings();
        startPercent_ = start;
    }
    if (!startChanged || path_.isEmpty()) return;
    lines_.reset();
    isOpen_ = false;
    try {
        openLocked(std::make_unique<os::FileInputStream>(path_));
    } catch (const os::Exception&) {
        // The file went away: the reader stays closed and next tells the end.
    }
}

std::int32_t AndroidGpsLogReader::next(std::int64_t& delayMs) {
    os::MutexLock guard(lock_);
    delayMs = 0;
    if (!isOpen_ || !lines_) return kEnd;
    os::String line;
    while (lines_->readLine(line)) {
        ++linesRead_;
        // A result of 0 means the line gave no event, so the event codes must differ from 0.
        const std::int32_t result = parseLine(line.trim(), delayMs);
        if (result != 0) return result;
    }
    return kEnd;
}

// Whole milliseconds, the fraction cut off: 203 ms at factor 2 waits 101.
std::int64_t AndroidGpsLogReader::delayTo(const os::DateTime& time) const {
    return (androidMillisecondsOfDay(time) - androidMillisecondsOfDay(referenceTime_)) / speedFactor_;
}

std::int32_t AndroidGpsLogReader::parseLine(const os::String& line, std::int64_t& delayMs) {
    const int mark = line.find(u'>');
    if (mark < 0) return 0;
    std::int32_t hour = -1, minute = -1, second = -1, millisecond = -1;
    if (line.substr(0, std::uint32_t(mark))
            .scan(u"%02d:%02d:%02d@%03d", &hour, &minute, &second, &millisecond) != 4)
        return 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return 0;
    const os::DateTime time = os::DateTime::fromFields(1, 1, 1, hour, minute, second, millisecond, true);
    // The first line with a valid time sets the reference even if its payload is unknown, so
    // playback does not wait for the time of day at which the log began.
    if (!referenceTime_.isValid()) referenceTime_ = time;

    // Steps over the mark and the one character after it, whatever that is: with the mark at index
    // 12 the payload starts at 14.
    const std::uint32_t payload = std::uint32_t(mark) + 2;
    std::uint32_t rest = 0;
    if (androidPayloadStarts(line, payload, u"Today:", rest)) {
        // The pause before a Today line is never waited for; the next wait counts from here.
        referenceTime_ = time;
        return 0;
    }
    if (androidPayloadStarts(line, payload, u"onGpsSatelliteUpdate: ", rest))
        return parseSatellite(line.substr(rest), time, delayMs);
    if (androidPayloadStarts(line, payload, u"Position update:", rest))
        return parsePosition(line.substr(rest), time, delayMs);
    if (androidPayloadStarts(line, payload, u"onGpsStatusUpdate: ", rest)) {
        std::uint32_t seen = 0, used = 0;
        if (line.substr(rest).scan(u"satellites : %lu, used satellites : %lu", &seen, &used) != 2) return 0;
        satelliteCount_ = seen;
        usedSatelliteCount_ = used;
        // The reference time stays as it is, so the time up to this line goes into the next wait.
        // The count stored above decides which satellite line ends the group.
        delayMs = 0;
        return kStatus;
    }
    return 0;
}

std::int32_t AndroidGpsLogReader::parseSatellite(const os::String& rest, const os::DateTime& time,
                                                 std::int64_t& delayMs) {
    std::uint32_t index = 0, prn = 0, flags = 0;
    float elevation = 0, azimuth = 0, snr = 0;
    if (rest.scan(u"sat: %u, prn: %u, elev: %g, azimuth: %g, snr: %g, flags: %u", &index, &prn, &elevation,
                  &azimuth, &snr, &flags) != 6)
        return 0;
    // Reached only when all six values were read, so a damaged line leaves the previous satellite
    // as it was. Starting afresh clears whatever the log does not give.
    satellite_ = app::SatelliteInfo();
    satellite_.prn = prn > 0x7FFFFFFFu ? std::numeric_limits<std::int32_t>::max() : std::int32_t(prn);
    satellite_.elevation = androidRounded(elevation);
    satellite_.azimuth = androidRounded(azimuth);
    satellite_.snr = androidRounded(snr);
    satellite_.usage = (flags & 4) != 0 ? app::SatelliteInfo::kUsageUsed : app::SatelliteInfo::kUsageInView;
    satellite_.isGlonass = app::isGlonassPrn(satellite_.prn) ? 1 : 0;
    satelliteIndex_ = index;
    // Only the last satellite of a group waits, for the whole group.
    if (std::uint64_t(satelliteIndex_) + 1 == satelliteCount_) {
        delayMs = delayTo(time);
        referenceTime_ = time;
    } else {
        delayMs = 0;
    }
    return kSatellite;
}

std::int32_t AndroidGpsLogReader::parsePosition(const os::String& rest, const os::DateTime& time,
                                                std::int64_t& delayMs) {
    std::uint32_t mask = 0, extra = 0, utc = 0, seen = 0, used = 0;
    float longitude = 0, latitude = 0, accuracy = 0, altitude = 0, heading = 0, speed = 0;
    // The three forms are tried in turn: tabs, tabs with a second number in brackets after the
    // mask, and blanks. A failed try may leave some variables filled, but the form that matches
    // writes all it needs. The bracketed number is not used.
    const bool read =
        rest.scan(
            u"\tmask: %u\tUTC: %u\tlongitude: %f\tlatitude: %f\taccuracy: %f\taltitude: %f\theading: "
            u"%f\tspeed: %f\tcursat: %u\tusedsat: %u",
            &mask, &utc, &longitude, &latitude, &accuracy, &altitude, &heading, &speed, &seen, &used) == 10 ||
        rest.scan(
            u"\tmask: %u (%u)\tUTC: %u\tlongitude: %f\tlatitude: %f\taccuracy: %f\taltitude: %f\theading: "
            u"%f\tspeed: %f\tcursat: %u\tusedsat: %u",
            &mask, &extra, &utc, &longitude, &latitude, &accuracy, &altitude, &heading, &speed, &seen,
            &used) == 11 ||
        rest.scan(
            u" mask: %u UTC: %u longitude: %f latitude: %f accuracy: %f altitude: %f heading: %f speed: %f "
            u"cursat: %u usedsat: %u",
            &mask, &utc, &longitude, &latitude, &accuracy, &altitude, &heading, &speed, &seen, &used) == 10;
    if (!read) return 0;

    using app::GpsFix;
    if (mask == 0) {
        // With an empty mask the last fix keeps its values and is only marked invalid; the line
        // still counts as a position and has its wait.
        fix_.flags |= GpsFix::FIX_MODE;
        fix_.fixMode = GpsFix::kModeInvalid;
    } else {
        // Each mask bit vouches for one value, and starting empty keeps values of an earlier fix
        // out. A mask of 0x1F gives time, position, accuracy and altitude, but no speed or
        // heading.
        fix_ = GpsFix::empty();
        if ((mask & 1) != 0) {
            fix_.time = os::DateTime::fromUnixTime(utc);
            fix_.flags |= GpsFix::FIX_TIME;
        }
        // Longitude and latitude count only together: one bit of the two gives no position.
        if ((mask & 6) == 6) {
            fix_.longitude = longitude;
            fix_.latitude = latitude;
            fix_.flags |= GpsFix::FIX_POSITION;
        }
        if ((mask & 8) != 0) {
            fix_.horizontalError = accuracy;
            fix_.flags |= GpsFix::FIX_HORIZONTAL_ERROR;
        }
        if ((mask & 0x10) != 0) {
            fix_.altitude = altitude;
            fix_.flags |= GpsFix::FIX_ALTITUDE;
        }
        if ((mask & 0x20) != 0) {
            // As logged: the log's unit is kept.
            fix_.speed = speed;
            fix_.flags |= GpsFix::FIX_SPEED;
        }
        if ((mask & 0x40) != 0) {
            fix_.heading = heading;
            fix_.flags |= GpsFix::FIX_HEADING;
        }
        // Taken whatever the mask says, and held to the int32 range.
        fix_.satellitesUsed =
            used > 0x7FFFFFFFu ? std::numeric_limits<std::int32_t>::max() : std::int32_t(used);
        fix_.flags |= GpsFix::FIX_SATELLITES_USED;
        // The accuracy stands for the quality of the fix; an accuracy that is
        // no number tells nothing, as a negative one does.
        if (accuracy >= 100) {
            fix_.fixMode = GpsFix::kMode2D;
            fix_.hdop = 50;
            fix_.flags |= GpsFix::FIX_HDOP;
        } else if (accuracy >= 50) {
            fix_.fixMode = GpsFix::kMode2D;
            // An accuracy of 60 gives 12; from 100 on the value is fixed at 50.
            fix_.hdop = accuracy * 0.2f;
            fix_.flags |= GpsFix::FIX_HDOP;
        } else if (accuracy >= 0) {
            // Relies on the altitude flag set above, so this choice must stay after the mask
            // checks. An accuracy of 10 gives 2, and the mode is 3D only with an altitude.
            fix_.fixMode = fix_.has(GpsFix::FIX_ALTITUDE) ? GpsFix::kMode3D : GpsFix::kMode2D;
            fix_.hdop = accuracy * 0.2f;
            fix_.flags |= GpsFix::FIX_HDOP;
        } else {
            fix_.fixMode = GpsFix::kModeUnknown;
        }
        fix_.flags |= GpsFix::FIX_MODE;
    }
    delayMs = delayTo(time);
    referenceTime_ = time;
    return kPosition;
}

}  // namespace gps
