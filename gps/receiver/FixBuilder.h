// A fix that a receiver fills from messages arriving one after another: each
// group of fields (one validity bit of app::GpsFix) remembers the tick at
// which it was last set, so that values can be merged by age and dropped
// once they are too old.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"

namespace gps {

class FixBuilder {
public:
    // The groups are the validity bits FIX_TIME (bit 0) to
    // FIX_WATER_TEMPERATURE (bit 17).
    static constexpr std::uint32_t kGroupCount = 18;
    static constexpr std::uint32_t kAllGroups = (1u << kGroupCount) - 1;

    FixBuilder() = default;

    // Every group, every tick and the fix cleared.
    void reset();

    // Each stores its value(s), sets the group's bit and takes tick as the
    // group's time and the builder's last update.
    void setTime(const os::DateTime& time, std::uint32_t tick);
    void setPosition(float longitude, float latitude, std::uint32_t tick);
    void setHorizontalError(float metres, std::uint32_t tick);
    void setAltitude(float metres, std::uint32_t tick);
    void setVerticalError(float metres, std::uint32_t tick);
    void setGeoidSeparation(float metres, std::uint32_t tick);
    void setHdop(float hdop, std::uint32_t tick);
    void setVdop(float vdop, std::uint32_t tick);
    void setHeading(float degrees, std::uint32_t tick);
    void setMagneticVariation(float degrees, std::uint32_t tick);
    void setSpeed(float kmh, std::uint32_t tick);
    void setVerticalSpeed(float metresPerSecond, std::uint32_t tick);
    void setSatellitesUsed(std::int32_t count, std::uint32_t tick);
    void setFixMode(std::int32_t mode, std::uint32_t tick);
    void setDgpsAge(float seconds, std::uint32_t tick);
    void setDgpsStation(std::uint16_t station, std::uint32_t tick);
    void setDepth(float metres, std::uint32_t tick);
    void setWaterTemperature(float celsius, std::uint32_t tick);

    // Every given validity bit is set.
    bool has(std::uint32_t bits) const { return fix_.has(bits); }
    // Clears the given validity bits; 0xFFFFFFFF clears them all.
    void drop(std::uint32_t bits) { fix_.flags &= ~bits; }
    // Clears every present group set before limit; one set at limit stays.
    void expire(std::uint32_t limit);
    // Takes every group of other that this builder lacks or holds from an
    // earlier tick, with its values and tick.  A group of both set at the
    // same tick is taken too: of two values of one millisecond the one in
    // other is the later (a receiver merges its newer values into its older
    // ones), and a stream read in one piece sets everything at one tick.
    void mergeFrom(const FixBuilder& other);

    const app::GpsFix& fix() const { return fix_; }
    // The tick of a present group (meaningless when it is absent).
    std::uint32_t groupTick(std::uint32_t bit) const;
    std::uint32_t lastUpdate() const { return lastUpdate_; }

    // Ticks wrap after 49.7 days; an order between two of them holds while
    // they lie less than 24.8 days apart, which values that expire after
    // seconds always do.
    static bool isEarlier(std::uint32_t tick, std::uint32_t than) {
        return static_cast<std::int32_t>(tick - than) < 0;
    }

private:
    void touch(std::uint32_t bit, std::uint32_t tick);
    static void copyGroup(app::GpsFix& to, const app::GpsFix& from, std::uint32_t group);

    app::GpsFix fix_;
    std::uint32_t ticks_[kGroupCount] = {};
    std::uint32_t lastUpdate_ = 0;
};

}  // namespace gps
