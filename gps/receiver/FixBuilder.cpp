/*
 * Fills one GpsFix piece by piece and keeps a tick for each validity bit, indexed by the bit's
 * position. The setters store their values and then go through touch, which marks the group
 * present and dates it. Expiring and dropping clear flags only, so values and ticks of absent
 * groups linger and mean nothing. Merging relies on this: it looks at the flags first, compares
 * ticks second and then has copyGroup move the values.
 */
#include "gps/receiver/FixBuilder.h"

#include <bit>

namespace gps {

using app::GpsFix;

void FixBuilder::reset() {
    fix_ = GpsFix();
    for (std::uint32_t& tick : ticks_) tick = 0;
    lastUpdate_ = 0;
}

// bit must be one single group bit, because its position becomes the array index without a check:
// 0x20 gives index 5, while 0 would give 32, past the 18 ticks.
void FixBuilder::touch(std::uint32_t bit, std::uint32_t tick) {
    fix_.flags |= bit;
    ticks_[std::countr_zero(bit)] = tick;
    // The latest call wins even if its tick is the earlier one, whereas mergeFrom only moves
    // lastUpdate_ forward.
    lastUpdate_ = tick;
}

// Of several bits the lowest names the group. countr_zero(0) is 32, so an empty mask, like one
// with only bits above 17, yields 0 instead of an access beyond the array.
std::uint32_t FixBuilder::groupTick(std::uint32_t bit) const {
    const int group = std::countr_zero(bit);
    return group < static_cast<int>(kGroupCount) ? ticks_[group] : 0;
}

void FixBuilder::setTime(const os::DateTime& time, std::uint32_t tick) {
    fix_.time = time;
    touch(GpsFix::FIX_TIME, tick);
}

// Longitude comes first, and both are floats, so a swapped call still compiles. The pair shares
// one bit and one tick and therefore merges and expires as a unit.
void FixBuilder::setPosition(float longitude, float latitude, std::uint32_t tick) {
    fix_.longitude = longitude;
    fix_.latitude = latitude;
    touch(GpsFix::FIX_POSITION, tick);
}

void FixBuilder::setHorizontalError(float metres, std::uint32_t tick) {
    fix_.horizontalError = metres;
    touch(GpsFix::FIX_HORIZONTAL_ERROR, tick);
}

void FixBuilder::setAltitude(float metres, std::uint32_t tick) {
    fix_.altitude = metres;
    touch(GpsFix::FIX_ALTITUDE, tick);
}

void FixBuilder::setVerticalError(float metres, std::uint32_t tick) {
    fix_.verticalError = metres;
    touch(GpsFix::FIX_VERTICAL_ERROR, tick);
}

void FixBuilder::setGeoidSeparation(float metres, std::uint32_t tick) {
    fix_.geoidSeparation = metres;
    touch(GpsFix::FIX_GEOID_SEPARATION, tick);
}

void FixBuilder::setHdop(float hdop, std::uint32_t tick) {
    fix_.hdop = hdop;
    touch(GpsFix::FIX_HDOP, tick);
}

void FixBuilder::setVdop(float vdop, std::uint32_t tick) {
    fix_.vdop = vdop;
    touch(GpsFix::FIX_VDOP, tick);
}

void FixBuilder::setHeading(float degrees, std::uint32_t tick) {
    fix_.heading = degrees;
    touch(GpsFix::FIX_HEADING, tick);
}

void FixBuilder::setMagneticVariation(float degrees, std::uint32_t tick) {
    fix_.magneticVariation = degrees;
    touch(GpsFix::FIX_MAGNETIC_VARIATION, tick);
}

void FixBuilder::setSpeed(float kmh, std::uint32_t tick) {
    fix_.speed = kmh;
    touch(GpsFix::FIX_SPEED, tick);
}

void FixBuilder::setVerticalSpeed(float metresPerSecond, std::uint32_t tick) {
    fix_.verticalSpeed = metresPerSecond;
    touch(GpsFix::FIX_VERTICAL_SPEED, tick);
}

void FixBuilder::setSatellitesUsed(std::int32_t count, std::uint32_t tick) {
    fix_.satellitesUsed = count;
    touch(GpsFix::FIX_SATELLITES_USED, tick);
}

void FixBuilder::setFixMode(std::int32_t mode, std::uint32_t tick) {
    fix_.fixMode = mode;
    touch(GpsFix::FIX_MODE, tick);
}

void FixBuilder::setDgpsAge(float seconds, std::uint32_t tick) {
    fix_.dgpsAge = seconds;
    touch(GpsFix::FIX_DGPS_AGE, tick);
}

void FixBuilder::setDgpsStation(std::uint16_t station, std::uint32_t tick) {
    fix_.dgpsStation = station;
    touch(GpsFix::FIX_DGPS_STATION, tick);
}

void FixBuilder::setDepth(float metres, std::uint32_t tick) {
    fix_.depth = metres;
    touch(GpsFix::FIX_DEPTH, tick);
}

void FixBuilder::setWaterTemperature(float celsius, std::uint32_t tick) {
    fix_.waterTemperature = celsius;
    touch(GpsFix::FIX_WATER_TEMPERATURE, tick);
}

void FixBuilder::expire(std::uint32_t limit) {
    for (std::uint32_t group = 0; group < kGroupCount; ++group) {
        const std::uint32_t bit = 1u << group;
        // The tick and value stay behind when the flag goes, and lastUpdate_ is not touched.
        if ((fix_.flags & bit) != 0 && isEarlier(ticks_[group], limit)) fix_.flags &= ~bit;
    }
}

void FixBuilder::mergeFrom(const FixBuilder& other) {
    for (std::uint32_t group = 0; group < kGroupCount; ++group) {
        const std::uint32_t bit = 1u << group;
        // This test has to come before the ticks are compared: a dropped group still has its old
        // tick, which could look newer than ours.
        if ((other.fix_.flags & bit) == 0) continue;
        if ((fix_.flags & bit) != 0 && isEarlier(other.ticks_[group], ticks_[group])) continue;
        copyGroup(fix_, other.fix_, group);
        fix_.flags |= bit;
        ticks_[group] = other.ticks_[group];
        // Groups are visited in bit order, not in tick order. Taking one of tick 4000 and then one
        // of tick 1000 must leave 4000 here.
        if (isEarlier(lastUpdate_, ticks_[group])) lastUpdate_ = ticks_[group];
    }
}

// Copies values only; flag and tick are the caller's part. A new group needs a case here as well
// as a larger kGroupCount, or mergeFrom would mark it present without having copied its value.
void FixBuilder::copyGroup(GpsFix& to, const GpsFix& from, std::uint32_t group) {
    switch (1u << group) {
    case GpsFix::FIX_TIME:
        to.time = from.time;
        break;
    case GpsFix::FIX_POSITION:
        to.longitude = from.longitude;
        to.latitude = from.latitude;
        break;
    case GpsFix::FIX_HORIZONTAL_ERROR:
        to.horizontalError = from.horizontalError;
        break;
    case GpsFix::FIX_ALTITUDE:
        to.altitude = from.altitude;
        break;
    case GpsFix::FIX_VERTICAL_ERROR:
        to.verticalError = from.verticalError;
        break;
    case GpsFix::FIX_GEOID_SEPARATION:
        to.geoidSeparation = from.geoidSeparation;
        break;
    case GpsFix::FIX_HEADING:
        to.heading = from.heading;
        break;
    case GpsFix::FIX_MAGNETIC_VARIATION:
        to.magneticVariation = from.magneticVariation;
        break;
    case GpsFix::FIX_SPEED:
        to.speed = from.speed;
        break;
    case GpsFix::FIX_VERTICAL_SPEED:
        to.verticalSpeed = from.verticalSpeed;
        break;
    case GpsFix::FIX_SATELLITES_USED:
        to.satellitesUsed = from.satellitesUsed;
        break;
    case GpsFix::FIX_MODE:
        to.fixMode = from.fixMode;
        break;
    case GpsFix::FIX_HDOP:
        to.hdop = from.hdop;
        break;
    case GpsFix::FIX_VDOP:
        to.vdop = from.vdop;
        break;
    case GpsFix::FIX_DGPS_AGE:
        to.dgpsAge = from.dgpsAge;
        break;
    case GpsFix::FIX_DGPS_STATION:
        to.dgpsStation = from.dgpsStation;
        break;
    case GpsFix::FIX_DEPTH:
        to.depth = from.depth;
        break;
    case GpsFix::FIX_WATER_TEMPERATURE:
        to.waterTemperature = from.waterTemperature;
        break;
    default:
        break;
    }
}

}  // namespace gps
