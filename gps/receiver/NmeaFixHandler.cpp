/*
 * Turns decoded NMEA sentences into fixes in two stages. The sentence handlers collect values in
 * epochFix_; once a sentence with a new time arrives, or publishIfStale finds the last publication
 * too old, publish merges them into publishedFix_, reports that and empties the epoch. RMC and MMF
 * can also report the unfinished epoch at once as a position update. Satellites take another path:
 * GSA marks the numbers in use, and GSV combines these marks with its own entries in the
 * receiver's satellite table. Reports need a receiver, which reset supplies.
 */
#include "gps/receiver/NmeaFixHandler.h"

#include <cmath>
#include <limits>

#include "base/system/Clock.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/source/FixSource.h"

namespace gps {

using app::GpsFix;

namespace {

// The groups that publish discards when the epoch has no valid fix mode. Speed, heading, depth and
// the mode itself are not among them and are still merged.
constexpr std::uint32_t kNmeaEpochPositionBits =
    GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_HORIZONTAL_ERROR | GpsFix::FIX_ALTITUDE |
    GpsFix::FIX_VERTICAL_ERROR | GpsFix::FIX_HDOP | GpsFix::FIX_VDOP;
// Bits 0 to 4 plus bits 12 and 13; renumbered flags stop the build here.
static_assert(kNmeaEpochPositionBits == 0x301F);

constexpr double kNmeaKnotsToKmh = 1.852;
constexpr double kNmeaFeetToMetres = 0.3048;
// The last row is the fallback. Both lookups below stop before it, because its talker is null and
// its range would match the numbers of all other systems.
constexpr std::int32_t kNmeaOtherSystem = NmeaFixHandler::kSystemCount - 1;

struct NmeaSatelliteSystem {
    const char* talker;
    std::uint32_t first;  // the system's satellite numbers
    std::uint32_t last;
};

// A row's index also serves as the system's bit in updateSatellitesInUse and as its index in
// gsvSlots_ and systemClearTicks_, so the fallback must stay last. Both ends of a range belong to
// it.
constexpr NmeaSatelliteSystem kNmeaSystems[NmeaFixHandler::kSystemCount] = {
    {"GP", 1, 32},
    {"GL", 65, 96},
    {"QZ", 193, 200},
    {"BD", 201, 235},
    {"GA", 301, 330},
    // Any other talker (a receiver's combined talker among them); its
    // clearing range covers every number.
    {nullptr, 1, 330},
};

std::int32_t nmeaSystemOfTalker(const GpsFixedText& talker) {
    for (std::int32_t i = 0; i < kNmeaOtherSystem; ++i) {
        if (talker.compare(kNmeaSystems[i].talker, 2) == 0) return i;
    }
    return kNmeaOtherSystem;
}

// Numbers in the gaps between the ranges go to the fallback: 70 lies in 65 to 96 and gives 1,
// while 40 lies in no range and gives 5.
std::int32_t nmeaSystemOfSatellite(std::uint32_t number) {
    for (std::int32_t i = 0; i < kNmeaOtherSystem; ++i) {
        if (number >= kNmeaSystems[i].first && number <= kNmeaSystems[i].last) return i;
    }
    return kNmeaOtherSystem;
}

// Sentence values are doubles of any size; the fix holds floats, and a value
// beyond a float's range must not be converted as it stands.
float nmeaFloat(double value) {
    // A NaN fails both comparisons below and is converted to a float NaN.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A NaN in the seconds fails the comparisons and is refused too. Both callers of nmeaDateTime
// check this first, so its conversion of the seconds to an integer stays in range.
bool nmeaIsTimeOfDay(const NmeaTime& time) {
    // 60 seconds and a fraction is a leap second.
    return time.hour < 24 && time.minute < 60 && time.seconds >= 0 && time.seconds < 61;
}

// The fraction of the seconds in whole milliseconds, truncated.  A float
// holds 19.3 as 19.2999992, which must still read 300 ms: the guard is far
// below a millisecond and above a float's error at these magnitudes.
std::int32_t nmeaMilliseconds(float seconds) {
    // For 19.3 this gives 0.2999992 * 1000 + 0.01 = 300.0092, hence 300.
    const double whole = std::floor(static_cast<double>(seconds));
    const std::int32_t ms = static_cast<std::int32_t>((static_cast<double>(seconds) - whole) * 1000.0 + 0.01);
    // The guard can lift a fraction just below one second to 1000, as with 19.999998. It is capped
    // because the whole seconds are taken separately and get no carry.
    return ms > 999 ? 999 : ms;
}

os::DateTime nmeaDateTime(std::int32_t year, std::int32_t month, std::int32_t day, const NmeaTime& time) {
    return os::DateTime::fromFields(year, month, day, time.hour, time.minute,
                                    static_cast<std::int32_t>(std::floor(time.seconds)),
                                    nmeaMilliseconds(time.seconds), true);
}

}  // namespace

NmeaFixHandler::NmeaFixHandler() : satellitesInUse_(os::BitSet::create(kSatelliteNumbers)) {}

void NmeaFixHandler::reset(NmeaReceiver* receiver) {
    receiver_ = receiver;
    lastPublishTick_ = 0;
    // With no publication yet, publishIfStale sends the first values without waiting for maxAge.
    published_ = false;
    satellitesInUse_.clear();
    const std::uint32_t now = os::getTickCount();
    // The age of each system's marks counts from the reset. A tick of 0 would make them look stale
    // at once on a machine that has been running for a while.
    for (std::uint32_t& tick : systemClearTicks_) tick = now;
    for (GsvSlots& slots : gsvSlots_) slots = GsvSlots{};
}

bool NmeaFixHandler::epochChanged() const {
    // Every publication empties the epoch builder, so a value in it was set
    // after the last one.  Comparing the builder's last update with the
    // publication's tick instead would miss values set in the same
    // millisecond, as a burst read in one chunk is.
    return epochFix_.fix().flags != 0;
}

void NmeaFixHandler::publishIfStale(std::uint32_t maxAge) {
    if (!epochChanged()) return;
    // The age counts from the last publication, not from the oldest value waiting. Unsigned
    // subtraction keeps it right across the wrap: 0x10 - 0xFFFFFF00 is 272 ms.
    if (published_ && os::getTickCount() - lastPublishTick_ <= maxAge) return;
    publish();
}

// The order matters: the known date is read while the flags are still set, the merge comes before
// the epoch is emptied, and the report sees the merged fix.
void NmeaFixHandler::publish() {
    const GpsFix& epoch = epochFix_.fix();
    // An epoch in which no sentence gave a mode counts as one without a fix, since a mode from an
    // earlier epoch is no longer in the builder. An RMC alone therefore leaves no position in the
    // published fix.
    const bool hasMode = epochFix_.has(GpsFix::FIX_MODE) && epoch.fixMode != GpsFix::kModeInvalid;
    if (hasMode && epochFix_.has(GpsFix::FIX_TIME)) knownDate_ = epoch.time;
    // Without a fix the receiver's position, time and errors of the epoch
    // are not to be trusted.
    if (!hasMode) epochFix_.drop(kNmeaEpochPositionBits);
    // Groups the epoch lacks keep their values from earlier publications, so a depth sent only now
    // and then stays in the fix until it expires.
    publishedFix_.mergeFrom(epochFix_);
    epochFix_.drop(0xFFFFFFFFu);
    // While only detecting, the epoch is still merged and emptied, so that epochChanged keeps
    // working; just the report is left out.
    const bool detectOnly = receiver_ != nullptr && receiver_->detectOnly();
    if (!detectOnly && receiver_ != nullptr && receiver_->source() != nullptr) {
        receiver_->source()->reportFix(publishedFix_.fix(), kCompleteFix);
    }
    const std::uint32_t now = os::getTickCount();
    // Comes after the report, so a group that has outlived its time is missing from the next one.
    // The subtraction may wrap below zero, which isEarlier allows for.
    publishedFix_.expire(now - kValueLifetime);
    lastPublishTick_ = now;
    published_ = true;
}

// Reports the epoch's values alone, without those of earlier epochs, and leaves them in place, so
// publish sends them again as part of the complete fix.
void NmeaFixHandler::reportEpochAsUpdate() {
    if (receiver_ != nullptr && !receiver_->detectOnly() && receiver_->source() != nullptr) {
        receiver_->source()->reportFix(epochFix_.fix(), kPositionUpdate);
    }
}

// Must run before a handler stores anything: the publication it may trigger has to hold the
// previous epoch's values only. After a GGA of 10:20:30 an RMC of the same time joins its epoch,
// while a GGA of 10:20:31 first publishes it. A sentence without a time counts as 00:00:00, so a
// receiver that never sends one sees no change here and depends on publishIfStale.
void NmeaFixHandler::onSentenceTime(const NmeaTime& time, bool hasTime) {
    const NmeaTime now = hasTime ? time : NmeaTime{0, 0, 0.0f};
    if (!hasSentenceTime_) {
        lastSentenceTime_ = now;
        hasSentenceTime_ = true;
        return;
    }
    if (now.hour == lastSentenceTime_.hour && now.minute == lastSentenceTime_.minute &&
        now.seconds == lastSentenceTime_.seconds) {
        return;
    }
    lastSentenceTime_ = now;
    if (epochChanged()) publish();
}

// GGA and GLL carry no date, so it is taken from the last published epoch that had both a valid
// mode and a time. Until there is one, this returns false, leaves result alone and the sentence's
// time is not used.
bool NmeaFixHandler::dateTimeOf(const NmeaTime& time, os::DateTime& result) const {
    if (!knownDate_.isValid() || !nmeaIsTimeOfDay(time)) return false;
    result = nmeaDateTime(knownDate_.year, knownDate_.month, knownDate_.day, time);
    // The hour went down: midnight passed since the known date.
    if (time.hour < knownDate_.hour) result = result.addSeconds(86400);
    return true;
}

void NmeaFixHandler::onGga(const NmeaGga& sentence) {
    onSentenceTime(sentence.time, sentence.hasTime);
    const std::uint32_t now = os::getTickCount();
    os::DateTime time;
    if (sentence.hasTime && dateTimeOf(sentence.time, time)) epochFix_.setTime(time, now);
    if (sentence.hasLatitude && sentence.hasLongitude) {
        epochFix_.setPosition(nmeaFloat(sentence.longitude), nmeaFloat(sentence.latitude), now);
    }
    if (sentence.hasSatellitesInUse) epochFix_.setSatellitesUsed(sentence.satellitesInUse, now);
    if (sentence.hasHdop) epochFix_.setHdop(nmeaFloat(sentence.hdop), now);
    // The quality as a fix mode; 1 (a plain GPS fix) keeps what the GSA said.
    switch (sentence.quality) {
    // With this mode left in place, publish drops the epoch's position, time and errors.
    case 0:
        epochFix_.setFixMode(GpsFix::kModeInvalid, now);
        break;
    case 1:
        // A 2D mode set by a GSA earlier in the epoch survives a quality of 1; only a missing or
        // invalid mode becomes 3D.
        if (!epochFix_.has(GpsFix::FIX_MODE) || epochFix_.fix().fixMode == GpsFix::kModeInvalid) {
            epochFix_.setFixMode(GpsFix::kMode3D, now);
        }
        break;
    case 2:
        epochFix_.setFixMode(GpsFix::kMode3DDiff, now);
        break;
    case 3:
        epochFix_.setFixMode(GpsFix::kModePps, now);
        break;
    case 4:
        epochFix_.setFixMode(GpsFix::kModeRtk, now);
        break;
    case 5:
        epochFix_.setFixMode(GpsFix::kModeFloatRtk, now);
        break;
    case 6:
        epochFix_.setFixMode(GpsFix::kModeEstimated, now);
        break;
    case 7:
    case 8:
        epochFix_.setFixMode(GpsFix::kModeUnknown, now);
        break;
    default:
        break;
    }
    if (sentence.hasAltitude) epochFix_.setAltitude(nmeaFloat(sentence.altitude), now);
    if (sentence.hasGeoidSeparation) epochFix_.setGeoidSeparation(nmeaFloat(sentence.geoidSeparation), now);
    if (sentence.hasDgpsStation) epochFix_.setDgpsStation(sentence.dgpsStation, now);
    if (sentence.hasDgpsAge) epochFix_.setDgpsAge(nmeaFloat(sentence.dgpsAge), now);
}

void NmeaFixHandler::onGll(const NmeaGll& sentence) {
    onSentenceTime(sentence.time, sentence.hasTime);
    const std::uint32_t now = os::getTickCount();
    os::DateTime time;
    if (sentence.hasTime && dateTimeOf(sentence.time, time)) epochFix_.setTime(time, now);
    // An invalid status withholds the position but, unlike in an RMC, leaves the fix mode alone.
    if (sentence.status && sentence.hasLatitude && sentence.hasLongitude) {
        epochFix_.setPosition(nmeaFloat(sentence.longitude), nmeaFloat(sentence.latitude), now);
    }
}

void NmeaFixHandler::onRmc(const NmeaRmc& sentence) {
    onSentenceTime(sentence.time, sentence.hasTime);
    const std::uint32_t now = os::getTickCount();
    const bool hasPosition = sentence.hasLatitude && sentence.hasLongitude;
    // Stored whatever the status says. With an invalid status the mode set at the end makes
    // publish drop it, unless a later sentence of the epoch sets another mode.
    if (hasPosition) epochFix_.setPosition(nmeaFloat(sentence.longitude), nmeaFloat(sentence.latitude), now);
    if (sentence.hasSpeed) epochFix_.setSpeed(nmeaFloat(sentence.speedKnots * kNmeaKnotsToKmh), now);
    if (sentence.hasCourse) epochFix_.setHeading(nmeaFloat(sentence.course), now);
    // A date that is no day of the calendar gives no time, as a time of day
    // that is none does not.
    if (sentence.hasTime && sentence.hasDate && nmeaIsTimeOfDay(sentence.time) && sentence.month >= 1 &&
        sentence.month <= 12 && sentence.day >= 1) {
        // Two-digit years turn at 80: 24 is 2024, 79 is 2079 and 80 is 1980. The full year is
        // needed before the day is checked, because the length of February depends on it.
        const std::int32_t year = sentence.year < 80 ? 2000 + sentence.year : 1900 + sentence.year;
        if (sentence.day <= os::daysInMonth(year, sentence.month)) {
            epochFix_.setTime(nmeaDateTime(year, sentence.month, sentence.day, sentence.time), now);
        }
    }
    if (sentence.hasMagneticVariation) {
        epochFix_.setMagneticVariation(nmeaFloat(sentence.magneticVariation), now);
    }
    if (sentence.status) {
        // Comes last so that the update already carries this sentence's speed, heading and time.
        if (hasPosition) reportEpochAsUpdate();
    } else {
        epochFix_.setFixMode(GpsFix::kModeInvalid, now);
    }
}

// Works in three steps: find the systems the sentence speaks for, clear their old marks, set the
// listed numbers. A GP talker gives mask 1; a combined talker listing 5 and 70 gives 3, for the
// first two systems. A combined talker listing nothing leaves the mask at 0, and then only stale
// systems are cleared.
void NmeaFixHandler::updateSatellitesInUse(const NmeaGsa& sentence) {
    std::uint32_t systems = 0;
    const std::int32_t talkerSystem = nmeaSystemOfTalker(sentence.talker);
    if (talkerSystem != kNmeaOtherSystem) {
        systems = 1u << talkerSystem;
    } else {
        for (std::uint32_t i = 0; i < sentence.satelliteCount && i < NmeaGsa::kMaxSatellites; ++i) {
            systems |= 1u << nmeaSystemOfSatellite(sentence.satellites[i]);
        }
    }
    // Without the bits (no memory for them) no satellite counts as used.
    if (satellitesInUse_.isNull()) return;
    const std::uint32_t now = os::getTickCount();
    for (std::int32_t system = 0; system < kSystemCount; ++system) {
        // A system the sentence does not speak for keeps its marks until they are older than
        // kValueLifetime, so one that falls silent does not count as used forever.
        if ((systems & (1u << system)) == 0 && now - systemClearTicks_[system] <= kValueLifetime) continue;
        const NmeaSatelliteSystem& range = kNmeaSystems[system];
        // The second argument is a count, and both ends belong to the range: 65 to 96 makes 32
        // numbers.
        satellitesInUse_.setRange(range.first, range.last - range.first + 1, false);
        systemClearTicks_[system] = now;
    }
    // Setting has to follow the clearing, or the sentence would wipe out its own satellites.
    for (std::uint32_t i = 0; i < sentence.satelliteCount && i < NmeaGsa::kMaxSatellites; ++i) {
        if (sentence.satellites[i] < kSatelliteNumbers) satellitesInUse_.set(sentence.satellites[i], true);
    }
}

void NmeaFixHandler::onGsa(const NmeaGsa& sentence) {
    // The marks follow the satellite list alone, whatever fix type the sentence gives.
    updateSatellitesInUse(sentence);
    const std::uint32_t now = os::getTickCount();
    if (sentence.hasHdop) epochFix_.setHdop(nmeaFloat(sentence.hdop), now);
    if (sentence.hasVdop) epochFix_.setVdop(nmeaFloat(sentence.vdop), now);
    switch (sentence.fixType) {
    case 1:
        epochFix_.setFixMode(GpsFix::kModeInvalid, now);
        break;
    case 2:
        epochFix_.setFixMode(GpsFix::kMode2D, now);
        break;
    case 3:
        epochFix_.setFixMode(GpsFix::kMode3D, now);
        break;
    default:
        break;
    }
}

void NmeaFixHandler::onGsv(const NmeaGsv& sentence) {
    // Slots are kept per talker, so message sequences of two systems may interleave without
    // borrowing each other's values.
    GsvSlots& slots = gsvSlots_[nmeaSystemOfTalker(sentence.talker)];
    const bool first = sentence.hasMessageNumber && sentence.messageNumber == 1;
    // Message 1 holds the system's slots from now on, whole: entries it does
    // not have are empty there.
    if (first) {
        for (std::uint32_t i = 0; i < NmeaGsv::kMaxEntries; ++i) slots.entries[i] = sentence.entries[i];
    }
    SatelliteTable* table = receiver_ != nullptr ? &receiver_->satellites() : nullptr;
    for (std::uint32_t i = 0; i < sentence.entryCount && i < NmeaGsv::kMaxEntries; ++i) {
        // A copy, since borrowed values are filled in below while the sentence stays as it was
        // received.
        NmeaGsvEntry entry = sentence.entries[i];
        if (!first) {
            // A later message lacking a value borrows it from the same slot
            // of message 1.
            const NmeaGsvEntry& slot = slots.entries[i];
            if (!entry.hasElevation && slot.hasElevation) {
                entry.elevation = slot.elevation;
                entry.hasElevation = true;
            }
            if (!entry.hasAzimuth && slot.hasAzimuth) {
                entry.azimuth = slot.azimuth;
                entry.hasAzimuth = true;
            }
            if (!entry.hasSnr && slot.hasSnr) {
                entry.snr = slot.snr;
                entry.hasSnr = true;
            }
        }
        // A satellite number is never borrowed: an entry without one is skipped, as is one beyond
        // the range of the usage bits.
        if (!entry.hasPrn || entry.prn >= kSatelliteNumbers || table == nullptr) continue;
        app::SatelliteInfo info;
        info.prn = entry.prn;
        info.elevation = entry.hasElevation ? entry.elevation : 0;
        info.azimuth = entry.hasAzimuth ? entry.azimuth : 0;
        info.snr = entry.hasSnr ? entry.snr : 0;
        // Reflects the GSA sentences handled so far; one that arrives later shows only with the
        // satellite's next GSV entry.
        const bool used = !satellitesInUse_.isNull() && satellitesInUse_.test(entry.prn) != 0;
        info.usage = used ? app::SatelliteInfo::kUsageUsed : app::SatelliteInfo::kUsageInView;
        info.isGlonass = app::isGlonassPrn(entry.prn) ? 1 : 0;
        table->update(info);
    }
    // Message 3 of 3 ends a sequence, and a sentence with neither number nor count is a sequence
    // of its own. With only one of the two present the end cannot be told, so nothing is reported.
    const bool last = sentence.hasMessageNumber == sentence.hasMessageCount &&
                      (!sentence.hasMessageNumber || sentence.messageNumber == sentence.messageCount);
    if (last && table != nullptr) table->expireAndReport();
}

void NmeaFixHandler::onHdg(const NmeaHdg& sentence) {
    if (sentence.hasHeading) epochFix_.setHeading(nmeaFloat(sentence.heading), os::getTickCount());
}

// There is no call of onSentenceTime here or in the handlers below, so their values join whichever
// epoch is being collected.
void NmeaFixHandler::onMmf(const NmeaMmf& sentence) {
    const std::uint32_t now = os::getTickCount();
    if (sentence.hasHeading) epochFix_.setHeading(nmeaFloat(sentence.heading), now);
    if (sentence.hasAltitude) epochFix_.setAltitude(nmeaFloat(sentence.altitude), now);
    if (!sentence.hasLatitude || !sentence.hasLongitude) return;
    epochFix_.setPosition(nmeaFloat(sentence.longitude), nmeaFloat(sentence.latitude), now);
    // The mode must have been set in this same epoch, since publishing clears it; otherwise the
    // position just waits for the next publication.
    if (epochFix_.has(GpsFix::FIX_MODE) && epochFix_.fix().fixMode > GpsFix::kModeUnknown)
        reportEpochAsUpdate();
}

void NmeaFixHandler::onDpt(const NmeaDpt& sentence) {
    if (sentence.hasDepth) epochFix_.setDepth(nmeaFloat(sentence.depth), os::getTickCount());
}

// Shares the depth group with onDpt, so the later of the two sentences wins.
void NmeaFixHandler::onDbt(const NmeaDbt& sentence) {
    if (sentence.hasDepthMetres) epochFix_.setDepth(nmeaFloat(sentence.depthMetres), os::getTickCount());
}

void NmeaFixHandler::onMtw(const NmeaMtw& sentence) {
    if (sentence.hasTemperature) {
        epochFix_.setWaterTemperature(nmeaFloat(sentence.temperature), os::getTickCount());
    }
}

void NmeaFixHandler::onGarminAltitude(const NmeaGarminAltitude& sentence) {
    if (sentence.hasAltitude) {
        // Feet become metres before storing: 1000 feet give 304.8.
        epochFix_.setAltitude(nmeaFloat(sentence.altitudeFeet * kNmeaFeetToMetres), os::getTickCount());
    }
}

// Both errors belong to the groups that publish drops from an epoch without a valid mode. Each has
// its own tick, so one may expire while the other stays.
void NmeaFixHandler::onGarminErrors(const NmeaGarminErrors& sentence) {
    const std::uint32_t now = os::getTickCount();
    if (sentence.hasHorizontalError) epochFix_.setHorizontalError(nmeaFloat(sentence.horizontalError), now);
    if (sentence.hasVerticalError) epochFix_.setVerticalError(nmeaFloat(sentence.verticalError), now);
}

}  // namespace gps
