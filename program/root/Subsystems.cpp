/*
 * Supplies the answers and names that stand in for subsystems which do not exist yet, plus two
 * default virtual methods of Subsystems. The sequences hand in an enumerator, and the functions
 * turn it into a number or a fixed text by a plain switch, keeping no state. The defaults let an
 * implementation that has no factories and no use for arguments override service alone:
 * applicationFactories hands the navigator nothing, and serviceWith falls back to service. Nothing
 * here builds an object, so what gets built depends on the derived class behind the virtual call.
 */
#include "program/root/Subsystems.h"

#include "app/core/Application.h"
#include "app/core/Services.h"

namespace program {

// Gives the answer that lets start-up go on without the dialog. The result is not a plain yes for
// each question: consent to continue is 1, while a question whose yes would need a subsystem
// behind it is 0. A new Dialog needs its case here and its meaning in the header, because callers
// read the number on that dialog's own scale.
std::int32_t unbuiltAnswer(Dialog dialog) {
    switch (dialog) {
    case Dialog::Language:
    case Dialog::SafetyWarning:
    case Dialog::GpsSource:
    case Dialog::QuitPrompt:
        return 1;
    // A 1 here would send the caller on to something that is not there: for AtlasBuilding it
    // promises that request->built names a finished atlas, and for the offers it turns on a
    // service nobody has built.
    case Dialog::AtlasBuilding:
    case Dialog::JamsOffer:
    case Dialog::FriendsOffer:
    case Dialog::CloudOffer:
        return 0;
    // Kept apart from the yes/no questions because the agreement is answered on its own scale of
    // accepted, declined, missing and unanswered. The result has to agree with the accepted value
    // of that scale.
    case Dialog::Agreement:
        return 1;
    }
    // Reached only by a value outside the enumerators above. The switch has no default label, so a
    // compiler that warns about unhandled enumerators can point out a Dialog added without an
    // answer.
    return 0;
}

// Returns a string literal, so the pointer is never null, stays valid for the whole run and must
// not be freed. The text has to equal the enumerator's spelling, since the order tests compare
// whole log lines: building ServiceId::NetService is expected as "build NetService". Renaming an
// enumerator therefore means changing its text here and in the expected logs.
const char* nameOf(ServiceId id) {
    switch (id) {
    case ServiceId::MenuStack:
        return "MenuStack";
    case ServiceId::TrafficStats:
        return "TrafficStats";
    case ServiceId::Units:
        return "Units";
    case ServiceId::GpsTime:
        return "GpsTime";
    case ServiceId::MapPositionSettings:
        return "MapPositionSettings";
    case ServiceId::PowerNotifications:
        return "PowerNotifications";
    case ServiceId::RouteManager:
        return "RouteManager";
    case ServiceId::SpeedcamDatabase:
        return "SpeedcamDatabase";
    // The four providers are separate enumerators with separate texts, so a log shows which one
    // was built or deleted and in what order. A shared text would hide two of them changing
    // places.
    case ServiceId::WarningProvider1:
        return "WarningProvider1";
    case ServiceId::WarningProvider2:
        return "WarningProvider2";
    case ServiceId::WarningProvider3:
        return "WarningProvider3";
    case ServiceId::WarningProvider4:
        return "WarningProvider4";
    case ServiceId::Weather:
        return "Weather";
    case ServiceId::UpdaterClient:
        return "UpdaterClient";
    case ServiceId::ProductPackages:
        return "ProductPackages";
    case ServiceId::DownloadManager:
        return "DownloadManager";
    case ServiceId::UpdateTasks:
        return "UpdateTasks";
    case ServiceId::Market:
        return "Market";
    case ServiceId::TalkConnection:
        return "TalkConnection";
    case ServiceId::PositionSharing:
        return "PositionSharing";
    case ServiceId::NetService:
        return "NetService";
    case ServiceId::RoadEvents:
        return "RoadEvents";
    case ServiceId::AccountSession:
        return "AccountSession";
    case ServiceId::AvatarStore:
        return "AvatarStore";
    case ServiceId::FriendsService:
        return "FriendsService";
    case ServiceId::FriendsOnMap:
        return "FriendsOnMap";
    case ServiceId::CloudSync:
        return "CloudSync";
    case ServiceId::OnlinePoiService:
        return "OnlinePoiService";
    case ServiceId::ChatService:
        return "ChatService";
    case ServiceId::NewsService:
        return "NewsService";
    case ServiceId::MessageStore:
        return "MessageStore";
    case ServiceId::ScriptEngine:
        return "ScriptEngine";
    case ServiceId::GpsFixProcessor:
        return "GpsFixProcessor";
    case ServiceId::LastPositionStore:
        return "LastPositionStore";
    case ServiceId::FixHistory:
        return "FixHistory";
    case ServiceId::PositionTracker:
        return "PositionTracker";
    case ServiceId::GpsTimeListener:
        return "GpsTimeListener";
    case ServiceId::SoundModule:
        return "SoundModule";
    case ServiceId::TimeZones:
        return "TimeZones";
    case ServiceId::VoicePacks:
        return "VoicePacks";
    case ServiceId::VoicePackSetup:
        return "VoicePackSetup";
    case ServiceId::DayNightSwitch:
        return "DayNightSwitch";
    case ServiceId::PoiCategoryListener:
        return "PoiCategoryListener";
    case ServiceId::IndexFiles:
        return "IndexFiles";
    case ServiceId::KeyboardLayouts:
        return "KeyboardLayouts";
    case ServiceId::InternetPolicy:
        return "InternetPolicy";
    case ServiceId::Atlas:
        return "Atlas";
    case ServiceId::SerialGpsSourceFactory:
        return "SerialGpsSourceFactory";
    case ServiceId::DemoTrackSourceFactory:
        return "DemoTrackSourceFactory";
    // Distinct from TalkConnection above: the holder and the connection inside it are asked for
    // separately, the connection through serviceWith with a TalkConnectionGround. Separate texts
    // keep the two requests apart in a log.
    case ServiceId::TalkConnectionClient:
        return "TalkConnectionClient";
    case ServiceId::BatteryMonitor:
        return "BatteryMonitor";
    case ServiceId::TrafficServices:
        return "TrafficServices";
    }
    // "?" marks a value without a name. The name test walks the values upwards and takes the first
    // "?" as the end of the enumeration, so no real enumerator may return it, and a case left out
    // in the middle shows up as a gap.
    return "?";
}

// Modules are logged with the same "build" and "delete" words as services, so a module's text
// should also differ from each ServiceId text. Otherwise a line such as "build Route" would not
// tell which kind of object was meant.
const char* nameOf(ModuleId id) {
    switch (id) {
    case ModuleId::HostConnectors:
        return "HostConnectors";
    case ModuleId::MemoryMonitor:
        return "MemoryMonitor";
    case ModuleId::DeveloperCommands:
        return "DeveloperCommands";
    case ModuleId::MusicPlayer:
        return "MusicPlayer";
    case ModuleId::FmTransmitter:
        return "FmTransmitter";
    case ModuleId::RouteCalculationService:
        return "RouteCalculationService";
    case ModuleId::PathAhead:
        return "PathAhead";
    case ModuleId::RouteJamRuns:
        return "RouteJamRuns";
    case ModuleId::RouteFollowing:
        return "RouteFollowing";
    case ModuleId::WarningsEngine:
        return "WarningsEngine";
    // Its text is the beginning of "RouteCalculationService" above. The two stay distinct because
    // log entries are compared whole; a search by prefix would mix them up.
    case ModuleId::RouteCalculation:
        return "RouteCalculation";
    case ModuleId::News:
        return "News";
    case ModuleId::DispatchClient:
        return "DispatchClient";
    case ModuleId::Route:
        return "Route";
    case ModuleId::TrackWriter:
        return "TrackWriter";
    case ModuleId::UriQueue:
        return "UriQueue";
    case ModuleId::TmcReceiver:
        return "TmcReceiver";
    }
    // Falls through to the same marker as the other overloads, which lets one test template check
    // each enumeration by the same rule.
    return "?";
}

// Names a call that builds nothing, seen in the logs as "run LoadWaypoints" for example. The order
// of the cases follows the enumeration for easy comparison but has no effect on when a step runs;
// that is decided by the sequence calling run or runWith.
const char* nameOf(Step step) {
    switch (step) {
    case Step::RegisterGauges:
        return "RegisterGauges";
    case Step::ReadAudioOutput:
        return "ReadAudioOutput";
    case Step::ApplySceneSettings:
        return "ApplySceneSettings";
    case Step::SetSkinDayFlag:
        return "SetSkinDayFlag";
    case Step::CreateMapRenderer:
        return "CreateMapRenderer";
    case Step::StartPowerMonitor:
        return "StartPowerMonitor";
    case Step::BuildKeyNames:
        return "BuildKeyNames";
    case Step::RegisterMapFileTypes:
        return "RegisterMapFileTypes";
    case Step::ApplyUnitFormats:
        return "ApplyUnitFormats";
    case Step::EnableGaugeDrawing:
        return "EnableGaugeDrawing";
    case Step::ConnectGps:
        return "ConnectGps";
    case Step::LoadTimeZones:
        return "LoadTimeZones";
    case Step::TakeInstalledVoicePacks:
        return "TakeInstalledVoicePacks";
    case Step::PreparePlayer:
        return "PreparePlayer";
    case Step::LoadPoiFilters:
        return "LoadPoiFilters";
    case Step::StartUriQueue:
        return "StartUriQueue";
    case Step::LoadWaypoints:
        return "LoadWaypoints";
    case Step::SwitchGps:
        return "SwitchGps";
    case Step::StartMarket:
        return "StartMarket";
    case Step::LoadRoute:
        return "LoadRoute";
    case Step::StopNews:
        return "StopNews";
    case Step::StopGuidance:
        return "StopGuidance";
    case Step::StopTrafficSources:
        return "StopTrafficSources";
    case Step::StopOnlineServices:
        return "StopOnlineServices";
    case Step::RemovePoiCategoryLists:
        return "RemovePoiCategoryLists";
    case Step::StopUriQueue:
        return "StopUriQueue";
    case Step::StopResolver:
        return "StopResolver";
    case Step::StopTalkConnection:
        return "StopTalkConnection";
    case Step::StopRequestListener:
        return "StopRequestListener";
    case Step::ReleaseTimeZones:
        return "ReleaseTimeZones";
    case Step::ReleaseWaypoints:
        return "ReleaseWaypoints";
    case Step::DisconnectGps:
        return "DisconnectGps";
    case Step::PlayQuitSound:
        return "PlayQuitSound";
    case Step::ShutDownSound:
        return "ShutDownSound";
    case Step::ReleaseSkin:
        return "ReleaseSkin";
    case Step::StopWeather:
        return "StopWeather";
    case Step::DisableGaugeDrawing:
        return "DisableGaugeDrawing";
    case Step::StopPowerMonitor:
        return "StopPowerMonitor";
    case Step::ReleaseRil:
        return "ReleaseRil";
    case Step::SaveGauges:
        return "SaveGauges";
    case Step::ReleaseLocale:
        return "ReleaseLocale";
    case Step::ReleaseBackgroundServices:
        return "ReleaseBackgroundServices";
    case Step::ReleasePowerMonitor:
        return "ReleasePowerMonitor";
    case Step::ReleaseMapRenderer:
        return "ReleaseMapRenderer";
    case Step::ReleaseSceneContext:
        return "ReleaseSceneContext";
    case Step::SaveMapCenter:
        return "SaveMapCenter";
    case Step::EvaluateDayNight:
        return "EvaluateDayNight";
    case Step::ReloadTracks:
        return "ReloadTracks";
    case Step::WakeSoundPlayer:
        return "WakeSoundPlayer";
    case Step::RefreshRouteDisplay:
        return "RefreshRouteDisplay";
    case Step::StartRouteCalculation:
        return "StartRouteCalculation";
    case Step::RouteToPoint:
        return "RouteToPoint";
    // The name says nothing of the argument passed through runWith. Two AppendRoutePoint calls
    // with different points give the same text, so a test that cares about the point has to look
    // at the argument itself.
    case Step::AppendRoutePoint:
        return "AppendRoutePoint";
    case Step::QueueTrafficSource:
        return "QueueTrafficSource";
    case Step::FinishRouteCalculation:
        return "FinishRouteCalculation";
    case Step::CheckRouteAlternatives:
        return "CheckRouteAlternatives";
    case Step::Reroute:
        return "Reroute";
    case Step::ReopenAtlas:
        return "ReopenAtlas";
    case Step::CalculateRouteFromPlan:
        return "CalculateRouteFromPlan";
    case Step::ApplyUserJams:
        return "ApplyUserJams";
    case Step::ShowMapNotOpened:
        return "ShowMapNotOpened";
    case Step::MarkMapDirty:
        return "MarkMapDirty";
    case Step::RecalculateRoute:
        return "RecalculateRoute";
    case Step::MarketCommand:
        return "MarketCommand";
    case Step::RefreshWeather:
        return "RefreshWeather";
    case Step::ShowMapOnTop:
        return "ShowMapOnTop";
    case Step::RunScript:
        return "RunScript";
    case Step::ShowChatDialog:
        return "ShowChatDialog";
    case Step::CloseMenus:
        return "CloseMenus";
    case Step::ShowPowerOffDialog:
        return "ShowPowerOffDialog";
    case Step::StopMusic:
        return "StopMusic";
    case Step::StopAudioOutput:
        return "StopAudioOutput";
    case Step::ShowMapPoint:
        return "ShowMapPoint";
    case Step::ApplyPowerSettings:
        return "ApplyPowerSettings";
    case Step::StopMessageReceiver:
        return "StopMessageReceiver";
    case Step::StartSpeedcamUpdate:
        return "StartSpeedcamUpdate";
    case Step::ReevaluateSpeedcamsForVehicle:
        return "ReevaluateSpeedcamsForVehicle";
    case Step::ApplyWarningTypes:
        return "ApplyWarningTypes";
    case Step::RefreshVoicePacks:
        return "RefreshVoicePacks";
    case Step::RefreshHotelTypeFilter:
        return "RefreshHotelTypeFilter";
    case Step::PlayLaunchSound:
        return "PlayLaunchSound";
    case Step::PlayAcPowerOff:
        return "PlayAcPowerOff";
    case Step::PlayBatteryDischarged:
        return "PlayBatteryDischarged";
    case Step::StartFriendsService:
        return "StartFriendsService";
    case Step::StartCloudSync:
        return "StartCloudSync";
    case Step::StartOnlinePoiService:
        return "StartOnlinePoiService";
    case Step::StartRoadEvents:
        return "StartRoadEvents";
    case Step::StartNewsService:
        return "StartNewsService";
    case Step::StartTrackWriter:
        return "StartTrackWriter";
    case Step::CheckVoicePack:
        return "CheckVoicePack";
    case Step::StartTalkConnection:
        return "StartTalkConnection";
    case Step::CloseOverMapWindow:
        return "CloseOverMapWindow";
    // Declared last although it runs in the second start-up stage, before ApplyPowerSettings.
    // Position in the enumeration is thus no guide to run order. A step added after it needs a
    // case here, or its value would read as "?".
    case Step::HandPowerNotifications:
        return "HandPowerNotifications";
    }
    return "?";
}

// Used for lines such as "ask SafetyWarning". It names the question only; the answer given is not
// part of the text.
const char* nameOf(Dialog dialog) {
    switch (dialog) {
    case Dialog::Language:
        return "Language";
    case Dialog::SafetyWarning:
        return "SafetyWarning";
    case Dialog::GpsSource:
        return "GpsSource";
    case Dialog::QuitPrompt:
        return "QuitPrompt";
    case Dialog::AtlasBuilding:
        return "AtlasBuilding";
    case Dialog::Agreement:
        return "Agreement";
    case Dialog::JamsOffer:
        return "JamsOffer";
    case Dialog::FriendsOffer:
        return "FriendsOffer";
    case Dialog::CloudOffer:
        return "CloudOffer";
    }
    return "?";
}

// Names a state that is read through query, whose default answer is 0 for whichever Query is
// asked. An implementation that overrides query for one state should still give 0 for those it
// does not know.
const char* nameOf(Query query) {
    switch (query) {
    case Query::RouteManagerState:
        return "RouteManagerState";
    case Query::MapDrawingBusy:
        return "MapDrawingBusy";
    case Query::SaveGpsLogCommand:
        return "SaveGpsLogCommand";
    case Query::ChatServiceAvailable:
        return "ChatServiceAvailable";
    }
    return "?";
}

// The empty braces leave both factory pointers null, which the navigator takes as "build nothing":
// its battery monitor and GPS controller then stay empty. An implementation that offers either one
// overrides this method.
ApplicationFactories Subsystems::applicationFactories() { return {}; }

// The argument is left unnamed because it is dropped: no pointer in it is read, so a caller may
// pass 0 for a member without a use for it. The call to service is virtual and reaches the derived
// class, whose result, null included, is returned with its seams. An override that handles
// TalkConnectionClient should pass other ids on to this version or to service.
Member Subsystems::serviceWith(ServiceId id, Navigator& navigator, std::intptr_t) {
    return service(id, navigator);
}

}  // namespace program
