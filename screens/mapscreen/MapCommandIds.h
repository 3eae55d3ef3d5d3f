// The numbers the map screen's commands go by.  The menu commands share one
// 16-bit space with the main menu (4096 and up); the map window's own menu
// commands are 4112 to 4203.  Cursor commands (10 to 23) and map commands
// (0 to 7) come from the map's buttons, keys and scripts; UI commands (16 to
// 64, and -4 to quit) are posted to the map window by widgets, timers and
// services.
#pragma once

#include <cstdint>

namespace screens {

namespace MenuCommand {
// Day/night skin choices of the view menu, carried out by the main menu.
constexpr std::uint16_t kNightSkin = 4107;
constexpr std::uint16_t kDaySkin = 4108;
constexpr std::uint16_t kAutoSkin = 4109;

constexpr std::uint16_t kFirstOwn = 4112;
constexpr std::uint16_t kEndGpsHold = 4112;
constexpr std::uint16_t kSettingsMenu = 4134;
constexpr std::uint16_t kCommand4140 = 4140;
constexpr std::uint16_t kPopupClosed = 4142;
// Page commands: page number = command - kPageBase (pages 1 to 5).
constexpr std::uint16_t kPageBase = 4145;
constexpr std::uint16_t kFirstPage = 4146;
constexpr std::uint16_t kLastPage = 4150;
constexpr std::uint16_t kDashboardPage = 4148;
constexpr std::uint16_t kSatellitesPage = 4149;
// Route gauge choices 0 to 2.
constexpr std::uint16_t kRouteGauge0 = 4154;
constexpr std::uint16_t kRouteGauge2 = 4156;
constexpr std::uint16_t kNorthUp = 4158;
constexpr std::uint16_t kTrackUp = 4159;
constexpr std::uint16_t kPlainView = 4160;
constexpr std::uint16_t kPanoramicView = 4161;
constexpr std::uint16_t kToggleJams = 4162;
constexpr std::uint16_t kToggleSound = 4163;
constexpr std::uint16_t kSoundSettings = 4164;
constexpr std::uint16_t kTrafficSettings = 4165;
constexpr std::uint16_t kJamsUpdateNow = 4166;
constexpr std::uint16_t kJamsInformation = 4167;
constexpr std::uint16_t kGpsSettings = 4169;
constexpr std::uint16_t kToggleGps = 4170;
constexpr std::uint16_t kClockFormat = 4171;
constexpr std::uint16_t kUpdateAll = 4172;
constexpr std::uint16_t kPurchaseMaps = 4173;
constexpr std::uint16_t kDownloadMaps = 4174;
constexpr std::uint16_t kUpdates = 4176;
constexpr std::uint16_t kInstall = 4177;
constexpr std::uint16_t kPause = 4178;
constexpr std::uint16_t kResume = 4179;
constexpr std::uint16_t kCancelDownload = 4180;
constexpr std::uint16_t kDownloadDetails = 4181;
constexpr std::uint16_t kMusicPlayer = 4182;
constexpr std::uint16_t kUpdaterPause = 4183;
constexpr std::uint16_t kUpdaterResume = 4184;
constexpr std::uint16_t kUpdaterInstall = 4185;
constexpr std::uint16_t kUpdaterCancel = 4186;
constexpr std::uint16_t kUpdateTaskScreen = 4187;
constexpr std::uint16_t kUpdateTaskScreenAsked = 4188;
constexpr std::uint16_t kToggleFriends = 4189;
constexpr std::uint16_t kFindFriends = 4190;
constexpr std::uint16_t kFriendshipRequests = 4191;
constexpr std::uint16_t kFriendsList = 4192;
constexpr std::uint16_t kFriendsSettings = 4193;
constexpr std::uint16_t kGroups = 4194;
constexpr std::uint16_t kFriendsInformation = 4195;
constexpr std::uint16_t kChats = 4196;
constexpr std::uint16_t kToggleCloud = 4197;
constexpr std::uint16_t kSynchronizeNow = 4198;
constexpr std::uint16_t kCloudSettings = 4199;
constexpr std::uint16_t kCloudInformation = 4200;
constexpr std::uint16_t kNews = 4201;
constexpr std::uint16_t kNewsSettings = 4202;
constexpr std::uint16_t kMarkAllRead = 4203;
constexpr std::uint16_t kLastOwn = 4203;
}  // namespace MenuCommand

namespace MapCommand {
constexpr std::int32_t kZoomIn = 0;
constexpr std::int32_t kZoomOut = 1;
constexpr std::int32_t kMainMenu = 2;
constexpr std::int32_t kFindMenu = 3;
constexpr std::int32_t kRouteMenu = 4;
constexpr std::int32_t kRedraw = 5;
constexpr std::int32_t kToggle3D = 6;
constexpr std::int32_t kLevel7 = 7;
}  // namespace MapCommand

namespace CursorCommand {
constexpr std::int32_t kCursorScreenAlias = 10;
constexpr std::int32_t kCursorScreen = 14;
constexpr std::int32_t kStartHere = 15;
constexpr std::int32_t kRouteTo = 16;
constexpr std::int32_t kAddNext = 17;
constexpr std::int32_t kRouteThroughPlanner = 18;
constexpr std::int32_t kWaypoint = 20;
constexpr std::int32_t kDetails = 21;
constexpr std::int32_t kFindMenu = 22;
constexpr std::int32_t kMainMenu = 23;
}  // namespace CursorCommand

namespace UiCommand {
constexpr std::int32_t kDashboard = 16;
constexpr std::int32_t kSatellites = 17;
constexpr std::int32_t kWeather = 18;
constexpr std::int32_t kRun4140 = 19;
constexpr std::int32_t kSettingsMenu = 20;
constexpr std::int32_t kRefresh = 23;
constexpr std::int32_t kTrafficBalloon = 32;
constexpr std::int32_t kSendTooOften = 33;
constexpr std::int32_t kUpdaterFirst = 41;
constexpr std::int32_t kUpdaterLast = 44;
constexpr std::int32_t kFriendsBalloon = 45;
constexpr std::int32_t kFriendsBalloon2 = 46;
constexpr std::int32_t kFriendsFlag = 47;
constexpr std::int32_t kCloudRefresh = 48;
constexpr std::int32_t kCloudBalloon = 49;
constexpr std::int32_t kWeatherNotify = 50;
constexpr std::int32_t kRequestUpdate = 52;
constexpr std::int32_t kChatMessage = 58;
constexpr std::int32_t kZoomIn = 63;
constexpr std::int32_t kZoomOut = 64;
constexpr std::int32_t kQuit = -4;
}  // namespace UiCommand

}  // namespace screens
