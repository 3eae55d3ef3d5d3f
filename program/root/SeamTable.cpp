/*
 * Holds the table of the program's global hooks, one row for each, and hands it out as a read-only
 * view. A row pairs four texts with a captureless lambda that asks the hook for its present
 * content and a flag telling whether the end of the run takes that content out again. No row
 * installs anything: the installers named in the texts do that, and the lambdas only look. The
 * driven test walks the rows twice, first on the application thread while the program runs,
 * expecting true from each lambda, then after the run, expecting false where the flag is set.
 */
#include "program/root/SeamTable.h"

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/fixdispatch/FixFacts.h"
#include "app/mapbuttons/MapButtons.h"
#include "app/modules/ComPorts.h"
#include "app/modules/TrafficSource.h"
#include "app/sound/VoicePack.h"
#include "base/memory/Memory.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/FatalError.h"
#include "base/system/WaveOut.h"
#include "device/partners/VoicePromptNotifier.h"
#include "gps/demo/TrackReader.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/RichTextDocument.h"
#include "map/atlas/AtlasRouteHook.h"
#include "map/atlas/SearchServices.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/objects/MapObject.h"
#include "map/sections/MapJamsReader.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingTileData.h"
#include "map/sections/TGraph.h"
#include "platform/FaultSignals.h"
#include "platform/FileSystem.h"
#include "program/glue/NavigatorAtlasServices.h"
#include "program/glue/NavigatorKeyActions.h"
#include "program/glue/ObjectTypeTextsWiring.h"
#include "program/glue/PoiServices.h"
#include "program/glue/TrackScreensWiring.h"
#include "program/glue/TripWiring.h"
#include "program/glue/WaypointWiring.h"
#include "render/frame/FrameSeams.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/MapControls.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/UpcomingWarnings.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "screens/warnings/WarningsSeams.h"
#include "search/groupindex/GroupIndexReaders.h"
#include "search/history/ObjectDisplayTexts.h"
#include "search/poi/PoiCategories.h"
#include "settings/SearchHistoryImport.h"
#include "tracks/exchange/TrackFileFormats.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/SunTimes.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListRowHelpers.h"

namespace program {

namespace {

// Written in a row's last column, this makes the test call the row's lambda a second time after
// the run and fail with "is still filled after the run" if it returns true. What counts as emptied
// therefore depends on the lambda. For a plain null test the hook must hold null again. For a row
// that compares an address or casts to a class, as the gps::installTrackFormats and
// screens::CursorWaypoints rows do, it is enough that something else than the named implementation
// is there, so a default object put back in its place also passes.
constexpr bool kEmptiedAtEnd = true;
// The second pass of the test skips a row with this value, so it may be filled or empty once the
// run is over; the first pass still requires it to be filled. Examples are the name folding, the
// fault report, the settings view and the markup parser. Whoever adds code that takes such a hook
// out at the end should change the row to the other constant too, since otherwise no check notices
// when the removal stops working. The reverse change, giving up a removal, makes the test fail
// until the row says so.
constexpr bool kStays = false;

// scripts/check_seam_table.py reads the first four texts of each row from
// here and compares them with README.md's table.
constexpr SeamRow kRows[] = {
    // --- platform ---
    {"platform::setNameFolding", "platform/FileSystem.h", "os::Locale::toLower, the program's case mapping",
     "base/files/SystemName, before the first path",
     [] { return platform::installedNameFolding() != nullptr; }, kStays},
    {"platform::installFaultHandlers", "platform/FaultSignals.h",
     "the crash report of os::installFaultHandlers (base/streams/CrashReport)", "program/root/ProgramSeams",
     [] { return platform::installedFaultReport() != nullptr; }, kStays},
    // --- base ---
    {"os::ApplicationBaseSeam::instance", "base/system/ApplicationBaseSeam.h", "program::Navigator",
     "its own constructor", [] { return os::ApplicationBaseSeam::instance() != nullptr; }, kEmptiedAtEnd},
    {"os::BaseSettingsView::install", "base/settingsfile/BaseSettingsView.h",
     "the settings store's view (settings::Settings)", "the settings::Settings constructor",
     [] { return os::BaseSettingsView::installed() != nullptr; }, kStays},
    {"os::Memory::setOutOfMemoryHandler", "base/memory/Memory.h", "app::Application's out-of-memory handler",
     "the app::Application constructor", [] { return os::Memory::installedOutOfMemoryHandler() != nullptr; },
     kEmptiedAtEnd},
    {"os::setFatalErrorHandler", "base/system/FatalError.h", "app::Application's fatal error handler",
     "the app::Application constructor", [] { return os::installedFatalErrorHandler() != nullptr; },
     kEmptiedAtEnd},
    {"os::VoicePromptNotifier::setFactory", "base/system/WaveOut.h",
     "device::makeVoicePromptNotifier, the partner rules over device::NoPartners",
     "program/root/ProgramSeams",
     [] {
         // The hook is a factory, so it is asked by having it produce a notifier and looking at
         // the class of the result. The object returned by create() is a temporary that lives
         // until the end of this whole return expression, long enough for the cast and the
         // comparison; the raw pointer must not be kept beyond it. A null result casts to null and
         // gives false, and so does a notifier of another class. The row is also asked after the
         // run, so create() has to be callable then and must no longer yield a
         // device::VoicePromptNotifier.
         return dynamic_cast<device::VoicePromptNotifier*>(os::VoicePromptNotifier::create().get()) !=
                nullptr;
     },
     kEmptiedAtEnd},
    // --- graphics ---
    {"graphics::FrameServices::setCurrent", "graphics/imagecache/ImageServices.h", "ui::WidgetFrames",
     "program/root/SkinLoading, at each skin load",
     [] { return graphics::FrameServices::current() != nullptr; }, kEmptiedAtEnd},
    {"graphics::GLSceneContext::setWindow", "graphics/display/gl/GLSceneContext.h",
     "the navigator's window (program/root/ProgramSeams)", "program/root/ProgramSeams",
     [] {
         // What the row is about is the window inside the scene context, not the context itself,
         // so the lambda has to go through the context to reach it. The pointer is fetched once
         // and kept in a local, which makes the null test and the window query below speak of the
         // same object. It is only borrowed for the length of the call: nothing here owns the
         // context or creates one when there is none.
         graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
         // The order of the two tests matters: && stops at a null context, so window() is never
         // called through a null pointer. No context gives false, a context whose window is null
         // gives false, and only a context with a window gives true. While the program runs, the
         // first two cases both show up as the same message, that
         // graphics::GLSceneContext::setWindow is not filled, so look at both when it appears.
         // After the run either of them satisfies the flag below, whether the context has gone or
         // has merely lost its window.
         return scene != nullptr && scene->window() != nullptr;
     },
     kEmptiedAtEnd},
    {"graphics::SkinFactory::setCurrent", "graphics/skin/SkinData.h", "render::SkinObjectFactory",
     "program/root/SkinLoading", [] { return graphics::SkinFactory::current() != nullptr; }, kEmptiedAtEnd},
    {"graphics::SkinHolderSeam::setCurrent", "graphics/skin/SkinProvider.h", "render::SkinHolder",
     "program/root/SkinLoading", [] { return graphics::SkinHolderSeam::current() != nullptr; },
     kEmptiedAtEnd},
    {"graphics::SkinServices::setCurrent", "graphics/skin/SkinServices.h", "render::Skin",
     "render::SkinHolder, at each full skin load",
     [] { return graphics::SkinServices::current() != nullptr; }, kEmptiedAtEnd},
    {"graphics::SpeedUnitSource::setCurrent", "graphics/pictures/SpeedSignImages.h",
     "the distance unit setting (program/root/ProgramSeams)", "program/root/ProgramSeams",
     [] { return graphics::SpeedUnitSource::current() != nullptr; }, kEmptiedAtEnd},
    {"graphics::setMarkupParser", "graphics/text/RichTextDocument.h", "ui::parseRichTextDocument",
     "program/root/SkinLoading, at each skin load",
     [] { return graphics::installedMarkupParser() != nullptr; }, kStays},
    // --- settings ---
    {"settings::setSearchHistoryImporter", "settings/SearchHistoryImport.h",
     "search::SearchHistory::importFromSettings", "program/glue/SearchHistoryWiring",
     [] { return settings::installedSearchHistoryImporter() != nullptr; }, kEmptiedAtEnd},
    // --- app ---
    {"app::Application::instance", "app/core/Application.h", "program::Navigator", "its own constructor",
     [] { return app::Application::instance() != nullptr; }, kEmptiedAtEnd},
    {"app::ApplicationBase::instance", "app/base/ApplicationBase.h", "program::Navigator",
     "its own constructor", [] { return app::ApplicationBase::instance() != nullptr; }, kEmptiedAtEnd},
    {"app::ComPorts::install", "app/modules/ComPorts.h", "gps::DeviceComPorts", "program/root/ProgramSeams",
     [] { return app::ComPorts::installed() != nullptr; }, kEmptiedAtEnd},
    {"app::installVoicePackSource", "app/sound/VoicePack.h", "voice::VoicePackRegistry",
     "program/glue/VoicePackServices", [] { return app::voicePackSource() != nullptr; }, kEmptiedAtEnd},
    {"app::MapButtons::setAvailability", "app/mapbuttons/MapButtons.h", "program::MapButtonOffers",
     "the program::Navigator constructor", [] { return app::MapButtons::installedAvailability() != nullptr; },
     kEmptiedAtEnd},
    {"app::setGeoidModel", "app/fixdispatch/FixFacts.h", "gps::geoidSeparation", "program/root/ProgramSeams",
     [] { return app::installedGeoidModel() != nullptr; }, kEmptiedAtEnd},
    // --- gps ---
    {"app::TrafficServices::install", "app/modules/TrafficSource.h",
     "services::traffic::ProgramTrafficServices",
     "program/glue/TrafficWiring, while the traffic sources live",
     [] { return app::TrafficServices::installed() != nullptr; }, kEmptiedAtEnd},
    {"screens::TrafficJams::install", "screens/mapscreen/route/ActiveRoute.h",
     "routing::multimap::TrafficJamSource, over every traffic source", "program/root/Startup",
     [] { return screens::TrafficJams::installed() != nullptr; }, kEmptiedAtEnd},
    {"gps::installTrackFormats", "gps/demo/TrackReader.h",
     "tracks::TrackFileFormats, the track import formats", "program/root/ProgramSeams",
     [] { return &gps::trackFormatRegistry() == &tracks::TrackFileFormats::instance().formats(); },
     kEmptiedAtEnd},
    // --- ui ---
    {"ui::Toolkit::setRepaintRequest", "ui/core/Toolkit.h", "the navigator's paced update",
     "program/root/ProgramSeams", [] { return ui::Toolkit::repaintRequest() != nullptr; }, kEmptiedAtEnd},
    {"ui::Toolkit::setKeyClick", "ui/core/Toolkit.h",
     "voice::SoundModule::keyClick of the navigator's sound output", "program/root/ProgramSeams",
     [] { return ui::Toolkit::keyClick() != nullptr; }, kEmptiedAtEnd},
    {"ui::Toolkit::setImageCache", "ui/core/Toolkit.h", "the skin package's image cache",
     "program/root/SkinLoading, at each skin load", [] { return ui::Toolkit::imageCache() != nullptr; },
     kEmptiedAtEnd},
    {"ui::Toolkit::setSkinProvider", "ui/core/Toolkit.h", "skin::SkinResources",
     "program/root/SkinLoading, at each skin load", [] { return ui::Toolkit::skinProvider() != nullptr; },
     kEmptiedAtEnd},
    {"ui::DialogServices::setUpdateRequest", "ui/dialogs/DialogServices.h", "the navigator's paced update",
     "program/root/ProgramSeams", [] { return ui::DialogServices::updateRequest() != nullptr; },
     kEmptiedAtEnd},
    {"ui::DialogServices::setDeferredMessages", "ui/dialogs/DialogServices.h",
     "the navigator's deferred messages", "program/root/ProgramSeams",
     [] { return ui::DialogServices::deferredMessages() != nullptr; }, kEmptiedAtEnd},
    {"ui::setUnseenQuestions", "ui/dialogs/msgbox/MsgBoxFunctions.h",
     "the terminal's answers of a run without a display (program/dialogs/HeadlessQuestions)",
     "program/root/ProgramSetup at the start, and program/root/SkinLoading at each skin load",
     [] { return ui::unseenQuestions() != nullptr; }, kStays},
    {"ui::setUnseenMessages", "ui/dialogs/msgbox/MsgBoxFunctions.h",
     "standard error for the telling boxes of a run without a display (program/dialogs/HeadlessQuestions)",
     "program/root/SkinLoading, at each skin load", [] { return ui::unseenMessages() != nullptr; }, kStays},
    {"ui::SkinStyles::setColourLookup", "ui/lists/ListRowHelpers.h",
     "the skin's colour names (skin::kColourNames) over the current skin", "program/root/ProgramSeams",
     [] { return ui::SkinStyles::colourLookup() != nullptr; }, kEmptiedAtEnd},
    // --- map ---
    {"map::ScaleLevels::install", "map/formats/objects/MapObject.h", "render::ViewScaleLevels",
     "program/root/ProgramSeams", [] { return map::ScaleLevels::installed() != nullptr; }, kEmptiedAtEnd},
    {"map::RoadSpatialIndex::setFactory", "map/sections/RoadSpatialIndex.h", "routing::makeRoadSpatialIndex",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::RoadSpatialIndex::factory() != nullptr; }, kEmptiedAtEnd},
    {"map::RoadRingWalker::setFactory", "map/sections/RoadSpatialIndex.h", "routing::makeRoadRingWalker",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::RoadRingWalker::factory() != nullptr; }, kEmptiedAtEnd},
    {"map::StreetGridReader::setFactory", "map/sections/RoadSpatialIndex.h", "routing::makeStreetGrid",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::StreetGridReader::factory() != nullptr; }, kEmptiedAtEnd},
    {"map::RoutingVectorMap::setRouteHook", "map/formats/RoutingVectorMap.h", "routing::MapRouteHook",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::RoutingVectorMap::routeHook() != nullptr; }, kEmptiedAtEnd},
    {"map::setAtlasRouteHook", "map/atlas/AtlasRouteHook.h", "routing::multimap::AtlasRouteEngineHook",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::atlasRouteHook() != nullptr; }, kEmptiedAtEnd},
    {"map::installTGraphFactory", "map/sections/TGraph.h", "routing::createTGraphFile",
     "program/root/ProgramSeams, through routing::multimap::installAtlasRouting",
     [] { return map::tGraphFactory() != nullptr; }, kEmptiedAtEnd},
    {"map::RoutingJams::install", "map/sections/MapJamsReader.h", "routing::RoutingJams",
     "program/root/ProgramSeams", [] { return map::RoutingJams::installed() != nullptr; }, kEmptiedAtEnd},
    {"map::TileSpatialIndex::setFactory", "map/sections/RoutingTileData.h", "routing::TileGridIndex::make",
     "program/root/ProgramSeams", [] { return map::TileSpatialIndex::factory() != nullptr; }, kEmptiedAtEnd},
    {"map::PoiCategoriesSeam::install", "map/atlas/SearchServices.h", "search::PoiCategories",
     "program/root/ProgramSeams, through program::installPoiSeams",
     [] { return map::PoiCategoriesSeam::installed() == &search::PoiCategories::instance(); }, kEmptiedAtEnd},
    {"map::TextSearchIndexFactory::install", "map/atlas/indexwriter/TextSearchIndex.h",
     "search::SearchIndexFactory", "program/root/ProgramSeams, through program::installSearchIndexBuilder",
     [] { return map::TextSearchIndexFactory::installed() != nullptr; }, kEmptiedAtEnd},
    {"map::GroupIndexReaders::install", "map/atlas/SearchServices.h", "search::GroupIndexReaderFactory",
     "program/root/ProgramSeams, through program::installGroupIndexReaders",
     [] { return map::GroupIndexReaders::installed() == &search::GroupIndexReaderFactory::instance(); },
     kEmptiedAtEnd},
    {"ui::SunTimes::install", "ui/daynight/SunTimes.h", "screens::AlmanacSunTimes",
     "program/root/ProgramSeams, through screens::installSunTimes",
     [] { return ui::SunTimes::installed() != nullptr; }, kEmptiedAtEnd},
    // --- render ---
    {"render::MapScreenHost::install", "render/frame/FrameSeams.h", "screens::MapWindow",
     "the map window, while it lives", [] { return render::MapScreenHost::installed() != nullptr; },
     kEmptiedAtEnd},
    {"render::RoutePainters::install", "render/frame/FrameSeams.h", "the map window's route painters",
     "the map window, while it lives", [] { return render::RoutePainters::installed() != nullptr; },
     kEmptiedAtEnd},
    {"render::MapViewFilters::install", "render/frame/FrameSeams.h",
     "program::PoiViewFilters, the POI filter's types at the view's level",
     "program/root/ProgramSeams, through program::installPoiSeams",
     [] { return render::MapViewFilters::installed() == &PoiViewFilters::instance(); }, kEmptiedAtEnd},
    {"render::TrackModule::install", "render/frame/FrameSeams.h",
     "program::ProgramTrackLayer, the trips and waypoints of tracks::TripMapLayer",
     "program/root/ProgramSubsystems, while the maps are open",
     [] { return dynamic_cast<ProgramTrackLayer*>(render::TrackModule::installed()) != nullptr; },
     kEmptiedAtEnd},
    // --- search ---
    {"search::setHistoryTypeNames", "search/history/ObjectDisplayTexts.h",
     "the object cards' type names (screens::ObjectTypeTexts)", "program/glue/SearchHistoryWiring",
     [] { return search::installedHistoryTypeNames() != nullptr; }, kEmptiedAtEnd},
    // --- screens ---
    {"screens::AtlasScreenServices::install", "screens/dialogs/atlasscreens/AtlasScreenServices.h",
     "program::NavigatorAtlasServices", "program/root/ProgramSeams",
     [] {
         // current() is dereferenced to an object, so its address is never null and a plain null
         // test would be true whatever is installed. The class of the object decides instead. The
         // cast is made on the pointer because that form answers null for another class, where a
         // cast of the reference would throw std::bad_cast out of the lambda. It accepts a
         // NavigatorAtlasServices object wherever it lives, unlike the screens::ObjectTypeTexts
         // row, which compares with the address of one particular instance. The cast needs the
         // full class definition, hence the include of its glue header.
         return dynamic_cast<NavigatorAtlasServices*>(&screens::AtlasScreenServices::current()) != nullptr;
     },
     kEmptiedAtEnd},
    {"screens::ObjectTypeTexts::install", "screens/mapscreen/cards/CardServices.h",
     "program::ProgramObjectTypeTexts, the map object type names of tracks::mapObjectTypeName",
     "program/root/ProgramSeams",
     [] { return &screens::ObjectTypeTexts::current() == &ProgramObjectTypeTexts::instance(); },
     kEmptiedAtEnd},
    {"screens::CursorWaypoints::install", "screens/mapscreen/cursor/CursorServices.h",
     "program::ProgramWaypoints, the waypoint store's records as cards",
     "program/root/ProgramSubsystems, while the maps are open",
     [] { return dynamic_cast<ProgramWaypoints*>(&screens::CursorWaypoints::current()) != nullptr; },
     kEmptiedAtEnd},
    {"screens::RoadEventAccess::install", "screens/mapscreen/balloons/BalloonServices.h",
     "screens::RoadEventMapAccess over the road events service",
     "program/glue/TrafficWiring, while the service lives",
     [] {
         // True only while a screens::RoadEventMapAccess is the current object of this hook; any
         // other object behind the reference makes the cast null and the answer false. The
         // installer text ties the hook to the life of the road events service, so the answer
         // depends on when it is asked: the first pass of the test needs the service to be alive
         // at that moment, and the second needs the hook to have let go of it. Code that starts
         // the service later or ends it earlier has to keep to both.
         return dynamic_cast<screens::RoadEventMapAccess*>(&screens::RoadEventAccess::current()) != nullptr;
     },
     kEmptiedAtEnd},
    {"screens::CursorRoadEvents::install", "screens/mapscreen/cursor/CursorServices.h",
     "screens::RoadEventMapAccess over the road events service",
     "program/glue/TrafficWiring, while the service lives",
     [] {
         // The same class is looked for as in the screens::RoadEventAccess row, but through
         // another hook with a current() of its own, so one can be filled while the other is not.
         // Both rows are needed for that reason, and installing or removing the object has to be
         // done for both. Their implementer and installer texts are equal, so in a failure message
         // only the name of the hook tells them apart. For example, if just the cursor's hook were
         // left out, the balloons' row would pass and this one would be reported.
         return dynamic_cast<screens::RoadEventMapAccess*>(&screens::CursorRoadEvents::current()) != nullptr;
     },
     kEmptiedAtEnd},
    {"screens::TrackScreens::install", "screens/mapscreen/services/TrackScreens.h",
     "program::ProgramTrackScreens, the trip, waypoint and route file screens of screens/tracks",
     "program/root/ProgramSeams",
     [] { return &screens::TrackScreens::current() == &ProgramTrackScreens::instance(); }, kEmptiedAtEnd},
    {"screens::MapServices::install", "screens/mapscreen/MapServices.h", "program::NavigatorMapServices",
     "program/root/ProgramSeams", [] { return screens::MapServices::installed() != nullptr; }, kEmptiedAtEnd},
    {"screens::MapControlFactory::install", "screens/mapscreen/MapControls.h", "screens::OnMapControlFactory",
     "program/root/ProgramSeams", [] { return screens::MapControlFactory::current() != nullptr; },
     kEmptiedAtEnd},
    {"screens::MapMenus::install", "screens/mapscreen/MapMenus.h", "screens::MapScreenMenus",
     "program/root/ProgramSeams", [] { return screens::MapMenus::installed() != nullptr; }, kEmptiedAtEnd},
    {"screens::UpcomingWarnings::install", "screens/mapscreen/UpcomingWarnings.h",
     "screens::makeEngineUpcomingWarnings",
     "program/root/ProgramSeams, through screens::installWarningsSeams",
     [] { return screens::UpcomingWarnings::installed() == &screens::makeEngineUpcomingWarnings; },
     kEmptiedAtEnd},
    {"screens::MapWarningsDisplay::install", "screens/mapscreen/MapWarningsDisplay.h",
     "screens::makeEngineWarningsDisplay", "program/root/ProgramSeams, through screens::installWarningsSeams",
     [] { return screens::MapWarningsDisplay::installed() == &screens::makeEngineWarningsDisplay; },
     kEmptiedAtEnd},
    {"screens::WarningsMapLayer::install", "screens/mapscreen/overlays/WarningsMapLayer.h",
     "screens::makeEngineWarningsLayer", "program/root/ProgramSeams, through screens::installWarningsSeams",
     [] { return screens::WarningsMapLayer::installed() == &screens::makeEngineWarningsLayer; },
     kEmptiedAtEnd},
    {"screens::GaugeRegistry::install", "screens/gauges/GaugeRegistry.h", "program::ProgramGauges",
     "program/root/ProgramSubsystems, from Step RegisterGauges to Step SaveGauges",
     [] { return screens::GaugeRegistry::installed() != nullptr; }, kEmptiedAtEnd},
    {"screens::KeyActionServices::install", "screens/mapscreen/pages/KeyActionServices.h",
     "program::NavigatorKeyActions", "program/root/ProgramSeams",
     [] { return dynamic_cast<NavigatorKeyActions*>(&screens::KeyActionServices::current()) != nullptr; },
     kEmptiedAtEnd},
};

}  // namespace

// The span is built from the array itself and takes its length from it, so a new row is seen by
// callers without a count to update. The array has static storage and is initialised at compile
// time, its texts are literals and its lambdas capture nothing, which is what lets them become
// plain function pointers. The view thus stays valid for the whole process, and the test can walk
// it again after the navigator has ended. Only the rows are fixed: filled() reads live state, so
// its result should be asked for afresh and not remembered.
std::span<const SeamRow> seamTable() { return kRows; }

}  // namespace program
