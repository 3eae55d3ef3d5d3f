// Which junction descriptions become maneuvers, of what kind and code, and
// which neighbours may be merged.
#include "routing/route/JunctionManeuvers.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"

namespace routing {
namespace {

using guidance::Maneuver;

// A junction with other roads to take and a classification of that side.
JunctionRecord classified(std::uint8_t side, std::int32_t angle, std::uint8_t ordinal = 1) {
    // The turn angle is set before JunctionRecord::of copies it into the record's own angle;
    // changing analysis.turnAngle afterwards would leave that angle behind.
    ManeuverInfo info;
    info.classified = true;
    info.hasAlternatives = true;
    info.side = side;
    info.ordinal = ordinal;
    info.turnAngle = angle;
    return JunctionRecord::of(info);
}

// A junction the analysis could not classify, with other roads.
JunctionRecord unclassified(std::int32_t angle) {
    ManeuverInfo info;
    info.hasAlternatives = true;
    info.turnAngle = angle;
    return JunctionRecord::of(info);
}

// The values read from a maneuver, held by copy so that the maneuver can be released before
// anything is asserted. When any is false the other fields still hold their defaults and say
// nothing.
struct Made {
    bool any = false;
    std::uint8_t kind = 0;
    std::int32_t code = 0;
    std::int32_t branchType = -1;
    std::uint8_t branch = 0;
    std::uint8_t vignette = Maneuver::kNoVignette;
    std::int32_t value = 0;
};

// Builds with empty shape and tail and releases what it gets, so tests that go through here own
// nothing. The label text is not copied out; a test that needs it has to call makeJunctionManeuver
// itself.
Made make(const JunctionRecord& junction, bool reverseRight = false) {
    Made out;
    Maneuver* m = makeJunctionManeuver(junction, reverseRight, {}, {});
    if (m == nullptr) return out;
    out.any = true;
    out.kind = m->kind();
    out.code = m->turnCode();
    out.branchType = m->branchType();
    out.branch = m->branch();
    out.vignette = m->vignette();
    out.value = m->value();
    m->release();
    return out;
}

TEST(JunctionManeuvers, WhichJunctionsAreTold) {
    struct Case {
        const char* what;
        JunctionRecord junction;
        bool told;
    };
    // At 80 degrees with other roads this would be told, so only the merged flag can silence it.
    JunctionRecord merged = unclassified(80);
    merged.merged = true;
    // The base for renamed and mapType: silent by itself, so whatever each of them adds must be
    // the reason it is told.
    JunctionRecord onlyRoad = unclassified(80);
    onlyRoad.analysis.hasAlternatives = false;
    JunctionRecord renamed = onlyRoad;
    renamed.analysis.nameChanges = true;
    JunctionRecord inRing = unclassified(40);
    inRing.analysis.inRoundabout = true;
    JunctionRecord leaving = unclassified(40);
    leaving.analysis.leavesRoundabout = true;
    // Differs from the silent leaving record by the zone alone, which shows that the zone test
    // runs before the roundabout test.
    JunctionRecord leavingIntoZone = leaving;
    leavingIntoZone.analysis.hasTransitionExtra = true;
    JunctionRecord mapType = onlyRoad;
    mapType.analysis.transitionCode = 3;
    // Built on the merged record to show that a text outranks merging.
    JunctionRecord text = merged;
    text.analysis.hasTransitionText = true;
    // Starts from an empty record: entering a roundabout is enough without other roads or a new
    // name.
    JunctionRecord entering;
    entering.analysis.entersRoundabout = true;
    // The last four rows mark out the straight-on rule: without a side 59 degrees is silent and 60
    // is told, in either direction, while a side is told even at 10.
    const Case cases[] = {
        {"plain turn with other roads", unclassified(10), true},
        {"merged into a neighbour", merged, false},
        {"nothing else to take, same name", onlyRoad, false},
        {"nothing else to take, new name", renamed, true},
        {"inside a roundabout", inRing, false},
        {"leaving a roundabout", leaving, false},
        {"leaving into a marked zone", leavingIntoZone, true},
        {"a maneuver type of the map", mapType, true},
        {"a transition text, even merged", text, true},
        {"entering a roundabout", entering, true},
        {"no side, 45 degrees", classified(ManeuverInfo::kNoSide, 45), false},
        {"no side, -59 degrees", classified(ManeuverInfo::kNoSide, -59), false},
        {"no side, 60 degrees", classified(ManeuverInfo::kNoSide, 60), true},
        {"left side, 10 degrees", classified(ManeuverInfo::kLeft, -10), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isManeuver(c.junction), c.told) << c.what;
}

TEST(JunctionManeuvers, ClassifiedTurnsAreSnappedUnlessMerged) {
    struct Case {
        std::uint8_t side;
        std::int32_t angle;
        std::int32_t told;
    };
    // Both ends of each snapped range are here: -29 and 0 on the left, 0 and 29 on the right. An
    // angle that runs against its side, such as 20 on the left, is left alone.
    const Case cases[] = {
        {ManeuverInfo::kLeft, -10, -30},  {ManeuverInfo::kLeft, 0, -30},   {ManeuverInfo::kLeft, -29, -30},
        {ManeuverInfo::kLeft, -30, -30},  {ManeuverInfo::kLeft, -45, -45}, {ManeuverInfo::kLeft, 20, 20},
        {ManeuverInfo::kRight, 10, 30},   {ManeuverInfo::kRight, 0, 30},   {ManeuverInfo::kRight, 29, 30},
        {ManeuverInfo::kRight, 31, 31},   {ManeuverInfo::kRight, -5, -5},  {ManeuverInfo::kNoSide, 75, 1},
        {ManeuverInfo::kNoSide, -75, -1}, {ManeuverInfo::kNoSide, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snappedAngle(c.side, c.angle), c.told) << int{c.side} << " " << c.angle;

    // The snap shows in the code where it crosses a threshold: a middle
    // branch at 75 degrees is told straight on, unless it was merged.
    EXPECT_EQ(make(classified(ManeuverInfo::kNoSide, 75, 0)).code, guidance::kNoTurn);
    // Same side and angle as the line before; the merged flag keeps the 75 degrees instead of 1,
    // which moves the code from straight on to a right turn.
    JunctionRecord mergedMiddle = classified(ManeuverInfo::kNoSide, 75, 0);
    mergedMiddle.merged = true;
    EXPECT_EQ(make(mergedMiddle).code, guidance::kTurnRight);
    // 10 degrees is snapped to 30 before the code is chosen.
    EXPECT_EQ(make(classified(ManeuverInfo::kRight, 10)).code, guidance::kKeepRight);
}

TEST(JunctionManeuvers, KindsInOrderOfPrecedence) {
    // A text wins over a roundabout, a roundabout over a classification.
    JunctionRecord text = classified(ManeuverInfo::kRight, 90);
    text.analysis.hasTransitionText = true;
    text.analysis.transitionText = u"Ferry";
    // The record now fits the label, roundabout and fork branches at once, so only their order can
    // make it a label.
    text.analysis.entersRoundabout = true;
    // Called directly because Made carries no label text; the test therefore has to release the
    // maneuver itself.
    Maneuver* label = makeJunctionManeuver(text, false, {}, {});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->turnCode(), guidance::kLabelOnly);
    EXPECT_TRUE(label->label() == os::String(u"Ferry"));
    label->release();

    JunctionRecord ring = classified(ManeuverInfo::kRight, 90);
    ring.analysis.entersRoundabout = true;
    ring.analysis.roundaboutExit = 3;
    // Read from the low byte up: 0x5A is dropped, 0x2D moves down into the lowest slot and the two
    // 0xFF are skipped.
    ring.analysis.otherRoads = 0xFFFF2D5Au;
    const Made r = make(ring);
    EXPECT_EQ(r.kind, Maneuver::kRoundabout);
    EXPECT_EQ(r.branch, 3);
    // The maneuver holds the word signed, so it is cast back before comparing bits.
    EXPECT_EQ(r.code, guidance::kRoundaboutTurn);
    // 0x5A is a road straight back: not kept.
    EXPECT_EQ(static_cast<std::uint32_t>(r.value), 0xFFFFFF2Du);

    // Has other roads too, so it would be a turn if the marker branch did not come first.
    JunctionRecord leaving = unclassified(30);
    leaving.analysis.leavesRoundabout = true;
    leaving.analysis.hasTransitionExtra = true;
    leaving.analysis.transitionExtra.value = 7;
    const Made marker = make(leaving);
    EXPECT_EQ(marker.kind, Maneuver::kMarker);
    EXPECT_EQ(marker.vignette, 7);
    EXPECT_EQ(marker.code, guidance::kMarkedRoadAhead);

    // -60 lies beyond the snapped range and is passed on as it is. The ordinal is read above the
    // two low bits of branch.
    const Made fork = make(classified(ManeuverInfo::kLeft, -60, 2));
    EXPECT_EQ(fork.kind, Maneuver::kFork);
    EXPECT_EQ(fork.branchType, Maneuver::kLeftBranch);
    EXPECT_EQ(fork.branch >> 2, 2);
    EXPECT_EQ(fork.code, guidance::kTurnLeft);

    // Unclassified turns are never snapped; -120 reaches the maneuver unchanged.
    const Made turn = make(unclassified(-120));
    EXPECT_EQ(turn.kind, Maneuver::kTurn);
    EXPECT_EQ(turn.code, guidance::kSharpLeft);

    // A name change alone names no kind.
    JunctionRecord renamed = unclassified(80);
    // isManeuver answers true for this record, yet no branch picks a kind, so the result is null.
    renamed.analysis.hasAlternatives = false;
    renamed.analysis.nameChanges = true;
    EXPECT_FALSE(make(renamed).any);
}

TEST(JunctionManeuvers, WhatSurvivesWithoutAMapType) {
    // A turn straight on says nothing, unless the name changes there.
    EXPECT_FALSE(make(unclassified(3)).any);
    // Still a straight turn of 3 degrees; the name change alone stops it from being released at
    // the end.
    JunctionRecord renamed = unclassified(3);
    renamed.analysis.nameChanges = true;
    EXPECT_TRUE(make(renamed).any);
    // A middle branch at 75 degrees is told as a fork of 1 degree.
    const Made middle = make(classified(ManeuverInfo::kNoSide, 75, 0));
    ASSERT_TRUE(middle.any);
    // Survives although its code is straight on, because only plain turns are dropped for that.
    EXPECT_EQ(middle.kind, Maneuver::kFork);
    EXPECT_EQ(middle.code, guidance::kNoTurn);
    // A marked zone makes a straight turn a marked road ahead.
    JunctionRecord zone = unclassified(2);
    // The zone is wrapped in before the straight-on test, so by then the code is no longer kNoTurn
    // and the maneuver stays.
    zone.analysis.hasTransitionExtra = true;
    zone.analysis.transitionExtra.value = 4;
    EXPECT_EQ(make(zone).code, guidance::kMarkedRoadAhead);
}

TEST(JunctionManeuvers, MapTypeReplacesTheCode) {
    // Without a type this 3 degree turn would come back as null, so each code below is owed to the
    // type.
    JunctionRecord typed = unclassified(3);
    typed.analysis.transitionCode = 8;
    // For this type the direction comes from reverseRight and not from the junction's angle.
    EXPECT_EQ(make(typed, true).code, guidance::kUTurnRight);
    EXPECT_EQ(make(typed, false).code, guidance::kUTurnLeft);
    typed.analysis.transitionCode = 2;
    // A left turn although the angle is 3 degrees to the right: the type overrides the geometry.
    EXPECT_EQ(make(typed).code, guidance::kTurnLeft);
}

TEST(JunctionManeuvers, MergingKeepsToOneDirectionAndAwayFromRoundabouts) {
    EXPECT_TRUE(canMerge(unclassified(30), unclassified(40)));
    // A product of zero counts as the same direction, so a straight junction merges with either
    // side.
    EXPECT_TRUE(canMerge(unclassified(-30), unclassified(0)));
    EXPECT_FALSE(canMerge(unclassified(-30), unclassified(40)));
    // Large angles do not overflow the sign test.
    JunctionRecord big = unclassified(0);
    // Squared this is 4 * 10^18: far too large for 32 bits, still within 64.
    big.angle = 2000000000;
    EXPECT_TRUE(canMerge(big, big));
    // Puts the roundabout first and then second, since canMerge has to refuse on either argument.
    // Both angles are 30, so the sign test can't be what refuses.
    for (int side = 0; side < 2; ++side) {
        for (bool entering : {true, false}) {
            JunctionRecord ring = unclassified(30);
            ring.analysis.entersRoundabout = entering;
            ring.analysis.leavesRoundabout = !entering;
            if (side == 0) {
                EXPECT_FALSE(canMerge(ring, unclassified(30))) << entering;
            } else {
                EXPECT_FALSE(canMerge(unclassified(30), ring)) << entering;
            }
        }
    }
}

TEST(JunctionManeuvers, DirectionWordKeepsFourDistinctBytes) {
    struct Case {
        std::uint32_t otherRoads;
        std::uint32_t word;
    };
    // Covers an empty word, a single road, duplicates, roads straight back between others, and
    // four distinct roads that fill the word. In the fifth row 0x00 is a real direction and 0xB3,
    // 179, the largest that the wrap leaves unchanged.
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFFFFF10u, 0xFFFFFF10u},
        {0xFF101010u, 0xFFFFFF10u},
        {0x5A20105Au, 0xFFFF2010u},
        {0x00B3102Du, 0x00B3102Du},
        // 180 halved and doubled back is 360: one turn, stored as 0.
        {0xFFFFFFB4u, 0xFFFFFF00u},
    };
    for (const Case& c : cases) EXPECT_EQ(directionWord(c.otherRoads), c.word) << std::hex << c.otherRoads;
}

TEST(JunctionManeuvers, PointFlags) {
    JunctionRecord j = unclassified(30);
    // A plain record sets kBuilt and nothing else, so the other three flags below must come from
    // the two link and class fields and the argument.
    EXPECT_EQ(maneuverPointFlags(j, false), guidance::RoutePoint::kBuilt);
    j.analysis.leavingIsClass67 = true;
    j.analysis.leavingIsLink = true;
    EXPECT_EQ(maneuverPointFlags(j, true),
              guidance::RoutePoint::kBuilt | guidance::RoutePoint::kReverseRight |
                  guidance::RoutePoint::kRoadKind67 | guidance::RoutePoint::kFarLookAhead);
}

}  // namespace
}  // namespace routing
