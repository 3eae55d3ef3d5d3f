// The program's settings: every persistent option is a typed member of one
// object, named by its key.  Modules take the object from instance() and use
// the member they need; nobody looks options up by name.
//
// The members are declared (and so constructed and registered) in a fixed
// order, table after table: that order is the order in which the keys join
// the registry, and the settings file relies on it until the first lookup
// sorts the registry.  Keep new keys at the end of their group and keep the
// initialisers in Settings.cpp in the same order.
#pragma once

#include <cstdint>

#include "base/settingsfile/BaseSettingsView.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"

namespace os {
class Setting;
class SettingListener;
class SettingsRegistry;
}  // namespace os

namespace settings {

class Settings {
public:
    // Builds every member with its default on registry and installs the
    // base library's view of its six keys.  Reads nothing from the store.
    explicit Settings(os::SettingsRegistry& registry);
    // Uninstalls the base library's view, then the members leave the
    // registry in the reverse of their order.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The one object, built on os::SettingsRegistry::instance() by the first
    // call.  Not locked: the first call happens during static
    // initialisation, before any other thread exists.
    static Settings& instance();
    // Destroys the object made by instance(); nothing may call instance()
    // afterwards.
    static void destroyInstance();

    // The registry the members live on.  After shutDown of the program's
    // own object that registry is gone: asking for it then ends the
    // process with a message rather than hand out a destroyed object.  The
    // members themselves stay readable (detached, in memory only).
    os::SettingsRegistry& registry();
    // A listener leaving: nothing to do once shutDown took the registry
    // away, so that one destroyed after the save does not end the process.
    void removeListener(os::SettingListener* listener, os::Setting& setting);
    void removeListenerFromAll(os::SettingListener* listener);

    // Start-up and shut-down (SettingsStartup.cpp): open the store in the
    // settings folder, carry older stored versions over, and save at exit.
    void openStore();
    void migrate();
    void importLegacyKeys();
    void importMapButtonOptions();
    void importAtlasList();
    void importComPorts();
    void importFindHistory();
    void importBrowserState();
    void shutDown();

private:
    // Null once shutDown destroyed the process registry.
    os::SettingsRegistry* registry_;

public:
    // Search screens, power, display and map behaviour
    os::BoolSetting KeepVisible;
    os::IntSetting FindByAddressPage;
    os::BoolSetting FindByAddressShowKeyboard;
    os::StringListSetting PAItemName;
    os::StringListSetting PAItemSearch;
    os::BinaryListSetting FindPAItemData;
    os::BinaryListSetting FindPAItemStreet;
    os::BinarySetting FindStreetObjectInfo;
    os::StringSetting FindStreetObjectSearch;
    os::EnumSetting FindStreetObjectType;
    os::IntSetting PAMask;
    os::IntSetting PAVisibleMask;
    os::IntSetting PASkipMask;
    os::FixedSetting DisablePhoneLock;
    os::BoolSetting KeepPowerOn;
    os::BoolSetting KeepBackLightOn;
    os::BoolSetting ShowScrollBar;
    os::BoolSetting SmoothZoom;
    os::EnumSetting HideButtonsTime;
    os::EnumSetting HideMenuTime;
    os::IntSetting glDraw3DSceneDistance;
    os::BoolSetting isGLViewAtStartup;
    os::BoolSetting DrawPassedRoute;
    os::BoolSetting DrawSecondManeuverGauge;
    os::BoolSetting AutoZoom;
    os::EnumSetting AutoZoomMin;
    os::EnumSetting AutoZoomMax;
    os::EnumSetting AutoZoomAverage;
    os::EnumSetting FollowObjectTime;
    os::IntSetting LockOnRoad;
    os::BoolSetting ShowLanesGauge;
    // Player, sound, clock, languages and map position
    os::IntSetting PlayerSoundVolume;
    os::PathSetting PlayerCurrentFile;
    os::PathSetting PlayerFolderPath;
    os::IntSetting FMFrequency;
    os::IntSetting AudioOutput;
    os::IntSetting TMCFrequency;
    os::PathSetting TMCDataPath;
    os::BoolSetting LogTMCData;
    os::IntSetting LastSoundVolume;
    os::IntSetting SoundStream;
    os::BoolSetting SoundDontChange;
    os::BoolSetting SoundMute;
    os::BoolSetting FixupClock;
    os::IntSetting FixupClockThreshold;
    os::BoolSetting FixupTimezone;
    os::IntSetting OptionPA_StreetAddressFormat;
    os::StringSetting Skin;
    os::IntSetting SystemLanguage;
    os::IntSetting MapLanguage;
    os::BoolSetting EnableEvents;
    os::EnumSetting MapXc;
    os::EnumSetting MapYc;
    os::IntSetting MapZoom;
    os::IntSetting MapTilt;
    os::EnumSetting GPSLastX;
    os::EnumSetting GPSLastY;
    os::PathSetting MapFileName;
    // Vehicle, trip statistics, voice, night mode and routing
    os::IntSetting EnvironmentalZone;
    os::BoolSetting HazardousMaterials;
    os::BoolSetting ExplosiveMaterials;
    os::BoolSetting HarmfulToWater;
    os::BoolSetting NotLaden;
    os::StringSetting Permits;
    os::StringSetting AvoidCountries;
    os::StringSetting AvoidCountriesPermanent;
    os::IntSetting RoutingVehicle;
    os::IntSetting VehicleTotalWeight;
    os::IntSetting VehicleAxleWeight;
    os::IntSetting VehicleWidth;
    os::IntSetting VehicleHeight;
    os::IntSetting VehicleLength;
    os::StringSetting Area;
    os::StringSetting MaxVAccent;
    os::StringSetting MaxVDecent;
    os::StringSetting MaxSpeed;
    os::StringSetting MaxElevation;
    os::StringSetting MinElevation;
    os::BoolSetting BigGauges;
    os::BoolSetting BigRoutePoints;
    os::StringSetting VoicePackId;
    os::StringSetting VoicePack;
    os::StringSetting Path;
    os::StringSetting SelectWayPointDialog;
    os::BoolSetting LegacyProtocolsConverted;
    os::EnumSetting NightMode;
    os::IntSetting RoutingStyle;
    os::IntSetting RoutingSpeedMajorHW;
    os::IntSetting RoutingSpeedPrincipalHW;
    os::IntSetting RoutingSpeedOtherHW;
    os::IntSetting RoutingSpeedCollector;
    os::IntSetting RoutingSpeedResidential;
    os::IntSetting FindType;
    os::IntSetting FindCity;
    os::BoolSetting ShowMapGauges;
    // Updates, map view, online services and GPS
    os::BoolSetting ShowWaypoints;
    os::BoolSetting DontAskForInstall;
    os::BoolSetting DontAskForUpdate;
    os::BoolSetting EnableOrvalisUpdates;
    os::IntSetting LastUpdateTimestamp;
    os::EnumSetting MapView;
    os::EnumSetting MapOrientation;
    os::BoolSetting ShowJams;
    os::BoolSetting UseJams;
    os::BoolSetting EnableOrvalisJams;
    os::IntSetting FindByCoordsLat;
    os::IntSetting FindByCoordsLon;
    os::BoolSetting ShowLicense;
    os::StringSetting LastUsedOrvalisVersion;
    os::StringSetting CurrentProfile;
    os::IntSetting JamEditExpireMinutes;
    os::IntSetting InetPermission;
    os::BoolSetting ShowOnlinePOI;
    os::BoolSetting FirstPropertiesOpening;
    os::BoolSetting EnableHotelBookingService;
    os::BoolSetting ShowOrvalisNewsNotifications;
    os::BoolSetting GpsEnableExtrapolation;
    os::IntSetting GpsSource;
    os::StringSetting GpsDetectedSources;
    os::IntSetting GpsDemoSpeed;
    os::IntSetting GpsDemoStart;
    os::BoolSetting GpsDemoLoop;
    os::BoolSetting ScanCOMPorts;
    os::IntSetting COMPortsBitRate;
    os::IntSetting COMPortsMethod;
    os::FixedSetting NavigationSystem;
    os::BoolSetting LogCOMPorts;
    os::BoolSetting AutoTurnOnBT;
    os::StringSetting GpsDemoTrack;
    os::StringSetting GpsEventLogName;
    os::StringSetting AndroidGpsLogName;
    // Units, guidance, keyboard, trip recording and route avoidance
    os::EnumSetting OptionElevationUnit;
    os::EnumSetting OptionDistanceUnit;
    os::EnumSetting OptionAzimuthFormat;
    os::EnumSetting OptionAreaUnit;
    os::EnumSetting OptionPositionFormat;
    os::BoolSetting DoNewLabels;
    os::IntSetting RoutingAMN;
    os::IntSetting OffRouteSensitivity;
    os::IntSetting AutoRerouteSensitivity;
    os::BoolSetting ShowSafetyWarning;
    os::BoolSetting QuitPromptDontAsk;
    os::EnumSetting ScreenOrientation;
    os::IntSetting KbrdCurrentLang;
    os::StringSetting KbrdLangs;
    os::StringSetting KbrdSheetSwitch;
    os::BoolSetting KbrdVibration;
    os::BoolSetting RecordTrip;
    os::BoolSetting ShowCurrentTrip;
    os::BoolSetting LoadActiveRoute;
    os::BoolSetting RoutingAvoidTollRoads;
    os::BoolSetting RoutingAvoidUnpavedRoads;
    os::BoolSetting RoutingAvoidFerryConnections;
    os::BoolSetting RoutingAvoidHighways;
    os::BoolSetting RoutingAvoidVignettes;
    // Warnings and speed cameras (first part)
    os::IntSetting WarnsSoundType;
    os::IntSetting SpeedLimitsSoundType;
    os::BoolSetting SpeedCamEnabled_StaticCamera;
    os::BoolSetting SpeedCamEnabled_SpeedCamera;
    os::BoolSetting SpeedCamEnabled_LaneForPublicTransport;
    os::BoolSetting SpeedCamEnabled_wtLaneForTaxi;
    os::BoolSetting SpeedCamEnabled_wtLaneForBicycle;
    os::BoolSetting SpeedCamEnabled_wtTrafficOnTheRoadside;
    os::BoolSetting SpeedCamEnabled_wtStopLines;
    os::BoolSetting SpeedCamEnabled_wtSolidMarkingLine;
    os::BoolSetting SpeedCamEnabled_wtRedLight;
    os::BoolSetting SpeedCamEnabled_wtFreeIntersection;
    os::BoolSetting SpeedCamEnabled_wtSeatBelts;
    os::BoolSetting SpeedCamEnabled_wtParkingRules;
    os::BoolSetting SpeedCamEnabled_wtUseOfHeadlights;
    os::BoolSetting SpeedCamEnabled_wtNoMobilePhone;
    os::BoolSetting SpeedCamEnabled_wtNoTrucks;
    os::BoolSetting SpeedCam_wtPedesterianCamera;
    os::BoolSetting SpeedCam_wtSafetyInspection;
    os::BoolSetting SpeedCam_wtTruckLaneRestriction;
    os::BoolSetting SpeedCamEnabled_wtMobileCamera;
    os::BoolSetting SpeedCamEnabled_wtUnregulatedRailwayCrossing;
    os::BoolSetting SpeedCamEnabled_Crosswalk;
    os::BoolSetting SpeedCamEnabled_DangerousCross;
    os::BoolSetting SpeedCamEnabled_DangerousCorner;
    os::BoolSetting SpeedCamEnabled_wtAttentionChildren;
    os::BoolSetting SpeedCamEnabled_wtRestrictedArea;
    os::BoolSetting SpeedCamEnabled_SpeedBump;
    os::BoolSetting SpeedCamEnabled_wtAttantionChangeOfSpeed;
    os::BoolSetting SpeedCam_wtNoMotorVehicles;
    os::BoolSetting SpeedCam_wtNoRightTurn;
    os::BoolSetting SpeedCam_wtNoLeftTurn;
    // Speed cameras (second part), speed limits, messages, traffic counters and key bindings
    os::BoolSetting SpeedCam_wtNoUTurn;
    os::BoolSetting SpeedCam_wtNoOvertaking;
    os::BoolSetting SpeedCam_wtNoOvertakingTrucks;
    os::BoolSetting SpeedCam_wtFakeCamera;
    os::BoolSetting SpeedCamEnabled_wtTransportInspection;
    os::BoolSetting SpeedCamEnabled_wtWeightControl;
    os::BoolSetting SpeedCamEnabled_wtPoliceStation;
    os::BoolSetting SpeedCamEnabled_wtCustomsControl;
    os::BoolSetting SpeedCamEnabled_wtEcoClassControl;
    os::BoolSetting SpeedCamEnabled_wtRestrictedForTrucks;
    os::BoolSetting SpeedCamEnabled_wtFeeStation;
    os::BoolSetting SpeedCam_wtTransponder;
    os::BoolSetting SpeedCamEnabled_wtJams;
    os::BoolSetting SpeedCamSoundMute;
    os::EnumSetting SpeedLimitAlertOn;
    os::BoolSetting SpeedLimitsSoundMute;
    os::EnumSetting SpeedometerVisualOverspeed;
    os::StringSetting OrvalisMessageDestination;
    os::BoolSetting OrvalisMessageEnabled;
    os::BoolSetting OrvalisMessageShowBalloon;
    os::EnumSetting OrvalisMessageTransport;
    os::EnumSetting RoutingOptimization;
    os::UInt64Setting InetTrafficInbound;
    os::UInt64Setting InetTrafficOutbound;
    os::BinarySetting KeyBinds;
    // Map buttons, point-of-interest filter, gauges, atlas list, GPS protocols and browser state
    os::BoolSetting MapButtonOpt_Compass;
    os::BoolListSetting MapButtonOpt_Sound;
    os::BoolListSetting MapButtonOpt_GPS;
    os::BoolListSetting MapButtonOpt_Battery;
    os::BoolListSetting MapButtonOpt_TrackRec;
    os::BoolListSetting MapButtonOpt_OrvalisSMS;
    os::BoolListSetting MapButtonOpt_OrvalisJams;
    os::BoolSetting MapButtonOpt_Switch3D;
    os::BoolSetting MapButtonOpt_Scale;
    os::BoolListSetting MapButtonOpt_Market;
    os::BoolSetting MapButtonOpt_Weather;
    os::BoolSetting MapButtonOpt_OrvalisEvents;
    os::BoolListSetting MapButtonOpt_OrvalisFriends;
    os::BoolListSetting MapButtonOpt_OrvalisCloud;
    os::BoolListSetting MapButtonOpt_OrvalisNews;
    os::BoolSetting MapButtonOpt_Clock;
    os::BoolSetting ClockFormat24H;
    os::BoolSetting MapButtonOpt_Route;
    os::BoolListSetting FilterPOI_Enabled;
    os::BoolListSetting FilterPOI_ShowLabels;
    os::IntListSetting FilterPOI_ZoomMin;
    os::IntListSetting FilterPOI_ZoomMax;
    os::IntListSetting FilterPOI_LabelsVisibleZoomMax;
    os::StringListSetting Gauges;
    os::StringListSetting RPGauges;
    os::StringListSetting MapGauges;
    os::IntSetting Atlases_ym2;
    os::StringListSetting AtlasName;
    os::StringListSetting AtlasPath;
    os::IntListSetting AtlasMaps;
    os::BoolSetting Enable_Protocol_nmea;
    os::BoolSetting Enable_Protocol_sirf100;
    os::BoolSetting Enable_Protocol_garmin;
    os::BoolListSetting Enable_COM;
    os::IntListSetting FindHistoryItems;
    os::StringMapSetting BrowserPaths;
    os::IntMapSetting BrowserFilters;
    // Trip counters, speed-camera updates, connection id and friends
    os::EnumSetting Odometer;
    os::EnumSetting TripOdometer;
    os::EnumSetting TripOdometer2;
    os::StringSetting TripTimeMeasured;
    os::StringSetting TripTimeMeasured2;
    os::StringSetting TripTimeMoving;
    os::StringSetting TripTimeMoving2;
    os::StringSetting TripTimeStopped;
    os::StringSetting TripTimeStopped2;
    os::BoolSetting UpdateSpeedcams;
    os::IntSetting TCPSessionID;
    os::StringSetting FriendsUserName;
    os::StringSetting FriendsToken;
    // The kind of FriendsToken's secret (-1 none); the account session reads
    // it when it is made.
    os::EnumSetting FriendsTokenType;
    os::BoolSetting FriendsRT;
    os::BoolSetting EnableOrvalisFriends;
    os::BoolSetting FriendsServiceEnabled;
    os::EnumSetting FriendsHideOffline;
    os::BoolSetting FriendsHideOwnDevices;
    os::EnumSetting FriendsNewFriendsPrivacy;
    os::BoolSetting FriendsShowRegisterButton;
    os::BoolSetting FriendsUseFakePosition;
    // The fixed own position, each coordinate twice its map value.
    os::SignedIntSetting FriendsFakePositionX;
    os::SignedIntSetting FriendsFakePositionY;
    os::BoolSetting LoggedInSocialNetwork;
    os::EnumSetting SocialNetworkProvider;
    // Cloud, weather, download folder, display and traffic jams
    os::BoolSetting EnableOrvalisCloud;
    os::BoolSetting CloudServiceEnabled;
    os::BoolSetting CloudSyncWaypoints;
    os::BoolSetting CloudSyncSettings;
    os::BoolSetting CloudSyncFindHistory;
    os::IntSetting PositionsExchangeFrequency;
    os::BoolSetting AutoWeatherUpdate;
    os::BoolSetting ShowWeatherOnMap;
    os::PathSetting DownloadFolder;
    os::IntSetting FastDrawingPolicy;
    os::IntSetting Brightness;
    os::IntSetting Contrast;
    os::BoolSetting SpecialWpHomeDeleted;
    os::BoolSetting SpecialWpWorkDeleted;
    os::BoolSetting ShowTrafficJamsRoutePenalty;
    os::IntSetting TrafficJamRoutePenaltyThreshold;
    os::IntSetting TrafficJamRoutePenaltyAlwaysShowMin;
    os::IntSetting TrafficJamGreenSegmentLen;
    os::IntSetting TrafficJamSegmentMinimumTime;
    // A file of PEM certificates that TLS connections trust besides the
    // system's store: a path of this device, so never taken from a peer.
    os::PathSetting TrustedCAFile;

private:
    // Built from the members above, so it must follow them.
    os::BaseSettingsView baseView_;
};

}  // namespace settings
