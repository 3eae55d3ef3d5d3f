/*
 * Decides whether a value from another device may be written to a local setting, and writes it. A
 * key is looked up in the registry, the setting found is checked by kind and then against a fixed
 * list of keys, and only then is the text parsed into it; a stop at any of these steps gives
 * false. The sending side reads the same list through syncedKeys, so both directions work from one
 * table. Nothing here keeps state between calls.
 */
#include "settings/SyncAllowList.h"

#include <string_view>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace settings {

namespace {

// Adding a key here does two things at once: applySyncedValue starts to accept it from a peer, and
// syncedKeys starts to offer it for sending. Keys are compared exactly, so an entry must be
// spelled just as the setting is registered, prefix and capitals included; an entry that differs
// by one letter matches nothing and raises no error. The order has no effect on the result, and
// the groups are only for reading.
constexpr std::u16string_view kSyncedKeys[] = {
    // Map behaviour and display.
    u"ShowScrollBar",
    u"SmoothZoom",
    u"HideButtonsTime",
    u"HideMenuTime",
    u"isGLViewAtStartup",
    u"DrawPassedRoute",
    u"DrawSecondManeuverGauge",
    u"AutoZoom",
    u"AutoZoomMin",
    u"AutoZoomMax",
    u"AutoZoomAverage",
    u"FollowObjectTime",
    u"LockOnRoad",
    u"ShowLanesGauge",
    u"BigGauges",
    u"BigRoutePoints",
    u"NightMode",
    u"ShowMapGauges",
    u"ShowWaypoints",
    u"MapView",
    u"MapOrientation",
    u"DoNewLabels",
    u"ShowCurrentTrip",
    u"ClockFormat24H",
    u"ShowWeatherOnMap",
    u"ShowOnlinePOI",
    // Map buttons.
    u"MapButtonOpt_Compass",
    u"MapButtonOpt_Sound",
    u"MapButtonOpt_GPS",
    u"MapButtonOpt_Battery",
    u"MapButtonOpt_TrackRec",
    u"MapButtonOpt_OrvalisSMS",
    u"MapButtonOpt_OrvalisJams",
    u"MapButtonOpt_Switch3D",
    u"MapButtonOpt_Scale",
    u"MapButtonOpt_Market",
    u"MapButtonOpt_Weather",
    u"MapButtonOpt_OrvalisEvents",
    u"MapButtonOpt_OrvalisFriends",
    u"MapButtonOpt_OrvalisCloud",
    u"MapButtonOpt_OrvalisNews",
    u"MapButtonOpt_Clock",
    u"MapButtonOpt_Route",
    // Point-of-interest filter.
    u"FilterPOI_Enabled",
    u"FilterPOI_ShowLabels",
    u"FilterPOI_ZoomMin",
    u"FilterPOI_ZoomMax",
    u"FilterPOI_LabelsVisibleZoomMax",
    // Units, formats and languages.
    u"OptionElevationUnit",
    u"OptionDistanceUnit",
    u"OptionAzimuthFormat",
    u"OptionAreaUnit",
    u"OptionPositionFormat",
    u"OptionPA_StreetAddressFormat",
    u"SystemLanguage",
    u"MapLanguage",
    u"KbrdLangs",
    // Vehicle and routing.
    u"EnvironmentalZone",
    u"HazardousMaterials",
    u"ExplosiveMaterials",
    u"HarmfulToWater",
    u"NotLaden",
    u"Permits",
    u"AvoidCountries",
    u"AvoidCountriesPermanent",
    u"RoutingVehicle",
    u"VehicleTotalWeight",
    u"VehicleAxleWeight",
    u"VehicleWidth",
    u"VehicleHeight",
    u"VehicleLength",
    u"RoutingStyle",
    u"RoutingSpeedMajorHW",
    u"RoutingSpeedPrincipalHW",
    u"RoutingSpeedOtherHW",
    u"RoutingSpeedCollector",
    u"RoutingSpeedResidential",
    u"RoutingAMN",
    u"RoutingOptimization",
    u"RoutingAvoidTollRoads",
    u"RoutingAvoidUnpavedRoads",
    u"RoutingAvoidFerryConnections",
    u"RoutingAvoidHighways",
    u"RoutingAvoidVignettes",
    u"LoadActiveRoute",
    u"RecordTrip",
    // Guidance and traffic.
    u"OffRouteSensitivity",
    u"AutoRerouteSensitivity",
    u"ShowJams",
    u"UseJams",
    u"EnableOrvalisJams",
    u"EnableEvents",
    u"ShowTrafficJamsRoutePenalty",
    u"TrafficJamRoutePenaltyThreshold",
    u"TrafficJamRoutePenaltyAlwaysShowMin",
    u"TrafficJamGreenSegmentLen",
    u"TrafficJamSegmentMinimumTime",
    // Warnings, speed cameras and their alerts.
    u"WarnsSoundType",
    u"SpeedLimitsSoundType",
    u"SpeedCamEnabled_StaticCamera",
    u"SpeedCamEnabled_SpeedCamera",
    u"SpeedCamEnabled_LaneForPublicTransport",
    u"SpeedCamEnabled_wtLaneForTaxi",
    u"SpeedCamEnabled_wtLaneForBicycle",
    u"SpeedCamEnabled_wtTrafficOnTheRoadside",
    u"SpeedCamEnabled_wtStopLines",
    u"SpeedCamEnabled_wtSolidMarkingLine",
    u"SpeedCamEnabled_wtRedLight",
    u"SpeedCamEnabled_wtFreeIntersection",
    u"SpeedCamEnabled_wtSeatBelts",
    u"SpeedCamEnabled_wtParkingRules",
    u"SpeedCamEnabled_wtUseOfHeadlights",
    u"SpeedCamEnabled_wtNoMobilePhone",
    u"SpeedCamEnabled_wtNoTrucks",
    u"SpeedCam_wtPedesterianCamera",
    u"SpeedCam_wtSafetyInspection",
    u"SpeedCam_wtTruckLaneRestriction",
    u"SpeedCamEnabled_wtMobileCamera",
    u"SpeedCamEnabled_wtUnregulatedRailwayCrossing",
    u"SpeedCamEnabled_Crosswalk",
    u"SpeedCamEnabled_DangerousCross",
    u"SpeedCamEnabled_DangerousCorner",
    u"SpeedCamEnabled_wtAttentionChildren",
    u"SpeedCamEnabled_wtRestrictedArea",
    u"SpeedCamEnabled_SpeedBump",
    u"SpeedCamEnabled_wtAttantionChangeOfSpeed",
    u"SpeedCam_wtNoMotorVehicles",
    u"SpeedCam_wtNoRightTurn",
    u"SpeedCam_wtNoLeftTurn",
    u"SpeedCam_wtNoUTurn",
    u"SpeedCam_wtNoOvertaking",
    u"SpeedCam_wtNoOvertakingTrucks",
    u"SpeedCam_wtFakeCamera",
    u"SpeedCamEnabled_wtTransportInspection",
    u"SpeedCamEnabled_wtWeightControl",
    u"SpeedCamEnabled_wtPoliceStation",
    u"SpeedCamEnabled_wtCustomsControl",
    u"SpeedCamEnabled_wtEcoClassControl",
    u"SpeedCamEnabled_wtRestrictedForTrucks",
    u"SpeedCamEnabled_wtFeeStation",
    u"SpeedCam_wtTransponder",
    u"SpeedCamEnabled_wtJams",
    u"SpeedCamSoundMute",
    u"SpeedLimitAlertOn",
    u"SpeedLimitsSoundMute",
    u"SpeedometerVisualOverspeed",
    u"UpdateSpeedcams",
    // Messages, news, weather and friends' display choices.
    u"OrvalisMessageEnabled",
    u"OrvalisMessageShowBalloon",
    u"ShowOrvalisNewsNotifications",
    u"EnableHotelBookingService",
    u"AutoWeatherUpdate",
    u"FriendsRT",
    u"FriendsHideOffline",
    u"FriendsHideOwnDevices",
    u"FriendsNewFriendsPrivacy",
    u"PositionsExchangeFrequency",
};

// Compares whole keys with case: "MapView" is listed, but "mapview" or "MapView2" would not be.
// The view is built with the key's own length, so no part of the key is left out of the
// comparison. It only borrows the key's characters and must not be kept beyond the call. An empty
// key matches no entry. The search is linear, one pass over the table per call.
bool listed(const os::String& key) {
    const std::u16string_view text(key.c_str(), key.length());
    for (std::u16string_view k : kSyncedKeys) {
        if (k == text) return true;
    }
    return false;
}

}  // namespace

// The span refers to a constant with static storage, so it stays valid for the whole run and the
// caller has nothing to free. It holds bare keys: the checks by kind in maySync need the setting
// itself and are not applied here.
std::span<const std::u16string_view> syncedKeys() { return kSyncedKeys; }

// Takes the setting rather than its key because the kind can only be read from the object. The
// casts are on pointers, so a setting of another kind gives null instead of throwing, and classes
// derived from the two refused kinds are caught as well. For example, a PathSetting registered as
// "NightMode" is refused although that key is listed.
bool maySync(const os::Setting& setting) {
    // The kinds are checked as well as the list, so that a key reused for a
    // path or a secret can never slip through.
    if (setting.isSecret() || dynamic_cast<const os::PathSetting*>(&setting) ||
        dynamic_cast<const os::FixedSetting*>(&setting)) {
        return false;
    }
    return listed(setting.key());
}

// The text is not looked at until the setting has been found and permitted, so a refused key never
// reaches the parser. The three reasons for false are not told apart; a caller that needs to know
// which one applied has to ask maySync itself.
bool applySyncedValue(os::SettingsRegistry& registry, const os::String& key, const os::String& text) {
    os::Setting* setting = registry.findSetting(key);
    // The null test must come first, since maySync takes a reference.
    if (!setting || !maySync(*setting)) return false;
    // Text that does not suit the setting's kind is an expected outcome here, so it becomes false
    // and the caller can go on with its next key. Any other exception passes through to the
    // caller. That false leaves the old value in place depends on fromText throwing before it
    // stores anything.
    try {
        setting->fromText(text);
    } catch (const os::SettingFormatException&) {
        return false;
    }
    // True means that the text was accepted, not that the value is now different: a peer may send
    // what the setting already holds.
    return true;
}

}  // namespace settings
