/*
 * Turns the mode, the host's fix and the covered-road state into one skin variant. Fixes, mode
 * changes and setting changes all end in update, which picks the variant and passes it to
 * applyVariant, where the skin is switched, the image cache flushed, the host told and the
 * hold-back timer started. While that timer runs, held-back decisions wait in pending_, and invoke
 * hands the last of them to applyVariant when it ends.
 */
#include "ui/daynight/DayNight.h"

#include <cmath>

#include "base/collections/List.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/imagecache/ImageCache.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/SunTimes.h"

namespace ui {
namespace {

// The object built last is the current one; a destructor clears the pointer only while it still
// names its own object.
DayNight* g_current = nullptr;

os::EnumSetting& nightMode() { return settings::Settings::instance().NightMode; }

}  // namespace

DayNight::DayNight(DayNightHost& host, SkinVariants& skin) : host_(host), skin_(skin) {
    settings::Settings& settings = settings::Settings::instance();
    settings.registry().addListener(this, settings.NightMode);
    g_current = this;
}

DayNight::~DayNight() {
    if (g_current == this) g_current = nullptr;
    stopTimer();
    settings::Settings& settings = settings::Settings::instance();
    settings.removeListener(this, settings.NightMode);
}

DayNight* DayNight::current() { return g_current; }

// The sun calculation needs both time and place, so a fix lacking either is refused, as are
// simulated and 2D ones.
bool DayNight::isValid(const app::GpsFix& fix) {
    constexpr std::uint32_t kNeeded = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    if (!fix.has(kNeeded) || (fix.flags & app::GpsFix::FIX_SIMULATED) != 0) return false;
    return fix.fixMode != app::GpsFix::kModeUnknown && fix.fixMode != app::GpsFix::kMode2D &&
           fix.fixMode != app::GpsFix::kMode2DDiff;
}

bool DayNight::update() {
    if (mode_ == kModeUnread) {
        mode_ = nightMode().get();
        if (mode_ == kModeUnread) {
            // Set before the setting is written, so that a notice of this write finds the mode
            // unchanged in setModeRaw and ends there.
            mode_ = kModeAuto;
            nightMode().set(kModeAuto);
        }
    }
    const app::GpsFix fix = host_.currentFix();
    const bool fixValid = isValid(fix);
    if (fixValid) lastFix_ = fix;

    if (mode_ == kModeDay) return applyVariant(true, false);
    if (mode_ == kModeNight) return applyVariant(false, false);

    if (host_.onCoveredRoad()) {
        // Remember what was shown before the covered road, to go back to it
        // when the road ends where no fix tells the sun.
        if (coveredState_ == 0) coveredState_ = skin_.isDayShown() ? 1 : 2;
        return applyVariant(false, true);
    }
    if (coveredState_ != 0) {
        const std::int32_t before = coveredState_;
        coveredState_ = 0;
        if (!fixValid) return applyVariant(before == 1, false);
    } else if (!fixValid && !isValid(lastFix_)) {
        if (skin_.isLoaded() && skin_.isDayShown()) return true;
        return applyVariant(true, false);
    }
    bool known = true;
    const bool day = isDaytime(fixValid ? fix : lastFix_, known);
    // With the sun unknown, the shown variant and any waiting decision stay as they are.
    if (!known) return true;
    return applyVariant(day, true);
}

bool DayNight::isDaytime(const app::GpsFix& fix, bool& known) const {
    const float sunrise = SunTimes::at(fix.time, fix.longitude, fix.latitude, true);
    const float sunset = SunTimes::at(fix.time, fix.longitude, fix.latitude, false);
    // Polar day or night (no rise or no set that day), or an answer that is
    // no hour of a day at all and must not reach the integer conversion.
    const auto isHour = [](float hour) { return std::isfinite(hour) && hour >= 0.0f && hour <= 24.0f; };
    if (!isHour(sunrise) || !isHour(sunset)) {
        known = false;
        return false;
    }
    known = true;
    os::DateTime midnight = fix.time;
    midnight.hour = 0;
    midnight.minute = 0;
    midnight.second = 0;
    midnight.millisecond = 0;
    // Hours become whole seconds after midnight: 3.95 gives 14220 seconds, 03:57:00.
    const os::DateTime rise =
        midnight.addSeconds(static_cast<std::int32_t>(std::floor(static_cast<double>(sunrise) * 3600.0)));
    const os::DateTime set =
        midnight.addSeconds(static_cast<std::int32_t>(std::floor(static_cast<double>(sunset) * 3600.0)));
    const os::DateTime& t = fix.time;
    // Sunrise itself is day and sunset itself is night.
    if (os::DateTime::compare(rise, set) < 0)
        return os::DateTime::compare(rise, t) <= 0 && os::DateTime::compare(t, set) < 0;
    // The UTC day wraps between sunset and sunrise (far east or west).
    return os::DateTime::compare(t, set) < 0 || os::DateTime::compare(t, rise) >= 0;
}

bool DayNight::applyVariant(bool day, bool holdBack) {
    // Only the latest held-back decision is kept; true here means accepted, not shown.
    if (holdBack && timerId_ != -1) {
        pending_ = day ? kPendingDay : kPendingNight;
        return true;
    }
    // Whatever waited for the hold-back is outdated by this decision.
    pending_ = kPendingNone;
    const std::int32_t result = skin_.showVariant(day);
    if (result == SkinVariants::kFailed) return false;
    if (result == SkinVariants::kAlreadyShown) return true;
    // Flushed before the listeners run, so that they do not draw with images cached from the
    // variant left behind.
    if (graphics::ImageCache* cache = Toolkit::imageCache()) cache->flush();
    host_.notifySkinChanged();
    // A switch that ignores the hold-back can come while the timer runs; the old one must go
    // before its id is overwritten.
    stopTimer();
    timerId_ = Toolkit::startTimer(kHoldBackMs, this);
    return true;
}

void DayNight::invoke(std::int32_t, std::intptr_t) {
    // Must come first: with the timer id still set, applyVariant below would only put the decision
    // back to wait.
    stopTimer();
    if (pending_ == kPendingNone) return;
    const bool day = pending_ == kPendingDay;
    pending_ = kPendingNone;
    applyVariant(day, true);
}

// killTimer takes the id back to -1, which is what marks the hold-back as over.
void DayNight::stopTimer() { Toolkit::killTimer(timerId_); }

bool DayNight::setMode(std::int32_t mode) {
    if (setModeRaw(mode)) return true;
    // The failed mode becomes the previous one: after day, then a failed night, the mode is day
    // again and nextMode offers automatic.
    setModeRaw(previousMode_);
    return false;
}

bool DayNight::setModeRaw(std::int32_t mode) {
    if (mode == mode_) return true;
    previousMode_ = mode_;
    mode_ = mode;
    // An automatic decision still waiting belongs to the mode left behind.
    pending_ = kPendingNone;
    nightMode().set(mode);
    return update();
}

// A fixed mode offers the other fixed one unless the user just came from it, then automatic; so
// repeated use reaches all three.
std::int32_t DayNight::nextMode() const {
    switch (mode_) {
    case kModeDay:
        return previousMode_ == kModeNight ? kModeAuto : kModeNight;
    case kModeNight:
        return previousMode_ == kModeDay ? kModeAuto : kModeDay;
    case kModeAuto:
        return skin_.isDayShown() ? kModeNight : kModeDay;
    default:
        return kModeUnread;
    }
}

void DayNight::settingsChanged(const os::List<os::Setting*>&) { onSettingChanged(); }

void DayNight::onSettingChanged() { setMode(nightMode().get()); }

}  // namespace ui
