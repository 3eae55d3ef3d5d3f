// The spoken guidance on the route: after each handled fix the announcer
// decides whether the next maneuver is due for its far, near or immediate
// announcement, or whether a plain "the road goes on for" notice is due, and
// queues it on the sound module.  The thresholds are driving times turned
// into metres at the current speed, so that the driver gets the same time to
// react at any speed, and each is lengthened by the time the phrase itself
// takes to say.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"

namespace app {
class ManeuverSoundItem;
class SoundModuleSeam;
}  // namespace app

namespace guidance {

class Maneuver;
class RoutePoint;

// The stages of an announcement, which the voice rules read as the
// message's type (short, normal, long).
struct VoiceEvent {
    // The kind of a plain distance notice (the rules' "follow").
    static constexpr std::int32_t kDistanceNotice = 1024;
    static constexpr std::int32_t kNow = 1;
    static constexpr std::int32_t kNear = 2;
    static constexpr std::int32_t kFar = 4;
};

// The announcement kind of a maneuver type; 0 for the types never announced
// (0, 11 and above 12).
std::int32_t announcementKind(std::int32_t maneuverType);

// How far the announcements have got, each as the index of a route point
// counted from the current position; -1 when nothing was announced.
struct AnnouncementProgress {
    std::int32_t now = -1;
    std::int32_t near = -1;
    std::int32_t far = -1;
    std::int32_t notice = -1;

    // A new or recalculated route.
    void reset() { now = near = far = notice = -1; }
    // n points were passed: the indices keep naming the same points.
    void passed(std::uint32_t n);
};

// What the route manager knows at the fix.
struct AnnounceInputs {
    // The manager's state; announcements need kFollowing.
    static constexpr std::int32_t kFollowing = 1;

    std::int32_t state = 0;
    // The last position; {0, 0} is unknown.
    os::Point position;
    // HDOP of the last fix, when the fix reported one.
    bool hdopReported = false;
    float hdop = 0.0f;
    // Average speed of the last three fixes.
    float speedKmh = 0.0f;
    // The route's points from the first one ahead (offset 0).
    RouteIteratorHolder points;
    // Metres from the next target (via point or destination) to the route's
    // end; a maneuver nearer the end lies beyond it.
    std::int32_t targetDistance = 0;
    // The route's remaining length, for the notice when no maneuver is left.
    std::int32_t routeLength = 0;
    // Milliseconds of the tick counter.
    std::uint32_t nowMs = 0;
};

class ManeuverAnnouncer {
public:
    // Null sound: every phrase lasts 0 ms and nothing is queued.
    explicit ManeuverAnnouncer(app::SoundModuleSeam* sound) : sound_(sound) {}
    // The application's sound module may come and go while the route stays.
    void setSound(app::SoundModuleSeam* sound) { sound_ = sound; }

    // After each handled fix.
    void announceManeuvers(const AnnounceInputs& in);
    // On the user's request: the next instruction as it stands.
    void repeatAnnouncement(const AnnounceInputs& in);

    AnnouncementProgress& progress() { return progress_; }
    std::uint32_t repeatTick() const { return repeatTick_; }

    // Metres covered at speedKmh in ms milliseconds plus seconds, the seconds
    // weighted by the "RoutingAMN" setting (2: none, 1: added, 3: removed).
    static std::int32_t leadDistance(std::uint32_t ms, std::int32_t seconds, float speedKmh);

    std::int32_t phraseDuration(const app::ManeuverSoundItem& item) const;
    std::int32_t maneuverPhraseDuration(const Maneuver& maneuver, std::int32_t distance, std::int32_t stage,
                                        std::uint8_t flag, std::uint8_t marked) const;
    std::int32_t noticePhraseDuration(std::int32_t distance) const;

    // Null for a type the kind table has not.
    static std::unique_ptr<app::ManeuverSoundItem> makeManeuverEvent(const Maneuver& maneuver,
                                                                     std::int32_t stage,
                                                                     std::int32_t distance, std::uint8_t flag,
                                                                     std::uint8_t marked);
    static std::unique_ptr<app::ManeuverSoundItem> makeNoticeEvent(std::int32_t distance);

    // The due tests; c is the distance along the route to the maneuver, d the
    // milliseconds of phrases plus what the queue still holds, g the
    // duration of the "now" phrase.
    static bool noticeDue(std::int32_t c, std::uint32_t d, float speedKmh);
    static bool farDue(std::int32_t c, std::uint32_t d, std::uint32_t roadKind, float speedKmh);
    bool nearDue(std::int32_t c, std::uint32_t d, std::uint32_t g, float speedKmh, std::uint32_t nowMs);
    static bool nowDue(std::int32_t c, std::uint32_t g, float speedKmh);
    static bool chainDue(std::int32_t gap, std::uint32_t g, float speedKmh);

private:
    std::int32_t nowPhraseDuration(const RoutePoint& point) const;
    // Merges a "now" event of the maneuver that follows M closely; at most
    // one.
    void chainFollowing(app::ManeuverSoundItem& event, const RouteIteratorHolder& atM, float speedKmh) const;
    void queue(std::unique_ptr<app::ManeuverSoundItem> event);

    app::SoundModuleSeam* sound_;
    AnnouncementProgress progress_;
    std::uint32_t repeatTick_ = 0;
};

}  // namespace guidance
