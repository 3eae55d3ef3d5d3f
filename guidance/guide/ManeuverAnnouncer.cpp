/*
 * Turns the distance to the next maneuver into at most one queued phrase per call.
 * announceManeuvers walks from the first route point to the next announceable one, measures the
 * phrases, and tries the due tests from "now" outwards to the plain notice. progress_ records the
 * point index each stage was last said for, so a stage is not repeated while passed() keeps the
 * indices in step with the route. repeatAnnouncement uses the same distances and phrase builders
 * but neither reads nor changes that record.
 */
#include "guidance/guide/ManeuverAnnouncer.h"

#include <cmath>
#include <new>

#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "app/sound/VoicePack.h"
#include "base/system/Geo.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// A fix this imprecise could put the vehicle on the wrong side of a turn;
// better silence than a wrong instruction.
constexpr float kSilencingHdop = 10.0f;

// This floor decides at low speed: ignoring the phrase, ten minutes of driving cover 2500 m at 15
// km/h and less below that.
constexpr std::int32_t kNoticeMinimumMetres = 2500;
constexpr std::uint32_t kNoticeLeadMs = 600000;
constexpr std::uint32_t kFarFromMs = 80000;
constexpr std::uint32_t kFarToMs = 150000;
constexpr std::int32_t kFarSeconds = 10;
constexpr std::uint32_t kNearMs = 25000;
constexpr std::int32_t kNearSeconds = 5;
constexpr std::int32_t kNearMinimumMetres = 250;
constexpr std::uint32_t kRepeatPauseMs = 5000;
constexpr std::uint32_t kCloseLeadMs = 5000;
// Needed at a standstill, where every lead distance is 0 and the time test alone could not fire.
constexpr std::int32_t kNowMetres = 30;
constexpr std::uint32_t kNowMs = 4500;
constexpr std::int32_t kNowSeconds = 1;
constexpr std::int32_t kChainMetres = 65;
// Far announcements only pay off on roads of this kind and better.
constexpr std::uint32_t kFarRoadKind = 2;

bool announceable(const RoutePoint& point) {
    return point.maneuver() != nullptr && point.maneuver()->turnCode() != kNoTurn;
}

std::uint8_t farFlagOf(const RoutePoint& point) { return point.hasFlags(RoutePoint::kFarLookAhead) ? 1 : 0; }

std::uint8_t markedOf(const RoutePoint& point) { return point.isMarked() ? 1 : 0; }

bool positionKnown(const os::Point& p) { return p.x != 0 || p.y != 0; }

}  // namespace

// The kinds are distinct single bits, unlike the consecutive maneuver types; 0 makes
// makeManeuverEvent return null.
std::int32_t announcementKind(std::int32_t maneuverType) {
    switch (maneuverType) {
    case kKeepLeft:
        return 4;
    case kKeepRight:
        return 8;
    case kTurnLeft:
        return 1;
    case kTurnRight:
        return 2;
    case kSharpLeft:
        return 16;
    case kSharpRight:
        return 32;
    case kRoundaboutTurn:
        return 256;
    case kStraightOn:
        return 512;
    case kUTurnRight:
        return 128;
    case kUTurnLeft:
        return 64;
    case kMarkedRoadAhead:
        return 4096;
    default:
        return 0;
    }
}

// Must be called with the number of points dropped from the front of the route. With now = 1,
// passing 2 points gives -1; a result below -1 makes the next announceManeuvers call start over.
void AnnouncementProgress::passed(std::uint32_t n) {
    const auto by = static_cast<std::int32_t>(n);
    now -= by;
    near -= by;
    far -= by;
    notice -= by;
}

// With the setting at 2 the seconds drop out: 82000 ms at 90 km/h is 82 * 25 = 2050 m. With 1,
// 6500 ms plus 1 s gives 187.5, floored to 187. At speed 0 the result is 0.
std::int32_t ManeuverAnnouncer::leadDistance(std::uint32_t ms, std::int32_t seconds, float speedKmh) {
    const double r = settings::Settings::instance().RoutingAMN.get();
    const double lead = ((2.0 - r) * seconds + ms * 0.001) * speedKmh / 3.6;
    return static_cast<std::int32_t>(std::floor(lead));
}

// Without a sound module or a voice pack the phrase counts as 0 ms, so the due tests fall back to
// the bare driving times.
std::int32_t ManeuverAnnouncer::phraseDuration(const app::ManeuverSoundItem& item) const {
    if (sound_ == nullptr) return 0;
    app::VoicePackLock pack;
    return pack ? pack->maneuverDuration(item) : 0;
}

std::int32_t ManeuverAnnouncer::maneuverPhraseDuration(const Maneuver& maneuver, std::int32_t distance,
                                                       std::int32_t stage, std::uint8_t flag,
                                                       std::uint8_t marked) const {
    // Marked roads ahead have no phrase of their own to time.
    const std::int32_t type = maneuver.turnCode();
    // The range check relies on the numeric order of the maneuver types, from kKeepLeft up to
    // kUTurnLeft.
    if (type < kKeepLeft || type > kUTurnLeft) return 0;
    const std::unique_ptr<app::ManeuverSoundItem> event =
        makeManeuverEvent(maneuver, stage, distance, flag, marked);
    return event ? phraseDuration(*event) : 0;
}

std::int32_t ManeuverAnnouncer::noticePhraseDuration(std::int32_t distance) const {
    const std::unique_ptr<app::ManeuverSoundItem> event = makeNoticeEvent(distance);
    return event ? phraseDuration(*event) : 0;
}

std::unique_ptr<app::ManeuverSoundItem> ManeuverAnnouncer::makeManeuverEvent(const Maneuver& maneuver,
                                                                             std::int32_t stage,
                                                                             std::int32_t distance,
                                                                             std::uint8_t flag,
                                                                             std::uint8_t marked) {
    const std::int32_t type = maneuver.turnCode();
    const std::int32_t kind = announcementKind(type);
    if (kind == 0) return nullptr;
    // Roundabouts pass the whole branch value as the exit; types below kStraightOn keep theirs in
    // bits 2 to 5, so a branch of 13 (binary 1101) yields 3. The remaining types have exit 0.
    std::int32_t exit = 0;
    if (type == kRoundaboutTurn)
        exit = maneuver.branch();
    else if (type < kStraightOn)
        exit = (maneuver.branch() >> 2) & 0xF;
    return std::unique_ptr<app::ManeuverSoundItem>(
        new (std::nothrow)
            app::ManeuverSoundItem(static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(stage), exit,
                                   flag != 0, marked != 0, distance));
}

std::unique_ptr<app::ManeuverSoundItem> ManeuverAnnouncer::makeNoticeEvent(std::int32_t distance) {
    return std::unique_ptr<app::ManeuverSoundItem>(
        new (std::nothrow) app::ManeuverSoundItem(VoiceEvent::kDistanceNotice, VoiceEvent::kNear, 0, false,
                                                  false, distance));
}

// With a 2 s phrase at 90 km/h the limit is 602 * 25 = 15050 m; closer than that the notice stays
// silent.
bool ManeuverAnnouncer::noticeDue(std::int32_t c, std::uint32_t d, float speedKmh) {
    return c > kNoticeMinimumMetres && c > leadDistance(d + kNoticeLeadMs, 0, speedKmh);
}

// An open window, so a maneuver first seen closer than its lower end gets no far phrase and waits
// for the near one.
bool ManeuverAnnouncer::farDue(std::int32_t c, std::uint32_t d, std::uint32_t roadKind, float speedKmh) {
    return roadKind >= kFarRoadKind && leadDistance(d + kFarFromMs, kFarSeconds, speedKmh) < c &&
           c < leadDistance(d + kFarToMs, kFarSeconds, speedKmh);
}

// Not static like the other due tests, because a close maneuver starts the pause timer in
// repeatTick_. Call it only when a near phrase could really be said.
bool ManeuverAnnouncer::nearDue(std::int32_t c, std::uint32_t d, std::uint32_t g, float speedKmh,
                                std::uint32_t nowMs) {
    if (c >= leadDistance(d + kNearMs, kNearSeconds, speedKmh)) return false;
    if (c > kNearMinimumMetres) return true;
    // A "now" phrase of no length, with nothing queued, gives the close case nothing to be fitted
    // against.
    if (g == 0) return false;
    // A close maneuver: the near phrase is only worth saying when a pause
    // has passed and it still ends before the "now" phrase has to start.
    if (repeatTick_ == 0) {
        repeatTick_ = nowMs;
        return false;
    }
    // Unsigned subtraction stays right when the tick counter wraps between the two readings.
    if (nowMs - repeatTick_ < kRepeatPauseMs) return false;
    // e is the road covered while the near phrase and 5 s more go by. At 30 km/h with 2 s phrases,
    // e = 58; from c = 200 that leaves 142 m, above the 54 m "now" limit, so the near phrase fits.
    const std::int32_t e = leadDistance(d + kCloseLeadMs, 0, speedKmh);
    if (c < e) return false;
    return !nowDue(c - e, g, speedKmh);
}

bool ManeuverAnnouncer::nowDue(std::int32_t c, std::uint32_t g, float speedKmh) {
    return c <= kNowMetres || c < leadDistance(g + kNowMs, kNowSeconds, speedKmh);
}

// Measures the gap between two maneuvers, not the distance from the vehicle. A 2 s phrase at 90
// km/h chains gaps below 162 m.
bool ManeuverAnnouncer::chainDue(std::int32_t gap, std::uint32_t g, float speedKmh) {
    return gap < kChainMetres || gap < leadDistance(g + kNowMs, kNowSeconds, speedKmh);
}

// Dereferences the maneuver unchecked, so the point must have passed announceable().
std::int32_t ManeuverAnnouncer::nowPhraseDuration(const RoutePoint& point) const {
    return maneuverPhraseDuration(*point.maneuver(), 0, VoiceEvent::kNow, farFlagOf(point), markedOf(point));
}

void ManeuverAnnouncer::chainFollowing(app::ManeuverSoundItem& event, const RouteIteratorHolder& atM,
                                       float speedKmh) const {
    RouteIteratorHolder it = atM;
    if (!it.isValid()) return;
    const std::int32_t a = it->currentConst().distance;
    it->next();
    for (; it.isValid(); it->next()) {
        const RoutePoint& q = it->currentConst();
        // Plain points are stepped over; the first announceable one settles the matter, whether it
        // is chained or too far behind.
        if (!announceable(q)) continue;
        const auto g = static_cast<std::uint32_t>(nowPhraseDuration(q));
        if (!chainDue(a - q.distance, g, speedKmh)) return;
        std::unique_ptr<app::ManeuverSoundItem> follow =
            makeManeuverEvent(*q.maneuver(), VoiceEvent::kNow, 0, farFlagOf(q), markedOf(q));
        // The event owns what it absorbed.
        if (follow && follow->absorb(event)) follow.release();
        return;
    }
}

// Ownership leaves the announcer here. With no sound module the event is simply destroyed on
// return.
void ManeuverAnnouncer::queue(std::unique_ptr<app::ManeuverSoundItem> event) {
    if (!event || sound_ == nullptr) return;
    sound_->enqueue(event.release(), false);
}

void ManeuverAnnouncer::announceManeuvers(const AnnounceInputs& in) {
    if (in.state != AnnounceInputs::kFollowing || !positionKnown(in.position)) return;
    if (in.hdopReported && in.hdop >= kSilencingHdop) return;
    // More points were passed than now had reached, so the indices no longer describe this route
    // and all four start again.
    if (progress_.now < -1) progress_.reset();

    RouteIteratorHolder it = in.points;
    if (!it.isValid()) return;
    const RoutePoint& first = it->currentConst();
    if (first.maneuver() == nullptr && first.hasFlags(RoutePoint::kHasManeuver)) return;
    // Route distances count down to the end, so with the first point at 5200, the vehicle 40 m
    // from it and the maneuver at 5000, c below becomes 5200 + 40 - 5000 = 240.
    const auto dP = static_cast<std::int32_t>(os::geo::distance(in.position, first.position.xy()));
    const std::int32_t firstDistance = first.distance;
    const std::uint32_t roadKind = first.kind();
    const float v = in.speedKmh;

    // Nothing while the maneuver last said "now" for is still ahead.
    std::int32_t i = 0;
    for (; i < progress_.now + 1; ++i, it->next()) {
        if (!it.isValid()) return;
        if (announceable(it->currentConst())) return;
    }
    // Advancing now over plain points means the next call skips them in the loop above. That keeps
    // this loop from clearing repeatTick_ on every fix, which would stop the close-maneuver pause
    // from ever elapsing.
    for (; it.isValid() && !announceable(it->currentConst()); ++i, it->next()) {
        progress_.now = i;
        repeatTick_ = 0;
    }
    if (!it.isValid()) return;

    const RoutePoint& m = it->currentConst();
    // Equality still announces: a maneuver exactly at the target is not beyond it.
    if (m.distance < in.targetDistance) return;
    const std::uint8_t flag = farFlagOf(m);
    const std::uint8_t marked = markedOf(m);
    // Sound still queued delays any new phrase, so its time is added to each phrase. For "now" it
    // is already in the variable; the other stages add t where they are tested.
    const auto t = static_cast<std::uint32_t>(sound_ != nullptr ? sound_->remainingMs() : 0);
    const std::int32_t c = firstDistance + dP - m.distance;
    const auto notice = static_cast<std::uint32_t>(noticePhraseDuration(c));
    const auto far =
        static_cast<std::uint32_t>(maneuverPhraseDuration(*m.maneuver(), c, VoiceEvent::kFar, flag, marked));
    const auto near =
        static_cast<std::uint32_t>(maneuverPhraseDuration(*m.maneuver(), c, VoiceEvent::kNear, flag, marked));
    const std::uint32_t now =
        static_cast<std::uint32_t>(maneuverPhraseDuration(*m.maneuver(), 0, VoiceEvent::kNow, flag, marked)) +
        t;

    // The most urgent stage is tested first, so a late start near the turn says "now" rather than
    // catching up on earlier stages.
    std::unique_ptr<app::ManeuverSoundItem> event;
    if (progress_.now < i && nowDue(c, now, v)) {
        event = makeManeuverEvent(*m.maneuver(), VoiceEvent::kNow, 0, flag, marked);
        progress_.now = i;
        repeatTick_ = 0;
    } else if (progress_.now < i && progress_.near < i && nearDue(c, t + near, now, v, in.nowMs)) {
        // The distance spoken is the one left when the phrase ends: 670 m at 90 km/h with 2 s to
        // speak becomes 620.
        event = makeManeuverEvent(*m.maneuver(), VoiceEvent::kNear, c - leadDistance(t + near, 0, v), flag,
                                  marked);
        progress_.near = i;
    } else if (progress_.far < i && farDue(c, t + far, roadKind, v)) {
        event =
            makeManeuverEvent(*m.maneuver(), VoiceEvent::kFar, c - leadDistance(t + far, 0, v), flag, marked);
        progress_.far = i;
    } else {
        // Reached also when a nearer stage was already said or is waiting for its pause. The
        // notice is queued alone, with nothing chained to it.
        if (progress_.notice < i && noticeDue(c, t + notice, v)) {
            queue(makeNoticeEvent(c - leadDistance(t + notice, 0, v)));
            progress_.notice = i;
        }
        return;
    }
    if (!event) return;
    // Applies to the now, near and far stages alike, and has to come before queue() takes the
    // event away.
    chainFollowing(*event, it, v);
    queue(std::move(event));
}

// Ignores HDOP and leaves progress_ and repeatTick_ alone, so asking for a repeat does not use up
// a later automatic announcement.
void ManeuverAnnouncer::repeatAnnouncement(const AnnounceInputs& in) {
    if (in.state != AnnounceInputs::kFollowing || !positionKnown(in.position)) return;
    if (sound_ != nullptr && sound_->remainingMs() != 0) return;
    RouteIteratorHolder it = in.points;
    if (!it.isValid()) return;
    const RoutePoint& first = it->currentConst();
    // The state in which announceManeuvers stays silent is answered here with the remaining route
    // length.
    if (first.maneuver() == nullptr && first.hasFlags(RoutePoint::kHasManeuver)) {
        queue(makeNoticeEvent(in.routeLength));
        return;
    }
    const auto dP = static_cast<std::int32_t>(os::geo::distance(in.position, first.position.xy()));
    const std::int32_t firstDistance = first.distance;
    const float v = in.speedKmh;
    while (it.isValid() && !announceable(it->currentConst())) it->next();
    if (!it.isValid()) return;

    const RoutePoint& m = it->currentConst();
    if (m.distance < in.targetDistance) {
        // The next maneuver lies beyond the target, so the distance to the target is given: 6000 -
        // 5600 = 400.
        queue(makeNoticeEvent(firstDistance + dP - in.targetDistance));
        return;
    }
    const std::uint8_t flag = farFlagOf(m);
    const std::uint8_t marked = markedOf(m);
    const std::int32_t c = firstDistance + dP - m.distance;
    std::unique_ptr<app::ManeuverSoundItem> event;
    // The queue is known to be empty here, so no remaining sound time is added.
    if (nowDue(c, static_cast<std::uint32_t>(nowPhraseDuration(m)), v)) {
        event = makeManeuverEvent(*m.maneuver(), VoiceEvent::kNow, 0, flag, marked);
    } else {
        // There is no far stage on request: whatever is neither "now" nor far enough for a notice
        // gets the near phrase, even at distances where the automatic path is silent.
        const auto notice = static_cast<std::uint32_t>(noticePhraseDuration(c));
        if (noticeDue(c, notice, v)) {
            queue(makeNoticeEvent(c - leadDistance(notice, 0, v)));
            return;
        }
        const auto near = static_cast<std::uint32_t>(
            maneuverPhraseDuration(*m.maneuver(), c, VoiceEvent::kNear, flag, marked));
        event =
            makeManeuverEvent(*m.maneuver(), VoiceEvent::kNear, c - leadDistance(near, 0, v), flag, marked);
    }
    if (!event) return;
    chainFollowing(*event, it, v);
    queue(std::move(event));
}

}  // namespace guidance
