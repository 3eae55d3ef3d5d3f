// What the Alerts page tests expect of the warning types, written apart from
// the warnings area's own table: the 43 type settings in type order and the
// numbered list icons.
#pragma once

#include <cstdint>

#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"

namespace screens::testing {

// Gives tests a second source for what belongs to a warning type: the switch that turns it on and
// the picture that stands for it in a list. Both functions take the same type number, counted from
// 0, but only the setting lookup checks its range.
inline os::BoolSetting* fixtureTypeSetting(std::int32_t type) {
    using S = settings::Settings;
    // The place in the table is the type number, so 0 is StaticCamera and 42 is wtJams. An entry
    // put in the middle moves every later type to another setting.
    static os::BoolSetting S::*const kTypes[] = {
        &S::SpeedCamEnabled_StaticCamera,
        &S::SpeedCamEnabled_SpeedCamera,
        &S::SpeedCamEnabled_LaneForPublicTransport,
        &S::SpeedCamEnabled_wtLaneForTaxi,
        &S::SpeedCamEnabled_wtLaneForBicycle,
        &S::SpeedCamEnabled_wtTrafficOnTheRoadside,
        &S::SpeedCamEnabled_wtStopLines,
        &S::SpeedCamEnabled_wtSolidMarkingLine,
        &S::SpeedCamEnabled_wtRedLight,
        &S::SpeedCamEnabled_wtFreeIntersection,
        &S::SpeedCamEnabled_wtSeatBelts,
        &S::SpeedCamEnabled_wtParkingRules,
        &S::SpeedCamEnabled_wtUseOfHeadlights,
        &S::SpeedCamEnabled_wtNoMobilePhone,
        &S::SpeedCamEnabled_wtNoTrucks,
        &S::SpeedCam_wtPedesterianCamera,
        &S::SpeedCam_wtSafetyInspection,
        &S::SpeedCam_wtTruckLaneRestriction,
        &S::SpeedCamEnabled_wtMobileCamera,
        &S::SpeedCamEnabled_wtUnregulatedRailwayCrossing,
        &S::SpeedCamEnabled_Crosswalk,
        &S::SpeedCamEnabled_DangerousCross,
        &S::SpeedCamEnabled_DangerousCorner,
        &S::SpeedCamEnabled_wtAttentionChildren,
        &S::SpeedCamEnabled_wtRestrictedArea,
        &S::SpeedCamEnabled_SpeedBump,
        &S::SpeedCamEnabled_wtAttantionChangeOfSpeed,
        &S::SpeedCam_wtNoMotorVehicles,
        &S::SpeedCam_wtNoRightTurn,
        &S::SpeedCam_wtNoLeftTurn,
        &S::SpeedCam_wtNoUTurn,
        &S::SpeedCam_wtNoOvertaking,
        &S::SpeedCam_wtNoOvertakingTrucks,
        &S::SpeedCam_wtFakeCamera,
        &S::SpeedCamEnabled_wtTransportInspection,
        &S::SpeedCamEnabled_wtWeightControl,
        &S::SpeedCamEnabled_wtPoliceStation,
        &S::SpeedCamEnabled_wtCustomsControl,
        &S::SpeedCamEnabled_wtEcoClassControl,
        &S::SpeedCamEnabled_wtRestrictedForTrucks,
        &S::SpeedCamEnabled_wtFeeStation,
        &S::SpeedCam_wtTransponder,
        &S::SpeedCamEnabled_wtJams,
    };
    // Catches an entry too many or too few, but not two entries in the wrong order.
    static_assert(sizeof kTypes / sizeof kTypes[0] == 43);
    // Types -1 and 43 both give null, so callers that loop past the end must test the result.
    if (type < 0 || type >= 43) return nullptr;
    // Points into the shared settings instance: a value set through it stays set for later tests.
    return &(S::instance().*kTypes[type]);
}

inline graphics::ImageSpec fixtureTypeIcon(std::int32_t type) {
    graphics::ImageSpec icon;
    // The type is added to the block's first picture number unchecked, so type 5 is the sixth
    // picture.
    icon.initNamedById(graphics::skinImageBlockFirst(graphics::SkinImageBlock::PmWarn) + type, 0, 1, nullptr);
    return icon;
}

}  // namespace screens::testing
