/*
 * Checks the whole set of settings keys against one typed table: key order, value type, defaults,
 * save timing, text form and what comes back from the settings file. A typical test builds a
 * registry, then a Settings object on it, opens the storage if values must reach the disk, and
 * walks the table row by row. The row's kind tells the helpers how to cast the untyped setting
 * pointer, read its default or give it a new value. Interface language and projection mode are
 * process-wide, so a fixture pins them for each test. The later tests cover the view the base
 * library reads, the rebuilding of the process object and the keys a synced value may change.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/collections/ByteBuffer.h"
#include "base/files/Path.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Clock.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "settings/MapViewFacts.h"
#include "settings/SyncAllowList.h"

namespace settings {
namespace {

// The order of the enumerators carries meaning: the tests take kind >= Kind::StringList as "holds
// items". Scalar kinds must stand before StringList, list and map kinds from it on. A scalar added
// at the end would be expected to give an empty text while untouched.
enum class Kind {
    Bool,
    Int,
    Enum,
    SignedInt,
    String,
    Path,
    Binary,
    UInt64,
    Fixed,
    StringList,
    BinaryList,
    BoolList,
    IntList,
    StringMap,
    IntMap
};

// One key as the key tables give it.  The default is in the kind's text form;
// for lists and maps it is the item default.  A range with max 0 means none.
struct KeyRow {
    const char16_t* key;
    Kind kind;
    // Bool, Int, Enum, SignedInt, BoolList and IntList rows need a decimal number here, because
    // setNonDefault() passes it to parse(), which throws on an empty text.
    const char16_t* defaultText;
    // True when a change waits for a later save instead of being written at once. It is compared
    // with deferredSave() and also decides whether the save count may rise after a change.
    bool deferred;
    std::uint32_t min;
    // When not 0, setNonDefault() picks the value one below it, so that clamping cannot alter what
    // the test stored.
    std::uint32_t max;
};

// Typed from the key tables, row by row, in their order.  The two computed
// defaults are given for the state these tests pin: interface language 0x0409
// and the standard projection.
const KeyRow kRows[] = {
    // Table 1
    {u"KeepVisible", Kind::Bool, u"1", true, 0, 0},
    {u"FindByAddressPage", Kind::Int, u"1", false, 0, 0},
    {u"FindByAddressShowKeyboard", Kind::Bool, u"1", false, 0, 0},
    {u"PAItemName", Kind::StringList, u"", false, 0, 0},
    {u"PAItemSearch", Kind::StringList, u"", false, 0, 0},
    {u"FindPAItemData", Kind::BinaryList, u"", false, 0, 0},
    {u"FindPAItemStreet", Kind::BinaryList, u"", false, 0, 0},
    {u"FindStreetObjectInfo", Kind::Binary, u"", false, 0, 0},
    {u"FindStreetObjectSearch", Kind::String, u"", false, 0, 0},
    {u"FindStreetObjectType", Kind::Enum, u"0", false, 0, 0},
    {u"PAMask", Kind::Int, u"0", false, 0, 0},
    {u"PAVisibleMask", Kind::Int, u"0", false, 0, 0},
    {u"PASkipMask", Kind::Int, u"0", false, 0, 0},
    {u"DisablePhoneLock", Kind::Fixed, u"0", false, 0, 0},
    {u"KeepPowerOn", Kind::Bool, u"1", false, 0, 0},
    {u"KeepBackLightOn", Kind::Bool, u"1", false, 0, 0},
    {u"ShowScrollBar", Kind::Bool, u"1", false, 0, 0},
    {u"SmoothZoom", Kind::Bool, u"1", false, 0, 0},
    {u"HideButtonsTime", Kind::Enum, u"0", false, 0, 0},
    {u"HideMenuTime", Kind::Enum, u"10", false, 0, 0},
    {u"glDraw3DSceneDistance", Kind::Int, u"3", false, 0, 0},
    {u"isGLViewAtStartup", Kind::Bool, u"1", false, 0, 0},
    {u"DrawPassedRoute", Kind::Bool, u"1", false, 0, 0},
    {u"DrawSecondManeuverGauge", Kind::Bool, u"1", false, 0, 0},
    {u"AutoZoom", Kind::Bool, u"1", false, 0, 0},
    {u"AutoZoomMin", Kind::Enum, u"3", false, 0, 0},
    {u"AutoZoomMax", Kind::Enum, u"11", false, 0, 0},
    {u"AutoZoomAverage", Kind::Enum, u"41", false, 0, 0},
    {u"FollowObjectTime", Kind::Enum, u"5", false, 0, 0},
    {u"LockOnRoad", Kind::Int, u"50", false, 0, 0},
    {u"ShowLanesGauge", Kind::Bool, u"1", false, 0, 0},
    // Table 2
    {u"PlayerSoundVolume", Kind::Int, u"50", false, 0, 0},
    {u"PlayerCurrentFile", Kind::Path, u"", false, 0, 0},
    {u"PlayerFolderPath", Kind::Path, u"", false, 0, 0},
    {u"FMFrequency", Kind::Int, u"0", false, 0, 0},
    {u"AudioOutput", Kind::Int, u"0", false, 0, 0},
    {u"TMCFrequency", Kind::Int, u"0", false, 0, 0},
    {u"TMCDataPath", Kind::Path, u"", false, 0, 0},
    {u"LogTMCData", Kind::Bool, u"0", false, 0, 0},
    {u"LastSoundVolume", Kind::Int, u"65535", false, 0, 0},
    {u"SoundStream", Kind::Int, u"4294967295", false, 0, 0},
    {u"SoundDontChange", Kind::Bool, u"1", false, 0, 0},
    {u"SoundMute", Kind::Bool, u"0", false, 0, 0},
    {u"FixupClock", Kind::Bool, u"1", false, 0, 0},
    {u"FixupClockThreshold", Kind::Int, u"1500", false, 0, 0},
    {u"FixupTimezone", Kind::Bool, u"1", false, 0, 0},
    {u"OptionPA_StreetAddressFormat", Kind::Int, u"0", false, 0, 0},
    {u"Skin", Kind::String, u"", false, 0, 0},
    {u"SystemLanguage", Kind::Int, u"65535", false, 0, 0},
    {u"MapLanguage", Kind::Int, u"65535", false, 0, 0},
    {u"EnableEvents", Kind::Bool, u"1", false, 0, 0},
    {u"MapXc", Kind::Enum, u"0", true, 0, 0},
    {u"MapYc", Kind::Enum, u"0", true, 0, 0},
    {u"MapZoom", Kind::Int, u"10", true, 0, 0},
    {u"MapTilt", Kind::Int, u"35", false, 0, 0},
    {u"GPSLastX", Kind::Enum, u"0", true, 0, 0},
    {u"GPSLastY", Kind::Enum, u"0", true, 0, 0},
    {u"MapFileName", Kind::Path, u"", false, 0, 0},
    // Table 3
    {u"EnvironmentalZone", Kind::Int, u"0", false, 0, 0},
    {u"HazardousMaterials", Kind::Bool, u"0", false, 0, 0},
    {u"ExplosiveMaterials", Kind::Bool, u"0", false, 0, 0},
    {u"HarmfulToWater", Kind::Bool, u"0", false, 0, 0},
    {u"NotLaden", Kind::Bool, u"0", false, 0, 0},
    {u"Permits", Kind::String, u"", false, 0, 0},
    {u"AvoidCountries", Kind::String, u"", false, 0, 0},
    {u"AvoidCountriesPermanent", Kind::String, u"", false, 0, 0},
    {u"RoutingVehicle", Kind::Int, u"2", false, 0, 10},
    {u"VehicleTotalWeight", Kind::Int, u"0", false, 0, 0},
    {u"VehicleAxleWeight", Kind::Int, u"0", false, 0, 0},
    {u"VehicleWidth", Kind::Int, u"0", false, 0, 0},
    {u"VehicleHeight", Kind::Int, u"0", false, 0, 0},
    {u"VehicleLength", Kind::Int, u"0", false, 0, 0},
    {u"Area", Kind::String, u"0 0 0 0 0 0", true, 0, 0},
    {u"MaxVAccent", Kind::String, u"0", true, 0, 0},
    {u"MaxVDecent", Kind::String, u"0", true, 0, 0},
    {u"MaxSpeed", Kind::String, u"0", true, 0, 0},
    {u"MaxElevation", Kind::String, u"-1000", true, 0, 0},
    {u"MinElevation", Kind::String, u"100000", true, 0, 0},
    {u"BigGauges", Kind::Bool, u"1", false, 0, 0},
    {u"BigRoutePoints", Kind::Bool, u"1", false, 0, 0},
    {u"VoicePackId", Kind::String, u"", false, 0, 0},
    {u"VoicePack", Kind::String, u"", false, 0, 0},
    {u"Path", Kind::String, u"", false, 0, 0},
    {u"SelectWayPointDialog", Kind::String, u"", false, 0, 0},
    {u"LegacyProtocolsConverted", Kind::Bool, u"0", false, 0, 0},
    {u"NightMode", Kind::Enum, u"3", false, 0, 0},
    {u"RoutingStyle", Kind::Int, u"0", false, 0, 0},
    {u"RoutingSpeedMajorHW", Kind::Int, u"108", false, 0, 0},
    {u"RoutingSpeedPrincipalHW", Kind::Int, u"93", false, 0, 0},
    {u"RoutingSpeedOtherHW", Kind::Int, u"72", false, 0, 0},
    {u"RoutingSpeedCollector", Kind::Int, u"56", false, 0, 0},
    {u"RoutingSpeedResidential", Kind::Int, u"40", false, 0, 0},
    {u"FindType", Kind::Int, u"0", false, 0, 0},
    {u"FindCity", Kind::Int, u"0", false, 0, 0},
    {u"ShowMapGauges", Kind::Bool, u"0", false, 0, 0},
    // Table 4
    {u"ShowWaypoints", Kind::Bool, u"1", false, 0, 0},
    {u"DontAskForInstall", Kind::Bool, u"0", false, 0, 0},
    {u"DontAskForUpdate", Kind::Bool, u"0", false, 0, 0},
    {u"EnableOrvalisUpdates", Kind::Bool, u"1", false, 0, 0},
    {u"LastUpdateTimestamp", Kind::Int, u"0", false, 0, 0},
    {u"MapView", Kind::Enum, u"1", false, 0, 0},
    {u"MapOrientation", Kind::Enum, u"1", false, 0, 0},
    {u"ShowJams", Kind::Bool, u"0", false, 0, 0},
    {u"UseJams", Kind::Bool, u"0", false, 0, 0},
    {u"EnableOrvalisJams", Kind::Bool, u"0", false, 0, 0},
    {u"FindByCoordsLat", Kind::Int, u"0", true, 0, 0},
    {u"FindByCoordsLon", Kind::Int, u"0", true, 0, 0},
    {u"ShowLicense", Kind::Bool, u"1", false, 0, 0},
    {u"LastUsedOrvalisVersion", Kind::String, u"", false, 0, 0},
    {u"CurrentProfile", Kind::String, u"", false, 0, 0},
    {u"JamEditExpireMinutes", Kind::Int, u"30", false, 0, 0},
    {u"InetPermission", Kind::Int, u"0", false, 0, 0},
    {u"ShowOnlinePOI", Kind::Bool, u"0", false, 0, 0},
    {u"FirstPropertiesOpening", Kind::Bool, u"1", false, 0, 0},
    {u"EnableHotelBookingService", Kind::Bool, u"1", false, 0, 0},
    {u"ShowOrvalisNewsNotifications", Kind::Bool, u"1", false, 0, 0},
    {u"GpsEnableExtrapolation", Kind::Bool, u"1", false, 0, 0},
    {u"GpsSource", Kind::Int, u"4294967295", false, 0, 0},
    {u"GpsDetectedSources", Kind::String, u"", false, 0, 0},
    {u"GpsDemoSpeed", Kind::Int, u"0", false, 0, 0},
    {u"GpsDemoStart", Kind::Int, u"0", false, 0, 0},
    {u"GpsDemoLoop", Kind::Bool, u"1", false, 0, 0},
    {u"ScanCOMPorts", Kind::Bool, u"1", false, 0, 0},
    {u"COMPortsBitRate", Kind::Int, u"0", false, 0, 0},
    {u"COMPortsMethod", Kind::Int, u"1", false, 0, 0},
    {u"NavigationSystem", Kind::Fixed, u"1", false, 0, 0},
    {u"LogCOMPorts", Kind::Bool, u"0", false, 0, 0},
    {u"AutoTurnOnBT", Kind::Bool, u"0", false, 0, 0},
    {u"GpsDemoTrack", Kind::String, u"", false, 0, 0},
    {u"GpsEventLogName", Kind::String, u"", false, 0, 0},
    {u"AndroidGpsLogName", Kind::String, u"", false, 0, 0},
    // Table 5
    {u"OptionElevationUnit", Kind::Enum, u"1", false, 0, 0},
    {u"OptionDistanceUnit", Kind::Enum, u"0", false, 0, 0},
    {u"OptionAzimuthFormat", Kind::Enum, u"0", false, 0, 0},
    {u"OptionAreaUnit", Kind::Enum, u"0", false, 0, 0},
    {u"OptionPositionFormat", Kind::Enum, u"2", false, 0, 0},
    {u"DoNewLabels", Kind::Bool, u"1", false, 0, 0},
    {u"RoutingAMN", Kind::Int, u"2", false, 0, 0},
    {u"OffRouteSensitivity", Kind::Int, u"50", false, 0, 0},
    {u"AutoRerouteSensitivity", Kind::Int, u"5", false, 0, 0},
    {u"ShowSafetyWarning", Kind::Bool, u"1", false, 0, 0},
    {u"QuitPromptDontAsk", Kind::Bool, u"0", false, 0, 0},
    {u"ScreenOrientation", Kind::Enum, u"5", false, 0, 0},
    {u"KbrdCurrentLang", Kind::Int, u"0", false, 0, 0},
    {u"KbrdLangs", Kind::String, u"0409", false, 0, 0},
    {u"KbrdSheetSwitch", Kind::String, u"QWERTY v3", false, 0, 0},
    {u"KbrdVibration", Kind::Bool, u"1", false, 0, 0},
    {u"RecordTrip", Kind::Bool, u"1", false, 0, 0},
    {u"ShowCurrentTrip", Kind::Bool, u"0", false, 0, 0},
    {u"LoadActiveRoute", Kind::Bool, u"1", false, 0, 0},
    {u"RoutingAvoidTollRoads", Kind::Bool, u"0", false, 0, 0},
    {u"RoutingAvoidUnpavedRoads", Kind::Bool, u"1", false, 0, 0},
    {u"RoutingAvoidFerryConnections", Kind::Bool, u"1", false, 0, 0},
    {u"RoutingAvoidHighways", Kind::Bool, u"0", false, 0, 0},
    {u"RoutingAvoidVignettes", Kind::Bool, u"0", false, 0, 0},
    // Table 6
    {u"WarnsSoundType", Kind::Int, u"1", false, 0, 0},
    {u"SpeedLimitsSoundType", Kind::Int, u"1", false, 0, 0},
    {u"SpeedCamEnabled_StaticCamera", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_SpeedCamera", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_LaneForPublicTransport", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtLaneForTaxi", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtLaneForBicycle", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtTrafficOnTheRoadside", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtStopLines", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtSolidMarkingLine", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtRedLight", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtFreeIntersection", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtSeatBelts", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtParkingRules", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtUseOfHeadlights", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtNoMobilePhone", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtNoTrucks", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCam_wtPedesterianCamera", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtSafetyInspection", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtTruckLaneRestriction", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCamEnabled_wtMobileCamera", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtUnregulatedRailwayCrossing", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_Crosswalk", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_DangerousCross", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_DangerousCorner", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtAttentionChildren", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtRestrictedArea", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_SpeedBump", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtAttantionChangeOfSpeed", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtNoMotorVehicles", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtNoRightTurn", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtNoLeftTurn", Kind::Bool, u"1", false, 0, 0},
    // Table 7
    {u"SpeedCam_wtNoUTurn", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtNoOvertaking", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtNoOvertakingTrucks", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCam_wtFakeCamera", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtTransportInspection", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCamEnabled_wtWeightControl", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCamEnabled_wtPoliceStation", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtCustomsControl", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtEcoClassControl", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtRestrictedForTrucks", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedCamEnabled_wtFeeStation", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCam_wtTransponder", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamEnabled_wtJams", Kind::Bool, u"1", false, 0, 0},
    {u"SpeedCamSoundMute", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedLimitAlertOn", Kind::Enum, u"0", false, 0, 0},
    {u"SpeedLimitsSoundMute", Kind::Bool, u"0", false, 0, 0},
    {u"SpeedometerVisualOverspeed", Kind::Enum, u"10", false, 0, 0},
    {u"OrvalisMessageDestination", Kind::String, u"", false, 0, 0},
    {u"OrvalisMessageEnabled", Kind::Bool, u"1", false, 0, 0},
    {u"OrvalisMessageShowBalloon", Kind::Bool, u"1", false, 0, 0},
    {u"OrvalisMessageTransport", Kind::Enum, u"0", false, 0, 0},
    {u"RoutingOptimization", Kind::Enum, u"0", false, 0, 0},
    {u"InetTrafficInbound", Kind::UInt64, u"0", false, 0, 0},
    {u"InetTrafficOutbound", Kind::UInt64, u"0", false, 0, 0},
    {u"KeyBinds", Kind::Binary, u"", false, 0, 0},
    // Table 8
    {u"MapButtonOpt_Compass", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_Sound", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_GPS", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_Battery", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_TrackRec", Kind::BoolList, u"0", false, 0, 0},
    {u"MapButtonOpt_OrvalisSMS", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_OrvalisJams", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_Switch3D", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_Scale", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_Market", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_Weather", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_OrvalisEvents", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_OrvalisFriends", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_OrvalisCloud", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_OrvalisNews", Kind::BoolList, u"1", false, 0, 0},
    {u"MapButtonOpt_Clock", Kind::Bool, u"1", false, 0, 0},
    {u"ClockFormat24H", Kind::Bool, u"1", false, 0, 0},
    {u"MapButtonOpt_Route", Kind::Bool, u"1", false, 0, 0},
    {u"FilterPOI_Enabled", Kind::BoolList, u"1", false, 0, 0},
    {u"FilterPOI_ShowLabels", Kind::BoolList, u"0", false, 0, 0},
    {u"FilterPOI_ZoomMin", Kind::IntList, u"0", false, 0, 0},
    {u"FilterPOI_ZoomMax", Kind::IntList, u"29", false, 0, 0},
    {u"FilterPOI_LabelsVisibleZoomMax", Kind::IntList, u"0", false, 0, 0},
    {u"Gauges", Kind::StringList, u"", false, 0, 0},
    {u"RPGauges", Kind::StringList, u"", false, 0, 0},
    {u"MapGauges", Kind::StringList, u"", false, 0, 0},
    {u"Atlases_ym2", Kind::Int, u"0", false, 0, 0},
    {u"AtlasName", Kind::StringList, u"", false, 0, 0},
    {u"AtlasPath", Kind::StringList, u"", false, 0, 0},
    {u"AtlasMaps", Kind::IntList, u"0", false, 0, 0},
    {u"Enable_Protocol_nmea", Kind::Bool, u"0", false, 0, 0},
    {u"Enable_Protocol_sirf100", Kind::Bool, u"0", false, 0, 0},
    {u"Enable_Protocol_garmin", Kind::Bool, u"0", false, 0, 0},
    {u"Enable_COM", Kind::BoolList, u"0", false, 0, 0},
    {u"FindHistoryItems", Kind::IntList, u"0", false, 0, 0},
    {u"BrowserPaths", Kind::StringMap, u"", false, 0, 0},
    {u"BrowserFilters", Kind::IntMap, u"0", false, 0, 0},
    // Table 9
    {u"Odometer", Kind::Enum, u"0", true, 0, 0},
    {u"TripOdometer", Kind::Enum, u"0", true, 0, 0},
    {u"TripOdometer2", Kind::Enum, u"0", true, 0, 0},
    {u"TripTimeMeasured", Kind::String, u"0", true, 0, 0},
    {u"TripTimeMeasured2", Kind::String, u"0", true, 0, 0},
    {u"TripTimeMoving", Kind::String, u"0", true, 0, 0},
    {u"TripTimeMoving2", Kind::String, u"0", true, 0, 0},
    {u"TripTimeStopped", Kind::String, u"0", true, 0, 0},
    {u"TripTimeStopped2", Kind::String, u"0", true, 0, 0},
    {u"UpdateSpeedcams", Kind::Bool, u"1", false, 0, 0},
    {u"TCPSessionID", Kind::Int, u"0", false, 0, 0},
    {u"FriendsUserName", Kind::String, u"", false, 0, 0},
    {u"FriendsToken", Kind::String, u"", false, 0, 0},
    {u"FriendsTokenType", Kind::Enum, u"-1", false, 0, 0},
    {u"FriendsRT", Kind::Bool, u"1", false, 0, 0},
    {u"EnableOrvalisFriends", Kind::Bool, u"0", false, 0, 0},
    {u"FriendsServiceEnabled", Kind::Bool, u"0", false, 0, 0},
    {u"FriendsHideOffline", Kind::Enum, u"2", false, 0, 0},
    {u"FriendsHideOwnDevices", Kind::Bool, u"0", false, 0, 0},
    {u"FriendsNewFriendsPrivacy", Kind::Enum, u"1", false, 0, 0},
    {u"FriendsShowRegisterButton", Kind::Bool, u"1", false, 0, 0},
    {u"FriendsUseFakePosition", Kind::Bool, u"0", false, 0, 0},
    {u"FriendsFakePositionX", Kind::SignedInt, u"0", false, 0, 0},
    {u"FriendsFakePositionY", Kind::SignedInt, u"0", false, 0, 0},
    {u"LoggedInSocialNetwork", Kind::Bool, u"0", false, 0, 0},
    {u"SocialNetworkProvider", Kind::Enum, u"-1", false, 0, 0},
    // Table 10
    {u"EnableOrvalisCloud", Kind::Bool, u"0", false, 0, 0},
    {u"CloudServiceEnabled", Kind::Bool, u"0", false, 0, 0},
    {u"CloudSyncWaypoints", Kind::Bool, u"1", false, 0, 0},
    {u"CloudSyncSettings", Kind::Bool, u"1", false, 0, 0},
    {u"CloudSyncFindHistory", Kind::Bool, u"1", false, 0, 0},
    {u"PositionsExchangeFrequency", Kind::Int, u"10", false, 0, 0},
    {u"AutoWeatherUpdate", Kind::Bool, u"1", false, 0, 0},
    {u"ShowWeatherOnMap", Kind::Bool, u"1", false, 0, 0},
    {u"DownloadFolder", Kind::Path, u"", false, 0, 0},
    {u"FastDrawingPolicy", Kind::Int, u"2", false, 0, 0},
    {u"Brightness", Kind::Int, u"50", false, 0, 0},
    {u"Contrast", Kind::Int, u"50", false, 0, 0},
    {u"SpecialWpHomeDeleted", Kind::Bool, u"0", false, 0, 0},
    {u"SpecialWpWorkDeleted", Kind::Bool, u"0", false, 0, 0},
    {u"ShowTrafficJamsRoutePenalty", Kind::Bool, u"1", false, 0, 0},
    {u"TrafficJamRoutePenaltyThreshold", Kind::Int, u"5", false, 0, 0},
    {u"TrafficJamRoutePenaltyAlwaysShowMin", Kind::Int, u"30", false, 0, 0},
    {u"TrafficJamGreenSegmentLen", Kind::Int, u"1500", false, 0, 0},
    {u"TrafficJamSegmentMinimumTime", Kind::Int, u"2", false, 0, 0},
    {u"TrustedCAFile", Kind::Path, u"", false, 0, 0},
};

constexpr std::uint32_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// Pins the size of the table, so a row dropped or typed twice stops the build instead of shifting
// every later index. Adding a key means changing this number along with the rows.
static_assert(kRowCount == 295);

// The fixture creates this folder under its temporary root as "Settings"; the two names have to
// agree for readFile() to find what the registry wrote.
const os::Path kFolder(u"\\Settings");
// The version becomes part of the file name, padded to three digits: 8 gives settings.008.ini, the
// name the load test reads.
constexpr std::uint32_t kVersion = 8;

// Conversions between the library's string and the standard one go by length, not by a terminator.
// The tests compare in std::u16string.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }
os::String str(const std::u16string& s) {
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}

// std::to_string gives only digits and a minus sign, so widening char by char is exact. The 64-bit
// argument holds both ends the table needs: -1 and 4294967295.
std::u16string decimal(std::int64_t n) {
    const std::string ascii = std::to_string(n);
    return std::u16string(ascii.begin(), ascii.end());
}

// Narrowing each unit to char is fine for digits and a minus sign only. The result is 64 bits wide
// because a default such as 4294967295 does not fit a signed 32-bit number. std::stoll throws when
// the text is empty or does not start with a number.
std::int64_t parse(const char16_t* text) {
    const std::u16string t(text);
    return std::stoll(std::string(t.begin(), t.end()));
}

std::u16string textOf(os::Setting& setting) {
    os::String out;
    setting.toText(out);
    return u16(out);
}

// Compares the run-time type with the table's kind. This has to pass before the static_casts in
// the other helpers are valid, since those take the kind on trust. A null pointer gives false, and
// an object of a derived class would pass as well.
bool hasKind(os::Setting* s, Kind kind) {
    switch (kind) {
    case Kind::Bool:
        return dynamic_cast<os::BoolSetting*>(s) != nullptr;
    case Kind::Int:
        return dynamic_cast<os::IntSetting*>(s) != nullptr;
    case Kind::Enum:
        return dynamic_cast<os::EnumSetting*>(s) != nullptr;
    case Kind::SignedInt:
        return dynamic_cast<os::SignedIntSetting*>(s) != nullptr;
    case Kind::String:
        return dynamic_cast<os::StringSetting*>(s) != nullptr;
    case Kind::Path:
        return dynamic_cast<os::PathSetting*>(s) != nullptr;
    case Kind::Binary:
        return dynamic_cast<os::BinarySetting*>(s) != nullptr;
    case Kind::UInt64:
        return dynamic_cast<os::UInt64Setting*>(s) != nullptr;
    case Kind::Fixed:
        return dynamic_cast<os::FixedSetting*>(s) != nullptr;
    case Kind::StringList:
        return dynamic_cast<os::StringListSetting*>(s) != nullptr;
    case Kind::BinaryList:
        return dynamic_cast<os::BinaryListSetting*>(s) != nullptr;
    case Kind::BoolList:
        return dynamic_cast<os::BoolListSetting*>(s) != nullptr;
    case Kind::IntList:
        return dynamic_cast<os::IntListSetting*>(s) != nullptr;
    case Kind::StringMap:
        return dynamic_cast<os::StringMapSetting*>(s) != nullptr;
    case Kind::IntMap:
        return dynamic_cast<os::IntMapSetting*>(s) != nullptr;
    }
    // Reached only by a value that is none of the enumerators; every case above returns.
    return false;
}

// The default of the row as the member reports it: the value of a scalar in
// its text form, a fixed value as a number, the item default of a list or
// map (read past every stored item).
std::u16string reportedDefault(os::Setting* s, Kind kind) {
    // Beyond anything these tests store: setNonDefault() writes list index 2 at most, so reading
    // index 5 must give the item default.
    constexpr std::uint32_t kUnstoredItem = 5;
    switch (kind) {
    case Kind::Fixed:
        return decimal(static_cast<os::FixedSetting*>(s)->value());
    case Kind::StringList:
        return u16(static_cast<os::StringListSetting*>(s)->getAt(kUnstoredItem));
    case Kind::BinaryList:
        // Bytes have no text form in the table, so any content is turned into "?", which differs
        // from the empty default of the BinaryList rows and makes the comparison fail.
        return static_cast<os::BinaryListSetting*>(s)->getAt(kUnstoredItem).size() ? u"?" : u"";
    case Kind::BoolList:
        return static_cast<os::BoolListSetting*>(s)->getAt(kUnstoredItem) ? u"1" : u"0";
    case Kind::IntList:
        return decimal(static_cast<os::IntListSetting*>(s)->getAt(kUnstoredItem));
    case Kind::StringMap:
        // The key "absent" is never stored by setNonDefault(), which uses "alpha" and "beta", so
        // the map has to answer with its item default.
        return u16(static_cast<os::StringMapSetting*>(s)->get(os::String(u"absent")));
    case Kind::IntMap:
        return decimal(static_cast<os::IntMapSetting*>(s)->get(os::String(u"absent")));
    default:
        // Scalars report their current value, which is the default only while the member is
        // untouched. Lists and maps cannot take this way: without items their text is empty and
        // says nothing about the item default.
        return textOf(*s);
    }
}

std::uint32_t listCount(os::Setting* s, Kind kind) {
    switch (kind) {
    case Kind::StringList:
        return static_cast<os::StringListSetting*>(s)->count();
    case Kind::BinaryList:
        return static_cast<os::BinaryListSetting*>(s)->count();
    case Kind::BoolList:
        return static_cast<os::BoolListSetting*>(s)->count();
    case Kind::IntList:
        return static_cast<os::IntListSetting*>(s)->count();
    default:
        // Maps and scalars end here with 0. For a map the test relies on the empty text form to
        // show that it has no pairs.
        return 0;
    }
}

os::ByteBuffer bytesFor(const KeyRow& row) {
    // Bytes that are awkward in a text file: a zero, which would end a C string, a byte above
    // 0x7F, and the '=' that also stands between key and value. The key's length makes the content
    // depend on the row: KeyBinds has 8 characters and gives 00 FF 08 3D.
    const std::uint8_t bytes[] = {0x00, 0xFF, static_cast<std::uint8_t>(std::u16string(row.key).size()), '='};
    return os::ByteBuffer(sizeof(bytes), bytes);
}

// Gives the member a value other than its default (a fixed member cannot
// change).  Texts carry the characters the file has to escape; list items
// leave a gap at index 0 that must stay a gap.  Map pairs go in in key order,
// the order in which a map gives them once it has sorted.
void setNonDefault(os::Setting* s, const KeyRow& row) {
    const std::u16string key(row.key);
    switch (row.kind) {
    case Kind::Bool:
        // Flips the default: "1" parses to 1, 1 == 0 is false, so false is set; "0" leads to true.
        static_cast<os::BoolSetting*>(s)->set(parse(row.defaultText) == 0);
        break;
    case Kind::Int: {
        // The sum is made in 64 bits and then cut to 32, so it cannot overflow and still differs
        // from the default. 50 gives 57, while 4294967295 + 7 = 4294967302 wraps to 6. For the row
        // with max 10 the value set is 9.
        const auto value = static_cast<std::uint32_t>(parse(row.defaultText) + 7);
        static_cast<os::IntSetting*>(s)->set(row.max != 0 ? row.max - 1 : value);
        break;
    }
    case Kind::Enum:
        // Going down by 9 takes small defaults below zero, so the sign has to survive as well: 0
        // gives -9, 3 gives -6, while 41 gives 32.
        static_cast<os::EnumSetting*>(s)->set(static_cast<std::int32_t>(parse(row.defaultText) - 9));
        break;
    case Kind::SignedInt:
        static_cast<os::SignedIntSetting*>(s)->set(static_cast<std::int32_t>(parse(row.defaultText) - 11));
        break;
    case Kind::String:
        // Adding the key makes each text unique, so a value that ends up under another key is
        // noticed. The "%20" looks like an escape sequence already and must come back as these
        // three characters, not as a space.
        static_cast<os::StringSetting*>(s)->set(str(u"a = b%20|" + key));
        break;
    case Kind::Path:
        static_cast<os::PathSetting*>(s)->set(os::Path(str(u"\\Data\\" + key)));
        break;
    case Kind::Binary:
        static_cast<os::BinarySetting*>(s)->set(bytesFor(row));
        break;
    case Kind::UInt64:
        // 2^40 + 3 = 1099511627779 needs more than 32 bits; a value cut to 32 bits anywhere on the
        // way would come back as 3.
        static_cast<os::UInt64Setting*>(s)->set((std::uint64_t{1} << 40) + 3);
        break;
    case Kind::Fixed:
        break;
    case Kind::StringList:
        // The list is empty before this call, so indexes 0 and 1 remain without a value of their
        // own.
        static_cast<os::StringListSetting*>(s)->setAt(2, str(u"item " + key));
        break;
    case Kind::BinaryList:
        static_cast<os::BinaryListSetting*>(s)->setAt(2, bytesFor(row));
        break;
    case Kind::BoolList:
        static_cast<os::BoolListSetting*>(s)->setAt(2, parse(row.defaultText) == 0);
        break;
    case Kind::IntList:
        // Differs from the item default in each IntList row: 0 becomes 9 and 29 becomes 38.
        static_cast<os::IntListSetting*>(s)->setAt(2, static_cast<std::int32_t>(parse(row.defaultText) + 9));
        break;
    case Kind::StringMap: {
        auto* map = static_cast<os::StringMapSetting*>(s);
        map->set(os::String(u"alpha"), os::String(u"first"));
        map->set(os::String(u"beta"), os::String(u"second"));
        break;
    }
    case Kind::IntMap: {
        auto* map = static_cast<os::IntMapSetting*>(s);
        // A negative number next to a positive one shows that map values keep their sign through
        // the text form; neither equals the item default 0.
        map->set(os::String(u"alpha"), -1);
        map->set(os::String(u"beta"), 2);
        break;
    }
    }
}

// A device root with a settings folder, the standard projection, interface
// language 0x0409 and a tick counter that stands still, so that a deferred
// change is never due.
class SettingsKeysTest : public ::testing::Test {
protected:
    // Runs before each test body, so a Settings object built there computes its defaults from the
    // pinned language and projection. The old language has to be read before it is overwritten, as
    // TearDown() puts it back.
    void SetUp() override {
        root_.makeFolder("Settings");
        previousLanguage_ = os::Locale::instance().langId();
        os::Locale::instance().setLanguage(0x0409);
        setProjectionMode(ProjectionMode::Standard);
    }
    // Both values outlive the fixture, so they are reset here even when a test changed them and
    // then failed. The projection returns to Standard, not to a remembered mode.
    void TearDown() override {
        os::Locale::instance().setLanguage(previousLanguage_);
        setProjectionMode(ProjectionMode::Standard);
    }

    // The cast is not checked and the pointer is dereferenced at once, so the registry must have
    // been opened and its storage must really be a SettingsFile.
    static os::SettingsFile& file(os::SettingsRegistry& registry) {
        return *static_cast<os::SettingsFile*>(registry.storage());
    }
    // Looks a member up by its key text, as the tests walk the table and not the named members.
    // Tests that need the order of registration must read settingAt() before they call this.
    static os::Setting* find(os::SettingsRegistry& registry, const KeyRow& row) {
        return registry.findSetting(os::String(row.key));
    }

    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_{1000};
    // Has to be declared after ticks_, which it refers to. Members are destroyed in reverse order,
    // so the replacement ends before the tick source itself goes away.
    os::ScopedTickSource scopedTicks_{ticks_};
    std::uint16_t previousLanguage_ = 0;
};

TEST_F(SettingsKeysTest, EveryKeyRegistersInTableOrderWithItsKindAndFlags) {
    os::SettingsRegistry registry;
    // The registry is declared first here and in the other tests: the Settings object keeps its
    // members registered there and, being destroyed in reverse order, is gone before the registry.
    Settings settings(registry);

    // Before any lookup the registry holds the keys in construction order.
    ASSERT_EQ(registry.settingCount(), kRowCount);
    // This loop must stay ahead of the one that uses find(). It compares by position, so a member
    // declared in the wrong place fails even though a lookup by key would still succeed.
    for (std::uint32_t i = 0; i < kRowCount; ++i) {
        EXPECT_EQ(u16(registry.settingAt(i)->key()), kRows[i].key) << "row " << i;
    }
    for (const KeyRow& row : kRows) {
        SCOPED_TRACE(os::testing::toUtf8(row.key));
        os::Setting* s = find(registry, row);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(hasKind(s, row.kind));
        // Checked here as a flag only, without any storage open; the effect of the flag on saving
        // is tested separately.
        EXPECT_EQ(s->deferredSave(), row.deferred);
        // The login token and the talk connection's session id are tokens.
        EXPECT_EQ(s->isSecret(),
                  std::u16string(row.key) == u"FriendsToken" || std::u16string(row.key) == u"TCPSessionID");
    }
}

TEST_F(SettingsKeysTest, UntouchedMembersReadTheirDefaults) {
    os::SettingsRegistry registry;
    Settings settings(registry);
    // No settings file has been written in this test when the storage opens, so no stored value
    // can hide a default.
    registry.open(kFolder, kVersion);

    for (const KeyRow& row : kRows) {
        SCOPED_TRACE(os::testing::toUtf8(row.key));
        os::Setting* s = find(registry, row);
        ASSERT_NE(s, nullptr);
        // A list or map starts without items; its text form is empty.
        if (row.kind >= Kind::StringList) {
            // Proves that the default belongs to items not stored, and is not an item put in at
            // construction. FilterPOI_ZoomMax, for example, has count 0 and yet gives 29 for any
            // index read.
            EXPECT_EQ(listCount(s, row.kind), 0u);
            EXPECT_EQ(textOf(*s), u"");
        }
        EXPECT_EQ(reportedDefault(s, row.kind), row.defaultText);
    }
    // The loop goes by key; these two lines also reach the values through the named members that
    // the program uses.
    EXPECT_EQ(settings.MapTilt.get(), 35u);
    EXPECT_EQ(settings.NavigationSystem.value(), 1u);
}

TEST_F(SettingsKeysTest, ChangesAreWrittenAtOnceExceptForDeferredKeys) {
    os::SettingsRegistry registry;
    Settings settings(registry);
    registry.open(kFolder, kVersion);

    for (const KeyRow& row : kRows) {
        SCOPED_TRACE(os::testing::toUtf8(row.key));
        os::Setting* s = find(registry, row);
        ASSERT_NE(s, nullptr);
        // Taken anew for each row, so the saves caused by earlier rows do not count.
        const std::uint32_t before = file(registry).saveCount();
        setNonDefault(s, row);
        if (row.kind == Kind::Fixed || row.deferred) {
            // A fixed row was not changed at all. A deferred one was, but the tick counter stands
            // still, so its waiting time never runs out.
            EXPECT_EQ(file(registry).saveCount(), before);
        } else {
            // Asks for at least one save and not for exactly one, because a map row makes two
            // set() calls.
            EXPECT_GT(file(registry).saveCount(), before);
        }
        if (row.kind != Kind::Fixed) {
            // Guards the check above: without a real change, an unchanged save count would prove
            // nothing. A list or map is compared with the empty text, since its row holds the item
            // default and not the text of the whole.
            EXPECT_NE(textOf(*s), row.kind >= Kind::StringList ? u"" : row.defaultText);
        }
    }
}

TEST_F(SettingsKeysTest, OnlyTheRangedKeyClamps) {
    os::SettingsRegistry registry;
    Settings settings(registry);

    // The truck kinds 7 to 10 are the top of the range.
    settings.RoutingVehicle.set(11);
    // 11 lies one above the range and is brought down to 10, not refused.
    EXPECT_EQ(settings.RoutingVehicle.get(), 10u);
    // The largest 32-bit number, this time as text: values read from a file take this way, so the
    // limit has to hold there too.
    settings.RoutingVehicle.fromText(os::String(u"4294967295"));
    EXPECT_EQ(settings.RoutingVehicle.get(), 10u);
    settings.RoutingVehicle.set(0);
    EXPECT_EQ(settings.RoutingVehicle.get(), 0u);

    // A row with max 0 has no range. If that 0 were taken as a limit, this value would come back
    // as 0.
    settings.FMFrequency.set(4294967295u);
    EXPECT_EQ(settings.FMFrequency.get(), 4294967295u);
    settings.LockOnRoad.fromText(os::String(u"4294967295"));
    EXPECT_EQ(settings.LockOnRoad.get(), 4294967295u);
}

// The text form carries every kind's value: read back into the same member
// and into the same key of another object, it gives the same text.
TEST_F(SettingsKeysTest, TextFormRoundTripsForEveryKey) {
    // Neither registry is opened, so only toText() and fromText() are at work here and no file can
    // carry the value.
    os::SettingsRegistry registry;
    Settings settings(registry);
    os::SettingsRegistry otherRegistry;
    Settings other(otherRegistry);

    for (const KeyRow& row : kRows) {
        // A fixed member cannot leave its default, so it has no changed value to carry over.
        if (row.kind == Kind::Fixed) continue;
        SCOPED_TRACE(os::testing::toUtf8(row.key));
        os::Setting* s = find(registry, row);
        ASSERT_NE(s, nullptr);
        setNonDefault(s, row);
        const std::u16string text = textOf(*s);

        s->fromText(str(text));
        EXPECT_EQ(textOf(*s), text);
        // The second object still holds its default, so equal texts afterwards show that the text
        // alone brought the value across.
        os::Setting* copy = find(otherRegistry, row);
        copy->fromText(str(text));
        EXPECT_EQ(textOf(*copy), text);
    }
}

TEST_F(SettingsKeysTest, FileWithEveryKeyChangedLoadsBackEqual) {
    std::u16string texts[kRowCount];
    {
        // The inner scope destroys the first pair before the second one opens the file, so the
        // values compared later can only have come from the disk.
        os::SettingsRegistry registry;
        Settings settings(registry);
        registry.open(kFolder, kVersion);
        for (std::uint32_t i = 0; i < kRowCount; ++i) {
            os::Setting* s = find(registry, kRows[i]);
            ASSERT_NE(s, nullptr);
            setNonDefault(s, kRows[i]);
            // Kept by row index after the change, so it is the text the member really holds; the
            // second object is compared with it row by row.
            texts[i] = textOf(*s);
        }
        // Deferred changes would not be written on their own while the tick counter stands still,
        // so they need this explicit save. If it fails, the rest of the test has nothing to read
        // and stops here.
        ASSERT_TRUE(registry.storage()->save());
    }

    const std::string written = root_.readFile("Settings/settings.008.ini");
    // Fixed keys are never written; the login token lives in the
    // credentials file, not here, and still comes back below.
    for (const char* absentKey : {"DisablePhoneLock = ", "NavigationSystem = ", "FriendsToken = "}) {
        // The " = " after the key is needed: a search for "FriendsToken" alone would also find the
        // line of FriendsTokenType, which does belong in this file.
        EXPECT_EQ(written.find(absentKey), std::string::npos) << absentKey;
    }
    // Shows that "key = " is the form in which lines are written. Without this line the checks for
    // absent keys would also pass if the file used another spacing.
    EXPECT_NE(written.find("FriendsUserName = "), std::string::npos);

    os::SettingsRegistry registry;
    Settings settings(registry);
    registry.open(kFolder, kVersion);
    for (std::uint32_t i = 0; i < kRowCount; ++i) {
        SCOPED_TRACE(os::testing::toUtf8(kRows[i].key));
        os::Setting* s = find(registry, kRows[i]);
        ASSERT_NE(s, nullptr);
        // Covers fixed rows too, whose text is the same in every object, and the login token,
        // which comes back although its line is not in the file just read.
        EXPECT_EQ(textOf(*s), texts[i]);
    }
}

// The fixed own position holds any doubled map coordinate: every int32,
// the ends of the range included, comes back from the file as it was set.
TEST_F(SettingsKeysTest, FakePositionKeepsTheWholeInt32RangeThroughTheFile) {
    struct Case {
        std::int32_t x;
        std::int32_t y;
    };
    // x and y always differ, so swapped keys would show. A negative number kept as unsigned would
    // turn -1 into 4294967295. The last row is the doubled case, -1073741826 and 1073741822, which
    // still fits 32 bits.
    const Case cases[] = {
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {-1, 1},
        {2 * -536870913, 2 * 536870911},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        {
            // All cases share one file: each opens what the case before it left, overwrites both
            // positions and saves, and the second pair then reads them back.
            os::SettingsRegistry registry;
            Settings settings(registry);
            registry.open(kFolder, kVersion);
            settings.FriendsFakePositionX.set(c.x);
            settings.FriendsFakePositionY.set(c.y);
            ASSERT_TRUE(registry.storage()->save());
        }
        os::SettingsRegistry registry;
        Settings settings(registry);
        registry.open(kFolder, kVersion);
        EXPECT_EQ(settings.FriendsFakePositionX.get(), c.x);
        EXPECT_EQ(settings.FriendsFakePositionY.get(), c.y);
    }
}

// The computed defaults follow the language and projection in force when the
// object is built, and later changes leave them alone.
TEST_F(SettingsKeysTest, ComputedDefaultsFollowLanguageAndProjectionAtConstruction) {
    struct Case {
        std::uint16_t language;
        ProjectionMode mode;
        std::uint32_t streetAddressFormat;
        std::int32_t zoomMaxItem;
    };
    // The low ten bits of a language id name the language, the rest the country variant. 0x0419
    // and 0x0819 share 0x19 but expect 1 and 0, so the whole id decides the address format.
    // Language and projection are crossed to show that each drives only its own default.
    const Case cases[] = {
        {0x0419, ProjectionMode::Standard, 1, 29},
        {0x0409, ProjectionMode::Mercator, 0, 22},
        {0x0819, ProjectionMode::Standard, 0, 29},  // same language, another country
        {0x0419, ProjectionMode::Mercator, 1, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        os::Locale::instance().setLanguage(c.language);
        setProjectionMode(c.mode);
        os::SettingsRegistry registry;
        Settings settings(registry);
        // Both are put back before anything is read. A default worked out at the first read would
        // then see 0x0409 and Standard, and the rows that expect 1 or 22 would fail.
        os::Locale::instance().setLanguage(0x0409);
        setProjectionMode(ProjectionMode::Standard);

        EXPECT_EQ(settings.OptionPA_StreetAddressFormat.get(), c.streetAddressFormat);
        // Nothing is stored in the list, so index 0 gives the item default. It lies one above
        // maxScaleLevel() for the mode: 28 + 1 = 29 in Standard and 21 + 1 = 22 in Mercator.
        EXPECT_EQ(settings.FilterPOI_ZoomMax.getAt(0), c.zoomMaxItem);
        EXPECT_EQ(settings.MapTilt.get(), 35u);
    }
}

TEST(MapViewFactsTest, LevelLimitsFollowTheProjectionMode) {
    struct Case {
        ProjectionMode mode;
        std::uint32_t level;
        bool isFar;
    };
    // Each pair sits on both sides of a limit: far starts at 19 in Standard and at 14 in Mercator,
    // five levels lower. The last row guards against wrapping: adding those five to 0xFFFFFFFF in
    // 32 bits would give 4, which is not far.
    const Case cases[] = {
        {ProjectionMode::Standard, 18, false},         {ProjectionMode::Standard, 19, true},
        {ProjectionMode::Mercator, 13, false},         {ProjectionMode::Mercator, 14, true},
        {ProjectionMode::Mercator, 0xFFFFFFFFu, true},
    };
    for (const Case& c : cases) {
        setProjectionMode(c.mode);
        EXPECT_EQ(isFarLevel(c.level), c.isFar) << c.level;
    }
    setProjectionMode(ProjectionMode::Mercator);
    EXPECT_EQ(maxScaleLevel(), 21u);
    // This test has no fixture to clean up after it, so the mode must end as Standard for the
    // tests that follow.
    setProjectionMode(ProjectionMode::Standard);
    EXPECT_EQ(maxScaleLevel(), 28u);
}

TEST_F(SettingsKeysTest, BaseLibraryReadsTheObjectsOwnMembersWhileItLives) {
    // Remembered so that the end of the test can show the view returning to what it was before the
    // local object existed.
    os::BaseSettingsView* before = &os::BaseSettingsView::instance();
    {
        os::SettingsRegistry registry;
        Settings settings(registry);
        os::BaseSettingsView& view = os::BaseSettingsView::instance();
        // Addresses are compared, not values: two separate members with equal defaults would pass
        // a value check, but a change in one would not reach the other.
        EXPECT_EQ(&view.OptionElevationUnit, &settings.OptionElevationUnit);
        EXPECT_EQ(&view.OptionDistanceUnit, &settings.OptionDistanceUnit);
        EXPECT_EQ(&view.OptionAzimuthFormat, &settings.OptionAzimuthFormat);
        EXPECT_EQ(&view.OptionAreaUnit, &settings.OptionAreaUnit);
        EXPECT_EQ(&view.OptionPositionFormat, &settings.OptionPositionFormat);
        EXPECT_EQ(&view.LogCOMPorts, &settings.LogCOMPorts);
    }
    // The local object is gone here, and the view must not be left pointing at its dead members.
    EXPECT_EQ(&os::BaseSettingsView::instance(), before);
}

// The process object is made while the statics are built.  When a reader had
// asked for the base library's view before it, the built-in keys leave the
// process registry as the object arrives, so no key is there twice.
TEST(SettingsInstanceTest, ProcessObjectExistsFromStartAndReplacesEarlierBuiltInKeys) {
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    // Checked before the test itself calls Settings::instance(), so a full registry means that the
    // object was already there.
    ASSERT_EQ(registry.settingCount(), kRowCount);
    EXPECT_EQ(&os::BaseSettingsView::instance().LogCOMPorts, &Settings::instance().LogCOMPorts);
    EXPECT_EQ(&Settings::instance(), &Settings::instance());

    Settings::destroyInstance();
    EXPECT_EQ(registry.settingCount(), 0u);
    os::BaseSettingsView& builtIn = os::BaseSettingsView::instance();
    EXPECT_FALSE(builtIn.LogCOMPorts.get());
    // With no Settings object, asking for the view brings in the base library's own keys: the five
    // unit and format options and LogCOMPorts, six in all.
    EXPECT_EQ(registry.settingCount(), 6u);

    Settings& settings = Settings::instance();
    // The six built-in keys have to leave as the 295 arrive; if they stayed, the count would be
    // 301. The process object exists again from here on, as later tests may expect.
    EXPECT_EQ(registry.settingCount(), kRowCount);
    for (std::uint32_t i = 0; i < kRowCount; ++i) {
        EXPECT_EQ(u16(registry.settingAt(i)->key()), kRows[i].key) << "row " << i;
    }
    // Comes after the loop over positions, because a lookup may reorder the registry. The address
    // shows that the key leads to the new object's member and not to a built-in one left behind.
    EXPECT_EQ(registry.findSetting(os::String(u"OptionAreaUnit")), &settings.OptionAreaUnit);
    EXPECT_EQ(&os::BaseSettingsView::instance().OptionAreaUnit, &settings.OptionAreaUnit);
}

TEST(SyncAllowListTest, EveryListedKeyIsARegisteredSettingThatMaySync) {
    os::SettingsRegistry registry;
    Settings settings(registry);
    // With an empty list the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_FALSE(syncedKeys().empty());
    for (std::u16string_view key : syncedKeys()) {
        // A key misspelt in the list, or one whose setting was renamed, shows up here as a null
        // pointer.
        os::Setting* s = registry.findSetting(str(std::u16string(key)));
        ASSERT_NE(s, nullptr) << os::testing::toUtf8(key);
        EXPECT_TRUE(maySync(*s)) << os::testing::toUtf8(key);
    }
    // No path, fixed value or secret is ever among them.
    for (std::uint32_t i = 0; i < registry.settingCount(); ++i) {
        os::Setting* s = registry.settingAt(i);
        // Goes the other way round, from all registered settings to the list, so a path, fixed or
        // secret setting added later is covered without touching this test.
        if (dynamic_cast<os::PathSetting*>(s) || dynamic_cast<os::FixedSetting*>(s) || s->isSecret()) {
            EXPECT_FALSE(maySync(*s)) << os::testing::toUtf8(s->key());
        }
    }
}

TEST(SyncAllowListTest, AppliesListedKeysAndRefusesTheRest) {
    os::SettingsRegistry registry;
    Settings settings(registry);
    struct Case {
        const char16_t* key;
        const char16_t* text;
        // The expected return value. True means that the text was taken, not that it was stored
        // unchanged: RoutingVehicle takes "11" and then holds 10.
        bool applied;
        const char16_t* after;  // the key's text afterwards
    };
    // In each refused row the last text is the key's default, so a refusal must leave the member
    // as it was. Many refused texts are valid for their kind, such as "1" for GpsSource or "77"
    // for MapXc; there it is the key that is turned down and not the value.
    const Case cases[] = {
        {u"OptionDistanceUnit", u"1", true, u"1"},
        {u"RoutingVehicle", u"11", true, u"10"},
        {u"RoutingAvoidHighways", u"2", false, u"0"},  // not a boolean text
        {u"SpeedLimitAlertOn", u"", false, u"0"},
        {u"MapFileName", u"\\Maps\\x", false, u""},
        {u"DownloadFolder", u"\\tmp", false, u""},
        {u"TrustedCAFile", u"\\tmp\\ca.pem", false, u""},
        {u"CurrentProfile", u"home", false, u""},
        {u"FriendsToken", u"stolen", false, u""},
        {u"TCPSessionID", u"5", false, u"0"},
        {u"Skin", u"other", false, u""},
        {u"LastUsedOrvalisVersion", u"1.0", false, u""},
        {u"GpsSource", u"1", false, u"4294967295"},
        {u"MapXc", u"77", false, u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::testing::toUtf8(c.key));
        EXPECT_EQ(applySyncedValue(registry, os::String(c.key), os::String(c.text)), c.applied);
        // Checked for refused rows as well: a function that returned false after it had already
        // changed the member would fail here.
        EXPECT_EQ(textOf(*registry.findSetting(os::String(c.key))), c.after);
    }
    // A key that no setting has must end in false, not in a null pointer being used. The next line
    // does the same for a key that exists but is fixed, and its value is still 1 afterwards.
    EXPECT_FALSE(applySyncedValue(registry, os::String(u"NoSuchKey"), os::String(u"1")));
    EXPECT_FALSE(applySyncedValue(registry, os::String(u"NavigationSystem"), os::String(u"0")));
    EXPECT_EQ(settings.NavigationSystem.value(), 1u);
}

}  // namespace
}  // namespace settings
