/*
 * Decides from a finished junction record whether it is worth telling, and builds the maneuver for
 * it. All input sits in the record and the arguments, so the functions share no state and can be
 * called in any order. isManeuver and makeJunctionManeuver judge separately: a junction that only
 * changes its name passes the first and still gets null from the second, so a caller has to handle
 * both answers. A maneuver that is handed out belongs to the caller, who releases it.
 */
#include "routing/route/JunctionManeuvers.h"

#include <cstdlib>

#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"

namespace routing {

namespace {

// Directions run from 0 to 179 once wrapped, so 255 can't collide with one.
constexpr std::uint32_t kEmptyByte = 0xFF;
// Halved degrees of a road straight back.
constexpr std::uint32_t kStraightBack = 90;
// A classified junction without a side is told from this angle on.
constexpr std::int32_t kToldWithoutSide = 60;

// The maneuver says something by itself: every kind but a plain turn does,
// and a plain turn does unless it goes straight on.
bool saysSomething(const guidance::Maneuver& maneuver) {
    return maneuver.kind() != guidance::Maneuver::kTurn || maneuver.turnCode() != guidance::kNoTurn;
}

// Replaces held by a wrapper made from it (null: nothing told).
guidance::Maneuver* wrapped(guidance::Maneuver* held, guidance::Maneuver* wrapper) {
    // Released even when the wrapper is null, so a failed copy leaks nothing; held must not be
    // used after this.
    held->release();
    return wrapper;
}

}  // namespace

bool isManeuver(const JunctionRecord& junction) {
    const ManeuverInfo& info = junction.analysis;
    // Asked before the merged and roundabout tests, so these three are told even at a merged
    // junction or inside a roundabout.
    if (info.hasTransitionExtra || info.hasTransitionText || info.transitionCode > 0) return true;
    if (junction.merged) return false;
    if (!info.hasAlternatives && !info.nameChanges && !info.entersRoundabout) return false;
    if (info.inRoundabout || info.leavesRoundabout) return false;
    if (!info.classified) return true;
    return !(std::abs(junction.angle) < kToldWithoutSide && info.side == ManeuverInfo::kNoSide);
}

bool canMerge(const JunctionRecord& junction, const JunctionRecord& other) {
    if (junction.entersOrLeavesRoundabout() || other.entersOrLeavesRoundabout()) return false;
    // Widened before multiplying: two 32-bit angles can overflow 32 bits, but their product fits
    // 64. A zero angle gives 0 and passes.
    return std::int64_t{junction.angle} * other.angle >= 0;
}

std::int32_t snappedAngle(std::uint8_t side, std::int32_t angle) {
    switch (side) {
    case ManeuverInfo::kLeft:
        return angle >= -29 && angle <= 0 ? -30 : angle;
    case ManeuverInfo::kRight:
        return angle >= 0 && angle <= 29 ? 30 : angle;
    case ManeuverInfo::kNoSide:
        // Zero falls to the left here: 75 becomes 1, 0 becomes -1.
        return angle > 0 ? 1 : -1;
    default:
        return angle;
    }
}

std::uint32_t directionWord(std::uint32_t otherRoads) {
    // All ones, so slots that stay unfilled read as empty.
    std::uint32_t word = 0xFFFFFFFFu;
    std::uint32_t stored = 0;
    for (std::uint32_t i = 0; i < 4 && stored < 4; ++i) {
        const std::uint32_t halved = (otherRoads >> (8 * i)) & 0xFFu;
        // Must come before the wrap, which would turn 0xFF into 75, a believable direction.
        if (halved == kEmptyByte) continue;
        // The analysis stores the bytes halved already: brought back to
        // degrees and into one turn before halving again.
        const std::uint32_t value = ((halved * 2) % 360) / 2;
        if (value == kStraightBack) continue;
        bool present = false;
        for (std::uint32_t j = 0; j < stored; ++j) present = present || ((word >> (8 * j)) & 0xFFu) == value;
        if (present) continue;
        // Kept bytes close up from the lowest slot: 0x5A20105A loses both 0x5A and becomes
        // 0xFFFF2010.
        word = (word & ~(0xFFu << (8 * stored))) | (value << (8 * stored));
        ++stored;
    }
    return word;
}

std::uint32_t maneuverPointFlags(const JunctionRecord& junction, bool reverseRight) {
    std::uint32_t flags = guidance::RoutePoint::kBuilt;
    if (reverseRight) flags |= guidance::RoutePoint::kReverseRight;
    if (junction.analysis.leavingIsClass67) flags |= guidance::RoutePoint::kRoadKind67;
    // Links lead onto or off fast roads: their turns are merged over a
    // longer stretch.
    if (junction.analysis.leavingIsLink) flags |= guidance::RoutePoint::kFarLookAhead;
    return flags;
}

guidance::Maneuver* makeJunctionManeuver(const JunctionRecord& junction, bool reverseRight,
                                         guidance::RouteIteratorHolder shape,
                                         guidance::RouteIteratorHolder tail) {
    using guidance::Maneuver;
    const ManeuverInfo& info = junction.analysis;
    const auto directions = static_cast<std::int32_t>(directionWord(info.otherRoads));
    Maneuver* made = nullptr;
    if (info.hasTransitionText) {
        made = Maneuver::label(info.transitionText, std::move(shape), std::move(tail));
    } else if (info.entersRoundabout) {
        made = Maneuver::roundabout(info.roundaboutExit, directions, std::move(shape), std::move(tail));
    } else if (info.leavesRoundabout) {
        made = Maneuver::marker(std::move(shape), std::move(tail));
    } else if (info.classified) {
        // A merged junction's angle is a sum over several turns and is told as it is; only a
        // single turn is snapped.
        const std::int32_t angle = junction.merged ? junction.angle : snappedAngle(info.side, junction.angle);
        made = Maneuver::fork(info.side, info.ordinal, angle, directions, std::move(shape), std::move(tail));
    } else if (info.hasAlternatives) {
        made = Maneuver::turn(junction.angle, directions, std::move(shape), std::move(tail));
    }
    if (made == nullptr) return nullptr;
    if (info.hasTransitionExtra) {
        // The copy is an argument, so it is finished before wrapped releases the maneuver it was
        // made from.
        made =
            wrapped(made,
                    Maneuver::copyWithVignette(*made, static_cast<std::uint8_t>(info.transitionExtra.value)));
        if (made == nullptr) return nullptr;
    }
    // Returns ahead of the straight-on test below, so a typed junction is kept even at 3 degrees.
    if (info.transitionCode > 0)
        return wrapped(made, Maneuver::copyWithType(*made, info.transitionCode, reverseRight));
    if (saysSomething(*made) || info.nameChanges) return made;
    made->release();
    return nullptr;
}

}  // namespace routing
