// Day and night: decides whether the day or the night variant of the skin
// is shown and switches it.  The user picks day, night or automatic
// ("NightMode"); in automatic mode the variant follows the sun at the
// vehicle's position and turns to night on a covered road.  After each real
// switch every skin listener is told, and further automatic switches are
// held back for 15 seconds so that the skin does not flicker; what was
// decided meanwhile is applied when the hold-back ends.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"

namespace ui {

// The skin's two variants as the switch drives them.
class SkinVariants {
public:
    // Answers of showVariant.
    static constexpr std::int32_t kFailed = 0;
    static constexpr std::int32_t kAlreadyShown = 1;
    static constexpr std::int32_t kSwitched = 2;

    virtual ~SkinVariants() = default;
    // A skin is loaded to be shown.
    virtual bool isLoaded() const = 0;
    // The day variant (the initial one) is shown.
    virtual bool isDayShown() const = 0;
    // kFailed when the variant's skin file does not load (the shown variant
    // stays), kAlreadyShown, or kSwitched.
    virtual std::int32_t showVariant(bool day) = 0;
};

// What the switch needs of the rest of the program.
class DayNightHost {
public:
    virtual ~DayNightHost() = default;
    // The current fix of the GPS fix processing; cleared when there is none.
    virtual app::GpsFix currentFix() = 0;
    // The position is matched to a covered road (a tunnel).
    virtual bool onCoveredRoad() = 0;
    // Every skin listener in order, then a screen update.
    virtual void notifySkinChanged() = 0;
};

class DayNight final : public os::Functor, public os::SettingListener {
public:
    // Values of the mode ("NightMode").
    static constexpr std::int32_t kModeUnread = 0;
    static constexpr std::int32_t kModeDay = 1;
    static constexpr std::int32_t kModeNight = 2;
    static constexpr std::int32_t kModeAuto = 3;

    static constexpr std::uint32_t kHoldBackMs = 15000;

    // Listens to "NightMode" from now on; the owner then calls update once.
    // Both references must outlive the object.
    DayNight(DayNightHost& host, SkinVariants& skin);
    ~DayNight() override;
    DayNight(const DayNight&) = delete;
    DayNight& operator=(const DayNight&) = delete;

    // The one that exists, for whoever must tell it of a fix; null when none.
    static DayNight* current();

    // Decides the variant and shows it; false when the variant's skin file
    // failed to load.
    bool update();
    // Takes the mode; when that fails, goes back to the previous mode and
    // answers false.
    bool setMode(std::int32_t mode);
    // Takes the mode, writes it into "NightMode" and decides again; true at
    // once when it is the current mode.
    bool setModeRaw(std::int32_t mode);
    // The mode the single day/night menu entry offers next; 0 while the mode
    // is not read yet.
    std::int32_t nextMode() const;

    std::int32_t mode() const { return mode_; }
    std::int32_t previousMode() const { return previousMode_; }
    bool isHoldingBack() const { return timerId_ != -1; }

    // The hold-back timer ended.
    void invoke(std::int32_t timerId, std::intptr_t flag) override;
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onSettingChanged();

private:
    static bool isValid(const app::GpsFix& fix);

    // A result as update answers it.
    bool applyVariant(bool day, bool holdBack);
    // True when the sun decides day at the fix's time and place; false with
    // known set to false when it rises or sets not at all that day.
    bool isDaytime(const app::GpsFix& fix, bool& known) const;
    void stopTimer();

    // Values of the pending variant.
    static constexpr std::int32_t kPendingNight = 0;
    static constexpr std::int32_t kPendingDay = 1;
    static constexpr std::int32_t kPendingNone = 2;

    DayNightHost& host_;
    SkinVariants& skin_;
    app::GpsFix lastFix_;
    std::int32_t mode_ = kModeUnread;
    std::int32_t previousMode_ = kModeUnread;
    // 0 not on a covered road; 1 on one with the day variant shown before,
    // 2 with the night variant shown before.
    std::int32_t coveredState_ = 0;
    std::int32_t timerId_ = -1;
    std::int32_t pending_ = kPendingNone;
};

}  // namespace ui
