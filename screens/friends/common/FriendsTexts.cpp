/*
 * Turns times and points into short texts and picks one device for a user. The time text, the
 * distance text and the primary device each have two overloads: the shorter fetches the clock or
 * the own last known position and hands it to the longer, which does the work. (0, 0) runs through
 * as the mark of an unknown position: ownLastKnownPosition falls back to it, distanceFromHereText
 * answers it with an empty text, and DeviceOrder then leaves distances out.
 */
#include "screens/friends/common/FriendsTexts.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "base/datetime/DateTime.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "gps/pipeline/LastPositionStore.h"
#include "screens/friends/common/DeviceOrder.h"
#include "services/friends/service/FriendsUsers.h"

namespace screens {

namespace {

constexpr std::uint32_t kLiveSeconds = 15;
constexpr std::uint32_t kWordsSeconds = 6 * 60 * 60;

// Days since 1970 of a local calendar value, taken from its fields.
std::int64_t localDayNumber(const os::DateTime& local) { return local.toUnixSeconds() / 86400; }

}  // namespace

os::String relativeTimeText(const os::DateTime& time, bool liveFlag) {
    return relativeTimeText(time, liveFlag, os::DateTime(true));
}

os::String relativeTimeText(const os::DateTime& time, bool liveFlag, const os::DateTime& nowUtc) {
    const std::int64_t then = time.toUnixTime();
    const std::int64_t now = nowUtc.toUnixTime();
    // A time in the future would make the difference negative and wrap to a huge unsigned number,
    // so it counts as 0 seconds.
    const std::uint32_t elapsed = now > then ? static_cast<std::uint32_t>(now - then) : 0;
    if (elapsed < kLiveSeconds && liveFlag) return os::tr(u"Now");
    if (elapsed < kWordsSeconds) {
        os::String text;
        os::Units::formatDurationWords(text, elapsed, true);
        text.appendChar(u' ');
        text.append(os::tr(u"ago"));
        return text;
    }
    const os::DateTime localThen = time.utc ? time.toLocal() : time;
    const os::DateTime localNow = nowUtc.utc ? nowUtc.toLocal() : nowUtc;
    // Calendar days are subtracted, not hours: 20:00 seen at 03:00 the next morning is seven hours
    // ago but gives 1, hence Yesterday. Both values must be local, since midnight in UTC is
    // another moment.
    const std::int64_t days = localDayNumber(localNow) - localDayNumber(localThen);
    os::String pattern;
    if (days == 0) {
        pattern = os::tr(u"Today");
    } else if (days == 1) {
        pattern = os::tr(u"Yesterday");
    } else {
        return localThen.format(u"%d %B %H:%M");
    }
    pattern.append(os::String(u" %H:%M"));
    return localThen.format(pattern.c_str());
}

os::Point ownLastKnownPosition() {
    app::Application* application = app::Application::instance();
    app::LastPositionAccess* access = application != nullptr ? application->lastPositionAccess() : nullptr;
    // With no application, access is null; the cast then gives null too, and the function ends
    // with (0, 0).
    if (auto* store = dynamic_cast<gps::LastPositionStore*>(access)) return store->getLastKnownPosition();
    os::Point point{0, 0};
    if (access != nullptr) access->lastKnownPosition(point.x, point.y);
    return point;
}

os::String distanceFromHereText(const os::Point& point) {
    return distanceFromHereText(point, ownLastKnownPosition());
}

os::String distanceFromHereText(const os::Point& point, const os::Point& here) {
    os::String text;
    // Tested before measuring, or an unknown position would yield a distance from the point (0,
    // 0).
    if (here == os::Point{0, 0}) return text;
    os::Units::formatDistance(text, os::geo::distancePrecise(here, point), os::ApplicationSeam::units());
    return text;
}

const services::Device* primaryDevice(const services::User& user) {
    return primaryDevice(user, ownLastKnownPosition());
}

const services::Device* primaryDevice(const services::User& user, const os::Point& here) {
    const std::vector<services::Device*>& devices = user.devices();
    if (devices.empty()) return nullptr;
    const DeviceOrder order(DeviceOrder::kNearestFirst, here);
    const services::Device* best = devices.front();
    DeviceOrderEntry bestEntry = DeviceOrder::entryOf(*best);
    for (const services::Device* candidate : devices) {
        DeviceOrderEntry entry = DeviceOrder::entryOf(*candidate);
        // Only a strictly earlier entry replaces the best, so of equal devices the first in the
        // user's list stays. The front device also meets itself here, which changes nothing.
        if (order.before(entry, bestEntry)) {
            best = candidate;
            bestEntry = entry;
        }
    }
    return best;
}

}  // namespace screens
