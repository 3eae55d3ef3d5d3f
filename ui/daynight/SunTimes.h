// Sun rise and set times at a place, as the day and night switch asks for
// them.  The calculation belongs to the dashboard gauges, which install
// theirs at start-up; until one is installed every answer is "unknown", and
// automatic day and night keeps the variant it shows.
#pragma once

namespace os {
struct DateTime;
}

namespace ui {

class SunTimes {
public:
    // What sunTime answers when the sun does not rise (asked for sunrise) or
    // does not set (asked for sunset) that day, and what is answered while
    // no calculation is installed.
    static constexpr float kNoTime = -100.0f;

    virtual ~SunTimes() = default;
    // The UTC hour of the day in [0, 24) at which the sun rises (rising) or
    // sets on the date's day at the place (degrees), or kNoTime.
    virtual float sunTime(const os::DateTime& date, float longitude, float latitude, bool rising) = 0;

    // Not owned; null uninstalls.
    static void install(SunTimes* times);
    static SunTimes* installed();
    // The installed calculation's answer, kNoTime without one.
    static float at(const os::DateTime& date, float longitude, float latitude, bool rising);
};

}  // namespace ui
